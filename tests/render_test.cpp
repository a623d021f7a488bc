// wirepose-render as a user runs it: its pictures, decoded here through libpng and giflib and held
// against the pages the viewer's own loop draws headless after the same keys; its lines, exit
// codes and files.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/model_writer.h"
#include "model_shapes.h"
#include "platform/events.h"
#include "process_runner.h"
#include "shell/main_loop.h"
#include "view3d/view_text.h"

namespace {

namespace fs = std::filesystem;

// A page and the palette it was shown through.
struct ShownPage {
  // One byte a pixel, row after row, each an index into Colours. The colours are kept with the
  // pixels because both are needed to compare with a decoded picture.
  std::vector<uint8_t> Pixels;
  Palette Colours;
};

// The pages the viewer's loop shows, headless, with the keys typed one a frame: the page of the
// pass after the last key and of each of the Frames passes after it. Lower-case shift letters are
// the cursor and page keys (0, then the capital's code).
std::vector<ShownPage> ViewerPages(const std::string& File, const std::string& Keys, int Frames) {
  UseHeadlessDisplay(true);
  StartGraphics();
  SetUpPages();
  auto M = std::make_unique<Model>();
  EXPECT_EQ(LoadModel(*M, File), LoadOutcome::Loaded);
  View V;
  StartView(V, M->Header);
  ClearWaitingInput();
  bool Quit = false;
  for (const char C : Keys) {
    const bool Lower = std::string_view("hpkmqi").find(C) != std::string_view::npos;
    EXPECT_TRUE(BufferKey({static_cast<uint8_t>(Lower ? C - 'a' + 'A' : C), Lower}));
    RunLoopPass(V, *M, Quit);
  }
  std::vector<ShownPage> Pages;
  for (int K = 0; K <= Frames; ++K) {
    RunLoopPass(V, *M, Quit);
    const PageView Page = PagePixels(VisualPage());
    Pages.push_back({{Page.begin(), Page.end()}, CurrentPalette()});
  }
  CloseModel(*M);
  StopGraphics();
  UseHeadlessDisplay(false);
  return Pages;
}

// RGB bytes, row by row, of a page at Scale as the window shows it.
std::vector<uint8_t> AsShown(const ShownPage& P, int Scale) {
  // Each page pixel becomes a block of Scale by Scale equal pixels, found by whole-number
  // division. At scale 2 the output pixel X = 5, Y = 3 takes column 2 of page row 1, as do X = 4
  // and Y = 2.
  std::vector<uint8_t> Out;
  for (int Y = 0; Y < ScreenHeight * Scale; ++Y) {
    for (int X = 0; X < ScreenWidth * Scale; ++X) {
      const Rgb& C =
          P.Colours[P.Pixels[static_cast<size_t>((Y / Scale) * ScreenWidth + X / Scale)]];
      Out.insert(Out.end(), {EightBit(C.R), EightBit(C.G), EightBit(C.B)});
    }
  }
  return Out;
}

// A file that cannot be opened gives empty Bytes, the same as an empty file. Two missing files
// therefore compare equal, and a test that compares files needs another check that there was
// something to compare.
Bytes FileBytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

std::string RenderPath() { return RENDER_PATH; }

// A folder of the test's own, removed at the end.
struct Scratch {
  fs::path Dir;
  Scratch() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place with the name it picks.
    char Name[] = "/tmp/wirepose-render-test-XXXXXX";
    Dir = mkdtemp(Name);
  }
  ~Scratch() { fs::remove_all(Dir); }
  // Gives a string rather than a path, so that the result can go straight into argument lists and
  // messages. The slash binds tighter than +, so "text" + S / "name" needs no brackets.
  std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
  std::string Put(const std::string& Name, const Bytes& Data) const {
    EXPECT_TRUE(WriteFile(*this / Name, Data));
    return *this / Name;
  }
  // A snapshot to compare before and after a run: it shows added, removed and changed files in
  // subfolders too. Entries that are not regular files are listed with empty Bytes and are not
  // opened; reading a FIFO with no writer would block the test.
  std::map<std::string, Bytes> Contents() const {
    std::map<std::string, Bytes> All;
    for (const auto& E : fs::recursive_directory_iterator(Dir))
      All[E.path()] = E.is_regular_file() ? FileBytes(E.path()) : Bytes{};
    return All;
  }
};

// The program path goes in front of the arguments, and standard error is captured whatever the
// caller's options say, so R.Errors can be relied on in each test that comes through here.
ProcessResult Render(std::vector<std::string> Arguments, ProcessOptions Options = {}) {
  Arguments.insert(Arguments.begin(), RenderPath());
  Options.CaptureErrors = true;
  return RunProcess(Arguments, Options);
}

// A PNG's chunks by type, as they lie in the file.
std::map<std::string, Bytes> Chunks(const Bytes& Png) {
  std::map<std::string, Bytes> All;
  // Chunks start after the 8-byte signature. Each is a 4-byte length with the high byte first, a
  // 4-byte type, the data and a 4-byte checksum, so 12 bytes besides the data. An IHDR at 8 with
  // 13 data bytes has them at 16 to 28, and the next chunk starts at 8 + 12 + 13 = 33.
  for (size_t At = 8; At + 12 <= Png.size();) {
    const size_t Length =
        size_t{Png[At]} << 24 | size_t{Png[At + 1]} << 16 | size_t{Png[At + 2]} << 8 | Png[At + 3];
    const std::string Type(Png.begin() + static_cast<ptrdiff_t>(At + 4),
                           Png.begin() + static_cast<ptrdiff_t>(At + 8));
    // A length that runs past the end stops the walk; the chunks found so far are kept. The
    // checksums are not compared here.
    if (At + 12 + Length > Png.size()) break;
    // assign replaces, so of several chunks of one type the last one stays. That suits IHDR and
    // PLTE, which occur once, but would lose data for a picture split over several IDAT chunks.
    All[Type].assign(Png.begin() + static_cast<ptrdiff_t>(At + 8),
                     Png.begin() + static_cast<ptrdiff_t>(At + 8 + Length));
    At += 12 + Length;
  }
  return All;
}

