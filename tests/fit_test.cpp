// wirepose-render --fit where its first reckoning is easily thrown: a model whose first view
// wraps the offsets from the turning centre, and a single point, which a shift moves by a
// fraction of a pixel, to be set on the page's middle, which lies between two columns and two
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/screen.h"
#include "model_shapes.h"
#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

// The keys --fit --verbose tells, and the picture it draws at scale 1.
struct Fitted {
  std::string Keys;
  RgbPicture Picture;
};

Fitted Fit(const ScratchFolder& S, const std::string& Name, const ModelDescription& M) {
  const std::string In = S / (Name + ".mdl");
  const std::string Out = S / (Name + ".png");
  EXPECT_TRUE(WriteFile(In, ModelBytes(M)));
  const ProcessResult R = Render({"--fit", "--verbose", "--scale", "1", In, Out});
  EXPECT_EQ(R.ExitCode, 0) << Name << ": " << R.Errors;
  const std::string Told = "wirepose-render: keys ";
  Fitted F;
  if (R.Errors.starts_with(Told)) {
    F.Keys = R.Errors.substr(Told.size(), R.Errors.find('\n') - Told.size());
  } else {
    ADD_FAILURE() << Name << ": no keys line in " << R.Errors;
  }
  F.Picture = ReadPng(Out);
  return F;
}

bool IsLit(const uint8_t* Pixel) { return Pixel[0] != 0 || Pixel[1] != 0 || Pixel[2] != 0; }

// The sample's torus in one frame, made narrow along packed Y or Z (NarrowAxis 1 or 2; 0 leaves
// it round): its packed values there a quarter of the sample's, so that the other axis fills the
// page.
ModelDescription Torus(int NarrowAxis, Vec3 Origin) {
  ModelDescription M = TorusModel(16, 12, 1);
  M.Origin = Origin;
  for (FrameVertex& V : M.Frames[0]) {
    if (NarrowAxis == 1) V.Y = static_cast<uint8_t>(V.Y / 4);
    if (NarrowAxis == 2) V.Z = static_cast<uint8_t>(V.Z / 4);
  }
  return M;
}

struct WrapCase {
  const char* Name;
  int NarrowAxis;
  Vec3 Wrapping;   // an origin whose first view wraps the offsets of some vertices
  Vec3 Unwrapped;  // that origin moved by whole shifts (10 packed units) to where none wraps
};

void PrintTo(const WrapCase& C, std::ostream* Out) { *Out << C.Name; }

class FitOfAWrappingView : public testing::TestWithParam<WrapCase> {};

// The turning centre 32700 packed units from the model: the offsets of its vertices past 67 wrap
// in 16 bits in the first view, which shows pieces of the model far apart. --fit shifts first to
// where no offset wraps, and frames the model there as it frames it placed where nothing wraps:
// the same picture, the model filling the page along one axis.
TEST_P(FitOfAWrappingView, FramesTheModelAsWhereNothingWraps) {
  const WrapCase& C = GetParam();
  const ScratchFolder S;
  const Fitted Wrapping = Fit(S, "wrapping", Torus(C.NarrowAxis, C.Wrapping));
  const Fitted Unwrapped = Fit(S, "unwrapped", Torus(C.NarrowAxis, C.Unwrapped));
  EXPECT_TRUE(Wrapping.Picture == Unwrapped.Picture)
      << "keys " << Wrapping.Keys.substr(0, 80) << " against " << Unwrapped.Keys.substr(0, 80);
  const RgbPicture& P = Unwrapped.Picture;
  ASSERT_EQ(P.Width, ScreenWidth);
  ASSERT_EQ(P.Height, ScreenHeight);
  int Left = P.Width, Right = -1, Top = P.Height, Bottom = -1;
  for (int Y = 0; Y < P.Height; ++Y) {
    for (int X = 0; X < P.Width; ++X) {
      if (!IsLit(P.At(X, Y))) continue;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
      Top = std::min(Top, Y);
      Bottom = std::max(Bottom, Y);
    }
  }
  // Margins of at most 10% on both sides of one axis: 80% of that side lit at least.
  EXPECT_TRUE((Right - Left + 1) * 10 >= P.Width * 8 || (Bottom - Top + 1) * 10 >= P.Height * 8)
      << Left << " " << Right << " " << Top << " " << Bottom;
}

