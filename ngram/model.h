// The n-gram model file and its reader.
//
// Errors are values: Open, Use and Check give an empty string, or a message
// saying what is wrong with the file.
//
// The file holds, for every language, the weights of its most frequent
// features (n-grams and words), and for every feature the languages that
// keep it. All numbers are little-endian.
//
//   header (64 bytes)
//     0  magic "MVNGRAM\x1A"
//     8  u32 version (1)
//    12  u32 language count L (at most 256)
//    16  u32 kinds of features (4: n-grams of 1, 3 and 5 characters, words)
//    20  u32 bucket bits B
//    24  u64 key count K
//    32  u64 posting count P
//    40  u32 string bytes S
//    44  u32 dense rows R
//    48  u64 file size
//    56  u64 checksum of every byte after the header (Checksum below)
//   languages: L records of 64 bytes
//     u32 name offset, u32 name length, u32 code offset, u32 code length
//         (into the strings)
//     i32 base[4]: the weight of a feature of each kind that the language
//         does not keep, in 1/4096 bit (log2 of its probability, times 4096)
//     u32 features kept
//     u16 script[4], u16 share[4]: the main scripts of the training text
//         (ICU script codes, 0xFFFF for Han, kana and Hangul together) and
//         their shares of its letters in 1/1000; unused entries are 0, 0
//     zeros to the record's end
//   strings: S bytes, then zeros to a multiple of 8
//   buckets: u32[2^B + 1], the first key of each bucket (keys by their top
//       B bits), then zeros to a multiple of 8
//   keys: u64[K], ascending
//   offsets: u32[K + 1], the first posting of each key (low 31 bits); the
//       top bit marks a key whose languages are a dense row, the row's
//       number being its two postings (low half first); then zeros to a
//       multiple of 8
//   postings: u16[P], language (low 8 bits) and delta (high 8 bits, signed):
//       the language's weight for the feature less its base for the kind,
//       in 1/8 bit; then zeros to a multiple of 64
//   rows: R rows of W signed bytes, W being L rounded up to a multiple of
//       32: the delta of each language (0 where it does not keep the
//       feature), for the features that many languages keep
//
// A text's score for a language is the sum over its features of the weight
// the language gives each: its base for the kind, plus the delta where it
// keeps the feature. No delta is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ngram/grams.h"
#include "ngram/text.h"

