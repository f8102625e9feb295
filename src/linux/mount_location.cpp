#include "mount_location.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "machinery_shape.h"
#include "rules/locations.h"
#include "rules/system_machinery.h"
#include "text.h"

namespace {

// Two families may each have a row at one path (both appliances' boot partitions at
// /mnt/boot): such rows are neighbours, in the order of their families, and each row's parent
// chain holds the one before it, so every family finds its own.
constexpr bool SortedByPath() {
  for (std::size_t i = 1; i < std::size(kLocationRules); ++i) {
    const LocationRule &before = kLocationRules[i - 1];
    const LocationRule &row = kLocationRules[i];
    const bool shared_path = before.path == row.path && before.family != Family::kEveryMachine &&
                             before.family < row.family;
    if (!(before.path < row.path) && !shared_path) {
      return false;
    }
  }
  return true;
}
static_assert(SortedByPath(),
              "kLocationRules must stay sorted by path, without repeats but of another family");

// Whether path is folder or lies below it.
bool InTree(std::string_view path, std::string_view folder) {
  // The second and the last byte first: they tell most paths apart without a call, paths
  // that share a long beginning (the folders of /var/lib) included.
  return path.size() >= folder.size() &&
         (folder.size() < 2 ||
          (path[1] == folder[1] && path[folder.size() - 1] == folder.back())) &&
         StartsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether a mount point that starts with the rule's path is one the rule reaches.
bool Reaches(const LocationRule &rule, std::string_view mount_point) {
  const std::size_t length = rule.path.size();
  switch (rule.reach) {
    case Reach::kFolder:
      return mount_point.size() == length;
    case Reach::kTree:
      return mount_point.size() == length || mount_point[length] == '/';
    case Reach::kPrefix:
      return true;
    case Reach::kChild:
      return std::memchr(mount_point.data() + length, '/', mount_point.size() - length) == nullptr;
  }
  return false;
}

bool Matches(const LocationRule &rule, std::string_view mount_point) {
  return StartsWith(mount_point, rule.path) && Reaches(rule, mount_point);
}

// A leaf row's path as a mount point's first 16 bytes are read, in two words, with the mask of
// the bytes it fills: the hint tests a mount point against its last leaf with two comparisons.
struct PathWords {
  std::uint64_t high;
  std::uint64_t low;
};
constexpr std::size_t kLeafBytes = 16;

// A row path's first 16 bytes, padded with zeros (no path holds a NUL byte).
struct LeafBytes {
  char of[kLeafBytes];
};

constexpr LeafBytes LeafBytesOf(std::string_view path) {
  LeafBytes padded{};
  for (std::size_t i = 0; i < path.size() && i < kLeafBytes; ++i) {
    padded.of[i] = path[i];
  }
  return padded;
}

constexpr std::size_t kRowCount = std::size(kLocationRules);
// A row's parent: the longest row before it that is a prefix of its path, or kNoRow. Every row
// whose path is a prefix of a mount point is the last row that sorts at or before the mount
// point, or one of that row's parents.
constexpr std::uint8_t kNoRow = 0xFF;
static_assert(kRowCount < kNoRow, "a row's index must fit its parent's field");

// Each row's parent, and for a leaf what the hint needs of it.
struct RowIndex {
  std::uint8_t parents[kRowCount];
  // A leaf: a row of every machine's that reaches a tree, whose path fits a key, and that no
  // other row's path starts with. A mount point in its tree has it as its longest match, so its
  // place decides at once (see LocationHint). A leaf's path's length; 0 for any other row.
  std::uint8_t leaf_lengths[kRowCount];
  // A leaf's path as the first 16 bytes of a mount point in its tree read in their order, and
  // the mask of the bytes it fills.
  PathWords in_order[kRowCount];
  PathWords in_order_masks[kRowCount];
};

constexpr RowIndex kRowIndex = [] {
  RowIndex index{};
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const std::string_view path = kLocationRules[i].path;
    char filled[kLeafBytes] = {};
    for (std::size_t b = 0; b < path.size() && b < kLeafBytes; ++b) {
      filled[b] = '\xFF';
    }
    const LeafBytes padded = LeafBytesOf(path);
    index.in_order[i] = PathWords{LittleEndianWord(padded.of), LittleEndianWord(padded.of + 8)};
    index.in_order_masks[i] = PathWords{LittleEndianWord(filled), LittleEndianWord(filled + 8)};
    index.parents[i] = kNoRow;
    for (std::size_t j = i; j-- > 0;) {
      if (StartsWith(path, kLocationRules[j].path)) {
        index.parents[i] = static_cast<std::uint8_t>(j);
        break;
      }
    }
    bool leaf = kLocationRules[i].family == Family::kEveryMachine &&
                kLocationRules[i].reach == Reach::kTree && path.size() <= kLeafBytes;
    for (std::size_t j = 0; j < kRowCount; ++j) {
      leaf = leaf && (j == i || !StartsWith(kLocationRules[j].path, path));
    }
    index.leaf_lengths[i] = leaf ? static_cast<std::uint8_t>(path.size()) : 0;
  }
  return index;
}();

// Whether row i sorts at or before path.
bool AtOrBefore(std::size_t i, std::string_view path) {
  return kLocationRules[i].path <= path;
}

constexpr bool RowsAreAbsolute() {
  for (const LocationRule &rule : kLocationRules) {
    if (rule.path.size() < 2 || rule.path[0] != '/') {
      return false;
    }
  }
  return true;
}
static_assert(RowsAreAbsolute(), "every row is a path below \"/\"");

// The index of the last row that sorts at or before path, or kNoRow: the first row of the chain
// of parents that holds every row that may match path, the longest first. The hint is checked
// first, and then holds the answer.
std::uint8_t LastRowUpTo(std::string_view path, LocationHint *hint) {
  const std::size_t hinted = hint->row - std::size_t{1};
  if (hint->row != 0 && AtOrBefore(hinted, path) &&
      (hinted + 1 == kRowCount || !AtOrBefore(hinted + 1, path))) {
    return static_cast<std::uint8_t>(hinted);
  }
  std::size_t first = 0;
  for (std::size_t count = kRowCount; count > 0;) {
    const std::size_t half = count / 2;
    if (AtOrBefore(first + half, path)) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first == 0) {
    return kNoRow;
  }
  hint->row = static_cast<unsigned char>(first);
  return static_cast<std::uint8_t>(first - 1);
}

// The rows whose mounts are C:'s own parts, picked from the table once, when the program is
// built: a table with every letter taken still looks for them on every line.
constexpr std::size_t kRootPartRowCount = [] {
  std::size_t count = 0;
  for (const LocationRule &rule : kLocationRules) {
    count += rule.place == Place::kRootPart ? 1 : 0;
  }
  return count;
}();

struct RootPartRows {
  std::size_t index[kRootPartRowCount];
};

constexpr RootPartRows kRootPartRows = [] {
  RootPartRows rows{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(kLocationRules); ++i) {
    if (kLocationRules[i].place == Place::kRootPart) {
      rows.index[next++] = i;
    }
  }
  return rows;
}();

}  // namespace