// Stays 0 by 0 with no pixels when the PNG cannot be opened for decoding, so the callers' size
// checks fail as well.
struct Decoded {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
};

// The PNG through libpng, as RGB.
Decoded DecodePng(const Bytes& Png) {
  // libpng's simplified reader wants the struct zeroed and the version set before the first call.
  // The wanted format is set between the two read calls: the first fills in the picture's size and
  // its own format, the second converts to what is asked for here.
  png_image Image = {};
  Image.version = PNG_IMAGE_VERSION;
  Decoded D;
  if (png_image_begin_read_from_memory(&Image, Png.data(), Png.size()) == 0) {
    ADD_FAILURE() << Image.message;
    return D;
  }
  Image.format = PNG_FORMAT_RGB;
  D.Width = static_cast<int>(Image.width);
  D.Height = static_cast<int>(Image.height);
  // The size macro depends on the format, so it comes after that is set. For RGB it is width *
  // height * 3.
  D.Rgb.resize(PNG_IMAGE_SIZE(Image));
  // A row stride of 0 means rows packed without padding, the layout that AsShown produces.
  EXPECT_NE(png_image_finish_read(&Image, nullptr, D.Rgb.data(), 0, nullptr), 0) << Image.message;
  return D;
}

const std::string Sample = FixturePath("sample.mdl");
const std::string Picture = FixturePath("picture.mdl");

// Name becomes the end of the test's name, so it must be unique in the suite and made of letters,
// digits or underscores. Keys and Frames go unchanged both to ViewerPages and to the program's
// options, which is what makes the two pictures comparable.
struct PngCase {
  const char* Name;
  std::string File;
  std::string Keys;
  int Frames = 0;
};

class Png : public testing::TestWithParam<PngCase> {};

// An indexed PNG of 4 bits a pixel whose palette is the 16 colours as the window shows them, and
// whose pixels are the viewer's page at either scale.
TEST_P(Png, IsTheViewersPageAtEitherScale) {
  const PngCase& C = GetParam();
  // Drawn once for both scales, since the scale matters only in AsShown. A still picture is the
  // last page: the one Frames passes after the pass that follows the last key.
  const ShownPage Expected = ViewerPages(C.File, C.Keys, C.Frames).back();
  Scratch S;
  for (const int Scale : {1, 2}) {
    const std::string Out = S / ("out" + std::to_string(Scale) + ".png");
    const ProcessResult R = Render({"--scale", std::to_string(Scale), "--keys", C.Keys, "--frames",
                                    std::to_string(C.Frames), C.File, Out});
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    // Success is silent on both streams.
    EXPECT_EQ(R.Output + R.Errors, "");
    const Bytes Png = FileBytes(Out);
    std::map<std::string, Bytes> Parts = Chunks(Png);
    const Bytes& Header = Parts["IHDR"];
    // Looking up a missing chunk in the map gives empty Bytes, so the size has to be asserted
    // before the bytes are indexed. In IHDR the width and height take bytes 0 to 7, the bit depth
    // is byte 8 and the colour type byte 9.
    ASSERT_EQ(Header.size(), 13u);
    EXPECT_EQ(Header[8], 4) << "bit depth";
    EXPECT_EQ(Header[9], PNG_COLOR_TYPE_PALETTE);
    Bytes Colours;
    // The whole palette is expected in its own order, three bytes a colour, even where the page
    // does not use some of the colours.
    for (const Rgb& E : Expected.Colours)
      Colours.insert(Colours.end(), {EightBit(E.R), EightBit(E.G), EightBit(E.B)});
    EXPECT_EQ(Parts["PLTE"], Colours);
    const Decoded D = DecodePng(Png);
    EXPECT_EQ(D.Width, ScreenWidth * Scale);
    EXPECT_EQ(D.Height, ScreenHeight * Scale);
    EXPECT_TRUE(D.Rgb == AsShown(Expected, Scale)) << "scale " << Scale;
  }
}

// "Turning" takes the first page after its keys, while "TurningOn" takes the page 25 passes later.
// The backslashes in "FramesBothWays" are escaped: its keys are two spaces, a backslash, a space
// and two backslashes. "Shifting" mixes capitals with lower-case letters to cover both kinds of
// key code.
INSTANTIATE_TEST_SUITE_P(
    Keys, Png,
    testing::Values(PngCase{"FirstFrame", Sample, ""}, PngCase{"Zooming", Sample, "++-+"},
                    PngCase{"Shifting", Sample, "KmIqHp"},
                    PngCase{"FramesBothWays", Picture, "  \\ \\\\"},
                    PngCase{"Turning", Sample, "7265", 0}, PngCase{"TurningOn", Sample, "726", 25},
                    PngCase{"Hostile", FixturePath("nan_scale.mdl"), "+K 7", 3},
                    PngCase{"IndicesOutOfRange", FixturePath("bad_indices.mdl"), "-m2", 2}),
    [](const testing::TestParamInfo<PngCase>& Info) { return Info.param.Name; });

