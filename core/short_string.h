// Fixed-capacity text: the names and lines of a run never touch the heap.
//
// Errors: none; text beyond the capacity is cut, as the names of a run are.
#pragma once

#include <cstring>
#include <string_view>

namespace mirovant {

// Text of at most Capacity bytes. Assigning or appending more keeps the
// first bytes and drops the rest, which is how every name and line of the
// system is cut to its capacity.
template <int Capacity>
class ShortString {
 public:
  static constexpr int kCapacity = Capacity;

  constexpr ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
  ShortString(const char* text) { Assign(text); }       // NOLINT: implicit by design

  void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }

  void Append(std::string_view text) {
    int room = Capacity - length_;
    int n = static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room;
    // A plain loop: the lengths are small, and it keeps the compiler's
    // object-size checks from misreading copies between capacities.
    for (int i = 0; i < n; ++i) text_[length_ + i] = text[static_cast<std::size_t>(i)];
    length_ += n;
  }

  void Append(char c) {
    if (length_ < Capacity) text_[length_++] = c;
  }

  // Removes the byte at index i (0-based).
  void Erase(int i) {
    std::memmove(text_ + i, text_ + i + 1, static_cast<std::size_t>(length_ - i - 1));
    --length_;
  }

  std::string_view view() const { return {text_, static_cast<std::size_t>(length_)}; }
  operator std::string_view() const { return view(); }  // NOLINT: implicit by design

  int size() const { return length_; }
  bool empty() const { return length_ == 0; }
  char operator[](int i) const { return text_[i]; }
  char& operator[](int i) { return text_[i]; }

 private:
  int length_ = 0;
  char text_[Capacity] = {};
};

// The system's general text type and the capacities of a file name's parts.
using String255 = ShortString<255>;
using NamePart = ShortString<251>;
using ExtensionPart = ShortString<3>;

}  // namespace mirovant
