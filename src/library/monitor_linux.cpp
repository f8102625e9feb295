// The monitor on Linux: one epoll set, whose descriptor is the monitor's, of the sources that
// tell of a change:
// - the mount table, which the kernel flags with POLLPRI whenever a mount comes or goes;
// - the kernel's uevent socket, for block devices that arrive or leave with nothing mounted
//   (an optical or floppy drive plugged in), which any user may listen to; without it (a
//   sandbox that forbids netlink) the monitor goes on with the table alone;
// - a timer, for the snapshot a burst of changes has put off.
// A change found takes a snapshot of the monitor's own, diffed against the one of the last read.
// Snapshots are taken at most once an interval that grows with their cost, so that a node
// whose containers mount and unmount a hundred times a second costs its watcher a bounded
// share of a core: during the interval the table's flag is not watched, and the timer ends it.
// The kernel also offers fanotify's mount events and listmount/statmount, but a snapshot reads
// the whole table whatever told of the change (a letter depends on every line before it), and
// the events need privileges a user's watcher lacks; the flag is all the monitor needs.
#include "monitor_linux.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "drive_report.h"
#include "monitor_changes.h"
#include "system_calls.h"

namespace {

enum Source : std::uint32_t { kTable = 1, kDeviceEvents = 2, kTimer = 3 };

// The kernel's multicast group of uevents (udev's own re-sent events are group 2).
constexpr std::uint32_t kKernelUeventGroup = 1;

// Device events read at most per call: a storm of them leaves the socket readable for the next.
constexpr int kDeviceEventsPerCall = 256;
constexpr std::size_t kUeventSize = 8192;
constexpr int kEventsPerWait = 8;

int OpenKernelDeviceEvents() {
  const int fd =
      socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) {
    return -errno;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = kKernelUeventGroup;
  if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    const int error = -errno;
    close(fd);
    return error;
  }
  return fd;
}

DeviceEventSource device_event_source = OpenKernelDeviceEvents;

