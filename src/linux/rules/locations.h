// The locations whose mounts mean something of their own, as rows: what a match means, on
// which family of machines, and the mounts that tell a table's family. A new location is a
// row here and a line of docs/rules.md's and the manual page's tables, which a test compares.
#pragma once

#include <string_view>

#include "rules/vocabulary.h"

struct LocationRule {
  std::string_view path;
  Reach reach;
  Place place;
  Family family = Family::kEveryMachine;
  // For a view, where the volume it shows is mounted: this text, then what the view's mount
  // point has after the rule's path ("/storage/ID" shows "/mnt/media_rw/ID").
  std::string_view backing = {};
};

// Sorted by path, so that of the rules matching a mount point the longest is found first by
// walking back from where the mount point would sort. The longest match decides, among the
// rows for every machine and those of the machine's family.
inline constexpr LocationRule kLocationRules[] = {
    // The PHP accelerator's cache of a QNAP's web server.
    {"/.eaccelerator.tmp", Reach::kTree, Place::kSystem, Family::kQnapQts},
    {"/.modloop", Reach::kTree, Place::kSystem},  // Alpine's kernel modules image in diskless mode
    {"/DietPi", Reach::kTree, Place::kSystem},    // DietPi's RAM copy of its own programs
    {"/aarch64-bottlerocket-linux-gnu", Reach::kTree, Place::kSystem},  // Bottlerocket's sysroot
    {"/acct", Reach::kTree, Place::kSystem, Family::kAndroid},
    // Halium's Android container: the tmpfs that holds its mount points, its system image and
    // the phone's own partitions below it.
    {"/android", Reach::kTree, Place::kSystem, Family::kHalium},
    {"/apex", Reach::kTree, Place::kSystem, Family::kAndroid},
    // TeslaUSB's partition of the car's disk images, whose files are the drives it lends.
    {"/backingfiles", Reach::kTree, Place::kSystem, Family::kTeslaUsb},
    {"/bin", Reach::kTree,
     Place::kSystem},  // the operating system's own tree, which on Windows is C:'s
    {"/boot", Reach::kTree,
     Place::kSystem},  // the boot partition, and the EFI system partition in it
    {"/bspool", Reach::kTree, Place::kSystem, Family::kFirewalla},  // its RAM spool
    {"/bt_firmware", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/cache", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/config", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/cow", Reach::kTree, Place::kSystem},  // a live session's writable layer
    {"/data", Reach::kTree, Place::kBacking, Family::kAndroid},
    {"/data", Reach::kTree, Place::kSystem, Family::kRemarkable},  // the device's own partition
    {"/data", Reach::kTree, Place::kSystem, Family::kFirewalla},   // the appliance's state
    {"/data_mirror", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/debug_ramdisk", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/dev", Reach::kTree, Place::kSystem},  // the kernel's device tree
    {"/dsp", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/efi", Reach::kTree, Place::kSystem},  // the EFI system partition
    {"/efs", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/esp", Reach::kTree, Place::kSystem},  // the same, where some systems put it
    {"/etc", Reach::kTree,
     Place::kSystem},  // configuration, and Proxmox's cluster files in /etc/pve
    {"/firmware", Reach::kTree, Place::kSystem, Family::kAndroid},
    // LibreELEC's boot partition: its kernel and the system image "/" is looped from.
    {"/flash", Reach::kTree, Place::kSystem, Family::kLibreElec},
    {"/gnu/store", Reach::kTree, Place::kSystem},  // Guix's package store
    // Volumio's image partition, which holds its system image.
    {"/imgpart", Reach::kTree, Place::kSystem, Family::kVolumio},
    // The old root a pivot_root leaves where its manual's example and Puppy Linux put it, which
    // keeps the boot disk (a drive) beside the system's images and RAM (none), named by paths
    // a layer's options may not show.
    {"/initrd", Reach::kTree, Place::kState},
    {"/lib", Reach::kTree, Place::kSystem},  // also live systems' images in /lib/live/mount
    {"/lib32", Reach::kTree, Place::kSystem},
    {"/lib64", Reach::kTree, Place::kSystem},
    {"/libx32", Reach::kTree, Place::kSystem},
    {"/linkerconfig", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/live", Reach::kTree, Place::kSystem},  // a live session's system image
    {"/local", Reach::kTree, Place::kSystem, Family::kBottlerocket},  // its data volume
    {"/log", Reach::kTree, Place::kSystem, Family::kFirewalla},       // its log partition
    // Armbian's boot partition on an SD card when its system is on another disk; /boot is a
    // bind of it.
    {"/media/mmcboot", Reach::kTree, Place::kSystem},
    {"/metadata", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/mnt", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/mnt/.ix-apps", Reach::kTree, Place::kSystem},  // TrueNAS' apps and their container runtime
    // A QNAP's system: its configuration on every disk's first partition (a RAID 1), its
    // extensions, the boot device's settings, and a tmpfs of its own.
    {"/mnt/HDA_ROOT", Reach::kTree, Place::kSystem, Family::kQnapQts},
    // Home Assistant OS' boot partition.
    {"/mnt/boot", Reach::kTree, Place::kSystem, Family::kHomeAssistantOs},
    {"/mnt/boot", Reach::kTree, Place::kSystem, Family::kBalenaOs},
    {"/mnt/boot_config", Reach::kTree, Place::kSystem, Family::kQnapQts},
    {"/mnt/chromeos", Reach::kFolder, Place::kShares},  // the shares ChromeOS lends Linux
    // balenaOS' settings partition (resinOS), and its data partition: the container engine's
    // images and the apps' volumes, which the engine alone manages.
    {"/mnt/conf", Reach::kTree, Place::kSystem, Family::kBalenaOs},
    {"/mnt/data", Reach::kTree, Place::kSystem, Family::kBalenaOs},
    {"/mnt/disks", Reach::kFolder, Place::kSystem, Family::kContainerOptimizedOs},
    {"/mnt/ext", Reach::kTree, Place::kSystem, Family::kQnapQts},
    {"/mnt/media_rw/", Reach::kChild, Place::kBacking, Family::kAndroid},
    // Home Assistant OS' settings partition, whose folders its binds show in /etc and /root.
    {"/mnt/overlay", Reach::kTree, Place::kSystem, Family::kHomeAssistantOs},
    {"/mnt/rf", Reach::kTree, Place::kSystem, Family::kQnapQts},
    {"/mnt/state", Reach::kTree, Place::kSystem, Family::kBalenaOs},  // its state partition
    {"/mnt/stateful_partition", Reach::kTree, Place::kSystem},  // Container-Optimized OS' state
    // balenaOS' two system slots, the active one "/" runs from and the standby one.
    {"/mnt/sysroot", Reach::kTree, Place::kSystem, Family::kBalenaOs},
    {"/mnt/wsl", Reach::kTree, Place::kSystem},   // WSL's shared state between distributions
    {"/mnt/wslg", Reach::kTree, Place::kSystem},  // WSL's graphics system
    {"/mutable", Reach::kTree, Place::kSystem, Family::kTeslaUsb},  // its settings partition
    {"/nix", Reach::kTree, Place::kSystem},                         // Nix's package store
    {"/odm", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/odm_dlkm", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/oem", Reach::kTree, Place::kSystem},  // an OEM partition: Flatcar's, Kairos', Android's
    // Packages' own folders: a disk or a share there is a drive, their RAM, images and
    // overlays are not.
    {"/opt", Reach::kTree, Place::kState},
    {"/opt/cni", Reach::kTree, Place::kSystem},  // the container network's plugins
    {"/opt/google/cros-containers", Reach::kTree,
     Place::kSystem},                            // ChromeOS' tools for its container
    {"/ostree", Reach::kTree, Place::kSystem},   // an ostree system's deployments
    {"/overlay", Reach::kTree, Place::kSystem},  // the writable layer of an overlay root (OpenWrt)
    {"/persist", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/postinstall", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/proc", Reach::kTree, Place::kSystem},
    {"/product", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/rofs", Reach::kTree, Place::kSystem},  // a live session's read-only system image
    {"/rom", Reach::kTree, Place::kSystem},   // the read-only layer of an overlay root (OpenWrt)
    {"/run", Reach::kTree, Place::kSystem},   // per-boot and per-session runtime state
    {"/run/media/", Reach::kPrefix, Place::kUsers},  // except the desktop's removable media
    {"/sbin", Reach::kTree, Place::kSystem},
    {"/second_stage_resources", Reach::kTree, Place::kSystem, Family::kAndroid},
    // A QNAP's own tmpfs folders beside the external disks it shares.
    {"/share/external/.", Reach::kPrefix, Place::kSystem, Family::kQnapQts},
    {"/snap", Reach::kTree, Place::kSystem},  // snap package images
    // Volumio's system image, the lower layer of its overlay root (named by the initramfs's
    // path for it, /mnt/static).
    {"/static", Reach::kTree, Place::kSystem, Family::kVolumio},
    {"/storage", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/storage/", Reach::kChild, Place::kView, Family::kAndroid, "/mnt/media_rw/"},
    {"/storage/emulated", Reach::kFolder, Place::kView, Family::kAndroid, "/data"},
    {"/sys", Reach::kTree, Place::kSystem},
    {"/sysroot", Reach::kFolder, Place::kRootPart},  // an ostree system's physical root, C:'s disk
    {"/sysroot/", Reach::kPrefix, Place::kSystem},
    {"/system", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/system_dlkm", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/system_ext", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/tmp", Reach::kFolder, Place::kSystem},
    {"/tmp/", Reach::kPrefix, Place::kState},  // scratch space: a disk there is a drive, RAM not
    {"/tmp/.ICE-unix", Reach::kTree,
     Place::kSystem},  // the display and input servers' socket folders
    {"/tmp/.X11-unix", Reach::kTree, Place::kSystem},
    {"/tmp/.XIM-unix", Reach::kTree, Place::kSystem},
    {"/tmp/.font-unix", Reach::kTree, Place::kSystem},
    {"/tmp/.mount_", Reach::kPrefix, Place::kSystem},  // running AppImages
    // A Synology NAS's sign-in service's state, an image it mounts from a loop device.
    {"/tmp/SynologyAuthService", Reach::kTree, Place::kSystem},
    {"/usr", Reach::kTree, Place::kSystem},    // also WSL's own files in /usr/lib/wsl
    {"/var", Reach::kFolder, Place::kSystem},  // the system's own state folders themselves
    {"/var/", Reach::kPrefix, Place::kState},  // and below them, a disk but no RAM is a drive
    {"/var/cache", Reach::kFolder, Place::kSystem},
    // The kernel's crash dumps, often a partition kdump writes to: the system's, as Windows keeps
    // its memory dumps inside C:.
    {"/var/crash", Reach::kTree, Place::kSystem},
    {"/var/lib/cloud", Reach::kTree, Place::kSystem},  // cloud-init's working folder
    {"/var/lib/containerd", Reach::kTree, Place::kSystem},
    {"/var/lib/containers", Reach::kTree, Place::kSystem},  // Podman, CRI-O, Buildah
    {"/var/lib/docker", Reach::kTree, Place::kSystem},
    {"/var/lib/incus", Reach::kTree, Place::kSystem},
    // Bottlerocket's kernel development sources.
    {"/var/lib/kernel-devel", Reach::kTree, Place::kSystem},
    {"/var/lib/kubelet", Reach::kTree, Place::kSystem},  // pods' volumes, secrets and tokens
    {"/var/lib/lxc", Reach::kTree, Place::kSystem},
    {"/var/lib/lxcfs", Reach::kTree, Place::kSystem},
    {"/var/lib/lxd", Reach::kTree, Place::kSystem},
    {"/var/lib/machines", Reach::kTree, Place::kSystem},  // systemd-nspawn's machine images
    {"/var/lib/rancher", Reach::kTree, Place::kSystem},   // k3s and RKE2
    {"/var/lib/snapd", Reach::kTree, Place::kSystem},  // snapd's state, and snaps on other systems
    {"/var/log", Reach::kFolder, Place::kSystem},
    {"/var/run", Reach::kTree, Place::kSystem},  // the old name of /run
    {"/var/snap/docker", Reach::kTree,
     Place::kSystem},  // the Docker, LXD and MicroK8s snaps' state
    {"/var/snap/lxd", Reach::kTree, Place::kSystem},
    {"/var/snap/microk8s", Reach::kTree, Place::kSystem},
    {"/var/spool", Reach::kFolder, Place::kSystem},
    {"/var/tmp", Reach::kFolder, Place::kSystem},
    {"/var/volatile", Reach::kFolder, Place::kSystem},  // Yocto's RAM-backed state
    {"/vendor", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/vendor_dlkm", Reach::kTree, Place::kSystem, Family::kAndroid},
    {"/writable", Reach::kTree, Place::kSystem, Family::kUbuntuCore},  // its data partition
    {"/x86_64-bottlerocket-linux-gnu", Reach::kTree, Place::kSystem},
};

// The mounts only one family of machines makes, each at a folder of its own and of the types
// the family mounts it with, which tell a table's family with what the kernel says of its root
// (see family_evidence.h). Several are needed (see kMarkersToTell), each row at most once
// however often it is seen: any one folder can be mounted on any machine, by anyone, as a
// tmpfs or a bind.
constexpr int kMarkerTypeRoom = 3;
struct FamilyMarker {
  std::string_view mount_point;
  Reach reach;  // kFolder, kTree or kChild, as a location's row reaches
  std::string_view fs_types[kMarkerTypeRoom];  // the types that count here, unused ones empty
  Family family;
};

inline constexpr FamilyMarker kFamilyMarkers[] = {
    // The runtime's APEX packages, Android 10 on: a tmpfs, with each package's image (from a
    // loop or dm device, or bound from the system partition) one folder below it.
    {"/apex", Reach::kFolder, {"tmpfs"}, Family::kAndroid},
    {"/apex/", Reach::kChild, {"ext4", "erofs"}, Family::kAndroid},
    {"/linkerconfig", Reach::kFolder, {"tmpfs"}, Family::kAndroid},  // Android 11 on
    // Its partitions, each with the filesystems its images are made in: the system (before
    // the system became the root, Android 10), the vendor's and the product's, the metadata
    // partition (Android 9 on) and the user data.
    {"/system", Reach::kFolder, {"ext4", "erofs"}, Family::kAndroid},
    {"/vendor", Reach::kFolder, {"ext4", "erofs"}, Family::kAndroid},
    {"/product", Reach::kFolder, {"ext4", "erofs"}, Family::kAndroid},
    {"/metadata", Reach::kFolder, {"ext4", "f2fs"}, Family::kAndroid},
    {"/data", Reach::kFolder, {"f2fs", "ext4"}, Family::kAndroid},
    // The storage's views per permission, Android 6 to 10: FUSE, then sdcardfs.
    {"/mnt/runtime/default", Reach::kTree, {"sdcardfs", "fuse"}, Family::kAndroid},
    {"/mnt/runtime/full", Reach::kTree, {"sdcardfs", "fuse"}, Family::kAndroid},
    {"/mnt/runtime/read", Reach::kTree, {"sdcardfs", "fuse"}, Family::kAndroid},
    {"/mnt/runtime/write", Reach::kTree, {"sdcardfs", "fuse"}, Family::kAndroid},
    // Its sysroot, by architecture: the licenses' image and the kernel sources' overlay.
    {"/aarch64-bottlerocket-linux-gnu",
     Reach::kTree,
     {"squashfs", "overlay"},
     Family::kBottlerocket},
    {"/x86_64-bottlerocket-linux-gnu",
     Reach::kTree,
     {"squashfs", "overlay"},
     Family::kBottlerocket},
    {"/var/lib/bottlerocket", Reach::kTree, {"xfs", "ext4"}, Family::kBottlerocket},  // its state
    {"/var/lib/kernel-devel", Reach::kTree, {"squashfs"}, Family::kBottlerocket},     // its sources
    {"/mnt/stateful_partition", Reach::kTree, {"ext4"}, Family::kContainerOptimizedOs},
    {"/usr/share/oem", Reach::kTree, {"ext4"}, Family::kContainerOptimizedOs},     // its OEM part
    {"/var/lib/cloud", Reach::kFolder, {"tmpfs"}, Family::kContainerOptimizedOs},  // cloud-init's
    {"/var/lib/toolbox", Reach::kTree, {"ext4"}, Family::kContainerOptimizedOs},   // a bind
    // The partitions its initramfs mounts, and its data partition's system half.
    {"/run/mnt/ubuntu-seed", Reach::kTree, {"vfat"}, Family::kUbuntuCore},
    {"/run/mnt/ubuntu-boot", Reach::kTree, {"ext4", "vfat"}, Family::kUbuntuCore},
    {"/run/mnt/ubuntu-save", Reach::kTree, {"ext4"}, Family::kUbuntuCore},
    // The data partition as the initramfs mounts it, which holds the base snap "/" is looped
    // from.
    {"/run/mnt/data", Reach::kFolder, {"ext4"}, Family::kUbuntuCore},
    {"/writable/system-data", Reach::kTree, {"ext4"}, Family::kUbuntuCore},
    // Its boot, settings and data partitions, each mounted where the system's units put it.
    {"/mnt/boot", Reach::kFolder, {"vfat"}, Family::kHomeAssistantOs},
    {"/mnt/data", Reach::kFolder, {"ext4"}, Family::kHomeAssistantOs},
    {"/mnt/overlay", Reach::kFolder, {"ext4"}, Family::kHomeAssistantOs},
    // Its configuration's RAID, its extensions' partition and its boot device's settings.
    {"/mnt/HDA_ROOT", Reach::kFolder, {"ext3", "ext4"}, Family::kQnapQts},
    {"/mnt/ext", Reach::kFolder, {"ext3", "ext4"}, Family::kQnapQts},
    {"/mnt/boot_config", Reach::kFolder, {"ext2"}, Family::kQnapQts},
    // The boot partition and the storage partition its installer makes.
    {"/flash", Reach::kFolder, {"vfat"}, Family::kLibreElec},
    {"/storage", Reach::kFolder, {"ext4"}, Family::kLibreElec},
    // Its image partition and the system image on it.
    {"/imgpart", Reach::kFolder, {"ext4"}, Family::kVolumio},
    {"/static", Reach::kFolder, {"squashfs"}, Family::kVolumio},
    // Its boot and data partitions where Home Assistant OS mounts its own, its settings
    // partition (resinOS) or state partition, and its two system slots.
    {"/mnt/boot", Reach::kFolder, {"vfat"}, Family::kBalenaOs},
    {"/mnt/data", Reach::kFolder, {"ext4"}, Family::kBalenaOs},
    {"/mnt/conf", Reach::kFolder, {"ext4"}, Family::kBalenaOs},
    {"/mnt/state", Reach::kFolder, {"ext4"}, Family::kBalenaOs},
    {"/mnt/sysroot/active", Reach::kFolder, {"ext4"}, Family::kBalenaOs},
    {"/mnt/sysroot/inactive", Reach::kFolder, {"ext4"}, Family::kBalenaOs},
    // Its settings partition and the partition of the car's disk images.
    {"/mutable", Reach::kFolder, {"ext4"}, Family::kTeslaUsb},
    {"/backingfiles", Reach::kFolder, {"xfs", "ext4"}, Family::kTeslaUsb},
    // The device's own partition, and the binds of the user's partition that keep its SSH
    // keys, Bluetooth pairings and journal.
    {"/data", Reach::kFolder, {"ext4"}, Family::kRemarkable},
    {"/etc/dropbear", Reach::kFolder, {"ext4"}, Family::kRemarkable},
    {"/var/lib/bluetooth", Reach::kFolder, {"ext4"}, Family::kRemarkable},
    {"/var/log/journal", Reach::kFolder, {"ext4"}, Family::kRemarkable},
    // The user data partition its root's image lies on, the tmpfs of the Android container's
    // mount points, Android's system image and the phone's own partitions in it.
    {"/userdata", Reach::kFolder, {"ext4", "f2fs"}, Family::kHalium},
    {"/android", Reach::kFolder, {"tmpfs"}, Family::kHalium},
    {"/android/system", Reach::kFolder, {"ext4", "erofs"}, Family::kHalium},
    {"/android/cache", Reach::kFolder, {"ext4"}, Family::kHalium},
    {"/android/persist", Reach::kFolder, {"ext4"}, Family::kHalium},
    {"/android/firmware", Reach::kFolder, {"vfat"}, Family::kHalium},
    // Its data and log partitions and its RAM spool.
    {"/data", Reach::kFolder, {"ext4"}, Family::kFirewalla},
    {"/log", Reach::kFolder, {"ext4"}, Family::kFirewalla},
    {"/bspool", Reach::kFolder, {"tmpfs"}, Family::kFirewalla},
};

// Rows at one folder are of different families, and reach it alike: a mount there notes each
// row whose types it has (see NoteFamilyMarker).
constexpr bool SharedMarkersOfOtherFamilies() {
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const FamilyMarker &a = kFamilyMarkers[i];
      const FamilyMarker &b = kFamilyMarkers[j];
      if (a.mount_point == b.mount_point && (a.family == b.family || a.reach != b.reach)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(SharedMarkersOfOtherFamilies(), "a folder marks each family once, with one reach");

// A child marker's path ends at its '/', so that the folder one below it is a whole name.
constexpr bool MarkersReachWholeNames() {
  for (const FamilyMarker &marker : kFamilyMarkers) {
    const bool slash_last = marker.mount_point.back() == '/';
    if (marker.reach == Reach::kPrefix || slash_last != (marker.reach == Reach::kChild) ||
        marker.fs_types[0].empty()) {
      return false;
    }
  }
  return true;
}
static_assert(MarkersReachWholeNames(),
              "a marker reaches a folder, its tree or its children, with a type at least");

// Every row's family has its place in a location: a family used here but not listed in
// kFamilies would index past it.
constexpr bool RowsOfListedFamilies() {
  for (const LocationRule &rule : kLocationRules) {
    if (!IsListedFamily(rule.family)) {
      return false;
    }
  }
  for (const FamilyMarker &marker : kFamilyMarkers) {
    if (!IsListedFamily(marker.family)) {
      return false;
    }
  }
  return true;
}
static_assert(RowsOfListedFamilies(), "a row's family must be listed in kFamilies");

// How many of a family's markers, with the kernel's facts counted as markers, a table must
// show to be told, less one: the facts of a system image a desktop does not have come on top.
// More than one, so that no single mount changes what every other line means. Each Android
// since 6 shows more than three (its partitions, its three runtime views, or /apex, a package
// and /linkerconfig), and the container systems two. Home Assistant OS shows its three
// partitions, of which a desktop may have two at the same folders (a data disk and an
// "overlay" disk); a QNAP two of its system's three. balenaOS shows three of its six, two of
// them at Home Assistant OS' folders; TeslaUSB both of its two. Where a desktop may have two
// at the same folders, a tmpfs or a disk that takes a letter there (reMarkable's /data and a
// bind of its user's partition, Halium's /userdata and its Android container's tmpfs,
// Firewalla's /data and its RAM spool), three.
inline constexpr int kMarkersToTell[kFamilyCount] = {0, 3, 2, 2, 2, 3, 2, 2, 2, 3, 2, 3, 3, 3};

// Every family but kEveryMachine is told by at least two markers and by no more than it has.
constexpr bool MarkersToTellEachFamily() {
  for (int family = 1; family < kFamilyCount; ++family) {
    int markers = 0;
    for (const FamilyMarker &marker : kFamilyMarkers) {
      markers += static_cast<int>(marker.family) == family;
    }
    if (kMarkersToTell[family] < 2 || kMarkersToTell[family] > markers) {
      return false;
    }
  }
  return kMarkersToTell[0] == 0;
}
static_assert(MarkersToTellEachFamily(), "each listed family needs a count its markers can reach");
