#include "monitor_changes.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int kLetterCount = 26;

// Each letter's drive number in the snapshot, -1 for a letter it does not have.
void DrivesByLetter(const drive_report_snapshot *snapshot, int (&drives)[kLetterCount]) {
  for (int &drive : drives) {
    drive = -1;
  }
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    const int letter = drive_report_drive_letter(snapshot, i) - 'A';
    if (letter >= 0 && letter < kLetterCount) {
      drives[letter] = i;
    }
  }
}

bool SameText(const char *a, const char *b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Whether a letter's drive is the same in both: its type, where and from what it is mounted,
// how (its options, read-only or not) and its device.
bool SameDrive(const drive_report_snapshot *before, int was, const drive_report_snapshot *after,
               int is) {
  unsigned major_before = 0;
  unsigned minor_before = 0;
  unsigned major_after = 0;
  unsigned minor_after = 0;
  drive_report_drive_device(before, was, &major_before, &minor_before);
  drive_report_drive_device(after, is, &major_after, &minor_after);
  return drive_report_drive_type(before, was) == drive_report_drive_type(after, is) &&
         SameText(drive_report_drive_mount_point(before, was),
                  drive_report_drive_mount_point(after, is)) &&
         SameText(drive_report_drive_source(before, was), drive_report_drive_source(after, is)) &&
         SameText(drive_report_drive_fs_type(before, was), drive_report_drive_fs_type(after, is)) &&
         SameText(drive_report_drive_options(before, was), drive_report_drive_options(after, is)) &&
         drive_report_drive_read_only(before, was) == drive_report_drive_read_only(after, is) &&
         major_before == major_after && minor_before == minor_after;
}

}  // namespace

DriveChanges ChangesBetween(const drive_report_snapshot *before,
                            const drive_report_snapshot *after) {
  int was[kLetterCount];
  int is[kLetterCount];
  DrivesByLetter(before, was);
  DrivesByLetter(after, is);
  DriveChanges changes{0, 0, 0};
  for (int letter = 0; letter < kLetterCount; ++letter) {
    const unsigned bit = 1u << letter;
    if (was[letter] < 0 && is[letter] >= 0) {
      changes.arrived |= bit;
    } else if (was[letter] >= 0 && is[letter] < 0) {
      changes.left |= bit;
    } else if (was[letter] >= 0 && !SameDrive(before, was[letter], after, is[letter])) {
      changes.changed |= bit;
    }
  }
  return changes;
}

bool AnyChange(const DriveChanges &changes) {
  return (changes.arrived | changes.left | changes.changed) != 0;
}

bool FillChange(const DriveChanges &changes, drive_report_change *change) {
  // The fields of 1.1 are the least a caller can have room for; a later version's caller has
  // more, of which these are the start.
  if (change == nullptr ||
      change->size < offsetof(drive_report_change, changed) + sizeof(unsigned)) {
    return false;
  }
  change->arrived = changes.arrived;
  change->left = changes.left;
  change->changed = changes.changed;
  return true;
}

int ReadChanges(drive_report_snapshot **last_read, drive_report_snapshot *latest,
                drive_report_change *change) {
  const DriveChanges changes = ChangesBetween(*last_read, latest);
  FillChange(changes, change);
  if (latest != *last_read) {
    drive_report_release_snapshot(*last_read);
    *last_read = latest;
  }
  return AnyChange(changes) ? 1 : 0;
}