// The GIF through giflib: one picture per pass from the last key on, each 2 hundredths, looping,
// each after the first a rectangle of what changed; laid over each other they are the pages.
TEST(Gif, HoldsEveryPageFromTheLastKeyOnAndLoops) {
  // Makes 13 pictures: the one after the last key and 12 more.
  constexpr int Frames = 12;
  const std::vector<ShownPage> Expected = ViewerPages(Sample, "62", Frames);
  Scratch S;
  for (const int Scale : {1, 2}) {
    // The same name serves both scales, which is why the program is run with -f: the second round
    // replaces the first one's file.
    const std::string Out = S / "turning.gif";
    const ProcessResult R =
        Render({"-f", "--animate", "--keys", "62", "--frames", std::to_string(Frames), "--scale",
                std::to_string(Scale), Sample, Out});
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    int Error = 0;
    GifFileType* Gif = DGifOpenFileName(Out.c_str(), &Error);
    ASSERT_NE(Gif, nullptr) << GifErrorString(Error);
    // Reads the whole file into SavedImages, on which the checks below depend.
    ASSERT_EQ(DGifSlurp(Gif), GIF_OK) << GifErrorString(Gif->Error);
    const int Width = ScreenWidth * Scale;
    EXPECT_EQ(Gif->SWidth, Width);
    EXPECT_EQ(Gif->SHeight, ScreenHeight * Scale);
    ASSERT_EQ(Gif->ImageCount, Frames + 1);
    const SavedImage& First = Gif->SavedImages[0];
    bool Loops = false;
    // giflib keeps the application block and its data as two neighbouring entries, so they are
    // tested in pairs and the loop stops one short of the end. The data is a 1 followed by a
    // 16-bit repeat count, low byte first; a count of 0 means looping for ever.
    for (int E = 0; E + 1 < First.ExtensionBlockCount; ++E) {
      const ExtensionBlock& B = First.ExtensionBlocks[E];
      const ExtensionBlock& Next = First.ExtensionBlocks[E + 1];
      Loops |= B.Function == APPLICATION_EXT_FUNC_CODE && B.ByteCount == 11 &&
               std::memcmp(B.Bytes, "NETSCAPE2.0", 11) == 0 && Next.ByteCount == 3 &&
               Next.Bytes[0] == 1 && Next.Bytes[1] == 0 && Next.Bytes[2] == 0;
    }
    EXPECT_TRUE(Loops);
    // Carried from picture to picture without being cleared, because a later picture holds just
    // its own rectangle. Whatever an earlier picture left wrong outside that rectangle shows up in
    // the later comparisons too.
    std::vector<uint8_t> Canvas(static_cast<size_t>(Width) * ScreenHeight * Scale * 3);
    int Smaller = 0;
    for (int K = 0; K < Gif->ImageCount; ++K) {
      GraphicsControlBlock Control = {};
      // Fails when a picture has no graphics control block, so each picture must state its own
      // delay.
      ASSERT_EQ(DGifSavedExtensionToGCB(Gif, K, &Control), GIF_OK);
      EXPECT_EQ(Control.DelayTime, 2);
      const SavedImage& I = Gif->SavedImages[K];
      const GifImageDesc& D = I.ImageDesc;
      // A picture's own colour map takes precedence over the file's shared one.
      const ColorMapObject* Map = D.ColorMap != nullptr ? D.ColorMap : Gif->SColorMap;
      // Adds 1 when the rectangle covers less than the whole screen. With 13 pictures the total
      // must be 12: exactly one is full size.
      Smaller += D.Width * D.Height < Width * ScreenHeight * Scale;
      for (int Y = 0; Y < D.Height; ++Y) {
        for (int X = 0; X < D.Width; ++X) {
          const GifColorType C = Map->Colors[I.RasterBits[Y * D.Width + X]];
          // The raster is D.Width wide but the canvas is Width wide, so the rectangle's offset is
          // added in both directions. With Left 10 and Top 2, the raster pixel X = 3, Y = 1 lands
          // in column 13 of row 3. Each pixel of the rectangle is painted; a transparent index in
          // Control is not consulted.
          uint8_t* To = &Canvas[(static_cast<size_t>(D.Top + Y) * Width + D.Left + X) * 3];
          To[0] = C.Red;
          To[1] = C.Green;
          To[2] = C.Blue;
        }
      }
      EXPECT_TRUE(Canvas == AsShown(Expected[static_cast<size_t>(K)], Scale))
          << "picture " << K << " at scale " << Scale;
    }
    EXPECT_EQ(Smaller, Frames);
    DGifCloseFile(Gif, &Error);
  }
}

// The box of a picture's lit pixels, in pixels from each edge; none when nothing is lit.
struct Margins {
  int Left, Right, Top, Bottom;
};

std::optional<Margins> LitMargins(const Decoded& D) {
  std::optional<Margins> M;
  for (int Y = 0; Y < D.Height; ++Y) {
    for (int X = 0; X < D.Width; ++X) {
      const size_t At = (static_cast<size_t>(Y) * D.Width + X) * 3;
      if (D.Rgb[At] == 0 && D.Rgb[At + 1] == 0 && D.Rgb[At + 2] == 0) continue;
      const Margins Here = {X, D.Width - 1 - X, Y, D.Height - 1 - Y};
      if (!M) M = Here;
      *M = {std::min(M->Left, Here.Left), std::min(M->Right, Here.Right),
            std::min(M->Top, Here.Top), std::min(M->Bottom, Here.Bottom)};
    }
  }
  return M;
}

// Margins of at least 5% of the page's side on every side, and at most 10% on both sides of one
// axis.
bool Framed(const Margins& M) {
  const auto Within = [](int A, int B, int Side, int Percent) {
    return std::min(A, B) * 100 >= 5 * Side && std::max(A, B) * 100 <= Percent * Side;
  };
  return (Within(M.Left, M.Right, ScreenWidth, 10) && Within(M.Top, M.Bottom, ScreenHeight, 100)) ||
         (Within(M.Left, M.Right, ScreenWidth, 100) && Within(M.Top, M.Bottom, ScreenHeight, 10));
}

// What --verbose tells on success: with --fit a line of the keys it chose, then always one of the
// view the picture was drawn from; nothing else.
struct Told {
  std::string Keys;
  std::string View;
};

Told ToldLines(const ProcessResult& R, bool Fitted) {
  std::string Rest = R.Errors;
  const auto Line = [&](const std::string& Name) {
    const std::string Start = "wirepose-render: " + Name + " ";
    const size_t End = Rest.find('\n');
    if (!Rest.starts_with(Start) || End == std::string::npos) {
      ADD_FAILURE() << "no " << Name << " line in: " << R.Errors;
      Rest.clear();
      return std::string();
    }
    std::string Value = Rest.substr(Start.size(), End - Start.size());
    Rest.erase(0, End + 1);
    return Value;
  };
  Told T;
  if (Fitted) T.Keys = Line("keys");
  T.View = Line("view");
  EXPECT_EQ(Rest, "") << R.Errors;
  return T;
}

std::string ToldKeys(const ProcessResult& R) { return ToldLines(R, true).Keys; }

