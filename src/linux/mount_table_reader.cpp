#include "mount_table_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Eight bytes read as one number, the first the least significant: compilers make this one
// load on the machines the program runs on.
std::uint64_t LittleEndianWord(const char *bytes) {
  const auto byte = [bytes](int i) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  };
  return byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5) | byte(6) | byte(7);
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The lanes of a word that hold a space, each marked by its top bit: exact in every lane, as no
// lane's sum carries into the next.
inline std::uint64_t SpaceLanes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
  const std::uint64_t zeroed = word ^ (' ' * kEachByte);  // a space's lane is now 0
  return ~(((zeroed & kLow7) + kLow7) | zeroed | kLow7);
}

// Where the first three spaces of a line stand, which end the head's numbers, found eight
// bytes at a time; false when the line has fewer. A line's numbers take a few bytes each, so
// this is two or three words on most lines.
bool FindNumberFields(const char *line, std::size_t length, std::size_t (&spaces)[3]) {
  int found = 0;
  std::size_t at = 0;
  for (; length - at >= 8; at += 8) {
    for (std::uint64_t lanes = SpaceLanes(LittleEndianWord(line + at)); lanes != 0;
         lanes &= lanes - 1) {
      spaces[found++] = at + static_cast<unsigned>(__builtin_ctzll(lanes)) / 8;
      if (found == 3) {
        return true;
      }
    }
  }
  for (; at < length; ++at) {
    if (line[at] == ' ') {
      spaces[found++] = at;
      if (found == 3) {
        return true;
      }
    }
  }
  return false;
}

// How many of eight bytes, from the first, are decimal digits, and their value. Each byte is
// handled as a lane of one 64-bit number: the head's numbers are read eight bytes at a time.
inline unsigned DigitsOfWord(std::uint64_t word, std::uint64_t *value) {
  const std::uint64_t digits = word - '0' * kEachByte;
  // A lane's top bit is set when its byte is below '0' (it borrowed) or above '9'. A borrow or
  // carry only reaches later lanes, past the first byte that is no digit.
  const std::uint64_t non_digits = (digits | (digits + 0x76 * kEachByte)) & (0x80 * kEachByte);
  const unsigned count =
      non_digits != 0 ? static_cast<unsigned>(__builtin_ctzll(non_digits)) / 8 : 8;
  if (count == 0) {
    return 0;
  }
  // The digits moved to the top lanes, zeros below them; then the lanes' pairs, fours and
  // eights are summed, each step one multiplication.
  std::uint64_t lanes = digits << (8 * (8 - count));
  lanes = (lanes * (10 * 0x100 + 1)) >> 8 & 0x00FF00FF00FF00FF;
  lanes = (lanes * (100 * 0x10000 + 1)) >> 16 & 0x0000FFFF0000FFFF;
  *value = (lanes * (10000 * 0x100000000 + 1)) >> 32;
  return count;
}

// Reads a decimal number at offset at, as ParseDecimal reads one, and the byte after it, which
// must be stop: a space, or the colon inside a device number. Returns the offset past that
// byte, or 0 when there is no such number. Up to seven digits, the common case, are read eight
// bytes at a time; longer numbers, and numbers near the line's end, through ParseDecimal.
inline std::size_t NumberAt(const char *line, std::size_t at, std::size_t length, char stop,
                            unsigned *value) {
  if (length - at >= 8) {
    std::uint64_t number = 0;
    const unsigned count = DigitsOfWord(LittleEndianWord(line + at), &number);
    if (count < 8) {
      // The digits' stop lies within the eight bytes read.
      if (count == 0 || line[at + count] != stop) {
        return 0;
      }
      *value = static_cast<unsigned>(number);
      return at + count + 1;
    }
  }
  // The stop within the longest number ParseDecimal takes, and one byte more.
  const std::size_t limit = length - at <= kLongestDecimal ? length : at + kLongestDecimal + 1;
  const void *found = std::memchr(line + at, stop, limit - at);
  if (found == nullptr) {
    return 0;
  }
  const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - line);
  return ParseDecimal(std::string_view(line + at, end - at), value) ? end + 1 : 0;
}

enum class Escaped { kNo, kYes };

// A text field; the kernel escapes the ones that hold names, and those are decoded in place.
bool NextText(Cursor *cursor, Escaped escaped, std::string_view *text) {
  char *field;
  std::size_t length;
  if (!NextField(cursor, &field, &length)) {
    return false;
  }
  *text =
      escaped == Escaped::kYes ? UnescapeInPlace(field, length) : std::string_view(field, length);
  return true;
}

