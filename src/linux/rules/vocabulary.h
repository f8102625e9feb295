// The words the rules' rows are written in: a filesystem's kind, a family of machines, what a
// location is to the drive letters, and how far a location's row reaches. The layer above
// decides with them; the rows below only name them.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// What a filesystem's type name alone says about it.
enum class FsKind {
  kPseudo,     // kernel interfaces, not storage for a user's files: never a drive
  kNetwork,    // files on another machine
  kDisc,       // a CD or DVD format, on a disc or in an image file
  kMemory,     // files held in RAM
  kLocal,      // local storage that may have no block device of its own (a pool, an image)
  kUnion,      // folders of other filesystems joined into one: an overlay, as the system,
               // a container or a sandbox makes of its own files; a drive only where a
               // user keeps drives
  kDisk,       // a disk format that lives on a block device even when its number is a stand-in
  kAutomount,  // an automount point: what will be mounted there cannot be told yet
  kPortable,   // a device reached through its own protocol, not as a disk: a phone over MTP
  kUnknown,    // cannot be told from the name alone: its block device, if any, decides
};

// The families of machines whose rows apply only to them. A table's family is told by a
// mount that only that family makes; a table with none is kEveryMachine's.
enum class Family : unsigned char {
  kEveryMachine,  // rows that apply everywhere; a table of no particular family
  kAndroid,
  kBottlerocket,
  kContainerOptimizedOs,
  kUbuntuCore,
  kHomeAssistantOs,
  kQnapQts,
  kLibreElec,
  kVolumio,
  kBalenaOs,
  kTeslaUsb,
  kRemarkable,
  kHalium,
  kFirewalla,
};

// Every family, in the order of its value, with the name the documentation heads its table
// with: a place is kept for each family, indexed by its value. Where two families share
// markers, the one whose rows leave more letters comes first: a table told as both, and beyond
// doubt as neither, is the first one's (see SettleTableFamily), so that the doubt costs no
// user's drive (Home Assistant OS keeps /mnt/data a drive, balenaOS does not).
struct ListedFamily {
  Family family;
  std::string_view name;
};

inline constexpr ListedFamily kFamilies[] = {
    {Family::kEveryMachine, ""},
    {Family::kAndroid, "Android"},
    {Family::kBottlerocket, "Bottlerocket"},
    {Family::kContainerOptimizedOs, "Container-Optimized OS"},
    {Family::kUbuntuCore, "Ubuntu Core"},
    {Family::kHomeAssistantOs, "Home Assistant OS"},
    {Family::kQnapQts, "QNAP QTS"},
    {Family::kLibreElec, "LibreELEC"},
    {Family::kVolumio, "Volumio"},
    {Family::kBalenaOs, "balenaOS"},
    {Family::kTeslaUsb, "TeslaUSB"},
    {Family::kRemarkable, "reMarkable"},
    {Family::kHalium, "Halium"},
    {Family::kFirewalla, "Firewalla"},
};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

constexpr bool FamiliesInOrder() {
  for (std::size_t i = 0; i < std::size(kFamilies); ++i) {
    if (static_cast<std::size_t>(kFamilies[i].family) != i) {
      return false;
    }
  }
  return true;
}
static_assert(FamiliesInOrder(), "kFamilies lists each family once, in the order of its value");

// Whether a family is one of kFamilies, and so has a place of its own in each location.
constexpr bool IsListedFamily(Family family) {
  return static_cast<int>(family) < kFamilyCount;
}

// What a mount at a location is to the drive letters.
enum class Place : unsigned char {
  kUnmatched,  // no row matches: the mount is a user's, and its filesystem decides
  kSystem,     // the system's own: no letter, nor for what holds an overlay's layers there
  kMachinery,  // a container runtime's own mount, by its path's shape: no letter, but its
               // overlay's layers live on whatever disk the runtime keeps its state on
  kUsers,      // an exception inside a system tree: a user's, as an unmatched mount is
  kRootPart,   // a part of the system C: holds (ostree's physical root)
  kShares,     // a folder of shares a host lends: a network filesystem there is a drive
  kState,      // a place the system keeps its own things in (below its state folders, a
               // package's folder, scratch space, a hidden folder): a disk or a share there
               // is a drive, the system's own machinery there (RAM, an image from a file, a
               // union of folders) is not
  kBacking,    // the system's own, holding a volume that a view shows: kept for the view
  kView,       // a view of a volume mounted elsewhere, which it answers for
};

// How far a location's row reaches from its path.
enum class Reach {
  kFolder,  // a mount at the folder itself; ordinary mounts below it are a user's
  kTree,    // a mount at the folder or anywhere below it
  kPrefix,  // a mount at any path that starts with this text
  kChild,   // a mount one folder below this text ("/storage/" holds "/storage/ID")
};
