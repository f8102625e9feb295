#include "mount_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Takes the field that starts at *cursor and ends before the next space (or at end), and
// moves *cursor past that space. Returns false when no field is left.
bool NextField(char **cursor, char *end, char **field, std::size_t *length) {
  if (*cursor > end) {
    return false;
  }
  char *space = static_cast<char *>(std::memchr(*cursor, ' ', end - *cursor));
  char *field_end = space != nullptr ? space : end;
  *field = *cursor;
  *length = field_end - *cursor;
  *cursor = field_end + 1;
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

}  // namespace

bool ParseMountLine(char *line, std::size_t length, MountEntry *entry) {
  char *cursor = line;
  char *end = line + length;
  char *field;
  std::size_t size;

  unsigned long major = 0;
  unsigned long minor = 0;
  if (!NextField(&cursor, end, &field, &size) || !ParseNumber(field, size, &entry->mount_id) ||
      !NextField(&cursor, end, &field, &size) || !ParseNumber(field, size, &entry->parent_id) ||
      !NextField(&cursor, end, &field, &size)) {
    return false;
  }
  const char *colon = static_cast<const char *>(std::memchr(field, ':', size));
  if (colon == nullptr || !ParseNumber(field, colon - field, &major) ||
      !ParseNumber(colon + 1, field + size - colon - 1, &minor)) {
    return false;
  }
  entry->major = static_cast<unsigned>(major);
  entry->minor = static_cast<unsigned>(minor);

  if (!NextField(&cursor, end, &field, &size)) {
    return false;
  }
  entry->root = Unescape(field, size);
  if (!NextField(&cursor, end, &field, &size)) {
    return false;
  }
  entry->mount_point = Unescape(field, size);
  if (!NextField(&cursor, end, &field, &size)) {
    return false;
  }
  entry->mount_options = std::string_view(field, size);

  // Optional fields, up to the lone "-" that separates them from the filesystem's own fields.
  char *optional_start = cursor;
  char *optional_end = cursor;
  for (;;) {
    if (!NextField(&cursor, end, &field, &size)) {
      return false;
    }
    if (size == 1 && field[0] == '-') {
      break;
    }
    optional_end = field + size;
  }
  entry->optional_fields = std::string_view(optional_start, optional_end - optional_start);

  if (!NextField(&cursor, end, &field, &size)) {
    return false;
  }
  entry->fs_type = Unescape(field, size);
  if (!NextField(&cursor, end, &field, &size)) {
    return false;
  }
  entry->source = Unescape(field, size);
  if (cursor > end) {
    return false;
  }
  entry->super_options = std::string_view(cursor, end - cursor);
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