bool IsRootPartLocation(std::string_view mount_point) {
  for (const std::size_t index : kRootPartRows.index) {
    if (Matches(kLocationRules[index], mount_point)) {
      return true;
    }
  }
  return false;
}

Location LocationOf(std::string_view mount_point) {
  LocationHint hint{};
  return LocationOf(mount_point, &hint);
}

namespace {

// Whether a mount point of at least 16 bytes lies in the tree of the hint's leaf: it starts with
// the row's path, then a '/' or its end.
bool InLeafTree(const LocationHint &hint, std::string_view mount_point) {
  const std::size_t length = hint.leaf_length;
  return (LittleEndianWord(mount_point.data()) & hint.leaf_masks[0]) == hint.leaf_words[0] &&
         (LittleEndianWord(mount_point.data() + 8) & hint.leaf_masks[1]) == hint.leaf_words[1] &&
         (mount_point.size() == length || mount_point[length] == '/');
}

// Makes row i the hint's leaf, with what it decides, or leaves the hint none when it is none.
void RememberLeaf(std::size_t i, const Location &location, LocationHint *hint) {
  hint->leaf_length = kRowIndex.leaf_lengths[i];
  hint->leaf_location = location;
  hint->leaf_words[0] = kRowIndex.in_order[i].high;
  hint->leaf_words[1] = kRowIndex.in_order[i].low;
  hint->leaf_masks[0] = kRowIndex.in_order_masks[i].high;
  hint->leaf_masks[1] = kRowIndex.in_order_masks[i].low;
}

bool RowMatches(std::size_t i, std::string_view mount_point) {
  return Matches(kLocationRules[i], mount_point);
}

// The place of each family from row i on, down its chain of parents: the first matching row of
// the family's own or of every machine's decides for it. A family no row decides has its
// mounts told by their shape.
Location EachFamilysPlace(std::uint8_t i, std::string_view mount_point) {
  Location location{};
  bool decided[kFamilyCount] = {};
  int undecided = kFamilyCount;
  for (; i != kNoRow && undecided > 0; i = kRowIndex.parents[i]) {
    const LocationRule &row = kLocationRules[i];
    if (!RowMatches(i, mount_point)) {
      continue;
    }
    for (int family = 0; family < kFamilyCount; ++family) {
      if (!decided[family] &&
          (row.family == Family::kEveryMachine || static_cast<int>(row.family) == family)) {
        decided[family] = true;
        --undecided;
        location.place[family] = row.place;
      }
    }
  }
  if (undecided > 0 && HasMachineryShape(mount_point)) {
    for (int family = 0; family < kFamilyCount; ++family) {
      if (!decided[family]) {
        location.place[family] = Place::kMachinery;
      }
    }
  }
  return location;
}

}  // namespace

