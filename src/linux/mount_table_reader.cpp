#include "mount_table_reader.h"

#include <cstring>

#include "system_calls.h"
#include "text.h"

namespace {

// The unread rest of a line, whose fields are separated by single spaces. Positions are
// offsets into the line, so no pointer is ever formed past its end.
struct Cursor {
  char *line;
  std::size_t next;    // where the next field starts
  std::size_t length;  // the line's length
  bool done;           // the last field has been taken
};

// Takes the field at the cursor, up to the next space or the line's end, and moves past that
// space. Returns false when no field is left.
bool NextField(Cursor *cursor, char **field, std::size_t *length) {
  if (cursor->done) {
    return false;
  }
  char *start = cursor->line + cursor->next;
  const std::size_t rest = cursor->length - cursor->next;
  const char *space = static_cast<const char *>(std::memchr(start, ' ', rest));
  *field = start;
  *length = space != nullptr ? static_cast<std::size_t>(space - start) : rest;
  cursor->next += *length;
  if (space != nullptr) {
    ++cursor->next;
  } else {
    cursor->done = true;
  }
  return true;
}

// Where the root's field starts: just past the line's third space, which ends the head's
// numbers; 0 when the line has fewer.
std::size_t RootFieldStart(const char *line, std::size_t length) {
  std::size_t at = 0;
  for (int found = 0; found < 3; ++found) {
    const void *space = std::memchr(line + at, ' ', length - at);
    if (space == nullptr) {
      return 0;
    }
    at = static_cast<std::size_t>(static_cast<const char *>(space) - line) + 1;
  }
  return at;
}

// Reads a decimal number at offset at, as ParseDecimal reads one, and the byte after it, which
// must be stop: a space, or the colon inside a device number. Returns the offset past that
// byte, or 0 when there is no such number.
std::size_t NumberAt(const char *line, std::size_t at, std::size_t length, char stop,
                     unsigned *value) {
  // The stop within the longest number ParseDecimal takes, and one byte more.
  const std::size_t limit = length - at <= kLongestDecimal ? length : at + kLongestDecimal + 1;
  const void *found = std::memchr(line + at, stop, limit - at);
  if (found == nullptr) {
    return 0;
  }
  const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - line);
  return ParseDecimal(std::string_view(line + at, end - at), value) ? end + 1 : 0;
}

// A text field; the kernel escapes the ones that hold names, and those are decoded in place
// when the line may hold an escape.
bool NextText(Cursor *cursor, bool decode, std::string_view *text) {
  char *field;
  std::size_t length;
  if (!NextField(cursor, &field, &length)) {
    return false;
  }
  *text = decode ? UnescapeInPlace(field, length) : std::string_view(field, length);
  return true;
}

// Where the first byte c of a line at or after offset at stands, before offset end, or end.
inline std::size_t FindIn(const MountLine &line, std::size_t at, std::size_t end, char c) {
  const char *text = line.text;
  const void *found = std::memchr(text + at, c, end - at);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char *>(found) - text) : end;
}

// Where the lone "-" that ends the optional fields stands, searching from offset from (which a
// space precedes) up to length, or length when there is none: the kernel's optional fields are
// tags such as "shared:1" with no dash of their own, so this is one search on most lines.
std::size_t SeparatorAt(const MountLine &line, std::size_t from, std::size_t length) {
  const char *text = line.text;
  for (std::size_t at = from; at < length;) {
    const std::size_t found = FindIn(line, at, length, '-');
    if (found == length) {
      break;
    }
    if (text[found - 1] == ' ' && (found + 1 == length || text[found + 1] == ' ')) {
      return found;
    }
    at = found + 1;
  }
  return length;
}

// Decodes text from its first backslash, at offset out, on: the rare part of unescaping, kept
// apart so that the common one, a search that finds none, stays small enough to inline.
std::string_view UnescapeFrom(char *text, std::size_t length, std::size_t out) {
  const std::string_view escaped(text, length);
  for (std::size_t in = out; in < length;) {
    text[out++] = TakeDecoded(escaped, &in);  // out never passes in
  }
  return std::string_view(text, out);
}

}  // namespace

// One search on the common text that holds no escape.
std::string_view UnescapeInPlace(char *text, std::size_t length) {
  const void *backslash = std::memchr(text, '\\', length);
  return backslash == nullptr
             ? std::string_view(text, length)
             : UnescapeFrom(text, length,
                            static_cast<std::size_t>(static_cast<const char *>(backslash) - text));
}

bool EscapedEquals(std::string_view escaped, std::string_view plain) {
  std::size_t in = 0;
  std::size_t matched = 0;
  while (in < escaped.size()) {
    if (matched == plain.size()) {
      return false;
    }
    if (TakeDecoded(escaped, &in) != plain[matched++]) {
      return false;
    }
  }
  return matched == plain.size();
}

