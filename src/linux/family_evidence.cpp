#include "family_evidence.h"

#include <iterator>

#include "mount_location.h"
#include "root_layers.h"
#include "rules/locations.h"
#include "sysfs_reader.h"
#include "system_calls.h"
#include "text.h"
#include "volume_scan.h"

namespace {

constexpr int kMarkerCount = static_cast<int>(std::size(kFamilyMarkers));
static_assert(kMarkerCount <= kMarkerRoom, "every marker needs a bit of markers_seen");

// The types that only ever mount read-only: a root of them is a system image.
constexpr std::string_view kReadOnlyImageTypes[] = {"erofs", "squashfs"};

// Room for a loop image's file, with its newline: the markers' folders are short, and a file
// whose path is longer than any image's is on no marker as far as the weighing knows.
constexpr std::size_t kBackingRoom = 512;

// How deep a loop image's file may be followed to the disk under it: an image on an image on
// a partition is as deep as real systems go.
constexpr int kImageDepth = 4;

// Whether a mount of the type (escaped, as the table writes it) is of a kind the marker's
// family mounts at its folder.
bool OfMarkersType(const FamilyMarker &marker, std::string_view fs_type) {
  for (const std::string_view type : marker.fs_types) {
    if (!type.empty() && EscapedEquals(fs_type, type)) {
      return true;
    }
  }
  return false;
}

bool Seen(const FamilyEvidence &evidence, int marker) {
  return (evidence.markers_seen >> marker & 1u) != 0;
}

int MarkersSeen(Family family, const FamilyEvidence &evidence) {
  int seen = 0;
  for (int i = 0; i < kMarkerCount; ++i) {
    seen += kFamilyMarkers[i].family == family && Seen(evidence, i);
  }
  return seen;
}

int Needed(Family family) {
  return kMarkersToTell[static_cast<int>(family)];
}

// A family is told by its markers and the kernel's facts together, one more than the count of
// markers alone used to need, and beyond doubt by one more again.
int ToTell(Family family) {
  return Needed(family) + 1;
}
int BeyondDoubt(Family family) {
  return Needed(family) + 2;
}

// The whole disks of a weighing, each found once: the root's, and each seen marker's.
struct Disk {
  bool known;
  DeviceNumber number;
};

// What a family's weighing reads of sysfs, kept for the volumes judged after it.
struct Weighing {
  Family family;
  const FamilyEvidence *evidence;
  const char *sys_root;
  Disk root_disk;
  Disk marker_disks[kMarkerRoom];
  bool image_backed[kMarkerRoom];  // the marker's loop image's file lies on another marker
  bool root_image_backed;
};

// The layer reads one thing at a time on one thread: the weighing is static, as sysfs' are.
Weighing weighing;

// The family's marker, seen at a folder of its own (a folder marker's mount point is its
// path), whose folder holds path, the deepest; or kNoMarker.
[[gnu::cold]] int MarkerHolding(const Weighing &weighing, std::string_view path) {
  int found = kNoMarker;
  for (int i = 0; i < kMarkerCount; ++i) {
    const FamilyMarker &marker = kFamilyMarkers[i];
    if (marker.family == weighing.family && marker.reach == Reach::kFolder &&
        Seen(*weighing.evidence, i) && FolderHolds(marker.mount_point, path) &&
        (found == kNoMarker ||
         marker.mount_point.size() > kFamilyMarkers[found].mount_point.size())) {
      found = i;
    }
  }
  return found;
}

// The marker whose folder holds the file a loop device is backed by, or kNoMarker: also for a
// device that is no loop, or whose file cannot be read.
[[gnu::cold]] int MarkerHoldingImageOf(const Weighing &weighing, unsigned major, unsigned minor) {
  static char backing[kBackingRoom];
  if (!ReadLoopBackingFile(weighing.sys_root, major, minor, backing, sizeof backing)) {
    return kNoMarker;
  }
  return MarkerHolding(weighing, backing);
}

// The whole disk a device lies on: for a loop image, the disk of the marker that holds its
// file; for anything else what sysfs says.
[[gnu::cold, gnu::noinline]] Disk DiskOf(const Weighing &weighing, unsigned major, unsigned minor,
                                         int depth = 0) {
  if (major == 0 || depth > kImageDepth) {
    return Disk{false, {}};
  }
  const int holder = MarkerHoldingImageOf(weighing, major, minor);
  if (holder != kNoMarker) {
    return DiskOf(weighing, weighing.evidence->marker_majors[holder],
                  weighing.evidence->marker_minors[holder], depth + 1);
  }
  Disk disk{false, {}};
  disk.known = ReadWholeDisk(weighing.sys_root, major, minor, &disk.number);
  return disk;
}

bool SameDisk(Disk a, Disk b) {
  return a.known && b.known && a.number.major == b.number.major && a.number.minor == b.number.minor;
}

[[gnu::cold]] void ReadDisks(Weighing *weighing) {
  const FamilyEvidence &evidence = *weighing->evidence;
  weighing->root_disk =
      evidence.root_seen ? DiskOf(*weighing, evidence.root_major, evidence.root_minor) : Disk{};
  weighing->root_image_backed =
      evidence.root_seen &&
      MarkerHoldingImageOf(*weighing, evidence.root_major, evidence.root_minor) != kNoMarker;
  for (int i = 0; i < kMarkerCount; ++i) {
    weighing->marker_disks[i] = Disk{false, {}};
    weighing->image_backed[i] = false;
    if (kFamilyMarkers[i].family != weighing->family || !Seen(evidence, i)) {
      continue;
    }
    const unsigned major = evidence.marker_majors[i];
    const unsigned minor = evidence.marker_minors[i];
    weighing->marker_disks[i] = DiskOf(*weighing, major, minor);
    const int holder = MarkerHoldingImageOf(*weighing, major, minor);
    weighing->image_backed[i] = holder != kNoMarker && holder != i;
  }
}

[[gnu::cold]] bool RootOnRam(const Weighing &weighing) {
  const FamilyEvidence &evidence = *weighing.evidence;
  return evidence.root_seen && evidence.root_major != 0 &&
         ReadDeviceFacts(weighing.sys_root, evidence.root_major, evidence.root_minor).memory;
}

[[gnu::cold]] FamilyWeight Weigh(Weighing *weighing) {
  const FamilyEvidence &evidence = *weighing->evidence;
  FamilyWeight weight{};
  weight.markers = MarkersSeen(weighing->family, evidence);
  if (weight.markers == 0 || weight.markers + 3 < ToTell(weighing->family)) {
    return weight;  // too few markers for any facts to make up: sysfs is not read
  }
  ReadDisks(weighing);
  weight.root_is_image = evidence.root_read_only || RootOnRam(*weighing);
  weight.image_on_marker = weighing->root_image_backed;
  for (int i = 0; i < kMarkerCount; ++i) {
    weight.image_on_marker = weight.image_on_marker || weighing->image_backed[i];
    weight.marker_on_root_disk =
        weight.marker_on_root_disk || (weighing->marker_disks[i].known &&
                                       SameDisk(weighing->marker_disks[i], weighing->root_disk) &&
                                       !(evidence.root_major == evidence.marker_majors[i] &&
                                         evidence.root_minor == evidence.marker_minors[i]));
  }
  const int score =
      weight.markers + weight.root_is_image + weight.image_on_marker + weight.marker_on_root_disk;
  weight.told =
      (weight.root_is_image || weight.image_on_marker) && score >= ToTell(weighing->family);
  weight.beyond_doubt = weight.told && score >= BeyondDoubt(weighing->family);
  return weight;
}

// Whether a volume with a block device is of the system's own storage, as a weighing of its
// family found it: see SettleTableFamily.
[[gnu::cold]] bool OfSystemStorage(const Weighing &weighing, const Volume &volume,
                                   std::string_view point) {
  const FamilyEvidence &evidence = *weighing.evidence;
  const int at = MarkerAt(point);
  const Disk disk = DiskOf(weighing, volume.major, volume.minor);
  int markers_on_disk = 0;
  for (int i = 0; i < kMarkerCount; ++i) {
    if (kFamilyMarkers[i].family != weighing.family || !Seen(evidence, i)) {
      continue;
    }
    // The filesystem of one of the family's markers, mounted at another of its folders.
    const bool own_folder =
        at != kNoMarker && kFamilyMarkers[i].mount_point == kFamilyMarkers[at].mount_point;
    if (!own_folder && evidence.marker_majors[i] == volume.major &&
        evidence.marker_minors[i] == volume.minor) {
      return true;
    }
    // On the disk that holds the file of one of the system's images.
    if (weighing.image_backed[i] && SameDisk(disk, weighing.marker_disks[i])) {
      return true;
    }
    markers_on_disk += SameDisk(disk, weighing.marker_disks[i]);
  }
  return SameDisk(disk, weighing.root_disk) || markers_on_disk >= 2;
}

// An overlay root whose lowest layer lies on a read-only mount is a system image, as a read-only
// root is: overlayroot mounts the system partition read-only below a writable layer. That
// mount's device is then the root's, whose disk the system's own partitions share.
[[gnu::cold]] void NoteOverlayRootImage(VolumeScan *scan) {
  FamilyEvidence &evidence = scan->family_evidence;
  const int at = evidence.root_image_layer;
  if (at < 0 || at >= scan->root_layers.count || scan->root_layers.layers[at].holder_depth == 0) {
    return;
  }
  const RootLayer &layer = scan->root_layers.layers[at];
  for (int i = 0; i < scan->other_count; ++i) {
    const Volume &volume = scan->others[i].volume;
    if (volume.read_only && volume.major == layer.holder_major &&
        volume.minor == layer.holder_minor) {
      evidence.root_read_only = true;
      evidence.root_major = volume.major;
      evidence.root_minor = volume.minor;
      return;
    }
  }
}

}  // namespace

