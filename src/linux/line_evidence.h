// A filesystem's kind from its whole line: its type's name where a row names it, else, for a
// filesystem with no block device, what its type, source and options say of a host.
#pragma once

#include <string_view>

#include "filesystem_kind.h"
#include "mount_table_reader.h"
#include "rules/line_evidence.h"

// The shape of a mount source that names a host, the first of rules/line_evidence.h's that it
// has, or SourceShape::kNone.
SourceShape HostShapeOf(std::string_view source);

// Whether a line names the host its files come from: a hypervisor's share of its host, a
// source of a host's shape, or, for a kernel filesystem, an option whose value is the server.
bool LineNamesHost(std::string_view fs_type, std::string_view source,
                   std::string_view super_options);

// The kind of a mount whose numbers and tail are parsed: its type's row (or, for a plain
// "fuse" line, its source's) decides where there is one; a filesystem on a block device is
// left to its device; for the rest, a line that names a host is a network filesystem's, and
// one that names none is a user-space filesystem's local storage (kLocal) when its type is
// FUSE's, and stays kUnknown when it is the kernel's.
FsKind FsKindOfLine(const MountEntry &mount);
