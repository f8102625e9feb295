// The rules document's and the manual page's rule tables say what the rows say: each location
// row is documented once, with its reach, its meaning and its family, each filesystem type with
// its kind, and nothing documented is not a row. A row added without its line, or a line edited
// without its row, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kind_name.h"
#include "rules/boot_partitions.h"
#include "rules/filesystem_kinds.h"
#include "rules/host_trees.h"
#include "rules/line_evidence.h"
#include "rules/locations.h"
#include "rules/system_machinery.h"
#include "rules/system_trees.h"

namespace {

std::vector<std::string> LinesOf(const char *path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    lines.push_back(line);
  }
  return lines;
}

const char *ReachName(Reach reach) {
  switch (reach) {
    case Reach::kFolder:
      return "itself";
    case Reach::kTree:
      return "and below";
    case Reach::kPrefix:
      return "prefix";
    case Reach::kChild:
      return "child";
  }
  return "?";
}

// The rules document's words in its "whose" column.
const char *PlaceName(Place place) {
  switch (place) {
    case Place::kUnmatched:
      return "unmatched";
    case Place::kSystem:
      return "system";
    case Place::kMachinery:
      return "machinery";
    case Place::kUsers:
      return "a user's";
    case Place::kRootPart:
      return "C:'s";
    case Place::kShares:
      return "shares";
    case Place::kState:
      return "state";
    case Place::kBacking:
      return "backing";
    case Place::kView:
      return "view";
  }
  return "?";
}

// The rules document's name for a family: its tables are headed "mount point on NAME".
const char *NameOf(Family family) {
  for (const ListedFamily &listed : kFamilies) {
    if (listed.family == family) {
      return listed.name.data();
    }
  }
  return "?";
}

// The head of the rules document's table of a family's locations.
std::string TableHead(const ListedFamily &listed) {
  const std::string on = listed.name.empty() ? "" : " on " + std::string(listed.name);
  return "| mount point" + on + " | whose | why |";
}

std::string Entry(std::string_view path, const char *reach, const char *place, const char *family) {
  std::string entry(path);
  entry += std::string(" | ") + reach + " | " + place;
  if (*family != '\0') {
    entry += std::string(" | on ") + family;
  }
  return entry;
}

std::string Joined(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string &entry : entries) {
    text += entry + "\n";
  }
  return text;
}

std::string RowsAsEntries() {
  std::vector<std::string> entries;
  for (const LocationRule &rule : kLocationRules) {
    entries.push_back(
        Entry(rule.path, ReachName(rule.reach), PlaceName(rule.place), NameOf(rule.family)));
  }
  return Joined(entries);
}

std::vector<std::string> Cells(const std::string &line) {
  std::vector<std::string> cells;
  std::string inner = line.substr(1, line.size() - 2);  // without the outer bars
  std::size_t start = 0;
  while (start <= inner.size()) {
    const std::size_t bar = inner.find('|', start);
    const std::size_t end = bar == std::string::npos ? inner.size() : bar;
    std::string cell = inner.substr(start, end - start);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    if (bar == std::string::npos) {
      break;
    }
    start = bar + 1;
  }
  return cells;
}

