#include "system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int OpenFile(const char *path, int flags) {
  return open(path, flags);
}

int DuplicateAbove(int fd, int lowest) {
  return fcntl(fd, F_DUPFD_CLOEXEC, lowest);
}

ssize_t ReadDirectory(int fd, void *buffer, std::size_t size) {
  return getdents64(fd, buffer, size);
}

// The running system: /proc/self/mountinfo, /sys and the kernel's own calls.
constexpr DriveSystem kRealSystem = {
    "/proc/self/mountinfo", "/sys", OpenFile, close, read, ReadDirectory, lseek, poll, stat, fstat,
    DuplicateAbove,
};

const DriveSystem *current_system = &kRealSystem;

int OpenRetrying(const char *path, int flags) {
  int fd;
  do {
    fd = CurrentSystem().open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return -errno;
  }
  if (fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = CurrentSystem().duplicate_above(fd, STDERR_FILENO + 1);
  // The copy fails with EINVAL when no number above the standard streams is allowed at all
  // (RLIMIT_NOFILE of 3 or less): the cause is that no more files can be open.
  const int error = moved >= 0 ? 0 : errno == EINVAL ? -EMFILE : -errno;
  CloseFile(fd);
  return moved >= 0 ? moved : error;
}

}  // namespace

const DriveSystem &CurrentSystem() {
  return *current_system;
}

void SelectSystem(const DriveSystem *system) {
  current_system = system != nullptr ? system : &kRealSystem;
}

int OpenForReading(const char *path) {
  // Not blocking: an open of a FIFO would otherwise wait for a writer.
  return OpenRetrying(path, O_RDONLY | O_NONBLOCK);
}

int OpenFolder(const char *path) {
  return OpenRetrying(path, O_RDONLY | O_DIRECTORY);
}

void CloseFile(int fd) {
  CurrentSystem().close(fd);
}

ssize_t ReadRetrying(int fd, void *buffer, std::size_t size) {
  ssize_t got;
  do {
    got = CurrentSystem().read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got >= 0 ? got : -errno;
}

int SeekToStart(int fd) {
  return CurrentSystem().lseek(fd, 0, SEEK_SET) >= 0 ? 0 : -errno;
}

int StatOpenFile(int fd, struct stat *status) {
  return CurrentSystem().fstat(fd, status) == 0 ? 0 : -errno;
}

int ForEachDirectoryEntry(int fd, DirectoryVisitor visit, void *context) {
  // Static, as the table reader's buffer is: the layer runs on a small stack, one listing at
  // a time.
  alignas(dirent64) static char buffer[4096];
  for (;;) {
    ssize_t got;
    do {
      got = CurrentSystem().read_directory(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      return -errno;
    }
    if (got == 0) {
      return 0;
    }
    // Each record says its own length. One too short for its own header and a name, or that
    // runs past what was read, or whose name has no end within it, is not a listing.
    constexpr std::size_t kNameAt = offsetof(dirent64, d_name);
    const std::size_t filled = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at < filled;) {
      if (filled - at < kNameAt + 1) {
        return -EIO;
      }
      const dirent64 *entry = reinterpret_cast<const dirent64 *>(buffer + at);
      const std::size_t length = entry->d_reclen;
      if (length < kNameAt + 1 || length > filled - at ||
          std::memchr(entry->d_name, '\0', length - kNameAt) == nullptr) {
        return -EIO;
      }
      at += length;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      if (!visit(entry->d_name, context)) {
        return 0;
      }
    }
  }
}
