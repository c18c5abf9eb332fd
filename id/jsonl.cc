/*
 * Checks and splits one line in a single forward pass: a cursor walks the bytes, each member is
 * either unescaped or merely checked, and its written bytes are copied from the line by position.
 * Parsing steps return false on a fault and leave the reason in the reader, so the record function
 * can leave its loop at once and afterwards ask the reader what happened. Syntax is settled before
 * the text member is judged, so a malformed line is reported as such even when its text was
 * already read.
 */
#include "id/jsonl.h"

#include <algorithm>
#include <cstdint>

#include "core/utf8.h"

namespace mirovant::id {

namespace {

// A reader over one line, which fails at the first byte it cannot take.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t position() const { return at_; }
  bool AtEnd() {
    SkipWhite();
    return at_ == text_.size();
  }
  void SkipWhite() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // White space is skipped even when the answer is false, so a failure reported next points at the
  // offending byte.
  bool Take(char c) {
    SkipWhite();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Expect(char c) {
    if (Take(c)) return true;
    return Fail(std::string("expected '") + c + "'");
  }

  // A string, unescaped into out.
  bool String(std::string& out) {
    SkipWhite();
    if (at_ >= text_.size() || text_[at_] != '"') return Fail("expected a string");
    ++at_;
    out.clear();
    while (at_ < text_.size()) {
      // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters
      // below.
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c == '\\') {
        // Escape moves the cursor past the whole sequence itself.
        if (!Escape(out)) return false;
        continue;
      }
      std::size_t length = Utf8Length(text_, at_);
      if (length == 0) return Fail("bytes that are not UTF-8 in a string");
      out.append(text_.substr(at_, length));
      at_ += length;
    }
    return Fail("a string without its end");
  }

  // Any value, passed over.
  bool SkipValue(int depth = 0) {
    // A member's value starts at depth 0, so one at depth 512 is still taken and one at 513 fails;
    // this bounds the recursion, and with it the stack a line can use.
    if (depth > kDepth) return Fail("values nested too deep");
    SkipWhite();
    if (at_ >= text_.size()) return Fail("expected a value");
    char c = text_[at_];
    std::string ignored;
    if (c == '"') return String(ignored);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      if (Take(close)) return true;
      do {
        if (c == '{' && (!String(ignored) || !Expect(':'))) return false;
        if (!SkipValue(depth + 1)) return false;
      } while (Take(','));
      return Expect(close);
    }
    // What follows the word is not looked at here: in "truex" the x is left for the caller, which
    // finds neither a comma nor a closing bracket.
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return true;
      }
    }
    return Number();
  }

 private:
  static constexpr int kDepth = 512;

  bool Fail(std::string why) {
    // The place is counted from 1: {"a" 1} gives "expected ':' at byte 6".
    if (error_.empty()) error_ = why + " at byte " + std::to_string(at_ + 1);
    return false;
  }

  bool Digits() {
    std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool Number() {
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero stands alone: of 01 only the 0 is taken, and the 1 then fails in the caller.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return Fail("expected a value");
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!Digits()) return Fail("a number without digits after its point");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!Digits()) return Fail("a number without digits in its exponent");
    }
    return true;
  }

  bool Hex4(std::uint32_t& value) {
    if (at_ + 4 > text_.size()) return Fail("a \\u escape cut short");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return Fail("a \\u escape that is not 4 hexadecimal digits");
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool Escape(std::string& out) {
    ++at_;  // the backslash
    if (at_ >= text_.size()) return Fail("a string without its end");
    char c = text_[at_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return Fail("an unknown escape");
    }
    std::uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xD800 && code < 0xDC00) {
      std::uint32_t low = 0;
      // The cursor is at most at the end of the text here, where substr gives an empty view rather
      // than throwing.
      if (text_.substr(at_, 2) != "\\u") return Fail("a high surrogate without its low one");
      at_ += 2;
      if (!Hex4(low)) return false;
      if (low < 0xDC00 || low >= 0xE000) return Fail("a high surrogate without its low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code < 0xE000) {
      return Fail("a low surrogate alone");
    }
    AppendUtf8(static_cast<char32_t>(code), out);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

JsonRecord ReadJsonRecord(std::string_view line, std::string_view text_member,
                          std::span<const std::string_view> replaced) {
  JsonRecord record;
  Reader reader(line);
  bool found = false;
  bool text_is_string = false;
  std::string name;
  if (!reader.Expect('{')) {
    record.error = "not a JSON object: " + reader.error();
    return record;
  }
  if (!reader.Take('}')) {
    do {
      // A member, kept as written from its name to the end of its value.
      reader.SkipWhite();
      // Taken after the white space, while the end is taken right after the value, so { "id" : 7 ,
      // "n":1} is kept as "id" : 7, "n":1.
      const std::size_t start = reader.position();
      if (!reader.String(name) || !reader.Expect(':')) break;
      const bool is_text = name == text_member;
      bool ok = true;
      if (is_text) {
        std::string value;
        // A second reader tries the string first, because a failure in the main one would stick.
        // If the string is malformed, SkipValue meets the same fault in the main reader, with its
        // place counted in the whole line.
        Reader probe(line.substr(reader.position()));
        // The text member: a string, unescaped; anything else is passed
        // over and reported.
        if (probe.String(value)) {
          ok = reader.String(record.text);
          // With a repeated text member the last one decides, both for the text and for whether it
          // is a string.
          text_is_string = ok;
        } else {
          ok = reader.SkipValue();
          text_is_string = false;
        }
        found = true;
      } else {
        ok = reader.SkipValue();
      }
      if (!ok) break;
      if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) {
        if (!record.members.empty()) record.members += ", ";
        record.members.append(line.substr(start, reader.position() - start));
      }
    } while (reader.Take(','));
    // A loop left by a break has already failed; one that ran out of commas still needs its brace.
    if (!reader.failed()) reader.Expect('}');
  }
  // AtEnd has moved past white space, so the place is that of the first extra byte: 4 for {} x.
  if (!reader.failed() && !reader.AtEnd()) {
    record.error = "not a JSON object: more after its end at byte " + std::to_string(reader.position() + 1);
    return record;
  }
  if (reader.failed()) {
    record.error = "not a JSON object: " + reader.error();
    return record;
  }
  // Set before the text is judged, so an object without usable text still counts as one, with its
  // members complete; on the earlier returns members may hold only a part.
  record.object = true;
  if (!found) {
    record.error = "no \"" + std::string(text_member) + "\" member";
  } else if (!text_is_string) {
    record.error = "the \"" + std::string(text_member) + "\" member is not a string";
  } else {
    record.ok = true;
  }
  return record;
}

}  // namespace mirovant::id
