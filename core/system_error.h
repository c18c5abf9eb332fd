// The mapping of operating-system errors onto the run-time error numbers.
//
// Errors are values: the functions give numbers and facts, and end nothing.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

namespace mirovant {

// Run-time error numbers of file operations. Operating-system errors map
// onto the codes below 100 (FileErrorCode).
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;
inline constexpr int kInvalidNumericFormat = 106;

enum class FileAction : std::uint8_t { kOpen, kCreate, kRead, kWrite, kClose };

// The run-time error number of the system error `error` met by `action`;
// name is the file's name, which tells a missing file from a missing folder.
int FileErrorCode(int error, FileAction action, std::string_view name = {});

// A file name as the operating system takes it: NUL-terminated, whole. A
// name that holds a NUL byte, or is too long, names no file: false.
bool SystemName(std::string_view name, char (&path)[PATH_MAX]);

// False only when the name is empty or nothing of that name is there (the
// system says "no such file or folder"); true for anything that is there,
// readable or not, so that the open that follows reports why it cannot be
// read. Opens nothing, never waits, leaves no pending error.
bool FileExists(std::string_view name);

}  // namespace mirovant
