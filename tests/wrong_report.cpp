// A stand-in for drive-report that gets its report and its status wrong: a misspelt drive
// type and exit status 3. The test scripts are run on it to show that each can still fail.
#include <cstdio>

int main() {
  std::printf("GetDriveType('C:'): DRIVE_FIXEX\n");
  return 3;
}