namespace {

// The part of a line the parser reads: of a cut line, the whole fields before the cut.
std::size_t ParsedLength(const MountLine &line) {
  if (line.end == LineEnd::kWhole) {
    return line.length;
  }
  const char *last_space = static_cast<const char *>(memrchr(line.text, ' ', line.length));
  return last_space != nullptr ? static_cast<std::size_t>(last_space - line.text) : 0;
}

// Where the field at offset at ends: at the space after it, or at length, the parsed part's end.
inline std::size_t FieldEnd(const MountLine &line, std::size_t at, std::size_t length) {
  return FindIn(line, at, length, ' ');
}

// A field of a name, decoded in place when the line may hold an escape.
std::string_view NameAt(const MountLine &line, std::size_t at, std::size_t end) {
  return line.escaped ? UnescapeInPlace(line.text + at, end - at)
                      : std::string_view(line.text + at, end - at);
}

}  // namespace

bool ParseMountHead(const MountLine &line, MountEntry *entry) {
  entry->numbers_read = false;  // a new line's
  const std::size_t parsed = ParsedLength(line);
  const char *text = line.text;
  std::size_t at;  // where the mount point starts
  // (4) root: most mounts show their filesystem's own root, "/". The numbers before it hold no
  // '/', so then it is the line's first, a field of its own: one search finds it. (A root is
  // a path, or a name such as nsfs's "net:[4026531840]" that no mount at "/" shows.)
  const std::size_t first = FindIn(line, 0, parsed, '/');
  if (first > 0 && parsed - first >= 2 && text[first - 1] == ' ' && text[first + 1] == ' ') {
    entry->root_start = first;
    entry->root = std::string_view(text + first, 1);
    at = first + 2;
  } else {
    at = entry->root_start = RootFieldStart(text, parsed);
    const std::size_t root_end = at != 0 ? FieldEnd(line, at, parsed) : parsed;
    if (root_end == parsed) {
      return false;
    }
    entry->root = NameAt(line, at, root_end);
    at = root_end + 1;
  }
  // (5) mount point
  const std::size_t point_end = FieldEnd(line, at, parsed);
  entry->mount_point = NameAt(line, at, point_end);
  entry->tail_start = point_end < parsed ? point_end + 1 : parsed;
  return true;
}

bool ReadMountNumbers(const MountLine &line, MountEntry *entry) {
  if (entry->numbers_read) {
    return true;
  }
  unsigned mount_id = 0;
  unsigned parent_id = 0;
  const char *text = line.text;
  std::size_t at = NumberAt(text, 0, line.length, ' ', &mount_id);
  at = at != 0 ? NumberAt(text, at, line.length, ' ', &parent_id) : 0;
  at = at != 0 ? NumberAt(text, at, line.length, ':', &entry->major) : 0;
  at = at != 0 ? NumberAt(text, at, line.length, ' ', &entry->minor) : 0;
  // The fields hold digits and one colon, so their stops are the head's first three spaces.
  if (at != entry->root_start) {
    return false;
  }
  entry->mount_id = mount_id;
  entry->parent_id = parent_id;
  entry->numbers_read = true;
  return true;
}

bool ReadMountMajor(const MountLine &line, const MountEntry &head, unsigned *major) {
  // The device number, "MAJOR:MINOR", is the field that ends at the root's.
  const char *text = line.text;
  const std::size_t end = head.root_start - 1;
  std::size_t start = end;
  while (start > 0 && text[start - 1] != ' ') {
    --start;
  }
  unsigned value = 0;
  const std::size_t digits = DecimalPrefix(std::string_view(text + start, end - start), &value);
  if (digits == 0 || text[start + digits] != ':') {
    return false;
  }
  *major = value;
  return true;
}

bool ReadMountParent(const MountLine &line, const MountEntry &head, unsigned long *parent_id) {
  if (head.numbers_read) {
    *parent_id = head.parent_id;
    return true;
  }
  // The second field, after the mount's own ID: both end at a space before the root's field.
  const char *text = line.text;
  const void *space = std::memchr(text, ' ', head.root_start);
  if (space == nullptr) {
    return false;
  }
  const std::size_t start = static_cast<std::size_t>(static_cast<const char *>(space) - text) + 1;
  unsigned value = 0;
  const std::size_t digits =
      DecimalPrefix(std::string_view(text + start, head.root_start - start), &value);
  if (digits == 0 || text[start + digits] != ' ') {
    return false;
  }
  *parent_id = value;
  return true;
}

bool ReadMountDevice(const MountLine &line, const MountEntry &head, unsigned *major,
                     unsigned *minor) {
  const char *text = line.text;
  const std::size_t end = head.root_start - 1;
  std::size_t start = end;
  while (start > 0 && text[start - 1] != ' ') {
    --start;
  }
  const std::string_view field(text + start, end - start);
  const std::size_t major_digits = DecimalPrefix(field, major);
  if (major_digits == 0 || major_digits == field.size() || field[major_digits] != ':') {
    return false;
  }
  const std::string_view rest(field.data() + major_digits + 1, field.size() - major_digits - 1);
  return !rest.empty() && DecimalPrefix(rest, minor) == rest.size();
}

