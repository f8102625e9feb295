#include "mount_table_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture_system.h"

namespace {

struct ParseCase {
  const char *name;
  std::string line;
  MountEntry expected;
};

void PrintTo(const ParseCase &c, std::ostream *os) {
  *os << c.name;
}

const std::vector<ParseCase> kParseCases = {
    {"Plain",
     "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard",
     {28, 1, 254, 0, "/", "/", "rw,relatime", "", "ext4", "/dev/vda", "rw,discard"}},
    {"OptionalFields",
     "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue",
     {36, 35, 98, 0, "/mnt1", "/mnt2", "rw,noatime", "master:1 shared:7", "ext3", "/dev/root",
      "rw,errors=continue"}},
    {"EscapedNames",
     "40 28 0:50 /a\\134b /mnt/with\\040space\\011tab\\012newline rw - tmpfs my\\040ram rw",
     {40, 28, 0, 50, "/a\\b", "/mnt/with space\ttab\nnewline", "rw", "", "tmpfs", "my ram", "rw"}},
    {"EscapeAtTheEnd",
     "41 28 0:51 / /mnt/x\\040 rw - tmpfs none rw",
     {41, 28, 0, 51, "/", "/mnt/x ", "rw", "", "tmpfs", "none", "rw"}},
    {"BackslashWithoutOctalStays",
     "42 28 0:52 / /mnt/a\\b\\08\\0 rw - tmpfs none rw",
     {42, 28, 0, 52, "/", "/mnt/a\\b\\08\\0", "rw", "", "tmpfs", "none", "rw"}},
    {"EmptySource",
     "43 28 0:53 / /mnt/e rw - tmpfs  rw,size=4k",
     {43, 28, 0, 53, "/", "/mnt/e", "rw", "", "tmpfs", "", "rw,size=4k"}},
    {"EmptySuperOptions",
     "44 28 0:54 / /mnt/f rw - fuse.sshfs host:/dir ",
     {44, 28, 0, 54, "/", "/mnt/f", "rw", "", "fuse.sshfs", "host:/dir", ""}},
    {"DashInsideAField",
     "45 28 0:55 /- /mnt/- rw - tmpfs - rw",
     {45, 28, 0, 55, "/-", "/mnt/-", "rw", "", "tmpfs", "-", "rw"}},
    {"DashEndingAnOptionalField",
     "46 28 0:56 / /mnt/g rw tag- -tag - tmpfs none rw",
     {46, 28, 0, 56, "/", "/mnt/g", "rw", "tag- -tag", "tmpfs", "none", "rw"}},
    {"LargeNumbers",
     "4294967295 123456789 259:1048575 / /big rw - xfs /dev/nvme0n1p1 rw",
     {4294967295, 123456789, 259, 1048575, "/", "/big", "rw", "", "xfs", "/dev/nvme0n1p1", "rw"}},
};

void ExpectSameEntry(const MountEntry &actual, const MountEntry &expected) {
  EXPECT_EQ(actual.mount_id, expected.mount_id);
  EXPECT_EQ(actual.parent_id, expected.parent_id);
  EXPECT_EQ(actual.major, expected.major);
  EXPECT_EQ(actual.minor, expected.minor);
  EXPECT_EQ(actual.root, expected.root);
  EXPECT_EQ(actual.mount_point, expected.mount_point);
  EXPECT_EQ(actual.mount_options, expected.mount_options);
  EXPECT_EQ(actual.optional_fields, expected.optional_fields);
  EXPECT_EQ(actual.fs_type, expected.fs_type);
  EXPECT_EQ(actual.source, expected.source);
  EXPECT_EQ(actual.super_options, expected.super_options);
}

class ParseMountLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseMountLineTest, ReadsEveryField) {
  std::string line = GetParam().line;
  MountEntry entry{};
  ASSERT_TRUE(ParseMountLine({line.data(), line.size()}, &entry));
  ExpectSameEntry(entry, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseMountLineTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase> &info) {
                           return std::string(info.param.name);
                         });