// Where the lone "-" that ends the optional fields stands, searching from offset from (which a
// space precedes), or length when there is none: the kernel's optional fields are tags such as
// "shared:1" with no dash of their own, so this is one search on most lines.
std::size_t SeparatorAt(const char *line, std::size_t from, std::size_t length) {
  for (std::size_t at = from; at < length;) {
    const void *dash = std::memchr(line + at, '-', length - at);
    if (dash == nullptr) {
      break;
    }
    const std::size_t found = static_cast<std::size_t>(static_cast<const char *>(dash) - line);
    if (line[found - 1] == ' ' && (found + 1 == length || line[found + 1] == ' ')) {
      return found;
    }
    at = found + 1;
  }
  return length;
}

// Decodes text from its first backslash, at offset out, on: the rare part of unescaping, kept
// apart so that the common one, a search that finds none, stays small enough to inline.
std::string_view UnescapeFrom(char *text, std::size_t length, std::size_t out) {
  for (std::size_t in = out; in < length; ++out) {
    if (EscapeAt(text, in, length)) {
      text[out] = EscapedChar(text + in);
      in += 4;
    } else {
      text[out] = text[in++];
    }
  }
  return std::string_view(text, out);
}

// Decodes text in place: one search on the common text that holds no escape.
inline std::string_view Unescape(char *text, std::size_t length) {
  const void *backslash = std::memchr(text, '\\', length);
  return backslash == nullptr
             ? std::string_view(text, length)
             : UnescapeFrom(text, length,
                            static_cast<std::size_t>(static_cast<const char *>(backslash) - text));
}

// Where the field at offset at ends: at the space after it, or at the line's end.
inline std::size_t FieldEnd(const char *line, std::size_t at, std::size_t length) {
  const void *space = std::memchr(line + at, ' ', length - at);
  return space != nullptr ? static_cast<std::size_t>(static_cast<const char *>(space) - line)
                          : length;
}

}  // namespace

std::string_view UnescapeInPlace(char *text, std::size_t length) {
  return Unescape(text, length);
}

bool EscapedEquals(std::string_view escaped, std::string_view plain) {
  std::size_t in = 0;
  std::size_t matched = 0;
  while (in < escaped.size()) {
    if (matched == plain.size()) {
      return false;
    }
    char c = escaped[in];
    if (EscapeAt(escaped.data(), in, escaped.size())) {
      c = EscapedChar(escaped.data() + in);
      in += 4;
    } else {
      ++in;
    }
    if (c != plain[matched++]) {
      return false;
    }
  }
  return matched == plain.size();
}

namespace {

// The part of a line the parser reads: of a cut line, the whole fields before the cut.
std::size_t ParsedLength(const char *line, std::size_t length, LineEnd end) {
  if (end == LineEnd::kWhole) {
    return length;
  }
  const char *last_space = static_cast<const char *>(memrchr(line, ' ', length));
  return last_space != nullptr ? static_cast<std::size_t>(last_space - line) : 0;
}

}  // namespace

bool ParseMountHead(char *line, std::size_t length, MountEntry *entry, LineEnd end) {
  const std::size_t parsed = ParsedLength(line, length, end);
  std::size_t spaces[3];
  if (!FindNumberFields(line, parsed, spaces)) {
    return false;
  }
  entry->device_start = spaces[1] + 1;
  std::size_t at = entry->root_start = spaces[2] + 1;
  // (4) root: most mounts show their filesystem's own root, "/", which needs no search.
  if (parsed - at >= 2 && line[at] == '/' && line[at + 1] == ' ') {
    entry->root = std::string_view(line + at, 1);
    at += 2;
  } else {
    const std::size_t root_end = FieldEnd(line, at, parsed);
    if (root_end == parsed) {
      return false;
    }
    entry->root = Unescape(line + at, root_end - at);
    at = root_end + 1;
  }
  // (5) mount point
  const std::size_t point_end = FieldEnd(line, at, parsed);
  entry->mount_point = Unescape(line + at, point_end - at);
  entry->tail_start = point_end < parsed ? point_end + 1 : parsed;
  return true;
}

