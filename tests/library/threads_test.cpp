// Several threads at once take snapshots through the library and ask letters' types, on a
// desktop's machine table whose every query finds the table changed (so that each one reads
// it again, through the layer's one descriptor), and each gets what one thread alone gets.
// Usage: threads_test MACHINE-FILE
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drive_report.h"
#include "entry_points.h"
#include "machine_table.h"

namespace {

constexpr int kThreadCount = 8;
constexpr int kRounds = 40;

// The kernel flags the table as changed at every poll.
int AlwaysChanged(pollfd *fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = POLLPRI;
  }
  return static_cast<int>(count);
}

// A snapshot's every field, a drive a line; or the error's text.
std::string SnapshotText() {
  drive_report_snapshot *snapshot;
  const int error = drive_report_take_snapshot(&snapshot);
  if (error != 0) {
    return std::string("error: ") + drive_report_error_text(error);
  }
  std::string text;
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    text += std::string(1, drive_report_drive_letter(snapshot, i)) + ": " +
            drive_report_type_name(drive_report_drive_type(snapshot, i)) + " " +
            drive_report_drive_mount_point(snapshot, i) + " " +
            drive_report_drive_source(snapshot, i) + " " + drive_report_drive_fs_type(snapshot, i) +
            "\n";
  }
  drive_report_release_snapshot(snapshot);
  return text;
}

// Every letter's type as a query gives it, "X: TYPE" a letter in use (without DRIVE_), as the
// machine file's report has them.
std::string QueriedTypes() {
  std::string text;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const unsigned type = drive_report_query_type(letter);
    if (type != DRIVE_REPORT_NO_ROOT_DIR) {
      text += std::string(1, letter) + ": " + (drive_report_type_name(type) + 6) + "\n";
    }
  }
  return text;
}

std::string alone_snapshot;
std::string alone_types;
std::atomic<int> differences{0};

void *TakeTurns(void *) {
  for (int round = 0; round < kRounds; ++round) {
    if (SnapshotText() != alone_snapshot) {
      ++differences;
    }
    if (QueriedTypes() != alone_types) {
      ++differences;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: threads_test MACHINE-FILE\n");
    return 2;
  }
  Machine machine;
  std::string failure = ReadMachine(argv[1], &machine);
  char folder[] = "/tmp/library-threads-test-XXXXXX";
  if (failure.empty() && mkdtemp(folder) == nullptr) {
    failure = "no folder for the machine";
  }
  const std::string root = folder;
  if (failure.empty()) {
    failure = LayOutSysfs(root + "/sys", machine.devices);
  }
  if (failure.empty()) {
    failure = WriteTextFile(root + "/mountinfo", machine.phases.at(0).mountinfo);
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "threads_test: %s\n", failure.c_str());
    return 1;
  }
  const std::string table = root + "/mountinfo";
  const std::string sys = root + "/sys";
  DriveSystem system = MachineSystem(table.c_str(), sys.c_str());
  system.poll = AlwaysChanged;
  UseDriveSystem(&system);

  alone_snapshot = SnapshotText();
  alone_types = QueriedTypes();
  int status = 0;
  if (alone_types != machine.phases[0].report) {
    std::printf("FAIL: one thread's types are not the machine's:\n%s", alone_types.c_str());
    status = 1;
  }
  pthread_t threads[kThreadCount];
  for (pthread_t &thread : threads) {
    pthread_create(&thread, nullptr, TakeTurns, nullptr);
  }
  for (pthread_t &thread : threads) {
    pthread_join(thread, nullptr);
  }
  if (differences != 0) {
    std::printf("FAIL: %d answers of %d threads differ from one thread's\n", differences.load(),
                kThreadCount);
    status = 1;
  } else if (status == 0) {
    std::printf("ok: %d threads, %d rounds each, answer as one thread does:\n%s", kThreadCount,
                kRounds, alone_snapshot.c_str());
  }
  UseDriveSystem(nullptr);
  std::error_code error;
  std::filesystem::remove_all(root, error);
  return status;
}
