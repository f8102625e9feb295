#include "snapshot.h"

#include <cstdlib>
#include <cstring>

#include "drive_type_name.h"

struct SnapshotDrive {
  char letter;
  std::uint32_t type;
  const char *mount_point;
  const char *source;
  const char *fs_type;
};

// The drives, followed in the same allocation by their text, each field with its NUL.
struct drive_report_snapshot {
  int count;
  SnapshotDrive drives[kListedLetterCount];
};

namespace {

// The room a field takes in the snapshot's text: itself and its NUL, or a NUL alone when it is
// too long to give.
std::size_t FieldRoom(std::string_view field) {
  return field.size() < kListedFieldSize ? field.size() + 1 : 1;
}

// Copies a field to *text and moves *text past it; returns where it was put.
const char *CopyField(std::string_view field, char **text) {
  char *at = *text;
  const std::size_t length = field.size() < kListedFieldSize ? field.size() : 0;
  if (length > 0) {  // an empty field may have no text at all
    std::memcpy(at, field.data(), length);
  }
  at[length] = '\0';
  *text += length + 1;
  return at;
}

const SnapshotDrive *DriveOf(const drive_report_snapshot *snapshot, int drive) {
  if (snapshot == nullptr || drive < 0 || drive >= snapshot->count) {
    return nullptr;
  }
  return &snapshot->drives[drive];
}

}  // namespace

drive_report_snapshot *CopyListing(const DriveListing &listing) {
  std::size_t text_size = 0;
  for (int i = 0; i < listing.count; ++i) {
    const ListedDrive &drive = listing.drives[i];
    text_size += FieldRoom(drive.mount_point) + FieldRoom(drive.source) + FieldRoom(drive.fs_type);
  }
  void *room = std::malloc(sizeof(drive_report_snapshot) + text_size);
  if (room == nullptr) {
    return nullptr;
  }
  auto *snapshot = static_cast<drive_report_snapshot *>(room);
  char *text = static_cast<char *>(room) + sizeof(drive_report_snapshot);
  snapshot->count = listing.count;
  for (int i = 0; i < listing.count; ++i) {
    const ListedDrive &from = listing.drives[i];
    SnapshotDrive &to = snapshot->drives[i];
    to.letter = from.letter;
    to.type = from.type;
    to.mount_point = CopyField(from.mount_point, &text);
    to.source = CopyField(from.source, &text);
    to.fs_type = CopyField(from.fs_type, &text);
  }
  return snapshot;
}

extern "C" {

void drive_report_release_snapshot(drive_report_snapshot *snapshot) {
  std::free(snapshot);
}

int drive_report_drive_count(const drive_report_snapshot *snapshot) {
  return snapshot != nullptr ? snapshot->count : 0;
}

char drive_report_drive_letter(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->letter : '\0';
}

unsigned drive_report_drive_type(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->type : unsigned{DRIVE_REPORT_NO_ROOT_DIR};
}

const char *drive_report_drive_mount_point(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->mount_point : nullptr;
}

const char *drive_report_drive_source(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->source : nullptr;
}

const char *drive_report_drive_fs_type(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->fs_type : nullptr;
}

const char *drive_report_type_name(unsigned type) {
  return DriveTypeName(type);
}
}
