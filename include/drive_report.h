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
 * The interface is functions, and one structure that says its own size, so that later versions
 * add functions and fields and keep these. On Linux the symbols of version 1.0 carry the version
 * DRIVE_REPORT_1, and those added in 1.1 DRIVE_REPORT_1.1. */
#ifndef DRIVE_REPORT_H
#define DRIVE_REPORT_H

#ifndef DRIVE_REPORT_API
#define DRIVE_REPORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define DRIVE_REPORT_VERSION_MAJOR 1
#define DRIVE_REPORT_VERSION_MINOR 1
#define DRIVE_REPORT_VERSION_PATCH 0
/* The version of this header as drive_report_version() gives the library's. */
#define DRIVE_REPORT_VERSION                                               \
  (DRIVE_REPORT_VERSION_MAJOR * 10000 + DRIVE_REPORT_VERSION_MINOR * 100 + \
   DRIVE_REPORT_VERSION_PATCH)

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
DRIVE_REPORT_API unsigned drive_report_drive_type(const drive_report_snapshot *snapshot, int drive);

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

/* Since 1.1. */

/* The library's version, major * 10000 + minor * 100 + patch (10100 for 1.1.0): that of the
 * library loaded, which may be later than the header a program was built with. */
DRIVE_REPORT_API int drive_report_version(void);

/* The bits of drive_report_drive_read_only. */
enum {
  DRIVE_REPORT_READ_ONLY_MOUNT = 1,     /* the mount is read-only ("ro" in its options) */
  DRIVE_REPORT_READ_ONLY_FILESYSTEM = 2 /* the filesystem is ("ro" in its super options) */
};

/* Whether the drive is read-only, as DRIVE_REPORT_READ_ONLY_* bits; 0 for a drive with no
 * mount, on Windows (where only the drive itself could tell), and for a number the snapshot
 * does not have. */
DRIVE_REPORT_API unsigned drive_report_drive_read_only(const drive_report_snapshot *snapshot,
                                                       int drive);

/* The options of the drive's mount, as the kernel lists them ("rw,nosuid,relatime"); "" where
 * it has no mount and on Windows; a text longer than 4095 bytes is given as "". NULL for a
 * number the snapshot does not have. The text lives as long as the snapshot. */
DRIVE_REPORT_API const char *drive_report_drive_options(const drive_report_snapshot *snapshot,
                                                        int drive);

/* Stores the drive's device number in *major and *minor and returns 1: that of its filesystem
 * as the mount table gives it (what stat gives as st_dev for a file on it), or for a drive
 * without a medium, the drive's own. Returns 0, with both set to 0, where there is none: on
 * Windows, and for a number the snapshot does not have. Either pointer may be NULL. */
DRIVE_REPORT_API int drive_report_drive_device(const drive_report_snapshot *snapshot, int drive,
                                               unsigned *major, unsigned *minor);

/* 1 for the drive the system runs from, 0 for the others: C:, the filesystem at "/", on Linux;
 * the drive of the Windows folder on Windows. */
DRIVE_REPORT_API int drive_report_drive_is_system(const drive_report_snapshot *snapshot, int drive);

/* Asks again for one letter's type against the snapshot, as GetDriveTypeA re-checks a letter
 * after a change: the snapshot's type while the volume the snapshot saw at that letter is still
 * mounted, DRIVE_REPORT_NO_ROOT_DIR once it is not, and for a letter the snapshot does not
 * have. On Linux each call reads the mount table once; on Windows it asks GetDriveTypeA, which
 * knows only what is there now. */
DRIVE_REPORT_API unsigned drive_report_snapshot_query_type(const drive_report_snapshot *snapshot,
                                                           char letter);

/* What changed between two reads of a monitor, as letter masks (bit 0 is A:, as in Windows'
 * dbcv_unitmask). The caller sets size to sizeof(drive_report_change) before the read: the
 * library fills the fields that lie within it, so that a later version may add fields at the
 * end without breaking programs built with this one. */
typedef struct drive_report_change {
  unsigned size;
  unsigned arrived; /* letters in use now that were not */
  unsigned left;    /* letters that were in use and are not now */
  unsigned changed; /* letters in use before and now whose type, mount or device changed */
} drive_report_change;

/* Watches for changes of the drives. */
typedef struct drive_report_monitor drive_report_monitor;

/* Opens a monitor, which takes a snapshot of its own at once to tell later changes from, and
 * stores it in *monitor for the caller to close with drive_report_monitor_close. Returns 0 or
 * a negative error number, as drive_report_take_snapshot does, with *monitor set to NULL. */
DRIVE_REPORT_API int drive_report_monitor_open(drive_report_monitor **monitor);

/* A descriptor for poll, epoll, a GLib or libuv loop: readable when a change may be there,
 * which drive_report_monitor_read then tells. The monitor owns it: never read or close it. -1
 * on Windows, where drive_report_monitor_wait polls instead, and for NULL. */
DRIVE_REPORT_API int drive_report_monitor_fd(const drive_report_monitor *monitor);

/* Fills *change with what changed since the last read (since the monitor was opened, for the
 * first), and returns 1 when something did, 0 when nothing did or the change is not read yet
 * (a burst of changes is read at most once an interval, after which the descriptor is readable
 * again), or a negative error number. Never waits. */
DRIVE_REPORT_API int drive_report_monitor_read(drive_report_monitor *monitor,
                                               drive_report_change *change);

/* Waits up to timeout_ms milliseconds (-1: without end) for a change: 1 when there is one to
 * read, 0 when the time ran out, or a negative error number. For callers without a loop. */
DRIVE_REPORT_API int drive_report_monitor_wait(drive_report_monitor *monitor, int timeout_ms);

/* Closes a monitor and its descriptors; NULL is ignored. */
DRIVE_REPORT_API void drive_report_monitor_close(drive_report_monitor *monitor);

#ifdef __cplusplus
}
#endif

#endif /* DRIVE_REPORT_H */
