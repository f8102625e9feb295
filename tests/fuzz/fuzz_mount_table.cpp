// Fuzzes the table reader, the parser and the letter rules together, through the drive system
// seam: the input's first bytes choose the reader's buffer size and how the system's reads
// behave (short reads, interruptions, an error part-way), the rest is the table. The scan's
// letters are then checked against the re-check's view of the same table: every letter the
// scan gives, the re-check must find mounted.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "drive_letters.h"
#include "entry_points.h"
#include "mount_table_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// How the fake system's reads of the table behave, from the input's first bytes.
struct ReadPlan {
  const std::uint8_t *table;
  std::size_t size;
  std::size_t position;
  unsigned calls;     // reads since the last seek
  unsigned chunk;     // a seed for each read's length
  unsigned failing;   // the read that fails with EIO (0: none)
  bool interrupting;  // every third read is interrupted by a signal first
  bool interrupted;   // the read now pending was interrupted
};

ReadPlan plan;

ssize_t PlannedRead(int, void *buffer, std::size_t size) {
  if (plan.interrupting && plan.calls % 3 == 2 && !plan.interrupted) {
    plan.interrupted = true;
    errno = EINTR;
    return -1;
  }
  plan.interrupted = false;
  ++plan.calls;
  if (plan.failing != 0 && plan.calls == plan.failing) {
    errno = EIO;
    return -1;
  }
  // Short reads of varying lengths, never more than asked or than is left.
  std::size_t length = 1 + (plan.chunk * plan.calls * 2654435761u) % 509;
  length = length < size ? length : size;
  const std::size_t left = plan.size - plan.position;
  length = length < left ? length : left;
  std::memcpy(buffer, plan.table + plan.position, length);
  plan.position += length;
  return static_cast<ssize_t>(length);
}

off_t PlannedSeek(int, off_t offset, int whence) {
  Check(offset == 0 && whence == SEEK_SET);
  plan.position = 0;
  plan.calls = 0;
  return 0;
}

bool Within(std::string_view view, const char *begin, const char *end) {
  return view.empty() || (view.data() >= begin && view.data() + view.size() <= end);
}

// The lines handed over as cut: exactly those of the table longer than the reader's buffer,
// their newlines not counted.
unsigned cut_lines;

// How many lines of a table are longer than size bytes.
unsigned LinesLongerThan(const std::uint8_t *table, std::size_t length, std::size_t size) {
  unsigned count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || table[i] == '\n') {
      count += i - start > size;
      start = i + 1;
    }
  }
  return count;
}

// Each line handed over: one said to hold no escape holds no backslash, and parsing it as the
// reader says gives what parsing it alone with a search for escapes
// gives; the parser keeps every field inside the line; and the scan takes it.
void ScanLine(const MountLine &line, void *context) {
  cut_lines += line.end == LineEnd::kCut;
  Check(line.escaped || std::memchr(line.text, '\\', line.length) == nullptr);
  char searched[4096];
  char as_told[4096];
  const std::size_t length = line.length;
  if (length <= sizeof searched) {
    std::memcpy(searched, line.text, length);
    std::memcpy(as_told, line.text, length);
    MountEntry mount;
    MountEntry told;
    const bool parsed = ParseMountLine({searched, length, line.end, true}, &mount);
    Check(ParseMountLine({as_told, length, line.end, line.escaped}, &told) == parsed);
    if (parsed) {
      const std::string_view fields[] = {
          mount.root,    mount.mount_point, mount.mount_options, mount.optional_fields,
          mount.fs_type, mount.source,      mount.super_options};
      const std::string_view told_fields[] = {
          told.root,    told.mount_point, told.mount_options, told.optional_fields,
          told.fs_type, told.source,      told.super_options};
      for (std::size_t i = 0; i < std::size(fields); ++i) {
        Check(Within(fields[i], searched, searched + length));
        Check(fields[i] == told_fields[i]);
      }
    }
  }
  ScanMountLine(line, static_cast<VolumeScan *>(context));
}

