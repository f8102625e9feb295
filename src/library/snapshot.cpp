#include "snapshot.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "drive_type_name.h"

struct SnapshotDrive {
  char letter;
  std::uint32_t type;
  const char *mount_point;
  const char *source;
  const char *fs_type;
  const char *options;
  unsigned read_only;
  bool has_device;
  unsigned major;
  unsigned minor;
  bool is_system;
};

// The drives, followed in the same allocation by the platform's state for re-checks and then
// by their text, each field with its NUL.
struct drive_report_snapshot {
  int count;
  SnapshotDrive drives[kListedLetterCount];
  void *state;  // the platform's own, of the size it asked for; null when it asked for none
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

// Rounds a size up to the alignment of any type, so that the state after the drives is aligned.
constexpr std::size_t Aligned(std::size_t size) {
  return (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

}  // namespace

drive_report_snapshot *CopyListing(const DriveListing &listing, std::size_t state_size) {
  std::size_t text_size = 0;
  for (int i = 0; i < listing.count; ++i) {
    const ListedDrive &drive = listing.drives[i];
    text_size += FieldRoom(drive.mount_point) + FieldRoom(drive.source) + FieldRoom(drive.fs_type) +
                 FieldRoom(drive.options);
  }
  const std::size_t state_start = Aligned(sizeof(drive_report_snapshot));
  const std::size_t text_start = state_start + Aligned(state_size);
  void *room = std::malloc(text_start + text_size);
  if (room == nullptr) {
    return nullptr;
  }
  auto *snapshot = static_cast<drive_report_snapshot *>(room);
  snapshot->state = state_size > 0 ? static_cast<char *>(room) + state_start : nullptr;
  char *text = static_cast<char *>(room) + text_start;
  snapshot->count = listing.count;
  for (int i = 0; i < listing.count; ++i) {
    const ListedDrive &from = listing.drives[i];
    SnapshotDrive &to = snapshot->drives[i];
    to.letter = from.letter;
    to.type = from.type;
    to.mount_point = CopyField(from.mount_point, &text);
    to.source = CopyField(from.source, &text);
    to.fs_type = CopyField(from.fs_type, &text);
    to.options = CopyField(from.options, &text);
    to.read_only = from.read_only;
    to.has_device = from.has_device;
    to.major = from.major;
    to.minor = from.minor;
    to.is_system = from.is_system;
  }
  return snapshot;
}

void *SnapshotState(const drive_report_snapshot *snapshot) {
  return snapshot->state;
}

int SnapshotDriveOfLetter(const drive_report_snapshot *snapshot, char letter) {
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (int i = 0; snapshot != nullptr && i < snapshot->count; ++i) {
    if (snapshot->drives[i].letter == upper) {
      return i;
    }
  }
  return -1;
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

const char *drive_report_drive_options(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->options : nullptr;
}

unsigned drive_report_drive_read_only(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr ? found->read_only : 0u;
}

int drive_report_drive_device(const drive_report_snapshot *snapshot, int drive, unsigned *major,
                              unsigned *minor) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  const bool known = found != nullptr && found->has_device;
  if (major != nullptr) {
    *major = known ? found->major : 0u;
  }
  if (minor != nullptr) {
    *minor = known ? found->minor : 0u;
  }
  return known ? 1 : 0;
}

int drive_report_drive_is_system(const drive_report_snapshot *snapshot, int drive) {
  const SnapshotDrive *found = DriveOf(snapshot, drive);
  return found != nullptr && found->is_system ? 1 : 0;
}

int drive_report_version(void) {
  return DRIVE_REPORT_VERSION;
}

const char *drive_report_type_name(unsigned type) {
  return DriveTypeName(type);
}
}
