// Key codes to the state they leave.
#include "shell/keyboard_commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <optional>

#include "process_runner.h"

namespace {

// State carries over from one Keys call to the next, Quit included, so later expectations build on
// earlier keys.
struct Fixture {
  View V;
  std::unique_ptr<Model> M = std::make_unique<Model>();
  bool Quit = false;
  void Keys(std::initializer_list<uint8_t> Codes) {
    for (const uint8_t C : Codes) PerformCommand(C, V, *M, Quit);
  }
};

// Comparing bits tells -0.0 from 0.0, which == does not.
uint32_t Bits(float F) { return std::bit_cast<uint32_t>(F); }

TEST(Commands, SpinsStepInExtendedPrecision) {
  Fixture F;
  F.Keys({'7', '9'});
  // 7 then 9 does not return to zero: the first step is rounded when stored as a float, and taking
  // off the unrounded SpinStep leaves a tiny negative remainder.
  EXPECT_EQ(Bits(F.V.SpinX), 0xAE94A74Eu);
  F.Keys({'2', '2', '6', '4', '4'});
  // The inner cast repeats the rounding that happens when the first key's result is stored; adding
  // both steps before one rounding could give another float.
  EXPECT_EQ(F.V.SpinY, static_cast<float>(static_cast<float>(SpinStep) + SpinStep));
  EXPECT_EQ(F.V.SpinZ, static_cast<float>(-SpinStep));
  F.Keys({'8'});
  EXPECT_EQ(F.V.SpinY, static_cast<float>(
                           static_cast<float>(static_cast<float>(SpinStep) + SpinStep) - SpinStep));
  for (const uint8_t Freeze : {'5', '\r'}) {
    F.Keys({'7', '2', '6', Freeze});
    for (const float Spin : {F.V.SpinX, F.V.SpinY, F.V.SpinZ}) EXPECT_EQ(Bits(Spin), 0u);
  }
}

TEST(Commands, StrafeWrapsInSixteenBits) {
  Fixture F;
  // The lowercase letters change nothing: H gives X 10, K gives Y 10 and the two Qs give Z 20.
  F.Keys({'H', 'K', 'Q', 'Q', 'h', 'k', 'q'});
  EXPECT_EQ(F.V.ViewCenter.X, 10);
  EXPECT_EQ(F.V.ViewCenter.Y, 10);
  EXPECT_EQ(F.V.ViewCenter.Z, 20);
  F.Keys({'P', 'P', 'M', 'I'});
  EXPECT_EQ(F.V.ViewCenter.X, -10);
  EXPECT_EQ(F.V.ViewCenter.Y, 0);
  EXPECT_EQ(F.V.ViewCenter.Z, 10);
  F.V.ViewCenter.X = 32767;
  F.Keys({72});  // Up's extended code is H's
  // 32767 + 10 is 32777, which wraps to 32777 - 65536 = -32759.
  EXPECT_EQ(F.V.ViewCenter.X, -32759);
  F.V.ViewCenter.Y = -32768;
  F.Keys({'M'});
  EXPECT_EQ(F.V.ViewCenter.Y, 32758);
}

TEST(Commands, ZoomInThenOutLeavesThePointNineNineNine) {
  Fixture F;
  SetupView(F.V, {1, 1, 1}, {1, 1, 1});
  // The two zooms are not exact inverses, so the pair ends at the float nearest 0.999 instead of
  // 1.
  F.Keys({'+', '-'});
  EXPECT_EQ(F.V.ViewBasis[2][2], 0.999000012874603271484375f);
  EXPECT_EQ(F.V.ViewShift[0], 0.999000012874603271484375f);
}

TEST(Commands, FramesStepAndWrap) {
  Fixture F;
  ASSERT_EQ(LoadModel(*F.M, FixturePath("triangle.mdl")), LoadOutcome::Loaded);  // two frames
  F.Keys({' '});
  EXPECT_EQ(F.M->CurrentFrame, 1);
  // The vertex shows that the frame's data was loaded, not just its number changed: Y is 100 in
  // frame 0 and 110 in frame 1.
  EXPECT_EQ(F.M->FrameVertices[0].Y, 110);
  F.Keys({' '});  // last to first
  EXPECT_EQ(F.M->CurrentFrame, 0);
  EXPECT_EQ(F.M->FrameVertices[0].Y, 100);
  F.Keys({'\\'});  // first to last
  EXPECT_EQ(F.M->CurrentFrame, 1);
  // With two frames, stepping back twice goes 1, 0, 1.
  F.Keys({'|', '|'});
  EXPECT_EQ(F.M->CurrentFrame, 1);
  EXPECT_EQ(F.M->FrameVertices[0].Y, 110);

  F.M->Header.NumFrames = 1;  // one frame: both keys read frame 0 again from the file
  // Zeroed so that the 100 expected below can come only from a fresh read.
  F.M->FrameVertices[0].Y = 0;
  F.Keys({' '});
  EXPECT_EQ(F.M->FrameVertices[0].Y, 100);
  F.M->FrameVertices[0].Y = 0;
  F.Keys({'\\'});
  EXPECT_EQ(F.M->FrameVertices[0].Y, 100);

  for (const int32_t NoFrames : {0, -3}) {  // without frames the keys do nothing
    F.M->Header.NumFrames = NoFrames;
    F.M->FrameVertices[0].Y = 7;
    F.Keys({' ', '\\', '|'});
    EXPECT_EQ(F.M->FrameVertices[0].Y, 7);
    EXPECT_EQ(F.M->CurrentFrame, 0);
  }
}

// The frame a frame key loads, from a table of frame counts and current frames.
TEST(Commands, FrameKeyTargetIsTheFrameTheKeyLoads) {
  // An empty Target means that the key loads no frame.
  struct Case {
    uint8_t Code;
    int32_t Frames, Current;
    std::optional<int32_t> Target;
  };
  // No file is opened here, so the frame count can be as large as 2147483647. From its last frame,
  // 2147483646, the next index equals the count and wraps to 0 without overflowing. Code 72 is Up,
  // not a frame key.
  const Case Cases[] = {
      {' ', 3, 0, 1},
      {' ', 3, 2, 0},
      {'\\', 3, 0, 2},
      {'|', 3, 1, 0},
      {' ', 1, 0, 0},
      {'\\', 1, 0, 0},
      {' ', 0, 0, std::nullopt},
      {'|', -3, 0, std::nullopt},
      {'x', 3, 0, std::nullopt},
      {72, 3, 0, std::nullopt},
      {'\\', 2147483647, 0, 2147483646},
      {' ', 2147483647, 2147483646, 0},
  };
  for (const Case& C : Cases) {
    // A new fixture for each row keeps one row's counts out of the next.
    Fixture F;
    F.M->Header.NumFrames = C.Frames;
    F.M->CurrentFrame = C.Current;
    EXPECT_EQ(FrameKeyTarget(C.Code, *F.M), C.Target)
        << int{C.Code} << " with " << C.Frames << " frames on frame " << C.Current;
  }
}

// Three frames, so that a step back and a step forward land on different frames; frame k's first
// vertex has Y 100 + 10 k.
TEST(Commands, FrameKeysStepBothWaysFromEitherEnd) {
  struct Case {
    int32_t From;
    uint8_t Key;
    int32_t To;
  };
  Fixture F;
  ASSERT_EQ(LoadModel(*F.M, FixturePath("three_frames.mdl")), LoadOutcome::Loaded);
  for (const Case& C : {Case{0, ' ', 1}, Case{0, '\\', 2}, Case{0, '|', 2}, Case{2, ' ', 0},
                        Case{2, '\\', 1}, Case{2, '|', 1}}) {
    // Sets the starting frame afresh, so the rows do not depend on their order although they share
    // one model.
    LoadFrame(*F.M, C.From);
    F.Keys({C.Key});
    EXPECT_EQ(F.M->CurrentFrame, C.To) << "key " << int{C.Key} << " from " << C.From;
    EXPECT_EQ(F.M->FrameVertices[0].Y, 100 + 10 * C.To) << "key " << int{C.Key};
  }
}

TEST(Commands, EscapeOnlyQuitsAndUnknownCodesDoNothing) {
  Fixture F;
  // Distinct nonzero values, so that a stray reset or step would show in the comparisons below.
  SetupView(F.V, {1, 2, 3}, {4, 5, 6});
  F.V.SpinX = 0.25f;
  const View Before = F.V;
  // An extended key arrives as 0 and then its code, so 0 itself must do nothing. 71, 79, 82 and 83
  // are the extended codes of Home, End, Insert and Delete, and also the letters G, O, R and S.
  F.Keys({'h', 'p', '0', '1', '3', 71, 79, 82, 83, 9, 8, 3, 59, 0, 255});
  EXPECT_FALSE(F.Quit);
  F.Keys({27});
  EXPECT_TRUE(F.Quit);
  // Compared after Escape too, so this also shows that quitting leaves the view as it was.
  EXPECT_EQ(F.V.ViewCenter.X, Before.ViewCenter.X);
  EXPECT_EQ(F.V.ViewCenter.Y, Before.ViewCenter.Y);
  EXPECT_EQ(F.V.ViewCenter.Z, Before.ViewCenter.Z);
  EXPECT_EQ(F.V.SpinX, Before.SpinX);
  EXPECT_EQ(F.V.SpinY, 0.0f);
  EXPECT_EQ(F.V.SpinZ, 0.0f);
  EXPECT_EQ(F.V.ViewBasis, Before.ViewBasis);
  EXPECT_EQ(F.V.ViewShift, Before.ViewShift);
}

}  // namespace
