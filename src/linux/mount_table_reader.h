// Reading the kernel's mount table, /proc/self/mountinfo, without allocating.
#pragma once

#include <cstddef>
#include <string_view>

// The reader's buffer: a line longer than this, its newline not counted, is handed over cut.
constexpr std::size_t kMountLineSize = 1 << 16;

// One line of the table. The views point into the line that was parsed.
struct MountEntry {
  // The head's numbers, read by ReadMountNumbers: ParseMountHead only finds their fields.
  unsigned long mount_id;
  unsigned long parent_id;
  unsigned major;  // the filesystem's device number; major 0 is a device-less filesystem
  unsigned minor;
  std::string_view root;             // the part of the filesystem seen at the mount point
  std::string_view mount_point;      // relative to this process's root
  std::string_view mount_options;    // per-mount options
  std::string_view optional_fields;  // tags such as "shared:1 master:2", or empty
  std::string_view fs_type;
  std::string_view source;         // whatever the mounter gave: a device path, a share, any text
  std::string_view super_options;  // per-filesystem options, still escaped
  std::size_t root_start = 0;      // where the root's field begins, after the numbers' fields
  std::size_t tail_start = 0;      // where the fields after the mount point begin
  bool numbers_read = false;       // the head's numbers are read: a second read costs nothing
};

// How a line handed to the parser ends.
enum class LineEnd {
  kWhole,  // at its newline, or at the end of the table
  kCut,    // at the end of the reader's buffer: the rest of the line was not kept
};

// One line of the table as the reader hands it over, without its newline. It is parsed in
// place: the root, mount point, type and source are decoded from the kernel's \ooo octal form
// into the line's own bytes.
struct MountLine {
  char *text;
  std::size_t length;
  LineEnd end = LineEnd::kWhole;
  // Whether the line may hold an escape; false when the reader saw no backslash in it, so that
  // no field needs a search for one.
  bool escaped = true;
};

// Parses one line. Returns false when the line does not have the table's form. A cut line keeps
// the fields that fit whole; it needs those up to its type, and every later field it lacks is
// empty.
bool ParseMountLine(const MountLine &line, MountEntry *entry);

// The same in steps, field by field, for callers that can often decide from the mount point
// alone: the head is the fields up to the mount point, whose numbers ParseMountHead finds but
// does not read; the tail is the rest. Reading the numbers or the tail needs the entry the head
// was parsed into, and the numbers are read once however often they are asked for.
// ReadMountNumbers is false when the numbers are not the table's form, which makes the line
// none of the table's; ReadMountMajor reads the device number's major alone, for a caller that
// needs nothing else yet.
bool ParseMountHead(const MountLine &line, MountEntry *entry);
bool ReadMountNumbers(const MountLine &line, MountEntry *entry);
bool ReadMountMajor(const MountLine &line, const MountEntry &head, unsigned *major);
// The parent's mount ID alone, the second field, for a caller that needs nothing else yet.
bool ReadMountParent(const MountLine &line, const MountEntry &head, unsigned long *parent_id);

// The device number alone, from the field that ends at the root's, without the IDs before it:
// for a caller that notes it on many lines of a busy table. False when it is not two numbers
// joined by a colon.
bool ReadMountDevice(const MountLine &line, const MountEntry &head, unsigned *major,
                     unsigned *minor);
bool ParseMountTail(const MountLine &line, MountEntry *entry);

// Where the filesystem's own fields (type, source, options) start in a line whose head was
// parsed into head, found without parsing the rest; 0 when the line has no separator.
std::size_t FilesystemFieldsStart(const MountLine &line, const MountEntry &head);

// Decodes the kernel's \ooo escapes (three octal digits) in place and returns the decoded text;
// a backslash not followed by three octal digits within the text stays as it is.
std::string_view UnescapeInPlace(char *text, std::size_t length);

// Whether escaped, read with the kernel's \ooo escapes, is the text plain; nothing is written.
bool EscapedEquals(std::string_view escaped, std::string_view plain);

// Calls visit for every line of the table open on fd, read from its start through the drive
// system's calls. Returns 0, or the negative error number of a read that failed. Of a line too long
// for the reader's buffer, the buffer's worth at its start is handed over as cut; the rest is
// skipped.
using MountLineVisitor = void (*)(const MountLine &line, void *context);
int ForEachMountLine(int fd, MountLineVisitor visit, void *context);

// The same with a buffer of the caller's, so that a test can make lines longer than it cheaply.
int ForEachMountLineIn(int fd, char *buffer, std::size_t size, MountLineVisitor visit,
                       void *context);
