// The identities that tell a volume with a stand-in number from a newcomer: kept at the edges of
// their room and of their pool, dropped and moved down as the scan forgets volumes, and the
// letters the re-check of a changed table then finds.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "drive_letters.h"
#include "mount_table_reader.h"
#include "volume.h"
#include "volume_scan.h"

namespace {

// A table line: the mount of device's root (or of root) at point, of type from source.
std::string Line(const std::string &device, const std::string &point, const std::string &type,
                 const std::string &source, const std::string &options = "rw",
                 const std::string &root = "/") {
  static int id = 300;
  return std::to_string(++id) + " 1 " + device + " " + root + " " + point + " rw - " + type + " " +
         source + " " + options;
}

// The length of a mount's identity: mount point, NUL, type, NUL, source.
std::size_t IdentityLength(const std::string &point, const std::string &type,
                           const std::string &source) {
  return point.size() + 1 + type.size() + 1 + source.size();
}

// A mount point of length bytes, with its last byte last.
std::string PointOfLength(std::size_t length, char last = 'p') {
  return "/" + std::string(length - 2, 'm') + last;
}

// The scan and letters are as large as the layer's: kept off the stack.
VolumeScan scan;
DriveLetters letters;

void Scan(const std::vector<std::string> &table) {
  StartScan(&scan);
  for (std::string line : table) {
    ScanMountLine({line.data(), line.size()}, &scan);
  }
  LettersOfScan(scan, &letters);
}

// Whether the re-check of a table finds the letter mounted.
bool Shown(char letter, const std::vector<std::string> &table) {
  bool mounted[kDriveLetterCount] = {};
  for (std::string line : table) {
    MarkLettersShown({line.data(), line.size()}, letters, mounted);
  }
  return mounted[letter - 'A'];
}

const std::string kRoot = Line("8:1", "/", "ext4", "/dev/sda1");

// What the re-check makes of a volume's mount point when the mount seen there is the same, or
// another filesystem with the freed number, or the same one with another number.
struct Seen {
  const char *name;
  std::string device;
  std::string type;
  std::string source;
  bool shown_when_whole;
  bool shown_when_cut;
};

const Seen kSeen[] = {
    {"the same mount", "0:30", "tmpfs", "scratch", true, true},
    {"another type, the freed number", "0:30", "ramfs", "scratch", false, false},
    {"another source, the freed number", "0:30", "tmpfs", "scratcH", false, false},
    {"mounted again with another number", "0:31", "tmpfs", "scratch", true, false},
};

// A tmpfs whose identity is one byte short of its room, fills it, or is one byte past it, and one
// with a mount point of more than 8 KiB: past the room, its type and source still tell a
// newcomer, and it is known again only with the number it had.
TEST(IdentityRoom, ANewcomerIsToldAtTheRoomsEdgeAndPast) {
  const std::size_t tail = IdentityLength("", "tmpfs", "scratch");
  for (const std::size_t whole :
       {kIdentitySize - 1, kIdentitySize, kIdentitySize + 1, std::size_t{9000} + tail}) {
    const std::string point = PointOfLength(whole - tail);
    SCOPED_TRACE("an identity of " + std::to_string(whole) + " bytes");
    Scan({kRoot, Line("0:30", point, "tmpfs", "scratch")});
    ASSERT_EQ(letters.mask, 0xCu);  // C: and D:
    const VolumeIdentity &kept = letters.of['D' - 'A'].identity;
    const bool cut = whole > kIdentitySize;
    EXPECT_EQ(kept.whole_length, whole);
    EXPECT_EQ(kept.length, cut ? kIdentitySize : whole);
    EXPECT_EQ(IsWhole(kept), !cut);
    for (const Seen &seen : kSeen) {
      EXPECT_EQ(Shown('D', {kRoot, Line(seen.device, point, seen.type, seen.source)}),
                cut ? seen.shown_when_cut : seen.shown_when_whole)
          << seen.name;
    }
    // A mount point that differs in its last byte is another, within the room or past it.
    EXPECT_FALSE(
        Shown('D', {kRoot, Line("0:30", PointOfLength(whole - tail, 'q'), "tmpfs", "scratch")}));
  }
}

// Three tmpfs volumes whose identities leave room bytes of the scan's 16 KiB pool after C:'s.
std::vector<std::string> FillingAllBut(std::size_t room) {
  const std::size_t fill = kIdentityPoolSize - IdentityLength("/", "ext4", "/dev/sda1") - room;
  std::vector<std::string> table = {kRoot};
  for (int i = 0; i < 3; ++i) {
    const std::size_t length = i < 2 ? fill / 3 : fill - 2 * (fill / 3);
    const std::string point = "/f" + std::to_string(i);
    const std::string source(length - IdentityLength(point, "tmpfs", ""), 's');
    table.push_back(Line("0:" + std::to_string(20 + i), point, "tmpfs", source));
  }
  return table;
}

// The last identity where the pool's room holds it and a byte more, exactly, a byte less, its
// mount point and not its NUL, part of its mount point, nothing: what was cut still counts
// through its length and digest, so another type or source is a newcomer, and the letters'
// pool, a copy of as many bytes, ends as full.
TEST(IdentityPool, TheLastIdentityCutAtThePoolsEndStillTellsANewcomer) {
  const std::string point = "/last";
  const std::size_t whole = IdentityLength(point, "tmpfs", "scratch");
  for (const std::size_t room :
       {whole + 1, whole, whole - 1, point.size(), point.size() - 1, std::size_t{0}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " of its " + std::to_string(whole) +
                 " bytes");
    std::vector<std::string> table = FillingAllBut(room);
    table.push_back(Line("0:30", point, "tmpfs", "scratch"));
    Scan(table);
    ASSERT_EQ(scan.identities.used, kIdentityPoolSize - room + (room < whole ? room : whole));
    ASSERT_EQ(letters.mask, 0x7Cu);  // C:, the three before it, and G:
    const VolumeIdentity &kept = letters.of['G' - 'A'].identity;
    EXPECT_EQ(kept.length, room < whole ? room : whole);
    EXPECT_EQ(letters.identities.used, scan.identities.used);
    EXPECT_EQ(MountPointOfLetter(letters, 'G' - 'A'), room >= point.size() ? point : "");
    const bool cut = room < whole;
    for (const Seen &seen : kSeen) {
      std::vector<std::string> now = FillingAllBut(room);
      now.push_back(Line(seen.device, point, seen.type, seen.source));
      EXPECT_EQ(Shown('G', now), cut ? seen.shown_when_cut : seen.shown_when_whole) << seen.name;
    }
  }
}

// Three identities that fill the pool to its last byte; one of them dropped, first, between or
// last, and a new one as long as it was or a byte longer: the bytes come back, so the new one is
// whole or cut by that byte, and the later ones, moved down, still show their mounts.
TEST(IdentityPool, ADroppedIdentityGivesItsBytesBackAndTheLaterOnesMoveDown) {
  const std::size_t lengths[] = {5000, 6000, kIdentityPoolSize - 11000};
  static IdentityPool pool;
  for (int dropped = 0; dropped < 3; ++dropped) {
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE("identity " + std::to_string(dropped) + " dropped, one " +
                   std::to_string(extra) + " byte longer kept");
      std::vector<std::string> lines;
      for (int i = 0; i < 3; ++i) {
        const std::string point = "/v" + std::to_string(i);
        lines.push_back(Line("0:" + std::to_string(40 + i), point, "tmpfs",
                             std::string(lengths[i] - IdentityLength(point, "tmpfs", ""), 's')));
      }
      const std::string newcomer_point = "/new";
      const std::size_t newcomer_length = lengths[dropped] + extra;
      const std::string source(newcomer_length - IdentityLength(newcomer_point, "tmpfs", ""), 'n');
      lines.push_back(Line("0:50", newcomer_point, "tmpfs", source));
      lines.push_back(Line("0:50", newcomer_point, "tmpfs", source.substr(1) + "x"));
      MountEntry mounts[5];
      for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ParseMountLine({lines[i].data(), lines[i].size()}, &mounts[i]));
      }
      pool.used = 0;
      VolumeIdentity kept[3];
      for (int i = 0; i < 3; ++i) {
        KeepIdentity(mounts[i], &pool, &kept[i]);
      }
      ASSERT_EQ(pool.used, kIdentityPoolSize);
      DropIdentity(&pool, kept[dropped]);
      for (int i = 0; i < 3; ++i) {
        if (i != dropped) {
          MovedDown(kept[dropped], &kept[i]);
        }
      }
      EXPECT_EQ(pool.used, kIdentityPoolSize - lengths[dropped]);
      for (int i = 0; i < 3; ++i) {
        if (i != dropped) {
          EXPECT_TRUE(HasIdentity(mounts[i], pool, kept[i])) << i;
          EXPECT_EQ(MountPointOf(pool, kept[i]), "/v" + std::to_string(i));
        }
      }
      VolumeIdentity newcomer;
      KeepIdentity(mounts[3], &pool, &newcomer);
      EXPECT_EQ(pool.used, kIdentityPoolSize);
      EXPECT_EQ(newcomer.length, lengths[dropped]);
      EXPECT_EQ(newcomer.whole_length, newcomer_length);
      EXPECT_EQ(MountPointOf(pool, newcomer), newcomer_point);
      EXPECT_TRUE(HasIdentity(mounts[3], pool, newcomer));
      EXPECT_FALSE(HasIdentity(mounts[4], pool, newcomer));
    }
  }
}

