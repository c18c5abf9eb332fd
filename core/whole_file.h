// Whole files and descriptors read into memory, for the front end that
// takes its texts and profiles as bytes. Failures are returned as the
// system's error number (errno), never raised.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirovant {

// Reads what fd gives until its end and appends it to bytes; 0, or the
// error number. More than limit bytes is EFBIG.
int ReadAllFrom(int fd, std::string& bytes, std::size_t limit);

// The whole named file, read only; 0, or the error number (EISDIR for a
// folder).
int ReadWholeFile(std::string_view name, std::string& bytes, std::size_t limit);

// Reads at most size bytes from fd; the count, 0 at the end, or -1 with
// errno set. An interrupted read is retried.
long ReadSome(int fd, char* buffer, std::size_t size);

// Writes all of bytes to fd; 0, or the error number.
int WriteAll(int fd, std::string_view bytes);

}  // namespace mirovant
