#include "ngram/model.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace mirovant::ngram {

namespace {

// Copying the bytes means p needs no alignment for T. The value is taken in the machine's own byte
// order, and the caller must know that sizeof(T) bytes are there.
template <class T>
T Load(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Rounds n up to a multiple of to: with to = 64, 65 gives 128 / 64 * 64 = 128, while 0 and 64 stay
// as they are.
constexpr std::uint64_t Padded(std::uint64_t n, std::uint64_t to) { return (n + to - 1) / to * to; }

Outcome CannotRead(std::string message) { return Outcome::Fail(Failure::kCannotRead, std::move(message)); }
Outcome Damaged(std::string message) { return Outcome::Fail(Failure::kDamaged, std::move(message)); }

}  // namespace

namespace {

// Four lanes each take every fourth 8-byte word and do not depend on each other until the end, so
// the processor can work on them side by side. 70 bytes make two rounds of 32, and the last 6 go
// in one at a time. Starting h from the length keeps the size part of the hash.
std::uint64_t ChunkHash(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t lane[4] = {1, 2, 3, 4};
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t word = Load<std::uint64_t>(bytes.data() + i + 8 * k);
      lane[k] = (lane[k] + word * kPrime2) * kPrime1;
      lane[k] ^= lane[k] >> 29;
    }
  }
  std::uint64_t h = bytes.size();
  for (std::uint64_t l : lane) h = (h ^ l) * kPrime1 + kPrime2;
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kPrime1;
  return h ^ (h >> 31);
}

// The pages a model is read into where the kernel has them: in pages of
// 4 KiB a run's start went mostly to faults, one a page, each zeroing it.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(kHugePage % kChecksumChunk == 0);

// Memory of its own for a model file of size bytes: the body starts at a
// huge page and the header ends the small page before it, which keeps each
// section at the cache line it has in the file. Sets region and
// region_size to what munmap frees; returns where the file's first byte
// goes, or nullptr (errno set) when there is no memory.
char* Reserve(std::size_t size, void*& region, std::size_t& region_size) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t lead = page > 0 ? static_cast<std::size_t>(page) : 4096;  // a page holds the header
  const std::size_t body = Padded(size - kHeaderBytes, kHugePage);
  const std::size_t asked = lead + body + kHugePage;  // room to move the body to a huge page
  void* got = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  char* const first = static_cast<char*>(got);
  char* const body_at = reinterpret_cast<char*>(
      static_cast<std::uintptr_t>(Padded(reinterpret_cast<std::uintptr_t>(first + lead), kHugePage)));
  char* const start = body_at - lead;
  if (start > first) ::munmap(first, static_cast<std::size_t>(start - first));
  ::munmap(body_at + body, static_cast<std::size_t>(first + asked - (body_at + body)));
  region = start;
  region_size = lead + body;
  ::madvise(region, region_size, MADV_HUGEPAGE);  // refused: small pages, only slower
  return body_at - kHeaderBytes;
}

// Whether a slot from first to end, the slots at byte slots_at of the
// file, keeps a key with more postings than languages.
bool Crowded(const std::uint8_t* file, std::uint64_t slots_at, std::uint64_t first, std::uint64_t end,
             std::uint32_t languages) {
  bool any = false;
  for (std::uint64_t s = first; s < end; ++s) {
    const std::uint16_t count = Load<std::uint16_t>(file + slots_at + s * kSlotBytes + 8);
    any |= count != kDenseCount && count > languages;
  }
  return any;
}

// Calls work(c) for every chunk c below chunks, on up to threads threads,
// the caller among them; a thread the system refuses leaves its chunks to
// the others.
template <class Work>
void ForEachChunk(std::size_t chunks, int threads, Work&& work) {
  const std::size_t helpers = threads > 1 ? std::min<std::size_t>(static_cast<std::size_t>(threads), chunks) : 1;
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) work(c);
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(helpers - 1);
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(run);
  } catch (const std::exception&) {
  }
  run();
  for (std::thread& thread : pool) thread.join();
}

std::size_t ChunkCount(std::size_t bytes) { return (bytes + kChecksumChunk - 1) / kChecksumChunk; }

