// Takes the drive layer's snapshot, unmounts the folder it is given, and then asks for every
// letter's type, printing "X: TYPE-CODE" for each letter of the snapshot, before and after.
// With a second folder, it mounts a new tmpfs there after the unmount, which the kernel gives
// the freed device number, and says whether it did ("reused 1").
// With --colliding, it first mounts the tmpfs at the first folder itself, with a source chosen
// so that a 32-bit FNV-1a hash of the type, source and mount point of the two mounts is the
// same: a volume told by such a hash would take the newcomer for the one unmounted.
// Usage (as root, in a private mount namespace):
//   unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]
//   unmount_probe --colliding MOUNT-POINT NEW-MOUNT-POINT
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernel_api.h"

namespace {

void PrintTypes(const char *when, DWORD mask) {
  char root[] = "?:";
  for (int n = 0; n < 26; ++n) {
    if ((mask >> n & 1u) != 0) {
      root[0] = static_cast<char>('A' + n);
      std::printf("%s %s %u\n", when, root, GetDriveTypeA(root));
    }
  }
}

// FNV-1a, continued from hash, over text and a separator byte.
std::uint32_t HashOf(const std::string &text, std::uint32_t hash = 2166136261u) {
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return (hash ^ 0xFFu) * 16777619u;
}

std::uint32_t MountHash(const std::string &source, const std::string &mount_point) {
  return HashOf(mount_point, HashOf(source, HashOf("tmpfs")));
}

// Two sources, one for a tmpfs at each folder, whose mounts hash alike: a birthday search
// over numbered names, which finds one among 2^17 of each side in well under a second.
bool CollidingSources(const std::string &first, const std::string &second,
                      std::string *first_source, std::string *second_source) {
  constexpr std::uint32_t kTries = 1u << 17;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  seen.reserve(kTries);
  for (std::uint32_t i = 0; i < kTries; ++i) {
    seen.emplace_back(MountHash("old" + std::to_string(i), first), i);
  }
  std::sort(seen.begin(), seen.end());
  for (std::uint32_t j = 0; j < kTries; ++j) {
    const std::uint32_t hash = MountHash("new" + std::to_string(j), second);
    const auto found = std::lower_bound(seen.begin(), seen.end(), std::make_pair(hash, 0u));
    if (found != seen.end() && found->first == hash) {
      *first_source = "old" + std::to_string(found->second);
      *second_source = "new" + std::to_string(j);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  const bool colliding = argc == 4 && std::strcmp(argv[1], "--colliding") == 0;
  if (colliding) {
    ++argv;
    --argc;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]\n"
                 "       unmount_probe --colliding MOUNT-POINT NEW-MOUNT-POINT\n");
    return 2;
  }
  std::string newcomer_source = "newcomer";
  if (colliding) {
    std::string gone_source;
    if (!CollidingSources(argv[1], argv[2], &gone_source, &newcomer_source)) {
      std::fprintf(stderr, "no colliding sources found\n");
      return 1;
    }
    if (mount(gone_source.c_str(), argv[1], "tmpfs", 0, nullptr) != 0) {
      std::perror("mount");
      return 1;
    }
    std::printf("colliding %s %s\n", gone_source.c_str(), newcomer_source.c_str());
  }
  struct stat gone;
  if (stat(argv[1], &gone) != 0) {
    std::perror("stat");
    return 1;
  }
  const DWORD mask = GetLogicalDrives();
  PrintTypes("before", mask);
  if (umount(argv[1]) != 0) {
    std::perror("umount");
    return 1;
  }
  if (argc == 3) {
    struct stat newcomer;
    if (mount(newcomer_source.c_str(), argv[2], "tmpfs", 0, nullptr) != 0 ||
        stat(argv[2], &newcomer) != 0) {
      std::perror("mount");
      return 1;
    }
    std::printf("reused %d\n", newcomer.st_dev == gone.st_dev ? 1 : 0);
  }
  PrintTypes("after", mask);
  return 0;
}