// An overlay root of 32 layers, each on a volume of its own at a long mount point, whose
// identities fill the pool; then a host's tree at /host with its /boot, listed past the room
// for volumes, so that each evicts a holder of a layer, and the tree's proc. Each evicted holder
// gives its bytes back: /host keeps its mount point, its tree is found, and the host's boot
// partition takes no letter.
TEST(IdentityScan, AHostTreeIsFoundPastEvictedHoldersOfLayers) {
  constexpr int kHolders = kOtherCapacity;
  const std::size_t root_length = IdentityLength("/", "overlay", "overlay");
  const std::size_t holders_length = kIdentityPoolSize - root_length;
  std::vector<std::string> points;
  std::string lower;
  std::size_t left = holders_length;
  for (int i = 0; i < kHolders; ++i) {
    const std::size_t length =
        (i + 1 < kHolders ? holders_length / kHolders : left) - IdentityLength("", "ext4", "h");
    std::string point = "/h" + std::to_string(100 + i);
    point += std::string(length - point.size(), 'x');
    left -= IdentityLength(point, "ext4", "h");
    lower += (i == 0 ? "" : ":") + point + "/low";
    points.push_back(point);
  }
  std::vector<std::string> table = {
      Line("0:40", "/", "overlay", "overlay", "rw,lowerdir=" + lower + ",upperdir=/u,workdir=/w")};
  for (int i = 0; i < kHolders; ++i) {
    table.push_back(Line("259:" + std::to_string(i), points[i], "ext4", "h"));
  }
  Scan(table);
  ASSERT_EQ(scan.identities.used, kIdentityPoolSize);
  ASSERT_EQ(letters.mask, 0x4u);  // C: alone: the others hold its layers
  table.push_back(Line("8:33", "/host", "ext4", "/dev/sdc1"));
  table.push_back(Line("8:49", "/host/boot", "ext4", "/dev/sdd1"));
  table.push_back(Line("0:3", "/host/proc", "proc", "proc"));
  Scan(table);
  EXPECT_EQ(HostTreeRoot(scan.host_tree), "/host");
  EXPECT_EQ(letters.mask, 0xCu);  // C: and D:, the host's /
  EXPECT_EQ(letters.of['D' - 'A'].volume.minor, 33u);
  EXPECT_TRUE(Shown('C', table));
  EXPECT_TRUE(Shown('D', table));
}

