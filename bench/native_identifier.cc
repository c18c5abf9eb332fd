// A one-shot language identifier built on CLD2 (Debian's libcld2-dev, full
// tables), the yardstick of bench/versus-native: reads standard input (or
// the file named) and prints the language CLD2 finds in it, or with --lines
// the language of each input line, one a line.
//
//   native-identifier [--lines] [file]
//
//   g++ -O2 bench/native_identifier.cc -o native-identifier -Wl,--no-as-needed -lcld2_full -lcld2
#include <cstdio>  // the CLD2 header uses FILE without including it

#include <cld2/public/compact_lang_det.h>

#include <cstring>
#include <fstream>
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
  std::ios::sync_with_stdio(false);
  bool lines = argc > 1 && std::strcmp(argv[1], "--lines") == 0;
  int first_file = lines ? 2 : 1;
  if (argc > first_file + 1) {
    std::cerr << "usage: native-identifier [--lines] [file]\n";
    return 2;
  }
  std::ifstream file;
  if (argc == first_file + 1) {
    file.open(argv[first_file], std::ios::binary);
    if (!file) {
      std::cerr << "native-identifier: cannot read " << argv[first_file] << "\n";
      return 1;
    }
  }
  std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : std::cin;
  if (lines) {
    for (std::string line; std::getline(in, line);) std::cout << LanguageOf(line) << '\n';
  } else {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << LanguageOf(text) << '\n';
  }
  return std::cout ? 0 : 1;
}
