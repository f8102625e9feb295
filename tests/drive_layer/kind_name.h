// A filesystem kind's name, as the tests print it and the rules document's kinds table names it.
#pragma once

#include "filesystem_kind.h"

inline const char *KindName(FsKind kind) {
  switch (kind) {
    case FsKind::kPseudo:
      return "pseudo";
    case FsKind::kNetwork:
      return "network";
    case FsKind::kDisc:
      return "disc";
    case FsKind::kMemory:
      return "memory";
    case FsKind::kLocal:
      return "local";
    case FsKind::kUnion:
      return "union";
    case FsKind::kDisk:
      return "disk";
    case FsKind::kAutomount:
      return "automount";
    case FsKind::kPortable:
      return "portable";
    case FsKind::kUnknown:
      return "unknown";
  }
  return "?";
}