void ClearFamilyEvidence(FamilyEvidence *evidence) {
  evidence->markers_seen = 0;
  evidence->root_seen = evidence->root_read_only = false;
  evidence->root_image_layer = -1;
}

void NoteFamilyMarker(int marker, std::string_view fs_type, unsigned major, unsigned minor,
                      FamilyEvidence *evidence) {
  if (marker == kNoMarker) {
    return;
  }
  // The folder may mark several families (two appliances' boot partitions at /mnt/boot): the
  // mount counts for each whose types it has.
  const std::string_view folder = kFamilyMarkers[marker].mount_point;
  for (int i = marker; i < kMarkerCount; ++i) {
    if (kFamilyMarkers[i].mount_point != folder || Seen(*evidence, i) ||
        !OfMarkersType(kFamilyMarkers[i], fs_type)) {
      continue;
    }
    evidence->markers_seen |= std::uint64_t{1} << i;
    evidence->marker_majors[i] = major;
    evidence->marker_minors[i] = minor;
  }
}

void NoteFamilyRoot(const MountEntry &root, FamilyEvidence *evidence) {
  bool read_only = false;
  std::string_view options = root.mount_options;
  for (std::string_view item; NextItem(&options, ',', &item);) {
    read_only = read_only || item == "ro";
  }
  for (const std::string_view type : kReadOnlyImageTypes) {
    read_only = read_only || EscapedEquals(root.fs_type, type);
  }
  evidence->root_seen = true;
  evidence->root_read_only = read_only;
  evidence->root_major = root.major;
  evidence->root_minor = root.minor;
}

