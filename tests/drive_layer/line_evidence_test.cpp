// What a mount line says of a host, for filesystems no row names: each shape of source, each
// option, and the sources that look like a host's but are none.
#include "line_evidence.h"

#include <gtest/gtest.h>

#include <string>

#include "kind_name.h"

namespace {

struct SourceCase {
  std::string source;
  SourceShape shape;
};

void PrintTo(const SourceCase &c, std::ostream *os) {
  *os << '"' << c.source << '"';
}

class HostShapeOfTest : public testing::TestWithParam<SourceCase> {};

TEST_P(HostShapeOfTest, TellsTheShape) {
  EXPECT_EQ(HostShapeOf(GetParam().source), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HostShapeOfTest,
    testing::Values(
        // cifs, smb3, Azure Files.
        SourceCase{"//filer01/projects", SourceShape::kSharePath},
        SourceCase{"//examplestorage.file.core.windows.net/shared", SourceShape::kSharePath},
        SourceCase{"//", SourceShape::kNone}, SourceCase{"///x", SourceShape::kNone},
        // URLs, of a host (OrangeFS) or of a bucket: either way another machine's.
        SourceCase{"tcp://orangefs01:3334/pvfs2-fs", SourceShape::kUrl},
        SourceCase{"s3://bucket", SourceShape::kUrl}, SourceCase{"s3://", SourceShape::kNone},
        SourceCase{"1tcp://x", SourceShape::kNone},  // a scheme starts with a letter
        // NFS over IPv6.
        SourceCase{"[2001:db8::7]:/export", SourceShape::kBracketedHost},
        SourceCase{"[fe80::1%eth0]", SourceShape::kBracketedHost},
        SourceCase{"[]:/export", SourceShape::kNone},
        SourceCase{"[pool]:/x", SourceShape::kNone},  // no colon inside: no IPv6 address
        SourceCase{"[2001:db8::7]x", SourceShape::kNone},
        // sshfs.
        SourceCase{"backup@vault.example:/srv", SourceShape::kUserAtHost},
        SourceCase{"ana@build.lan:", SourceShape::kUserAtHost},
        // Ceph's newer syntax and Quobyte: an '@', and no colon after the host.
        SourceCase{"fsclient@1b6e5c2a-7d0f-4e8b.cephfs=/", SourceShape::kNone},
        SourceCase{"quobyte@_quobyte._tcp.quobyte.default.svc.cluster.local/", SourceShape::kNone},
        SourceCase{"@host:/x", SourceShape::kNone},  // no user, and "@host" is no host's name
        // Hosts before a path's colon: NFS, GlusterFS, MooseFS, SeaweedFS, Ceph's monitors,
        // VMware's host, JuiceFS's and rclone's names, and loopback, which is still a server.
        SourceCase{"nas01.cluster.example:/export/home", SourceShape::kHostList},
        SourceCase{"10.20.0.140:models", SourceShape::kHostList},
        SourceCase{"10.20.0.9:9421", SourceShape::kHostList},
        SourceCase{"127.0.0.1:8888:/", SourceShape::kHostList},
        SourceCase{"127.0.0.1:/", SourceShape::kHostList},
        SourceCase{"10.0.0.13:6789,10.0.0.14:6789,10.0.0.15:6789:/", SourceShape::kHostList},
        SourceCase{"mon1,mon2:/", SourceShape::kHostList},
        SourceCase{".host:/", SourceShape::kHostList},
        SourceCase{"gdrive:", SourceShape::kHostList},
        // No host: an empty one (reverse sshfs, an rclone remote made on the command line),
        // folders joined by colons (mergerfs's branches), a Windows drive (WSL's drvfs), a list
        // and names alone; a list's last port may be its path.
        SourceCase{":/tmp/lima", SourceShape::kNone},
        SourceCase{":http{zNB6l}:", SourceShape::kNone},
        SourceCase{"/mnt/disk1:/mnt/disk2", SourceShape::kNone},
        SourceCase{"userdata/.roms_base:media/BATO-TEST/roms", SourceShape::kNone},
        SourceCase{"C:\\", SourceShape::kNone},
        // JuiceFS's "JuiceFS:NAME" is a name and a relative path, as a file's name may be: its
        // type's row tells it.
        SourceCase{"JuiceFS:myjfs", SourceShape::kNone},
        SourceCase{"mon1:6789,mon2:6789", SourceShape::kHostList},
        SourceCase{"mon1,", SourceShape::kNone}, SourceCase{"none", SourceShape::kNone},
        SourceCase{"/dev/gpfs_scratch", SourceShape::kNone},
        SourceCase{"beegfs_nodev", SourceShape::kNone}, SourceCase{"", SourceShape::kNone},
        SourceCase{"my data:x", SourceShape::kNone}));

// A host's grammar, each form both ways: a host is a name of RFC 1123's labels (with '_'), an
// IPv4 address or an IPv6 one in brackets with its zone maybe, and maybe a port; a file's name
// with a colon in it is none.
std::string Label(std::size_t length) {
  return std::string(length, 'n');
}

INSTANTIATE_TEST_SUITE_P(
    HostGrammar, HostShapeOfTest,
    testing::Values(
        // FUSE's older "daemon#source" names a host when its source does, once: the source
        // after '#' is not read as another daemon's.
        SourceCase{"sshfs#alice@nas:/home", SourceShape::kDaemonSource},
        SourceCase{"curlftpfs#ftp.example.org:21", SourceShape::kDaemonSource},
        SourceCase{"myfs#nas.local:8080", SourceShape::kDaemonSource},
        SourceCase{"smbnetfs#//filer01/projects", SourceShape::kDaemonSource},
        SourceCase{"archivemount#a:b.tar", SourceShape::kNone},
        SourceCase{"myfs#", SourceShape::kNone}, SourceCase{"#nas:/x", SourceShape::kNone},
        SourceCase{"a#b#nas:/x", SourceShape::kNone},
        SourceCase{"ssh:fs#nas:/x", SourceShape::kNone},  // a daemon's name has no colon
        // A host and its port, no path; a port is 1 to 65535.
        SourceCase{"nas.local:8080", SourceShape::kHostList},
        SourceCase{"10.0.0.5:9000", SourceShape::kHostList},
        SourceCase{"nas:1", SourceShape::kHostList},
        SourceCase{"nas:65535", SourceShape::kHostList},
        SourceCase{"nas:65536", SourceShape::kNone}, SourceCase{"nas:0", SourceShape::kNone},
        SourceCase{"nas:0080", SourceShape::kHostList},
        SourceCase{"nas:000080", SourceShape::kNone},  // six digits are no port
        SourceCase{"nas:8080:/data", SourceShape::kHostList},
        // Names: labels of letters, digits, '-' and '_', 1 to 63 bytes, no hyphen at an end,
        // 253 bytes in all, maybe with the root's dot; a last label of digits alone is a number.
        SourceCase{"my_nas:/share", SourceShape::kHostList},
        SourceCase{"_nfs._tcp.lan:/x", SourceShape::kHostList},
        SourceCase{(Label(63) + ":/x"), SourceShape::kHostList},
        SourceCase{(Label(64) + ":/x"), SourceShape::kNone},
        SourceCase{(Label(63) + "." + Label(63) + "." + Label(63) + "." + Label(61) + ":/x"),
                   SourceShape::kHostList},
        SourceCase{(Label(63) + "." + Label(63) + "." + Label(63) + "." + Label(62) + ":/x"),
                   SourceShape::kNone},
        SourceCase{"nas.example.org.:/x", SourceShape::kHostList},
        SourceCase{"-nas:/x", SourceShape::kNone}, SourceCase{"nas-:/x", SourceShape::kNone},
        SourceCase{"nas-.lan:/x", SourceShape::kNone},
        SourceCase{"nas.-lan:/x", SourceShape::kNone},
        SourceCase{"nas..lan:/x", SourceShape::kNone}, SourceCase{"2024:/x", SourceShape::kNone},
        SourceCase{"nas.2024:/x", SourceShape::kNone},
        SourceCase{"nas.2024.:/x", SourceShape::kNone},
        SourceCase{"2024.nas:/x", SourceShape::kHostList}, SourceCase{"12:30", SourceShape::kNone},
        SourceCase{"4x4:/x", SourceShape::kHostList},
        // IPv4: four parts of 0 to 255; an address's path may be relative.
        SourceCase{"10.0.0.255:/x", SourceShape::kHostList},
        SourceCase{"10.0.0.256:/x", SourceShape::kNone},
        SourceCase{"256.0.0.1:/x", SourceShape::kNone},
        SourceCase{"1000.0.0.1:/x", SourceShape::kNone},
        SourceCase{"10.0.0:/x", SourceShape::kNone},
        SourceCase{"10.0.0.1.2:/x", SourceShape::kNone},
        SourceCase{"10.0.0.5.:/x", SourceShape::kNone},
        SourceCase{"10.0.0.5:data", SourceShape::kHostList},
        // IPv6 in brackets: eight groups, or fewer and one "::", the last two maybe IPv4, then
        // a zone maybe; after a user too.
        SourceCase{"user@[fe80::1%eth0]:/home", SourceShape::kUserAtHost},
        SourceCase{"user@[fe80::1%]:/home", SourceShape::kNone},
        SourceCase{"user@[pool]:/home", SourceShape::kNone},
        SourceCase{"[fe80::1%eth0]:/home", SourceShape::kBracketedHost},
        SourceCase{"[::ffff:10.0.0.5]:/x", SourceShape::kBracketedHost},
        SourceCase{"[::]", SourceShape::kBracketedHost},
        SourceCase{"[1:2:3:4:5:6:7:8]:/x", SourceShape::kBracketedHost},
        SourceCase{"[1:2:3:4:5:6:7:8:9]:/x", SourceShape::kNone},
        SourceCase{"[1:2:3:4:5:6:7]:/x", SourceShape::kNone},
        SourceCase{"[1:2:3:4:5:6:7::]:/x", SourceShape::kBracketedHost},
        SourceCase{"[1:2:3:4:5:6:7:8::]:/x", SourceShape::kNone},
        SourceCase{"[1::2::3]:/x", SourceShape::kNone},
        SourceCase{"[12345::1]:/x", SourceShape::kNone},
        SourceCase{"[::1:]:/x", SourceShape::kNone},
        SourceCase{"[::ffff:10.0.0.256]:/x", SourceShape::kNone},
        SourceCase{"[fe80::1%eth0]x", SourceShape::kNone},
        SourceCase{"[fe80::1%eth/0]:/x", SourceShape::kNone},
        // sshfs's path after a user may be relative or empty.
        SourceCase{"alice@my_nas:projects", SourceShape::kUserAtHost},
        SourceCase{"alice@12:/x", SourceShape::kNone},
        // A file's name with a colon: archivemount's archives, mhddfs's disks, photos, backups,
        // a time stamp; and a name's relative path.
        SourceCase{"a:b.tar", SourceShape::kNone}, SourceCase{"hdd1:hdd2", SourceShape::kNone},
        SourceCase{"photos-2024:01.zip", SourceShape::kNone},
        SourceCase{"backup-12:30.tar", SourceShape::kNone},
        SourceCase{"2024-01-01T12:00:00.tar", SourceShape::kNone},
        SourceCase{"nas:8080:data", SourceShape::kNone},
        // URLs: a host after the slashes, any name there (a bucket's may be digits alone), a
        // user, a port; an empty host is a local file.
        SourceCase{"file:///home/alice/backup.tar", SourceShape::kNone},
        SourceCase{"local:///home/alice/s3ql-store", SourceShape::kNone},
        SourceCase{"sftp://alice@nas.lan:22/home", SourceShape::kUrl},
        SourceCase{"s3://123", SourceShape::kUrl},
        SourceCase{"http://[::1]:8080/", SourceShape::kUrl},
        SourceCase{"http://nas:/", SourceShape::kUrl},
        SourceCase{"http://nas:65536/", SourceShape::kNone},
        SourceCase{"http://alice@/x", SourceShape::kNone},
        SourceCase{"s3://bucket{1}", SourceShape::kNone},
        // A share's host is a host too.
        SourceCase{"//my_nas/share", SourceShape::kSharePath},
        SourceCase{"//10.0.0.5/share", SourceShape::kSharePath},
        SourceCase{"//nas..lan/share", SourceShape::kNone},
        // Windows drives, a letter and its colon.
        SourceCase{"C:/Users/alice", SourceShape::kNone}, SourceCase{"C:", SourceShape::kNone},
        SourceCase{"c:8080", SourceShape::kNone}, SourceCase{"cd:/x", SourceShape::kHostList},
        // Folders joined by colons.
        SourceCase{"/mnt/a:/mnt/b", SourceShape::kNone},
        SourceCase{"mnt/a:/mnt/b", SourceShape::kNone}));

// The whole line: its type, its source, its options. Types are made up unless a case says.
struct LineCase {
  const char *line;
  FsKind kind;
};

void PrintTo(const LineCase &c, std::ostream *os) {
  *os << c.line;
}

class FsKindOfLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FsKindOfLineTest, NamesDecideThenTheLine) {
  std::string text = GetParam().line;
  MountEntry mount;
  ASSERT_TRUE(ParseMountLine({text.data(), text.size()}, &mount));
  EXPECT_STREQ(KindName(FsKindOfLine(mount)), KindName(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FsKindOfLineTest,
    testing::Values(
        // A source or an option that names a host.
        LineCase{"40 1 0:40 / /srv/a rw - fuse.quuxfs backup@vault.example:/srv rw",
                 FsKind::kNetwork},
        LineCase{"41 1 0:41 / /srv/b rw - frobfs //filer01/projects rw", FsKind::kNetwork},
        LineCase{"42 1 0:42 / /srv/c rw - frobfs pool rw,addr=10.0.0.9", FsKind::kNetwork},
        LineCase{"43 1 0:43 / /srv/d rw - frobfs pool rw,mon_addr=10.0.0.13:6789/10.0.0.14",
                 FsKind::kNetwork},
        LineCase{"44 1 0:44 / /srv/e rw - frobfs pool rw,addr=2001:db8::5", FsKind::kNetwork},
        LineCase{"45 1 0:45 / /srv/f rw - fuse stor7:9000 rw,user_id=0", FsKind::kNetwork},
        // Options that name this machine, or an empty one, or a FUSE line's: nothing, so a
        // kernel filesystem stays unknown and a FUSE one is this machine's storage.
        LineCase{"46 1 0:46 / /srv/g rw - frobfs pool rw,clientaddr=10.0.0.17", FsKind::kUnknown},
        LineCase{"47 1 0:47 / /srv/h rw - frobfs pool rw,ip=10.0.0.17", FsKind::kUnknown},
        LineCase{"48 1 0:48 / /srv/i rw - frobfs pool rw,addr=", FsKind::kUnknown},
        LineCase{"49 1 0:49 / /srv/j rw - fuse.quuxfs pool rw,addr=10.0.0.9", FsKind::kLocal},
        LineCase{"50 1 0:50 / /srv/k rw - frobfs none rw", FsKind::kUnknown},
        LineCase{"51 1 0:51 / /srv/l rw - fuse my-bucket rw,user_id=0", FsKind::kLocal},
        // A hypervisor's share of its host, whose source is the share's name alone.
        LineCase{"52 1 0:52 / /media/sf_x rw - vboxsf Downloads rw,ttl=0", FsKind::kNetwork},
        LineCase{"53 1 0:53 / /mnt/hgfs rw - vmhgfs .host:/ rw,ttl=1", FsKind::kNetwork},
        LineCase{"54 1 0:54 / /mnt/hgfs rw - fuse.vmhgfs-fuse vmhgfs-fuse rw", FsKind::kNetwork},
        LineCase{"55 1 0:55 / /media/psf/Home rw - prl_fs Home rw,sync", FsKind::kNetwork},
        LineCase{"56 1 0:56 / /x rw - fuse.prl_fsd none rw,user_id=0", FsKind::kNetwork},
        // On a block device the device decides, whatever the line says.
        LineCase{"57 1 8:17 / /srv/n rw - frobfs //filer01/projects rw,addr=10.0.0.9",
                 FsKind::kUnknown},
        // A row decides before the line: mergerfs is a local union, bindfs a view, tmpfs memory,
        // WSL 2's 9p and drvfs the host's, whatever their sources.
        LineCase{"58 1 0:58 / /pool rw - fuse.mergerfs a:/srv rw", FsKind::kLocal},
        LineCase{"59 1 0:59 / /v rw - fuse.bindfs host:/x rw", FsKind::kPseudo},
        LineCase{"60 1 0:60 / /t rw - tmpfs host:/x rw,addr=10.0.0.9", FsKind::kMemory},
        LineCase{"61 1 0:61 / /mnt/c rw - 9p C:\\134 rw,aname=drvfs;path=C:\\;trans=fd",
                 FsKind::kNetwork},
        LineCase{"62 1 0:62 / /mnt/c rw - drvfs C: rw", FsKind::kNetwork},
        // A FUSE filesystem no row names is this machine's storage when its line names no
        // host, another's when it does; a kernel filesystem that nothing explains stays
        // unknown, and one that only starts as FUSE's name does is a kernel one.
        LineCase{"63 1 0:63 / /srv/o rw - fuse.quuxfs a:b.tar rw", FsKind::kLocal},
        LineCase{"64 1 0:64 / /srv/p rw - fuse.quuxfs none rw", FsKind::kLocal},
        LineCase{"65 1 0:65 / /srv/q rw - fuse /dev/fuse rw", FsKind::kLocal},
        LineCase{"66 1 0:66 / /srv/r rw - fuse.quuxfs nas.local:8080 rw", FsKind::kNetwork},
        LineCase{"67 1 0:67 / /srv/s rw - frobfs a:b.tar rw", FsKind::kUnknown},
        LineCase{"68 1 0:68 / /srv/t rw - fusexfs a:b.tar rw", FsKind::kUnknown},
        LineCase{"69 1 0:69 / /srv/u rw - fuse. a:b.tar rw", FsKind::kLocal},
        // On a block device a FUSE filesystem is typed by its device too.
        LineCase{"70 1 8:33 / /srv/v rw - fuse.quuxfs a:b.tar rw", FsKind::kUnknown},
        // FUSE's older "daemon#source" on a plain fuse line: the daemon's row decides, and for
        // a daemon no row names, what its source says.
        LineCase{"71 1 0:71 / /srv/w rw - fuse sshfs#alice@nas:/home rw", FsKind::kNetwork},
        LineCase{"72 1 0:72 / /srv/x rw - fuse jmtpfs#phone rw", FsKind::kPortable},
        LineCase{"73 1 0:73 / /srv/y rw - fuse quuxfs#nas.local:8080 rw", FsKind::kNetwork},
        LineCase{"74 1 0:74 / /srv/z rw - fuse quuxfs#a:b.tar rw", FsKind::kLocal}));

}  // namespace
