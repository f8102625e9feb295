#include "host_tree.h"

#include <cstring>

std::string_view HostTreeRoot(const HostTree &tree) {
  return std::string_view(tree.root, tree.length);
}

void SetHostTree(std::string_view root, HostTree *tree) {
  tree->length = root.size() < sizeof tree->root ? root.size() : 0;
  std::memcpy(tree->root, root.data(), tree->length);
}

std::string_view HostTreeOfInterface(std::string_view mount_point, std::string_view root,
                                     std::string_view *fs_type) {
  if (root != "/") {
    return {};
  }
  for (const HostTreeInterface &interface : kHostTreeInterfaces) {
    // The folder below one of at least a "/" and a byte of its name.
    if (mount_point.size() >= interface.folder.size() + 2 &&
        EndsWith(mount_point, interface.folder)) {
      *fs_type = interface.fs_type;
      return std::string_view(mount_point.data(), mount_point.size() - interface.folder.size());
    }
  }
  return {};
}

Location LocationBelowHostTree(const HostTree &tree, std::string_view mount_point,
                               LocationHint *hint) {
  Location location = LocationOf(PointInHostTree(tree, mount_point), hint);
  for (Place &place : location.place) {
    if (place == Place::kRootPart) {
      place = Place::kSystem;  // the other system's physical root or boot root, not C:'s
    }
  }
  return location;
}
