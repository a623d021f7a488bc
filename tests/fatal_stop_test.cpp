// The fatal stop's line.
#include "platform/fatal_stop.h"

#include <gtest/gtest.h>

namespace {

// Pads the code to three digits and splits the address into two four-digit hex halves.
TEST(FatalStop, LineForm) {
  EXPECT_STREQ(FatalStopLine(100, 0x1234ABCDul), "Runtime error 100 at 1234:ABCD.");
  EXPECT_STREQ(FatalStopLine(2, 0x5ul), "Runtime error 002 at 0000:0005.");
}

}  // namespace