// The checksum from the hashes of a body's chunks.
std::uint64_t Folded(const std::vector<std::uint64_t>& hashes, std::size_t bytes) {
  return ChunkHash({reinterpret_cast<const std::uint8_t*>(hashes.data()), hashes.size() * 8}) ^ bytes;
}

}  // namespace

std::uint64_t Checksum(std::span<const std::uint8_t> bytes, int threads) {
  std::vector<std::uint64_t> hashes(ChunkCount(bytes.size()));
  ForEachChunk(hashes.size(), threads, [&](std::size_t c) {
    hashes[c] =
        ChunkHash(bytes.subspan(c * kChecksumChunk, std::min(kChecksumChunk, bytes.size() - c * kChecksumChunk)));
  });
  return Folded(hashes, bytes.size());
}

Layout LayOut(std::uint64_t languages, std::uint64_t strings, std::uint64_t slots, std::uint64_t postings,
              std::uint64_t rows) {
  Layout layout{};
  layout.languages_at = kHeaderBytes;
  layout.strings_at = layout.languages_at + languages * kLanguageBytes;
  layout.slots_at = layout.strings_at + Padded(strings, 64);
  layout.postings_at = layout.slots_at + slots * kSlotBytes;
  layout.rows_at = layout.postings_at + Padded(postings * 2, 64);
  layout.size = layout.rows_at + rows * RowWidth(static_cast<std::uint32_t>(languages));
  return layout;
}

Model::~Model() { Unmap(); }

void Model::Unmap() {
  // mapped_ is set only by Open, so bytes given to Use are never unmapped here; they remain the
  // caller's.
  if (mapped_ != nullptr) ::munmap(mapped_, mapped_size_);
  mapped_ = nullptr;
  mapped_size_ = 0;
  languages_count_ = 0;
  decoded_.clear();
}

