#include "engine/encoding.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "core/byte_order.h"
#include "core/utf8.h"

namespace mirovant::engine {

namespace {

// Whether every byte is ASCII.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The NFC form of UTF-8 text into buffers.out; false when it is NFC already.
bool MakeNfc(std::string_view text, EncodingBuffers& buffers) {
  ngram::NfcText nfc = Nfc(text, buffers.nfc);
  if (!nfc.changed) return false;
  // A UTF-16 unit gives at most three UTF-8 bytes.
  UErrorCode status = U_ZERO_ERROR;
  int32_t bytes = 0;
  buffers.out.resize(nfc.units.size() * 3 + 1);
  u_strToUTF8(buffers.out.data(), static_cast<int32_t>(buffers.out.size()), &bytes, nfc.units.data(),
              static_cast<int32_t>(nfc.units.size()), &status);
  if (U_FAILURE(status)) return false;
  buffers.out.resize(static_cast<std::size_t>(bytes));
  return true;
}

// The NFC form of UTF-8 text added to out.
void AddNfc(std::string_view text, EncodingBuffers& buffers, std::string& out) {
  ngram::NfcText nfc = Nfc(text, buffers.nfc);
  if (!nfc.changed) {
    out.append(text);
    return;
  }
  const std::size_t at = out.size();
  UErrorCode status = U_ZERO_ERROR;
  int32_t bytes = 0;
  out.resize(at + nfc.units.size() * 3 + 1);
  u_strToUTF8(out.data() + at, static_cast<int32_t>(out.size() - at), &bytes, nfc.units.data(),
              static_cast<int32_t>(nfc.units.size()), &status);
  if (U_FAILURE(status)) {
    out.resize(at);
    out.append(text);
    return;
  }
  out.resize(at + static_cast<std::size_t>(bytes));
}

// Where UTF-8 text may be cut so that the NFC of the two parts is the NFC
// of the whole: before the last character, from `from` on, that no earlier
// character composes with; 0 when there is none from there.
std::size_t LastNfcBoundary(std::string_view text, std::size_t from) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t i = text.size(); i > from;) {
    --i;
    while (i > from && (bytes[i] & 0xC0) == 0x80) --i;
    int32_t at = 0;
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(4, text.size() - i));
    UChar32 c;
    U8_NEXT(bytes + i, at, length, c);
    if (c >= 0 && unorm2_hasBoundaryBefore(nfc, c)) return i;
  }
  return 0;
}

// The length of the next piece of units: at most kPreparePiece bytes, a
// whole number of units, and not between the two halves of a UTF-16 pair.
std::size_t PieceOfUnits(std::string_view units, TextForm form) {
  if (units.size() <= kPreparePiece) return units.size();
  const bool utf16 = form == TextForm::kUtf16Le || form == TextForm::kUtf16Be;
  std::size_t n = kPreparePiece / 4 * 4;
  if (utf16) {
    const bool big = form == TextForm::kUtf16Be;
    auto b0 = static_cast<unsigned char>(units[n - 2]), b1 = static_cast<unsigned char>(units[n - 1]);
    const unsigned last = big ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (last >= 0xD800 && last < 0xDC00) n -= 2;
  }
  return n;
}

// The length of the next piece of UTF-8 text: at most kPreparePiece bytes,
// cut before a character.
std::size_t PieceOfUtf8(std::string_view text) {
  if (text.size() <= kPreparePiece) return text.size();
  std::size_t n = kPreparePiece;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// A text prepared whole.
std::string_view PrepareWhole(std::string_view text, TextForm form, std::size_t mark, bool nfc,
                              EncodingBuffers& buffers) {
  std::string_view utf8 = text;
  if (form != TextForm::kUtf8) {
    buffers.decoded.clear();
    DecodeUnits(text.substr(mark), form, true, buffers.decoded);
    utf8 = buffers.decoded;
  }
  if (!nfc || IsAscii(utf8) || !IsUtf8(utf8)) return utf8;
  return MakeNfc(utf8, buffers) ? std::string_view(buffers.out) : utf8;
}

}  // namespace

// A long text goes a piece at a time: decoded (each piece of units gives
// whole characters), then made NFC up to its last boundary, the rest kept
// for the next piece, which the rest may compose with. Decoded text is
// UTF-8 throughout; UTF-8 that is all ASCII needs nothing, and UTF-8 that
// is not UTF-8 throughout is left as it is, as a short text is.
std::string_view PrepareText(std::string_view text, bool nfc, EncodingBuffers& buffers, const Enough& enough) {
  std::size_t mark = 0;
  const TextForm form = FormOfMark(text, mark);
  if (text.size() <= kPreparePiece) return PrepareWhole(text, form, mark, nfc, buffers);
  if (form == TextForm::kUtf8 && (!nfc || IsAscii(text) || !IsUtf8(text))) return text;
  buffers.out.clear();
  buffers.pending.clear();
  std::string_view rest = text.substr(mark);
  while (!rest.empty()) {
    // The next piece as UTF-8: of the text itself, or decoded.
    std::string_view piece;
    if (form == TextForm::kUtf8) {
      piece = rest.substr(0, PieceOfUtf8(rest));
      rest.remove_prefix(piece.size());
    } else {
      const std::size_t n = PieceOfUnits(rest, form);
      buffers.decoded.clear();
      DecodeUnits(rest.substr(0, n), form, true, buffers.decoded);
      rest.remove_prefix(n);
      piece = buffers.decoded;
    }
    if (!nfc) {
      buffers.out.append(piece);
    } else {
      // What is pending has no boundary after its first character, so only
      // the new piece is searched for the last one.
      std::string& pending = buffers.pending;
      const std::size_t searched = pending.size();
      pending.append(piece);
      const std::size_t cut = rest.empty() ? pending.size() : LastNfcBoundary(pending, searched);
      AddNfc(std::string_view(pending).substr(0, cut), buffers, buffers.out);
      pending.erase(0, cut);
    }
    if (!rest.empty() && enough && enough(buffers.out)) break;
  }
  return buffers.out;
}

void ShrinkLongBuffers(EncodingBuffers& buffers) {
  constexpr std::size_t kKept = 4 * kPreparePiece;
  for (std::string* buffer : {&buffers.decoded, &buffers.pending, &buffers.out})
    if (buffer->capacity() > kKept) std::string().swap(*buffer);
}

}  // namespace mirovant::engine
