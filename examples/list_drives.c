/* list_drives: prints the drives a user of this machine sees, one a line, with each one's type
 * and, where it is mounted, the mount point, the filesystem's type and its source:
 *
 *   C: DRIVE_FIXED at / (ext4 from /dev/nvme0n1p2)
 *   E: DRIVE_CDROM, not mounted
 *
 * On Windows a drive's mount point is its root, as in "C: DRIVE_FIXED at C:\", and nothing
 * more is read of it.
 *
 * Build: cc list_drives.c $(pkg-config --cflags --libs drive-report) */
#include <drive_report.h>
#include <stdio.h>

int main(void) {
  drive_report_snapshot *snapshot;
  const int error = drive_report_take_snapshot(&snapshot);
  if (error != 0) {
    fprintf(stderr, "list_drives: cannot list the drives: %s\n", drive_report_error_text(error));
    return 1;
  }
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    const char *mount_point = drive_report_drive_mount_point(snapshot, i);
    const char *fs_type = drive_report_drive_fs_type(snapshot, i);
    printf("%c: %s", drive_report_drive_letter(snapshot, i),
           drive_report_type_name(drive_report_drive_type(snapshot, i)));
    if (mount_point[0] == '\0') {
      printf(", not mounted\n");
    } else if (fs_type[0] == '\0') {
      printf(" at %s\n", mount_point); /* Windows names no filesystem: it would read the drive */
    } else {
      printf(" at %s (%s from %s)\n", mount_point, fs_type, drive_report_drive_source(snapshot, i));
    }
  }
  drive_report_release_snapshot(snapshot);
  return fflush(stdout) == 0 ? 0 : 1;
}
