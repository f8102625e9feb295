#include "system_filesystems.h"

#include "rules/vocabulary.h"

namespace {

// Whether the location is the system's own on every family of machines: neither a user's, nor
// a part of C:, nor a volume's backing that a view shows.
bool SystemsOnEveryFamily(const Location &location) {
  for (const Place place : location.place) {
    if (place != Place::kSystem && place != Place::kMachinery) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ClearSystemFilesystems(SystemFilesystems *filesystems) {
  for (std::uint64_t &bits : filesystems->ram) {
    bits = 0;
  }
}

void NoteSystemRam(unsigned minor, const Location &location, SystemFilesystems *filesystems) {
  if (minor < kSystemRamRoom && SystemsOnEveryFamily(location)) {
    filesystems->ram[minor / 64] |= std::uint64_t{1} << (minor % 64);
  }
}

bool IsSystemRam(const SystemFilesystems &filesystems, const Volume &volume) {
  return volume.kind == FsKind::kMemory && volume.major == 0 && volume.minor < kSystemRamRoom &&
         (filesystems.ram[volume.minor / 64] >> (volume.minor % 64) & 1u) != 0;
}
