// Telling a table's family from the markers its mounts show, as many as the family needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/vocabulary.h"

// Notes in *markers_seen (one bit a row of kFamilyMarkers, 0 for a new table) the marker a
// mount at mount_point of the type fs_type shows, if any: a marker's folder counts only when
// mounted with one of the types its family mounts it with. fs_type is as the table writes it,
// escapes and all. Returns the family whose markers seen now reach the number that tells it,
// or kEveryMachine.
Family FamilyToldBy(std::string_view mount_point, std::string_view fs_type,
                    std::uint32_t *markers_seen);
