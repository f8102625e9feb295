// The library's Linux side, on the drive layer. The layer keeps its snapshot, its scan and the
// mount table's descriptor in static rooms, so one lock serializes every call that uses them;
// a snapshot is copied out of them under the lock, and is then the caller's alone.
#include <pthread.h>

#include <cerrno>
#include <cstring>

#include "drive_listing.h"
#include "drive_report.h"
#include "entry_points.h"
#include "kernel_api.h"
#include "last_error.h"
#include "mount_places.h"
#include "rules/system_drive.h"
#include "snapshot.h"
#include "snapshot_recheck.h"

namespace {

// Past the kernel's error numbers (its own limit, MAX_ERRNO, is 4095).
constexpr int kMaxErrno = 4096;

pthread_mutex_t layer_lock = PTHREAD_MUTEX_INITIALIZER;

// Holds the lock for as long as it lives.
struct LayerLock {
  LayerLock() {
    pthread_mutex_lock(&layer_lock);
  }
  ~LayerLock() {
    pthread_mutex_unlock(&layer_lock);
  }
  LayerLock(const LayerLock &) = delete;
  LayerLock &operator=(const LayerLock &) = delete;
};

// The listing of the layer's last snapshot, each letter with where its volume was mounted.
void ListSnapshot(DriveListing *listing) {
  const DriveLetters &letters = SnapshotLetters();
  listing->count = 0;
  for (int i = 0; i < kListedLetterCount; ++i) {
    if ((letters.mask >> i & 1u) == 0) {
      continue;
    }
    const MountPlace place = PlaceOfLetter(letters, i);
    ListedDrive &drive = listing->drives[listing->count++];
    drive.letter = static_cast<char>('A' + i);
    drive.type = SnapshotType(i);
    drive.mount_point = place.mount_point;
    drive.source = place.source;
    drive.fs_type = place.fs_type;
    drive.options = place.options;
    drive.read_only = place.read_only;
    // The filesystem's number as the table gave it; a drive without a medium, its own.
    const Volume &volume = letters.of[i].volume;
    drive.has_device = true;
    drive.major = volume.major;
    drive.minor = volume.minor;
    drive.is_system = i == kSystemLetter;
  }
}

}  // namespace

extern "C" {

int drive_report_take_snapshot(drive_report_snapshot **snapshot) {
  if (snapshot == nullptr) {
    return -EINVAL;
  }
  *snapshot = nullptr;
  LayerLock lock;
  ClearMountPlaces();
  const int error = TakeDriveSnapshot(KeepMountPlace, nullptr);
  if (error != 0) {
    return error;
  }
  DriveListing listing;
  ListSnapshot(&listing);
  *snapshot = CopyListing(listing, sizeof(SnapshotRecheck));
  if (*snapshot == nullptr) {
    return -ENOMEM;
  }
  KeepRecheck(static_cast<SnapshotRecheck *>(SnapshotState(*snapshot)));
  return 0;
}

unsigned drive_report_snapshot_query_type(const drive_report_snapshot *snapshot, char letter) {
  const int drive = SnapshotDriveOfLetter(snapshot, letter);
  if (drive < 0) {
    return DRIVE_REPORT_NO_ROOT_DIR;
  }
  const char upper = drive_report_drive_letter(snapshot, drive);
  const auto &recheck = *static_cast<const SnapshotRecheck *>(SnapshotState(snapshot));
  LayerLock lock;
  return MountedNow(recheck, upper - 'A') ? drive_report_drive_type(snapshot, drive)
                                          : unsigned{DRIVE_REPORT_NO_ROOT_DIR};
}

unsigned drive_report_query_type(char letter) {
  const char root[3] = {letter, ':', '\0'};
  LayerLock lock;
  return GetDriveTypeA(root);
}

const char *drive_report_error_text(int error) {
  if (error == kTableNotRegularFile) {
    return kTableNotRegularFileText;
  }
  // The C library's own text, which unlike strerror's is static for every number.
  const char *text = error <= 0 && error > -kMaxErrno ? strerrordesc_np(-error) : nullptr;
  return text != nullptr ? text : "Unknown error";
}
}
