/*
 * Checks that ModelFileNameFrom picks the first argument with more than blanks and control
 * characters, unaltered, and gives nullopt when there is none.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::optional<std::string> NameFrom(std::vector<const char*> Args) {
  // Takes the program name's place at argv[0], so an empty list is passed as a count of 1.
  Args.insert(Args.begin(), "wirepose");
  return ModelFileNameFrom(static_cast<int>(Args.size()), Args.data());
}

TEST(CommandLine, FirstNonBlankArgumentWhole) {
  EXPECT_EQ(NameFrom({}), std::nullopt);
  EXPECT_EQ(NameFrom({"", " ", "\t\x01"}), std::nullopt);  // control and blank only
  EXPECT_EQ(NameFrom({"a.mdl", "b.mdl"}), "a.mdl");
  EXPECT_EQ(NameFrom({" ", "my model.mdl"}), "my model.mdl");
  EXPECT_EQ(NameFrom({"/?"}), "/?");
  const std::string Long(100, 'q');
  EXPECT_EQ(NameFrom({Long.c_str()}), Long);
}

}  // namespace
