// A preloaded library that fails one system call of a run: the N-th call of
// one kind (open, read, write, close or fstat) returns -1 with a chosen
// error, and every other call goes through. Set by the environment:
//   MIROVANT_FAULT="<kind> <N> <errno number>"
//   MIROVANT_FAULT_LOG=<file>  receives one line when the fault is injected:
//                              "<kind> <N> <errno> <action> <path>", action
//                              being read or create for an open and, for a
//                              call on a handle, the kind and how the handle
//                              was opened (read-read, close-create,
//                              write-console ...); the path is that of the
//                              file the call works on ("-" for the console).
// open counts open and openat alike.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  char kind[16] = {};
  long n = 0;
  int error = 0;
  bool parsed = false;
};

Fault& TheFault() {
  static Fault fault = [] {
    Fault f;
    const char* setting = std::getenv("MIROVANT_FAULT");
    if (setting != nullptr && std::sscanf(setting, "%15s %ld %d", f.kind, &f.n, &f.error) == 3) f.parsed = true;
    return f;
  }();
  return fault;
}

constexpr int kMaxHandles = 1024;
char* handle_path[kMaxHandles];
const char* handle_use[kMaxHandles];  // "read" or "create": how it was opened

void Remember(int fd, const char* path, const char* use) {
  if (fd < 0 || fd >= kMaxHandles) return;
  std::free(handle_path[fd]);
  handle_path[fd] = strdup(path);
  handle_use[fd] = use;
}

const char* PathOf(int fd) { return fd >= 0 && fd < kMaxHandles && handle_path[fd] ? handle_path[fd] : "-"; }

// The action of a call on a handle: the kind, then how the handle was opened
// ("console" for one the run did not open).
const char* ActionOn(int fd, const char* kind) {
  static char action[32];
  const char* use = fd >= 0 && fd < kMaxHandles && handle_use[fd] ? handle_use[fd] : "console";
  std::snprintf(action, sizeof action, "%s-%s", kind, use);
  return action;
}

// True when this call of kind is the one to fail; logs it.
bool Inject(const char* kind, const char* action, const char* path) {
  Fault& f = TheFault();
  if (!f.parsed || std::strcmp(f.kind, kind) != 0) return false;
  static long calls = 0;
  if (++calls != f.n) return false;
  if (const char* log = std::getenv("MIROVANT_FAULT_LOG")) {
    // Written with the real calls, which this library does not count.
    using OpenFn = int (*)(const char*, int, ...);
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    using CloseFn = int (*)(int);
    auto real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    auto real_write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    auto real_close = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
    char line[4200];
    int length = std::snprintf(line, sizeof line, "%s %ld %d %s %s\n", kind, f.n, f.error, action, path);
    int fd = real_open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (length > 0) real_write(fd, line, static_cast<size_t>(length));
      real_close(fd);
    }
  }
  errno = f.error;
  return true;
}

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int OpenCommon(const char* name, int dirfd, bool at, const char* path, int flags, mode_t mode) {
  const char* action = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 ? "create" : "read";
  if (Inject("open", action, path)) return -1;
  int fd;
  if (at) {
    static auto next = Next<int (*)(int, const char*, int, ...)>(name);
    fd = next(dirfd, path, flags, mode);
  } else {
    static auto next = Next<int (*)(const char*, int, ...)>(name);
    fd = next(path, flags, mode);
  }
  if (fd >= 0) Remember(fd, path, action);
  return fd;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon("open", AT_FDCWD, false, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon("open64", AT_FDCWD, false, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon("openat", dirfd, true, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon("openat64", dirfd, true, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (Inject("read", ActionOn(fd, "read"), PathOf(fd))) return -1;
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  return next(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (Inject("write", ActionOn(fd, "write"), PathOf(fd))) return -1;
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, buffer, count);
}

int close(int fd) {
  // A close that fails has still released the handle, as the system does.
  static auto next = Next<int (*)(int)>("close");
  if (Inject("close", ActionOn(fd, "close"), PathOf(fd))) {
    next(fd);
    errno = TheFault().error;
    return -1;
  }
  return next(fd);
}

int fstat(int fd, struct stat* status) {
  if (Inject("fstat", ActionOn(fd, "fstat"), PathOf(fd))) return -1;
  static auto next = Next<int (*)(int, struct stat*)>("fstat");
  return next(fd, status);
}

int fstat64(int fd, struct stat64* status) {
  if (Inject("fstat", ActionOn(fd, "fstat"), PathOf(fd))) return -1;
  static auto next = Next<int (*)(int, struct stat64*)>("fstat64");
  return next(fd, status);
}

}  // extern "C"
