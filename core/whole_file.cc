/*
 * Moves whole contents between descriptors and strings with POSIX calls. ReadWholeFile opens a
 * path, reserves room when it can and passes the descriptor to ReadAllFrom, which loops over
 * ReadSome until a read gives 0. WriteAll loops the other way. Failures come back as errno values.
 */
#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirovant {

long ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

int ReadAllFrom(int fd, std::string& bytes, std::size_t limit) {
  constexpr std::size_t kBlock = 1 << 16;
  for (;;) {
    std::size_t old = bytes.size();
    // Bytes already in the string count towards the limit. It is tested after a block arrives, so
    // on EFBIG the string may hold more than limit bytes.
    if (old > limit) return EFBIG;
    // Into the room reserved (a regular file's size and one byte, so that
    // its end is one more read), else a block more.
    std::size_t room = bytes.capacity() - old;
    bytes.resize(old + (room > 0 ? room : kBlock));
    std::size_t block = bytes.size() - old;
    long n = ReadSome(fd, bytes.data() + old, block);
    if (n < 0) {
      int error = errno;
      bytes.resize(old);
      return error;
    }
    bytes.resize(old + static_cast<std::size_t>(n));
    if (n == 0) return bytes.size() > limit ? EFBIG : 0;
  }
}

int ReadWholeFile(std::string_view name, std::string& bytes, std::size_t limit) {
  std::string path(name);
  // c_str() would end at an embedded NUL and open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    // Kept now, because close may overwrite errno.
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else {
    // The size is only a hint for reserving; ReadAllFrom enforces the limit itself.
    if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit)
      bytes.reserve(bytes.size() + static_cast<std::size_t>(status.st_size) + 1);
    error = ReadAllFrom(fd, bytes, limit);
  }
  ::close(fd);
  return error;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // nothing taken and no reason given: it would not take more
    // A write may take only part of the bytes, so the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace mirovant
