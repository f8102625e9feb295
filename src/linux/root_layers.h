// The folders an overlay at "/" (or at a system location) is made of, and the filesystems that
// hold them: those are C:'s own, and take no letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mount_table_reader.h"
#include "volume.h"

// The kernel stacks at most 500 lower layers on an upper and a work folder: room for every
// layer of an overlay at "/", their text as long as the longest line the table's reader
// keeps. Overlays at system locations add theirs; past the room, a later layer is not kept,
// and the volume that holds it keeps its letter.
constexpr int kRootLayerCapacity = 502;

// A folder an overlay at "/" is made of, and the filesystem that holds it: the one mounted
// deepest above it, by any mount (a bind, a second mount) listed after the layer was kept, or
// by a volume or an early mount the scan kept before; of two mounts at one folder, the one
// listed later, which covers the other.
struct RootLayer {
  std::uint32_t start;  // in the layers' text
  std::uint32_t length;
  std::uint32_t holder_depth;  // the holder's mount point's length, plus one; 0 for none yet
  std::uint32_t holder_line;   // the holder's line in the table, which breaks a tie of depths
  unsigned holder_major;
  unsigned holder_minor;
};

// Room for mounts the scan keeps no volume for (a bind of a folder, a second mount of a kept
// filesystem, a mount once every letter is taken), listed before a layer that lies in them is
// known: any of them may turn out to be the deepest mount above a layer, whether the volume
// around it is listed before it or after. Past the room, a later one is not kept.
constexpr int kEarlyMountCapacity = 16;
constexpr std::size_t kEarlyMountTextSize = 4096;

struct EarlyMount {
  std::uint32_t start;  // its mount point in the early mounts' text
  std::uint32_t length;
  std::uint32_t line;  // its line in the table
  unsigned major;
  unsigned minor;
};

// Room for the old root's folder: an initramfs's is moved to a short path (/run/initramfs,
// /mnt/live, /initrd); a longer one is not kept, and no old root is found there.
constexpr std::size_t kOldRootSize = 512;

// The layers seen so far. Only the counted part is ever read, so a new scan clears nothing else.
struct RootLayers {
  int count = 0;
  RootLayer layers[kRootLayerCapacity];
  char text[kMountLineSize];  // the layers' paths, decoded
  std::size_t text_used = 0;
  int early_count = 0;
  EarlyMount early[kEarlyMountCapacity];
  char early_text[kEarlyMountTextSize];
  std::size_t early_text_used = 0;
  // The old root's folder, once found (see ShowsOldRoot): the initramfs's RAM that named the
  // layers before a pivot_root, which now lies below it. None when its length is 0.
  std::size_t old_root_length = 0;
  char old_root[kOldRootSize];
  // Set whenever a layer's holder changes, for a caller that keeps what it counted of holders
  // until then; the caller clears it.
  bool holders_changed = false;
  // The second bytes of the layers' paths (the first of their first folder's name), one bit a
  // byte value: a mount point whose second byte is none of them holds no layer, told with one
  // look, as most lines of a busy table are.
  std::uint64_t first_name_bytes[4] = {};
};

// Whether a mount at mount_point may hold one of the layers: false only when it certainly
// holds none (see first_name_bytes); below an old root, always true.
inline bool MayHoldALayer(const RootLayers &layers, std::string_view mount_point) {
  if (layers.count == 0 || mount_point.size() < 2) {
    return false;
  }
  const auto byte = static_cast<unsigned char>(mount_point[1]);
  return layers.old_root_length != 0 ||
         (layers.first_name_bytes[byte / 64] >> (byte % 64) & 1u) != 0;
}

// A filesystem's mount, as a holder of layers: its mount point, its device number and its line
// in the table.
struct LayerHolder {
  std::string_view mount_point;
  unsigned major;
  unsigned minor;
  std::uint32_t line;
};

void ClearRootLayers(RootLayers *layers);

// Keeps the folders an overlay that is C:'s own is made of: its upper and work folders and its
// lower ones, with the early mounts kept so far noted as their holders. Any other filesystem
// has none.
void KeepSystemLayers(const MountEntry &overlay, RootLayers *layers);

// Notes a mount as the holder of each layer, from the layer first on, it is the deepest mount
// above so far: of mounts at different depths the deepest holds it, whatever their order, and
// of mounts at one folder the one listed later. Below the old root, a mount is matched by the
// path it has in the old root's tree too.
void NoteLayerHolder(const LayerHolder &holder, int first, RootLayers *layers);

// Keeps a mount the scan keeps no volume for as a holder of the layers kept later (see
// kEarlyMountCapacity).
void KeepEarlyMount(const LayerHolder &mount, RootLayers *layers);

// Whether the early mounts' room is full.
inline bool EarlyMountsFull(const RootLayers &layers) {
  return layers.early_count == kEarlyMountCapacity;
}

// The old root's folder; empty when none is found.
inline std::string_view OldRoot(const RootLayers &layers) {
  return std::string_view(layers.old_root, layers.old_root_length);
}

// Whether a mount at inner_point, below old_root_point, shows the old root's tree: the path below
// old_root_point is a folder that holds one of the layers, as the initramfs named them before
// the pivot.
bool ShowsOldRoot(const RootLayers &layers, std::string_view old_root_point,
                  std::string_view inner_point);

// Makes folder the old root, and notes the early mounts below it as holders by the paths they
// had in it. A folder too long to keep, or an old root found already, changes nothing.
void SetOldRoot(std::string_view folder, RootLayers *layers);

// Whether the mount point is the old root's folder or lies below it.
bool InOldRoot(const RootLayers &layers, std::string_view mount_point);

// Whether the filesystem is the holder of a layer, as far as the table has shown.
bool HoldsLayerSoFar(const RootLayers &layers, const Volume &volume);

std::string_view LayerPath(const RootLayers &layers, const RootLayer &layer);

// Whether an overlay mounted at mount_point, one of the system's locations, is a part of C:: it
// lies in the operating system's own tree (kSystemTreeFolders), not in its runtime, state or
// scratch folders.
bool IsSystemTreeOverlay(std::string_view mount_point);

// Whether folder is path or holds it.
bool FolderHolds(std::string_view folder, std::string_view path);
