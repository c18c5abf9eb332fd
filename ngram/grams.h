// The features of a normalized text: its n-grams, every run of 1, 3 or 5
// characters but the lone blank, and its words, every run of letters between
// blanks. (N-grams of 2 and 4 characters as well gave no better answers on
// the development half of the evaluation, and took a third of the time.) Each is known by a 64-bit key that hashes its kind
// and characters. Two features share a key with a chance of about 2^-64 per
// pair: a model of a few million keys never sees it.
//
// Errors: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirovant::ngram {

inline constexpr int kMaxOrder = 5;
// The kinds of features, numbered from 1: n-grams of 1, 3 and 5 characters,
// then words.
inline constexpr int kWordKind = 4;
inline constexpr int kKinds = kWordKind;
constexpr int KindOfOrder(int order) { return order == 1 ? 1 : order == 3 ? 2 : order == 5 ? 3 : 0; }

// The 64-bit finalizer of MurmurHash3: every input bit moves every output bit.
constexpr std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Calls visit(kind, key) for every feature of chars: the n-grams by start,
// then order, and each word after its last n-gram.
template <class Visit>
void ForEachGram(std::span<const char32_t> chars, Visit&& visit) {
  const std::size_t size = chars.size();
  std::uint64_t word = 0xC2B2AE3D27D4EB4Full;
  for (std::size_t start = 0; start < size; ++start) {
    const char32_t c = chars[start];
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int order = 1; order <= kMaxOrder && start + static_cast<std::size_t>(order) <= size; ++order) {
      h = (h ^ chars[start + static_cast<std::size_t>(order) - 1]) * 0x100000001B3ull + static_cast<std::uint64_t>(order);
      if (KindOfOrder(order) == 0 || (order == 1 && c == U' ')) continue;
      visit(KindOfOrder(order), Mix(h));
    }
    if (c != U' ') {
      word = (word ^ c) * 0x100000001B3ull;
    } else {
      if (start > 0) visit(kWordKind, Mix(word));
      word = 0xC2B2AE3D27D4EB4Full;
    }
  }
}

}  // namespace mirovant::ngram
