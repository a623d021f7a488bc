// wirepose-render --turn --fit, as the desktop's thumbnailer runs it: models that the first view
// shows edge-on or face-on (a cube, a flat grid, a triangle in a plane through the depth axis), one
// a single packed unit across and the sample's torus, each turned to the three-quarter view and
// framed within the page's margins, its keys those a user types in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/screen.h"
#include "model_shapes.h"
#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

// The lit pixels' box on a page.
struct LitBox {
  int Left = ScreenWidth;
  int Right = -1;
  int Top = ScreenHeight;
  int Bottom = -1;
};

bool IsLit(const RgbPicture& P, int X, int Y) {
  const uint8_t* Pixel = P.At(X, Y);
  return Pixel[0] != 0 || Pixel[1] != 0 || Pixel[2] != 0;
}

LitBox BoxOf(const RgbPicture& P) {
  LitBox B;
  for (int Y = 0; Y < P.Height; ++Y) {
    for (int X = 0; X < P.Width; ++X) {
      if (!IsLit(P, X, Y)) continue;
      B = {std::min(B.Left, X), std::max(B.Right, X), std::min(B.Top, Y), std::max(B.Bottom, Y)};
    }
  }
  return B;
}

// Whether a square of Side pixels in a corner of the box holds no lit pixel.
bool DarkCorner(const RgbPicture& P, const LitBox& B, int Side) {
  for (const auto& [CX, CY] : {std::pair{B.Left, B.Top}, std::pair{B.Right - Side + 1, B.Top},
                              std::pair{B.Left, B.Bottom - Side + 1},
                              std::pair{B.Right - Side + 1, B.Bottom - Side + 1}}) {
    bool Lit = false;
    for (int Y = CY; Y < CY + Side; ++Y)
      for (int X = CX; X < CX + Side; ++X) Lit = Lit || IsLit(P, X, Y);
    if (!Lit) return true;
  }
  return false;
}

ModelDescription Cube() {
  ModelDescription M;
  M.Frames.resize(1);
  for (const uint8_t X : {64, 192})
    for (const uint8_t Y : {64, 192})
      for (const uint8_t Z : {64, 192}) M.Frames[0].push_back({X, Y, Z, 0});
  // Vertex 4x + 2y + z; two triangles a face.
  M.Triangles = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
  return M;
}

// A grid of 5 x 5 vertices in the plane packed Z 128, which the first view sees edge-on.
ModelDescription FlatGrid() {
  ModelDescription M;
  M.Frames.resize(1);
  for (int X = 0; X < 5; ++X)
    for (int Y = 0; Y < 5; ++Y)
      M.Frames[0].push_back(
          {static_cast<uint8_t>(48 + 40 * X), static_cast<uint8_t>(48 + 40 * Y), 128, 0});
  for (int X = 0; X < 4; ++X) {
    for (int Y = 0; Y < 4; ++Y) {
      const int A = 5 * X + Y;
      M.Triangles.push_back({A, A + 5, A + 6});
      M.Triangles.push_back({A, A + 6, A + 1});
    }
  }
  return M;
}

ModelDescription Triangle(uint8_t Across) {
  ModelDescription M;
  M.Triangles = {{0, 1, 2}};
  M.Frames = {{{128, 128, 128, 0},
               {static_cast<uint8_t>(128 + Across), 128, 128, 0},
               {128, static_cast<uint8_t>(128 + Across), 128, 0}}};
  return M;
}

TEST(Turn, ThumbnailsShowTheModelTurnedAndFramed) {
  const ScratchFolder S;
  struct Case {
    const char* Name;
    ModelDescription Model;
    bool EdgeOnFirst;  // the first view draws it as a line
  };
  for (const Case& C :
       {Case{"cube", Cube(), false}, Case{"flat grid", FlatGrid(), true},
        Case{"triangle", Triangle(100), true}, Case{"tiny triangle", Triangle(1), true},
        Case{"torus", TorusModel(16, 12, 1), false}}) {
    const std::string In = S / "model.mdl";
    ASSERT_TRUE(WriteFile(In, ModelBytes(C.Model)));
    const ProcessResult R =
        Render({"-f", "--turn", "--fit", "--verbose", "--scale", "1", In, S / "page.png"});
    ASSERT_EQ(R.ExitCode, 0) << C.Name << ": " << R.Errors;
    const RgbPicture Page = ReadPng(S / "page.png");
    const LitBox B = BoxOf(Page);
    ASSERT_GE(B.Right, B.Left) << C.Name << ": nothing drawn";
    // Within the least margins of 5% on every side.
    EXPECT_GE(B.Left, ScreenWidth / 20) << C.Name;
    EXPECT_LE(B.Right, ScreenWidth - 1 - ScreenWidth / 20) << C.Name;
    EXPECT_GE(B.Top, ScreenHeight / 20) << C.Name;
    EXPECT_LE(B.Bottom, ScreenHeight - 1 - ScreenHeight / 20) << C.Name;
    // Seen from the side and above: no longer a line, and a cube no longer a square.
    const int Width = B.Right - B.Left + 1;
    const int Height = B.Bottom - B.Top + 1;
    if (C.EdgeOnFirst) {
      EXPECT_GT(std::min(Width, Height) * 8, std::max(Width, Height)) << C.Name;
    }
    if (std::string(C.Name) == "cube") {
      EXPECT_TRUE(DarkCorner(Page, B, 6)) << "a face-on cube";
    }
    // The keys told reproduce the picture, as typed in the window.
    const std::string Told = "wirepose-render: keys ";
    ASSERT_TRUE(R.Errors.starts_with(Told)) << R.Errors;
    const std::string Keys = R.Errors.substr(Told.size(), R.Errors.find('\n') - Told.size());
    ASSERT_EQ(Render({"-f", "--keys", Keys, "--scale", "1", In, S / "again.png"}).ExitCode, 0);
    EXPECT_EQ(ReadPng(S / "again.png"), Page) << C.Name;
    // And the thumbnail the file manager asks for is written.
    EXPECT_EQ(Render({"-f", "--turn", "--fit", "--thumbnail", "128", In, S / "thumb.png"}).ExitCode,
              0)
        << C.Name;
    EXPECT_EQ(ReadPng(S / "thumb.png").Width, 128) << C.Name;
  }
}

// The first view of those models, for contrast: the cube face-on, the others edge-on, as the
// turn's cases say.
TEST(Turn, TheFirstViewIsWhatTheTurnMends) {
  const ScratchFolder S;
  for (const auto& [Name, Model] :
       {std::pair{"flat grid", FlatGrid()}, std::pair{"triangle", Triangle(100)}}) {
    ASSERT_TRUE(WriteFile(S / "model.mdl", ModelBytes(Model)));
    ASSERT_EQ(Render({"-f", "--fit", "--scale", "1", S / "model.mdl", S / "page.png"}).ExitCode, 0);
    const LitBox B = BoxOf(ReadPng(S / "page.png"));
    EXPECT_LE(B.Bottom - B.Top, 1) << Name << ": not edge-on in the first view";
  }
  ASSERT_TRUE(WriteFile(S / "cube.mdl", ModelBytes(Cube())));
  ASSERT_EQ(Render({"-f", "--fit", "--scale", "1", S / "cube.mdl", S / "page.png"}).ExitCode, 0);
  const RgbPicture Page = ReadPng(S / "page.png");
  EXPECT_FALSE(DarkCorner(Page, BoxOf(Page), 6)) << "the cube is not face-on in the first view";
}

}  // namespace
