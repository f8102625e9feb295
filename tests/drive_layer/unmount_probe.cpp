// Takes the drive layer's snapshot, unmounts the folder it is given, and then asks for every
// letter's type, printing "X: TYPE-CODE" for each letter of the snapshot, before and after.
// With a second folder, it first binds the filesystem at the first folder there, after the
// snapshot: once the first is unmounted, a mount elsewhere has the unmounted volume's device
// number, as a newcomer that the kernel hands the freed number to would. It says whether the
// two numbers are the same ("reused 1"). A bind makes that so every time, where a new tmpfs
// gets the freed number only when no other mount on the machine takes it first.
// With --colliding, it mounts a tmpfs itself, at a folder it makes in the first folder, and
// binds it at one it makes in the second, with names chosen so that a 32-bit FNV-1a hash of the
// type, source and mount point of the two mounts is the same: a volume told by such a hash
// would take the newcomer for the one unmounted.
// With --remount, it binds the filesystem at the first folder at the second, unmounts the
// first and mounts a new tmpfs of the source it is given there: the bind holds the old
// filesystem's number, so the new one has another every time, as a tmpfs mounted again where
// it was has when a mount elsewhere took its freed number first. It says whether the numbers
// differ ("renumbered 1").
// Usage (as root, in a private mount namespace):
//   unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]
//   unmount_probe --colliding FOLDER NEW-FOLDER
//   unmount_probe --remount SOURCE MOUNT-POINT HOLDING-MOUNT-POINT
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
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
std::uint32_t HashOf(std::string_view text, std::uint32_t hash = 2166136261u) {
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return (hash ^ 0xFFu) * 16777619u;
}

constexpr char kCollidingSource[] = "gone-hashed";

std::uint32_t MountHash(const std::string &mount_point) {
  return HashOf(mount_point, HashOf(kCollidingSource, HashOf("tmpfs")));
}

// Two mount points, one in each folder, whose mounts of the same tmpfs hash alike: a birthday
// search over numbered names. Among 2^17 of each side it finds one but for about one time in
// fifty; each round doubles the names, so that it always finds one in the end.
bool CollidingMountPoints(const std::string &first, const std::string &second,
                          std::string *first_point, std::string *second_point) {
  for (std::uint32_t tries = 1u << 17; tries <= 1u << 22; tries *= 2) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    seen.reserve(tries);
    for (std::uint32_t i = 0; i < tries; ++i) {
      seen.emplace_back(MountHash(first + "/old" + std::to_string(i)), i);
    }
    std::sort(seen.begin(), seen.end());
    for (std::uint32_t j = 0; j < tries; ++j) {
      const std::string candidate = second + "/new" + std::to_string(j);
      const std::uint32_t hash = MountHash(candidate);
      const auto found = std::lower_bound(seen.begin(), seen.end(), std::make_pair(hash, 0u));
      if (found != seen.end() && found->first == hash) {
        *first_point = first + "/old" + std::to_string(found->second);
        *second_point = candidate;
        return true;
      }
    }
  }
  return false;
}

// Mounted again: see --remount above.
int Remount(const char *source, const char *point, const char *holder) {
  struct stat gone;
  if (stat(point, &gone) != 0) {
    std::perror("stat");
    return 1;
  }
  const DWORD mask = GetLogicalDrives();
  PrintTypes("before", mask);
  if (mount(point, holder, nullptr, MS_BIND, nullptr) != 0 || umount(point) != 0 ||
      mount(source, point, "tmpfs", 0, nullptr) != 0) {
    std::perror("mount");
    return 1;
  }
  struct stat again;
  if (stat(point, &again) != 0) {
    std::perror("stat");
    return 1;
  }
  std::printf("renumbered %d\n", again.st_dev != gone.st_dev ? 1 : 0);
  PrintTypes("after", mask);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "--remount") == 0) {
    return Remount(argv[2], argv[3], argv[4]);
  }
  const bool colliding = argc == 4 && std::strcmp(argv[1], "--colliding") == 0;
  if (colliding) {
    ++argv;
    --argc;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]\n"
                 "       unmount_probe --colliding FOLDER NEW-FOLDER\n"
                 "       unmount_probe --remount SOURCE MOUNT-POINT HOLDING-MOUNT-POINT\n");
    return 2;
  }
  std::string gone_point = argv[1];
  std::string newcomer_point = argc == 3 ? argv[2] : "";
  if (colliding) {
    if (!CollidingMountPoints(argv[1], argv[2], &gone_point, &newcomer_point)) {
      std::fprintf(stderr, "no colliding mount points found\n");
      return 1;
    }
    if (mkdir(gone_point.c_str(), 0755) != 0 || mkdir(newcomer_point.c_str(), 0755) != 0 ||
        mount(kCollidingSource, gone_point.c_str(), "tmpfs", 0, nullptr) != 0) {
      std::perror("mount");
      return 1;
    }
    std::printf("colliding %s %s\n", gone_point.c_str(), newcomer_point.c_str());
  }
  struct stat gone;
  if (stat(gone_point.c_str(), &gone) != 0) {
    std::perror("stat");
    return 1;
  }
  const DWORD mask = GetLogicalDrives();
  PrintTypes("before", mask);
  if (!newcomer_point.empty() &&
      mount(gone_point.c_str(), newcomer_point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    std::perror("mount --bind");
    return 1;
  }
  if (umount(gone_point.c_str()) != 0) {
    std::perror("umount");
    return 1;
  }
  if (!newcomer_point.empty()) {
    struct stat newcomer;
    if (stat(newcomer_point.c_str(), &newcomer) != 0) {
      std::perror("stat");
      return 1;
    }
    std::printf("reused %d\n", newcomer.st_dev == gone.st_dev ? 1 : 0);
  }
  PrintTypes("after", mask);
  return 0;
}
