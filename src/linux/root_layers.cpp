#include "root_layers.h"

#include <cstring>

#include "rules/system_trees.h"
#include "text.h"

namespace {

// Adds the layers of one option's value, as the kernel writes it: split at each bare ':', with
// the kernel's octal escapes decoded and overlay's own backslash escapes undone ("a\134:b" is
// the folder "a:b", "x\134\054y" is "x,y", "a\072b" is "a:b"). A folder name with a backslash
// of its own reads as escaped: older kernels wrote no other way. A layer past the room for
// them is not kept.
void KeepLayersOf(std::string_view value, RootLayers *layers) {
  char *text = layers->text;
  std::size_t &used = layers->text_used;
  std::size_t start = used;
  bool fits = true;
  std::size_t at = 0;
  while (at <= value.size()) {
    if (at == value.size() || value[at] == ':') {
      if (fits && used > start && layers->count < kRootLayerCapacity) {
        RootLayer &layer = layers->layers[layers->count++];
        layer = RootLayer{static_cast<std::uint32_t>(start),
                          static_cast<std::uint32_t>(used - start), 0, 0, 0};
      }
      used = fits ? used : start;
      start = used;
      fits = true;
      ++at;
      continue;
    }
    char c = TakeDecoded(value, &at);
    if (c == '\\' && at < value.size()) {
      c = TakeDecoded(value, &at);  // overlay's escape: the next character is the name's own
    }
    if (used < sizeof layers->text) {
      text[used++] = c;
    } else {
      fits = false;
    }
  }
}

}  // namespace

void ClearRootLayers(RootLayers *layers) {
  layers->count = 0;
  layers->text_used = 0;
  layers->inner_count = 0;
  layers->inner_text_used = 0;
}

void KeepSystemLayers(const MountEntry &overlay, RootLayers *layers) {
  if (overlay.fs_type != "overlay") {
    return;
  }
  const int first = layers->count;
  for (const std::string_view key : {"upperdir", "workdir", "lowerdir"}) {
    std::string_view value;
    if (FindKeyValue(overlay.super_options, ',', key, &value)) {
      KeepLayersOf(value, layers);
    }
  }
  for (int i = 0; i < layers->inner_count && layers->count > first; ++i) {
    const InnerMount &inner = layers->inner[i];
    NoteLayerHolder(std::string_view(layers->inner_text + inner.start, inner.length), inner.major,
                    inner.minor, first, layers);
  }
}

void NoteLayerHolders(const MountEntry &mount, RootLayers *layers) {
  NoteLayerHolder(mount.mount_point, mount.major, mount.minor, 0, layers);
}

void NoteLayerHolder(std::string_view mount_point, unsigned major, unsigned minor, int first,
                     RootLayers *layers) {
  if (mount_point.empty() || mount_point == "/") {
    return;
  }
  const auto depth = static_cast<std::uint32_t>(mount_point.size() + 1);
  for (int i = first; i < layers->count; ++i) {
    RootLayer &layer = layers->layers[i];
    if (depth > layer.holder_depth && FolderHolds(mount_point, LayerPath(*layers, layer))) {
      layer.holder_depth = depth;
      layer.holder_major = major;
      layer.holder_minor = minor;
    }
  }
}

void KeepInnerMount(std::string_view mount_point, unsigned major, unsigned minor,
                    RootLayers *layers) {
  if (layers->inner_count == kInnerMountCapacity ||
      mount_point.size() > sizeof layers->inner_text - layers->inner_text_used) {
    return;
  }
  std::memcpy(layers->inner_text + layers->inner_text_used, mount_point.data(), mount_point.size());
  layers->inner[layers->inner_count++] =
      InnerMount{static_cast<std::uint32_t>(layers->inner_text_used),
                 static_cast<std::uint32_t>(mount_point.size()), major, minor};
  layers->inner_text_used += mount_point.size();
}

bool HoldsLayerSoFar(const RootLayers &layers, const Volume &volume) {
  for (int i = 0; i < layers.count; ++i) {
    const RootLayer &layer = layers.layers[i];
    if (layer.holder_depth > 0 && volume.major == layer.holder_major &&
        volume.minor == layer.holder_minor) {
      return true;
    }
  }
  return false;
}

std::string_view LayerPath(const RootLayers &layers, const RootLayer &layer) {
  return std::string_view(layers.text + layer.start, layer.length);
}

bool IsSystemTreeOverlay(std::string_view mount_point) {
  for (const std::string_view folder : kSystemTreeFolders) {
    if (FolderHolds(folder, mount_point)) {
      return true;
    }
  }
  return false;
}

bool FolderHolds(std::string_view folder, std::string_view path) {
  return StartsWith(path, folder) &&
         (path.size() == folder.size() || folder == "/" || path[folder.size()] == '/');
}