INSTANTIATE_TEST_SUITE_P(
    Origins, FitOfAWrappingView,
    testing::Values(WrapCase{"OnZ", 1, {-128, -128, 32700}, {-128, -128, -130}},
                    WrapCase{"OnY", 2, {-128, 32700, -128}, {-128, -130, -128}},
                    WrapCase{"OnBoth", 0, {-128, 32700, 32700}, {-128, -130, -130}}),
    [](const testing::TestParamInfo<WrapCase>& Info) { return Info.param.Name; });

// A model of one drawn point, the vertex (128, 60, 200), at a scale of 1 / Inverse, a power of
// two, so that every place on the page is exact.
struct PointCase {
  const char* Name;
  int Inverse;
  float OriginY, OriginZ;  // each odd, so that the point never lies exactly between two pixels
};

void PrintTo(const PointCase& C, std::ostream* Out) { *Out << C.Name; }

ModelDescription Point(int Inverse, float OriginY, float OriginZ) {
  ModelDescription M;
  const float Scale = 1.0f / static_cast<float>(Inverse);
  M.Scale = {Scale, Scale, Scale};
  M.Origin = {-128, OriginY, OriginZ};
  M.Triangles = {{0, 0, 0}};
  M.Frames = {{{128, 60, 200, 0}}};
  return M;
}

// The keys that shift the other way on each axis: K and M, Q and I swapped.
std::string Mirrored(std::string Keys) {
  for (char& K : Keys) {
    K = K == 'K' ? 'M' : K == 'M' ? 'K' : K == 'Q' ? 'I' : K == 'I' ? 'Q' : K;
  }
  return Keys;
}

class FitOfAPoint : public testing::TestWithParam<PointCase> {};

// The page's middle lies between columns 319 and 320 and rows 174 and 175, and --fit favours
// neither side of it: a point drawn as far to one side of it as another point to the other (its
// origin mirrored about the middle) gets the mirrored keys, the mirror image of the picture, and
// lands on one of the four pixels about the middle, unzoomed.
TEST_P(FitOfAPoint, CentresItAsItsMirrorImage) {
  const PointCase& C = GetParam();
  const ScratchFolder S;
  // The point's offset from the centre, d = 60 + OriginY across and 200 + OriginZ down, lands it
  // d / Inverse from the screen centre; the mirror image is -1 - d / Inverse across and
  // 1 - d / Inverse down.
  const Fitted One = Fit(S, "one", Point(C.Inverse, C.OriginY, C.OriginZ));
  const Fitted Other = Fit(S, "other",
                           Point(C.Inverse, static_cast<float>(-C.Inverse - 120) - C.OriginY,
                                 static_cast<float>(C.Inverse - 400) - C.OriginZ));
  EXPECT_EQ(One.Keys.find_first_of("+-"), std::string::npos) << One.Keys;
  EXPECT_FALSE(One.Keys.empty()) << "the point is drawn off the middle at first";
  EXPECT_EQ(Mirrored(One.Keys), Other.Keys);
  ASSERT_EQ(One.Picture.Width, ScreenWidth);
  ASSERT_EQ(Other.Picture.Width, ScreenWidth);
  ASSERT_EQ(One.Picture.Height, ScreenHeight);
  ASSERT_EQ(Other.Picture.Height, ScreenHeight);
  int Lit = 0;
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    for (int X = 0; X < ScreenWidth; ++X) {
      const uint8_t* Here = One.Picture.At(X, Y);
      const uint8_t* There = Other.Picture.At(ScreenWidth - 1 - X, ScreenHeight - 1 - Y);
      EXPECT_TRUE(std::equal(Here, Here + 3, There)) << "at " << X << "," << Y;
      if (!IsLit(Here)) continue;
      ++Lit;
      EXPECT_TRUE((X == 319 || X == 320) && (Y == 174 || Y == 175)) << "lit at " << X << "," << Y;
    }
  }
  EXPECT_EQ(Lit, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, FitOfAPoint,
                         testing::Values(PointCase{"OneTo128", 128, -1001, 1001},
                                         PointCase{"OneTo16", 16, -301, 75},
                                         PointCase{"OneTo8FromBelow", 8, -1001, -1001}),
                         [](const testing::TestParamInfo<PointCase>& Info) {
                           return Info.param.Name;
                         });

}  // namespace
