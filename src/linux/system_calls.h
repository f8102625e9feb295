// The paths and system calls the drive layer uses, kept behind one table the way a VFS keeps
// an operating system behind its methods: every call the layer makes to the system goes
// through it. The program uses the real system; tests select a table of their own (with
// UseDriveSystem) that points at fixture files and folders, or at calls that fail on cue.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>  // the kernel's error numbers, which the layer returns negated
#include <cstddef>

struct DriveSystem {
  const char *mount_table;  // this process's mount table
  const char *sys_root;     // where sysfs is mounted
  int (*open)(const char *path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void *buffer, std::size_t size);
  // Reads a folder's entries as the kernel's getdents64 does.
  ssize_t (*read_directory)(int fd, void *buffer, std::size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*poll)(pollfd *fds, nfds_t count, int timeout);
  int (*stat)(const char *path, struct stat *status);
  int (*fstat)(int fd, struct stat *status);
  // fcntl(fd, F_DUPFD_CLOEXEC, lowest): a copy of fd on the lowest free number from lowest up.
  int (*duplicate_above)(int fd, int lowest);
};

// The system the layer uses now.
const DriveSystem &CurrentSystem();

// Makes the layer's parts use system from now on; nullptr selects the real one. Only the entry
// points' UseDriveSystem calls it, so that the snapshot of the system before goes with it.
void SelectSystem(const DriveSystem *system);

// Every call here that can fail returns 0 or a value, or the negative errno of the failure.

// Opens path for reading, close-on-exec, retrying when a signal interrupts the open. The
// descriptor is never 0, 1 or 2, so with a standard stream closed a file the layer keeps open
// cannot stand in for it.
int OpenForReading(const char *path);

// The same for a folder, to list it with ForEachDirectoryEntry.
int OpenFolder(const char *path);

// close() through the drive system.
void CloseFile(int fd);

// A descriptor's one owner, which closes it when it goes: an early return cannot leak it. A
// descriptor handed on is taken out with Release. fd holds a negative errno when none is open.
struct OwnedFile {
  int fd;
  explicit OwnedFile(int opened) : fd(opened) {}
  OwnedFile(const OwnedFile &) = delete;
  OwnedFile &operator=(const OwnedFile &) = delete;
  ~OwnedFile() {
    if (fd >= 0) {
      CloseFile(fd);
    }
  }
  int Release() {
    const int released = fd;
    fd = -EBADF;
    return released;
  }
};

// read(), retried when a signal interrupts it: the bytes read, or a negative errno.
ssize_t ReadRetrying(int fd, void *buffer, std::size_t size);

// Moves the file open on fd back to its start.
int SeekToStart(int fd);

// fstat() through the drive system: 0, or the negative errno of its failure.
int StatOpenFile(int fd, struct stat *status);

// Whether a negative errno says a file or folder is not there (sysfs lacks it, or lacks sysfs).
constexpr bool IsAbsent(int error) {
  return error == -ENOENT || error == -ENOTDIR;
}

// Calls visit with the name of each entry of the folder open on fd but "." and "..", until it
// returns false, from reads into a buffer of its own. Returns 0, or the negative errno of a
// read that failed; a listing whose records do not hold together is -EIO.
using DirectoryVisitor = bool (*)(const char *name, void *context);
int ForEachDirectoryEntry(int fd, DirectoryVisitor visit, void *context);