std::int64_t Now(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

struct drive_report_monitor {
  int epoll_fd;
  int table_fd;
  int device_events_fd;  // negative when the kernel's socket could not be had
  int timer_fd;
  bool table_flagged;  // the kernel flags the table when it changes (false for a regular file)
  bool table_watched;  // the table's flag is in the epoll set now
  bool pending;        // a change was told of that no snapshot has read yet
  std::int64_t next_snapshot_ns;     // CLOCK_MONOTONIC: the earliest time for the next snapshot
  drive_report_snapshot *last_read;  // as the caller's last read saw the drives
  drive_report_snapshot *latest;     // the last snapshot taken, which may be last_read
};

namespace {

void CloseIfOpen(int fd) {
  if (fd >= 0) {
    close(fd);
  }
}

void Release(drive_report_monitor *monitor) {
  if (monitor->latest != monitor->last_read) {
    drive_report_release_snapshot(monitor->latest);
  }
  drive_report_release_snapshot(monitor->last_read);
  CloseIfOpen(monitor->timer_fd);
  CloseIfOpen(monitor->device_events_fd);
  if (monitor->table_fd >= 0) {
    CloseFile(monitor->table_fd);
  }
  CloseIfOpen(monitor->epoll_fd);
  std::free(monitor);
}

int Watch(const drive_report_monitor *monitor, int operation, int fd, std::uint32_t events,
          Source source) {
  epoll_event event{};
  event.events = events;
  event.data.u32 = source;
  return epoll_ctl(monitor->epoll_fd, operation, fd, &event) == 0 ? 0 : -errno;
}

// Arms the timer to end at the monotonic time at_ns.
int ArmTimer(const drive_report_monitor *monitor, std::int64_t at_ns) {
  itimerspec timer{};
  timer.it_value.tv_sec = static_cast<time_t>(at_ns / 1'000'000'000);
  timer.it_value.tv_nsec = static_cast<long>(at_ns % 1'000'000'000);
  return timerfd_settime(monitor->timer_fd, TFD_TIMER_ABSTIME, &timer, nullptr) == 0 ? 0 : -errno;
}

// Whether a uevent message (a header, then NUL-separated KEY=value lines) is a block device's.
bool IsBlockDeviceEvent(const char *message, std::size_t length) {
  static constexpr char kBlock[] = "SUBSYSTEM=block";
  for (std::size_t at = 0; at < length;) {
    const std::size_t line = strnlen(message + at, length - at);
    if (line == sizeof kBlock - 1 && std::memcmp(message + at, kBlock, line) == 0) {
      return true;
    }
    at += line + 1;
  }
  return false;
}

// Reads the device events there are; true when one was a block device's, or when the kernel
// dropped some for want of room (one of them may have been).
bool ReadDeviceEvents(const drive_report_monitor *monitor) {
  bool block = false;
  for (int i = 0; i < kDeviceEventsPerCall; ++i) {
    char message[kUeventSize];
    sockaddr_nl sender{};
    socklen_t sender_size = sizeof sender;
    const ssize_t length =
        recvfrom(monitor->device_events_fd, message, sizeof message, MSG_DONTWAIT,
                 reinterpret_cast<sockaddr *>(&sender), &sender_size);
    if (length < 0) {
      if (errno == EINTR) {
        continue;
      }
      block = block || errno == ENOBUFS;
      break;
    }
    // Only the kernel's own: a process may not send to the kernel's group, but say so anyway.
    block = block ||
            (sender.nl_pid == 0 && IsBlockDeviceEvent(message, static_cast<std::size_t>(length)));
  }
  return block;
}

void NoteEvents(drive_report_monitor *monitor, const epoll_event *events, int count) {
  for (int i = 0; i < count; ++i) {
    switch (events[i].data.u32) {
      case kTable:
        monitor->pending = true;
        break;
      case kDeviceEvents:
        monitor->pending = ReadDeviceEvents(monitor) || monitor->pending;
        break;
      case kTimer: {
        std::uint64_t expirations;
        (void)!read(monitor->timer_fd, &expirations, sizeof expirations);
        // A table nobody flags is read again at every tick.
        monitor->pending = monitor->pending || !monitor->table_flagged;
        break;
      }
      default:
        break;
    }
  }
}

// Takes a snapshot when a change is pending and its interval has passed; a change that comes
// sooner is put off to the interval's end, with the table out of the epoll set meanwhile,
// since the snapshot then reads whatever happened until it.
int TakeSnapshotIfDue(drive_report_monitor *monitor) {
  if (!monitor->pending) {
    return 0;
  }
  const std::int64_t now = Now(CLOCK_MONOTONIC);
  if (now < monitor->next_snapshot_ns) {
    if (monitor->table_watched) {
      // Taken out of the set: epoll tells of the table's POLLERR, which comes with its flag,
      // whatever events it is asked for.
      const int error = Watch(monitor, EPOLL_CTL_DEL, monitor->table_fd, 0, kTable);
      if (error != 0) {
        return error;
      }
      monitor->table_watched = false;
    }
    return ArmTimer(monitor, monitor->next_snapshot_ns);
  }
  if (monitor->table_flagged) {
    // Clears the flag of changes the snapshot below reads: one that comes during it sets it
    // again.
    pollfd table{monitor->table_fd, POLLPRI, 0};
    (void)poll(&table, 1, 0);
  }
  const std::int64_t cost_start = Now(CLOCK_THREAD_CPUTIME_ID);
  drive_report_snapshot *taken = nullptr;
  const int error = drive_report_take_snapshot(&taken);
  const std::int64_t cost = Now(CLOCK_THREAD_CPUTIME_ID) - cost_start;
  monitor->next_snapshot_ns = now + IntervalAfter(cost);
  if (error != 0) {
    ArmTimer(monitor, monitor->next_snapshot_ns);  // to try again, still pending
    return error;
  }
  if (monitor->latest != monitor->last_read) {
    drive_report_release_snapshot(monitor->latest);
  }
  monitor->latest = taken;
  monitor->pending = false;
  if (monitor->table_flagged && !monitor->table_watched) {
    const int watched = Watch(monitor, EPOLL_CTL_ADD, monitor->table_fd, EPOLLPRI, kTable);
    if (watched != 0) {
      return watched;
    }
    monitor->table_watched = true;
  }
  if (!monitor->table_flagged) {
    const std::int64_t tick = monitor->next_snapshot_ns - now > kUnflaggedTableIntervalNs
                                  ? monitor->next_snapshot_ns
                                  : now + kUnflaggedTableIntervalNs;
    return ArmTimer(monitor, tick);
  }
  return 0;
}

int Open(drive_report_monitor *monitor) {
  monitor->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (monitor->epoll_fd < 0) {
    return -errno;
  }
  monitor->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (monitor->timer_fd < 0) {
    return -errno;
  }
  int error = Watch(monitor, EPOLL_CTL_ADD, monitor->timer_fd, EPOLLIN, kTimer);
  if (error != 0) {
    return error;
  }
  // A table of the monitor's own: the kernel's flag is one to each open file.
  monitor->table_fd = OpenForReading(CurrentSystem().mount_table);
  if (monitor->table_fd < 0) {
    return monitor->table_fd;
  }
  error = Watch(monitor, EPOLL_CTL_ADD, monitor->table_fd, EPOLLPRI, kTable);
  // epoll takes no regular file: such a table is read at every tick of the timer instead.
  monitor->table_flagged = monitor->table_watched = error == 0;
  if (error != 0 && error != -EPERM) {
    return error;
  }
  const int device_events = device_event_source();
  if (device_events >= 0) {
    monitor->device_events_fd = device_events;
    error = Watch(monitor, EPOLL_CTL_ADD, device_events, EPOLLIN, kDeviceEvents);
    if (error != 0) {
      return error;
    }
  }
  const std::int64_t cost_start = Now(CLOCK_THREAD_CPUTIME_ID);
  error = drive_report_take_snapshot(&monitor->last_read);
  if (error != 0) {
    return error;
  }
  monitor->latest = monitor->last_read;
  // The first snapshot counts as any other: the next comes an interval after it at the soonest.
  monitor->next_snapshot_ns =
      Now(CLOCK_MONOTONIC) + IntervalAfter(Now(CLOCK_THREAD_CPUTIME_ID) - cost_start);
  return monitor->table_flagged
             ? 0
             : ArmTimer(monitor, monitor->next_snapshot_ns + kUnflaggedTableIntervalNs);
}

}  // namespace

void UseDeviceEventSource(DeviceEventSource source) {
  device_event_source = source != nullptr ? source : OpenKernelDeviceEvents;
}

extern "C" {

int drive_report_monitor_open(drive_report_monitor **monitor) {
  if (monitor == nullptr) {
    return -EINVAL;
  }
  *monitor = nullptr;
  auto *opened = static_cast<drive_report_monitor *>(std::calloc(1, sizeof(drive_report_monitor)));
  if (opened == nullptr) {
    return -ENOMEM;
  }
  opened->epoll_fd = opened->table_fd = opened->device_events_fd = opened->timer_fd = -1;
  const int error = Open(opened);
  if (error != 0) {
    Release(opened);
    return error;
  }
  *monitor = opened;
  return 0;
}

int drive_report_monitor_fd(const drive_report_monitor *monitor) {
  return monitor != nullptr ? monitor->epoll_fd : -1;
}

int drive_report_monitor_read(drive_report_monitor *monitor, drive_report_change *change) {
  if (monitor == nullptr || change == nullptr || !FillChange(DriveChanges{0, 0, 0}, change)) {
    return -EINVAL;
  }
  epoll_event events[kEventsPerWait];
  int count;
  do {
    count = epoll_wait(monitor->epoll_fd, events, kEventsPerWait, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    return -errno;
  }
  NoteEvents(monitor, events, count);
  // A caller's poll of the monitor's descriptor asks the table whether it is flagged, which
  // clears the flag: the event is then gone before this read. So a read that finds no event
  // and has no change in hand takes a snapshot all the same (as often as the interval lets).
  if (count == 0 && !AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
    monitor->pending = true;
  }
  const int error = TakeSnapshotIfDue(monitor);
  if (error != 0) {
    return error;
  }
  return ReadChanges(&monitor->last_read, monitor->latest, change);
}

int drive_report_monitor_wait(drive_report_monitor *monitor, int timeout_ms) {
  if (monitor == nullptr) {
    return -EINVAL;
  }
  const std::int64_t deadline = Now(CLOCK_MONOTONIC) + std::int64_t{timeout_ms} * 1'000'000;
  for (;;) {
    if (AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
      return 1;
    }
    // Even a wait of no time looks at the sources once.
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const std::int64_t left = deadline - Now(CLOCK_MONOTONIC);
      wait_ms = left > 0 ? static_cast<int>((left + 999'999) / 1'000'000) : 0;
    }
    epoll_event events[kEventsPerWait];
    const int count = epoll_wait(monitor->epoll_fd, events, kEventsPerWait, wait_ms);
    if (count < 0 && errno != EINTR) {
      return -errno;
    }
    NoteEvents(monitor, events, count > 0 ? count : 0);
    const int error = TakeSnapshotIfDue(monitor);
    if (error != 0) {
      return error;
    }
    if (AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
      return 1;
    }
    if (timeout_ms >= 0 && Now(CLOCK_MONOTONIC) >= deadline) {
      return 0;
    }
  }
}

void drive_report_monitor_close(drive_report_monitor *monitor) {
  if (monitor != nullptr) {
    Release(monitor);
  }
}
}
