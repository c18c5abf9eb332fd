// The n-gram model file and its reader.
//
// Errors are values: Open and Use give an Outcome, whose message says what
// is wrong with the file.
//
// The file holds, for every language, the weights of its most frequent
// features (n-grams and words), and for every feature the languages that
// keep it. All numbers are little-endian.
//
//   header (64 bytes)
//     0  magic "MVNGRAM\x1A"
//     8  u32 version (2)
//    12  u32 language count L (at most 256)
//    16  u32 kinds of features (4: n-grams of 1, 3 and 5 characters, words)
//    20  u32 slot count T
//    24  u64 key count K
//    32  u32 posting count P
//    36  u32 home count H (at least 1; 4H + 4 at most T)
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
//   strings: S bytes, then zeros to a multiple of 64
//   slots: T records of 16 bytes, a hash table in key order:
//     u64 key
//     u16 count: the languages that keep the key (at most L); 0 for an empty slot,
//         0xFFFF (kDenseCount) for a key whose languages are a dense row
//     u16 posting[3]: the key's postings where it has at most 3 (zeros
//         after them); else posting[1] and posting[2] are the low and high
//         halves of a number: the first of its postings in the postings
//         section, or its dense row
//     The slots are in windows of 4, one cache line (the section starts at
//     a multiple of 64 bytes, and the file is read to a page). A key's
//     home is window (key * H) >> 64 (a 128-bit product); the keys,
//     ascending, each take the first slot from their home's first on that
//     is past the slot of the key before, so that no slot is empty between
//     a key's home and the key. A lookup scans from the home to the first
//     key not below the one it wants. An empty slot holds the largest key
//     whose home is its window, so that the scan stops there; the last four
//     slots, the end marks, hold 2^64 - 1 and nothing. The homes' slots are
//     half again as many as the keys: about one key in six is past its
//     home's window.
//   postings: u16[P], language (low 8 bits) and delta (high 8 bits, signed):
//       the language's weight for the feature less its base for the kind,
//       in 1/8 bit; a key's postings are adjacent, in language order; then
//       zeros to a multiple of 64
//   rows: R rows of W signed bytes, W being L rounded up to a multiple of
//       32: the delta of each language (0 where it does not keep the
//       feature), for the features that many languages keep
//
// One cache line thus answers for most keys whether the model has them and
// which languages keep them: a key kept by few languages holds its postings
// in its slot, and a key outside the model is told by its home's window.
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
#include <vector>

#include "core/outcome.h"
#include "ngram/grams.h"
#include "ngram/text.h"

namespace mirovant::ngram {

__extension__ typedef unsigned __int128 Wide;

inline constexpr char kMagic[8] = {'M', 'V', 'N', 'G', 'R', 'A', 'M', '\x1A'};
inline constexpr std::uint32_t kVersion = 2;
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kLanguageBytes = 64;
inline constexpr int kScriptSlots = 4;
inline constexpr int kMaxLanguages = 256;
// Weights are in 1/4096 bit; deltas, rounded to 1/8 bit, are multiplied by
// kDeltaStep. Bases are exact to 1/4096 bit because a text's score takes
// each once for every feature of its kind.
inline constexpr int kWeightScale = 4096;
inline constexpr int kDeltaStep = 512;
inline constexpr std::size_t kSlotBytes = 16;
inline constexpr std::uint16_t kDenseCount = 0xFFFF;
// Postings a slot holds itself.
inline constexpr int kSlotPostings = 3;
// Slots a lookup compares at a time; the table ends with as many end marks.
inline constexpr std::size_t kWindow = 4;
// The fields of a language's record, by their offset in it.
inline constexpr std::size_t kBaseAt = 16;
inline constexpr std::size_t kKeptAt = kBaseAt + 4 * kKinds;
inline constexpr std::size_t kScriptAt = kKeptAt + 4;
inline constexpr std::size_t kShareAt = kScriptAt + 2 * 4;
static_assert(kShareAt + 2 * 4 <= kLanguageBytes);
// The header's fields, by their offset in it.
inline constexpr std::size_t kVersionAt = 8;        // u32
inline constexpr std::size_t kLanguageCountAt = 12; // u32
inline constexpr std::size_t kKindCountAt = 16;     // u32
inline constexpr std::size_t kSlotCountAt = 20;     // u32
inline constexpr std::size_t kKeyCountAt = 24;      // u64
inline constexpr std::size_t kPostingCountAt = 32;  // u32
inline constexpr std::size_t kHomeCountAt = 36;     // u32
inline constexpr std::size_t kStringBytesAt = 40;   // u32
inline constexpr std::size_t kRowCountAt = 44;      // u32
inline constexpr std::size_t kFileSizeAt = 48;      // u64
inline constexpr std::size_t kChecksumAt = 56;      // u64
static_assert(kChecksumAt + 8 == kHeaderBytes);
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

// Where each section starts, and the file's size, for the counts of a
// header: the one layout that the writer makes and the reader checks.
struct Layout {
  std::uint64_t languages_at, strings_at, slots_at, postings_at, rows_at, size;
};
// The counts must be bounded first (the reader's impossible counts) so that
// no sum overflows.
Layout LayOut(std::uint64_t languages, std::uint64_t strings, std::uint64_t slots, std::uint64_t postings,
              std::uint64_t rows);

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

// A model file, read into memory of its own (so that the file may change
// or go while the model is used), or bytes the caller keeps. Errors come
// back as an Outcome; the model is then empty. The reader checks the layout
// and the checksum at once, and every index it follows as it follows it,
// so that no file, however made, can take it outside the model.
class Model {
 public:
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  // Opens and checks the file, hashing it on up to threads threads; why it
  // cannot be used, when it cannot (kCannotRead, kDamaged).
  Outcome Open(const std::string& path, int threads = 1);
  // The same checks on bytes already in memory, at an address that is a
  // multiple of 8 and kept by the caller while the model is used.
  Outcome Use(std::span<const std::uint8_t> bytes, int threads = 1);

