#include "system_location.h"

#include <algorithm>
#include <iterator>

#include "text.h"

namespace {

enum class Reach {
  kFolder,  // a mount at the folder itself; ordinary mounts below it are a user's
  kTree,    // a mount at the folder or anywhere below it
  kPrefix,  // a mount at any path that starts with this text
};

struct LocationRule {
  std::string_view path;
  Reach reach;
  bool system;  // false for an exception inside a system tree
};

// Sorted by path, so that of the rules matching a mount point the longest is found first by
// walking back from where the mount point would sort. The longest match decides.
constexpr LocationRule kLocationRules[] = {
    {"/boot", Reach::kTree, true},  // the boot partition, and the EFI system partition in it
    {"/dev", Reach::kTree, true},   // the kernel's device tree
    {"/efi", Reach::kTree, true},   // the EFI system partition
    {"/proc", Reach::kTree, true},
    {"/run", Reach::kTree, true},            // per-boot and per-session runtime state
    {"/run/media/", Reach::kPrefix, false},  // except the desktop's removable media
    {"/snap", Reach::kTree, true},           // snap package images
    {"/sys", Reach::kTree, true},
    {"/tmp", Reach::kFolder, true},
    {"/tmp/.mount_", Reach::kPrefix, true},  // running AppImages
    {"/var/lib/containerd", Reach::kTree, true},
    {"/var/lib/containers", Reach::kTree, true},  // Podman, CRI-O, Buildah
    {"/var/lib/docker", Reach::kTree, true},
    {"/var/lib/incus", Reach::kTree, true},
    {"/var/lib/kubelet", Reach::kTree, true},  // pods' volumes, secrets and tokens
    {"/var/lib/lxc", Reach::kTree, true},
    {"/var/lib/lxcfs", Reach::kTree, true},
    {"/var/lib/lxd", Reach::kTree, true},
    {"/var/lib/machines", Reach::kTree, true},  // systemd-nspawn's machine images
    {"/var/lib/snapd", Reach::kTree, true},     // snapd's state, and snaps on other systems
    {"/var/snap/docker", Reach::kTree, true},   // the Docker and LXD snaps' state
    {"/var/snap/lxd", Reach::kTree, true},
    {"/var/tmp", Reach::kFolder, true},
};

constexpr bool SortedByPath() {
  for (std::size_t i = 1; i < std::size(kLocationRules); ++i) {
    if (!(kLocationRules[i - 1].path < kLocationRules[i].path)) {
      return false;
    }
  }
  return true;
}
static_assert(SortedByPath(), "kLocationRules must stay sorted by path, without repeats");

bool Matches(const LocationRule &rule, std::string_view mount_point) {
  switch (rule.reach) {
    case Reach::kFolder:
      return mount_point == rule.path;
    case Reach::kTree:
      return StartsWith(mount_point, rule.path) &&
             (mount_point.size() == rule.path.size() || mount_point[rule.path.size()] == '/');
    case Reach::kPrefix:
      return StartsWith(mount_point, rule.path);
  }
  return false;
}

}  // namespace

bool IsSystemLocation(std::string_view mount_point) {
  if (mount_point.size() < 2) {
    return false;  // "/" is the system disk, the user's first drive
  }
  // Every rule that matches sorts at or before the mount point and shares its first letter.
  const LocationRule *found = std::upper_bound(
      std::begin(kLocationRules), std::end(kLocationRules), mount_point,
      [](std::string_view path, const LocationRule &rule) { return path < rule.path; });
  while (found != std::begin(kLocationRules)) {
    --found;
    if (found->path[1] != mount_point[1]) {
      break;
    }
    if (Matches(*found, mount_point)) {
      return found->system;
    }
  }
  return false;
}
