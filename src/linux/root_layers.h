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
// by a volume the scan kept before.
struct RootLayer {
  std::uint32_t start;  // in the layers' text
  std::uint32_t length;
  std::uint32_t holder_depth;  // the holder's mount point's length, plus one; 0 for none yet
  unsigned holder_major;
  unsigned holder_minor;
};

// Room for mounts inside a kept volume's folder, of another filesystem, listed before a layer
// that lies in them is known: a filesystem mounted inside a volume's folder holds what lies
// below it, and leaves the volume its letter. Past the room, a later one is not kept.
constexpr int kInnerMountCapacity = 16;
constexpr std::size_t kInnerMountTextSize = 4096;

struct InnerMount {
  std::uint32_t start;  // its mount point in the inner mounts' text
  std::uint32_t length;
  unsigned major;
  unsigned minor;
};

// The layers seen so far. Only the counted part is ever read, so a new scan clears nothing else.
struct RootLayers {
  int count = 0;
  RootLayer layers[kRootLayerCapacity];
  char text[kMountLineSize];  // the layers' paths, decoded
  std::size_t text_used = 0;
  int inner_count = 0;
  InnerMount inner[kInnerMountCapacity];
  char inner_text[kInnerMountTextSize];
  std::size_t inner_text_used = 0;
};

void ClearRootLayers(RootLayers *layers);

// Keeps the folders an overlay that is C:'s own is made of: its upper and work folders and its
// lower ones, with the inner mounts kept so far noted as their holders. Any other filesystem
// has none.
void KeepSystemLayers(const MountEntry &overlay, RootLayers *layers);

// Notes a mount as the holder of each layer it is the deepest mount above so far: of mounts at
// different depths the deepest holds it, whatever their order.
void NoteLayerHolders(const MountEntry &mount, RootLayers *layers);

// The same, for the layers from first on, for a filesystem (its major and minor) mounted at
// mount_point: a volume kept before those layers were known.
void NoteLayerHolder(std::string_view mount_point, unsigned major, unsigned minor, int first,
                     RootLayers *layers);

// Keeps a mount inside a kept volume's folder, of another filesystem, as a holder of the layers
// kept later (see kInnerMountCapacity).
void KeepInnerMount(std::string_view mount_point, unsigned major, unsigned minor,
                    RootLayers *layers);

// Whether the filesystem is the holder of a layer, as far as the table has shown.
bool HoldsLayerSoFar(const RootLayers &layers, const Volume &volume);

std::string_view LayerPath(const RootLayers &layers, const RootLayer &layer);

// Whether an overlay mounted at mount_point, one of the system's locations, is a part of C:: it
// lies in the operating system's own tree (kSystemTreeFolders), not in its runtime, state or
// scratch folders.
bool IsSystemTreeOverlay(std::string_view mount_point);

// Whether folder is path or holds it.
bool FolderHolds(std::string_view folder, std::string_view path);