// The reader's lines lie in its buffer, followed by the next line. Each line, whole or cut,
// parses there as it does alone: no search runs past the line's end into what follows it.
TEST(ParseMountLine, ALineInTheBufferParsesAsOneAlone) {
  std::vector<std::string> lines = {"28",
                                    "28 1 254:0",
                                    "28 1 254:0 /x",
                                    "28 1 254:0 / /m",
                                    "28 1 254:0 / /m rw",
                                    "28 1 254:0 / /m rw x-",
                                    "28 1 254:0 / /m rw -",
                                    "28 1 254:0 / /m rw - t"};
  for (const ParseCase &c : kParseCases) {
    lines.push_back(c.line);
  }
  for (const std::string &line : lines) {
    for (const char *next : {"\n29 1 0:9 / /n rw shared:1 - tmpfs none rw", ""}) {
      for (const LineEnd end : {LineEnd::kWhole, LineEnd::kCut}) {
        SCOPED_TRACE(line + " then \"" + next + '"');
        std::string alone = line;
        std::string buffer = line + next;
        const MountLine alone_line{alone.data(), alone.size(), end};
        const MountLine buffered_line{buffer.data(), line.size(), end};
        // The head alone, which the scan often decides from, and where the rest starts.
        MountEntry expected{};
        MountEntry entry{};
        const bool head = ParseMountHead(alone_line, &expected);
        ASSERT_EQ(ParseMountHead(buffered_line, &entry), head);
        if (head) {
          EXPECT_EQ(entry.root, expected.root);
          EXPECT_EQ(entry.mount_point, expected.mount_point);
          EXPECT_EQ(entry.root_start, expected.root_start);
          EXPECT_EQ(entry.tail_start, expected.tail_start);
          EXPECT_EQ(FilesystemFieldsStart(buffered_line, entry),
                    FilesystemFieldsStart(alone_line, expected));
        }
        // The whole line, from new copies: parsing decodes in place.
        alone = line;
        buffer = line + next;
        expected = entry = MountEntry{};
        const bool parsed = ParseMountLine({alone.data(), alone.size(), end}, &expected);
        ASSERT_EQ(ParseMountLine({buffer.data(), line.size(), end}, &entry), parsed);
        if (parsed) {
          ExpectSameEntry(entry, expected);
        }
      }
    }
  }
}

class MalformedLineTest : public testing::TestWithParam<std::string> {};

TEST_P(MalformedLineTest, IsRejected) {
  std::string line = GetParam();
  MountEntry entry{};
  EXPECT_FALSE(ParseMountLine({line.data(), line.size()}, &entry)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLineTest,
    testing::Values("", " ", "28", "28 1 254:0 / / rw", "28 1 254:0 / / rw shared:1",
                    "28 1 254:0 / / rw - ext4", "28 1 254:0 / / rw - ext4 /dev/vda",
                    "x 1 254:0 / / rw - ext4 /dev/vda rw", "28 -1 254:0 / / rw - ext4 /dev/vda rw",
                    "28 1 2540 / / rw - ext4 /dev/vda rw", "28 1 254: / / rw - ext4 /dev/vda rw",
                    "28 1 :0 / / rw - ext4 /dev/vda rw", "28 1 254:0x / / rw - ext4 /dev/vda rw",
                    "28 1 9999999999:0 / / rw - ext4 /dev/vda rw",
                    "4294967296 1 254:0 / / rw - ext4 /dev/vda rw",
                    "28  1 254:0 / / rw - ext4 /dev/vda rw",
                    // A fifth field before the root: a number, or a word.
                    "36 1 8:1 5 / /data rw - ext4 /dev/sda1 rw",
                    "36 1 8:1 extra / /data rw - ext4 /dev/sda1 rw"));

// Numbers are read several digits at a time: every length up to the ten digits of 32 bits, in
// each numeric field, and near the line's end where fewer bytes are left than are read at once.
TEST(ReadMountNumbers, ReadsNumbersOfEveryLength) {
  const std::string digits = "4294967295";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    const std::string number = digits.substr(0, length);
    const unsigned long value = std::stoul(number);
    for (int field = 0; field < 4; ++field) {
      std::string fields[4] = {"7", "8", "9", "10"};
      fields[field] = number;
      const struct {
        const char *rest;
        const char *mount_point;
      } ends[] = {{" / /m rw - t s o", "/m"}, {" / /", "/"}};
      for (const auto &end : ends) {
        std::string line =
            fields[0] + " " + fields[1] + " " + fields[2] + ":" + fields[3] + end.rest;
        MountEntry entry{};
        ASSERT_TRUE(ParseMountHead({line.data(), line.size()}, &entry)) << line;
        ASSERT_TRUE(ReadMountNumbers({line.data(), line.size()}, &entry)) << line;
        const unsigned long read[4] = {entry.mount_id, entry.parent_id, entry.major, entry.minor};
        EXPECT_EQ(read[field], value) << line;
        unsigned major = 0;
        ASSERT_TRUE(ReadMountMajor({line.data(), line.size()}, entry, &major)) << line;
        EXPECT_EQ(major, entry.major) << line;
        EXPECT_EQ(entry.mount_point, end.mount_point) << line;
      }
      // A byte that ends the digits but is not the field's separator, and one digit more (too
      // many past ten digits or 32 bits).
      for (const std::string &wrong : {number + "x", number + "/", number + "5", "x" + number}) {
        fields[field] = wrong;
        std::string line =
            fields[0] + " " + fields[1] + " " + fields[2] + ":" + fields[3] + " / /m rw - t s o";
        MountEntry entry{};
        const bool a_number = wrong.find_first_not_of("0123456789") == std::string::npos &&
                              wrong.size() <= digits.size() && std::stoull(wrong) <= 0xFFFFFFFFu;
        // The head finds the fields whatever they hold; reading the numbers tells, and so does
        // reading the major alone when the major is the one that is wrong.
        ASSERT_TRUE(ParseMountHead({line.data(), line.size()}, &entry)) << line;
        EXPECT_EQ(ReadMountNumbers({line.data(), line.size()}, &entry), a_number) << line;
        unsigned major = 0;
        if (field == 2) {
          EXPECT_EQ(ReadMountMajor({line.data(), line.size()}, entry, &major), a_number) << line;
        }
      }
    }
  }
}