// The sample's torus in one frame, its header changed.
ModelDescription Torus(Vec3 Scale, Vec3 Origin, Vec3 Offset) {
  ModelDescription M = TorusModel(16, 12, 1);
  M.Scale = Scale;
  M.Origin = Origin;
  M.Offset = Offset;
  return M;
}

enum class Fitted { Framed, Centred, AsItWas };

struct FitCase {
  const char* Name;
  ModelDescription Model;
  Fitted Expected;
};

void PrintTo(const FitCase& C, std::ostream* Out) { *Out << C.Name; }

class Fit : public testing::TestWithParam<FitCase> {};

// --fit frames the model, and the picture is the one --keys gives with the keys --verbose tells.
TEST_P(Fit, FramesTheModelWithTheKeysItTells) {
  const FitCase& C = GetParam();
  Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(C.Model));
  const ProcessResult R = Render({"--fit", "--verbose", "--scale", "1", In, S / "fitted.png"});
  ASSERT_EQ(R.ExitCode, 0) << R.Errors;
  const std::string Keys = ToldKeys(R);
  ASSERT_EQ(Render({"--keys", Keys, "--scale", "1", In, S / "keys.png"}).ExitCode, 0);
  EXPECT_EQ(FileBytes(S / "fitted.png"), FileBytes(S / "keys.png")) << Keys;

  ASSERT_EQ(Render({"--scale", "1", In, S / "plain.png"}).ExitCode, 0);
  const std::optional<Margins> Plain = LitMargins(DecodePng(FileBytes(S / "plain.png")));
  const std::optional<Margins> Lit = LitMargins(DecodePng(FileBytes(S / "fitted.png")));
  switch (C.Expected) {
    case Fitted::Framed:
      ASSERT_FALSE(Plain && Framed(*Plain)) << "the first view frames it already";
      ASSERT_TRUE(Lit);
      EXPECT_TRUE(Framed(*Lit)) << Keys << ": " << Lit->Left << " " << Lit->Right << " " << Lit->Top
                                << " " << Lit->Bottom;
      break;
    case Fitted::Centred:  // within half a shift, 5 pixels at scale 1, of the page's middle
      EXPECT_EQ(Keys.find_first_of("+-"), std::string::npos) << Keys;
      ASSERT_TRUE(Plain && Lit);
      EXPECT_GT(std::abs(Plain->Left - Plain->Right) + std::abs(Plain->Top - Plain->Bottom), 11);
      EXPECT_LE(std::abs(Lit->Left - Lit->Right), 11) << Keys;
      EXPECT_LE(std::abs(Lit->Top - Lit->Bottom), 11) << Keys;
      break;
    case Fitted::AsItWas:
      EXPECT_EQ(Keys, "");
      EXPECT_FALSE(Lit);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, Fit,
    testing::Values(
        // Below the turn's tolerance, and off the turning centre.
        FitCase{"TinyScale", Torus({2e-4f, 2e-4f, 2e-4f}, {-128, -100, -150}, {}), Fitted::Framed},
        FitCase{"LargeOffset", Torus({1.3f, 1.3f, 1.3f}, {-128, -128, -128}, {0, 150, 0}),
                Fitted::Framed},
        FitCase{"Large", Torus({5, -5, 5}, {-128, -128, -128}, {}), Fitted::Framed},
        FitCase{"SinglePoint",
                [] {
                  ModelDescription M;
                  // Vertices 1 and 2 only in edges that name no vertex: not drawn.
                  M.Triangles = {{0, 0, 0}, {1, 3, 3}, {2, -1, -1}};
                  M.Frames = {{{128, 60, 200, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}}};
                  return M;
                }(),
                Fitted::Centred},
        FitCase{"NothingToDraw",
                [] {
                  ModelDescription M = TorusModel(16, 12, 1);
                  M.Triangles.clear();
                  return M;
                }(),
                Fitted::AsItWas}),
    [](const testing::TestParamInfo<FitCase>& Info) { return Info.param.Name; });

// --keys after --fit act from the framed view: the fitting keys come first.
TEST(Fit, KeysTypedAfterItActFromTheFramedView) {
  Scratch S;
  const std::string In =
      S.Put("in.mdl", ModelBytes(Torus({1.3f, 1.3f, 1.3f}, {-128, -128, -128}, {0, 150, 0})));
  const ProcessResult R = Render({"--fit", "--verbose", "--keys", "+", In, S / "fitted.png"});
  ASSERT_EQ(R.ExitCode, 0) << R.Errors;
  ASSERT_EQ(Render({"--keys", ToldKeys(R) + "+", In, S / "keys.png"}).ExitCode, 0);
  ASSERT_EQ(Render({"--fit", In, S / "framed.png"}).ExitCode, 0);
  EXPECT_EQ(FileBytes(S / "fitted.png"), FileBytes(S / "keys.png"));
  EXPECT_NE(FileBytes(S / "fitted.png"), FileBytes(S / "framed.png"));
}

// The view --verbose tells is the state the picture's pass started from: --view of it alone draws
// that picture again, and tells the same view. The PNGs' bytes may differ: which page was drawn
// last, and the palette entry of a page not yet drawn, are history that a view point leaves out.
TEST(View, TheToldViewDrawsThePictureAgain) {
  Scratch S;
  // Turning on, from frame 0 and from frame 6 (two steps back), and the first view itself.
  for (const auto& [Keys, Frames] : {std::pair{"72 +", 3}, {"9\\\\-", 1}, {"", 0}}) {
    const ProcessResult R = Render({"--verbose", "--keys", Keys, "--frames", std::to_string(Frames),
                                    "--scale", "1", Sample, S / "k.png"});
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    const std::string View = ToldLines(R, false).View;
    const ProcessResult Again =
        Render({"--verbose", "--view", View, "--scale", "1", Sample, S / "v.png"});
    ASSERT_EQ(Again.ExitCode, 0) << Again.Errors;
    EXPECT_EQ(ToldLines(Again, false).View, View);
    EXPECT_TRUE(DecodePng(FileBytes(S / "v.png")).Rgb == DecodePng(FileBytes(S / "k.png")).Rgb)
        << "keys '" << Keys << "'";
    fs::remove(S / "k.png");
    fs::remove(S / "v.png");
  }
}

