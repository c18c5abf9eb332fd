// The native identifier the line workload is measured against: libcld2
// reading the same input. With --lines every input line is a text (without
// its line end), else the whole of standard input is one; one result line
// per text: the line number (or "-") and the language name.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include <cld2/public/compact_lang_det.h>

namespace {

const char* Identify(const std::string& text) {
  bool reliable = false;
  CLD2::Language language =
      CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()), /*is_plain_text=*/true, &reliable);
  return CLD2::LanguageName(language);
}

}  // namespace

int main(int argc, char** argv) {
  bool lines = argc > 1 && std::strcmp(argv[1], "--lines") == 0;
  std::ios::sync_with_stdio(false);
  if (!lines) {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::printf("-\t%s\n", Identify(text));
    return 0;
  }
  std::string line;
  for (long n = 1; std::getline(std::cin, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("%ld\t%s\n", n, Identify(line));
  }
  return 0;
}