// Unescaping stays within the text it is given, even when the bytes after it would complete
// an escape; only three octal digits make one.
TEST(UnescapeInPlace, DecodesOnlyWholeOctalEscapesWithinTheText) {
  const struct {
    const char *buffer;  // the text, then bytes past its end
    std::size_t length;
    const char *decoded;
  } cases[] = {
      {"a\\0407", 4, "a\\04"},  // the text ends one digit short of an escape
      {"a\\0407", 5, "a "},
      {"\\134\\040x", 9, "\\ x"},
      {"\\189\\777", 8, "\\189\xff"},  // 8 and 9 are no octal digits
      {"x\\", 2, "x\\"},
      {"\\0", 2, "\\0"},
  };
  for (const auto &c : cases) {
    std::string buffer = c.buffer;
    EXPECT_EQ(UnescapeInPlace(buffer.data(), c.length), c.decoded) << c.buffer;
  }
}

TEST(EscapedEquals, ComparesTheDecodedText) {
  EXPECT_TRUE(EscapedEquals("/my\\040vol", "/my vol"));
  EXPECT_TRUE(EscapedEquals("/@", "/@"));
  EXPECT_TRUE(EscapedEquals("", ""));
  EXPECT_TRUE(EscapedEquals("\\04", "\\04"));  // no escape: compared as it stands
  EXPECT_FALSE(EscapedEquals("/my\\040vol", "/my\\040vol"));
  EXPECT_FALSE(EscapedEquals("/a", "/ab"));
  EXPECT_FALSE(EscapedEquals("/ab", "/a"));
  EXPECT_FALSE(EscapedEquals("/a\\040", "/a"));
}

// A line cut at the reader's buffer keeps the whole fields before the cut.
TEST(ParseMountLine, ACutLineKeepsTheFieldsThatFit) {
  std::string line = "36 1 8:3 / / rw - ext4 /dev/sda3 rw,lowerdir=/a:/b:/c";
  MountEntry entry{};
  ASSERT_TRUE(ParseMountLine({line.data(), line.size() - 3, LineEnd::kCut}, &entry));
  EXPECT_EQ(entry.mount_point, "/");
  EXPECT_EQ(entry.fs_type, "ext4");
  EXPECT_EQ(entry.source, "/dev/sda3");
  EXPECT_EQ(entry.super_options, "");

  // Cut before its type is read whole, a line still has its head, but tells no mount.
  line = "37 1 0:44 / /mnt/x\\040y rw shared:1 shared:2 shared:3";
  ASSERT_TRUE(ParseMountHead({line.data(), line.size() - 2, LineEnd::kCut}, &entry));
  ASSERT_TRUE(ReadMountNumbers({line.data(), line.size() - 2}, &entry));
  EXPECT_EQ(entry.major, 0u);
  EXPECT_EQ(entry.minor, 44u);
  EXPECT_EQ(entry.mount_point, "/mnt/x y");
  line = "37 1 0:44 / /mnt/x\\040y rw shared:1 shared:2 shared:3";
  EXPECT_FALSE(ParseMountLine({line.data(), line.size() - 2, LineEnd::kCut}, &entry));
  line = "37 1 0:44 / /mnt/x rw - tmpfs";
  EXPECT_FALSE(ParseMountLine({line.data(), line.size() - 2, LineEnd::kCut}, &entry));
  line = "37 1 0:44 / /mnt/x rw - tmpfs tmp";
  ASSERT_TRUE(ParseMountLine({line.data(), line.size() - 1, LineEnd::kCut}, &entry));
  EXPECT_EQ(entry.fs_type, "tmpfs");
  EXPECT_EQ(entry.source, "");

  line = "38 1 0:44 / /mnt/long-name-cut-here";
  EXPECT_FALSE(ParseMountLine({line.data(), line.size() - 4, LineEnd::kCut}, &entry));
  // The same text as a whole line lacks its fields: rejected.
  line = "37 1 0:44 / /mnt/x rw shared:1";
  EXPECT_FALSE(ParseMountLine({line.data(), line.size()}, &entry));
}

