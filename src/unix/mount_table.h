// Reading the kernel's mount table, /proc/self/mountinfo, without allocating.
#pragma once

#include <cstddef>
#include <string_view>

// One line of the table. The views point into the line that was parsed.
struct MountEntry {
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
  std::string_view super_options;  // per-filesystem options
};

// Parses one line (without its newline) in place: the root, mount point, type and source are
// unescaped from the kernel's \ooo octal form into the line's own bytes. Returns false when the
// line does not have the table's form.
bool ParseMountLine(char *line, std::size_t length, MountEntry *entry);

// Calls visit for every line of the table open on fd, read from its start. Returns 0, or the
// errno of a read that failed. A line too long for the reader's buffer is skipped.
using MountLineVisitor = void (*)(char *line, std::size_t length, void *context);
int ForEachMountLine(int fd, MountLineVisitor visit, void *context);