// The names a text writes in backticks, in order.
std::vector<std::string> Quoted(const std::string &text) {
  std::vector<std::string> names;
  const std::regex quoted("`([^`]+)`");
  for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The cells of each line of the three-column table headed head in the rules document.
std::vector<std::vector<std::string>> TableRows(const std::string &head) {
  std::vector<std::vector<std::string>> rows;
  bool inside = false;
  for (const std::string &line : LinesOf(RULES_DOC_PATH)) {
    if (line == head) {
      inside = true;
      continue;
    }
    if (!inside || line.rfind("|---", 0) == 0) {
      continue;
    }
    if (line.empty() || line[0] != '|') {
      break;
    }
    rows.push_back(Cells(line));
    EXPECT_EQ(rows.back().size(), 3u) << line;
    rows.back().resize(3);
  }
  return rows;
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each path a location table line names, with the reach its form or its words give:
// "/run/media/..." and "/tmp/.mount_*" are prefixes, "/storage/ID" a child, and the others
// are what the cell says of them ("itself", "themselves", "and below").
std::vector<std::string> EntriesOfLine(const std::string &line, const char *family) {
  std::vector<std::string> entries;
  const std::vector<std::string> cells = Cells(line);
  if (cells.size() != 3) {
    ADD_FAILURE() << "not a three-column line: " << line;
    return entries;
  }
  const std::string &where = cells[0];
  const char *words =
      where.find("itself") != std::string::npos || where.find("themselves") != std::string::npos
          ? "itself"
      : where.find("and below") != std::string::npos ? "and below"
                                                     : nullptr;
  for (std::string path : Quoted(where)) {
    const char *reach = words;
    if (EndsWith(path, "...") || EndsWith(path, "*")) {
      path.erase(path.size() - (EndsWith(path, "*") ? 1 : 3));
      reach = "prefix";
    } else if (EndsWith(path, "/ID")) {
      path.erase(path.size() - 2);
      reach = "child";
    }
    if (reach == nullptr) {
      ADD_FAILURE() << "no reach for " << path << " in: " << line;
      continue;
    }
    entries.push_back(Entry(path, reach, cells[1].c_str(), family));
  }
  return entries;
}

TEST(DocumentedRows, TheRulesLocationTablesAreTheRows) {
  const std::vector<std::string> lines = LinesOf(RULES_DOC_PATH);
  std::vector<std::string> entries;
  const char *family = nullptr;  // inside a location table: its family's name
  for (const std::string &line : lines) {
    const ListedFamily *head =
        std::find_if(std::begin(kFamilies), std::end(kFamilies),
                     [&](const ListedFamily &f) { return line == TableHead(f); });
    if (head != std::end(kFamilies)) {
      family = head->name.data();
      continue;
    }
    if (family == nullptr || line.rfind("|---", 0) == 0) {
      continue;
    }
    if (line.empty() || line[0] != '|') {
      family = nullptr;
      continue;
    }
    for (std::string &entry : EntriesOfLine(line, family)) {
      entries.push_back(std::move(entry));
    }
  }
  EXPECT_EQ(Joined(entries), RowsAsEntries());
}

// The rules document's table of markers holds each marker with its reach, its family and the
// types that count there, and its table of counts each family's count.
TEST(DocumentedRows, TheRulesNameEachFamilysMarkers) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells : TableRows("| marker | family | mounted as |")) {
    const std::vector<std::string> types = Quoted(cells[2]);
    for (std::string entry : EntriesOfLine("| " + cells[0] + " | marker | |", cells[1].c_str())) {
      documented.push_back(entry + " | " + Joined(types));
    }
  }
  std::vector<std::string> markers;
  for (const FamilyMarker &marker : kFamilyMarkers) {
    std::vector<std::string> types;
    for (const std::string_view type : marker.fs_types) {
      if (!type.empty()) {
        types.emplace_back(type);
      }
    }
    markers.push_back(
        Entry(marker.mount_point, ReachName(marker.reach), "marker", NameOf(marker.family)) +
        " | " + Joined(types));
  }
  EXPECT_EQ(Joined(documented), Joined(markers));
  std::vector<std::string> counts;
  for (const std::vector<std::string> &cells :
       TableRows("| family | markers that tell it | why |")) {
    counts.push_back(cells[0] + " " + cells[1]);
  }
  std::vector<std::string> needed;
  for (const ListedFamily &family : kFamilies) {
    if (family.family != Family::kEveryMachine) {
      needed.push_back(std::string(family.name) + " " +
                       std::to_string(kMarkersToTell[static_cast<int>(family.family)]));
    }
  }
  EXPECT_EQ(Joined(counts), Joined(needed));
}

