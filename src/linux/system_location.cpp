#include "system_location.h"

#include <algorithm>
#include <cstring>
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
    {"/.modloop", Reach::kTree, true},  // Alpine's kernel modules image in diskless mode
    {"/bin", Reach::kTree, true},       // the operating system's own tree, which on Windows is C:'s
    {"/boot", Reach::kTree, true},      // the boot partition, and the EFI system partition in it
    {"/cow", Reach::kTree, true},       // a live session's writable layer
    {"/dev", Reach::kTree, true},       // the kernel's device tree
    {"/efi", Reach::kTree, true},       // the EFI system partition
    {"/esp", Reach::kTree, true},       // the same, where some systems put it
    {"/etc", Reach::kTree, true},       // configuration, and Proxmox's cluster files in /etc/pve
    {"/gnu/store", Reach::kTree, true},  // Guix's package store
    {"/lib", Reach::kTree, true},        // also live systems' images in /lib/live/mount
    {"/lib32", Reach::kTree, true},
    {"/lib64", Reach::kTree, true},
    {"/libx32", Reach::kTree, true},
    {"/live", Reach::kTree, true},            // a live session's system image
    {"/mnt/.ix-apps", Reach::kTree, true},    // TrueNAS' apps and their container runtime
    {"/mnt/chromeos", Reach::kFolder, true},  // ChromeOS' folder of the shares it lends Linux
    {"/mnt/wsl", Reach::kTree, true},         // WSL's shared state between distributions
    {"/mnt/wslg", Reach::kTree, true},        // WSL's graphics system
    {"/nix", Reach::kTree, true},             // Nix's package store
    {"/opt/google/cros-containers", Reach::kTree, true},  // ChromeOS' tools for its container
    {"/ostree", Reach::kTree, true},                      // an ostree system's deployments
    {"/overlay", Reach::kTree, true},  // the writable layer of an overlay root (OpenWrt)
    {"/proc", Reach::kTree, true},
    {"/rofs", Reach::kTree, true},           // a live session's read-only system image
    {"/rom", Reach::kTree, true},            // the read-only layer of an overlay root (OpenWrt)
    {"/run", Reach::kTree, true},            // per-boot and per-session runtime state
    {"/run/media/", Reach::kPrefix, false},  // except the desktop's removable media
    {"/sbin", Reach::kTree, true},
    {"/snap", Reach::kTree, true},  // snap package images
    {"/sys", Reach::kTree, true},
    {"/sysroot", Reach::kTree, true},  // an ostree system's physical root, C:'s own disk
    {"/tmp", Reach::kFolder, true},
    {"/tmp/.ICE-unix", Reach::kTree, true},  // the display and input servers' socket folders
    {"/tmp/.X11-unix", Reach::kTree, true},
    {"/tmp/.XIM-unix", Reach::kTree, true},
    {"/tmp/.font-unix", Reach::kTree, true},
    {"/tmp/.mount_", Reach::kPrefix, true},  // running AppImages
    {"/usr", Reach::kTree, true},            // also WSL's own files in /usr/lib/wsl
    {"/var", Reach::kFolder, true},          // the system's own state folders themselves
    {"/var/cache", Reach::kFolder, true},
    {"/var/lib/containerd", Reach::kTree, true},
    {"/var/lib/containers", Reach::kTree, true},  // Podman, CRI-O, Buildah
    {"/var/lib/docker", Reach::kTree, true},
    {"/var/lib/incus", Reach::kTree, true},
    {"/var/lib/kubelet", Reach::kTree, true},  // pods' volumes, secrets and tokens
    {"/var/lib/lxc", Reach::kTree, true},
    {"/var/lib/lxcfs", Reach::kTree, true},
    {"/var/lib/lxd", Reach::kTree, true},
    {"/var/lib/machines", Reach::kTree, true},  // systemd-nspawn's machine images
    {"/var/lib/rancher", Reach::kTree, true},   // k3s and RKE2
    {"/var/lib/snapd", Reach::kTree, true},     // snapd's state, and snaps on other systems
    {"/var/log", Reach::kFolder, true},
    {"/var/run", Reach::kTree, true},          // the old name of /run
    {"/var/snap/docker", Reach::kTree, true},  // the Docker, LXD and MicroK8s snaps' state
    {"/var/snap/lxd", Reach::kTree, true},
    {"/var/snap/microk8s", Reach::kTree, true},
    {"/var/spool", Reach::kFolder, true},
    {"/var/tmp", Reach::kFolder, true},
    {"/var/volatile", Reach::kFolder, true},  // Yocto's RAM-backed state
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

