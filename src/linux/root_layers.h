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
// deepest above it, by any mount (a bind, a second mount) listed after the root.
struct RootLayer {
  std::uint32_t start;  // in the layers' text
  std::uint32_t length;
  std::uint32_t holder_depth;  // the holder's mount point's length, plus one; 0 for none yet
  unsigned holder_major;
  unsigned holder_minor;
};

// The layers seen so far. Only the counted part is ever read, so a new scan clears nothing else.
struct RootLayers {
  int count = 0;
  RootLayer layers[kRootLayerCapacity];
  char text[kMountLineSize];  // the layers' paths, decoded
  std::size_t text_used = 0;
  // The holders were noted over the whole table: no layer is kept or holder noted any more.
  bool holders_final = false;
};

void ClearRootLayers(RootLayers *layers);

// Keeps the folders an overlay that is C:'s own is made of: its upper and work folders and its
// lower ones. Any other filesystem has none.
void KeepSystemLayers(const MountEntry &overlay, RootLayers *layers);

// Notes a mount listed after the root's as the holder of each layer it is the deepest mount
// above so far: of mounts at different depths the deepest holds it, whatever their order.
void NoteLayerHolders(const MountEntry &mount, RootLayers *layers);

// Forgets every layer's holder, for the holders to be noted again over the whole table, and
// then marks them final.
void ForgetLayerHolders(RootLayers *layers);

// Whether the filesystem is the holder of a layer, as far as the table has shown.
bool HoldsLayerSoFar(const RootLayers &layers, const Volume &volume);

std::string_view LayerPath(const RootLayers &layers, const RootLayer &layer);

// Whether folder is path or holds it.
bool FolderHolds(std::string_view folder, std::string_view path);