// The rules name every kernel interface that tells another system's tree, with its type.
TEST(DocumentedRows, TheRulesNameTheHostTreeInterfaces) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells :
       TableRows("| interface folder | mounted as | why |")) {
    documented.push_back(Joined(Quoted(cells[0])) + Joined(Quoted(cells[1])));
  }
  std::vector<std::string> rows;
  for (const HostTreeInterface &interface : kHostTreeInterfaces) {
    rows.push_back(std::string(interface.folder) + "\n" + std::string(interface.fs_type) + "\n");
  }
  EXPECT_EQ(Joined(documented), Joined(rows));
}

// The rules name every folder of a chroot where its set-up's RAM takes no letter.
TEST(DocumentedRows, TheRulesNameTheChrootsRamFolders) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells :
       TableRows("| chroot folder | mounted there by | what it holds |")) {
    documented.push_back(Joined(Quoted(cells[0])));
  }
  std::vector<std::string> rows;
  for (const std::string_view folder : kChrootRamFolders) {
    rows.push_back(std::string(folder) + "\n");
  }
  EXPECT_EQ(Joined(documented), Joined(rows));
}

// The rules name every folder of the system's own tree whose overlays are C:'s, and no other.
TEST(DocumentedRows, TheRulesNameTheSystemTrees) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells :
       TableRows("| system tree | holds | an overlay there |")) {
    for (const std::string &folder : Quoted(cells[0])) {
      documented.push_back(folder);
    }
  }
  std::vector<std::string> rows(std::begin(kSystemTreeFolders), std::end(kSystemTreeFolders));
  EXPECT_EQ(Joined(documented), Joined(rows));
}

// The manual page names every row's path (and every family's markers) in its locations
// section, up to its paragraph on the runtimes' path shapes, and no path that is none of them.
TEST(DocumentedRows, TheManualPageNamesTheRows) {
  const std::vector<std::string> lines = LinesOf(MAN_PAGE_PATH);
  std::set<std::string> named;
  bool inside = false;
  for (const std::string &line : lines) {
    if (line == "The system's own locations:") {
      inside = true;
      continue;
    }
    if (line.rfind(".SH", 0) == 0 || line.rfind("Container runtimes'", 0) == 0) {
      inside = false;
    }
    if (!inside || line.empty() || line[0] != '.') {
      continue;
    }
    // Words of a macro line: quoted runs or single words; paths start with '/'.
    const std::regex word("\"([^\"]*)\"|(\\S+)");
    for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it) {
      std::string token = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      token.erase(0, token.find_first_not_of(' '));
      token.erase(token.find_last_not_of(" ,.;()") + 1);
      if (token.empty() || token[0] != '/') {
        continue;
      }
      if (EndsWith(token, "...")) {
        token.erase(token.size() - 3);
      } else if (EndsWith(token, "*")) {
        token.erase(token.size() - 1);
      }
      named.insert(token);
    }
  }
  std::set<std::string> rows;
  for (const LocationRule &rule : kLocationRules) {
    rows.emplace(rule.path);
  }
  for (const FamilyMarker &marker : kFamilyMarkers) {
    rows.emplace(marker.mount_point);
  }
  EXPECT_EQ(Joined({named.begin(), named.end()}), Joined({rows.begin(), rows.end()}));
}

TEST(DocumentedRows, TheRulesKindsTableIsTheRows) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells : TableRows("| kind | what it is | types |")) {
    for (const std::string &type : Quoted(cells[2])) {
      documented.push_back(type + " | " + cells[0]);
    }
  }
  std::vector<std::string> rows;
  for (const NamedKind &row : kNamedKinds) {
    rows.push_back(std::string(row.fs_type) + " | " + KindName(row.kind));
  }
  ASSERT_FALSE(documented.empty()) << "no kinds table in " << RULES_DOC_PATH;
  EXPECT_EQ(Joined(documented), Joined(rows));
}

