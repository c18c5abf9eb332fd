/*
 * Turns the errno of a failed file operation into a run-time error code, chosen by the action and,
 * for a missing name, by a look at the file system.
 */
#include "textio/system_error.h"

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
  // The directory part and its terminating zero must fit the buffer; a longer one counts as
  // missing.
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
      // ENOENT does not tell which part of the name is missing: opening "a/b.txt" gives
      // kFileNotFound if "a" is a directory, else kPathNotFound.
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
      // Other numbers from 1 to 99 pass through unchanged; the rest become the general write or
      // read error.
      if (error > 0 && error < 100) return error;
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

}  // namespace mirovant
