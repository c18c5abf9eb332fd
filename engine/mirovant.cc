// The library's interface over the engine: the languages read by Open, and
// texts identified on the caller's thread or on a pool of threads.
#include "mirovant/mirovant.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "core/outcome.h"
#include "core/processors.h"
#include "core/real.h"
#include "engine/codes.h"
#include "engine/identify.h"
#include "engine/languages.h"
#include "engine/parallel.h"
#include "engine/prior.h"
#include "engine/thread_pool.h"
#include "engine/workspace.h"

namespace mirovant {

namespace {

constexpr std::size_t kBlock = 32;  // texts handed to a thread at a time

// Only an out-of-memory failure gets a nonzero legacy code here; a text refused because nothing is
// open carries 0, and callers tell it apart by the failure itself.
Result NotIdentified(Failure failure, std::string message) {
  Result result;
  result.error = {failure, failure == Failure::kOutOfMemory ? kOutOfMemoryCode : 0, std::move(message)};
  return result;
}

// The legacy code is 0 here, so Open overwrites it by hand when memory ran out. The overload below
// keeps whatever code the Outcome converts to.
Status Failed(Failure failure, std::string message) { return {{failure, 0, std::move(message)}, {}}; }
Status Failed(const Outcome& outcome) { return {outcome.ToError(), {}}; }

}  // namespace

// What one successful Open produced, held on the heap so that its address stays the same when the
// Identifier is moved.
struct Identifier::State {
  std::string folder;
  Method method = Method::kNgram;
  engine::NgramSet model;
  engine::LanguageSet profiles;
  // Points into model and profiles above, so a State must stay where it was built. A null pointer
  // marks a method that was not loaded.
  engine::Engines engines;
  // Started at the first batch of more than one block, and kept for the
  // batches of every thread that uses the identifier: one per processor at
  // most, the caller among them.
  mutable engine::ThreadPool threads{ProcessorCount() - 1};
  // Mutable because the const identifying methods borrow spaces from it; the pool does its own
  // locking.
  mutable engine::WorkspacePool spaces;
};

// Defaulted here, not in the header, because State is a complete type only from this point on.
Identifier::Identifier() = default;
Identifier::~Identifier() = default;
Identifier::Identifier(Identifier&&) noexcept = default;
Identifier& Identifier::operator=(Identifier&&) noexcept = default;

Status Identifier::Open(const Options& options) {
  // The old languages go first, so an Open that fails leaves the identifier closed even if it was
  // open before.
  state_.reset();
  try {
    auto state = std::make_unique<State>();
    if (Outcome found = engine::FindLanguages(options.languages, state->folder); !found.ok()) return Failed(found);
    const int threads = options.threads > 0 ? options.threads : ProcessorCount();
    // The n-grams answer unless the profiles are asked for, or the folder
    // has no model and no method is asked for; the profiles are read when
    // they answer or their measures are wanted.
    const bool by_ngram = options.method == Method::kNgram ||
                          (options.method == Method::kDefault && engine::HasModel(state->folder));
    // With kNgram and profile_measures both sets are loaded and the n-grams answer; with kDefault
    // and no model in the folder only the profiles are.
    const bool by_profiles = !by_ngram || options.profile_measures;
    if (!by_ngram && options.prior != Prior::kDefault)
      return Failed(Failure::kBadOptions,
                    "a prior is for the n-gram method: the profiles weigh every language the same");
    if (by_ngram) {
      if (Outcome loaded = engine::LoadModel(state->folder, threads, options.only, options.ignore, state->model);
          !loaded.ok())
        return Failed(loaded);
      // Comes after LoadModel because the prior has one entry per language of the model.
      if (Outcome loaded = engine::LoadPrior(state->folder, options.prior, state->model); !loaded.ok())
        return Failed(loaded);
      state->engines.ngram = &state->model;
    }
    Status status;
    if (by_profiles) {
      Outcome loaded = engine::LoadLanguages(state->folder, threads, options.only, options.ignore, state->profiles);
      // Taken before the outcome is checked, so a failed load still reports the files it skipped
      // or found cut short.
      status.warnings = std::move(state->profiles.warnings);
      if (!loaded.ok()) {
        status.error = loaded.ToError();
        return status;
      }
      state->engines.profiles = &state->profiles;
    }
    state->engines.raw = options.raw;
    state->method = by_ngram ? Method::kNgram : Method::kProfile;
    // The last step: any failure or exception above drops the half-built state and leaves state_
    // empty.
    state_ = std::move(state);
    return status;
  } catch (const std::bad_alloc&) {
    Status status = Failed(Failure::kOutOfMemory, "out of memory while reading the languages");
    status.error.legacy_code = kOutOfMemoryCode;
    return status;
  } catch (const std::exception& e) {
    return Failed(Failure::kCannotRead, std::string("cannot read the languages: ") + e.what());
  }
}

bool Identifier::is_open() const { return state_ != nullptr; }

Method Identifier::method() const { return state_ ? state_->method : Method::kDefault; }

// 0 when nothing is open or when the profiles answer.
std::uint64_t Identifier::model_checksum() const {
  return state_ && state_->method == Method::kNgram ? state_->model.model.checksum() : 0;
}

// The reference is into the state, so it ends with the next Open or the identifier; when closed it
// is to a static empty string.
const std::string& Identifier::folder() const {
  static const std::string kNone;
  return state_ ? state_->folder : kNone;
}

// With both sets loaded the profiles' list is given, although the n-grams answer. That list was
// already narrowed by only and ignore, while the model keeps every language and needs the check of
// allowed. An empty result means closed or out of memory.
std::vector<Language> Identifier::languages() const {
  std::vector<Language> out;
  if (!state_) return out;
  try {
    if (state_->engines.profiles != nullptr) {
      for (const engine::Language& language : state_->profiles.languages)
        out.push_back({language.name, language.code, engine::TagOf(language.code), language.path});
    } else {
      const ngram::Model& model = state_->model.model;
      for (std::size_t i = 0; i < model.language_count(); ++i) {
        if (state_->model.allowed[i] == 0) continue;
        ngram::ModelLanguage language = model.language(i);
        out.push_back({std::string(language.name), std::string(language.code), engine::TagOf(language.code),
                       state_->model.path});
      }
    }
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return out;
}

Result Identifier::Identify(std::string_view text, int candidates) const {
  if (!state_) return NotIdentified(Failure::kNotOpen, "no languages open");
  try {
    Result result;
    // The lease hands the space back on every way out, an exception included.
    engine::WorkspacePool::Lease work = state_->spaces.Take();
    WorkingPrecisionScope precision;
    // One text runs as a batch of one, through spans over the local variables, on the caller's
    // thread.
    engine::IdentifyTexts({&text, 1}, state_->engines, candidates, *work, {&result, 1});
    return result;
  } catch (const std::bad_alloc&) {
    return NotIdentified(Failure::kOutOfMemory, "out of memory");
  }
}

std::vector<Result> Identifier::IdentifyMany(std::span<const std::string_view> texts, int threads,
                                             int candidates) const {
  std::vector<Result> results;
  try {
    // Sized before any work starts, so each block writes into its own slots and the vector never
    // reallocates under the threads.
    results.resize(texts.size());
  } catch (const std::bad_alloc&) {
    return results;  // empty: not even the results fit
  }
  if (!state_) {
    for (Result& result : results) result = NotIdentified(Failure::kNotOpen, "no languages open");
    return results;
  }
  const int jobs = threads > 0 ? threads : ProcessorCount();
  // Rounded up: 70 texts give (70 + 31) / 32 = 3 blocks, and no texts give 0.
  const std::size_t blocks = (texts.size() + kBlock - 1) / kBlock;
  try {
    engine::RunParallel(state_->threads, state_->spaces, blocks, jobs, 1,
                        [&](std::size_t block, engine::Workspace& work) {
                          std::size_t first = block * kBlock;
                          // The last block may be short: for 70 texts block 2 starts at 64 and
                          // takes min(32, 6) = 6. Blocks do not overlap, so the results need no
                          // lock.
                          std::size_t n = std::min(kBlock, texts.size() - first);
                          engine::IdentifyTexts(texts.subspan(first, n), state_->engines, candidates, work,
                                                std::span<Result>(results).subspan(first, n));
                        });
  } catch (const std::bad_alloc&) {
    // Some blocks may have finished before memory ran out; results that name a language or already
    // hold an error are kept.
    for (Result& result : results) {
      if (result.ok() && result.best.language == "und") result = NotIdentified(Failure::kOutOfMemory, "out of memory");
    }
  }
  return results;
}

int StatusNumber(const Error& error) {
  switch (error.failure) {
    case Failure::kNone: return 0;
    // This failure and the next are stored with legacy code 0, so they get fixed numbers here; a
    // run-time error passes through as its own number.
    case Failure::kNoText: return 1;
    case Failure::kNotOpen: return 2;
    default: return error.legacy_code;
  }
}

const char* Version() { return MIROVANT_VERSION; }

}  // namespace mirovant
