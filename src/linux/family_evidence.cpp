#include "family_evidence.h"

#include <iterator>

#include "mount_location.h"
#include "mount_table_reader.h"
#include "rules/locations.h"

namespace {

static_assert(std::size(kFamilyMarkers) <= 32, "every marker needs a bit of markers_seen");

// Whether a mount of the type (escaped, as the table writes it) is of a kind the marker's
// family mounts at its folder.
bool OfMarkersType(const FamilyMarker &marker, std::string_view fs_type) {
  for (const std::string_view type : marker.fs_types) {
    if (!type.empty() && EscapedEquals(fs_type, type)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Family FamilyToldBy(std::string_view mount_point, std::string_view fs_type,
                    std::uint32_t *markers_seen) {
  const int at = MarkerAt(mount_point);  // the quick test most lines end at
  if (at == kNoMarker || !OfMarkersType(kFamilyMarkers[at], fs_type)) {
    return Family::kEveryMachine;
  }
  *markers_seen |= std::uint32_t{1} << at;
  const Family marked = kFamilyMarkers[at].family;
  int seen = 0;
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    seen += kFamilyMarkers[i].family == marked && (*markers_seen >> i & 1u) != 0;
  }
  return seen >= kMarkersToTell[static_cast<int>(marked)] ? marked : Family::kEveryMachine;
}
