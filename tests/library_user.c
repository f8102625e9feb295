/* A C program built with a package's library, as its users build theirs: it prints the
 * report's lines from a snapshot, so that its output is the report program's, and then each
 * drive's mount point. The package test builds it with pkg-config and with the CMake
 * package, against the shared library and the static archive. */
#include <stdio.h>

#include <drive_report.h>

int main(void) {
  drive_report_snapshot *snapshot;
  int error = drive_report_take_snapshot(&snapshot);
  if (error != 0) {
    fprintf(stderr, "library_user: %s\n", drive_report_error_text(error));
    return 1;
  }
  int count = drive_report_drive_count(snapshot);
  for (int drive = 0; drive < count; drive++) {
    printf("GetDriveType('%c:'): %s\n", drive_report_drive_letter(snapshot, drive),
           drive_report_type_name(drive_report_drive_type(snapshot, drive)));
  }
  for (int drive = 0; drive < count; drive++) {
    printf("%c: at '%s'\n", drive_report_drive_letter(snapshot, drive),
           drive_report_drive_mount_point(snapshot, drive));
  }
  drive_report_release_snapshot(snapshot);
  return 0;
}
