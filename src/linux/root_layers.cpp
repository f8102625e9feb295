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
        layer = RootLayer{};
        layer.start = static_cast<std::uint32_t>(start);
        layer.length = static_cast<std::uint32_t>(used - start);
        if (used - start >= 2) {
          const auto byte = static_cast<unsigned char>(text[start + 1]);
          layers->first_name_bytes[byte / 64] |= std::uint64_t{1} << (byte % 64);
        }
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
  layers->early_count = 0;
  layers->early_text_used = 0;
  layers->old_root_length = 0;
  layers->holders_changed = false;
  for (std::uint64_t &bits : layers->first_name_bytes) {
    bits = 0;
  }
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
  for (int i = 0; i < layers->early_count && layers->count > first; ++i) {
    const EarlyMount &early = layers->early[i];
    NoteLayerHolder({std::string_view(layers->early_text + early.start, early.length), early.major,
                     early.minor, early.line},
                    first, layers);
  }
}

namespace {

// Notes the holder at path, as NoteLayerHolder does.
void NoteHolderAt(std::string_view path, const LayerHolder &holder, int first, RootLayers *layers) {
  const auto depth = static_cast<std::uint32_t>(path.size() + 1);
  for (int i = first; i < layers->count; ++i) {
    RootLayer &layer = layers->layers[i];
    const bool covers = depth > layer.holder_depth ||
                        (depth == layer.holder_depth && holder.line > layer.holder_line);
    if (covers && FolderHolds(path, LayerPath(*layers, layer))) {
      layers->holders_changed = true;
      layer.holder_depth = depth;
      layer.holder_line = holder.line;
      layer.holder_major = holder.major;
      layer.holder_minor = holder.minor;
    }
  }
}

// The path a mount point below the old root's folder has in the old root's tree; empty for
// any other.
std::string_view PathInOldRoot(const RootLayers &layers, std::string_view mount_point) {
  const std::string_view root = OldRoot(layers);
  if (root.empty() || mount_point.size() <= root.size() + 1 || mount_point[root.size()] != '/' ||
      !StartsWith(mount_point, root)) {
    return {};
  }
  return std::string_view(mount_point.data() + root.size(), mount_point.size() - root.size());
}

}  // namespace

void NoteLayerHolder(const LayerHolder &holder, int first, RootLayers *layers) {
  if (holder.mount_point.empty() || holder.mount_point == "/") {
    return;
  }
  NoteHolderAt(holder.mount_point, holder, first, layers);
  if (layers->old_root_length != 0) {
    const std::string_view in_old_root = PathInOldRoot(*layers, holder.mount_point);
    if (!in_old_root.empty()) {
      NoteHolderAt(in_old_root, holder, first, layers);
    }
  }
}

bool ShowsOldRoot(const RootLayers &layers, std::string_view old_root_point,
                  std::string_view inner_point) {
  if (old_root_point.empty() || old_root_point == "/" ||
      inner_point.size() <= old_root_point.size() + 1 ||
      inner_point[old_root_point.size()] != '/' || !StartsWith(inner_point, old_root_point)) {
    return false;
  }
  const std::string_view path(inner_point.data() + old_root_point.size(),
                              inner_point.size() - old_root_point.size());
  for (int i = 0; i < layers.count; ++i) {
    if (FolderHolds(path, LayerPath(layers, layers.layers[i]))) {
      return true;
    }
  }
  return false;
}

void SetOldRoot(std::string_view folder, RootLayers *layers) {
  if (layers->old_root_length != 0 || folder.empty() || folder.size() > sizeof layers->old_root) {
    return;
  }
  std::memcpy(layers->old_root, folder.data(), folder.size());
  layers->old_root_length = folder.size();
  for (int i = 0; i < layers->early_count; ++i) {
    const EarlyMount &early = layers->early[i];
    const std::string_view point(layers->early_text + early.start, early.length);
    const std::string_view in_old_root = PathInOldRoot(*layers, point);
    if (!in_old_root.empty()) {
      NoteHolderAt(in_old_root, {point, early.major, early.minor, early.line}, 0, layers);
    }
  }
}

bool InOldRoot(const RootLayers &layers, std::string_view mount_point) {
  return layers.old_root_length != 0 && FolderHolds(OldRoot(layers), mount_point);
}

void KeepEarlyMount(const LayerHolder &mount, RootLayers *layers) {
  const std::string_view point = mount.mount_point;
  if (EarlyMountsFull(*layers) || point.empty() || point == "/" ||
      point.size() > sizeof layers->early_text - layers->early_text_used) {
    return;
  }
  std::memcpy(layers->early_text + layers->early_text_used, point.data(), point.size());
  layers->early[layers->early_count++] =
      EarlyMount{static_cast<std::uint32_t>(layers->early_text_used),
                 static_cast<std::uint32_t>(point.size()), mount.line, mount.major, mount.minor};
  layers->early_text_used += point.size();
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