// --keys after --view act from it as after the run that told it: the passes up to the told one
// are its keys, then one for each frame before the last, as many keys that do nothing ('0'). Both
// runs here draw both pages and end on the same one, so the PNGs agree to the byte. Frame 1 is
// current at the view: the backslash steps to frame 0 from there, not to 7 from 0.
TEST(View, KeysActFromIt) {
  Scratch S;
  const ProcessResult R =
      Render({"--verbose", "--keys", "72 +", "--frames", "2", Sample, S / "a.png"});
  ASSERT_EQ(R.ExitCode, 0) << R.Errors;
  const std::string View = ToldLines(R, false).View;
  ASSERT_EQ(ReadViewText(View).value().Frame, 1);
  ASSERT_EQ(
      Render({"--view", View, "--keys", "\\4m-", "--frames", "3", Sample, S / "view.png"}).ExitCode,
      0);
  ASSERT_EQ(Render({"--keys", "72 +00\\4m-", "--frames", "3", Sample, S / "keys.png"}).ExitCode, 0);
  ASSERT_EQ(Render({"--keys", "\\4m-", "--frames", "3", Sample, S / "plain.png"}).ExitCode, 0);
  EXPECT_EQ(FileBytes(S / "view.png"), FileBytes(S / "keys.png"));
  EXPECT_NE(FileBytes(S / "view.png"), FileBytes(S / "plain.png"));
}

// A model in the later layout renders as the same model written in the viewer's layout, frame
// steps included.
TEST(Render, ALaterLayoutFileIsTheSameModelInTheViewersLayout) {
  Scratch S;
  // No step, one step, two steps, and the step key for the other direction pressed from the first
  // frame.
  for (const char* Keys : {"", " ", "  ", "\\"}) {
    ASSERT_EQ(Render({"--keys", Keys, FixturePath("later_picture.mdl"), S / "later.png"}).ExitCode,
              0);
    ASSERT_EQ(Render({"--keys", Keys, Picture, S / "viewer.png"}).ExitCode, 0);
    EXPECT_EQ(FileBytes(S / "later.png"), FileBytes(S / "viewer.png")) << "keys '" << Keys << "'";
    // The next round writes the same names without -f, and the program refuses an output that
    // exists.
    fs::remove(S / "later.png");
    fs::remove(S / "viewer.png");
  }
}

// - reads standard input and writes standard output: the picture the files give.
TEST(Render, ReadsStandardInputAndWritesStandardOutput) {
  Scratch S;
  for (const std::vector<std::string>& Options :
       {std::vector<std::string>{}, {"--animate", "--frames", "3"}, {"--thumbnail", "64"}}) {
    for (const std::string& In : {Sample, FixturePath("later_sample.mdl")}) {
      // The ending has to suit the options: .gif with --animate, .png without. Testing for empty
      // first keeps Options[0] from being read when there are no options.
      const std::string Out =
          S / (Options.empty() || Options[0] != "--animate" ? "a.png" : "a.gif");
      std::vector<std::string> ToFile = Options;
      ToFile.insert(ToFile.end(), {"--keys", "7 ", In, Out});
      ASSERT_EQ(Render(ToFile).ExitCode, 0);
      // Creates the file, or empties the one from the round before, so that old bytes cannot pass
      // for this round's output.
      std::ofstream(S / "piped").close();
      std::vector<std::string> Piped = Options;
      Piped.insert(Piped.end(), {"--keys", "7 ", "-", "-"});
      const Bytes Model = FileBytes(In);
      const ProcessResult R = Render(
          Piped, {.Input = std::string(Model.begin(), Model.end()), .OutputPath = S / "piped"});
      ASSERT_EQ(R.ExitCode, 0) << R.Errors;
      EXPECT_EQ(R.Errors, "");
      EXPECT_EQ(FileBytes(S / "piped"), FileBytes(Out)) << In;
      // Needed beside the comparison above, which two empty files would also pass.
      EXPECT_FALSE(FileBytes(Out).empty());
      fs::remove(Out);
    }
  }
}

// The thumbnail keeps the page's aspect, and area averaging keeps one-pixel lines visible even at
// the smallest size, in greys.
TEST(Render, AThumbnailOfThinLinesStillShowsThem) {
  Scratch S;
  // 256 to 140 and 1024 to 560 are both 64 to 35. At a width of 16 that gives 16 * 35 / 64 = 8.75,
  // and the height expected is 9.
  for (const auto& [Size, Height] : {std::pair{16, 9}, {256, 140}, {1024, 560}}) {
    const std::string Out = S / "thumb.png";
    ASSERT_EQ(Render({"-f", "--thumbnail", std::to_string(Size), Picture, Out}).ExitCode, 0);
    const Decoded D = DecodePng(FileBytes(Out));
    EXPECT_EQ(D.Width, Size);
    EXPECT_EQ(D.Height, Height);
    // The thumbnail is true colour, unlike the full-size picture with its palette: averaging makes
    // greys in between.
    EXPECT_EQ(Chunks(FileBytes(Out))["IHDR"][9], PNG_COLOR_TYPE_RGB);
    uint8_t Brightest = 0;
    for (size_t I = 0; I < D.Rgb.size(); I += 3) {
      EXPECT_TRUE(D.Rgb[I] == D.Rgb[I + 1] && D.Rgb[I] == D.Rgb[I + 2]) << "not grey";
      // Tracks the red byte alone, which is enough as the line above expects the other two to
      // equal it. One pixel that is not black satisfies the check after the loop.
      Brightest = std::max(Brightest, D.Rgb[I]);
    }
    EXPECT_GT(Brightest, 0) << "a black thumbnail at size " << Size;
  }
}

// Every failure: one line that names the file and what is wrong, exit code 1, and the folder as
// it was.
struct FailureCase {
  // Also the end of the test's name, so unique and without spaces or punctuation.
  const char* Name;
  std::vector<std::string> Arguments;  // "@" stands for the scratch folder
  std::string Line;                    // the whole line, "@" again the folder
};

