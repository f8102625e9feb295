/* A C program with names of its own that the drive layer also has inside the library: a global
 * buffer called folder, and the Windows calls that a program porting Windows code keeps in a
 * shim of its own. Linked with the library, static or shared, it must get its own when it uses
 * them, and the library its own. It takes a snapshot first, so that the library has used its
 * names, then says for each of the program's names whether it is still the program's, then
 * lists the drives as list_drives does, and last whether each drive's type queried again is the
 * snapshot's. */
#include <drive_report.h>
#include <stdio.h>
#include <string.h>

#define OWN_FOLDER "the program's"
#define OWN_MESSAGE "the program's message"

char folder[16] = OWN_FOLDER;
unsigned long folder_length = sizeof OWN_FOLDER - 1;
static unsigned long last_error;

unsigned long GetLogicalDrives(void) {
  return 0x5a5a5;
}

unsigned GetDriveTypeA(const char *root) {
  (void)root;
  return 77;
}

unsigned long GetLastError(void) {
  return last_error;
}

void SetLastError(unsigned long code) {
  last_error = code + 1000;
}

unsigned long FormatMessageA(unsigned long flags, const void *source, unsigned long id,
                             unsigned long language, char *buffer, unsigned long size,
                             void *arguments) {
  (void)flags, (void)source, (void)id, (void)language, (void)arguments;
  snprintf(buffer, size, "%s", OWN_MESSAGE);
  return (unsigned long)strlen(buffer);
}

static void say_whose(const char *name, int own) {
  printf("%s: %s\n", name, own ? "the program's own" : "NOT the program's own");
}

int main(void) {
  drive_report_snapshot *snapshot;
  const int error = drive_report_take_snapshot(&snapshot);
  if (error != 0) {
    fprintf(stderr, "same_names_user: cannot list the drives: %s\n",
            drive_report_error_text(error));
    return 1;
  }

  char message[64] = "";
  say_whose("folder", strcmp(folder, OWN_FOLDER) == 0);
  say_whose("folder_length", folder_length == sizeof OWN_FOLDER - 1);
  say_whose("GetLogicalDrives", GetLogicalDrives() == 0x5a5a5);
  say_whose("GetDriveTypeA", GetDriveTypeA("C:") == 77);
  SetLastError(5);
  say_whose("SetLastError and GetLastError", GetLastError() == 1005);
  FormatMessageA(0, NULL, 5, 0, message, sizeof message, NULL);
  say_whose("FormatMessageA", strcmp(message, OWN_MESSAGE) == 0);

  const int count = drive_report_drive_count(snapshot);
  int queries_agree = 1;
  for (int i = 0; i < count; ++i) {
    const char letter = drive_report_drive_letter(snapshot, i);
    const unsigned type = drive_report_drive_type(snapshot, i);
    const char *mount_point = drive_report_drive_mount_point(snapshot, i);
    printf("%c: %s", letter, drive_report_type_name(type));
    if (mount_point[0] == '\0') {
      printf(", not mounted\n");
    } else {
      printf(" at %s (%s from %s)\n", mount_point, drive_report_drive_fs_type(snapshot, i),
             drive_report_drive_source(snapshot, i));
    }
    const unsigned queried = drive_report_query_type(letter);
    if (queried != type) {
      printf("%c: queried again, %u\n", letter, queried);
      queries_agree = 0;
    }
  }
  printf("each type queried again: %s\n", queries_agree ? "the same" : "DIFFERENT");
  drive_report_release_snapshot(snapshot);
  return fflush(stdout) == 0 ? 0 : 1;
}
