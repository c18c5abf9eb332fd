// A one-shot language identifier built on CLD2 (Debian's libcld2-dev, full
// tables), the yardstick of bench/versus-native: reads standard input and
// prints the language CLD2 finds in it, or with --lines the language of
// each input line, one a line.
//
//   g++ -O2 bench/native_identifier.cc -o native-identifier -Wl,--no-as-needed -lcld2_full -lcld2
#include <cstdio>  // the CLD2 header uses FILE without including it

#include <cld2/public/compact_lang_det.h>

#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

namespace {

const char* LanguageOf(const std::string& text) {
  bool reliable = false;
  CLD2::Language language = CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()), true, &reliable);
  return CLD2::LanguageName(language);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--lines") != 0)) {
    std::cerr << "usage: native-identifier [--lines] < text\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  if (argc == 2) {
    for (std::string line; std::getline(std::cin, line);) std::cout << LanguageOf(line) << '\n';
  } else {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::cout << LanguageOf(text) << '\n';
  }
  return std::cout ? 0 : 1;
}