// googletest finds this by its parameter type and prints the case by name; otherwise it would dump
// the struct's raw bytes.
void PrintTo(const FailureCase& C, std::ostream* Out) { *Out << C.Name; }

class Failure : public testing::TestWithParam<FailureCase> {};

std::string InFolder(std::string Text, const std::string& Folder) {
  // The search starts again from the beginning after each replacement, so Folder itself must not
  // contain '@' or the loop would not end. "@/out.png" becomes the folder's path followed by
  // "/out.png".
  for (size_t At; (At = Text.find('@')) != std::string::npos;) Text.replace(At, 1, Folder);
  return Text;
}

TEST_P(Failure, IsOneLineAndLeavesTheFolderAsItWas) {
  Scratch S;
  // Serves the cases where the output exists or is the input. Its three bytes are no picture, but
  // the snapshot shows whether they were touched.
  S.Put("old.png", {1, 2, 3});
  fs::create_directory(S / "folder");
  ASSERT_EQ(mkfifo((S / "fifo").c_str(), 0600), 0);
  S.Put("cut_later.mdl", [] {
    Bytes B = FileBytes(FixturePath("later_sample.mdl"));
    B.resize(200);
    return B;
  }());
  // Taken after the setup and before the run. Comparing it again at the end catches a replaced
  // file as well as an output or temporary file left behind.
  const std::map<std::string, Bytes> Before = S.Contents();
  std::vector<std::string> Arguments;
  for (const std::string& A : GetParam().Arguments) Arguments.push_back(InFolder(A, S.Dir));
  const ProcessResult R = Render(Arguments);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Output, "");
  // The whole of standard error is compared, so a second line fails the test too.
  EXPECT_EQ(R.Errors, InFolder(GetParam().Line, S.Dir) + "\n");
  EXPECT_EQ(S.Contents(), Before);
}

// File names are appended straight to this, so it has to end in a slash.
const std::string Fixtures = FixturePath("");

