#include "mount_table_reader.h"

#include <unistd.h>

#include <cerrno>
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

bool NextNumber(Cursor *cursor, unsigned long *value) {
  char *field;
  std::size_t length;
  unsigned number;
  if (!NextField(cursor, &field, &length) ||
      !ParseDecimal(std::string_view(field, length), &number)) {
    return false;
  }
  *value = number;
  return true;
}

// A device number written as MAJOR:MINOR.
bool NextDevice(Cursor *cursor, unsigned *major, unsigned *minor) {
  char *field;
  std::size_t length;
  return NextField(cursor, &field, &length) &&
         ParseDeviceNumber(std::string_view(field, length), major, minor);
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

// The optional fields, up to the lone "-" that separates them from the filesystem's own.
bool NextOptionalFields(Cursor *cursor, std::string_view *fields) {
  char *start = cursor->line + cursor->next;
  std::size_t fields_length = 0;
  char *field;
  std::size_t length;
  while (NextField(cursor, &field, &length)) {
    if (length == 1 && field[0] == '-') {
      *fields = std::string_view(start, fields_length);
      return true;
    }
    fields_length = field + length - start;
  }
  return false;
}

}  // namespace

std::string_view UnescapeInPlace(char *text, std::size_t length) {
  const char *backslash = static_cast<const char *>(std::memchr(text, '\\', length));
  if (backslash == nullptr) {
    return std::string_view(text, length);
  }
  std::size_t out = backslash - text;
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
  Cursor cursor{line, 0, ParsedLength(line, length, end), false};
  if (!NextNumber(&cursor, &entry->mount_id) || !NextNumber(&cursor, &entry->parent_id) ||
      !NextDevice(&cursor, &entry->major, &entry->minor) ||
      !NextText(&cursor, Escaped::kYes, &entry->root) ||
      !NextText(&cursor, Escaped::kYes, &entry->mount_point)) {
    return false;
  }
  entry->tail_start = cursor.done ? cursor.length : cursor.next;
  return true;
}

bool ParseMountTail(char *line, std::size_t length, MountEntry *entry, LineEnd end) {
  const std::size_t parsed = ParsedLength(line, length, end);
  Cursor cursor{line, entry->tail_start, parsed, entry->tail_start >= parsed};
  entry->mount_options = entry->optional_fields = entry->fs_type = entry->source =
      entry->super_options = std::string_view();
  const bool typed = NextText(&cursor, Escaped::kNo, &entry->mount_options) &&
                     NextOptionalFields(&cursor, &entry->optional_fields) &&
                     NextText(&cursor, Escaped::kYes, &entry->fs_type);
  const bool whole = typed && NextText(&cursor, Escaped::kYes, &entry->source) && !cursor.done;
  if (whole) {
    entry->super_options = std::string_view(line + cursor.next, cursor.length - cursor.next);
  }
  // Of a cut line, only one whose type was read whole tells what it mounts.
  return whole || (end == LineEnd::kCut && typed);
}

bool ParseMountLine(char *line, std::size_t length, MountEntry *entry, LineEnd end) {
  return ParseMountHead(line, length, entry, end) && ParseMountTail(line, length, entry, end);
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
