#include "sysfs_files.h"

#include <cstdio>
#include <cstring>

// The folder being read: the walk down a stacked device adds to it, and cuts it back after.
char folder[PATH_MAX];
std::size_t folder_length;

// Sets the folder to the text of parts joined; false when it does not fit.
bool SetFolder(const char *first, const char *second, const char *third) {
  const int length = std::snprintf(folder, sizeof folder, "%s%s%s", first, second, third);
  folder_length = length >= 0 && static_cast<std::size_t>(length) < sizeof folder
                      ? static_cast<std::size_t>(length)
                      : 0;
  folder[folder_length] = '\0';
  return folder_length > 0;
}

// Adds "/part" to the folder and returns its length before, for CutFolder; or returns
// sizeof folder when it does not fit, and the folder is as it was.
std::size_t PushFolder(const char *part) {
  const std::size_t before = folder_length;
  const std::size_t length = std::strlen(part);
  if (before + 1 + length >= sizeof folder) {
    return sizeof folder;
  }
  folder[before] = '/';
  std::memcpy(folder + before + 1, part, length + 1);
  folder_length = before + 1 + length;
  return before;
}

void CutFolder(std::size_t length) {
  folder_length = length;
  folder[length] = '\0';
}

// A failure that is not an absence, whatever its number: a read that fails after the open
// found the file does not make the file absent.
int Failed(int error) {
  return IsAbsent(error) ? -EIO : error;
}

// Reads the folder's attribute name whole into buffer and gives its text; -EFBIG when the
// text does not fit, so that a cut value is never taken for the whole one.
int ReadAttribute(const char *name, char *buffer, std::size_t size, std::string_view *text) {
  // The attribute's path is the folder's with its name pushed on, for the open alone: no
  // second room for a path.
  const std::size_t before = PushFolder(name);
  if (before == sizeof folder) {
    return -ENAMETOOLONG;
  }
  const OwnedFile file(OpenForReading(folder));
  CutFolder(before);
  if (file.fd < 0) {
    return file.fd;
  }
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = ReadRetrying(file.fd, buffer + held, size - held);
    if (got < 0) {
      return Failed(static_cast<int>(got));
    }
    if (got == 0) {
      break;
    }
    held += static_cast<std::size_t>(got);
    if (held == size) {
      return -EFBIG;
    }
  }
  *text = std::string_view(buffer, held);
  return 0;
}

// The value of a one-line attribute, as the kernel writes it: a word and its newline.
// Not as written for anything else (empty, cut before its newline, more than one line).
int ReadAttributeText(const char *name, std::string_view *text) {
  // One room for them all: each attribute's text is used before the next is read.
  static char buffer[kAttributeRoom];
  return ReadAttribute(name, buffer, sizeof buffer, text);
}

int ReadWord(const char *name, std::string_view *word) {
  std::string_view text;
  const int error = ReadAttributeText(name, &text);
  if (error != 0) {
    return error;
  }
  if (text.size() < 2 || text.back() != '\n' ||
      std::memchr(text.data(), '\n', text.size() - 1) != nullptr ||
      std::memchr(text.data(), ' ', text.size()) != nullptr) {
    return kNotAsWritten;
  }
  *word = std::string_view(text.data(), text.size() - 1);
  return 0;
}
