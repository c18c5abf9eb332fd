// The threads of mirovant-id that read and identify files, over the
// library's interface alone.
//
// Errors: ForEachOnThreads passes on what the work throws; a thread the
// system cannot start leaves its share to the others.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mirovant::id {

// Calls work(i, buffer) for every i below count, on up to threads threads
// (0: one per processor; the calling thread among them), handing the items
// out in order, and returns when all are done. Each thread has a buffer of
// its own, for a file's bytes. An exception that work throws stops the
// handing out and is thrown again here once every thread has ended.
void ForEachOnThreads(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& work);

}  // namespace mirovant::id