// The file is read, not mapped: a mapping of the file would change under a
// run that uses it when the file is written over, and end it (SIGBUS) when
// the file is cut short. The bytes go into memory of their own (Reserve),
// made read-only once read.
Outcome Model::Open(const std::string& path, int threads) {
  Unmap();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return CannotRead(path + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    int e = errno;
    ::close(fd);
    return CannotRead(path + ": " + std::strerror(e));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return CannotRead(path + ": not a regular file");
  }
  std::size_t size = static_cast<std::size_t>(status.st_size);
  if (size < kHeaderBytes) {
    ::close(fd);
    return Damaged(path + ": not an n-gram model (too short)");
  }
  char* const map = Reserve(size, mapped_, mapped_size_);
  if (map == nullptr) {
    int e = errno;
    ::close(fd);
    return CannotRead(path + ": " + std::strerror(e));
  }
  // Each chunk of the body is read and hashed on one thread, while it is in
  // the cache, and each huge page filled by one thread (two that fault one
  // page would both zero it). A read that fails, or a file cut short while
  // it is read (then checked as far as it went, and found truncated), stops
  // the model.
  const std::size_t body = size - kHeaderBytes;
  std::vector<std::uint64_t> hashes(ChunkCount(body));
  std::vector<int> errors(hashes.size() + 1, 0);
  std::vector<std::size_t> got(hashes.size() + 1, 0);
  auto read = [&](std::size_t at, std::size_t length, std::size_t part) {
    char* into = map + at;
    while (got[part] < length) {
      ssize_t n = ::pread(fd, into + got[part], length - got[part], static_cast<off_t>(at + got[part]));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        errors[part] = n < 0 ? errno : 0;
        return false;
      }
      got[part] += static_cast<std::size_t>(n);
    }
    return true;
  };
  // The slots' counts are looked at with the chunk they are in, as the
  // header places them (Check rejects the file if that is not the file).
  // No slot straddles two chunks: both start at multiples of 64 bytes.
  static_assert(kHeaderBytes % 64 == 0 && kLanguageBytes % 64 == 0 && 64 % kSlotBytes == 0);
  std::vector<char> crowded(hashes.size(), 0);
  if (read(0, kHeaderBytes, hashes.size())) {
    const auto* header = reinterpret_cast<const std::uint8_t*>(map);
    const std::uint32_t languages = Load<std::uint32_t>(header + kLanguageCountAt);
    const std::uint64_t slots = Load<std::uint32_t>(header + kSlotCountAt);
    const std::uint64_t slots_at =
        LayOut(languages, Load<std::uint32_t>(header + kStringBytesAt), slots,
               Load<std::uint32_t>(header + kPostingCountAt), Load<std::uint32_t>(header + kRowCountAt))
            .slots_at;
    // The first slot at or after byte at of the file, and the first slot
    // that does not end before it.
    auto slot_at = [&](std::uint64_t at) {
      return at <= slots_at ? 0 : std::min(slots, (at - slots_at + kSlotBytes - 1) / kSlotBytes);
    };
    auto slot_before = [&](std::uint64_t at) {
      return at <= slots_at ? 0 : std::min(slots, (at - slots_at) / kSlotBytes);
    };
    constexpr std::size_t kChunksAPage = kHugePage / kChecksumChunk;
    ForEachChunk((hashes.size() + kChunksAPage - 1) / kChunksAPage, threads, [&](std::size_t page) {
      for (std::size_t c = page * kChunksAPage; c < std::min(hashes.size(), (page + 1) * kChunksAPage); ++c) {
        const std::size_t at = c * kChecksumChunk, length = std::min(kChecksumChunk, body - at);
        if (!read(kHeaderBytes + at, length, c)) continue;
        hashes[c] = ChunkHash({header + kHeaderBytes + at, length});
        crowded[c] =
            Crowded(header, slots_at, slot_at(kHeaderBytes + at), slot_before(kHeaderBytes + at + length), languages);
      }
    });
  }
  ::close(fd);
  ::mprotect(mapped_, mapped_size_, PROT_READ);
  std::size_t whole = got.back();  // the bytes read before the first gap
  for (std::size_t c = 0; c < hashes.size() && whole == kHeaderBytes + c * kChecksumChunk; ++c) whole += got[c];
  for (int e : errors) {
    if (e != 0) {
      Unmap();
      return CannotRead(path + ": " + std::strerror(e));
    }
  }
  const BodySeen seen{Folded(hashes, body), std::find(crowded.begin(), crowded.end(), 1) != crowded.end()};
  Outcome checked =
      Check({reinterpret_cast<const std::uint8_t*>(map), whole}, threads, whole == size ? &seen : nullptr);
  if (!checked.ok()) {
    Unmap();
    return std::move(checked).After(path + ": ");
  }
  return {};
}

Outcome Model::Use(std::span<const std::uint8_t> bytes, int threads) {
  Unmap();
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % 8 != 0)
    return CannotRead("n-gram model not at a multiple of 8 bytes in memory");
  return Check(bytes, threads, nullptr);
}

