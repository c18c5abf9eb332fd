#include "core/system_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace mirovant {

namespace {

bool DirectoryOfExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ::access(".", F_OK) == 0;
  if (slash == 0) return true;
  char directory[PATH_MAX];
  if (slash >= sizeof directory) return false;
  std::memcpy(directory, name.data(), slash);
  directory[slash] = '\0';
  struct stat status;
  return ::stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int FileErrorCode(int error, FileAction action, std::string_view name) {
  bool writing = action == FileAction::kCreate || action == FileAction::kWrite || action == FileAction::kClose;
  switch (error) {
    case ENOENT:
      return action == FileAction::kOpen && DirectoryOfExists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskWriteError;
    case EFBIG:
      // A file written up to the file size limit is as full as a full
      // medium; anywhere else the error keeps its own number.
      return writing ? kDiskWriteError : error;
    case EIO:
      return writing ? kDiskWriteError : kDiskReadError;
    default:
      if (error > 0 && error < 100) return error;
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

bool SystemName(std::string_view name, char (&path)[PATH_MAX]) {
  if (name.size() >= PATH_MAX || name.find('\0') != std::string_view::npos) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

bool FileExists(std::string_view name) {
  char path[PATH_MAX];
  if (name.empty() || !SystemName(name, path)) return false;
  // Only a name that is not there at all is missing. Any other failure (no
  // permission, no free handle, a loop of links) is the open's to report.
  // The test opens nothing, so it never waits and never fails itself.
  struct stat status;
  int result;
  do {
    result = ::stat(path, &status);
  } while (result != 0 && errno == EINTR);
  return result == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace mirovant
