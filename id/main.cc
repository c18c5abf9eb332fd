// mirovant-id: mirovant's identification for people and pipelines. The
// languages are read once; every sample is profiled in memory and scored
// against them on several threads; the results come out in input order.
// Nothing is written but standard output and standard error.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/whole_file.h"
#include "id/file_list.h"
#include "id/jsonl.h"
#include "id/lines.h"
#include "id/options.h"
#include "id/progress.h"
#include "id/result.h"
#include "id/runner.h"
#include "mirovant/mirovant.h"

namespace mirovant::id {

namespace {

constexpr int kUsageStatus = 2;
// What is read of a sample: the n-grams read the beginning of a text (and a
// character more, to cut before it); the profiles' counts fill long before
// this many bytes of text (a code's count is full after 65,535, and a run of
// blanks and control bytes counts once), unless it is mostly such runs (as
// /dev/zero is).
constexpr std::size_t kProfileBytes = std::size_t{32} << 20;

constexpr std::size_t kNgramBytes = (std::size_t{1} << 20) + 4;

std::size_t SampleLimit(bool profiles) { return profiles ? kProfileBytes : kNgramBytes; }

// A sample longer than SampleLimit, identified from that many bytes: the
// answer is the one for the whole text when the n-grams answer, or the
// profiles' counts were full before the end of those bytes; else the sample
// fails.
void FinishLongSample(bool profiles, SampleResult& r) {
  if (profiles && !r.failed() && !r.answer.measures_truncated) {
    r.answer = Result{};
    r.answer.error = {Failure::kNoText, 0,
                      "more than " + std::to_string(kProfileBytes >> 20) +
                          " MB before a byte code's count is full (nearly all blanks or control bytes): "
                          "not identified"};
    return;
  }
  if (!r.failed()) r.answer.truncated = true;
}
constexpr std::size_t kLineChunk = 4u << 20;              // bytes of lines per batch
constexpr std::size_t kFileBatch = 64;                    // files per batch
constexpr std::size_t kLineBatch = 4096;                  // lines identified, then written, at most
constexpr std::size_t kLineRead = 1 << 16;                // bytes of lines asked of each read

void Say(const std::string& message) { WriteAll(STDERR_FILENO, "mirovant-id: " + message + "\n"); }

// Writes a whole answer (help, version, the languages) to standard output:
// 0, or 1 with the reason on standard error.
int WriteOut(std::string_view text) {
  if (int e = WriteAll(STDOUT_FILENO, text); e != 0) {
    Say(std::string("standard output: ") + std::strerror(e));
    return 1;
  }
  return 0;
}

// Results of one batch, written in order; false when standard output fails.
class Writer {
 public:
  Writer(const Options& options, Method method, Progress& progress)
      : options_(options), rows_(RowOptionsOf(options)), method_(method), progress_(progress) {}

  bool Write(const std::vector<SampleResult>& results) {
    std::string out;
    std::string diagnostics;
    for (const SampleResult& r : results) {
      AppendResult(r, rows_, method_, out);
      // A line with nothing to identify is a row of its own (und), not a
      // failure of the run: corpora have empty lines. A line that is no
      // record is a failure, counted rather than told line by line (a
      // misspelt --text-field would fill the screen).
      const bool quiet = options_.lines && r.line != 0 && r.answer.error.failure == Failure::kNoText;
      if (r.unread && unread_++ == 0) first_unread_ = Diagnostic(r);
      if (std::string d = Diagnostic(r); !d.empty() && !quiet) diagnostics += "mirovant-id: " + d + "\n";
      if (r.failed() && (!quiet || r.unread)) any_failed_ = true;
      ++samples_;
    }
    if (!diagnostics.empty()) {
      progress_.Clear();
      WriteAll(STDERR_FILENO, diagnostics);
    }
    if (int e = WriteAll(STDOUT_FILENO, out); e != 0) {
      progress_.Clear();
      Say(std::string("standard output: ") + std::strerror(e));
      return false;
    }
    return true;
  }

  // The count of the records that could not be read, if any, on standard
  // error.
  void Finish() {
    if (unread_ == 0) return;
    Say(std::to_string(unread_) + " of " + std::to_string(samples_) + (samples_ == 1 ? " record" : " records") +
        " could not be read (the first, " + first_unread_ + ")");
  }

  bool any_failed() const { return any_failed_; }
  std::size_t samples() const { return samples_; }