const char *DeviceClassName(DeviceClass device_class) {
  switch (device_class) {
    case DeviceClass::kOptical:
      return "optical";
    case DeviceClass::kFloppy:
      return "floppy";
    case DeviceClass::kCard:
      return "card";
    case DeviceClass::kMemory:
      return "memory";
    case DeviceClass::kLoop:
      return "loop";
  }
  return "?";
}

// The rules document's machinery table names the kinds, then the classes of device, that are
// the system's machinery in its own places.
TEST(DocumentedRows, TheRulesMachineryTableIsTheRows) {
  const std::vector<std::vector<std::string>> documented =
      TableRows("| machinery | told by | rows |");
  ASSERT_EQ(documented.size(), 2u)
      << "the machinery table in " << RULES_DOC_PATH << " has a line for kinds and one for devices";
  std::vector<std::string> kinds;
  for (const FsKind kind : kMachineryKinds) {
    kinds.push_back(KindName(kind));
  }
  std::vector<std::string> classes;
  for (const DeviceClass device_class : kMachineryDeviceClasses) {
    classes.push_back(DeviceClassName(device_class));
  }
  EXPECT_EQ(Quoted(documented[0][2]), kinds);
  EXPECT_EQ(Quoted(documented[1][2]), classes);
}

// The rules document's table of boot partitions names their types, then their labels' words.
TEST(DocumentedRows, TheRulesBootPartitionsTableIsTheRows) {
  const std::vector<std::vector<std::string>> documented =
      TableRows("| boot partition | rows | why |");
  ASSERT_EQ(documented.size(), 2u) << "the boot partitions table in " << RULES_DOC_PATH
                                   << " has a line for types and one for words";
  EXPECT_EQ(Quoted(documented[0][1]), std::vector<std::string>(std::begin(kBootPartitionTypes),
                                                               std::end(kBootPartitionTypes)));
  EXPECT_EQ(Quoted(documented[1][1]),
            std::vector<std::string>(std::begin(kBootLabelWords), std::end(kBootLabelWords)));
}

// The rules document's table of whose each place is names, in its line for the system's own
// places, every row of every machine's that makes a place the system's own: a new one is
// written there too.
TEST(DocumentedRows, TheRulesPlacesTableNamesTheSystemsOwnPlaces) {
  std::vector<std::string> named;
  for (const std::vector<std::string> &cells :
       TableRows("| place | whose | what takes a letter there |")) {
    if (cells.size() == 3 && cells[1] == "the system's own") {
      for (std::string path : Quoted(cells[0])) {
        if (EndsWith(path, "...")) {
          path.erase(path.size() - 3);
        }
        named.push_back(path);
      }
    }
  }
  ASSERT_FALSE(named.empty()) << "no line for the system's own places in " << RULES_DOC_PATH;
  for (const LocationRule &rule : kLocationRules) {
    if (rule.place == Place::kState && rule.family == Family::kEveryMachine) {
      EXPECT_NE(std::find(named.begin(), named.end(), std::string(rule.path)), named.end())
          << rule.path << " is a place of the system's own that the places table does not name";
    }
  }
}

// The rules document's evidence table names each rule's rows in order, one line a kind of evidence:
// the hypervisors' share types, the source shapes by their written forms, the options.
TEST(DocumentedRows, TheRulesEvidenceTableIsTheRows) {
  std::vector<std::string> documented;
  for (const std::vector<std::string> &cells : TableRows("| evidence | what it says | rows |")) {
    for (const std::string &row : Quoted(cells[2])) {
      documented.push_back(cells[0] + " | " + row);
    }
  }
  std::vector<std::string> rows;
  for (const std::string_view type : kHostShareTypes) {
    rows.push_back("host share | " + std::string(type));
  }
  for (const SourceRule &rule : kHostSourceRules) {
    rows.push_back("source | " + std::string(rule.form));
  }
  for (const std::string_view key : kHostOptions) {
    rows.push_back("option | " + std::string(key) + "=");
  }
  ASSERT_FALSE(documented.empty()) << "no evidence table in " << RULES_DOC_PATH;
  EXPECT_EQ(documented, rows);
}

}  // namespace