bool ReadMountNumbers(const char *line, std::size_t length, MountEntry *entry) {
  unsigned mount_id = 0;
  unsigned parent_id = 0;
  std::size_t at = NumberAt(line, 0, length, ' ', &mount_id);
  at = at != 0 ? NumberAt(line, at, length, ' ', &parent_id) : 0;
  at = at != 0 ? NumberAt(line, at, length, ':', &entry->major) : 0;
  at = at != 0 ? NumberAt(line, at, length, ' ', &entry->minor) : 0;
  // The fields hold digits and one colon, so their stops are the head's first three spaces.
  if (at != entry->root_start) {
    return false;
  }
  entry->mount_id = mount_id;
  entry->parent_id = parent_id;
  return true;
}

bool ReadMountMajor(const char *line, std::size_t length, const MountEntry &head, unsigned *major) {
  return NumberAt(line, head.device_start, length, ':', major) != 0;
}

std::size_t FilesystemFieldsStart(const char *line, std::size_t length, const MountEntry &head) {
  // From the mount options' second byte: they are one field, never a lone "-".
  const std::size_t separator = SeparatorAt(line, head.tail_start + 1, length);
  return separator + 2 <= length ? separator + 2 : 0;
}

bool ParseMountTail(char *line, std::size_t length, MountEntry *entry, LineEnd end) {
  const std::size_t parsed = ParsedLength(line, length, end);
  Cursor cursor{line, entry->tail_start, parsed, entry->tail_start >= parsed};
  entry->mount_options = entry->optional_fields = entry->fs_type = entry->source =
      entry->super_options = std::string_view();
  if (!NextText(&cursor, Escaped::kNo, &entry->mount_options) || cursor.done) {
    return false;
  }
  // The optional fields run up to the separator, which the filesystem's own fields follow.
  const std::size_t optional_start = cursor.next;
  const std::size_t separator = SeparatorAt(line, optional_start, parsed);
  if (separator + 1 >= parsed) {
    return false;
  }
  entry->optional_fields = std::string_view(
      line + optional_start, separator > optional_start ? separator - 1 - optional_start : 0);
  cursor.next = separator + 2;
  const bool typed = NextText(&cursor, Escaped::kYes, &entry->fs_type);
  const bool whole = typed && NextText(&cursor, Escaped::kYes, &entry->source) && !cursor.done;
  if (whole) {
    entry->super_options = std::string_view(line + cursor.next, cursor.length - cursor.next);
  }
  // Of a cut line, only one whose type was read whole tells what it mounts.
  return whole || (end == LineEnd::kCut && typed);
}

bool ParseMountLine(char *line, std::size_t length, MountEntry *entry, LineEnd end) {
  return ParseMountHead(line, length, entry, end) && ReadMountNumbers(line, length, entry) &&
         ParseMountTail(line, length, entry, end);
}

int ForEachMountLine(int fd, MountLineVisitor visit, void *context) {
  // Static: the program runs on a stack as small as cat's, and the layer reads one table at a
  // time.
  static char buffer[kMountLineSize];
  return ForEachMountLineIn(fd, buffer, sizeof buffer, visit, context);
}

int ForEachMountLineIn(int fd, char *buffer, std::size_t size, MountLineVisitor visit,
                       void *context) {
  std::size_t held = 0;   // bytes of an unfinished line kept at the buffer's start
  bool skipping = false;  // past the cut of a line longer than the buffer
  if (CurrentSystem().lseek(fd, 0, SEEK_SET) < 0) {
    return -errno;
  }
  for (;;) {
    const ssize_t got = ReadRetrying(fd, buffer + held, size - held);
    if (got < 0) {
      return -errno;
    }
    if (got == 0) {
      if (held > 0 && !skipping) {
        visit(buffer, held, LineEnd::kWhole, context);  // a last line without its newline
      }
      return 0;
    }
    const std::size_t filled = held + static_cast<std::size_t>(got);
    std::size_t start = 0;
    while (const char *newline =
               static_cast<const char *>(std::memchr(buffer + start, '\n', filled - start))) {
      const std::size_t line_end = newline - buffer;
      if (!skipping) {
        visit(buffer + start, line_end - start, LineEnd::kWhole, context);
      }
      skipping = false;
      start = line_end + 1;
    }
    held = filled - start;
    if (held == size) {
      if (!skipping) {
        visit(buffer, held, LineEnd::kCut, context);
      }
      held = 0;
      skipping = true;
    } else {
      std::memmove(buffer, buffer + start, held);
    }
  }
}
