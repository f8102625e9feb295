// Where the operating system keeps mounts of its own machinery, which are no user's drives,
// and the few places whose mounts mean something else. The rules are a table, with a column
// for the family of machines a row applies to: see rules/locations.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/vocabulary.h"

// A mount point's place on each family of machine, indexed by Family.
struct Location {
  Place place[kFamilyCount];
};

// A lookup's memory of its last mount point: a table lists its mounts in the order they were
// made, so a line's neighbours often sort between the same two rows, or lie in the same tree
// of a row that has no rows below it (a leaf), and a lookup that finds its mount point there
// needs no search. A new hint is {}.
struct LocationHint {
  unsigned char row;  // one past the last row at or before the mount point; 0 for none
  // The row that decided, when it is a leaf: its path's length (0 for none), what it decided,
  // and its bytes as a mount point's first 16 are read, with the mask of those it fills.
  unsigned char leaf_length;
  Location leaf_location;
  std::uint64_t leaf_words[2];
  std::uint64_t leaf_masks[2];
};

Location LocationOf(std::string_view mount_point, LocationHint *hint);
Location LocationOf(std::string_view mount_point);  // with a hint of its own

// Whether a mount there is a part of the system C: holds, as LocationOf would say; cheaper,
// for a table with every letter already taken.
bool IsRootPartLocation(std::string_view mount_point);

// The row of kFamilyMarkers a mount point reaches, as a whole name (never by a prefix of one:
// "/apexdata" is not "/apex"), or kNoMarker. No mount point reaches two folders; of the rows at
// one folder, of different families, the first is the answer.
constexpr int kNoMarker = -1;
int MarkerAt(std::string_view mount_point);

// Whether a volume mounted at a place may take a letter: its own, or for a view the volume it
// shows. The system's places, a backing and C:'s parts take none.
bool PlaceMayTakeALetter(Place place);

// Whether, on a machine of family, the mount at backing_point holds the volume that the view
// at view_point shows.
bool IsViewOf(Family family, std::string_view view_point, std::string_view backing_point);