namespace {

// A user's place, where no row makes it another's, is a program's own below a hidden folder:
// a cache, a sandbox's or a tool's state. There, as in the system's state folders, a disk or a
// share stays a drive and the system's machinery is none.
bool IsUsersPlace(Place place) {
  return place == Place::kUnmatched || place == Place::kUsers;
}

// Whether a path has a folder whose name starts with the mark's last byte: one search for
// that byte, which most paths hold seldom, and a look at the byte before each.
bool HasHiddenFolder(std::string_view path) {
  static_assert(kHiddenFolderMark.size() == 2, "the mark is a separator and a first byte");
  const char first = kHiddenFolderMark[1];
  for (std::size_t at = 1; at < path.size();) {
    const void *found = std::memchr(path.data() + at, first, path.size() - at);
    if (found == nullptr) {
      return false;
    }
    at = static_cast<std::size_t>(static_cast<const char *>(found) - path.data());
    if (path[at - 1] == kHiddenFolderMark[0]) {
      return true;
    }
    ++at;
  }
  return false;
}

Location WithHiddenFolders(Location location, std::string_view mount_point) {
  bool users = false;
  for (const Place place : location.place) {
    users = users || IsUsersPlace(place);
  }
  if (!users || !HasHiddenFolder(mount_point)) {
    return location;
  }
  for (Place &place : location.place) {
    if (IsUsersPlace(place)) {
      place = Place::kState;
    }
  }
  return location;
}

}  // namespace

Location LocationOf(std::string_view mount_point, LocationHint *hint) {
  if (mount_point.size() < 2) {
    return Location{};  // "/" is the system disk, the user's first drive
  }
  // A leaf is remembered only for a row that is no user's place, so its answer needs no other
  // look.
  if (hint->leaf_length != 0 && mount_point.size() >= kLeafBytes &&
      InLeafTree(*hint, mount_point)) {
    return hint->leaf_location;
  }
  std::uint8_t i = LastRowUpTo(mount_point, hint);
  while (i != kNoRow && !RowMatches(i, mount_point)) {
    i = kRowIndex.parents[i];
  }
  if (i == kNoRow || kLocationRules[i].family != Family::kEveryMachine) {
    hint->leaf_length = 0;
    return WithHiddenFolders(EachFamilysPlace(i, mount_point), mount_point);
  }
  // The longest match, and a row of every machine's: it decides for every family.
  Location location;
  for (Place &place : location.place) {
    place = kLocationRules[i].place;
  }
  if (IsUsersPlace(kLocationRules[i].place)) {
    hint->leaf_length = 0;
    return WithHiddenFolders(location, mount_point);
  }
  RememberLeaf(i, location, hint);
  return location;
}

namespace {

// The markers by the first letter of their folders, one bit a marker: most mount points start
// with none, and are told apart with one look; the others are tried against only the markers
// that start as they do.
struct MarkersByLetter {
  std::uint64_t of[256];
};
static_assert(std::size(kFamilyMarkers) <= 64, "every marker needs a bit of MarkersByLetter");

constexpr MarkersByLetter kMarkersByLetter = [] {
  MarkersByLetter letters{};
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    letters.of[static_cast<unsigned char>(kFamilyMarkers[i].mount_point[1])] |= std::uint64_t{1}
                                                                                << i;
  }
  return letters;
}();

// Where the name of the folder after the one starting at from begins, or 0 when there is none:
// from 1, "/mnt/boot" has "boot" at 5, "/apex" and "/apex/" none.
constexpr std::size_t NextFolderStart(std::string_view path, std::size_t from) {
  for (std::size_t i = from; from != 0 && i + 1 < path.size(); ++i) {
    if (path[i] == '/') {
      return i + 1;
    }
  }
  return 0;
}

