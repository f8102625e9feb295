// Fuzzes the mount-table parser and the letter rules with any bytes as a table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mount_table.h"
#include "volume_scan.h"

namespace {

bool Within(std::string_view view, const char *begin, const char *end) {
  return view.empty() || (view.data() >= begin && view.data() + view.size() <= end);
}

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Calls visit(line, line_end) for each line of a copy of the input, which it may change.
template <typename Visit>
void ForEachLine(const std::uint8_t *data, std::size_t size, Visit visit) {
  std::vector<char> table(data, data + size);
  char *line = table.data();
  char *end = line + table.size();
  while (line < end) {
    char *newline = static_cast<char *>(std::memchr(line, '\n', end - line));
    char *line_end = newline != nullptr ? newline : end;
    visit(line, line_end);
    line = line_end + 1;
  }
}

// The letters from the scan that parses a line's tail only when its head leaves it wanted,
// as the drive layer scans the table.
DriveLetters LettersOfFilteredScan(const std::uint8_t *data, std::size_t size) {
  VolumeScan scan{};
  ForEachLine(data, size, [&scan](char *line, char *line_end) {
    ScanMountLine(line, line_end - line, LineEnd::kWhole, &scan);
  });
  return LettersOfScan(scan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  VolumeScan scan{};
  bool root_seen = false;
  ForEachLine(data, size, [&scan, &root_seen](char *line, char *line_end) {
    MountEntry mount;
    if (ParseMountLine(line, line_end - line, &mount)) {
      for (std::string_view field :
           {mount.root, mount.mount_point, mount.mount_options, mount.optional_fields,
            mount.fs_type, mount.source, mount.super_options}) {
        Check(Within(field, line, line_end));
      }
      root_seen = root_seen || mount.mount_point == "/";
      AddMountToScan(mount, RoleOfMount(mount), &scan);
    }
  });
  const DriveLetters letters = LettersOfScan(scan);
  Check((letters.mask >> kDriveLetterCount) == 0);
  Check(((letters.mask >> 2 & 1u) != 0) == root_seen);
  const DriveLetters filtered = LettersOfFilteredScan(data, size);
  Check(filtered.mask == letters.mask);
  for (int i = 0; i < kDriveLetterCount; ++i) {
    Check((letters.mask >> i & 1u) == 0 ||
          (SameFilesystem(filtered.volumes[i], letters.volumes[i]) &&
           filtered.volumes[i].kind == letters.volumes[i].kind));
  }
  return 0;
}
