#include "mount_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The unread rest of a line: fields are separated by single spaces.
struct Cursor {
  char *next;
  char *end;
};

// Takes the field at the cursor, up to the next space or the line's end, and moves past that
// space. Returns false when no field is left.
bool NextField(Cursor *cursor, char **field, std::size_t *length) {
  if (cursor->next > cursor->end) {
    return false;
  }
  char *space = static_cast<char *>(std::memchr(cursor->next, ' ', cursor->end - cursor->next));
  char *field_end = space != nullptr ? space : cursor->end;
  *field = cursor->next;
  *length = field_end - cursor->next;
  cursor->next = field_end + 1;
  return true;
}

// A decimal number of at most 32 bits, as the table's numbers all are.
bool ParseNumber(const char *text, std::size_t length, unsigned long *value) {
  if (length == 0 || length > 10) {
    return false;
  }
  unsigned long long result = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    result = result * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (result > 0xFFFFFFFFu) {
    return false;
  }
  *value = static_cast<unsigned long>(result);
  return true;
}

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

// Decodes \ooo escapes in place; a backslash not followed by three octal digits stays as it is.
std::string_view Unescape(char *text, std::size_t length) {
  char *backslash = static_cast<char *>(std::memchr(text, '\\', length));
  if (backslash == nullptr) {
    return std::string_view(text, length);
  }
  std::size_t out = backslash - text;
  for (std::size_t in = out; in < length; ++out) {
    if (text[in] == '\\' && in + 3 < length && IsOctal(text[in + 1]) && IsOctal(text[in + 2]) &&
        IsOctal(text[in + 3])) {
      text[out] = static_cast<char>((text[in + 1] - '0') * 64 + (text[in + 2] - '0') * 8 +
                                    (text[in + 3] - '0'));
      in += 4;
    } else {
      text[out] = text[in++];
    }
  }
  return std::string_view(text, out);
}

bool NextNumber(Cursor *cursor, unsigned long *value) {
  char *field;
  std::size_t length;
  return NextField(cursor, &field, &length) && ParseNumber(field, length, value);
}

// A device number written as MAJOR:MINOR.
bool NextDevice(Cursor *cursor, unsigned *major, unsigned *minor) {
  char *field;
  std::size_t length;
  if (!NextField(cursor, &field, &length)) {
    return false;
  }
  const char *colon = static_cast<const char *>(std::memchr(field, ':', length));
  unsigned long major_number;
  unsigned long minor_number;
  if (colon == nullptr || !ParseNumber(field, colon - field, &major_number) ||
      !ParseNumber(colon + 1, field + length - colon - 1, &minor_number)) {
    return false;
  }
  *major = static_cast<unsigned>(major_number);
  *minor = static_cast<unsigned>(minor_number);
  return true;
}

enum class Escaped { kNo, kYes };

// A text field; the kernel escapes the ones that hold names, and those are decoded in place.
bool NextText(Cursor *cursor, Escaped escaped, std::string_view *text) {
  char *field;
  std::size_t length;
  if (!NextField(cursor, &field, &length)) {
    return false;
  }
  *text = escaped == Escaped::kYes ? Unescape(field, length) : std::string_view(field, length);
  return true;
}

// The optional fields, up to the lone "-" that separates them from the filesystem's own.
bool NextOptionalFields(Cursor *cursor, std::string_view *fields) {
  char *start = cursor->next;
  char *last_end = cursor->next;
  char *field;
  std::size_t length;
  for (;;) {
    if (!NextField(cursor, &field, &length)) {
      return false;
    }
    if (length == 1 && field[0] == '-') {
      *fields = std::string_view(start, last_end - start);
      return true;
    }
    last_end = field + length;
  }
}

}  // namespace

bool ParseMountLine(char *line, std::size_t length, MountEntry *entry) {
  Cursor cursor{line, line + length};
  if (!NextNumber(&cursor, &entry->mount_id) || !NextNumber(&cursor, &entry->parent_id) ||
      !NextDevice(&cursor, &entry->major, &entry->minor) ||
      !NextText(&cursor, Escaped::kYes, &entry->root) ||
      !NextText(&cursor, Escaped::kYes, &entry->mount_point) ||
      !NextText(&cursor, Escaped::kNo, &entry->mount_options) ||
      !NextOptionalFields(&cursor, &entry->optional_fields) ||
      !NextText(&cursor, Escaped::kYes, &entry->fs_type) ||
      !NextText(&cursor, Escaped::kYes, &entry->source) || cursor.next > cursor.end) {
    return false;
  }
  entry->super_options = std::string_view(cursor.next, cursor.end - cursor.next);
  return true;
}

int ForEachMountLine(int fd, MountLineVisitor visit, void *context) {
  char buffer[1 << 16];
  std::size_t held = 0;   // bytes of an unfinished line kept at the buffer's start
  bool skipping = false;  // inside a line longer than the buffer
  if (lseek(fd, 0, SEEK_SET) < 0) {
    return errno;
  }
  for (;;) {
    const ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (got == 0) {
      if (held > 0 && !skipping) {
        visit(buffer, held, context);  // a last line without its newline
      }
      return 0;
    }
    char *line = buffer;
    char *end = buffer + held + got;
    for (char *newline; (newline = static_cast<char *>(std::memchr(line, '\n', end - line)));
         line = newline + 1) {
      if (!skipping) {
        visit(line, newline - line, context);
      }
      skipping = false;
    }
    held = end - line;
    if (held == sizeof buffer) {
      held = 0;
      skipping = true;
    } else {
      std::memmove(buffer, line, held);
    }
  }
}
