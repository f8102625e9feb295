// A whole system's tree mounted below a folder of this one (the host's "/" bound in at /host
// recursively, or a chroot's tree with its kernel interfaces), and how its mounts are judged:
// as the system they belong to sees them, with the folder taken off.
#pragma once

#include <cstddef>
#include <string_view>

#include "mount_location.h"
#include "rules/host_trees.h"
#include "text.h"
#include "volume.h"

// The folder a system's tree is mounted at, as the table writes it; none when length is 0.
// Room for any mount point a scan keeps.
struct HostTree {
  std::size_t length = 0;
  char root[kKeptPathSize];
};

std::string_view HostTreeRoot(const HostTree &tree);

// Makes root the tree's folder; a folder too long to keep leaves the tree none.
void SetHostTree(std::string_view root, HostTree *tree);

// The folder whose tree a mount may show to be a whole system's, from its head: for a mount of
// a filesystem's root at a kernel interface's folder of kHostTreeInterfaces below another
// folder, that other folder, and the type the line must have (in *fs_type); otherwise empty.
// "/" itself is never one: its interfaces are this system's.
std::string_view HostTreeOfInterface(std::string_view mount_point, std::string_view root,
                                     std::string_view *fs_type);

// The folders where a kernel interface of kHostTreeInterfaces shows a system's tree being set
// up (a chroot's, a runc bundle's rootfs), whether or not a volume is mounted there: the first
// kChrootRoom of them, their text up to kChrootTextSize.
constexpr int kChrootRoom = 8;
constexpr std::size_t kChrootTextSize = 1024;
struct ChrootFolders {
  int count = 0;
  std::size_t text_used = 0;
  std::size_t start[kChrootRoom];
  std::size_t length[kChrootRoom];
  char text[kChrootTextSize];
};

// Keeps a chroot's folder: false when it is kept already, or there is no room for it.
bool KeepChrootFolder(std::string_view folder, ChrootFolders *chroots);

// Whether RAM mounted at mount_point is a chroot's set-up's own: at one of kChrootRamFolders
// below a kept chroot's folder.
bool IsChrootRamFolder(const ChrootFolders &chroots, std::string_view mount_point);

// Whether the mount point lies below the tree's folder (the folder itself is not below it).
// Inline, as every line of a table asks, and on most tables there is no tree.
inline bool InHostTree(const HostTree &tree, std::string_view mount_point) {
  return tree.length != 0 && mount_point.size() > tree.length && mount_point[tree.length] == '/' &&
         StartsWith(mount_point, std::string_view(tree.root, tree.length));
}

// The last bytes of the interfaces' folders, one flag a byte value: a mount point that ends in
// none of them is no interface's, told with one look, as most lines of a table are.
struct InterfaceEnds {
  bool of[256];
};
inline constexpr InterfaceEnds kInterfaceEnds = [] {
  InterfaceEnds ends{};
  for (const HostTreeInterface &interface : kHostTreeInterfaces) {
    ends.of[static_cast<unsigned char>(interface.folder.back())] = true;
  }
  return ends;
}();

// Whether a mount point may be an interface's folder below a tree, by its last byte alone.
inline bool MayBeHostTreeInterface(std::string_view mount_point) {
  return !mount_point.empty() && kInterfaceEnds.of[static_cast<unsigned char>(mount_point.back())];
}

// A mount point below the tree's folder as that system sees it: the path with the folder taken
// off.
inline std::string_view PointInHostTree(const HostTree &tree, std::string_view mount_point) {
  return std::string_view(mount_point.data() + tree.length, mount_point.size() - tree.length);
}

// The place of a mount point below the tree's folder: the path with the folder taken off, as
// the location rows judge it, where that system's own parts of C: are only its system's. Out of
// line, so that a line outside any tree finds its place as fast as it would without one.
[[gnu::noinline]] Location LocationBelowHostTree(const HostTree &tree, std::string_view mount_point,
                                                 LocationHint *hint);

// The mount point's place, as the location rows judge it: one below the tree's folder as
// LocationBelowHostTree says, any other as it is written.
inline Location LocationInHostTree(const HostTree &tree, std::string_view mount_point,
                                   LocationHint *hint) {
  return InHostTree(tree, mount_point) ? LocationBelowHostTree(tree, mount_point, hint)
                                       : LocationOf(mount_point, hint);
}
