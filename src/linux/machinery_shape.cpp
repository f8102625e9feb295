#include "machinery_shape.h"

#include <cstddef>
#include <iterator>

#include "rules/machinery_shapes.h"
#include "text.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsLayerId(std::string_view name) {
  constexpr std::string_view kInit = "-init";  // Docker's layer under a container's own
  if (name.size() > kInit.size() && EndsWith(name, kInit)) {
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

}  // namespace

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
