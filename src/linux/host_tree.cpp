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

namespace {

std::string_view ChrootFolder(const ChrootFolders &chroots, int i) {
  return std::string_view(chroots.text + chroots.start[i], chroots.length[i]);
}

}  // namespace

bool KeepChrootFolder(std::string_view folder, ChrootFolders *chroots) {
  for (int i = 0; i < chroots->count; ++i) {
    if (ChrootFolder(*chroots, i) == folder) {
      return false;
    }
  }
  if (chroots->count == kChrootRoom || folder.size() > sizeof chroots->text - chroots->text_used) {
    return false;
  }
  std::memcpy(chroots->text + chroots->text_used, folder.data(), folder.size());
  chroots->start[chroots->count] = chroots->text_used;
  chroots->length[chroots->count++] = folder.size();
  chroots->text_used += folder.size();
  return true;
}

bool IsChrootRamFolder(const ChrootFolders &chroots, std::string_view mount_point) {
  for (const std::string_view tail : kChrootRamFolders) {
    if (!EndsWith(mount_point, tail)) {
      continue;
    }
    const std::string_view folder(mount_point.data(), mount_point.size() - tail.size());
    for (int i = 0; i < chroots.count; ++i) {
      if (ChrootFolder(chroots, i) == folder) {
        return true;
      }
    }
  }
  return false;
}
