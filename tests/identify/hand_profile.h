// Profile files written by hand for the comparison tests: the 1144-line
// layout the reader takes by position, with every value given as the text
// that stands in the file.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace mirovant::test {

struct HandProfile {
  std::map<int, int> clip;                           // code -> slot; unlisted codes 0
  std::map<int, std::string> hist1;                  // slot -> value; unlisted 0.0000000
  std::map<std::pair<int, int>, std::string> hist2;  // (slot, slot) -> value
  std::string root1 = "0.00000";
  std::string root2 = "0.00000";

  std::string Text() const {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\r\n"; };
    auto pad = [](const std::string& text, std::size_t width) {
      return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
    };
    // A value that fills its field still needs a blank before it.
    auto field = [&](const std::string& text) {
      std::string f = pad(text, 10);
      return f[0] == ' ' ? f : " " + f;
    };
    line("% maximum dimension, i.e. ultimate length of substrings");
    line("         2");
    line("% coordinate of the centroid of the data (for any n!)");
    line("    0.0000");
    line("% length of the centroid vector (for increasing n)");
    line("    0.0000");
    line("    0.0000");
    line("% second centered moment of data vectors (for increasing n)");
    line("    0.0000");
    line("    0.0000");
    line("% number of data-points, i.e. length of data series");
    line("         2");
    line("% number of effective slots in each histogram");
    line("        30");
    line("% clip function - mapping character indices to slots");
    int code_of_slot[31] = {};
    for (int c = 32; c <= 255; ++c) {
      auto it = clip.find(c);
      int slot = it == clip.end() ? 0 : it->second;
      if (slot > 0 && slot <= 30) code_of_slot[slot] = c;
      line(pad(std::to_string(c), 3) + pad(std::to_string(slot), 4));
    }
    line("% histogram of substrings for individual combinations (as n grows)");
    for (int i = 30; i >= 1; --i) {
      for (int j = 30; j >= 1; --j) {
        auto h1 = hist1.find(i);
        auto h2 = hist2.find({i, j});
        std::string text = pad(std::to_string(code_of_slot[i]), 3) + pad(std::to_string(code_of_slot[j]), 4) +
                           field(h1 == hist1.end() ? "0.0000000" : h1->second) +
                           field(h2 == hist2.end() ? "0.0000000" : h2->second);
        text += ' ';
        text += code_of_slot[i] >= 32 ? static_cast<char>(code_of_slot[i]) : '?';
        text += ' ';
        text += code_of_slot[j] >= 32 ? static_cast<char>(code_of_slot[j]) : '?';
        line(text);
      }
    }
    line("% root of autocorrelation for n=1");
    line(root1);
    line("% root of autocorrelation for n=2");
    line(root2);
    return out;
  }
};

// The profile of the sample text "a" (data series 97, 32): 32 and 97 rank
// first and second, the codes 33..60 that do not occur take the slots 28..1;
// each of the two codes and each of the two pairs has frequency 1/2, and
// both roots are sqrt(1/2), written to 5 decimals.
inline HandProfile LetterAProfile() {
  HandProfile p;
  p.clip[32] = 30;
  p.clip[97] = 29;
  for (int c = 33; c <= 60; ++c) p.clip[c] = 61 - c;
  p.hist1[30] = p.hist1[29] = "0.5000000";
  p.hist2[{30, 29}] = p.hist2[{29, 30}] = "0.5000000";
  p.root1 = p.root2 = "0.70711";
  return p;
}

}  // namespace mirovant::test
