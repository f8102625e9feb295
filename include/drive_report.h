/* drive_report.h: the drives a user of this machine sees, with their letters, their types as
 * Windows' GetDriveTypeA gives them, and where each is mounted.
 *
 * On Linux the answers come from one read of the kernel's mount table and from sysfs; no
 * mounted filesystem is opened, statted or statfs'd. On Windows they come from
 * GetLogicalDrives and GetDriveTypeA, with the root path "X:\" as the mount point.
 *
 * Every function may be called from any thread: the library serializes its reads of the
 * system with a lock of its own. A snapshot is the caller's, and may be read from any thread
 * until it is released.
 *
 * The interface is functions only: no structure is shared, so that later versions add
 * functions and keep these. On Linux every symbol carries the version DRIVE_REPORT_1. */
#ifndef DRIVE_REPORT_H
#define DRIVE_REPORT_H

#ifndef DRIVE_REPORT_API
#define DRIVE_REPORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define DRIVE_REPORT_VERSION_MAJOR 1
#define DRIVE_REPORT_VERSION_MINOR 0

/* The drive types, with the values of Windows' DRIVE_* constants. */
enum {
  DRIVE_REPORT_UNKNOWN = 0,
  DRIVE_REPORT_NO_ROOT_DIR = 1,
  DRIVE_REPORT_REMOVABLE = 2,
  DRIVE_REPORT_FIXED = 3,
  DRIVE_REPORT_REMOTE = 4,
  DRIVE_REPORT_CDROM = 5,
  DRIVE_REPORT_RAMDISK = 6
};

/* The drives in use at one moment, from A: to Z:. */
typedef struct drive_report_snapshot drive_report_snapshot;

/* Takes a snapshot of the drives in use and stores it in *snapshot, for the caller to release
 * with drive_report_release_snapshot. Returns 0, or a negative error number, with *snapshot
 * set to NULL: on Linux a negated errno (or the library's own code for a mount table that is
 * not a regular file), on Windows a negated system error code. drive_report_error_text gives
 * its text. */
DRIVE_REPORT_API int drive_report_take_snapshot(drive_report_snapshot **snapshot);

/* Releases a snapshot; NULL is ignored. */
DRIVE_REPORT_API void drive_report_release_snapshot(drive_report_snapshot *snapshot);

/* The number of drives in the snapshot, 0 to 26; 0 for NULL. The drives are numbered from 0,
 * in the order of their letters. */
DRIVE_REPORT_API int drive_report_drive_count(const drive_report_snapshot *snapshot);

/* The drive's letter, 'A' to 'Z'; '\0' for a number the snapshot does not have. */
DRIVE_REPORT_API char drive_report_drive_letter(const drive_report_snapshot *snapshot, int drive);

/* The drive's type when the snapshot was taken, a DRIVE_REPORT_* value (Windows' DRIVE_*);
 * DRIVE_REPORT_NO_ROOT_DIR for a number the snapshot does not have. */
DRIVE_REPORT_API unsigned drive_report_drive_type(const drive_report_snapshot *snapshot,
                                                  int drive);

/* Where the drive is mounted, as the kernel gives it, with its escapes undone; its source
 * (the device or share it is mounted from) and its filesystem's type. Each is "" where the
 * drive has no mount (an optical drive without a disc, C: in a chroot whose root is no mount),
 * and on Windows the source and type are always "", since reading them would touch the drive.
 * A field longer than 4095 bytes is given as "". NULL for a number the snapshot does not have.
 * The text lives as long as the snapshot. */
DRIVE_REPORT_API const char *drive_report_drive_mount_point(const drive_report_snapshot *snapshot,
                                                            int drive);
DRIVE_REPORT_API const char *drive_report_drive_source(const drive_report_snapshot *snapshot,
                                                       int drive);
DRIVE_REPORT_API const char *drive_report_drive_fs_type(const drive_report_snapshot *snapshot,
                                                        int drive);

/* Asks again for one letter's type, as GetDriveTypeA answers it: from the last snapshot the
 * library took (taking one if none was), or, where the mount table has changed since, for
 * what is mounted now; DRIVE_REPORT_NO_ROOT_DIR for a letter with no volume, a volume
 * unmounted since, or a character that is no letter; a letter in either case. */
DRIVE_REPORT_API unsigned drive_report_query_type(char letter);

/* The Windows constant name of a drive type ("DRIVE_FIXED"), or "(Invalid)" for a value
 * Windows does not define. The text is static. */
DRIVE_REPORT_API const char *drive_report_type_name(unsigned type);

/* The text of an error drive_report_take_snapshot returned; "Success" for 0. The text is
 * static (on Windows, the calling thread's until its next call). */
DRIVE_REPORT_API const char *drive_report_error_text(int error);

#ifdef __cplusplus
}
#endif

#endif /* DRIVE_REPORT_H */
