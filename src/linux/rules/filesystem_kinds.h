// The filesystem types whose name tells their kind, as rows. A new type is a row here and a
// name in the kinds table of docs/rules.md, which a test compares; a new kind is a value of
// FsKind and a case of DriveTypeOf, which the compiler asks for.
#pragma once

#include <string_view>

#include "rules/vocabulary.h"

struct NamedKind {
  std::string_view fs_type;
  FsKind kind;
};

// Every filesystem type whose name tells its kind, sorted by name for a binary search. Types
// not here are kUnknown: their block device, if they have one, decides.
inline constexpr NamedKind kNamedKinds[] = {
    {"9p", FsKind::kNetwork},
    {"afs", FsKind::kNetwork},
    {"apparmorfs", FsKind::kPseudo},
    {"aufs", FsKind::kUnion},  // a union of folders
    {"autofs", FsKind::kAutomount},
    {"bcachefs", FsKind::kDisk},  // multi-device: its device number is a stand-in
    // BeeGFS: its servers are named only in the client's configuration file.
    {"beegfs", FsKind::kNetwork},
    {"binder", FsKind::kPseudo},
    {"binfmt_misc", FsKind::kPseudo},
    {"bpf", FsKind::kPseudo},
    {"btrfs", FsKind::kDisk},  // multi-device: its device number is a stand-in
    {"ceph", FsKind::kNetwork},
    {"cgroup", FsKind::kPseudo},
    {"cgroup2", FsKind::kPseudo},
    {"cifs", FsKind::kNetwork},
    {"coda", FsKind::kNetwork},
    {"configfs", FsKind::kPseudo},
    {"cpuset", FsKind::kPseudo},
    {"davfs", FsKind::kNetwork},
    {"debugfs", FsKind::kPseudo},
    {"devpts", FsKind::kPseudo},
    {"devtmpfs", FsKind::kPseudo},
    {"drvfs", FsKind::kNetwork},  // WSL 1's Windows drives, the host's
    {"efivarfs", FsKind::kPseudo},
    {"erofs", FsKind::kLocal},                  // may be read from an image file
    {"fuse.aft-mtp-mount", FsKind::kPortable},  // phones over MTP
    {"fuse.apfs-fuse", FsKind::kDisk},
    {"fuse.bindfs", FsKind::kPseudo},  // a view of a folder of another filesystem, as a bind is
    {"fuse.blobfuse2", FsKind::kNetwork},
    {"fuse.ceph", FsKind::kNetwork},
    {"fuse.ceph-fuse", FsKind::kNetwork},
    {"fuse.curlftpfs", FsKind::kNetwork},
    {"fuse.cvmfs2", FsKind::kNetwork},  // CernVM-FS, as HPC and grid sites deliver software
    {"fuse.davfs", FsKind::kNetwork},
    {"fuse.davfs2", FsKind::kNetwork},
    // A folder holding one file, a BitLocker volume's decrypted image, which is then mounted
    // from a loop device: that mount is the drive.
    {"fuse.dislocker", FsKind::kPseudo},
    {"fuse.dislocker-fuse", FsKind::kPseudo},
    // A notebook runtime's mount of its user's Google Drive (Colab).
    {"fuse.drive", FsKind::kNetwork},
    {"fuse.encfs", FsKind::kLocal},  // an encrypted folder
    {"fuse.exfat", FsKind::kDisk},
    {"fuse.exfat-fuse", FsKind::kDisk},
    {"fuse.ext2", FsKind::kDisk},  // fuse2fs names its mounts for the format it serves
    {"fuse.ext3", FsKind::kDisk},
    {"fuse.ext4", FsKind::kDisk},
    {"fuse.fuse-overlayfs", FsKind::kUnion},
    {"fuse.fuse2fs", FsKind::kDisk},
    {"fuse.fuseext2", FsKind::kDisk},
    {"fuse.fusefat", FsKind::kDisk},
    {"fuse.fuseiso", FsKind::kDisc},
    {"fuse.gcsfuse", FsKind::kNetwork},
    {"fuse.glusterfs", FsKind::kNetwork},
    {"fuse.go-mtpfs", FsKind::kPortable},
    {"fuse.gocryptfs", FsKind::kLocal},  // an encrypted folder
    {"fuse.goofys", FsKind::kNetwork},
    {"fuse.google-drive-ocamlfuse", FsKind::kNetwork},
    {"fuse.gphotofs", FsKind::kPortable},  // cameras over PTP, through gphoto2
    // GVFS's bridge: one folder that shows the desktop's own mounts (its shares, phones and
    // discs) to programs that only read files; the shares are seen through it, not lent by it.
    {"fuse.gvfsd-fuse", FsKind::kPseudo},
    {"fuse.hfsfuse", FsKind::kDisk},
    {"fuse.hfsplus", FsKind::kDisk},
    {"fuse.ifuse", FsKind::kPortable},  // iPhones and iPods, through libimobiledevice
    {"fuse.jmtpfs", FsKind::kPortable},
    {"fuse.juicefs", FsKind::kNetwork},
    {"fuse.lxcfs", FsKind::kPseudo},  // a container's view of /proc
    {"fuse.mergerfs", FsKind::kLocal},
    {"fuse.mountpoint-s3", FsKind::kNetwork},
    {"fuse.mtpfs", FsKind::kPortable},
    {"fuse.ntfs", FsKind::kDisk},
    {"fuse.ntfs-3g", FsKind::kDisk},
    {"fuse.onedriver", FsKind::kNetwork},
    {"fuse.plexfuse", FsKind::kNetwork},  // a Plex library, over HTTP
    {"fuse.portal", FsKind::kPseudo},     // the desktop's document portal
    {"fuse.quobyte", FsKind::kNetwork},
    {"fuse.rclone", FsKind::kNetwork},
    {"fuse.s3fs", FsKind::kNetwork},
    {"fuse.shfs", FsKind::kLocal},  // Unraid's user shares: a union of its disks
    {"fuse.simple-mtpfs", FsKind::kPortable},
    {"fuse.smbnetfs", FsKind::kNetwork},
    {"fuse.sshfs", FsKind::kNetwork},
    {"fuse.unionfs", FsKind::kUnion},
    {"fuse.vmware-vmblock", FsKind::kPseudo},  // VMware's drag-and-drop staging, no share
    {"fuse.webdavfs", FsKind::kNetwork},
    {"fuseblk", FsKind::kDisk},  // a FUSE disk format on a block device (ntfs-3g, exfat-fuse)
    {"fusectl", FsKind::kPseudo},
    {"glusterfs", FsKind::kNetwork},
    {"gpfs", FsKind::kNetwork},  // IBM Storage Scale: a source like "/dev/NAME" is no device
    {"hugetlbfs", FsKind::kPseudo},
    {"iso9660", FsKind::kDisc},
    {"jffs2", FsKind::kLocal},  // flash filesystems that need no block device
    {"lustre", FsKind::kNetwork},
    {"lxfs", FsKind::kLocal},  // WSL 1's own files on the Windows disk
    {"mqueue", FsKind::kPseudo},
    {"ncpfs", FsKind::kNetwork},
    {"nfs", FsKind::kNetwork},
    {"nfs4", FsKind::kNetwork},
    {"nfsd", FsKind::kPseudo},
    {"nsfs", FsKind::kPseudo},
    {"overlay", FsKind::kUnion},  // a union of folders
    {"proc", FsKind::kPseudo},
    {"pstore", FsKind::kPseudo},
    {"ramfs", FsKind::kMemory},
    {"rootfs", FsKind::kMemory},  // the kernel's initial RAM filesystem
    {"rpc_pipefs", FsKind::kPseudo},
    {"securityfs", FsKind::kPseudo},
    {"selinuxfs", FsKind::kPseudo},
    {"smackfs", FsKind::kPseudo},
    {"smb3", FsKind::kNetwork},
    {"smbfs", FsKind::kNetwork},
    {"squashfs", FsKind::kLocal},  // may be read from an image file
    {"sysfs", FsKind::kPseudo},
    {"tmpfs", FsKind::kMemory},
    {"tracefs", FsKind::kPseudo},
    {"ubifs", FsKind::kLocal},
    {"udf", FsKind::kDisc},
    {"unionfs", FsKind::kUnion},
    {"usbfs", FsKind::kPseudo},
    {"virtiofs", FsKind::kNetwork},  // a folder shared by the virtual machine's host
    {"wekafs", FsKind::kNetwork},    // WEKA, named by its filesystem alone
    {"wslfs", FsKind::kLocal},       // the same, on newer Windows builds
    {"yaffs2", FsKind::kLocal},
    {"zfs", FsKind::kLocal},  // a pool: its device number is a stand-in
};