 private:
  const Options& options_;
  const RowOptions rows_;
  const Method method_;
  Progress& progress_;
  bool any_failed_ = false;
  std::size_t samples_ = 0;
  std::size_t unread_ = 0;
  std::string first_unread_;
};

// Every file a sample, read and identified by the threads.
bool IdentifyFiles(const Options& options, const Identifier& identifier, bool profiles, FileList& files,
                   std::size_t total, Writer& writer, Progress& progress) {
  std::vector<std::string> names;
  for (std::size_t done = 0; files.Next(kFileBatch, names); done += names.size()) {
    std::vector<SampleResult> results(names.size());
    ForEachOnThreads(names.size(), options.open.threads, [&](std::size_t i, std::string& buffer) {
      SampleResult& r = results[i];
      r.name = names[i];
      buffer.clear();
      const std::size_t limit = SampleLimit(profiles);
      int error = r.name == "-" ? ReadAllFrom(STDIN_FILENO, buffer, limit) : ReadWholeFile(r.name, buffer, limit);
      const bool longer = error == EFBIG;
      if (longer) {
        buffer.resize(limit);
        error = 0;
      }
      if (error != 0) return FailToRead(error, r);
      r.answer = identifier.Identify(buffer, options.top);
      if (longer) FinishLongSample(profiles, r);
    });
    if (!writer.Write(results)) return false;
    progress.Show(done + names.size(), total, writer.samples());
  }
  return true;
}

// The total size of the inputs when all are regular files, else 0.
std::size_t TotalSize(const std::vector<std::string>& inputs) {
  std::size_t total = 0;
  for (const std::string& name : inputs) {
    struct stat status {};
    int result = name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status);
    if (result != 0 || !S_ISREG(status.st_mode)) return 0;
    total += static_cast<std::size_t>(status.st_size);
  }
  return total;
}

// An input of lines opened (standard input for "-"): 0, or the system's
// error number (a folder is one).
int OpenLines(const std::string& input, int& fd) {
  fd = STDIN_FILENO;
  if (input == "-") return 0;
  do {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  return 0;
}

// The rows of a batch of lines, first_line being the number of the first;
// with --jsonl the texts identified are the records' text members. False
// when the answers do not fit in memory. The answers are moved into the
// results; answers is the caller's, so that a batch's memory is given back
// together once its rows are written (freed any earlier, it leaves the
// allocator holding a megabyte more at the peak).
bool AnswerLines(const Options& options, const Identifier& identifier, const std::string& name, std::size_t first_line,
                 const std::vector<std::string_view>& lines, std::vector<Result>& answers,
                 std::vector<SampleResult>& results) {
  std::vector<JsonRecord> records;
  std::vector<std::string_view> texts;
  if (options.jsonl) {
    records.reserve(lines.size());
    for (std::string_view line : lines) {
      records.push_back(ReadJsonRecord(line, options.text_field, RowMembers()));
      if (records.back().ok) texts.push_back(records.back().text);
    }
  }
  const std::vector<std::string_view>& identified = options.jsonl ? texts : lines;
  answers = identifier.IdentifyMany(identified, options.open.threads, options.top);
  if (answers.size() != identified.size()) return false;
  results.assign(lines.size(), SampleResult{});
  for (std::size_t i = 0, k = 0; i < lines.size(); ++i) {
    SampleResult& r = results[i];
    r.name = name;
    r.line = first_line + i;
    if (!options.jsonl) {
      r.answer = std::move(answers[i]);
      continue;
    }
    JsonRecord& record = records[i];
    r.record = record.object;
    r.members = std::move(record.members);
    if (record.ok) {
      r.answer = std::move(answers[k++]);
    } else {
      r.answer.error = {Failure::kNoText, 0, std::move(record.error)};
      r.unread = true;
    }
  }
  return true;
}

// The row of a line longer than a sample is read: identified from its
// beginning; a record cut short is not read.
SampleResult AnswerCutLine(const Options& options, const Identifier& identifier, bool profiles, const std::string& name,
                           std::size_t line, std::string_view beginning) {
  SampleResult r;
  r.name = name;
  r.line = line;
  if (options.jsonl) {
    r.answer.error = {Failure::kNoText, 0,
                      "a record longer than " + std::to_string(beginning.size() >> 20) + " MB: not read"};
    r.unread = true;
  } else {
    r.answer = identifier.Identify(beginning, options.top);
    FinishLongSample(profiles, r);
  }
  return r;
}

// Every line of every input a sample, identified a batch at a time by the
// threads.
bool IdentifyLines(const Options& options, const Identifier& identifier, bool profiles, FileList& files,
                   std::size_t total, Writer& writer, Progress& progress) {
  std::size_t consumed_before = 0;
  const bool named = !(options.inputs.size() == 1 && options.inputs[0] == "-" && options.files_from.empty());
  // A record is read whole, its text then cut as a sample is.
  const LineSizes sizes{options.jsonl ? kProfileBytes : SampleLimit(profiles), kLineBatch, kLineChunk, kLineRead};
  std::vector<std::string> inputs;
  while (files.Next(1, inputs)) {
    const std::string& input = inputs[0];
    const std::string name = named ? input : std::string();
    int fd = STDIN_FILENO;
    if (int error = OpenLines(input, fd); error != 0) {
      std::vector<SampleResult> failed(1);
      failed[0].name = input;
      FailToRead(error, failed[0]);
      if (!writer.Write(failed)) return false;
      continue;
    }
    LineReader reader(fd, sizes, {.end = '\n', .decode = !options.open.raw});
    LinePiece piece;
    std::size_t line_number = 0;
    while (reader.Next(piece)) {
      std::vector<Result> answers;  // a batch's, freed before the next one
      std::vector<SampleResult> results;
      if (piece.cut) {
        results.assign(1, AnswerCutLine(options, identifier, profiles, name, ++line_number, piece.lines[0]));
        if (!writer.Write(results)) return false;
        continue;
      }
      if (!AnswerLines(options, identifier, name, line_number + 1, piece.lines, answers, results)) {
        Say("out of memory");
        return false;
      }
      line_number += piece.lines.size();
      if (!writer.Write(results)) return false;
      progress.Show(consumed_before + reader.consumed(), total, writer.samples());
    }
    consumed_before += reader.consumed();
    if (fd != STDIN_FILENO) ::close(fd);
    if (reader.error() != 0) {
      std::vector<SampleResult> failed(1);
      failed[0].name = input == "-" ? "standard input" : input;
      FailToRead(reader.error(), failed[0]);
      if (!writer.Write(failed)) return false;
    }
  }
  return true;
}

int Run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    Say(error);
    WriteAll(STDERR_FILENO, "Try 'mirovant-id --help' for more information.\n");
    return kUsageStatus;
  }
  if (options.help) return WriteOut(HelpText());
  if (options.version) return WriteOut("mirovant-id " MIROVANT_VERSION "\n");

