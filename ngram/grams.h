// The n-grams of a normalized text: every run of 1 to kMaxOrder characters
// but the lone blank, each known by a 64-bit key that hashes its order and
// characters. Two n-grams share a key with a chance of about 2^-64 per pair:
// a model of a few million keys never sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirovant::ngram {

inline constexpr int kMaxOrder = 5;

// The 64-bit finalizer of MurmurHash3: every input bit moves every output bit.
constexpr std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Calls visit(order, key) for every n-gram of chars, by start, then order.
template <class Visit>
void ForEachGram(std::span<const char32_t> chars, Visit&& visit) {
  const std::size_t size = chars.size();
  for (std::size_t start = 0; start < size; ++start) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int order = 1; order <= kMaxOrder && start + static_cast<std::size_t>(order) <= size; ++order) {
      h = (h ^ chars[start + static_cast<std::size_t>(order) - 1]) * 0x100000001B3ull + static_cast<std::uint64_t>(order);
      if (order == 1 && chars[start] == U' ') continue;
      visit(order, Mix(h));
    }
  }
}

}  // namespace mirovant::ngram