struct Recheck {
  const DriveLetters *letters;
  bool mounted[kDriveLetterCount];
};

void RecheckLine(const MountLine &line, void *context) {
  Recheck *recheck = static_cast<Recheck *>(context);
  MarkLettersShown(line, *recheck->letters, recheck->mounted);
}

// The length of the longest line of a table.
std::size_t LongestLine(const std::uint8_t *table, std::size_t size) {
  std::size_t longest = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || table[i] == '\n') {
      longest = i - start > longest ? i - start : longest;
      start = i + 1;
    }
  }
  return longest;
}

bool SameLetters(const DriveLetters &a, const DriveLetters &b) {
  if (a.mask != b.mask || a.drive_mask != b.drive_mask) {
    return false;
  }
  for (int i = 0; i < kDriveLetterCount; ++i) {
    const Volume &x = a.of[i].volume;
    const Volume &y = b.of[i].volume;
    const VolumeIdentity &x_identity = a.of[i].identity;
    const VolumeIdentity &y_identity = b.of[i].identity;
    if ((a.mask >> i & 1u) != 0 &&
        (x.major != y.major || x.minor != y.minor || x.kind != y.kind ||
         x.automount_id != y.automount_id || std::strcmp(x.device_name, y.device_name) != 0 ||
         x.pool.length != y.pool.length || x.pool.digest != y.pool.digest ||
         x_identity.length != y_identity.length ||
         x_identity.whole_length != y_identity.whole_length ||
         x_identity.digest != y_identity.digest ||
         std::memcmp(a.identities.text + x_identity.start, b.identities.text + y_identity.start,
                     x_identity.length) != 0 ||
         MountPointOfLetter(a, i) != MountPointOfLetter(b, i))) {
      return false;
    }
  }
  return true;
}

// The system's open, as the C library's: -1, with errno saying why.
int NoFile(const char *, int) {
  errno = ENOENT;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  static char buffer[1 << 16];
  const std::size_t buffer_size = 16 + data[0] * 16u;
  plan = ReadPlan{data + 4, size - 4, 0, 0, data[1] + 1u, data[2], (data[3] & 1) != 0, false};

  // No sysfs: what the end of a scan looks up there is absent.
  DriveSystem system{};
  system.sys_root = "/nonexistent/sys";
  system.open = NoFile;
  system.read = PlannedRead;
  system.lseek = PlannedSeek;
  UseDriveSystem(&system);

  VolumeScan scan;
  cut_lines = 0;
  if (ForEachMountLineIn(3, buffer, buffer_size, ScanLine, &scan) != 0) {
    Check(plan.failing != 0);
    return 0;
  }
  Check(cut_lines == LinesLongerThan(plan.table, plan.size, buffer_size));
  FinishScan(&scan);
  static DriveLetters letters;
  LettersOfScan(scan, &letters);
  Check((letters.mask >> kDriveLetterCount) == 0);
  Check(((letters.mask >> 2 & 1u) != 0) == scan.has_root);

  Recheck recheck{&letters, {}};
  Check(ForEachMountLineIn(3, buffer, buffer_size, RecheckLine, &recheck) == 0);
  for (int i = 0; i < kDriveLetterCount; ++i) {
    Check((letters.mask >> i & 1u) == 0 || recheck.mounted[i]);
  }

  // The program scans through ScanMountTable, which parses every line into one entry: it gives
  // the letters a new entry for each line gives, when no line was cut by the smaller buffer.
  if (LongestLine(plan.table, plan.size) + 1 < buffer_size) {
    static VolumeScan whole;
    StartScan(&whole);
    if (ScanMountTable(3, &whole) != 0) {
      Check(plan.failing != 0);
      return 0;
    }
    static DriveLetters whole_letters;
    LettersOfScan(whole, &whole_letters);
    Check(SameLetters(letters, whole_letters));
  }
  return 0;
}
