#include "system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int OpenFile(const char *path, int flags) {
  return open(path, flags);
}

const DriveSystem *current_system = &kRealSystem;

}  // namespace

const DriveSystem kRealSystem = {
    "/proc/self/mountinfo", "/sys", OpenFile, read, lseek, poll, stat,
};

const DriveSystem &CurrentSystem() {
  return *current_system;
}

void SelectSystem(const DriveSystem *system) {
  current_system = system != nullptr ? system : &kRealSystem;
}

int OpenForReading(const char *path) {
  int fd;
  do {
    fd = CurrentSystem().open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

ssize_t ReadRetrying(int fd, void *buffer, std::size_t size) {
  ssize_t got;
  do {
    got = CurrentSystem().read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}
