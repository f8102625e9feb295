/* Prints the drives drive-report's library gives that have a mount point, one a line as
 * "MOUNT-POINT<TAB>FS-TYPE<TAB>TYPE", and those without one as "<TAB><TAB>TYPE". */
#include <drive_report.h>
#include <stdio.h>

int main(void) {
  drive_report_snapshot *snapshot;
  const int error = drive_report_take_snapshot(&snapshot);
  if (error != 0) {
    fprintf(stderr, "our_drives: %s\n", drive_report_error_text(error));
    return 1;
  }
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    printf("%s\t%s\t%s\n", drive_report_drive_mount_point(snapshot, i),
           drive_report_drive_fs_type(snapshot, i),
           drive_report_type_name(drive_report_drive_type(snapshot, i)));
  }
  drive_report_release_snapshot(snapshot);
  return fflush(stdout) == 0 ? 0 : 1;
}
