// Parses a mount table with both the drive layer's parser and util-linux's libmount, and
// fails on any field where they differ. Usage: libmount_agreement [TABLE]
#include <libmount/libmount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mount_table_reader.h"

namespace {

int differences = 0;

void Compare(int line, const char *field, std::string_view ours, const char *theirs) {
  const std::string_view expected = theirs != nullptr ? theirs : "";
  if (ours != expected) {
    std::printf("line %d, %s: ours \"%.*s\", libmount \"%.*s\"\n", line, field,
                static_cast<int>(ours.size()), ours.data(), static_cast<int>(expected.size()),
                expected.data());
    ++differences;
  }
}

void CompareNumber(int line, const char *field, unsigned long long ours,
                   unsigned long long theirs) {
  if (ours != theirs) {
    std::printf("line %d, %s: ours %llu, libmount %llu\n", line, field, ours, theirs);
    ++differences;
  }
}

}  // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "/proc/self/mountinfo";
  // Read once, so that both parsers see the same bytes.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string table = text.str();
  char copy[] = "/tmp/libmount-agreement-XXXXXX";
  const int fd = mkstemp(copy);
  if (fd < 0 || write(fd, table.data(), table.size()) != static_cast<ssize_t>(table.size())) {
    std::perror("copy of the table");
    return 1;
  }
  close(fd);

  libmnt_table *theirs = mnt_new_table_from_file(copy);
  std::remove(copy);
  if (theirs == nullptr) {
    std::printf("libmount cannot parse %s\n", path);
    return 1;
  }
  libmnt_iter *iter = mnt_new_iter(MNT_ITER_FORWARD);

  std::istringstream lines(table);
  std::string line;
  int number = 0;
  int parsed = 0;
  while (std::getline(lines, line)) {
    ++number;
    MountEntry ours;
    if (!ParseMountLine({line.data(), line.size()}, &ours)) {
      std::printf("line %d: ours does not parse it\n", number);
      ++differences;
      continue;
    }
    ++parsed;
    libmnt_fs *fs = nullptr;
    if (mnt_table_next_fs(theirs, iter, &fs) != 0) {
      std::printf("line %d: libmount has no entry for it\n", number);
      ++differences;
      continue;
    }
    CompareNumber(number, "mount id", ours.mount_id, mnt_fs_get_id(fs));
    CompareNumber(number, "parent id", ours.parent_id, mnt_fs_get_parent_id(fs));
    CompareNumber(number, "device", makedev(ours.major, ours.minor), mnt_fs_get_devno(fs));
    Compare(number, "root", ours.root, mnt_fs_get_root(fs));
    Compare(number, "mount point", ours.mount_point, mnt_fs_get_target(fs));
    Compare(number, "mount options", ours.mount_options, mnt_fs_get_vfs_options(fs));
    Compare(number, "optional fields", ours.optional_fields, mnt_fs_get_optional_fields(fs));
    Compare(number, "type", ours.fs_type, mnt_fs_get_fstype(fs));
    Compare(number, "source", ours.source, mnt_fs_get_source(fs));
    Compare(number, "super options", ours.super_options, mnt_fs_get_fs_options(fs));
  }
  libmnt_fs *extra = nullptr;
  if (mnt_table_next_fs(theirs, iter, &extra) == 0) {
    std::printf("libmount has entries past the table's end\n");
    ++differences;
  }
  mnt_free_iter(iter);
  mnt_unref_table(theirs);
  std::printf("%d lines, %d parsed, %d differences\n", number, parsed, differences);
  return differences == 0 && parsed > 0 ? 0 : 1;
}
