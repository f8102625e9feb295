// The thread's last error, kept as a Windows error code so that callers read it as they would
// on Windows, and the system text for it.
#include "last_error.h"

#include <cstdio>
#include <cstring>

#include "kernel_api.h"
#include "system_calls.h"

namespace {

thread_local DWORD last_error = 0;

// A kernel error number and the Windows code that stands for it.
struct ErrorPair {
  int error_number;
  DWORD windows_code;
};

// The first pair for a Windows code gives the error whose text FormatMessageA shows for it.
constexpr ErrorPair kErrorPairs[] = {
    {ENOENT, 2},   // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},  // ERROR_PATH_NOT_FOUND
    {EMFILE, 4},   // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},   //
    {EACCES, 5},   // ERROR_ACCESS_DENIED
    {EPERM, 5},    //
    {ENOMEM, 8},   // ERROR_NOT_ENOUGH_MEMORY
    {EIO, 1117},   // ERROR_IO_DEVICE
};

// Windows leaves codes with this bit set to applications; an error number with no Windows code
// of its own travels in one, so that no cause is lost.
constexpr DWORD kApplicationCode = 0x20000000;

}  // namespace

void SetLastErrorOf(int error) {
  if (error == kTableNotRegularFile) {
    SetLastError(kErrorTableNotRegularFile);
    return;
  }
  error = -error;
  for (const ErrorPair &pair : kErrorPairs) {
    if (pair.error_number == error) {
      SetLastError(pair.windows_code);
      return;
    }
  }
  SetLastError(kApplicationCode | static_cast<DWORD>(error));
}

extern "C" {

DWORD GetLastError(void) {
  return last_error;
}

void SetLastError(DWORD error_code) {
  last_error = error_code;
}

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPSTR buffer, DWORD size,
                     va_list *) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr || size == 0) {
    return 0;
  }
  int error = 0;
  if ((message_id & kApplicationCode) != 0) {
    error = static_cast<int>(message_id & ~kApplicationCode);
  }
  for (const ErrorPair &pair : kErrorPairs) {
    if (error == 0 && pair.windows_code == message_id) {
      error = pair.error_number;
    }
  }
  const char *text = error != 0 ? std::strerror(error) : nullptr;
  if (message_id == kErrorTableNotRegularFile) {
    text = kTableNotRegularFileText;
  }
  if (text == nullptr) {
    return 0;
  }
  const int length = std::snprintf(buffer, size, "%s", text);
  return length > 0 && static_cast<DWORD>(length) < size ? static_cast<DWORD>(length) : 0;
}
}
