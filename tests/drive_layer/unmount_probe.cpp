// Takes the drive layer's snapshot, unmounts the folder it is given, and then asks for every
// letter's type, printing "X: TYPE-CODE" for each letter of the snapshot, before and after.
// With a second folder, it mounts a new tmpfs there after the unmount, which the kernel gives
// the freed device number, and says whether it did ("reused 1").
// Usage (as root, in a private mount namespace): unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>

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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: unmount_probe MOUNT-POINT [NEW-MOUNT-POINT]\n");
    return 2;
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
    if (mount("newcomer", argv[2], "tmpfs", 0, nullptr) != 0 || stat(argv[2], &newcomer) != 0) {
      std::perror("mount");
      return 1;
    }
    std::printf("reused %d\n", newcomer.st_dev == gone.st_dev ? 1 : 0);
  }
  PrintTypes("after", mask);
  return 0;
}
