// The usage screen's text.
#include "shell/usage_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UsageScreen, HasEighteenLines) {
  const std::string Text = UsageText();
  size_t Lines = 0;
  for (size_t At = Text.find("\r\n"); At != std::string::npos; At = Text.find("\r\n", At + 2))
    ++Lines;
  EXPECT_EQ(Lines, 18u);
}

}  // namespace
