// drive-report: prints, for each drive letter in use from A to Z, the drive type that the
// kernel's drive-type query returns for it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "drive_type_name.h"
#include "kernel_api.h"

namespace {

constexpr int kLetterCount = 26;  // A to Z; higher bits of the mask name no letter.

int Fail(const char *what, const char *cause) {
  std::fprintf(stderr, "drive-report: %s: %s\n", what, cause);
  return 1;
}

// The system's text for a kernel error code, without the line end it ends with, or the bare
// code when the system has no text for it.
const char *KernelErrorText(DWORD code, char *buffer, DWORD size) {
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, size, nullptr);
  while (length > 0 &&
         (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) {
    std::snprintf(buffer, size, "error %lu", static_cast<unsigned long>(code));
  } else {
    buffer[length] = '\0';
  }
  return buffer;
}

// The errno of the first failure on the report's stream, kept once set. Some runtimes flag
// the stream and set errno while the call itself reports success, so the flag counts too.
int FirstWriteError(int first_error, bool call_failed) {
  if (first_error != 0 || !(call_failed || std::ferror(stdout))) {
    return first_error;
  }
  return errno != 0 ? errno : EIO;
}

}  // namespace

int main() {
  // A mask of 0 is a failure only when the call also sets the last error.
  SetLastError(0);
  const DWORD mask = GetLogicalDrives();
  if (mask == 0) {
    const DWORD error = GetLastError();
    if (error != 0) {
      char text[256];
      return Fail("cannot list the drive letters", KernelErrorText(error, text, sizeof text));
    }
  }

  // The first write error is the one worth reporting; later ones usually follow from it.
  int write_error = 0;
  char root[3] = {'\0', ':', '\0'};
  for (int n = 0; n < kLetterCount; ++n) {
    if ((mask >> n & 1u) == 0) {
      continue;
    }
    root[0] = static_cast<char>('A' + n);
    const UINT code = GetDriveTypeA(root);
    const int printed = std::printf("GetDriveType('%c:'): %s\n", root[0], DriveTypeName(code));
    write_error = FirstWriteError(write_error, printed < 0);
  }
  write_error = FirstWriteError(write_error, std::fflush(stdout) != 0);
  if (write_error != 0) {
    return Fail("cannot write the report", std::strerror(write_error));
  }
  return 0;
}