  std::size_t language_count() const { return languages_count_; }
  const ModelLanguage& language(std::size_t i) const { return decoded_[i]; }
  std::uint32_t row_width() const { return row_width_; }
  // The checksum of the body that the header records (and the body matched).
  std::uint64_t checksum() const { return checksum_; }

  // A slot of the table, as the file holds it.
  struct Slot {
    std::uint64_t key;
    std::uint16_t count;
    std::uint16_t posting[kSlotPostings];
    std::uint32_t Number() const { return posting[1] | std::uint32_t{posting[2]} << 16; }
  };
  static_assert(sizeof(Slot) == kSlotBytes);

  // The slot of a key, or nullptr. The slots are scanned a window at a
  // time, counting those below the key without a branch on each (most keys
  // are in their home's window). The four end marks stop every scan:
  // a window of four slots all below the key holds none of them, so the
  // next window is still inside the table.
  const Slot* Find(std::uint64_t key) const {
    const Slot* s = slots_ + Home(key);
    for (;;) {
      const unsigned below = unsigned{s[0].key < key} + unsigned{s[1].key < key} + unsigned{s[2].key < key} +
                             unsigned{s[3].key < key};
      if (below < kWindow) {
        s += below;
        break;
      }
      s += kWindow;
    }
    return s->key == key && s->count != 0 ? s : nullptr;
  }
  // Ask the processor for the home window of a key (a cache line), then for
  // the postings or row of a slot found.
  void PrefetchSlots(std::uint64_t key) const { __builtin_prefetch(slots_ + Home(key)); }
  void PrefetchKeepers(const Slot* s) const {
    if (s == nullptr || s->count <= kSlotPostings) return;
    std::uint32_t n = s->Number();
    if (s->count == kDenseCount) {
      if (n < row_count_) __builtin_prefetch(rows_ + std::size_t{n} * row_width_);
    } else if (n < posting_count_) {
      __builtin_prefetch(postings_ + n);
    }
  }
  static std::uint8_t LanguageOf(std::uint16_t posting) { return static_cast<std::uint8_t>(posting & 0xFF); }
  // The delta in 1/8 bit.
  static std::int8_t DeltaOf(std::uint16_t posting) { return static_cast<std::int8_t>(posting >> 8); }

  // Every slot, empty ones included, in key order.
  std::span<const Slot> slots() const { return {slots_, slot_count_}; }
  // The languages that keep a slot's key; none for an empty slot or one
  // whose postings or row are outside the file.
  Keepers KeepersOf(const Slot& s) const {
    if (s.count <= kSlotPostings) return {s.posting, s.posting + s.count, nullptr};
    std::uint32_t n = s.Number();
    if (s.count == kDenseCount)
      return n < row_count_ ? Keepers{nullptr, nullptr, rows_ + std::size_t{n} * row_width_} : Keepers{};
    if (std::uint64_t{n} + s.count > posting_count_) return {};
    return {postings_ + n, postings_ + n + s.count, nullptr};
  }

 private:
  // The first slot of a key's home window.
  std::uint64_t Home(std::uint64_t key) const {
    return static_cast<std::uint64_t>((static_cast<Wide>(key) * home_count_) >> 64) * kWindow;
  }
  // What Open learnt of the body as it read it: its Checksum, and whether a
  // slot keeps a key with more postings than the model has languages.
  struct BodySeen {
    std::uint64_t checksum;
    bool crowded;
  };
  // seen: the body's, when the caller has it, else nullptr.
  Outcome Check(std::span<const std::uint8_t> bytes, int threads, const BodySeen* seen);
  void Unmap();

  std::vector<ModelLanguage> decoded_;  // the language records
  void* mapped_ = nullptr;              // the bytes read from a file
  std::size_t mapped_size_ = 0;
  std::size_t languages_count_ = 0;
  const char* strings_ = nullptr;
  const Slot* slots_ = nullptr;
  std::size_t slot_count_ = 0;
  std::uint64_t home_count_ = 0;
  const std::uint16_t* postings_ = nullptr;
  std::uint64_t posting_count_ = 0;
  const std::int8_t* rows_ = nullptr;
  std::uint32_t row_count_ = 0;
  std::uint32_t row_width_ = 0;
  std::uint64_t checksum_ = 0;
};

}  // namespace mirovant::ngram
