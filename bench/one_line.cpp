// The heap baseline: a program that prints one line with printf and nothing else.
#include <cstdio>

int main() {
  std::printf("GetDriveType('C:'): DRIVE_FIXED\n");
  return 0;
}