Outcome Model::Check(std::span<const std::uint8_t> bytes, int threads, const BodySeen* seen) {
  languages_count_ = 0;
  slot_count_ = 0;
  decoded_.clear();
  const std::uint8_t* p = bytes.data();
  const std::uint64_t size = bytes.size();
  if (size < kHeaderBytes || std::memcmp(p, kMagic, sizeof kMagic) != 0)
    return Damaged("not an n-gram model (no magic number)");
  std::uint32_t version = Load<std::uint32_t>(p + kVersionAt);
  if (version != kVersion)
    return Damaged("n-gram model of version " + std::to_string(version) + "; this program reads version " +
                   std::to_string(kVersion));
  std::uint32_t languages = Load<std::uint32_t>(p + kLanguageCountAt);
  std::uint32_t kinds = Load<std::uint32_t>(p + kKindCountAt);
  std::uint64_t slots = Load<std::uint32_t>(p + kSlotCountAt);
  std::uint64_t keys = Load<std::uint64_t>(p + kKeyCountAt);
  std::uint64_t postings = Load<std::uint32_t>(p + kPostingCountAt);
  std::uint64_t homes = Load<std::uint32_t>(p + kHomeCountAt);
  std::uint64_t strings = Load<std::uint32_t>(p + kStringBytesAt);
  std::uint64_t rows = Load<std::uint32_t>(p + kRowCountAt);
  std::uint64_t file_size = Load<std::uint64_t>(p + kFileSizeAt);
  std::uint64_t checksum = Load<std::uint64_t>(p + kChecksumAt);
  if (file_size != size)
    return Damaged(size < file_size ? "truncated n-gram model (" + std::to_string(size) + " of " +
                                          std::to_string(file_size) + " bytes)"
                                    : "damaged n-gram model (longer than its header says)");

  // The layout the counts imply must be the file exactly; each count is
  // bounded first so that no sum below can overflow. Every home is before
  // the end marks, so that every scan ends at them.
  if (languages == 0 || languages > kMaxLanguages || kinds != kKinds || slots >= (1ull << 31) || homes == 0 ||
      (homes + 1) * kWindow > slots || keys + kWindow > slots || postings >= (1ull << 31) || rows >= (1ull << 31))
    return Damaged("damaged n-gram model (impossible counts)");
  const std::uint64_t width = RowWidth(languages);
  const Layout layout = LayOut(languages, strings, slots, postings, rows);
  const std::uint64_t languages_at = layout.languages_at, slots_at = layout.slots_at;
  if (layout.size != size) return Damaged("damaged n-gram model (sections do not fill the file)");
  if ((seen != nullptr ? seen->checksum : Checksum(bytes.subspan(kHeaderBytes), threads)) != checksum)
    return Damaged("damaged n-gram model (checksum mismatch)");

  for (std::uint32_t i = 0; i < languages; ++i) {
    const std::uint8_t* record = p + languages_at + std::size_t{i} * kLanguageBytes;
    for (int field = 0; field < 4; field += 2) {
      std::uint64_t offset = Load<std::uint32_t>(record + 4 * field);
      std::uint64_t length = Load<std::uint32_t>(record + 4 * field + 4);
      if (offset + length > strings) return Damaged("damaged n-gram model (a name outside the strings)");
    }
  }
  for (std::uint64_t s = slots - kWindow; s < slots; ++s) {
    const std::uint8_t* end_mark = p + slots_at + s * kSlotBytes;
    if (Load<std::uint64_t>(end_mark) != ~std::uint64_t{0} || Load<std::uint16_t>(end_mark + 8) != 0)
      return Damaged("damaged n-gram model (no end marks after the slots)");
  }
  // A key's postings name each language once at most, so that no file can
  // make a text's sums grow past what a language's own keys give.
  if (seen != nullptr ? seen->crowded : Crowded(p, slots_at, 0, slots, languages))
    return Damaged("damaged n-gram model (a key with more postings than languages)");
  strings_ = reinterpret_cast<const char*>(p + layout.strings_at);
  slots_ = reinterpret_cast<const Slot*>(p + slots_at);
  slot_count_ = slots;
  home_count_ = homes;
  postings_ = reinterpret_cast<const std::uint16_t*>(p + layout.postings_at);
  posting_count_ = postings;
  rows_ = reinterpret_cast<const std::int8_t*>(p + layout.rows_at);
  row_count_ = static_cast<std::uint32_t>(rows);
  row_width_ = static_cast<std::uint32_t>(width);
  // The language records, read once: every text's scores need them.
  for (std::uint32_t i = 0; i < languages; ++i) {
    const std::uint8_t* record = p + languages_at + std::size_t{i} * kLanguageBytes;
    ModelLanguage& l = decoded_.emplace_back();
    l.name = {strings_ + Load<std::uint32_t>(record), Load<std::uint32_t>(record + 4)};
    l.code = {strings_ + Load<std::uint32_t>(record + 8), Load<std::uint32_t>(record + 12)};
    for (int n = 0; n < kKinds; ++n) l.base[n] = Load<std::int32_t>(record + kBaseAt + 4 * n);
    l.kept = Load<std::uint32_t>(record + kKeptAt);
    for (int s = 0; s < kScriptSlots; ++s) {
      l.script[s] = Load<std::uint16_t>(record + kScriptAt + 2 * s);
      l.share[s] = Load<std::uint16_t>(record + kShareAt + 2 * s);
    }
  }
  languages_count_ = languages;
  checksum_ = checksum;
  return {};
}

}  // namespace mirovant::ngram