std::size_t FilesystemFieldsStart(const MountLine &line, const MountEntry &head) {
  // From the mount options' second byte: they are one field, never a lone "-".
  const std::size_t separator = SeparatorAt(line, head.tail_start + 1, line.length);
  return separator + 2 <= line.length ? separator + 2 : 0;
}

bool ParseMountTail(const MountLine &line, MountEntry *entry) {
  const std::size_t parsed = ParsedLength(line);
  Cursor cursor{line.text, entry->tail_start, parsed, entry->tail_start >= parsed};
  entry->mount_options = entry->optional_fields = entry->fs_type = entry->source =
      entry->super_options = std::string_view();
  if (!NextText(&cursor, false, &entry->mount_options) || cursor.done) {
    return false;
  }
  // The optional fields run up to the separator, which the filesystem's own fields follow.
  const std::size_t optional_start = cursor.next;
  const std::size_t separator = SeparatorAt(line, optional_start, parsed);
  if (separator + 1 >= parsed) {
    return false;
  }
  entry->optional_fields = std::string_view(
      line.text + optional_start, separator > optional_start ? separator - 1 - optional_start : 0);
  cursor.next = separator + 2;
  const bool typed = NextText(&cursor, line.escaped, &entry->fs_type);
  const bool whole = typed && NextText(&cursor, line.escaped, &entry->source) && !cursor.done;
  if (whole) {
    entry->super_options = std::string_view(line.text + cursor.next, cursor.length - cursor.next);
  }
  // Of a cut line, only one whose type was read whole tells what it mounts.
  return whole || (line.end == LineEnd::kCut && typed);
}

bool ParseMountLine(const MountLine &line, MountEntry *entry) {
  return ParseMountHead(line, entry) && ReadMountNumbers(line, entry) &&
         ParseMountTail(line, entry);
}

int ForEachMountLine(int fd, MountLineVisitor visit, void *context) {
  // Static: the program runs on a stack as small as cat's, and the layer reads one table at a
  // time.
  static char buffer[kMountLineSize];
  return ForEachMountLineIn(fd, buffer, sizeof buffer, visit, context);
}

namespace {

bool HoldsBackslash(const char *text, std::size_t length) {
  return std::memchr(text, '\\', length) != nullptr;
}

}  // namespace

int ForEachMountLineIn(int fd, char *buffer, std::size_t size, MountLineVisitor visit,
                       void *context) {
  std::size_t held = 0;   // bytes of an unfinished line kept at the buffer's start
  bool skipping = false;  // past the cut of a line longer than the buffer
  const int error = SeekToStart(fd);
  if (error != 0) {
    return error;
  }
  for (;;) {
    const ssize_t got = ReadRetrying(fd, buffer + held, size - held);
    if (got < 0) {
      return static_cast<int>(got);
    }
    if (got == 0) {
      if (held > 0 && !skipping) {
        // A last line without its newline.
        visit(MountLine{buffer, held, LineEnd::kWhole, HoldsBackslash(buffer, held)}, context);
      }
      return 0;
    }
    const std::size_t filled = held + static_cast<std::size_t>(got);
    // One search for a backslash serves every line before the one that holds it: most tables
    // hold none, so their lines need no search of their own.
    const char *end = buffer + filled;
    const char *backslash = static_cast<const char *>(std::memchr(buffer, '\\', filled));
    backslash = backslash != nullptr ? backslash : end;
    std::size_t start = 0;
    for (;;) {
      const char *newline =
          static_cast<const char *>(std::memchr(buffer + start, '\n', filled - start));
      if (newline == nullptr) {
        break;
      }
      const std::size_t line_end = newline - buffer;
      const bool escaped = backslash < newline;
      if (!skipping) {
        visit(MountLine{buffer + start, line_end - start, LineEnd::kWhole, escaped}, context);
      }
      skipping = false;
      start = line_end + 1;
      if (escaped) {
        backslash = static_cast<const char *>(std::memchr(buffer + start, '\\', filled - start));
        backslash = backslash != nullptr ? backslash : end;
      }
    }
    held = filled - start;
    if (held == size) {
      // A line that fills the buffer is whole when the table's next byte ends it; any other
      // byte is its rest, which is skipped.
      if (!skipping) {
        char next = '\0';
        const ssize_t after = ReadRetrying(fd, &next, 1);
        if (after < 0) {
          return static_cast<int>(after);
        }
        const bool whole = after == 0 || next == '\n';
        visit(MountLine{buffer, held, whole ? LineEnd::kWhole : LineEnd::kCut,
                        HoldsBackslash(buffer, held)},
              context);
        skipping = !whole;
        if (after == 0) {
          return 0;
        }
      }
      held = 0;
    } else {
      std::memmove(buffer, buffer + start, held);
    }
  }
}
