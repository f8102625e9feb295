// The library's Windows side, from Windows' own calls: the letters GetLogicalDrives gives,
// each letter's GetDriveTypeA for its root path "X:\", and that root as its mount point.
// Nothing more is asked: a drive's volume label or filesystem would be read from the drive
// itself, which may be a dead share or an empty drive that spins up. Windows' calls keep no
// state of the library's, so no lock is needed.
#include <windows.h>

#include "drive_listing.h"
#include "drive_report.h"
#include "snapshot.h"

namespace {

// Each letter's root path, static so that a listing can point at it.
constexpr char kRootPaths[kListedLetterCount][4] = {
    "A:\\", "B:\\", "C:\\", "D:\\", "E:\\", "F:\\", "G:\\", "H:\\", "I:\\",
    "J:\\", "K:\\", "L:\\", "M:\\", "N:\\", "O:\\", "P:\\", "Q:\\", "R:\\",
    "S:\\", "T:\\", "U:\\", "V:\\", "W:\\", "X:\\", "Y:\\", "Z:\\"};

int NegatedCode(DWORD code) {
  return -static_cast<int>(code & 0x7fffffff);
}

}  // namespace

extern "C" {

int drive_report_take_snapshot(drive_report_snapshot **snapshot) {
  if (snapshot == nullptr) {
    return NegatedCode(ERROR_INVALID_PARAMETER);
  }
  *snapshot = nullptr;
  SetLastError(0);
  const DWORD mask = GetLogicalDrives();
  if (mask == 0 && GetLastError() != 0) {
    return NegatedCode(GetLastError());
  }
  DriveListing listing;
  listing.count = 0;
  for (int i = 0; i < kListedLetterCount; ++i) {
    if ((mask >> i & 1u) == 0) {
      continue;
    }
    ListedDrive &drive = listing.drives[listing.count++];
    drive.letter = static_cast<char>('A' + i);
    drive.type = GetDriveTypeA(kRootPaths[i]);
    drive.mount_point = kRootPaths[i];
    drive.source = {};
    drive.fs_type = {};
  }
  *snapshot = CopyListing(listing);
  return *snapshot != nullptr ? 0 : NegatedCode(ERROR_NOT_ENOUGH_MEMORY);
}

unsigned drive_report_query_type(char letter) {
  // Windows would take a root string without a letter for the current folder's drive.
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
    return DRIVE_NO_ROOT_DIR;
  }
  const char root[4] = {letter, ':', '\\', '\0'};
  return GetDriveTypeA(root);
}

const char *drive_report_error_text(int error) {
  if (error == 0) {
    return "Success";
  }
  thread_local char text[256];
  DWORD length =
      error < 0
          ? FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           0u - static_cast<DWORD>(error), 0, text, sizeof text, nullptr)
          : 0;
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) {
    return "Unknown error";
  }
  text[length] = '\0';
  return text;
}
}
