/*
 * Runs the real program once with an argument too many, expecting a normal early exit.
 */
#include <gtest/gtest.h>

#include "support/program.h"

namespace mirovant::test {
namespace {

TEST(Run, TwoArgumentsPrintOnlyTheSyntaxLine) {
  ScratchDir dir;
  RunResult r = RunProgram(dir.path(), {"a", "b"});
  EXPECT_EQ(r.out, "\r\nMirovant syntax: mirovant.exe [input_file] [>output_file]\r\n");
  EXPECT_EQ(r.status, 0);
  // A one-argument run creates this list even when its sample is missing.
  EXPECT_FALSE(dir.Exists("mirovant.lst"));
}

}  // namespace
}  // namespace mirovant::test
