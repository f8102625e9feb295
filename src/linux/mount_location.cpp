#include "mount_location.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "rules/locations.h"
#include "rules/machinery_shapes.h"
#include "text.h"

namespace {

constexpr bool SortedByPath() {
  for (std::size_t i = 1; i < std::size(kLocationRules); ++i) {
    if (!(kLocationRules[i - 1].path < kLocationRules[i].path)) {
      return false;
    }
  }
  return true;
}
static_assert(SortedByPath(), "kLocationRules must stay sorted by path, without repeats");

// Whether path is folder or lies below it.
bool InTree(std::string_view path, std::string_view folder) {
  // The second byte first: it tells most paths apart without a call.
  return path.size() >= folder.size() && (folder.size() < 2 || path[1] == folder[1]) &&
         StartsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool Matches(const LocationRule &rule, std::string_view mount_point) {
  switch (rule.reach) {
    case Reach::kFolder:
      return mount_point == rule.path;
    case Reach::kTree:
      return InTree(mount_point, rule.path);
    case Reach::kPrefix:
      return StartsWith(mount_point, rule.path);
    case Reach::kChild:
      return StartsWith(mount_point, rule.path) &&
             std::memchr(mount_point.data() + rule.path.size(), '/',
                         mount_point.size() - rule.path.size()) == nullptr;
  }
  return false;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsLayerId(std::string_view name) {
  constexpr std::string_view kInit = "-init";  // Docker's layer under a container's own
  if (name.size() > kInit.size() &&
      name.compare(name.size() - kInit.size(), kInit.size(), kInit) == 0) {
    name = std::string_view(name.data(), name.size() - kInit.size());
  }
  if (name.size() < 32) {
    return false;
  }
  for (const char c : name) {
    if (!IsHexDigit(c)) {
      return false;
    }
  }
  return true;
}

bool IsPodUid(std::string_view name) {
  if (name.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? name[i] != '-' : !IsHexDigit(name[i])) {
      return false;
    }
  }
  return true;
}

bool PartMatches(std::string_view part, std::string_view folder) {
  if (part == kAnyName) {
    return !folder.empty();
  }
  if (part == kLayerId) {
    return IsLayerId(folder);
  }
  if (part == kPodUid) {
    return IsPodUid(folder);
  }
  return part == folder;
}

// The folder name that starts at offset at of path, up to the next '/'.
std::string_view FolderAt(std::string_view path, std::size_t at) {
  return FirstItem(std::string_view(path.data() + at, path.size() - at), '/');
}

// Where the folder name after the one at offset at starts, or path's size when none does.
std::size_t NextFolder(std::string_view path, std::size_t at) {
  const std::size_t next = at + FolderAt(path, at).size() + 1;
  return next < path.size() ? next : path.size();
}

// Whether the folders from offset at on match shape's parts after its first.
bool ShapeFrom(std::string_view path, std::size_t at, const MachineryShape &shape) {
  for (std::size_t i = 1; i < std::size(shape.parts) && !shape.parts[i].empty(); ++i) {
    if (at >= path.size() || !PartMatches(shape.parts[i], FolderAt(path, at))) {
      return false;
    }
    at = NextFolder(path, at);
  }
  return true;
}

// The end of the rows that sort at or before path: every row that matches path is among them,
// the longest nearest the end.
const LocationRule *RowsUpTo(std::string_view path) {
  return std::upper_bound(
      std::begin(kLocationRules), std::end(kLocationRules), path,
      [](std::string_view text, const LocationRule &rule) { return text < rule.path; });
}

// The rows whose mounts are C:'s own parts, picked from the table once, when the program is
// built: a table with every letter taken still looks for them on every line.
constexpr std::size_t kRootPartRowCount = [] {
  std::size_t count = 0;
  for (const LocationRule &rule : kLocationRules) {
    count += rule.place == Place::kRootPart ? 1 : 0;
  }
  return count;
}();

struct RootPartRows {
  std::size_t index[kRootPartRowCount];
};

constexpr RootPartRows kRootPartRows = [] {
  RootPartRows rows{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(kLocationRules); ++i) {
    if (kLocationRules[i].place == Place::kRootPart) {
      rows.index[next++] = i;
    }
  }
  return rows;
}();

}  // namespace

bool IsRootPartLocation(std::string_view mount_point) {
  for (const std::size_t index : kRootPartRows.index) {
    if (Matches(kLocationRules[index], mount_point)) {
      return true;
    }
  }
  return false;
}

Location LocationOf(std::string_view mount_point) {
  Location location{};
  if (mount_point.size() < 2) {
    return location;  // "/" is the system disk, the user's first drive
  }
  // Every rule that matches sorts at or before the mount point and shares its first letter.
  // The first match of a family's rows or of every machine's decides for that family.
  bool decided[kFamilyCount] = {};
  int undecided = kFamilyCount;
  const LocationRule *found = RowsUpTo(mount_point);
  while (undecided > 0 && found != std::begin(kLocationRules)) {
    --found;
    if (found->path[1] != mount_point[1]) {
      break;
    }
    if (!Matches(*found, mount_point)) {
      continue;
    }
    for (int family = 0; family < kFamilyCount; ++family) {
      const bool applies =
          found->family == Family::kEveryMachine || static_cast<int>(found->family) == family;
      if (applies && !decided[family]) {
        decided[family] = true;
        --undecided;
        location.place[family] = found->place;
      }
    }
  }
  if (undecided > 0 && HasMachineryShape(mount_point)) {
    for (int family = 0; family < kFamilyCount; ++family) {
      if (!decided[family]) {
        location.place[family] = Place::kMachinery;
      }
    }
  }
  return location;
}

Family FamilyMarkedBy(std::string_view mount_point) {
  for (const FamilyMarker &marker : kFamilyMarkers) {
    if (InTree(mount_point, marker.mount_point)) {
      return marker.family;
    }
  }
  return Family::kEveryMachine;
}

bool IsViewOf(Family family, std::string_view view_point, std::string_view backing_point) {
  const LocationRule *found = RowsUpTo(view_point);
  while (found != std::begin(kLocationRules)) {
    --found;
    if (found->family != family || !Matches(*found, view_point)) {
      continue;
    }
    if (found->place != Place::kView) {
      return false;
    }
    // The backing's path is the rule's, then what the view's mount point has after its own.
    const std::string_view rest(view_point.data() + found->path.size(),
                                view_point.size() - found->path.size());
    return backing_point.size() == found->backing.size() + rest.size() &&
           StartsWith(backing_point, found->backing) &&
           std::string_view(backing_point.data() + found->backing.size(), rest.size()) == rest;
  }
  return false;
}

bool HasMachineryShape(std::string_view mount_point) {
  for (std::size_t at = 1; at < mount_point.size(); at = NextFolder(mount_point, at)) {
    const std::string_view folder = FolderAt(mount_point, at);
    for (const MachineryShape &shape : kMachineryShapes) {
      if (folder == shape.parts[0] && ShapeFrom(mount_point, NextFolder(mount_point, at), shape)) {
        return true;
      }
    }
  }
  return false;
}
