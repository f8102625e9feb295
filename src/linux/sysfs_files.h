// The sysfs folder the readers are in, and its attributes read whole, as the kernel writes
// them. Everything here is in static storage: the program runs on a stack as small as cat's,
// and the layer reads one device at a time on one thread.
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

#include "system_calls.h"

// The folder being read: a walk down a stacked device adds to it, and cuts it back after.
extern char folder[PATH_MAX];
extern std::size_t folder_length;

// Sets the folder to the text of parts joined; false when it does not fit.
bool SetFolder(const char *first, const char *second, const char *third = "");

// Adds "/part" to the folder and returns its length before, for CutFolder; or returns
// sizeof folder when it does not fit, and the folder is as it was.
std::size_t PushFolder(const char *part);
void CutFolder(std::size_t length);

// A read of a sysfs fact gives 0, or a negative error number. A fact that is absent is a fact
// too (no such attribute, no such device, no sysfs at all: see IsAbsent); one that failed, or
// that does not read as the kernel writes it, is unknown. A value the kernel would not write is
// kNotAsWritten, one too long for its room -EFBIG.
constexpr int kNotAsWritten = -EINVAL;

// A failure that is not an absence, whatever its number: a read that fails after the open
// found the file does not make the file absent.
int Failed(int error);

// A sysfs attribute holds at most a page: room for the common 4 KiB one and a byte more, so
// that a value is known to be whole when the read ends before the room does.
constexpr std::size_t kAttributeRoom = 4096 + 1;

// Reads the folder's attribute name whole into buffer and gives its text; -EFBIG when the
// text does not fit, so that a cut value is never taken for the whole one.
int ReadAttribute(const char *name, char *buffer, std::size_t size, std::string_view *text);

// Reads the folder's attribute name whole into the one room every attribute is read into, and
// gives its text, which lives until the next attribute is read.
int ReadAttributeText(const char *name, std::string_view *text);

// The value of a one-line attribute, as the kernel writes it: a word and its newline, in the
// attributes' room.
// Not as written for anything else (empty, cut before its newline, more than one line).
int ReadWord(const char *name, std::string_view *word);