  Identifier identifier;
  {
    Status status = identifier.Open(options.open);
    for (const std::string& message : status.warnings) Say(message);
    if (!status.ok()) {
      Say(status.error.message);
      return kUsageStatus;
    }
  }
  const bool profiles = identifier.method() == Method::kProfile || options.open.profile_measures;

  if (options.list_languages) {
    std::string out;
    for (const Language& language : identifier.languages())
      out += language.name + "\t" + language.code + "\t" + language.file + "\n";
    return WriteOut(out);
  }

  for (const std::string& input : options.inputs) {
    if (input == "-" && options.files_from == "-") {
      Say("standard input cannot be both the list of files and a sample");
      return kUsageStatus;
    }
  }
  if (options.inputs.empty() && options.files_from.empty()) options.inputs.push_back("-");
  // Standard input can be read once: a second "-" would share its bytes
  // with the first in an order that depends on the threads.
  if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1) {
    Say("standard input (-) can be named only once");
    return kUsageStatus;
  }
  // The files named in the list, one a line (or ended by NUL), after those
  // of the command line, as the list is read.
  int list_fd = -1;
  if (!options.files_from.empty()) {
    if (int e = OpenLines(options.files_from, list_fd); e != 0) {
      Say(options.files_from + ": " + std::strerror(e));
      return kUsageStatus;
    }
  }
  FileList files(options.inputs, list_fd, options.files_from, options.null ? '\0' : '\n');
  // The progress of a list is its count of samples alone.
  const std::size_t total =
      options.files_from.empty() ? options.lines ? TotalSize(options.inputs) : options.inputs.size() : 0;
  Progress progress;
  Writer writer(options, identifier.method(), progress);
  bool written = options.lines ? IdentifyLines(options, identifier, profiles, files, total, writer, progress)
                               : IdentifyFiles(options, identifier, profiles, files, total, writer, progress);
  progress.Clear();
  if (list_fd > STDIN_FILENO) ::close(list_fd);
  if (!files.error().empty()) {
    Say(files.error());
    return kUsageStatus;
  }
  writer.Finish();
  return written && !writer.any_failed() ? 0 : 1;
}

}  // namespace

}  // namespace mirovant::id

int main(int argc, char** argv) {
  // The identifier's threads live as long as the run, and glibc reserves 64 MB
  // of address space for the heap of each thread that allocates, up to eight
  // per processor: under a bound on the address space (ulimit -v) those
  // reservations, not the memory used, would crowd out the rest, so there the
  // threads share two heaps. Without a bound a heap each is a little faster.
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 2);
  return mirovant::id::Run(argc, argv);
}
