// The n-gram model file and its reader.
//
// The file holds, for every language, the weights of its most frequent
// n-grams, and for every n-gram the languages that keep it. All numbers are
// little-endian; every section starts at a multiple of 8 bytes.
//
//   header (64 bytes)
//     0  magic "MVNGRAM\x1A"
//     8  u32 version (1)
//    12  u32 language count L
//    16  u32 highest order (5)
//    20  u32 bucket bits B
//    24  u64 key count K
//    32  u64 posting count P
//    40  u64 string bytes S
//    48  u64 file size
//    56  u64 checksum of every byte after the header (Checksum below)
//   languages: L records of 64 bytes
//     u32 name offset, u32 name length, u32 code offset, u32 code length
//         (into the strings)
//     i32 base[5]: the weight of an n-gram of order 1..5 that the language
//         does not keep, in 1/4096 bit (log2 of its probability, times 4096)
//     u32 n-grams kept
//     u16 script[4], u16 share[4]: the main scripts of the training text
//         (ICU script codes, 0xFFFF for Han, kana and Hangul together) and
//         their shares of its letters in 1/1000; unused entries are 0, 0
//     u64 0
//   strings: S bytes, then zeros to a multiple of 8
//   buckets: u32[2^B + 1], the first key of each bucket (keys by their top
//       B bits), then zeros to a multiple of 8
//   keys: u64[K], ascending
//   postings of each key: u32[K + 1], the first posting of each key, then
//       zeros to a multiple of 8
//   postings: u16[P], language (low 8 bits) and delta (high 8 bits): the
//       language's weight for the n-gram less its base for the order, in
//       1/16 bit; then zeros to a multiple of 8
//
// A text's score for a language is the sum over its n-grams of the weight
// the language gives each: its base for the order, plus the delta where it
// keeps the n-gram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ngram/text.h"

namespace mirovant::ngram {

inline constexpr char kMagic[8] = {'M', 'V', 'N', 'G', 'R', 'A', 'M', '\x1A'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kLanguageBytes = 64;
inline constexpr int kScriptSlots = 4;
inline constexpr int kMaxLanguages = 256;
// Weights are in 1/4096 bit; deltas, rounded to 1/16 bit, are multiplied
// by kDeltaScale. Bases are exact to 1/4096 bit because a text's score takes
// each once for every n-gram of its order.
inline constexpr int kWeightScale = 4096;
inline constexpr int kDeltaStep = 256;

// The checksum of the file's body: four lanes of 64-bit words, each mixed
// by multiplication, then folded together with the length.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes);

struct ModelLanguage {
  std::string_view name;
  std::string_view code;
  std::int32_t base[5];
  std::uint32_t kept;
  Script script[kScriptSlots];
  std::uint16_t share[kScriptSlots];  // in 1/1000 of the letters
};

// A model file, mapped read-only. Errors come back from Open as a message;
// the model is then empty.
class Model {
 public:
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  // Opens and checks the file; an empty string, or why it cannot be used.
  std::string Open(const std::string& path);
  // The same checks on bytes already in memory, at an address that is a
  // multiple of 8 and kept by the caller while the model is used.
  std::string Use(std::span<const std::uint8_t> bytes);

  std::size_t language_count() const { return languages_count_; }
  ModelLanguage language(std::size_t i) const;

  // The postings of a key, empty when no language keeps it.
  std::span<const std::uint16_t> Find(std::uint64_t key) const {
    std::uint64_t bucket = bucket_bits_ == 0 ? 0 : key >> (64 - bucket_bits_);
    for (std::uint32_t k = buckets_[bucket], end = buckets_[bucket + 1]; k < end; ++k) {
      if (keys_[k] == key) return {postings_ + offsets_[k], postings_ + offsets_[k + 1]};
    }
    return {};
  }
  static std::uint8_t LanguageOf(std::uint16_t posting) { return static_cast<std::uint8_t>(posting & 0xFF); }
  // The delta in 1/4096 bit.
  static std::int32_t DeltaOf(std::uint16_t posting) { return (posting >> 8) * kDeltaStep; }

  std::uint64_t key_count() const { return key_count_; }
  std::uint64_t key(std::size_t k) const { return keys_[k]; }
  std::span<const std::uint16_t> postings_of(std::size_t k) const {
    return {postings_ + offsets_[k], postings_ + offsets_[k + 1]};
  }

 private:
  std::string Check(std::span<const std::uint8_t> bytes);
  void Unmap();

  void* mapped_ = nullptr;
  std::size_t mapped_size_ = 0;
  const std::uint8_t* languages_ = nullptr;
  std::size_t languages_count_ = 0;
  const char* strings_ = nullptr;
  std::uint64_t strings_size_ = 0;
  int bucket_bits_ = 0;
  const std::uint32_t* buckets_ = nullptr;
  const std::uint64_t* keys_ = nullptr;
  std::uint64_t key_count_ = 0;
  const std::uint32_t* offsets_ = nullptr;
  const std::uint16_t* postings_ = nullptr;
};

}  // namespace mirovant::ngram
