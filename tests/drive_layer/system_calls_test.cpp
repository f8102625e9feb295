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
  const std::size_t last = DirectoryRecords({".", "sda", ".."}).size();
  const auto last_length = static_cast<unsigned short>(DirectoryRecords({"sr0"}).size());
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
      // The kernel's records are 8-byte aligned: the least a record can overrun is 8 bytes.
      {"the last record 8 bytes past the read",
       WithLength(listing, last, last_length + 8),
       KeepAll,
       0,
       -EIO,
       {"sda"}},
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

// Whole records up to the room each read offers, as getdents64 gives them; the room is noted.
std::size_t room_offered;

ssize_t ServeWholeRecords(int, void *buffer, std::size_t size) {
  room_offered = size;
  std::size_t length = 0;
  while (length < served.size()) {
    unsigned short record;
    std::memcpy(&record, served.data() + length + offsetof(dirent64, d_reclen), sizeof record);
    if (length + record > size) {
      break;
    }
    length += record;
  }
  std::memcpy(buffer, served.data(), length);
  served.erase(0, length);
  return static_cast<ssize_t>(length);
}

// Names of as many records of 32 bytes as fill bytes.
std::vector<std::string> NamesFilling(std::size_t bytes) {
  const std::size_t record = 32;
  const std::string name(record - offsetof(dirent64, d_name) - 2, 'n');  // and a digit
  std::vector<std::string> names;
  for (std::size_t i = 0; i < bytes / record; ++i) {
    names.push_back(name + std::to_string(i % 10));
  }
  return names;
}

// A listing whose records end exactly at the end of the room a read has, or run on by one
// record into a second read, is read whole, every name once.
TEST(ForEachDirectoryEntry, RecordsAtTheEndOfTheReadsRoom) {
  DriveSystem system = FixtureSystem("/nonexistent", "/nonexistent");
  system.read_directory = ServeWholeRecords;
  SelectSystem(&system);
  served.clear();
  std::vector<std::string> names;
  ASSERT_EQ(ForEachDirectoryEntry(3, KeepAll, &names), 0);  // learns the room
  ASSERT_EQ(room_offered % 32, 0u);
  // With a short record first, the room's last record does not fit it: the first read ends
  // short of the room, and the listing is not over.
  for (const std::string first : {"", "abcd"}) {
    for (const std::size_t bytes : {room_offered, room_offered + 32, 2 * room_offered}) {
      std::vector<std::string> expected = NamesFilling(bytes);
      if (!first.empty()) {
        expected.insert(expected.begin(), first);
      }
      served = DirectoryRecords(expected);
      names.clear();
      EXPECT_EQ(ForEachDirectoryEntry(3, KeepAll, &names), 0)
          << first << " then " << bytes << " bytes";
      EXPECT_EQ(names, expected) << first << " then " << bytes << " bytes";
    }
  }
  SelectSystem(nullptr);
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
