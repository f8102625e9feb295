// Folder listings read through the drive system, from records served as getdents64 gives them
// or mangled as no kernel would.
#include "system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "fixture_system.h"

namespace {

std::string served;
int reads_interrupted;
bool served_once;

ssize_t Serve(int, void *buffer, std::size_t size) {
  if (reads_interrupted > 0) {
    --reads_interrupted;
    errno = EINTR;
    return -1;
  }
  if (served_once) {
    return 0;
  }
  served_once = true;
  const std::size_t length = served.size() < size ? served.size() : size;
  std::memcpy(buffer, served.data(), length);
  return static_cast<ssize_t>(length);
}

ssize_t FailWithEio(int, void *, std::size_t) {
  errno = EIO;
  return -1;
}

bool KeepAll(const char *name, void *context) {
  static_cast<std::vector<std::string> *>(context)->push_back(name);
  return true;
}

bool KeepFirst(const char *name, void *context) {
  static_cast<std::vector<std::string> *>(context)->push_back(name);
  return false;
}

// Sets the length of the record that starts at offset at.
std::string WithLength(std::string records, std::size_t at, unsigned short length) {
  std::memcpy(&records[at + offsetof(dirent64, d_reclen)], &length, sizeof length);
  return records;
}

TEST(ForEachDirectoryEntry, HandsOverNamesOfRecordsThatHoldTogether) {
  const std::string listing = DirectoryRecords({".", "sda", "..", "sr0"});
  const std::size_t second = DirectoryRecords({"."}).size();
  const std::string no_nul = [&] {
    std::string records = DirectoryRecords({"sda"});
    records.replace(offsetof(dirent64, d_name), records.size() - offsetof(dirent64, d_name),
                    records.size() - offsetof(dirent64, d_name), 'x');
    return records;
  }();
  const struct {
    const char *name;
    std::string records;
    DirectoryVisitor visit;
    int interruptions;
    int result;
    std::vector<std::string> names;
  } cases[] = {
      {"a listing", listing, KeepAll, 0, 0, {"sda", "sr0"}},
      {"interrupted reads", listing, KeepAll, 3, 0, {"sda", "sr0"}},
      {"a visitor that stops", listing, KeepFirst, 0, 0, {"sda"}},
      {"an empty folder", "", KeepAll, 0, 0, {}},
      {"a record of no length", WithLength(listing, second, 0), KeepAll, 0, -EIO, {}},
      {"a record shorter than its header", WithLength(listing, second, 8), KeepAll, 0, -EIO, {}},
      {"a record with no room for a name",
       WithLength(listing, second, offsetof(dirent64, d_name)),
       KeepAll,
       0,
       -EIO,
       {}},
      {"a record past the read", WithLength(listing, second, 4000), KeepAll, 0, -EIO, {}},
      {"a read that ends inside a header",
       listing.substr(0, listing.size() - 20),
       KeepAll,
       0,
       -EIO,
       {"sda"}},
      {"a name without its end", no_nul, KeepAll, 0, -EIO, {}},
  };
  for (const auto &c : cases) {
    DriveSystem system = FixtureSystem("/nonexistent", "/nonexistent");
    system.read_directory = Serve;
    SelectSystem(&system);
    served = c.records;
    served_once = false;
    reads_interrupted = c.interruptions;
    std::vector<std::string> names;
    EXPECT_EQ(ForEachDirectoryEntry(3, c.visit, &names), c.result) << c.name;
    EXPECT_EQ(names, c.names) << c.name;
    SelectSystem(nullptr);
  }
}

TEST(ForEachDirectoryEntry, ReportsAFailedRead) {
  DriveSystem system = FixtureSystem("/nonexistent", "/nonexistent");
  system.read_directory = FailWithEio;
  SelectSystem(&system);
  std::vector<std::string> names;
  EXPECT_EQ(ForEachDirectoryEntry(3, KeepAll, &names), -EIO);
  EXPECT_TRUE(names.empty());
  SelectSystem(nullptr);
}

}  // namespace
