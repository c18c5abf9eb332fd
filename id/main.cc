// mirovant-id: mirovant's identification for people and pipelines. The
// languages are read once; every sample is profiled in memory and scored
// against them on several threads; the results come out in input order.
// Nothing is written but standard output and standard error.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/whole_file.h"
#include "engine/parallel.h"
#include "id/jsonl.h"
#include "id/options.h"
#include "id/progress.h"
#include "id/result.h"
#include "mirovant/mirovant.h"

namespace mirovant::id {

namespace {

constexpr int kUsageStatus = 2;
constexpr std::size_t kTextLimit = std::size_t{1} << 40;  // a list of files: what memory allows
// What is read of a sample: the n-grams read the beginning of a text (and a
// character more, to cut before it); the profiles' counts fill long before
// this many bytes of text (a code's count is full after 65,535, and a run of
// blanks and control bytes counts once), unless it is mostly such runs (as
// /dev/zero is).
constexpr std::size_t kProfileBytes = std::size_t{32} << 20;
constexpr int kNoTextStatus = 1;

constexpr std::size_t kNgramBytes = (std::size_t{1} << 20) + 4;

std::size_t SampleLimit(bool profiles) { return profiles ? kProfileBytes : kNgramBytes; }

// A sample longer than SampleLimit, identified from that many bytes: the
// answer is the one for the whole text when the n-grams answer, or the
// profiles' counts were full before the end of those bytes; else the sample
// fails.
void FinishLongSample(bool profiles, SampleResult& r) {
  if (profiles && !r.failed() && !r.answer.measures_truncated) {
    r.answer = Result{};
    r.answer.status = kNoTextStatus;
    r.answer.error = "more than " + std::to_string(kProfileBytes >> 20) +
                     " MB before a byte code's count is full (nearly all blanks or control bytes): not identified";
    return;
  }
  if (!r.failed()) r.answer.truncated = true;
}
constexpr std::size_t kLineChunk = 4u << 20;              // bytes of lines per batch
constexpr std::size_t kFileBatch = 64;                    // files per batch
constexpr std::size_t kLineBatch = 4096;                  // lines identified, then written, at most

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
      // failure of the run: corpora have empty lines.
      const bool quiet = options_.lines && r.line != 0 && r.answer.status == kNoTextStatus;
      if (std::string d = Diagnostic(r); !d.empty() && !quiet) diagnostics += "mirovant-id: " + d + "\n";
      if (r.failed() && !quiet) any_failed_ = true;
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

  bool any_failed() const { return any_failed_; }
  std::size_t samples() const { return samples_; }

