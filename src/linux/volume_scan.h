// The scan of the mount table: which of its filesystems are volumes that may take a letter,
// reduced to what the letters need.
#pragma once

#include <cstdint>
#include <string_view>

#include "family_evidence.h"
#include "host_tree.h"
#include "media_drives.h"
#include "mount_location.h"
#include "mount_table_reader.h"
#include "root_layers.h"
#include "rules/vocabulary.h"
#include "sysfs_reader.h"
#include "system_filesystems.h"
#include "volume.h"

constexpr int kDriveLetterCount = 26;
constexpr int kFloppyLetterCount = 2;                                     // A: and B:
constexpr int kFirstOtherLetter = 'D' - 'A';                              // after C:, the system's
constexpr int kOtherLetterCount = kDriveLetterCount - kFirstOtherLetter;  // D: to Z:

constexpr int kRootPartCapacity = 4;
// Room for volumes that hold root layers, beyond C:'s parts: past it, such volumes take the
// room of the last volumes the table lists.
constexpr int kRootLayerVolumeRoom = 4;
// The volumes that may end up in D: to Z:, and room for those that turn out to be C:'s own.
constexpr int kOtherCapacity = kOtherLetterCount + 1 + kRootPartCapacity + kRootLayerVolumeRoom;

// One of the volumes that may take a letter of D: to Z:, with its identity, whose mount
// point tells which volume holds a root layer seen before the root, a view's volume and an
// automount's. A mount point too long to keep, or cut from the pool, is kept empty.
struct KeptVolume {
  Volume volume;
  VolumeIdentity identity;
  bool again;  // its filesystem is kept at an earlier mount point too (see MayTakeANewLetter)
  unsigned long mount_id;  // the mount it was kept at, which later mounts name as their parent
  bool holds_mounts;       // RAM with a mount inside it: made to hold mount points, no drive
  std::uint32_t line;      // its mount's line in the table, from 1
};

struct VolumeScan;

// Told of each mount whose volume a scan keeps, as it keeps it: C:'s (is_root), another
// volume's, a drive's medium, a floppy's, or what is mounted over an automount point; with the
// scan as it stands then. The mount's fields point into the line, and live as long as the call.
using KeptMountObserver = void (*)(const MountEntry &mount, const Volume &volume, bool is_root,
                                   const VolumeScan &scan, void *context);

// The mounts seen so far, with the drives sysfs lists filled in first. Only the counted part of
// each list is ever read, so a new scan clears nothing else.
struct VolumeScan {
  MediaDrives drives{};
  Family family = Family::kEveryMachine;  // told by mounts only that family makes
  FamilyEvidence family_evidence;         // what tells it: see family_evidence.h
  LocationHint location_hint{};           // where the last line's mount point sorted
  std::uint32_t lines = 0;                // the lines scanned so far
  // The folder of another system's whole tree, once a kernel interface below it tells one: the
  // mounts below it are judged as that system sees them. The first found stays.
  HostTree host_tree;
  ChrootFolders chroots;  // the folders of trees being set up, told by the same interfaces
  bool has_root = false;
  IdentifiedVolume root{};
  int root_part_count = 0;
  Volume root_parts[kRootPartCapacity];
  RootLayers root_layers;  // the folders the root's overlay is made of, when it is one
  // The filesystems first mounted at the system's locations, which take no letter elsewhere.
  SystemFilesystems system_filesystems;
  int floppy_count = 0;
  Volume floppies[kFloppyLetterCount];
  int other_count = 0;
  int automount_count = 0;  // of the others, how many are automount points
  // Of the others, how many are RAM not yet seen holding a mount, which may turn out to.
  int memory_count = 0;
  // Of the others, how many hold no root layer, as last counted: -1 once the others or the
  // layers' holders have changed since, so that a table of thousands of lines beside a full set
  // of letters counts them again only when that may have changed.
  int others_holding_none = -1;
  KeptVolume others[kOtherCapacity];
  IdentityPool identities;  // the root's and the others', in no order
  // Told of the mounts kept, for a caller that wants where they are mounted; none when null.
  // A new scan keeps them.
  KeptMountObserver kept_mount_observer = nullptr;
  void *kept_mount_context = nullptr;
};

// The mount point the scan's other volume keeps: empty when it is not kept.
std::string_view KeptMountPoint(const VolumeScan &scan, int other);

// Whether the volume is one of the optical or floppy drives the scan's listing holds.
bool IsMediaDrive(const MediaDrives &drives, const Volume &volume);
// Whether the volume's filesystem is one of the scan's other volumes already.
bool IsKept(const VolumeScan &scan, const Volume &volume);

// Makes scan a new, empty one: its counts, and what the drives' listing fills in.
void StartScan(VolumeScan *scan);

// Parses one table line of a scan, head first, and adds what its mount shows to the scan. A
// line whose volume could take no letter the scan has room for is left at its head, as most
// lines of a busy table are. The mounts that tell the table's family set the scan's, and each
// mount is noted as a holder of the root's layers below it. A kernel interface mounted at its
// folder below another folder tells a chroot being set up there, whose set-up's RAM, kept
// before or listed after, takes no letter; below a volume kept so far, it tells that volume's
// folder to be another system's tree: the mounts below it, kept before and listed after, are
// then judged as that system sees them. What was left out before it was known stays out: the
// table is read once.
void ScanMountLine(const MountLine &line, VolumeScan *scan);

// Ends a scan of the whole table line by line: the family the whole table tells decides
// (SettleTableFamily), and the boot partitions of the system's own disk take no letter
// (SettleBootPartitions). Both may read sysfs.
void FinishScan(VolumeScan *scan);

// Scans every line of the table open on fd, as ScanMountLine does: the table is read once.
// Then FinishScan ends it. Returns 0, or the negative error number of a read that failed.
int ScanMountTable(int fd, VolumeScan *scan);