INSTANTIATE_TEST_SUITE_P(
    Files, Failure,
    testing::Values(
        FailureCase{"MissingInput",
                    {"@/none.mdl", "@/out.png"},
                    "wirepose-render: @/none.mdl: cannot open: No such file or directory"},
        FailureCase{"FolderAsInput",
                    {"@/folder", "@/out.png"},
                    "wirepose-render: @/folder: is a folder, not a model file"},
        FailureCase{"FifoAsInput",
                    {"@/fifo", "@/out.png"},
                    "wirepose-render: @/fifo: is not a regular file"},
        FailureCase{"EmptyFile",
                    {Fixtures + "empty.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "empty.mdl: the model is invalid: the header is cut short: the file "
                        "holds 0 of its 76 bytes"},
        FailureCase{"CutTriangles",
                    {Fixtures + "cut_triangles.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "cut_triangles.mdl: the model is invalid: the triangles (1 of 16 bytes "
                        "from offset 112) reach outside the file of 122 bytes"},
        FailureCase{"CutFrame",
                    {Fixtures + "cut_frame0.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "cut_frame0.mdl: the model is invalid: the vertices of frame 0 (3 of 4 "
                        "bytes from offset 140) reach outside the file of 150 bytes"},
        FailureCase{"TooManyVertices",
                    {Fixtures + "too_many.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "too_many.mdl: the model is invalid: NumVertices is 1025, more than 1024"},
        FailureCase{"MissingFrame",
                    {"--keys", "  ", Fixtures + "missing_frames.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "missing_frames.mdl: frame 2 is not in the file whole (the viewer stops "
                        "there with Runtime error 100)"},
        // Nothing but the line: --verbose tells no view of a picture not made.
        FailureCase{"ViewOfAMissingFrame",
                    {"--verbose", "--view", ViewText({.Numbers = {}, .Frame = 2}),
                     Fixtures + "missing_frames.mdl", "@/out.png"},
                    "wirepose-render: " + Fixtures +
                        "missing_frames.mdl: frame 2 is not in the file whole (the viewer stops "
                        "there with Runtime error 100)"},
        FailureCase{"OutputExists",
                    {Sample, "@/old.png"},
                    "wirepose-render: @/old.png: exists (use -f to replace it)"},
        FailureCase{"OutputIsInput",
                    {"-f", "@/old.png", "@/old.png"},
                    "wirepose-render: @/old.png: is the input file: it is never replaced"},
        FailureCase{"FolderAsOutput",
                    {Sample, "@/folder"},
                    "wirepose-render: @/folder: is a directory, not a file: it is never replaced"},
        FailureCase{"OutputFolderMissing",
                    {Sample, "@/none/out.png"},
                    "wirepose-render: @/none/out.png: cannot create a file in @/none: No such file "
                    "or directory"}),
    [](const testing::TestParamInfo<FailureCase>& Info) { return Info.param.Name; });

// A file whose Version reads 6, as wirepose-open and the page take it: bytes that cannot be the
// later layout's structure (cut short, random) are read as they are, as the same bytes under
// another Version are; one that the converter refuses for what it holds gets the converter's
// reason, exit code 1 and no picture, also where a thumbnailer asks for one.
TEST(Render, TheLaterLayoutsStructureDecides) {
  Scratch S;
  const auto WithVersion = [](Bytes B, uint8_t Version) {
    B.at(4) = Version;
    return B;
  };
  Bytes Cut = FileBytes(FixturePath("later_sample.mdl"));
  Cut.resize(200);  // a frame reaches past the end
  Bytes Random = WithVersion(Bytes(300, 0x91), 6);
  const Bytes Vertices = {0x53, 0x2C, 0x22, 0x82};  // NumVertices -2111689645
  std::copy(Vertices.begin(), Vertices.end(), Random.begin() + NumVerticesOffset);
  for (const Bytes& File : {Cut, Random}) {
    const std::string In = S.Put("in.mdl", File);
    const ProcessResult Later = Render({"-f", In, S / "later.png"});
    S.Put("in.mdl", WithVersion(File, 7));
    const ProcessResult Other = Render({"-f", In, S / "other.png"});
    EXPECT_EQ(Later.ExitCode, Other.ExitCode);
    EXPECT_EQ(Later.Errors, Other.Errors);
    EXPECT_EQ(FileBytes(S / "later.png"), FileBytes(S / "other.png"));
  }
  EXPECT_TRUE(fs::exists(S / "later.png")) << "random bytes are drawn";

  ModelDescription D = TriangleModel();
  D.Triangles = {{0, 1, 7}};  // a vertex the model does not have
  const std::string Refused = S.Put("refused.mdl", ModelBytes(D, Layout::Later));
  const ProcessResult Converted =
      RunProcess({ConverterPath(), Refused, S / "converted.mdl"}, {.CaptureErrors = true});
  const std::string Prefix = "wirepose-convert: ";
  ASSERT_EQ(Converted.Errors,
            Prefix + Refused + ": triangle 0 names vertex 7 at offset 132, outside 0..2\n");
  for (const std::vector<std::string>& Asked :
       {std::vector<std::string>{Refused, S / "out.png"},
        {"-f", "--fit", "--thumbnail", "128", Refused, S / "out.png"}}) {
    const ProcessResult R = Render(Asked);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Errors, "wirepose-render: " + Converted.Errors.substr(Prefix.size()));
    EXPECT_FALSE(fs::exists(S / "out.png"));
  }
}

// A write that fails (the disk is full): one line, exit code 1.
TEST(Render, AFailedWriteIsOneLine) {
  Scratch S;
  // This successful run supplies the picture's size, which the failure message must state as the
  // number of bytes it was to write.
  ASSERT_EQ(Render({Sample, S / "sample.png"}).ExitCode, 0);
  // /dev/full is a Linux device that can be opened but refuses each write with "No space left on
  // device".
  const ProcessResult R = Render({Sample, "-"}, {.OutputPath = "/dev/full"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Errors, "wirepose-render: standard output: writing failed at offset 0 of " +
                          std::to_string(fs::file_size(S / "sample.png")) +
                          ": No space left on device\n");
}

// The pictures of a GIF in giflib's records, the image data passed over undecoded; -1 when it
// cannot be read to its end.
int GifPictures(const std::string& File) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(File.c_str(), &Error);
  if (Gif == nullptr) return -1;
  int Pictures = 0;
  GifRecordType Record = UNDEFINED_RECORD_TYPE;
  bool Read = true;
  while (Read && DGifGetRecordType(Gif, &Record) == GIF_OK && Record != TERMINATE_RECORD_TYPE) {
    GifByteType* Block = nullptr;
    int Code = 0;
    if (Record == IMAGE_DESC_RECORD_TYPE) {
      Read = DGifGetImageDesc(Gif) == GIF_OK && DGifGetCode(Gif, &Code, &Block) == GIF_OK;
      while (Read && Block != nullptr) Read = DGifGetCodeNext(Gif, &Block) == GIF_OK;
      Pictures += Read;
    } else if (Record == EXTENSION_RECORD_TYPE) {
      Read = DGifGetExtension(Gif, &Code, &Block) == GIF_OK;
      while (Read && Block != nullptr) Read = DGifGetExtensionNext(Gif, &Block) == GIF_OK;
    }
  }
  const bool Whole = Read && Record == TERMINATE_RECORD_TYPE;
  DGifCloseFile(Gif, &Error);
  return Whole ? Pictures : -1;
}

// An animation longer than the memory the process may have (a low ulimit -v, as a shell sets it)
// is written whole all the same: its pictures are written as they are made, not held.
TEST(Render, AnAnimationBeyondTheMemoryLimitIsWrittenWhole) {
#ifdef WIREPOSE_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a low address-space limit";
#endif
  Scratch S;
  const std::string Shell = fs::exists("/usr/bin/sh") ? "/usr/bin/sh" : "/bin/sh";
  Child Run = StartProcess(
      {Shell, "-c", "ulimit -v 65536; exec \"$0\" \"$@\"", RenderPath(), "--animate", "--keys",
       "2222", "--frames", "1000", FixturePath("spiky.mdl"), S / "turning.gif"},
      {.CaptureErrors = true});
  const ProcessResult R = FinishProcess(Run, 110);
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Errors, "");
  EXPECT_GT(fs::file_size(S / "turning.gif"), uintmax_t{64} << 20);
  EXPECT_EQ(GifPictures(S / "turning.gif"), 1001);
}

// A wrong argument: one line naming it and why, then where help is; exit code 2, nothing written.
struct WrongCase {
  const char* Name;
  std::vector<std::string> Arguments;
  // Without the program's name, which the test puts in front; FailureCase holds the whole line
  // instead.
  std::string Line;
};

void PrintTo(const WrongCase& C, std::ostream* Out) { *Out << C.Name; }

class WrongArguments : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongArguments, NameTheArgumentThenWhereHelpIs) {
  Scratch S;
  std::vector<std::string> Arguments;
  for (const std::string& A : GetParam().Arguments) Arguments.push_back(InFolder(A, S.Dir));
  const ProcessResult R = Render(Arguments);
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_EQ(R.Output, "");
  EXPECT_EQ(R.Errors, "wirepose-render: " + InFolder(GetParam().Line, S.Dir) +
                          "\nTry 'wirepose-render --help' for more information.\n");
  EXPECT_TRUE(fs::is_empty(S.Dir));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WrongArguments,
    testing::Values(
        WrongCase{"UnknownOption", {"--colour", Sample, "@/a.png"}, "--colour: unknown option"},
        WrongCase{"KeyOutsideTheList",
                  {"--keys", "7+x", Sample, "@/a.png"},
                  "--keys: 'x' (character 3) is not a key the viewer takes"},
        WrongCase{"Escape",
                  {"--keys", "\x1b", Sample, "@/a.png"},
                  "--keys: code 27 (character 1) is not a key the viewer takes"},
        WrongCase{"Scale", {"--scale", "3", Sample, "@/a.png"}, "--scale 3: the scale is 1 or 2"},
        WrongCase{"NegativeFrames",
                  {"--frames", "-1", Sample, "@/a.png"},
                  "--frames -1: the frame count is a whole number from 0 to 2147483647"},
        WrongCase{"HugeFrames",
                  {"--frames", "2147483648", Sample, "@/a.png"},
                  "--frames 2147483648: the frame count is a whole number from 0 to 2147483647"},
        WrongCase{"SmallThumbnail",
                  {"--thumbnail", "15", Sample, "@/a.png"},
                  "--thumbnail 15: the size is from 16 to 1024"},
        WrongCase{"LargeThumbnail",
                  {"--thumbnail", "1025", Sample, "@/a.png"},
                  "--thumbnail 1025: the size is from 16 to 1024"},
        WrongCase{"NoValue", {Sample, "@/a.png", "--keys"}, "--keys: needs a value"},
        WrongCase{"NoFiles", {}, "IN: missing, and OUT too"},
        WrongCase{"NoOutput", {Sample}, "OUT: missing"},
        WrongCase{"EmptyInput", {"", "@/a.png"}, "IN: an empty name is not a file name"},
        WrongCase{"EmptyOutput", {Sample, ""}, "OUT: an empty name is not a file name"},
        WrongCase{
            "ThreeFiles", {Sample, "@/a.png", "@/b.png"}, "@/b.png: only IN and OUT are taken"},
        WrongCase{"OtherEnding", {Sample, "@/a.jpg"}, "@/a.jpg: OUT ends in .png or .gif, or is -"},
        WrongCase{"NoEnding", {Sample, "@/png"}, "@/png: OUT ends in .png or .gif, or is -"},
        WrongCase{"CapitalGifWithoutAnimate",
                  {Sample, "@/a.GIF"},
                  "@/a.GIF: a GIF is written with --animate"},
        WrongCase{
            "GifWithoutAnimate", {Sample, "@/a.gif"}, "@/a.gif: a GIF is written with --animate"},
        WrongCase{"AnimateToPng",
                  {"--animate", Sample, "@/a.png"},
                  "--animate: OUT must end in .gif, or be -"},
        WrongCase{"UnreadableView",
                  {"--view", "0080.0080.0080", Sample, "@/a.png"},
                  "--view 0080.0080.0080: not a view (19 groups of hex digits joined by dots)"},
        WrongCase{"ViewOfControlCharacters",
                  {"--view", "\x1b[2J", Sample, "@/a.png"},
                  "--view \\x1B[2J: not a view (19 groups of hex digits joined by dots)"},
        WrongCase{"ViewWithFit",
                  {"--fit", "--view", ViewText({}), Sample, "@/a.png"},
                  "--view: not with --fit"},
        WrongCase{
            "HelpWithOthers", {"--help", Sample, "@/a.png"}, "--help: not with other arguments"},
        WrongCase{"VersionWithOthers", {"-f", "--version"}, "--version: not with other arguments"},
        WrongCase{"AnimatedThumbnail",
                  {"--animate", "--thumbnail", "64", Sample, "@/a.gif"},
                  "--thumbnail: not with --animate"}),
    [](const testing::TestParamInfo<WrongCase>& Info) { return Info.param.Name; });

// - is refused when standard output is a terminal, and when standard input is one: nothing waits
// for a model to be typed.
TEST(Render, NeitherReadsNorWritesATerminal) {
  const int Master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  ASSERT_EQ(grantpt(Master), 0);
  ASSERT_EQ(unlockpt(Master), 0);
  const ProcessResult R = Render({Sample, "-"}, {.OutputPath = ptsname(Master)});
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_EQ(R.Errors.rfind("wirepose-render: -: standard output is a terminal", 0), 0u) << R.Errors;
  close(Master);
  Scratch S;
  const ProcessResult Typed = Render({"-", S / "typed.png"}, {.Terminal = true});
  EXPECT_EQ(Typed.Signal, 0);  // not killed for waiting
  EXPECT_EQ(Typed.ExitCode, 2);
  EXPECT_EQ(Typed.Errors,
            "wirepose-render: -: standard input is a terminal; a model file is not read from "
            "there\nTry 'wirepose-render --help' for more information.\n");
  EXPECT_TRUE(fs::is_empty(S.Dir));
}

// The picture's kind is told by its ending in either case.
TEST(Render, TheEndingTellsTheKindInEitherCase) {
  Scratch S;
  ASSERT_EQ(Render({Sample, S / "lower.png"}).ExitCode, 0);
  ASSERT_EQ(Render({Sample, S / "upper.PNG"}).ExitCode, 0);
  EXPECT_EQ(FileBytes(S / "upper.PNG"), FileBytes(S / "lower.png"));
  ASSERT_EQ(Render({"--animate", Sample, S / "lower.gif"}).ExitCode, 0);
  ASSERT_EQ(Render({"--animate", Sample, S / "upper.Gif"}).ExitCode, 0);
  EXPECT_EQ(FileBytes(S / "upper.Gif"), FileBytes(S / "lower.gif"));
}

TEST(Render, HelpAndVersion) {
  const ProcessResult Help = Render({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_EQ(Help.Output.rfind("Usage: wirepose-render [options] IN OUT\n", 0), 0u);
  const ProcessResult Version = Render({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  // PROJECT_VERSION is joined to its neighbours as adjacent literals, so the macro must expand to
  // a quoted string.
  EXPECT_EQ(Version.Output, "wirepose-render (Wirepose) " PROJECT_VERSION "\n");
  // A text that cannot be written is a failure, and says so.
  for (const char* Asked : {"--help", "--version"}) {
    const ProcessResult Full = Render({Asked}, {.OutputPath = "/dev/full"});
    EXPECT_EQ(Full.ExitCode, 1) << Asked;
    // The comparison stops before the byte count, which changes with the length of the text.
    EXPECT_EQ(
        Full.Errors.rfind("wirepose-render: standard output: writing failed at offset 0 of ", 0),
        0u)
        << Full.Errors;
    // The prefix check says nothing about what follows it, so counting line breaks is what holds
    // the message to one line.
    EXPECT_EQ(std::count(Full.Errors.begin(), Full.Errors.end(), '\n'), 1) << Full.Errors;
  }
}

}  // namespace