void NoteFamilyRootLayers(int layers_before, int layers_after, FamilyEvidence *evidence) {
  // The lower folders are kept last, the lowest of them at the end.
  evidence->root_image_layer = layers_after > layers_before ? layers_after - 1 : -1;
}

Family FamilyBeyondDoubtSoFar(const FamilyEvidence &evidence) {
  if (!evidence.root_read_only) {
    return Family::kEveryMachine;
  }
  for (int family = 1; family < kFamilyCount; ++family) {
    const Family listed = kFamilies[family].family;
    if (MarkersSeen(listed, evidence) + 1 >= BeyondDoubt(listed)) {
      return listed;
    }
  }
  return Family::kEveryMachine;
}

[[gnu::cold]] FamilyWeight WeighFamily(Family family, const FamilyEvidence &evidence,
                                       const char *sys_root) {
  weighing.family = family;
  weighing.evidence = &evidence;
  weighing.sys_root = sys_root;
  return Weigh(&weighing);
}

[[gnu::cold]] void SettleTableFamily(VolumeScan *scan) {
  if (scan->family != Family::kEveryMachine || scan->family_evidence.markers_seen == 0) {
    return;  // told beyond doubt while the table was read, or no marker at all
  }
  NoteOverlayRootImage(scan);
  weighing.evidence = &scan->family_evidence;
  weighing.sys_root = CurrentSystem().sys_root;
  Family told = Family::kEveryMachine;
  FamilyWeight weight{};
  for (int family = 1; family < kFamilyCount && !weight.beyond_doubt; ++family) {
    weighing.family = kFamilies[family].family;
    const FamilyWeight candidate = Weigh(&weighing);
    if (candidate.told && (told == Family::kEveryMachine || candidate.beyond_doubt)) {
      told = weighing.family;
      weight = candidate;
    }
  }
  if (told == Family::kEveryMachine) {
    return;
  }
  scan->family = told;
  if (weight.beyond_doubt) {
    return;
  }
  // Told, but not beyond doubt: the family's rows take no letter from a disk that is not of
  // the system's own storage. Mounts without a block device follow the family's rows, and so
  // does a backing, whose view takes the letter.
  weighing.family = told;
  Weigh(&weighing);
  const int family = static_cast<int>(told);
  const int every = static_cast<int>(Family::kEveryMachine);
  for (int i = 0; i < scan->other_count; ++i) {
    Volume &volume = scan->others[i].volume;
    Place &place = volume.location.place[family];
    if (volume.major != 0 && place != Place::kBacking && !PlaceMayTakeALetter(place) &&
        PlaceMayTakeALetter(volume.location.place[every]) &&
        !OfSystemStorage(weighing, volume, KeptMountPoint(*scan, i))) {
      place = volume.location.place[every];
    }
  }
}
