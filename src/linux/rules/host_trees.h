// The kernel interfaces whose mount at a folder of a tree tells that the tree is a whole
// system's, bound in below a folder of this one (a monitoring container's view of its host,
// bound in recursively) or set up for a chroot, as rows.
#pragma once

#include <string_view>

// A kernel interface at its folder of a system's tree: the folder, from the tree's root, and
// the type it is mounted with there. Only a whole system's tree (or a chroot's set-up) mounts
// one of these directly below its root; a tmpfs at a folder called dev is no sign.
struct HostTreeInterface {
  std::string_view folder;
  std::string_view fs_type;
};

inline constexpr HostTreeInterface kHostTreeInterfaces[] = {
    {"/dev", "devtmpfs"},
    {"/proc", "proc"},
    {"/sys", "sysfs"},
};

// The folders of a chroot's tree where its set-up mounts RAM of its own (arch-chroot's shm and
// tmp, a runc bundle's dev and shm, a build chroot's run): once the tree is told by one of the
// interfaces above, RAM mounted at one of these below its folder is the set-up's machinery, not
// a RAM disk a user made.
inline constexpr std::string_view kChrootRamFolders[] = {"/dev", "/dev/shm", "/run", "/tmp"};