// Container runtimes and orchestrators let their state move (Docker's data-root, kubelet's
// --root-dir, runtimes packaged as snaps), so their mounts are also known by the shape of
// their paths: these folder names in a row, anywhere in the mount point, and anything below.
// Besides literal names, a part may be one of these, which no folder name a user picks is.
constexpr std::string_view kAnyName = "\1";  // any one folder
constexpr std::string_view kLayerId = "\2";  // 32 or more hex digits, maybe with "-init"
constexpr std::string_view kPodUid = "\3";   // a UUID, as Kubernetes names pods

struct MachineryShape {
  std::string_view parts[4];  // the first is always a literal name
};

constexpr MachineryShape kMachineryShapes[] = {
    {{"overlay2", kLayerId, "merged"}},  // Docker's container roots
    {{"overlay", kLayerId, "merged"}},   // Podman's, CRI-O's and Buildah's
    {{"io.containerd.runtime.v2.task", kAnyName, kAnyName, "rootfs"}},  // namespace, ID
    {{"io.containerd.runtime.v1.linux", kAnyName, kAnyName, "rootfs"}},
    {{"kubelet", "pods", kPodUid}},                                 // pods' volumes
    {{"containers", kLayerId, "mounts", "shm"}},                    // Docker's container shm
    {{"overlay-containers", kLayerId, "userdata", "shm"}},          // Podman's and CRI-O's
    {{"io.containerd.grpc.v1.cri", "sandboxes", kAnyName, "shm"}},  // pods' sandbox shm
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsLayerId(std::string_view name) {
  constexpr std::string_view kInit = "-init";  // Docker's layer under a container's own
  if (name.size() > kInit.size() &&
      name.compare(name.size() - kInit.size(), kInit.size(), kInit) == 0) {
    name = std::string_view(name.data(), name.size() - kInit.size());
  }
  if (name.size() < 32) {
    return false;
  }
  for (const char c : name) {
    if (!IsHexDigit(c)) {
      return false;
    }
  }
  return true;
}

bool IsPodUid(std::string_view name) {
  if (name.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? name[i] != '-' : !IsHexDigit(name[i])) {
      return false;
    }
  }
  return true;
}

bool PartMatches(std::string_view part, std::string_view folder) {
  if (part == kAnyName) {
    return !folder.empty();
  }
  if (part == kLayerId) {
    return IsLayerId(folder);
  }
  if (part == kPodUid) {
    return IsPodUid(folder);
  }
  return part == folder;
}

// The folder name that starts at offset at of path, up to the next '/'.
std::string_view FolderAt(std::string_view path, std::size_t at) {
  const void *slash = std::memchr(path.data() + at, '/', path.size() - at);
  const std::size_t end =
      slash != nullptr ? static_cast<std::size_t>(static_cast<const char *>(slash) - path.data())
                       : path.size();
  return std::string_view(path.data() + at, end - at);
}

// Where the folder name after the one at offset at starts, or path's size when none does.
std::size_t NextFolder(std::string_view path, std::size_t at) {
  const std::size_t next = at + FolderAt(path, at).size() + 1;
  return next < path.size() ? next : path.size();
}

// Whether the folders from offset at on match shape's parts after its first.
bool ShapeFrom(std::string_view path, std::size_t at, const MachineryShape &shape) {
  for (std::size_t i = 1; i < std::size(shape.parts) && !shape.parts[i].empty(); ++i) {
    if (at >= path.size() || !PartMatches(shape.parts[i], FolderAt(path, at))) {
      return false;
    }
    at = NextFolder(path, at);
  }
  return true;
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
  return HasMachineryShape(mount_point);
}

bool HasMachineryShape(std::string_view mount_point) {
  for (std::size_t at = 1; at < mount_point.size(); at = NextFolder(mount_point, at)) {
    const std::string_view folder = FolderAt(mount_point, at);
    for (const MachineryShape &shape : kMachineryShapes) {
      if (folder == shape.parts[0] && ShapeFrom(mount_point, NextFolder(mount_point, at), shape)) {
        return true;
      }
    }
  }
  return false;
}
