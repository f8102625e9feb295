// The monitor on Windows, without a thread or a window of its own: Windows tells of a drive
// that comes or goes only to a window's message loop (WM_DEVICECHANGE) or to a service, and a
// library cannot count on having either. So there is no descriptor to wait on, and a wait asks
// GetLogicalDrives and GetDriveTypeA again every kPollIntervalMs until the drives differ from
// those of the last read.
#include <windows.h>

#include <cstdlib>

#include "drive_report.h"
#include "monitor_changes.h"

namespace {

constexpr DWORD kPollIntervalMs = 200;

int NegatedCode(DWORD code) {
  return -static_cast<int>(code & 0x7fffffff);
}

}  // namespace

struct drive_report_monitor {
  drive_report_snapshot *last_read;  // as the caller's last read saw the drives
  drive_report_snapshot *latest;     // the last snapshot taken, which may be last_read
};

namespace {

int TakeLatest(drive_report_monitor *monitor) {
  drive_report_snapshot *taken = nullptr;
  const int error = drive_report_take_snapshot(&taken);
  if (error != 0) {
    return error;
  }
  if (monitor->latest != monitor->last_read) {
    drive_report_release_snapshot(monitor->latest);
  }
  monitor->latest = taken;
  return 0;
}

}  // namespace

extern "C" {

int drive_report_monitor_open(drive_report_monitor **monitor) {
  if (monitor == nullptr) {
    return NegatedCode(ERROR_INVALID_PARAMETER);
  }
  *monitor = nullptr;
  auto *opened = static_cast<drive_report_monitor *>(std::calloc(1, sizeof(drive_report_monitor)));
  if (opened == nullptr) {
    return NegatedCode(ERROR_NOT_ENOUGH_MEMORY);
  }
  const int error = drive_report_take_snapshot(&opened->last_read);
  if (error != 0) {
    std::free(opened);
    return error;
  }
  opened->latest = opened->last_read;
  *monitor = opened;
  return 0;
}

int drive_report_monitor_fd(const drive_report_monitor *) {
  return -1;
}

int drive_report_monitor_read(drive_report_monitor *monitor, drive_report_change *change) {
  if (monitor == nullptr || !FillChange(DriveChanges{0, 0, 0}, change)) {
    return NegatedCode(ERROR_INVALID_PARAMETER);
  }
  // A change a wait has seen is read as it was seen; otherwise the drives are asked for now.
  if (!AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
    const int error = TakeLatest(monitor);
    if (error != 0) {
      return error;
    }
  }
  return ReadChanges(&monitor->last_read, monitor->latest, change);
}

int drive_report_monitor_wait(drive_report_monitor *monitor, int timeout_ms) {
  if (monitor == nullptr) {
    return NegatedCode(ERROR_INVALID_PARAMETER);
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // Even a wait of no time asks once.
    if (!AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
      const int error = TakeLatest(monitor);
      if (error != 0) {
        return error;
      }
    }
    if (AnyChange(ChangesBetween(monitor->last_read, monitor->latest))) {
      return 1;
    }
    const ULONGLONG waited = GetTickCount64() - start;
    if (timeout_ms >= 0 && waited >= static_cast<ULONGLONG>(timeout_ms)) {
      return 0;
    }
    const ULONGLONG left =
        timeout_ms >= 0 ? static_cast<ULONGLONG>(timeout_ms) - waited : ULONGLONG{kPollIntervalMs};
    Sleep(static_cast<DWORD>(left < kPollIntervalMs ? left : kPollIntervalMs));
  }
}

void drive_report_monitor_close(drive_report_monitor *monitor) {
  if (monitor == nullptr) {
    return;
  }
  if (monitor->latest != monitor->last_read) {
    drive_report_release_snapshot(monitor->latest);
  }
  drive_report_release_snapshot(monitor->last_read);
  std::free(monitor);
}
}
