// Takes the drive layer's snapshot, unmounts the folder it is given, and then asks for every
// letter's type, printing "X: TYPE-CODE" for each letter of the snapshot, before and after.
// Usage (as root, in a private mount namespace): unmount_probe MOUNT-POINT
#include <sys/mount.h>

#include <cstdio>

#include "kernel_api.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unmount_probe MOUNT-POINT\n");
    return 2;
  }
  const DWORD mask = GetLogicalDrives();
  char root[] = "?:";
  for (int n = 0; n < 26; ++n) {
    if ((mask >> n & 1u) != 0) {
      root[0] = static_cast<char>('A' + n);
      std::printf("before %s %u\n", root, GetDriveTypeA(root));
    }
  }
  if (umount(argv[1]) != 0) {
    std::perror("umount");
    return 1;
  }
  for (int n = 0; n < 26; ++n) {
    if ((mask >> n & 1u) != 0) {
      root[0] = static_cast<char>('A' + n);
      std::printf("after %s %u\n", root, GetDriveTypeA(root));
    }
  }
  return 0;
}