// Writes text to a file and returns every line ForEachMountLine hands over. Each must say that
// it may hold an escape exactly when it holds a backslash: a line marked plain is not searched
// for escapes, and one marked wrongly escaped costs a search.
std::vector<std::string> LinesOf(const std::string &text) {
  char path[] = "/tmp/mount-table-test-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::vector<std::string> lines;
  EXPECT_EQ(
      ForEachMountLine(
          fd,
          [](const MountLine &line, void *context) {
            auto *lines = static_cast<std::vector<std::string> *>(context);
            const std::string text(line.text, line.length);
            EXPECT_EQ(line.escaped, text.find('\\') != std::string::npos) << text;
            lines->emplace_back(line.end == LineEnd::kCut
                                    ? "cut:" + std::to_string(line.length) + ":" + text.substr(0, 8)
                                    : text);
          },
          &lines),
      0);
  close(fd);
  std::remove(path);
  return lines;
}

TEST(ForEachMountLine, HandsOverEveryLineFromTheStart) {
  EXPECT_EQ(LinesOf("a\nbb\n\nccc\n"), (std::vector<std::string>{"a", "bb", "", "ccc"}));
  EXPECT_EQ(LinesOf("a\nlast without newline"),
            (std::vector<std::string>{"a", "last without newline"}));
  EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
}

TEST(ForEachMountLine, LinesAcrossReadBoundariesArriveWhole) {
  // 3,000 lines of 100 bytes cross the reader's buffer edge many times; some hold a backslash,
  // at their start, their end or between, and runs of them follow each other.
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i);
    line.resize(99, 'x');
    if (i % 7 == 0 || i % 11 == 0) {
      line[static_cast<std::size_t>(i) % 99] = '\\';
    }
    expected.push_back(line);
    text += line + "\n";
  }
  EXPECT_EQ(LinesOf(text), expected);
}

TEST(ForEachMountLine, HandsOverTheStartOfALineTooLongForTheBufferAndGoesOn) {
  const std::string huge = "start..." + std::string(200000, 'y');
  const std::string cut = "cut:65536:start...";
  EXPECT_EQ(LinesOf("first\n" + huge + "\nafter\n"),
            (std::vector<std::string>{"first", cut, "after"}));
  EXPECT_EQ(LinesOf("first\n" + huge), (std::vector<std::string>{"first", cut}));
  // A line that starts part-way through the buffer is cut at the buffer's end all the same.
  const std::string lead(40000, 'l');
  EXPECT_EQ(LinesOf(lead + "\n" + huge + "\n"), (std::vector<std::string>{lead, cut}));
  // A backslash in the cut part, or past it in the part skipped, and one in a last line.
  const std::string escaped_cut = "start..." + std::string(1000, 'y') + "\\" + huge;
  EXPECT_EQ(LinesOf(escaped_cut + "\nafter\\\n"), (std::vector<std::string>{cut, "after\\"}));
  EXPECT_EQ(LinesOf(huge + "\\\nlast\\"), (std::vector<std::string>{cut, "last\\"}));
}

// What users see: a line longer than 64 KiB, its newline not counted, loses what lies past.
TEST(ForEachMountLine, TheBufferHolds64KiB) {
  EXPECT_EQ(kMountLineSize, std::size_t{65536});
}

