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

// The letter of the drive that holds the Windows folder, upper case; '\0' when it cannot be had.
char SystemLetter() {
  char folder[MAX_PATH + 1];
  const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  if (length < 2 || length > MAX_PATH || folder[1] != ':') {
    return '\0';
  }
  const char letter = folder[0];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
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
  const char system_letter = SystemLetter();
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
    // Whether a drive is read-only, and its options, only the drive itself could tell.
    drive.options = {};
    drive.read_only = 0;
    drive.has_device = false;
    drive.major = drive.minor = 0;
    drive.is_system = drive.letter == system_letter;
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

unsigned drive_report_snapshot_query_type(const drive_report_snapshot *snapshot, char letter) {
  // Windows keeps no volume of an earlier moment to check against: a letter of the snapshot is
  // asked for as it is now.
  if (SnapshotDriveOfLetter(snapshot, letter) < 0) {
    return DRIVE_NO_ROOT_DIR;
  }
  return drive_report_query_type(letter);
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
