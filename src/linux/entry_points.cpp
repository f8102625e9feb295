// GetLogicalDrives and GetDriveTypeA from the kernel's mount table and sysfs. The table is
// read once per GetLogicalDrives; the letters' types are worked out then. GetDriveTypeA only
// asks the kernel, with a poll() that costs no read, whether the table has changed since; when
// it has, one more pass tells which volumes are mounted now. Nothing here opens, stats or
// statfs's a mounted filesystem, with one exception: when the table lists no mount at "/" (in
// a chroot), one stat("/") finds the filesystem that holds it. So a dead network share cannot
// hang the report.
#include "entry_points.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "drive_letters.h"
#include "kernel_api.h"
#include "last_error.h"
#include "media_drives.h"
#include "mount_table_reader.h"
#include "root_path.h"
#include "rules/system_drive.h"
#include "sysfs_reader.h"

namespace {

struct Snapshot {
  bool taken;
  bool recheck_due;   // the kernel flagged a change that has not been read yet
  bool root_by_stat;  // C: holds "/" but the table lists no mount there
  bool table_open;
  int table_fd;  // kept open: the kernel flags it to poll() when the table changes
  DriveLetters letters;
  UINT types[kDriveLetterCount];
  bool mounted[kDriveLetterCount];  // mounted when last checked
};

// All zero: no snapshot and no table open, so that it takes no room in the program's file.
Snapshot snapshot;

// What a read of the table found. Not on the stack: it is the largest thing the layer holds,
// and the program runs on a stack as small as cat's.
VolumeScan table_scan;

void MarkMountedLine(const MountLine &line, void *context) {
  MarkLettersShown(line, snapshot.letters, static_cast<bool *>(context));
}

// Opens the table once and keeps it, for the snapshot to close. Anything but a regular file
// there (a FIFO, a device) could block or never end, so it is an error; the open itself does
// not wait for a FIFO.
int OpenTable() {
  if (snapshot.table_open) {
    return 0;
  }
  OwnedFile table(OpenForReading(CurrentSystem().mount_table));
  if (table.fd < 0) {
    return table.fd;
  }
  struct stat status;
  const int error = StatOpenFile(table.fd, &status);
  if (error != 0) {
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    return kTableNotRegularFile;
  }
  snapshot.table_fd = table.Release();
  snapshot.table_open = true;
  return 0;
}

// Closes the table the snapshot kept open, if any.
void CloseTable() {
  if (snapshot.table_open) {
    CloseFile(snapshot.table_fd);
    snapshot.table_open = false;
  }
}

// Whether the kernel has flagged a change of the table since it was last asked; asking
// clears the kernel's flag. Costs one poll() and no read.
bool TableChanged() {
  pollfd table{snapshot.table_fd, POLLPRI, 0};
  return CurrentSystem().poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR)) != 0;
}

// After a change of the table, finds which of the snapshot's volumes are mounted now. A
// change whose table cannot be read stays due, so the next query tries again.
void RecheckMounted() {
  snapshot.recheck_due = TableChanged() || snapshot.recheck_due;
  if (!snapshot.recheck_due) {
    return;
  }
  // "/" cannot go away, and drives stay whatever is mounted from them.
  bool mounted[kDriveLetterCount] = {};
  mounted[kSystemLetter] = snapshot.root_by_stat;
  for (int i = 0; i < kDriveLetterCount; ++i) {
    mounted[i] = mounted[i] || (snapshot.letters.drive_mask >> i & 1u) != 0;
  }
  if (ForEachMountLine(snapshot.table_fd, MarkMountedLine, mounted) != 0) {
    return;  // the last answer stands meanwhile
  }
  snapshot.recheck_due = false;
  for (int i = 0; i < kDriveLetterCount; ++i) {
    snapshot.mounted[i] = mounted[i];
  }
}

// With no mount listed at "/", as in a chroot, C: is the filesystem that holds "/": the one
// stat the layer makes. Its device decides its type; without one it is a local disk.
bool FindRootByStat(VolumeScan *scan) {
  struct stat root;
  if (CurrentSystem().stat("/", &root) != 0) {
    return false;
  }
  scan->has_root = true;
  scan->root.volume = Volume{};
  scan->root.volume.major = major(root.st_dev);
  scan->root.volume.minor = minor(root.st_dev);
  scan->root.volume.kind = FsKind::kLocal;
  return true;
}

UINT TypeOfVolume(const Volume &volume) {
  const char *sys_root = CurrentSystem().sys_root;
  const DeviceFacts facts = volume.device_name[0] != '\0'
                                ? ReadNamedDeviceFacts(sys_root, volume.device_name)
                                : ReadDeviceFacts(sys_root, volume.major, volume.minor);
  return DriveTypeOf(volume.kind, facts);
}

// The system's own volume answers some types as others: see rules/system_drive.h.
UINT TypeOfLetter(int index, const Volume &volume) {
  const UINT type = TypeOfVolume(volume);
  if (index == kSystemLetter) {
    for (const SystemTypeRule &rule : kSystemTypeRules) {
      if (type == rule.device_type) {
        return rule.answered;
      }
    }
  }
  return type;
}

}  // namespace

void UseDriveSystem(const DriveSystem *system) {
  CloseTable();
  snapshot.taken = snapshot.recheck_due = snapshot.root_by_stat = false;
  SelectSystem(system);
}

int TakeDriveSnapshot(KeptMountObserver observer, void *context) {
  VolumeScan &scan = table_scan;
  int error = OpenTable();
  if (error == 0) {
    TableChanged();  // clears a change already flagged: the read below sees it
    StartScan(&scan);
    scan.kept_mount_observer = observer;
    scan.kept_mount_context = context;
    // The drives take their letters first: without them every later letter would move, so a
    // listing that cannot be read fails the call.
    error = ListMediaDrives(CurrentSystem().sys_root, &scan.drives);
  }
  if (error == 0) {
    error = ScanMountTable(snapshot.table_fd, &scan);
  }
  if (error != 0) {
    // The snapshot before, when there is one, keeps the table for its re-checks; without one,
    // nothing is left open for a caller that may never try again.
    if (!snapshot.taken) {
      CloseTable();
    }
    return error;
  }
  snapshot.taken = true;
  snapshot.recheck_due = false;
  snapshot.root_by_stat = !scan.has_root && FindRootByStat(&scan);
  LettersOfScan(scan, &snapshot.letters);
  for (int i = 0; i < kDriveLetterCount; ++i) {
    snapshot.mounted[i] = (snapshot.letters.mask >> i & 1u) != 0;
    snapshot.types[i] =
        snapshot.mounted[i] ? TypeOfLetter(i, snapshot.letters.of[i].volume) : DRIVE_NO_ROOT_DIR;
  }
  return 0;
}

const DriveLetters &SnapshotLetters() {
  return snapshot.letters;
}

UINT SnapshotType(int index) {
  return snapshot.types[index];
}

bool SnapshotRootByStat() {
  return snapshot.root_by_stat;
}

extern "C" {

DWORD GetLogicalDrives(void) {
  const int error = TakeDriveSnapshot(nullptr, nullptr);
  if (error != 0) {
    SetLastErrorOf(error);
    return 0;
  }
  return snapshot.letters.mask;
}

UINT GetDriveTypeA(LPCSTR root_path_name) {
  const int index = DriveLetterIndex(root_path_name);
  if (index < 0 || (!snapshot.taken && GetLogicalDrives() == 0)) {
    return DRIVE_NO_ROOT_DIR;
  }
  RecheckMounted();
  return snapshot.mounted[index] ? snapshot.types[index] : DRIVE_NO_ROOT_DIR;
}
}
