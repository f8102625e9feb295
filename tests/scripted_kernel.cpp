// A scripted stand-in for the kernel's drive services, linked with the report in place of the
// real ones. The test sets the answers through the environment and reads back every call:
//   FAKE_DRIVES_MASK         what GetLogicalDrives returns (C notation: 20, 0x14)
//   FAKE_DRIVES_TYPES        the code per letter, as "C=3,E=4"; letters not named answer 0
//   FAKE_DRIVES_ERROR        the last error GetLogicalDrives sets, if any
//   FAKE_DRIVES_STALE_ERROR  the last error already set when the program starts
//   FAKE_DRIVES_LOG          a file that gets one line per call, with the position of standard
//                            output at that moment, so the test sees what was printed before it
//   FAKE_DRIVES_STDOUT       what standard output becomes as a letter is queried, as
//                            "C=full,E=closed" (/dev/full, or a closed descriptor); when set,
//                            standard output is unbuffered, so that each line is a write
//   FAKE_DRIVES_MESSAGE      the text FormatMessageA gives, before the CR LF it adds
//   FAKE_DRIVES_QUIET_FAILURE  when set, standard output becomes a stream whose writes fail
//                            without setting errno, as in a C runtime that only flags the stream
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "kernel_api.h"

namespace {

DWORD last_error = 0;
bool stale_error_applied = false;

DWORD EnvNumber(const char *name, DWORD fallback) {
  const char *text = std::getenv(name);
  return text != nullptr ? static_cast<DWORD>(std::strtoul(text, nullptr, 0)) : fallback;
}

void Log(const char *call, const char *argument) {
  const char *path = std::getenv("FAKE_DRIVES_LOG");
  if (path == nullptr) {
    return;
  }
  std::FILE *log = std::fopen(path, "a");
  if (log == nullptr) {
    std::abort();  // A test that asked for a log must not pass without one.
  }
  std::fprintf(log, "%s %s at %ld\n", call, argument, std::ftell(stdout));
  std::fclose(log);
}

UINT ScriptedType(char letter) {
  const char *types = std::getenv("FAKE_DRIVES_TYPES");
  for (const char *p = types; p != nullptr && *p != '\0'; ++p) {
    if (std::toupper(static_cast<unsigned char>(p[0])) == letter && p[1] == '=') {
      return static_cast<UINT>(std::strtoul(p + 2, nullptr, 0));
    }
  }
  return 0;
}

// Makes standard output /dev/full or a closed descriptor when FAKE_DRIVES_STDOUT says so for
// letter.
void ChangeStandardOutput(char letter) {
  const char *changes = std::getenv("FAKE_DRIVES_STDOUT");
  for (const char *p = changes; p != nullptr && *p != '\0'; ++p) {
    if (p[0] != letter || p[1] != '=') {
      continue;
    }
    if (std::strncmp(p + 2, "full", 4) == 0) {
      std::FILE *full = std::fopen("/dev/full", "w");
      if (full == nullptr || dup2(fileno(full), STDOUT_FILENO) < 0) {
        std::abort();
      }
      std::fclose(full);
    } else if (std::strncmp(p + 2, "closed", 6) == 0) {
      close(STDOUT_FILENO);
    }
  }
}

// A write that fails and leaves errno as it found it: 0.
ssize_t FailQuietly(void *, const char *, std::size_t) {
  errno = 0;
  return -1;
}

void MakeOutputFailQuietly() {
  cookie_io_functions_t functions{};
  functions.write = FailQuietly;
  std::FILE *quiet = fopencookie(nullptr, "w", functions);
  if (quiet == nullptr) {
    std::abort();
  }
  stdout = quiet;
}

}  // namespace

extern "C" {

DWORD GetLastError(void) {
  if (!stale_error_applied) {
    stale_error_applied = true;
    last_error = EnvNumber("FAKE_DRIVES_STALE_ERROR", last_error);
  }
  return last_error;
}

void SetLastError(DWORD error_code) {
  stale_error_applied = true;
  last_error = error_code;
}

DWORD GetLogicalDrives(void) {
  Log("GetLogicalDrives", "-");
  if (std::getenv("FAKE_DRIVES_STDOUT") != nullptr) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (std::getenv("FAKE_DRIVES_QUIET_FAILURE") != nullptr) {
    MakeOutputFailQuietly();
  }
  if (std::getenv("FAKE_DRIVES_ERROR") != nullptr) {
    SetLastError(EnvNumber("FAKE_DRIVES_ERROR", 0));
  }
  return EnvNumber("FAKE_DRIVES_MASK", 0);
}

UINT GetDriveTypeA(LPCSTR root_path_name) {
  // Quoted, so that a trailing backslash or a missing NUL shows in the log.
  char quoted[64];
  std::snprintf(quoted, sizeof quoted, "\"%.60s\"", root_path_name);
  Log("GetDriveTypeA", quoted);
  ChangeStandardOutput(root_path_name[0]);
  return ScriptedType(root_path_name[0]);
}

DWORD FormatMessageA(DWORD, LPCVOID, DWORD message_id, DWORD, LPSTR buffer, DWORD size, va_list *) {
  // Ends with CR LF, as the system's own texts do.
  const char *message = std::getenv("FAKE_DRIVES_MESSAGE");
  const int length = message != nullptr ? std::snprintf(buffer, size, "%s\r\n", message)
                                        : std::snprintf(buffer, size, "Scripted failure %lu.\r\n",
                                                        static_cast<unsigned long>(message_id));
  return length > 0 && static_cast<DWORD>(length) < size ? static_cast<DWORD>(length) : 0;
}
}
