// Writes the families' marks for the mount table fuzzer, made from the markers' table: a
// libFuzzer dictionary of each marker's folder and the types its family mounts there, and
// seed tables (each with the fuzzer's four bytes of plan first) of a desktop whose disks sit
// at the families' folders, with each family's marks and with each marker alone, so that the
// fuzzer starts from tables on both sides of every family's count. The kernel interfaces that
// tell another system's tree join the dictionary, with a seed of such a tree.
// Usage: mount_table_marks DICTIONARY SEEDS_FOLDER
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/host_trees.h"
#include "rules/locations.h"

namespace {

// A mount point the marker reaches.
std::string PointAt(const FamilyMarker &marker) {
  std::string point(marker.mount_point);
  return marker.reach == Reach::kChild  ? point + "com.android.runtime"
         : marker.reach == Reach::kTree ? point + "/emulated"
                                        : point;
}

int next_id = 100;

std::string Line(const std::string &device, const std::string &point, std::string_view type) {
  ++next_id;
  return std::to_string(next_id) + " 21 " + device + " / " + point + " rw,relatime - " +
         std::string(type) + " src rw\n";
}

std::string Desktop() {
  std::string table = "21 1 254:0 / / rw,relatime - ext4 /dev/dm-0 rw\n";
  const char *const disks[][3] = {{"8:1", "/data", "ext4"},    {"8:2", "/mnt/data", "ext4"},
                                  {"8:3", "/storage", "ext4"}, {"8:4", "/vendor", "ext4"},
                                  {"8:6", "/local", "xfs"},    {"8:7", "/mnt/disks", "ext4"},
                                  {"8:8", "/writable", "ext4"}};
  for (const auto &disk : disks) {
    table += Line(disk[0], disk[1], disk[2]);
  }
  return table;
}

// A dictionary entry: the text quoted, with quotes and backslashes escaped.
std::string Entry(std::string_view text) {
  std::string entry = "\"";
  for (const char c : text) {
    entry += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  }
  return entry + "\"\n";
}

bool WriteFile(const std::string &path, const std::string &text) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// The plan's four bytes: a buffer of 4,096 bytes, short reads, no failure, no interruption.
const std::string kPlan("\xff\x03\x00\x00", 4);

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DICTIONARY SEEDS_FOLDER\n", argv[0]);
    return 2;
  }
  std::string dictionary;
  std::set<std::string> entries;
  const auto add = [&](const std::string &text) {
    if (entries.insert(text).second) {
      dictionary += Entry(text);
    }
  };
  const std::string seeds = argv[2];
  bool written = true;
  for (const FamilyMarker &marker : kFamilyMarkers) {
    add(std::string(marker.mount_point));
    add(" " + PointAt(marker) + " ");
    for (const std::string_view type : marker.fs_types) {
      if (!type.empty()) {
        add(" - " + std::string(type) + " ");
      }
    }
  }
  for (const ListedFamily &family : kFamilies) {
    if (family.family == Family::kEveryMachine) {
      continue;
    }
    // Every marker of the family, in each type its row names, after the desktop's disks.
    std::string table = Desktop();
    int minor = 0;
    for (const FamilyMarker &marker : kFamilyMarkers) {
      for (const std::string_view type : marker.fs_types) {
        if (marker.family == family.family && !type.empty()) {
          table += Line("0:" + std::to_string(200 + minor++), PointAt(marker), type);
        }
      }
    }
    std::string name(family.name);
    for (char &c : name) {
      c = c == ' ' ? '-' : c;
    }
    written = WriteFile(seeds + "/family-" + name, kPlan + table) && written;
  }
  // Each marker alone, as a tmpfs, on the desktop.
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    std::string table = Desktop();
    table += Line("0:90", PointAt(kFamilyMarkers[i]), "tmpfs");
    written = WriteFile(seeds + "/marker-" + std::to_string(i), kPlan + table) && written;
  }
  // Another system's tree at /host, with a RAM disk below it listed before its kernel's
  // interfaces and a data disk after them.
  std::string tree = Desktop() + Line("8:32", "/host", "ext4") + Line("0:91", "/host/run", "tmpfs");
  for (const HostTreeInterface &interface : kHostTreeInterfaces) {
    add(std::string(interface.folder));
    add(" - " + std::string(interface.fs_type) + " ");
    tree += Line("0:92", "/host" + std::string(interface.folder), interface.fs_type);
  }
  tree += Line("8:33", "/host/media/disk", "ext4");
  written = WriteFile(seeds + "/host-tree", kPlan + tree) && written;
  return WriteFile(argv[1], dictionary) && written ? 0 : 1;
}