// The markers by the first letter of their second folder, and of their third, for the many
// that share a first one (/mnt's, /var/lib's): a marker without such a folder is in every
// bucket of it, and a mount point without one looks in bucket 0, which holds only those.
struct MarkersByLaterLetters {
  MarkersByLetter second;
  MarkersByLetter third;
  std::uint64_t with_third;  // the markers that have a third folder, for which it is looked up
};

constexpr MarkersByLaterLetters kMarkersByLaterLetters = [] {
  MarkersByLaterLetters letters{};
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    const std::string_view path = kFamilyMarkers[i].mount_point;
    const std::size_t second = NextFolderStart(path, 1);
    const std::size_t third = NextFolderStart(path, second);
    letters.with_third |= third == 0 ? 0 : std::uint64_t{1} << i;
    for (int letter = 0; letter < 256; ++letter) {
      if (second == 0 || static_cast<unsigned char>(path[second]) == letter) {
        letters.second.of[letter] |= std::uint64_t{1} << i;
      }
      if (third == 0 || static_cast<unsigned char>(path[third]) == letter) {
        letters.third.of[letter] |= std::uint64_t{1} << i;
      }
    }
  }
  return letters;
}();

// The byte a bucket is looked up by: a folder's first letter, or 0 for none.
unsigned char LetterAt(std::string_view path, std::size_t start) {
  return start == 0 ? 0 : static_cast<unsigned char>(path[start]);
}

}  // namespace

namespace {

// Whether a mount point reaches a marker: its folder, its tree, or one folder below it.
bool ReachesMarker(const FamilyMarker &marker, std::string_view mount_point) {
  const std::string_view path = marker.mount_point;
  switch (marker.reach) {
    case Reach::kFolder:
      return mount_point == path;
    case Reach::kTree:
      return InTree(mount_point, path);
    case Reach::kChild:
      return mount_point.size() > path.size() && StartsWith(mount_point, path) &&
             std::memchr(mount_point.data() + path.size(), '/', mount_point.size() - path.size()) ==
                 nullptr;
    case Reach::kPrefix:
      break;
  }
  return false;
}

// The marker among the candidates (one bit a marker) that the mount point reaches. Kept out of
// line, so that MarkerAt, which every line of a table not yet told passes, is inlined whole.
[[gnu::noinline]] int MarkerAmong(std::uint64_t candidates, std::string_view mount_point) {
  for (std::uint64_t left = candidates; left != 0; left &= left - 1) {
    const int i = __builtin_ctzll(left);
    if (ReachesMarker(kFamilyMarkers[i], mount_point)) {
      return i;
    }
  }
  return kNoMarker;
}

}  // namespace

// Most mount points start with no marker's letter: the one look at the index is all they cost.
int MarkerAt(std::string_view mount_point) {
  std::uint64_t candidates =
      mount_point.size() < 2 ? 0 : kMarkersByLetter.of[static_cast<unsigned char>(mount_point[1])];
  if (candidates == 0) {
    return kNoMarker;
  }
  // A marker with a second or third folder reaches only mount points whose folder there starts
  // as its.
  const std::size_t second = NextFolderStart(mount_point, 1);
  candidates &= kMarkersByLaterLetters.second.of[LetterAt(mount_point, second)];
  if ((candidates & kMarkersByLaterLetters.with_third) != 0) {
    const std::size_t third = NextFolderStart(mount_point, second);
    candidates &= kMarkersByLaterLetters.third.of[LetterAt(mount_point, third)];
  }
  return candidates == 0 ? kNoMarker : MarkerAmong(candidates, mount_point);
}

bool PlaceMayTakeALetter(Place place) {
  switch (place) {
    case Place::kSystem:
    case Place::kMachinery:
    case Place::kBacking:
    case Place::kRootPart:
      return false;
    case Place::kView:
    case Place::kUnmatched:
    case Place::kUsers:
    case Place::kShares:
    case Place::kState:
      break;
  }
  return true;
}

bool IsViewOf(Family family, std::string_view view_point, std::string_view backing_point) {
  LocationHint hint{};
  for (std::uint8_t i = LastRowUpTo(view_point, &hint); i != kNoRow; i = kRowIndex.parents[i]) {
    const LocationRule &row = kLocationRules[i];
    if (row.family != family || !Matches(row, view_point)) {
      continue;
    }
    if (row.place != Place::kView) {
      return false;
    }
    // The backing's path is the rule's, then what the view's mount point has after its own.
    const std::string_view rest(view_point.data() + row.path.size(),
                                view_point.size() - row.path.size());
    return backing_point.size() == row.backing.size() + rest.size() &&
           StartsWith(backing_point, row.backing) &&
           std::string_view(backing_point.data() + row.backing.size(), rest.size()) == rest;
  }
  return false;
}
