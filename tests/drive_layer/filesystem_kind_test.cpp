#include "filesystem_kind.h"

#include <gtest/gtest.h>

#include "drive_letters.h"
#include "mount_table_reader.h"
#include "role_of_line.h"

#include <string>

namespace {

constexpr DeviceFacts kNoDevice{false, false, false, false, false, false};
constexpr DeviceFacts kFixedDisk{true, false, false, false, false, false};
constexpr DeviceFacts kRemovableDisk{true, true, false, false, false, false};
constexpr DeviceFacts kOpticalDrive{true, true, true, false, false, false};
constexpr DeviceFacts kRamDevice{true, false, false, true, false, false};
constexpr DeviceFacts kLoopDevice{true, false, false, false, true, false};
// A device whose facts could not be read, whatever else they said.
constexpr DeviceFacts kUnreadable{true, true, true, false, true, true};

struct KindCase {
  const char *fs_type;
  DeviceFacts device;
  UINT type;
};

void PrintTo(const KindCase &c, std::ostream *os) {
  *os << c.fs_type;
}

class DriveTypeOfTest : public testing::TestWithParam<KindCase> {};

TEST_P(DriveTypeOfTest, FollowsTheFilesystemAndItsDevice) {
  EXPECT_EQ(DriveTypeOf(FsKindOf(GetParam().fs_type), GetParam().device), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, DriveTypeOfTest,
    testing::Values(
        // Network filesystems, whatever the device number says.
        KindCase{"nfs", kNoDevice, DRIVE_REMOTE}, KindCase{"nfs4", kNoDevice, DRIVE_REMOTE},
        KindCase{"cifs", kNoDevice, DRIVE_REMOTE}, KindCase{"smb3", kNoDevice, DRIVE_REMOTE},
        KindCase{"9p", kNoDevice, DRIVE_REMOTE}, KindCase{"ceph", kNoDevice, DRIVE_REMOTE},
        KindCase{"glusterfs", kNoDevice, DRIVE_REMOTE}, KindCase{"lustre", kNoDevice, DRIVE_REMOTE},
        KindCase{"afs", kNoDevice, DRIVE_REMOTE}, KindCase{"fuse.sshfs", kNoDevice, DRIVE_REMOTE},
        KindCase{"davfs", kNoDevice, DRIVE_REMOTE}, KindCase{"virtiofs", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.rclone", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.s3fs", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.gcsfuse", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.mountpoint-s3", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.ceph-fuse", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.glusterfs", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.juicefs", kNoDevice, DRIVE_REMOTE},
        // WSL 1: its Windows drives are the host's; its own files are its disk.
        KindCase{"drvfs", kNoDevice, DRIVE_REMOTE}, KindCase{"lxfs", kNoDevice, DRIVE_FIXED},
        KindCase{"wslfs", kNoDevice, DRIVE_FIXED},
        // Software, media and cloud storage over HTTP.
        KindCase{"fuse.cvmfs2", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.plexfuse", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.google-drive-ocamlfuse", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.onedriver", kNoDevice, DRIVE_REMOTE},
        KindCase{"fuse.webdavfs", kNoDevice, DRIVE_REMOTE},
        // Phones over MTP: no disk, but a device that comes and goes.
        KindCase{"fuse.jmtpfs", kNoDevice, DRIVE_REMOVABLE},
        KindCase{"fuse.simple-mtpfs", kNoDevice, DRIVE_REMOVABLE},
        KindCase{"fuse.go-mtpfs", kNoDevice, DRIVE_REMOVABLE},
        KindCase{"fuse.aft-mtp-mount", kNoDevice, DRIVE_REMOVABLE},
        KindCase{"fuse.mtpfs", kNoDevice, DRIVE_REMOVABLE},
        // Cameras over PTP (gphoto2) and iPhones and iPods (libimobiledevice's ifuse), alike.
        KindCase{"fuse.gphotofs", kNoDevice, DRIVE_REMOVABLE},
        KindCase{"fuse.ifuse", kNoDevice, DRIVE_REMOVABLE},
        // Discs: in an optical drive, as a mounted image or with no device; a disc format
        // written to a stick or a disk is that stick or disk.
        KindCase{"iso9660", kNoDevice, DRIVE_CDROM}, KindCase{"iso9660", kLoopDevice, DRIVE_CDROM},
        KindCase{"iso9660", kOpticalDrive, DRIVE_CDROM},
        KindCase{"iso9660", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"iso9660", kFixedDisk, DRIVE_FIXED}, KindCase{"udf", kNoDevice, DRIVE_CDROM},
        KindCase{"udf", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"fuse.fuseiso", kNoDevice, DRIVE_CDROM},
        KindCase{"ext4", kOpticalDrive, DRIVE_CDROM},
        // Memory.
        KindCase{"tmpfs", kNoDevice, DRIVE_RAMDISK}, KindCase{"ramfs", kNoDevice, DRIVE_RAMDISK},
        KindCase{"ext4", kRamDevice, DRIVE_RAMDISK},
        // The device decides, never the filesystem's name.
        KindCase{"vfat", kFixedDisk, DRIVE_FIXED},
        KindCase{"vfat", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"ext4", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"exfat", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"exfat", kFixedDisk, DRIVE_FIXED},
        KindCase{"fuseblk", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"fuseblk", kFixedDisk, DRIVE_FIXED}, KindCase{"ntfs3", kFixedDisk, DRIVE_FIXED},
        KindCase{"btrfs", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"bcachefs", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"bcachefs", kNoDevice, DRIVE_FIXED}, KindCase{"ext4", kLoopDevice, DRIVE_FIXED},
        // Disk formats served through FUSE are local disks, on their device when it is known.
        KindCase{"fuse.ext4", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"fuse.ext4", kNoDevice, DRIVE_FIXED},
        KindCase{"fuse.fusefat", kNoDevice, DRIVE_FIXED},
        KindCase{"fuse.ntfs-3g", kFixedDisk, DRIVE_FIXED},
        KindCase{"fuse.exfat", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"fuse.hfsfuse", kNoDevice, DRIVE_FIXED},
        // Local filesystems without a device of their own.
        KindCase{"overlay", kNoDevice, DRIVE_FIXED}, KindCase{"zfs", kNoDevice, DRIVE_FIXED},
        KindCase{"btrfs", kNoDevice, DRIVE_FIXED}, KindCase{"squashfs", kNoDevice, DRIVE_FIXED},
        KindCase{"erofs", kNoDevice, DRIVE_FIXED}, KindCase{"erofs", kLoopDevice, DRIVE_FIXED},
        // Flash filesystems on raw flash, and unions of local disks.
        KindCase{"ubifs", kNoDevice, DRIVE_FIXED}, KindCase{"jffs2", kNoDevice, DRIVE_FIXED},
        KindCase{"fuse.mergerfs", kNoDevice, DRIVE_FIXED},
        KindCase{"fuse.shfs", kNoDevice, DRIVE_FIXED},
        // The kernel's initial RAM filesystem, and an automount point nothing is mounted on.
        KindCase{"rootfs", kNoDevice, DRIVE_RAMDISK}, KindCase{"autofs", kNoDevice, DRIVE_UNKNOWN},
        // A device whose facts could not be read tells nothing; what needs no device still does.
        KindCase{"ext4", kUnreadable, DRIVE_UNKNOWN},
        KindCase{"iso9660", kUnreadable, DRIVE_UNKNOWN},
        KindCase{"btrfs", kUnreadable, DRIVE_UNKNOWN},
        KindCase{"tmpfs", kUnreadable, DRIVE_RAMDISK}, KindCase{"nfs4", kUnreadable, DRIVE_REMOTE},
        // Nothing to tell the kind by.
        KindCase{"fuse.someday", kNoDevice, DRIVE_UNKNOWN},
        KindCase{"fuse.someday", kRemovableDisk, DRIVE_REMOVABLE},
        KindCase{"fuse", kNoDevice, DRIVE_UNKNOWN}, KindCase{"mysteryfs", kNoDevice, DRIVE_UNKNOWN},
        KindCase{"mysteryfs", kFixedDisk, DRIVE_FIXED}),
    [](const testing::TestParamInfo<KindCase> &info) {
      std::string name = std::to_string(info.index) + "_";
      for (const char *c = info.param.fs_type; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

// Kernel interfaces and views of other filesystems' folders are no drives wherever they are
// mounted, and whole.
TEST(FsKindOf, KernelInterfacesTakeNoLetter) {
  for (const char *type : {"proc",           "sysfs",
                           "cgroup",         "cgroup2",
                           "devpts",         "devtmpfs",
                           "securityfs",     "debugfs",
                           "tracefs",        "bpf",
                           "mqueue",         "hugetlbfs",
                           "binfmt_misc",    "pstore",
                           "configfs",       "fusectl",
                           "efivarfs",       "fuse.bindfs",
                           "fuse.lxcfs",     "fuse.portal",
                           "fuse.dislocker", "fuse.dislocker-fuse"}) {
    std::string line = std::string("40 1 0:90 / /mnt/x rw - ") + type + " none rw";
    EXPECT_EQ(RoleOfLine(line), MountRole::kNone) << type;
  }
}

// A plain "fuse" line names no subtype: its source, the program that serves it, is its name.
TEST(FsKindOfMount, PlainFuseIsToldByItsSource) {
  const struct {
    const char *type;
    std::string source;
    FsKind kind;
  } cases[] = {
      {"fuse", "cvmfs2", FsKind::kNetwork},
      {"fuse.cvmfs2", "cvmfs2", FsKind::kNetwork},
      {"fuse", "jmtpfs", FsKind::kPortable},
      {"fuse", "sshfs", FsKind::kNetwork},
      {"fuse", "/dev/fuse", FsKind::kUnknown},  // Android's media provider names nothing
      {"fuse", "", FsKind::kUnknown},
      {"fuse", std::string(100, 'c'), FsKind::kUnknown},
      {"fuseblk", "cvmfs2", FsKind::kDisk},  // only a plain fuse line is named by its source
      {"tmpfs", "cvmfs2", FsKind::kMemory},
      {"fuse.unheard-of", "cvmfs2", FsKind::kUnknown},
      // FUSE's older "daemon#source" names its daemon before the '#'.
      {"fuse", "sshfs#alice@nas:/home", FsKind::kNetwork},
      {"fuse", "curlftpfs#ftp.example.org:21", FsKind::kNetwork},
      {"fuse", "jmtpfs#", FsKind::kPortable},
      {"fuse", "#sshfs", FsKind::kUnknown},
      {"fuse", "sshfs", FsKind::kNetwork},
      {"fuse.unheard-of", "sshfs#alice@nas:/home", FsKind::kUnknown},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FsKindOfMount(c.type, c.source), c.kind) << c.type << " " << c.source;
  }
}

TEST(FsKindOf, NameMustMatchWhole) {
  EXPECT_EQ(FsKindOf("nfsx"), FsKind::kUnknown);
  EXPECT_EQ(FsKindOf("proc2"), FsKind::kUnknown);
  EXPECT_EQ(FsKindOf("tmp"), FsKind::kUnknown);
  EXPECT_EQ(FsKindOf(""), FsKind::kUnknown);
}

}  // namespace
