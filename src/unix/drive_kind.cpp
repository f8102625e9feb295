#include "drive_kind.h"

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (name == candidate) {
      return true;
    }
  }
  return false;
}

}  // namespace

FsKind FsKindOf(std::string_view fs_type) {
  if (OneOf(fs_type, {"proc",        "sysfs",   "cgroup",   "cgroup2",   "devpts",   "devtmpfs",
                      "securityfs",  "debugfs", "tracefs",  "bpf",       "mqueue",   "hugetlbfs",
                      "binfmt_misc", "pstore",  "configfs", "fusectl",   "efivarfs", "autofs",
                      "rpc_pipefs",  "nfsd",    "nsfs",     "selinuxfs", "smackfs",  "apparmorfs",
                      "cpuset",      "usbfs",   "binder"})) {
    return FsKind::kPseudo;
  }
  if (OneOf(fs_type, {"nfs",
                      "nfs4",
                      "cifs",
                      "smb3",
                      "smbfs",
                      "ncpfs",
                      "9p",
                      "virtiofs",
                      "ceph",
                      "glusterfs",
                      "lustre",
                      "afs",
                      "coda",
                      "davfs",
                      "fuse.sshfs",
                      "fuse.ceph",
                      "fuse.glusterfs",
                      "fuse.davfs2",
                      "fuse.s3fs",
                      "fuse.rclone",
                      "fuse.smbnetfs",
                      "fuse.curlftpfs",
                      "fuse.gcsfuse"})) {
    return FsKind::kNetwork;
  }
  if (OneOf(fs_type, {"iso9660", "udf"})) {
    return FsKind::kDisc;
  }
  if (OneOf(fs_type, {"tmpfs", "ramfs"})) {
    return FsKind::kMemory;
  }
  // Local filesystems that may have no block device of their own: a union of directories, a
  // pool or multi-device filesystem (its device number is a stand-in), an image read from a file.
  if (OneOf(fs_type, {"overlay", "aufs", "unionfs", "zfs", "btrfs", "bcachefs", "squashfs", "erofs",
                      "fuse.mergerfs", "fuse.unionfs", "fuse.fuse-overlayfs"})) {
    return FsKind::kLocal;
  }
  return FsKind::kUnknown;
}

UINT DriveTypeOf(FsKind kind, const DeviceFacts &device) {
  switch (kind) {
    case FsKind::kPseudo:
      return DRIVE_NO_ROOT_DIR;
    case FsKind::kNetwork:
      return DRIVE_REMOTE;
    case FsKind::kDisc:
      return DRIVE_CDROM;
    case FsKind::kMemory:
      return DRIVE_RAMDISK;
    case FsKind::kLocal:
    case FsKind::kUnknown:
      break;
  }
  if (!device.is_block_device) {
    return kind == FsKind::kLocal ? DRIVE_FIXED : DRIVE_UNKNOWN;
  }
  if (device.optical) {
    return DRIVE_CDROM;
  }
  if (device.memory) {
    return DRIVE_RAMDISK;
  }
  return device.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
}