namespace mirovant::ngram {

inline constexpr char kMagic[8] = {'M', 'V', 'N', 'G', 'R', 'A', 'M', '\x1A'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kLanguageBytes = 64;
inline constexpr int kScriptSlots = 4;
inline constexpr int kMaxLanguages = 256;
// Weights are in 1/4096 bit; deltas, rounded to 1/8 bit, are multiplied by
// kDeltaStep. Bases are exact to 1/4096 bit because a text's score takes
// each once for every feature of its kind.
inline constexpr int kWeightScale = 4096;
inline constexpr int kDeltaStep = 512;
inline constexpr std::uint32_t kDenseFlag = 0x80000000u;
// The fields of a language's record, by their offset in it.
inline constexpr std::size_t kBaseAt = 16;
inline constexpr std::size_t kKeptAt = kBaseAt + 4 * kKinds;
inline constexpr std::size_t kScriptAt = kKeptAt + 4;
inline constexpr std::size_t kShareAt = kScriptAt + 2 * 4;
static_assert(kShareAt + 2 * 4 <= kLanguageBytes);
// The checksum is over chunks of this size, so that it can be verified on
// several threads.
inline constexpr std::size_t kChecksumChunk = std::size_t{1} << 20;

// A feature kept by at least this many languages has a dense row.
constexpr std::uint32_t DenseFrom(std::uint32_t languages) { return languages / 4 > 2 ? languages / 4 : 2; }
constexpr std::uint32_t RowWidth(std::uint32_t languages) { return (languages + 31) / 32 * 32; }

// The checksum of the file's body: every chunk of kChecksumChunk bytes hashed
// in four lanes of 64-bit words, the chunks' hashes folded in order with the
// length. threads > 1 hashes the chunks on that many threads; the result is
// the same.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes, int threads = 1);

struct ModelLanguage {
  std::string_view name;
  std::string_view code;
  std::int32_t base[kKinds];
  std::uint32_t kept;
  Script script[kScriptSlots];
  std::uint16_t share[kScriptSlots];  // in 1/1000 of the letters
};

// The languages that keep a feature: sparse postings, or a dense row.
struct Keepers {
  const std::uint16_t* begin = nullptr;
  const std::uint16_t* end = nullptr;
  const std::int8_t* row = nullptr;
};

// A model file, mapped read-only, or bytes the caller keeps. Errors come
// back as a message; the model is then empty. The reader checks the layout
// and the checksum at once, and every index it follows as it follows it,
// so that no file, however made, can take it outside the model.
class Model {
 public:
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  // Opens and checks the file, hashing it on up to threads threads; an
  // empty string, or why it cannot be used.
  std::string Open(const std::string& path, int threads = 1);
  // The same checks on bytes already in memory, at an address that is a
  // multiple of 8 and kept by the caller while the model is used.
  std::string Use(std::span<const std::uint8_t> bytes, int threads = 1);

  std::size_t language_count() const { return languages_count_; }
  ModelLanguage language(std::size_t i) const;
  std::uint32_t row_width() const { return row_width_; }

  // The index of a key, or kNoKey; KeepersAt then gives the languages that
  // keep it.
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
  std::uint32_t IndexOf(std::uint64_t key) const {
    std::uint64_t b = Bucket(key);
    std::uint32_t end = buckets_[b + 1];
    if (end > key_count_) end = static_cast<std::uint32_t>(key_count_);
    for (std::uint32_t k = buckets_[b]; k < end; ++k)
      if (keys_[k] == key) return k;
    return kNoKey;
  }
  // Ask the processor for what a lookup reads, one step at a time: the
  // bucket of a key, then its keys and offsets, then the postings or row of
  // a key's index.
  void PrefetchBucket(std::uint64_t key) const { __builtin_prefetch(buckets_ + Bucket(key)); }
  void PrefetchKeys(std::uint64_t key) const {
    std::uint32_t k = buckets_[Bucket(key)];
    if (k < key_count_) {
      __builtin_prefetch(keys_ + k);
      __builtin_prefetch(offsets_ + k);
    }
  }
  void PrefetchKeepers(std::uint32_t k) const {
    if (k >= key_count_) return;
    std::uint32_t start = offsets_[k] & ~kDenseFlag;
    if (start < posting_count_) __builtin_prefetch(postings_ + start);
  }
  static std::uint8_t LanguageOf(std::uint16_t posting) { return static_cast<std::uint8_t>(posting & 0xFF); }
  // The delta in 1/8 bit.
  static std::int8_t DeltaOf(std::uint16_t posting) { return static_cast<std::int8_t>(posting >> 8); }

  std::uint64_t key_count() const { return key_count_; }
  std::uint64_t key(std::size_t k) const { return keys_[k]; }
  Keepers KeepersAt(std::size_t k) const {
    std::uint32_t start = offsets_[k] & ~kDenseFlag;
    std::uint32_t stop = offsets_[k + 1] & ~kDenseFlag;
    if (stop > posting_count_ || start > stop) return {};
    if ((offsets_[k] & kDenseFlag) == 0) return {postings_ + start, postings_ + stop, nullptr};
    if (stop - start != 2) return {};
    std::uint32_t row = postings_[start] | std::uint32_t{postings_[start + 1]} << 16;
    if (row >= row_count_) return {};
    return {nullptr, nullptr, rows_ + std::size_t{row} * row_width_};
  }

 private:
  std::uint64_t Bucket(std::uint64_t key) const { return bucket_bits_ == 0 ? 0 : key >> (64 - bucket_bits_); }
  std::string Check(std::span<const std::uint8_t> bytes, int threads);
  void Unmap();

  void* mapped_ = nullptr;
  std::size_t mapped_size_ = 0;
  const std::uint8_t* languages_ = nullptr;
  std::size_t languages_count_ = 0;
  const char* strings_ = nullptr;
  int bucket_bits_ = 0;
  const std::uint32_t* buckets_ = nullptr;
  const std::uint64_t* keys_ = nullptr;
  std::uint64_t key_count_ = 0;
  const std::uint32_t* offsets_ = nullptr;
  const std::uint16_t* postings_ = nullptr;
  std::uint64_t posting_count_ = 0;
  const std::int8_t* rows_ = nullptr;
  std::uint32_t row_count_ = 0;
  std::uint32_t row_width_ = 0;
};

}  // namespace mirovant::ngram
