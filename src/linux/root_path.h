// Parsing a drive's root string.
#pragma once

// The letter index (0 for A) that a root string names, or -1 when it is not one. Accepted:
// a letter in either case and a colon, optionally followed by one backslash or slash.
int DriveLetterIndex(const char *root);
