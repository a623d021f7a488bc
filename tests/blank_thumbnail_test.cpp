// wirepose-render --thumbnail of a page that shows nothing: one line, exit code 1 and no OUT, so
// that a file manager keeps its own icon for the file; the PNG of the same page is still written,
// every pixel the background. What decides is the last page drawn, not what the model holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "model_shapes.h"
#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

struct BlankCase {
  const char* Name;
  std::string File;  // a fixture's path, or "" for a file of these bytes
  Bytes Data;
  std::string Keys;
  bool Drawn;  // the last page shows something
};

void PrintTo(const BlankCase& C, std::ostream* Out) { *Out << C.Name; }

class BlankThumbnail : public testing::TestWithParam<BlankCase> {};

bool AllOneColour(const RgbPicture& P) {
  if (P.Rgb.empty()) return false;
  for (size_t I = 3; I < P.Rgb.size(); ++I)
    if (P.Rgb[I] != P.Rgb[I % 3]) return false;
  return true;
}

TEST_P(BlankThumbnail, IsRefusedWhereThePageShowsNothing) {
  const BlankCase& C = GetParam();
  const ScratchFolder S;
  std::string In = C.File;
  if (In.empty()) {
    In = S / "in.mdl";
    ASSERT_TRUE(WriteFile(In, C.Data));
  }
  ASSERT_EQ(Render({"--keys", C.Keys, "--scale", "1", In, S / "page.png"}).ExitCode, 0);
  const RgbPicture Page = ReadPng(S / "page.png");
  ASSERT_EQ(Page.Width, 640);
  EXPECT_EQ(AllOneColour(Page), !C.Drawn);

  // As asked by hand, and as the thumbnailer asks, over the empty file a file manager may have
  // made for it.
  const std::string Thumb = S / "thumb.png";
  const std::string Made = S / "made.png";
  ASSERT_TRUE(WriteFile(Made, {}));
  const ProcessResult Asked = Render({"--keys", C.Keys, "--thumbnail", "16", In, Thumb});
  const ProcessResult Thumbnailer =
      Render({"-f", "--turn", "--fit", "--keys", C.Keys, "--thumbnail", "128", In, Made});
  if (C.Drawn) {
    EXPECT_EQ(Asked.ExitCode, 0) << Asked.Errors;
    EXPECT_EQ(ReadPng(Thumb).Width, 16);
    EXPECT_EQ(Thumbnailer.ExitCode, 0) << Thumbnailer.Errors;
    EXPECT_EQ(ReadPng(Made).Width, 128);
    return;
  }
  const std::string Line = "wirepose-render: " + In + ": nothing to draw\n";
  EXPECT_EQ(Asked.ExitCode, 1);
  EXPECT_EQ(Asked.Output + Asked.Errors, Line);
  EXPECT_FALSE(std::filesystem::exists(Thumb));
  EXPECT_EQ(Thumbnailer.ExitCode, 1);
  EXPECT_EQ(Thumbnailer.Output + Thumbnailer.Errors, Line);
  EXPECT_TRUE(FileBytes(Made).empty());
}

const std::string Off(60, 'K');  // shifts the sample's torus off the page, turned or not
const std::string Back(60, 'M');

Bytes NoTriangles() {
  ModelDescription M = TriangleModel();
  M.Triangles.clear();
  return ModelBytes(M);
}

// 4 KiB of one byte that the reader takes as it takes any bytes: counts below zero.
Bytes OneByteRepeated() {
  Bytes B(4096, 0x91);
  B[4] = 7;  // a Version of 7, not the later layout's
  return B;
}

INSTANTIATE_TEST_SUITE_P(
    Models, BlankThumbnail,
    testing::Values(BlankCase{"HeaderOnly", FixturePath("header_only.mdl"), {}, "", false},
                    BlankCase{"NoTriangles", "", NoTriangles(), "", false},
                    BlankCase{"NanScale", FixturePath("nan_scale.mdl"), {}, "", false},
                    BlankCase{"InfiniteOffset", FixturePath("infinite_offset.mdl"), {}, "", false},
                    BlankCase{"NegativeCounts", FixturePath("negative_counts.mdl"), {}, "", false},
                    BlankCase{"OneByteRepeated", "", OneByteRepeated(), "", false},
                    BlankCase{"ShiftedOffThePage", FixturePath("sample.mdl"), {}, Off, false},
                    BlankCase{"ShiftedOffAndBack", FixturePath("sample.mdl"), {}, Off + Back, true},
                    // Every triangle on one vertex: a single pixel lit, too little for any grey level of
        // a thumbnail of 16, but the page shows it.
                    BlankCase{"OnePixel", FixturePath("full_tables.mdl"), {}, "", true}),
    [](const testing::TestParamInfo<BlankCase>& Info) { return Info.param.Name; });

// From standard input the line names it as the other lines do.
TEST(BlankThumbnail, FromStandardInputNamesIt) {
  const std::vector<uint8_t> Model = FileBytes(FixturePath("header_only.mdl"));
  const ProcessResult R =
      Render({"--thumbnail", "64", "-", "-"}, {.Input = std::string(Model.begin(), Model.end())});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Output + R.Errors, "wirepose-render: standard input: nothing to draw\n");
}

}  // namespace
