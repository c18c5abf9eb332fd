// What a thread needs to identify a text by either method, or to read a
// language's file: each method's scratch, the text's preparation, and a
// buffer for a file's bytes; and the pool they are leased from.
//
// Errors: none here (see lease_pool.h and parallel.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/encoding.h"
#include "engine/lease_pool.h"
#include "engine/parallel.h"
#include "identify/compare.h"
#include "ngram/identify.h"
#include "profile/tables.h"

namespace mirovant::engine {

// The profiles' scratch: the text's profile and its index, its data series,
// and the walk over the languages.
struct ProfileScratch {
  SampleProfile profile;
  SampleIndex index;
  std::vector<std::uint8_t> series;
  Ranking ranking;
  BestResults best;
};

struct Workspace {
  ProfileScratch profiles;
  ngram::Scratch ngram;
  ngram::Answer answer;
  EncodingBuffers encoding;
  std::string buffer;        // a file's bytes
  LanguageProfile language;  // a profile file as read
};

using WorkspacePool = LeasePool<Workspace>;

// RunParallel on threads and workspaces of its own, for work done once (the
// languages read, a model built): its threads end with it.
template <class Work>
void RunParallel(std::size_t count, int jobs, Work&& work, std::size_t step = 16) {
  ThreadPool threads;
  WorkspacePool spaces;
  RunParallel(threads, spaces, count, jobs, step, work);
}

}  // namespace mirovant::engine
