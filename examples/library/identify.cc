/*
 * Identifies the language of the first argument, or of a French sentence without one, and prints
 * one line.
 */
#include <mirovant/mirovant.h>
#include <cstdio>

int main(int argc, char** argv) {
  mirovant::Identifier identifier;
  mirovant::Status status = identifier.Open({});  // the shipped languages
  // The comma operator discards fprintf's count, so main returns 2.
  if (!status.ok()) return std::fprintf(stderr, "%s\n", status.error.message.c_str()), 2;
  mirovant::Result r = identifier.Identify(argc > 1 ? argv[1] : "Ceci est une phrase en français.");
  std::printf("%s %s %.5f %s\n", r.best.language.c_str(), r.best.code.c_str(), r.best.score,
              r.reliable ? "reliable" : "unreliable");
}