 private:
  const Options& options_;
  const RowOptions rows_;
  const Method method_;
  Progress& progress_;
  bool any_failed_ = false;
  std::size_t samples_ = 0;
};

// Every file a sample, read and identified by the threads.
bool IdentifyFiles(const Options& options, const Identifier& identifier, bool profiles, int jobs, Writer& writer,
                   Progress& progress) {
  const std::vector<std::string>& inputs = options.inputs;
  for (std::size_t first = 0; first < inputs.size(); first += kFileBatch) {
    std::size_t count = std::min(kFileBatch, inputs.size() - first);
    std::vector<SampleResult> results(count);
    engine::RunParallel(count, jobs, [&](std::size_t i, engine::Workspace& work) {
      SampleResult& r = results[i];
      r.name = inputs[first + i];
      work.buffer.clear();
      const std::size_t limit = SampleLimit(profiles);
      int error = r.name == "-" ? ReadAllFrom(STDIN_FILENO, work.buffer, limit)
                                : ReadWholeFile(r.name, work.buffer, limit);
      const bool longer = error == EFBIG;
      if (longer) {
        work.buffer.resize(limit);
        error = 0;
      }
      if (error != 0) return FailToRead(error, r);
      r.answer = identifier.Identify(work.buffer, options.top);
      if (longer) FinishLongSample(profiles, r);
    }, 1);
    if (!writer.Write(results)) return false;
    progress.Show(first + count, inputs.size(), writer.samples());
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

// True when fd has nothing more to read at once.
bool NothingWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

// Every line of every input a sample. The input is read in chunks; each
// chunk's complete lines are a batch, identified by the threads.
bool IdentifyLines(const Options& options, const Identifier& identifier, bool profiles, int jobs, Writer& writer,
                   Progress& progress) {
  const std::size_t total = TotalSize(options.inputs);
  std::size_t consumed_before = 0;
  const bool named = !(options.inputs.size() == 1 && options.inputs[0] == "-");
  for (const std::string& input : options.inputs) {
    int fd = STDIN_FILENO;
    if (input != "-") {
      do {
        fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      struct stat status {};
      if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
      }
      if (fd < 0) {
        std::vector<SampleResult> failed(1);
        failed[0].name = input;
        FailToRead(errno, failed[0]);
        if (!writer.Write(failed)) return false;
        continue;
      }
    }

    std::string buffer;
    std::size_t start = 0;  // the first byte of the batch's first line
    std::size_t line_number = 0;
    std::size_t scanned = 0;  // no line end in buffer before this place
    std::vector<std::string_view> lines;
    // A record is read whole, its text then cut as a sample is.
    const std::size_t limit = options.jsonl ? kProfileBytes : SampleLimit(profiles);
    bool skipping = false;  // in a line longer than limit, after its beginning
    bool end = false;
    int read_error = 0;
    while (!end) {
      // Read until a chunk is full, the input ends, or nothing more is
      // waiting (so that a pipe's lines come out as they arrive).
      constexpr std::size_t kRead = 1 << 16;
      do {
        std::size_t old = buffer.size();
        buffer.resize(old + kRead);
        long n = ReadSome(fd, buffer.data() + old, kRead);
        buffer.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n < 0) read_error = errno;
        if (n <= 0) end = true;
      } while (!end && buffer.size() - start < kLineChunk && !NothingWaiting(fd));

      // The rest of a line longer than a sample is read is passed over.
      if (skipping) {
        std::size_t newline = std::string_view(buffer).find('\n', start);
        skipping = newline == std::string_view::npos;
        start = skipping ? buffer.size() : newline + 1;
      }

      // The complete lines in batches of at most kLineBatch, so that memory
      // does not grow with the number of lines; the search for a line end
      // goes on from where the last one stopped, so that a long line is
      // scanned once.
      std::string_view data(buffer);
      for (;;) {
        lines.clear();
        for (std::size_t from = std::max(start, scanned); lines.size() < kLineBatch;) {
          std::size_t newline = data.find('\n', from);
          if (newline == std::string_view::npos) {
            scanned = data.size();
            break;
          }
          std::size_t stop = newline > start && data[newline - 1] == '\r' ? newline - 1 : newline;
          lines.push_back(data.substr(start, stop - start));
          from = start = newline + 1;
        }
        if (end && lines.size() < kLineBatch && start < data.size()) {  // a last line without its end
          lines.push_back(data.substr(start));
          start = data.size();
        }
        if (lines.empty()) break;

        // With --jsonl the texts are the records' text members.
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
        std::vector<Result> answers = identifier.IdentifyMany(identified, jobs, options.top);
        if (answers.size() != identified.size()) {
          Say("out of memory");
          return false;
        }
        std::vector<SampleResult> results(lines.size());
        for (std::size_t i = 0, k = 0; i < lines.size(); ++i) {
          SampleResult& r = results[i];
          if (named) r.name = input;
          r.line = line_number + i + 1;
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
            r.answer.status = kNoTextStatus;
            r.answer.error = std::move(record.error);
          }
        }
        line_number += lines.size();
        if (!writer.Write(results)) return false;
        progress.Show(consumed_before + start, total, writer.samples());
        if (lines.size() < kLineBatch) break;
      }

      // A line longer than a sample is read, and not yet ended: identified
      // from its beginning, the rest passed over as it comes.
      if (!end && buffer.size() - start > limit) {
        std::vector<SampleResult> results(1);
        if (named) results[0].name = input;
        results[0].line = ++line_number;
        if (options.jsonl) {  // a record cut short is no object
          results[0].answer.status = kNoTextStatus;
          results[0].answer.error = "a record longer than " + std::to_string(limit >> 20) + " MB: not read";
        } else {
          results[0].answer = identifier.Identify(std::string_view(buffer).substr(start, limit), options.top);
          FinishLongSample(profiles, results[0]);
        }
        if (!writer.Write(results)) return false;
        skipping = true;
        std::size_t newline = std::string_view(buffer).find('\n', start + limit);
        if (newline != std::string_view::npos) {
          skipping = false;
          start = newline + 1;
        } else {
          start = buffer.size();
        }
        scanned = start;
      }

      buffer.erase(0, start);
      consumed_before += start;
      scanned = scanned > start ? scanned - start : 0;
      start = 0;
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (read_error != 0) {
      std::vector<SampleResult> failed(1);
      failed[0].name = input == "-" ? "standard input" : input;
      FailToRead(read_error, failed[0]);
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

  const int jobs = options.jobs > 0 ? options.jobs : engine::ProcessorCount();
  Identifier identifier;
  {
    mirovant::Options open;
    open.languages = options.languages;
    open.method = options.method;
    open.prior = options.prior;
    open.profile_measures = options.all;
    open.only = options.only;
    open.ignore = options.ignore;
    open.threads = jobs;
    open.raw = options.raw;
    Status status = identifier.Open(open);
    for (const std::string& message : status.warnings) Say(message);
    if (!status.ok()) {
      Say(status.message);
      return kUsageStatus;
    }
  }
  const bool profiles = identifier.method() == Method::kProfile || options.all;

  if (options.list_languages) {
    std::string out;
    for (const Language& language : identifier.languages())
      out += language.name + "\t" + language.code + "\t" + language.file + "\n";
    return WriteOut(out);
  }

  if (!options.files_from.empty()) {
    // The named files, one a line (or ended by NUL), after those of the
    // command line.
    for (const std::string& input : options.inputs) {
      if (input == "-" && options.files_from == "-") {
        Say("standard input cannot be both the list of files and a sample");
        return kUsageStatus;
      }
    }
    std::string list;
    int e = options.files_from == "-" ? ReadAllFrom(STDIN_FILENO, list, kTextLimit)
                                      : ReadWholeFile(options.files_from, list, kTextLimit);
    if (e != 0) {
      Say(options.files_from + ": " + std::strerror(e));
      return kUsageStatus;
    }
    const char end = options.null ? '\0' : '\n';
    std::string_view rest(list);
    while (!rest.empty()) {
      std::size_t stop = rest.find(end);
      std::string_view name = rest.substr(0, stop);
      if (!name.empty()) options.inputs.emplace_back(name);
      rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop + 1);
    }
  } else if (options.inputs.empty()) {
    options.inputs.push_back("-");
  }
  // Standard input can be read once: a second "-" would share its bytes
  // with the first in an order that depends on the threads.
  if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1) {
    Say("standard input (-) can be named only once");
    return kUsageStatus;
  }
  Progress progress;
  Writer writer(options, identifier.method(), progress);
  bool written = options.lines ? IdentifyLines(options, identifier, profiles, jobs, writer, progress)
                               : IdentifyFiles(options, identifier, profiles, jobs, writer, progress);
  progress.Clear();
  return written && !writer.any_failed() ? 0 : 1;
}

}  // namespace

}  // namespace mirovant::id

int main(int argc, char** argv) { return mirovant::id::Run(argc, argv); }
