// The console texts of the program, as the whole-run tests expect them.
#pragma once

#include <string>

namespace mirovant::test {

// The empty line and the syntax line every run starts with; a run with more
// than one argument prints nothing else.
inline const std::string kSyntaxLine = "\r\nMirovant syntax: mirovant.exe [input_file] [>output_file]\r\n";

// The console lines the program prints before any sample is taken.
inline const std::string kBanner = kSyntaxLine + "Running Mirovant ...\r\n\r\n";

inline const std::string kPrompt = "Enter the language sample to be identified (blank line to quit):\r\n";

// The report of a run that compared nothing.
inline const std::string kNoDataReport =
    "\r\nThere are no valid data in MIROVANT.LST! Add, update or uncomment some lines.\r\n\r\n";

inline const std::string kShortSeries = "Length of data series must not be less than 2! Halting.\r\n";
inline const std::string kReservedExtension = "Extensions DAT and LNG are reserved for the output! Halting.\r\n";

inline std::string MissingSample(const std::string& file) {
  return "The file " + file + " does not exist! Program halted.\r\n";
}

inline std::string CountOverflow(const std::string& points) {
  return "Character occurrence count overflow at N=" + points + "! Use a smaller file. Halting.\r\n";
}

// The skip message of a list entry whose profile file is missing.
inline std::string SkipMessage(const std::string& file, const std::string& name) {
  return "The file " + file + " does not exist! Testing for " + name + " skipped.\r\n";
}

// The four-line block of one compared language.
inline std::string Block(const std::string& name, const std::string& c1, const std::string& c2,
                         const std::string& average) {
  return name + ":\r\n" + " correlation [n = 1] = " + c1 + "\r\n" + " correlation [n = 2] = " + c2 + "\r\n" +
         " geometrical average = " + average + "\r\n";
}

struct Best {
  std::string value;
  std::string name;
};

// The final report after `tested` comparisons.
inline std::string BestReport(int tested, const Best& b1, const Best& b2, const Best& b3) {
  return "\r\nBest solution (" + std::to_string(tested) + " tested):\r\n" + " correlation [n = 1] = " + b1.value +
         " identified as " + b1.name + "\r\n" + " correlation [n = 2] = " + b2.value + " identified as " + b2.name +
         "\r\n" + " geometrical average = " + b3.value + " identified as " + b3.name + "\r\n\r\n";
}

// The console output of a run that profiles its sample and finds no
// language to compare with.
inline std::string CompletedRunOutput() { return kBanner + kNoDataReport; }

}  // namespace mirovant::test
