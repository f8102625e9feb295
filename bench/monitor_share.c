/* The monitor's share of a core while the mount table churns. Run as root in a private mount
 * namespace (bench/monitor.sh does): makes COUNT pods' secret mounts under the kubelet's
 * folder (in a tmpfs over /var/lib that only the namespace sees), starts a watcher process
 * that waits on the monitor's descriptor with poll() and reads each change, then mounts and
 * unmounts one more pod's secret RATE times a second for SECONDS seconds. The watcher prints
 * its processor time (user and system, from getrusage) over the wall time it watched, and what
 * one snapshot of the table costs it.
 * Usage: monitor_share COUNT SECONDS RATE */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "drive_report.h"

static double Seconds(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void MakeFolders(const char *path) {
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", path);
  for (char *slash = strchr(folder + 1, '/'); slash != NULL; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    mkdir(folder, 0755);
    *slash = '/';
  }
  mkdir(folder, 0755);
}

static void SecretOf(int pod, char *path, size_t size) {
  snprintf(path, size,
           "/var/lib/kubelet/pods/0a1b2c3d-0000-4000-8000-%012d/volumes/kubernetes.io~secret/token",
           pod);
}

static int Watch(int stop_fd, int ready_fd) {
  drive_report_monitor *monitor = NULL;
  int error = drive_report_monitor_open(&monitor);
  if (error != 0) {
    fprintf(stderr, "monitor_share: %s\n", drive_report_error_text(error));
    return 1;
  }
  /* What one snapshot costs this process, on average of a few. */
  const int samples = 5;
  double cost_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < samples; ++i) {
    drive_report_snapshot *snapshot = NULL;
    drive_report_take_snapshot(&snapshot);
    drive_report_release_snapshot(snapshot);
  }
  double snapshot_cost = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cost_start) / samples;
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  double start = Seconds(CLOCK_MONOTONIC);
  if (write(ready_fd, "r", 1) != 1) {
    return 1;
  }
  long reads = 0;
  long changes = 0;
  for (;;) {
    struct pollfd fds[2] = {{drive_report_monitor_fd(monitor), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) {
      return 1;
    }
    if (fds[1].revents != 0) {
      break;
    }
    if (fds[0].revents != 0) {
      drive_report_change change = {sizeof change, 0, 0, 0};
      ++reads;
      changes += drive_report_monitor_read(monitor, &change) > 0;
    }
  }
  double wall = Seconds(CLOCK_MONOTONIC) - start;
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  double cpu = (double)(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
               (double)(after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
               (double)(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
               (double)(after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
  printf("%.3f %.4f %.6f %ld %ld\n", wall, cpu, snapshot_cost, reads, changes);
  fflush(stdout); /* the watcher ends with _exit */
  drive_report_monitor_close(monitor);
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: monitor_share COUNT SECONDS RATE\n");
    return 2;
  }
  int count = atoi(argv[1]);
  double seconds = atof(argv[2]);
  int rate = atoi(argv[3]);
  if (mount("bench-var-lib", "/var/lib", "tmpfs", 0, NULL) != 0) {
    perror("monitor_share: a tmpfs over /var/lib");
    return 1;
  }
  char path[4096];
  for (int pod = 0; pod <= count; ++pod) {
    SecretOf(pod, path, sizeof path);
    MakeFolders(path);
    if (pod < count && mount("tmpfs", path, "tmpfs", 0, "size=4k") != 0) {
      perror("monitor_share: a pod's secret");
      return 1;
    }
  }
  int stop[2];
  int ready[2];
  if (pipe(stop) != 0 || pipe(ready) != 0) {
    return 1;
  }
  pid_t watcher = fork();
  if (watcher == 0) {
    close(stop[1]);
    _exit(Watch(stop[0], ready[1]));
  }
  char byte;
  if (read(ready[0], &byte, 1) != 1) {
    fprintf(stderr, "monitor_share: the watcher did not start\n");
    return 1;
  }
  /* The churn: one pod's secret mounted and unmounted RATE times a second, at steady times. */
  SecretOf(count, path, sizeof path);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  long cycles = (long)(seconds * rate);
  long period_ns = 1000000000L / rate;
  for (long i = 0; i < cycles; ++i) {
    if (mount("tmpfs", path, "tmpfs", 0, "size=4k") != 0 || umount(path) != 0) {
      perror("monitor_share: the churn");
      return 1;
    }
    next.tv_nsec += period_ns;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
  close(stop[1]);
  int status = 0;
  waitpid(watcher, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