// C:'s identity kept after another's that the scan then forgets (a host's /boot, once its tree
// is known): it moves down with the rest, so that C: is still known on the table it came from,
// and on a table that changed. So whether C: comes first and is mounted over later, or comes
// late; whether a volume is kept after the drop, whose identity takes the bytes C:'s had; with
// the pool filled to its last byte by those identities, and one byte past.
TEST(IdentityScan, CsIdentityMovesDownWithTheOthers) {
  const std::string host = Line("8:33", "/host", "ext4", "/dev/sdc1");
  const std::string boot = Line("8:49", "/host/boot", "ext4", "/dev/sdd1");
  const std::string overlay_root =
      Line("0:40", "/", "overlay", "overlay", "rw,lowerdir=/l,upperdir=/u,workdir=/w");
  const std::string proc = Line("0:3", "/host/proc", "proc", "proc");
  const std::string later = Line("0:41", "/srv/later", "tmpfs", "later");
  const struct {
    const char *name;
    std::vector<std::string> table;
  } orders[] = {
      {"C: after the host's boot", {host, boot, overlay_root, proc}},
      {"C: after the host's boot, a volume after", {host, boot, overlay_root, proc, later}},
      {"C: mounted over after the host's boot", {kRoot, host, boot, overlay_root, proc, later}},
  };
  const std::size_t kept_length = IdentityLength("/host", "ext4", "/dev/sdc1") +
                                  IdentityLength("/host/boot", "ext4", "/dev/sdd1") +
                                  IdentityLength("/", "overlay", "overlay");
  for (const auto &order : orders) {
    for (const std::size_t past : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(order.name) + ", " + std::to_string(past) + " byte past the pool");
      // A filler first, whose identity with the three kept leaves the pool full, or one byte
      // short for C:'s.
      const std::size_t filler = kIdentityPoolSize + past - kept_length;
      const std::size_t first = filler / 2;
      std::vector<std::string> table = {
          Line("0:20", "/f1", "tmpfs",
               std::string(first - IdentityLength("/f1", "tmpfs", ""), 'f')),
          Line("0:21", "/f2", "tmpfs",
               std::string(filler - first - IdentityLength("/f2", "tmpfs", ""), 'g'))};
      table.insert(table.end(), order.table.begin(), order.table.end());
      Scan(table);
      EXPECT_EQ(HostTreeRoot(scan.host_tree), "/host");
      // C:, the two fillers, /host, and the volume after it where there is one; the host's
      // boot none.
      const bool volume_after = table.back() == later;
      EXPECT_EQ(letters.mask, volume_after ? 0x7Cu : 0x3Cu);
      EXPECT_EQ(letters.of['C' - 'A'].volume.major, 0u);
      EXPECT_TRUE(Shown('C', table));
      std::vector<std::string> changed = table;
      changed.push_back(Line("0:42", "/srv/new", "tmpfs", "new"));
      EXPECT_TRUE(Shown('C', changed));
      EXPECT_TRUE(Shown('F', changed));
    }
  }
}

