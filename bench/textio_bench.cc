// Costs of the number conversions of the text streams, and of WriteReal and
// ReadInteger on real files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "core/number_text.h"
#include "driver/profile_file.h"
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

void BM_FormatReal(benchmark::State& state, long double value, int decimals) {
  char text[kRealTextCapacity];
  for (auto _ : state) {
    long double v = value;
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(FormatReal(v, decimals, text));
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_FormatReal, histogram_0_0123456_at_7, 0.0123456L, 7);
BENCHMARK_CAPTURE(BM_FormatReal, moment_64_5_at_4, 64.5L, 4);
BENCHMARK_CAPTURE(BM_FormatReal, score_0_87654_at_5, 0.87654L, 5);
BENCHMARK_CAPTURE(BM_FormatReal, zero_at_7, 0.0L, 7);
BENCHMARK_CAPTURE(BM_FormatReal, tiny_1e_minus_300_at_7, 1e-300L, 7);

void BM_ParseReal(benchmark::State& state, const char* token) {
  std::string_view text(token);
  for (auto _ : state) {
    long double value;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseReal(text, value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_ParseReal, histogram_0_0123457, "0.0123457");
BENCHMARK_CAPTURE(BM_ParseReal, moment_64_5000, "64.5000");
BENCHMARK_CAPTURE(BM_ParseReal, exponent_1_5e_minus_40, "1.5e-40");

void BM_ParseInteger(benchmark::State& state, const char* token) {
  std::string_view text(token);
  for (auto _ : state) {
    std::int32_t value;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseInteger(text, value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_ParseInteger, code_97, "97");
BENCHMARK_CAPTURE(BM_ParseInteger, code_255, "255");
BENCHMARK_CAPTURE(BM_ParseInteger, hex_1F, "$1F");

// A fresh file in the temporary directory, removed at the end.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/textio-bench-XXXXXX";
    int fd = ::mkstemp(path_.data());
    if (fd >= 0) ::close(fd);
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// WriteReal on a file stream, one profile field after another; the file
// is emptied every 2^16 fields so that it stays small.
void BM_WriteRealToFile(benchmark::State& state) {
  TempFile file;
  TextStream stream;
  CreateForWriting(stream, file.path());
  std::int64_t count = 0;
  for (auto _ : state) {
    WriteReal(stream, 0.0123456L, 10, 7);
    if ((++count & 0xFFFF) == 0) CreateForWriting(stream, file.path());
  }
  Close(stream);
  state.SetItemsProcessed(count);
  state.SetBytesProcessed(count * 10);
}
BENCHMARK(BM_WriteRealToFile);

// Reads one number a call from a file of 65536 lines that write_line made,
// reopening the file when it is used up.
template <typename WriteLine, typename ReadNumber>
void ReadFromFile(benchmark::State& state, WriteLine write_line, ReadNumber read_number) {
  TempFile file;
  constexpr int kLines = 1 << 16;
  {
    TextStream out;
    CreateForWriting(out, file.path());
    for (int i = 0; i < kLines; ++i) {
      write_line(out);
      EndLine(out);
    }
    Close(out);
  }
  TextStream in;
  OpenForReading(in, file.path());
  int left = kLines;
  for (auto _ : state) {
    if (left-- == 0) {
      OpenForReading(in, file.path());
      left = kLines - 1;
    }
    benchmark::DoNotOptimize(read_number(in));
  }
  Close(in);
  state.SetItemsProcessed(state.iterations());
}

// ReadInteger on lines " 97", as in a data-series file.
void BM_ReadIntegerFromFile(benchmark::State& state) {
  ReadFromFile(state, [](TextStream& out) { WriteInteger(out, 97, 3); },
               [](TextStream& in) { return ReadInteger(in); });
}
BENCHMARK(BM_ReadIntegerFromFile);

// ReadReal on lines "  0.0123457", as in a profile file.
void BM_ReadRealFromFile(benchmark::State& state) {
  ReadFromFile(state, [](TextStream& out) { WriteReal(out, 0.0123457L, 11, 7); },
               [](TextStream& in) { return ReadReal(in); });
}
BENCHMARK(BM_ReadRealFromFile);

// ReadProfile of a shipped profile file (1144 lines, about 4000 numbers).
void BM_ReadProfile(benchmark::State& state) {
  const std::string path = std::string(MIROVANT_SOURCE_DIR) + "/languages/english.lng";
  LanguageProfile profile;
  for (auto _ : state) {
    ReadProfile(path, profile);
    benchmark::DoNotOptimize(profile);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadProfile);

}  // namespace
}  // namespace mirovant
