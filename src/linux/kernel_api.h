// The kernel services the report uses, declared with the names and types Windows gives them,
// so that the report's own code is the same on every platform. The drive layer beside this
// header answers them from the system's mount table.
#pragma once

#include <cstdarg>
#include <cstdint>

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LPCSTR = const char *;
using LPSTR = char *;
using LPCVOID = const void *;

// The drive-type codes GetDriveTypeA returns.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Flags of FormatMessageA that the report uses; other flags are not supported here.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

extern "C" {

// Bit n of the result is set when drive letter 'A' + n is in use. On failure the result is 0
// and the last error says why.
DWORD GetLogicalDrives(void);

// The drive-type code (DRIVE_UNKNOWN = 0 to DRIVE_RAMDISK = 6) for a root string such as "C:".
UINT GetDriveTypeA(LPCSTR root_path_name);

// The calling thread's last error code, as Windows numbers them.
DWORD GetLastError(void);
void SetLastError(DWORD error_code);

// Writes the system's text for error code message_id into buffer (size bytes, NUL included)
// and returns its length, or returns 0 when there is no text for it.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, va_list *arguments);
}
