// GetLogicalDrives and GetDriveTypeA from the kernel's mount table and sysfs. The table is
// read once per GetLogicalDrives; the letters' types are worked out then. GetDriveTypeA only
// asks the kernel, with a poll() that costs no read, whether the table has changed since; when
// it has, one more pass tells which volumes are still mounted. Nothing here opens, stats or
// statfs's a mounted filesystem, so a dead network share cannot hang the report.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "block_device.h"
#include "kernel_api.h"
#include "last_error.h"
#include "mount_table.h"
#include "root_path.h"
#include "volume_scan.h"

namespace {

constexpr char kMountTable[] = "/proc/self/mountinfo";
constexpr char kSysRoot[] = "/sys";

struct Snapshot {
  bool taken;
  int table_fd;  // kept open: the kernel flags it to poll() when the table changes
  DriveLetters letters;
  UINT types[kDriveLetterCount];
  bool mounted[kDriveLetterCount];  // still mounted when last checked
};

Snapshot snapshot{false, -1, {}, {}, {}};

void ScanLine(char *line, std::size_t length, void *context) {
  MountEntry mount;
  if (ParseMountLine(line, length, &mount)) {
    AddMountToScan(mount, static_cast<VolumeScan *>(context));
  }
}

void MarkMountedLine(char *line, std::size_t length, void *context) {
  MountEntry mount;
  if (!ParseMountLine(line, length, &mount) || !MountShowsVolume(mount, FsKindOf(mount.fs_type))) {
    return;
  }
  bool *mounted = static_cast<bool *>(context);
  const Volume seen{mount.major, mount.minor, FsKind::kUnknown};
  for (int i = 0; i < kDriveLetterCount; ++i) {
    if ((snapshot.letters.mask >> i & 1u) != 0 &&
        SameFilesystem(snapshot.letters.volumes[i], seen)) {
      mounted[i] = true;
    }
  }
}

bool OpenTable() {
  if (snapshot.table_fd < 0) {
    snapshot.table_fd = open(kMountTable, O_RDONLY | O_CLOEXEC);
  }
  return snapshot.table_fd >= 0;
}

// Whether the kernel has flagged a change of the table since it was last asked; asking
// clears the flag. Costs one poll() and no read.
bool TableChanged() {
  pollfd table{snapshot.table_fd, POLLPRI, 0};
  return poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR)) != 0;
}

// After a change of the table, finds which of the snapshot's volumes are still mounted.
void RecheckMounted() {
  if (!TableChanged()) {
    return;
  }
  bool mounted[kDriveLetterCount] = {};
  if (ForEachMountLine(snapshot.table_fd, MarkMountedLine, mounted) != 0) {
    return;  // the last answer stands when the table cannot be read again
  }
  for (int i = 0; i < kDriveLetterCount; ++i) {
    snapshot.mounted[i] = snapshot.mounted[i] && mounted[i];
  }
}

}  // namespace

extern "C" {

DWORD GetLogicalDrives(void) {
  if (!OpenTable()) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  TableChanged();  // clears a change already flagged: the read below sees it

  VolumeScan scan{};
  const int error = ForEachMountLine(snapshot.table_fd, ScanLine, &scan);
  if (error != 0) {
    SetLastErrorFromErrno(error);
    return 0;
  }
  snapshot.taken = true;
  snapshot.letters = LettersOfScan(scan);
  for (int i = 0; i < kDriveLetterCount; ++i) {
    const Volume &volume = snapshot.letters.volumes[i];
    snapshot.mounted[i] = (snapshot.letters.mask >> i & 1u) != 0;
    snapshot.types[i] =
        snapshot.mounted[i]
            ? DriveTypeOf(volume.kind, ReadDeviceFacts(kSysRoot, volume.major, volume.minor))
            : DRIVE_NO_ROOT_DIR;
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