// A copy into a pool with less room left than the identity's bytes, one as much and one more:
// what is cut there still counts, as it does where KeepIdentity cuts, whether the identity was
// whole or already cut where it came from.
TEST(IdentityPool, ACopyCutByItsPoolStillTellsANewcomer) {
  static IdentityPool from;
  static IdentityPool to;
  const std::string point = "/scratch";
  for (const std::size_t source_length : {std::size_t{20}, kIdentitySize}) {
    std::string lines[] = {Line("0:30", point, "tmpfs", std::string(source_length, 's')),
                           Line("0:30", point, "ramfs", std::string(source_length, 's'))};
    MountEntry kept;
    MountEntry newcomer;
    ASSERT_TRUE(ParseMountLine({lines[0].data(), lines[0].size()}, &kept));
    ASSERT_TRUE(ParseMountLine({lines[1].data(), lines[1].size()}, &newcomer));
    from.used = 0;
    VolumeIdentity original;
    KeepIdentity(kept, &from, &original);
    for (const std::size_t room : {original.length + 1, original.length, original.length - 1,
                                   point.size(), std::size_t{0}}) {
      SCOPED_TRACE(std::to_string(original.whole_length) + " bytes copied into room for " +
                   std::to_string(room));
      to.used = kIdentityPoolSize - room;
      VolumeIdentity copy;
      CopyIdentity(from, original, &to, &copy);
      EXPECT_EQ(copy.length, room < original.length ? room : original.length);
      EXPECT_EQ(MountPointOf(to, copy), room >= point.size() ? point : "");
      EXPECT_TRUE(HasIdentity(kept, to, copy));
      EXPECT_FALSE(HasIdentity(newcomer, to, copy));
    }
  }
}

}  // namespace
