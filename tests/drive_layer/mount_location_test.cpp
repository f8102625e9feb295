#include "mount_location.h"
#include "machinery_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/locations.h"

namespace {

// What a row's reach says about a mount point, read the plain way.
bool ReachMatches(const LocationRule &row, const std::string &mount_point) {
  const std::string path(row.path);
  const bool starts = mount_point.compare(0, path.size(), path) == 0;
  switch (row.reach) {
    case Reach::kFolder:
      return mount_point == path;
    case Reach::kTree:
      return starts && (mount_point.size() == path.size() || mount_point[path.size()] == '/');
    case Reach::kPrefix:
      return starts;
    case Reach::kChild:
      return starts && mount_point.find('/', path.size()) == std::string::npos;
  }
  return false;
}

// The longest matching row of each family, found by looking at every row.
Location EveryRowLocation(const std::string &mount_point) {
  Location location{};
  for (int family = 0; family < kFamilyCount; ++family) {
    std::size_t longest = 0;
    bool found = false;
    for (const LocationRule &row : kLocationRules) {
      const bool applies =
          row.family == Family::kEveryMachine || static_cast<int>(row.family) == family;
      if (applies && ReachMatches(row, mount_point) && (!found || row.path.size() > longest)) {
        found = true;
        longest = row.path.size();
        location.place[family] = row.place;
      }
    }
    if (!found && mount_point.size() > 1 && HasMachineryShape(mount_point)) {
      location.place[family] = Place::kMachinery;
    }
    // A user's place below a hidden folder is a program's own.
    const Place place = location.place[family];
    if ((place == Place::kUnmatched || place == Place::kUsers) &&
        mount_point.find("/.") != std::string::npos) {
      location.place[family] = Place::kState;
    }
  }
  return location;
}

// Mount points at, inside, beside and around every row, including ones that share a long
// start with a row (the search compares 16 bytes at a time) and bytes that sort first or last.
std::vector<std::string> MountPointsAroundTheRows() {
  std::vector<std::string> points = {"", "/", "/a", "/~", "/\x7f", "/\xff", "/0", "a/b"};
  const char *after[] = {
      "",   "/",    "/x", "x",        "-x", ".x", "/x/y",
      "_x", "\xff", "0",  "/a/b/c/d", "/.", "~",  "/0123456789abcdef0123456789abcdef"};
  for (const LocationRule &row : kLocationRules) {
    const std::string path(row.path);
    for (const char *text : after) {
      points.push_back(path + text);
    }
    points.push_back(path.substr(0, path.size() - 1));
    std::string changed = path;
    changed.back() = static_cast<char>(changed.back() + 1);
    points.push_back(changed);
    changed.back() = static_cast<char>(changed.back() - 2);
    points.push_back(changed + "/x");
  }
  return points;
}

void ExpectSameLocation(const Location &found, const Location &expected,
                        const std::string &mount_point) {
  for (int family = 0; family < kFamilyCount; ++family) {
    EXPECT_EQ(static_cast<int>(found.place[family]), static_cast<int>(expected.place[family]))
        << '"' << mount_point << "\" family " << family;
  }
}

TEST(LocationOf, FindsTheLongestMatchingRowOfEachFamily) {
  for (const std::string &mount_point : MountPointsAroundTheRows()) {
    ExpectSameLocation(LocationOf(mount_point), EveryRowLocation(mount_point), mount_point);
  }
}

// One hint carried through every lookup, as a scan carries it from line to line: in sorted
// order, where neighbours share their rows; in the order made, and backwards, where they
// mostly do not; and each point twice in a row.
TEST(LocationOf, AHintLeftByAnyEarlierLookupChangesNoAnswer) {
  std::vector<std::string> points = MountPointsAroundTheRows();
  std::vector<std::string> sorted = points;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> reversed(points.rbegin(), points.rend());
  for (const std::vector<std::string> *order : {&sorted, &points, &reversed}) {
    LocationHint hint{};
    for (const std::string &mount_point : *order) {
      const Location expected = EveryRowLocation(mount_point);
      ExpectSameLocation(LocationOf(mount_point, &hint), expected, mount_point);
      ExpectSameLocation(LocationOf(mount_point, &hint), expected, mount_point);
    }
  }
}

}  // namespace
