#include "snapshot_recheck.h"

#include <sys/stat.h>

#include "entry_points.h"
#include "mount_table_reader.h"
#include "rules/system_drive.h"
#include "system_calls.h"

namespace {

struct RecheckRead {
  const DriveLetters *letters;
  bool mounted[kDriveLetterCount];
};

void MarkLine(const MountLine &line, void *context) {
  auto *read = static_cast<RecheckRead *>(context);
  MarkLettersShown(line, *read->letters, read->mounted);
}

}  // namespace

void KeepRecheck(SnapshotRecheck *recheck) {
  recheck->letters = SnapshotLetters();
  recheck->always_mounted = recheck->letters.drive_mask;
  if (SnapshotRootByStat()) {
    recheck->always_mounted |= 1u << kSystemLetter;
  }
}

bool MountedNow(const SnapshotRecheck &recheck, int index) {
  if ((recheck.always_mounted >> index & 1u) != 0) {
    return true;
  }
  // A table of its own: the layer's open table is for the layer's own snapshot, whose change
  // flag a read here must not clear.
  OwnedFile table(OpenForReading(CurrentSystem().mount_table));
  struct stat status;
  if (table.fd < 0 || StatOpenFile(table.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return true;  // not a table that can be read to its end: the snapshot's answer stands
  }
  RecheckRead read{&recheck.letters, {}};
  if (ForEachMountLine(table.fd, MarkLine, &read) != 0) {
    return true;
  }
  return read.mounted[index];
}