// A mount line of length bytes whose last field, "direct", is what a cut loses.
std::string AutomountLineOf(std::size_t length) {
  const std::string head = "36 1 0:44 / /mnt/";
  const std::string tail = " rw - autofs systemd-1 rw,direct";
  return head + std::string(length - head.size() - tail.size(), 'p') + tail;
}

// Each long line as its length and its last bytes, which a cut loses: a failure stays short.
std::vector<std::string> Shortened(std::vector<std::string> lines) {
  for (std::string &line : lines) {
    if (line.size() > 64) {
      line = std::to_string(line.size()) + " bytes ending \"" + line.substr(line.size() - 10) + '"';
    }
  }
  return lines;
}

// Lines one byte short of the buffer, as long as it and one byte longer, ending at a newline
// (which for the shortest is the buffer's last byte) or at the table's end. Behind a first line
// of each length given, each starts part-way into the buffer and is moved to its start before
// the read that finishes it.
TEST(ForEachMountLine, LinesAtTheBufferEdgesAreCutOnlyWhenLongerThanIt) {
  for (const std::size_t lead : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
    for (const std::size_t length : {kMountLineSize - 1, kMountLineSize, kMountLineSize + 1}) {
      for (const bool last : {false, true}) {
        const std::string line = AutomountLineOf(length);
        const std::string first = lead > 0 ? std::string(lead - 1, 'f') : "";
        std::vector<std::string> expected;
        if (lead > 0) {
          expected.push_back(first);
        }
        expected.push_back(length <= kMountLineSize
                               ? line
                               : "cut:" + std::to_string(kMountLineSize) + ":" + line.substr(0, 8));
        if (!last) {
          expected.push_back("after");
        }
        SCOPED_TRACE("a first line of " + std::to_string(lead) + " bytes, then one of " +
                     std::to_string(length) + (last ? " that ends the table" : ""));
        EXPECT_EQ(
            Shortened(LinesOf((lead > 0 ? first + "\n" : "") + line + (last ? "" : "\nafter\n"))),
            Shortened(expected));
      }
    }
  }
  // Whole, the line keeps its last field.
  std::string line = AutomountLineOf(kMountLineSize);
  MountEntry entry{};
  ASSERT_TRUE(ParseMountLine({line.data(), line.size()}, &entry));
  EXPECT_EQ(entry.super_options, "rw,direct");
}

// The table as a fake system's reads serve it, from where the last seek left: a line that
// fills a buffer of 16 bytes, then its newline, whose read fails once reads_before_failure
// have been served.
const std::string kFillingTable = std::string(16, 'x') + "\nnext\n";
std::size_t served;
int reads_before_failure;

ssize_t ServeThenFail(int, void *buffer, std::size_t size) {
  if (reads_before_failure-- == 0) {
    errno = EIO;
    return -1;
  }
  const std::size_t length = std::min(size, kFillingTable.size() - served);
  std::memcpy(buffer, kFillingTable.data() + served, length);
  served += length;
  return static_cast<ssize_t>(length);
}

// The read after a line as long as the buffer, which tells whether its newline follows, fails
// as any other read does: the line is not handed over as whole or cut.
TEST(ForEachMountLineIn, ReportsAFailedReadAfterALineThatFillsTheBuffer) {
  DriveSystem system = FixtureSystem("/nonexistent", "/nonexistent");
  system.read = ServeThenFail;
  system.lseek = [](int, off_t, int) {
    served = 0;
    return off_t{0};
  };
  SelectSystem(&system);
  for (const int reads : {0, 1, 100}) {
    reads_before_failure = reads;
    char buffer[16];
    std::vector<std::string> lines;
    const int result = ForEachMountLineIn(
        3, buffer, sizeof buffer,
        [](const MountLine &line, void *context) {
          static_cast<std::vector<std::string> *>(context)->emplace_back(line.text, line.length);
        },
        &lines);
    const bool fails = reads < 2;
    EXPECT_EQ(result, fails ? -EIO : 0) << reads;
    EXPECT_EQ(lines, fails ? std::vector<std::string>{}
                           : (std::vector<std::string>{std::string(16, 'x'), "next"}))
        << reads;
  }
  SelectSystem(nullptr);
}

TEST(ForEachMountLine, ReportsAReadError) {
  const int fd = dup(1);
  close(fd);
  EXPECT_NE(ForEachMountLine(
                fd, [](const MountLine &, void *) {}, nullptr),
            0);
}

}  // namespace
