/* The library's 1.1 calls on Windows, under Wine: each drive's facts, the monitor's descriptor,
 * errors and first read, then waits that a drive letter defined, and then removed, ends (with
 * DefineDosDevice, as subst does; Wine shows a new folder of its prefix's only once it starts
 * again). Prints a line for each answer, for the test script to compare. */
#include <windows.h>

#include <stdio.h>

#include "drive_report.h"

static void PrintLetters(const char *name, unsigned mask) {
  printf(" %s ", name);
  if (mask == 0) {
    printf("-");
  }
  for (int i = 0; i < 26; ++i) {
    if (mask >> i & 1u) {
      printf("%c", 'A' + i);
    }
  }
}

static void PrintChange(const char *what, int result, const drive_report_change *change) {
  printf("%s %d", what, result);
  PrintLetters("arrived", change->arrived);
  PrintLetters("left", change->left);
  PrintLetters("changed", change->changed);
  printf("\n");
}

int main(void) {
  printf("version %d\n", drive_report_version());
  drive_report_snapshot *snapshot = NULL;
  if (drive_report_take_snapshot(&snapshot) != 0) {
    return 1;
  }
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    unsigned major = 7;
    unsigned minor = 7;
    const int device = drive_report_drive_device(snapshot, i, &major, &minor);
    const char letter = drive_report_drive_letter(snapshot, i);
    printf("%c: system %d device %d %u:%u options '%s' read-only %u again %s\n", letter,
           drive_report_drive_is_system(snapshot, i), device, major, minor,
           drive_report_drive_options(snapshot, i), drive_report_drive_read_only(snapshot, i),
           drive_report_type_name(drive_report_snapshot_query_type(snapshot, letter)));
  }
  printf("again Z: %s\n", drive_report_type_name(drive_report_snapshot_query_type(snapshot, 'Z')));
  drive_report_release_snapshot(snapshot);

  drive_report_monitor *monitor = NULL;
  printf("open %d\n", drive_report_monitor_open(&monitor));
  printf("fd %d\n", drive_report_monitor_fd(monitor));
  drive_report_change change = {sizeof change - 1, 0, 0, 0};
  PrintChange("read with too small a record", drive_report_monitor_read(monitor, &change), &change);
  change.size = sizeof change;
  PrintChange("read", drive_report_monitor_read(monitor, &change), &change);
  printf("short wait %d\n", drive_report_monitor_wait(monitor, 300));
  printf("Q: defined %d\n", DefineDosDeviceA(0, "Q:", "C:\\windows") ? 1 : 0);
  printf("wait %d\n", drive_report_monitor_wait(monitor, 60000));
  PrintChange("read", drive_report_monitor_read(monitor, &change), &change);
  printf("Q: removed %d\n", DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", NULL) ? 1 : 0);
  printf("wait %d\n", drive_report_monitor_wait(monitor, -1));
  PrintChange("read", drive_report_monitor_read(monitor, &change), &change);
  drive_report_monitor_close(monitor);
  return 0;
}
