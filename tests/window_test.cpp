// The viewer in a real window under an X server of the test's own: the picture it shows, and
// what the keys do to it. Expected pictures are computed here from the fixture's header and
// vertices, independently of the viewer's code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "scratch_folder.h"
#include "window_close.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 350;
constexpr int Grey = (49 << 2) | (49 >> 4);

struct Point {
  double X, Y;
};

// The picture.mdl fixture as a viewer in its first view shows it: screen x = 320 + s (y - cy)
// + shift sum, screen y = 175 - s (z - cz) + shift sum.
struct Expected {
  std::vector<Point> Points;
  std::vector<std::pair<int, int>> Edges;
};

// A whole file's bytes.
std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

float F32(const std::string& B, size_t At) {
  const auto Byte = [&B](size_t I) { return static_cast<uint32_t>(static_cast<uint8_t>(B[I])); };
  uint32_t U = Byte(At) | Byte(At + 1) << 8 | Byte(At + 2) << 16 | Byte(At + 3) << 24;
  float F;
  std::memcpy(&F, &U, 4);
  return F;
}
int32_t I32(const std::string& B, size_t At) {
  const float F = F32(B, At);
  int32_t I;
  std::memcpy(&I, &F, 4);
  return I;
}

// Frame Frame's picture, with the centre moved by Shift (packed units) and the scale by Zoom.
Expected PictureOf(int Frame, std::array<int, 3> Shift = {0, 0, 0}, double Zoom = 1.0) {
  const std::string B = FileBytes(FixturePath("picture.mdl"));
  const double Sy = F32(B, 12) * Zoom;
  const double Sz = F32(B, 16) * Zoom;
  const double ShiftSum =
      (F32(B, 8) * F32(B, 36) + F32(B, 12) * F32(B, 40) + F32(B, 16) * F32(B, 44)) * Zoom;
  const double Cy = -F32(B, 24) + Shift[1];
  const double Cz = -F32(B, 28) + Shift[2];
  const int32_t Vertices = I32(B, 60);
  const int32_t Triangles = I32(B, 64);
  const size_t TrianglesAt = 76 + 12 * static_cast<size_t>(Vertices);
  const size_t FrameAt = TrianglesAt + 16 * static_cast<size_t>(Triangles) +
                         static_cast<size_t>(Frame) * (12 + 4 * static_cast<size_t>(Vertices)) + 12;
  Expected E;
  for (int32_t V = 0; V < Vertices; ++V) {
    const auto* P = reinterpret_cast<const uint8_t*>(&B[FrameAt + 4 * static_cast<size_t>(V)]);
    E.Points.push_back({320 + Sy * (P[1] - Cy) + ShiftSum, 175 - Sz * (P[2] - Cz) + ShiftSum});
  }
  for (int32_t T = 0; T < Triangles; ++T) {
    for (int K = 0; K < 3; ++K) {
      E.Edges.push_back(
          {I32(B, TrianglesAt + 16 * static_cast<size_t>(T) + 4 + 4 * static_cast<size_t>(K)),
           I32(B, TrianglesAt + 16 * static_cast<size_t>(T) + 4 +
                      4 * static_cast<size_t>((K + 1) % 3))});
    }
  }
  return E;
}

// A grab of the window, one value per page pixel: true where it is grey.
struct Picture {
  std::vector<bool> Lit;
  int OtherColours = 0;  // pixels neither black nor the line grey
  bool At(int X, int Y) const { return Lit[static_cast<size_t>(Y * Width + X)]; }
  bool operator==(const Picture&) const = default;
};

double DistanceToSegment(Point P, Point A, Point B) {
  const double DX = B.X - A.X;
  const double DY = B.Y - A.Y;
  const double Length2 = DX * DX + DY * DY;
  const double T =
      Length2 == 0 ? 0 : std::clamp(((P.X - A.X) * DX + (P.Y - A.Y) * DY) / Length2, 0.0, 1.0);
  return std::hypot(P.X - (A.X + T * DX), P.Y - (A.Y + T * DY));
}

// The grab shows exactly the expected wireframe: every lit pixel lies on an edge, every edge is
// lit along its length, and every vertex is lit.
void ExpectShows(const Picture& P, const Expected& E) {
  EXPECT_EQ(P.OtherColours, 0);
  int Lit = 0;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      if (!P.At(X, Y)) continue;
      ++Lit;
      double Nearest = 1e9;
      for (const auto& [A, B] : E.Edges) {
        Nearest =
            std::min(Nearest, DistanceToSegment({double(X), double(Y)}, E.Points[A], E.Points[B]));
      }
      ASSERT_LE(Nearest, 1.0) << "stray pixel at " << X << "," << Y;
    }
  }
  EXPECT_GT(Lit, 0);
  for (const auto& [A, B] : E.Edges) {
    for (double T = 0; T <= 1.0; T += 1.0 / 64) {
      const Point Q = {E.Points[A].X + T * (E.Points[B].X - E.Points[A].X),
                       E.Points[A].Y + T * (E.Points[B].Y - E.Points[A].Y)};
      bool Near = false;
      for (int DY = -1; DY <= 1; ++DY) {
        for (int DX = -1; DX <= 1; ++DX) {
          const int X = static_cast<int>(std::lround(Q.X)) + DX;
          const int Y = static_cast<int>(std::lround(Q.Y)) + DY;
          Near |= X >= 0 && X < Width && Y >= 0 && Y < Height && P.At(X, Y);
        }
      }
      EXPECT_TRUE(Near) << "edge " << A << "-" << B << " unlit near " << Q.X << "," << Q.Y;
    }
  }
  for (const Point& V : E.Points) {
    EXPECT_TRUE(P.At(static_cast<int>(std::lround(V.X)), static_cast<int>(std::lround(V.Y))))
        << "vertex " << V.X << "," << V.Y;
  }
}

class Window : public testing::Test {
 protected:
  static inline Child Server;
  static inline std::string Display;
  static inline std::shared_ptr<void> Held;  // the suite's own connection to the server

  static inline int Scale = 2;  // screen pixels per page pixel

  static void SetUpTestSuite() { StartServer("1600x1000x24", 2); }

  // An X server with a screen of the given size, on which a window has Pixels per page pixel.
  // It must not reset when its last client leaves (during a reset it refuses new clients, and
  // the viewer would then find no display), so it runs with -noreset and the suite holds a
  // connection to it from the moment it takes clients until the suite ends.
  static void StartServer(const char* Screen, int Pixels) {
    Scale = Pixels;
    Server = StartProcess({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", Screen, "-nolisten",
                           "tcp", "-noreset"});
    std::string Number;
    char C = 0;
    while (read(Server.OutputFd, &C, 1) == 1 && C != '\n') Number += C;
    Display = ":" + Number;
    Held = HoldDisplay(Display, 10);
    ASSERT_NE(Held, nullptr) << "the X server " << Display << " takes no clients";
  }
  static void TearDownTestSuite() {
    Held.reset();
    kill(Server.Pid, SIGTERM);
    FinishProcess(Server, 10);
  }

  ProcessResult Tool(std::vector<std::string> Command) {
    return RunProcess(Command, {.Set = {"DISPLAY=" + Display}});
  }

  void Start(const std::string& File) { StartOn(FixturePath(File)); }

  void StartOn(const std::string& Path) { StartCommand({ViewerPath(), Path}); }

  // Starts Command, which shows its window itself or (with a Title) through a child.
  void StartCommand(const std::vector<std::string>& Command, const std::string& Title = "",
                    const std::vector<std::string>& Set = {}) {
    std::vector<std::string> Environment = Set;
    Environment.push_back("DISPLAY=" + Display);
    Viewer = StartProcess(Command,
                          {.Unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, .Set = Environment});
    ASSERT_EQ(write(Viewer.InputFd, "\n", 1), 1);
    for (int Try = 0; Try < 300 && WindowId.empty(); ++Try) {
      const ProcessResult Found =
          Tool({"/usr/bin/xdotool", "search", "--onlyvisible", Title.empty() ? "--pid" : "--name",
                Title.empty() ? std::to_string(Viewer.Pid) : Title});
      WindowId = Found.Output.substr(0, Found.Output.find('\n'));
      if (WindowId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(WindowId.empty()) << "no window";
    ASSERT_EQ(Tool({"/usr/bin/xdotool", "windowfocus", "--sync", WindowId}).ExitCode, 0);
    Settle();
  }

  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

  void Key(const std::string& Name) {
    ASSERT_EQ(Tool({"/usr/bin/xdotool", "key", Name}).ExitCode, 0);
    Settle();
  }

  // The window's pixels as ImageMagick grabs them: RGB bytes, row by row.
  struct Image {
    int W = 0, H = 0;
    std::string Rgb;
    const uint8_t* At(int X, int Y) const {
      return reinterpret_cast<const uint8_t*>(Rgb.data()) + (static_cast<size_t>(Y) * W + X) * 3;
    }
  };

  Image RawGrab() {
    const ProcessResult R = Tool({"/usr/bin/import", "-window", WindowId, "-depth", "8", "ppm:-"});
    // P6 header: magic, width, height, maximum, then the RGB bytes.
    std::istringstream Header(R.Output);
    std::string Magic;
    Image I;
    int Max = 0;
    Header >> Magic >> I.W >> I.H >> Max;
    EXPECT_EQ(Magic, "P6");
    const size_t Start = static_cast<size_t>(Header.tellg()) + 1;
    if (Magic != "P6" || R.Output.size() < Start + size_t(I.W) * I.H * 3) {
      ADD_FAILURE() << "grab failed";
      return {};
    }
    I.Rgb = R.Output.substr(Start, size_t(I.W) * I.H * 3);
    return I;
  }

  static bool IsGrey(const uint8_t* Px) { return Px[0] == Grey && Px[1] == Grey && Px[2] == Grey; }
  static bool IsBlack(const uint8_t* Px) { return Px[0] == 0 && Px[1] == 0 && Px[2] == 0; }

  // The grab of a window at its starting size, one value per page pixel.
  Picture Grab() {
    const Image I = RawGrab();
    Picture P;
    P.Lit.assign(static_cast<size_t>(Width * Height), false);
    EXPECT_EQ(I.W, Width * Scale);
    EXPECT_EQ(I.H, Height * Scale);
    if (I.W != Width * Scale || I.H != Height * Scale) return P;
    for (int Y = 0; Y < I.H; ++Y) {
      for (int X = 0; X < I.W; ++X) {
        const uint8_t* Px = I.At(X, Y);
        if (!IsGrey(Px) && !IsBlack(Px)) ++P.OtherColours;
        if (IsGrey(Px)) P.Lit[static_cast<size_t>((Y / Scale) * Width + X / Scale)] = true;
      }
    }
    return P;
  }

  ProcessResult Finish() { return FinishProcess(Viewer, 20); }

  // ESC ends the viewer with exit code 0.
  void EndWithEscape() {
    Key("Escape");
    EXPECT_EQ(Finish().ExitCode, 0);
  }

  // Whether the picture changes between two grabs a moment apart.
  bool PictureMoves() {
    const Picture Before = Grab();
    Settle();
    return !(Before == Grab());
  }

  // What a window manager sends when the user closes the window.
  void Close() { ASSERT_TRUE(SendWindowClose(Display, std::stoul(WindowId))); }

  Child Viewer;
  std::string WindowId;
};

TEST_F(Window, ShowsTheFirstFrameAndEndsOnEscape) {
  Start("picture.mdl");
  EXPECT_EQ(Tool({"/usr/bin/xdotool", "getwindowname", WindowId}).Output,
            "Wirepose - " + FixturePath("picture.mdl") + "\n");
  ExpectShows(Grab(), PictureOf(0));
  Key("Escape");
  const ProcessResult R = Finish();
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_NE(R.Output.find("Press ENTER to continue\r\n"), std::string::npos);
}

TEST_F(Window, ClosingTheWindowEndsLikeEscape) {
  Start("picture.mdl");
  Close();
  EXPECT_EQ(Finish().ExitCode, 0);
}

TEST_F(Window, AResizedWindowKeepsTheAspectWithBlackBars) {
  Start("picture.mdl");
  ASSERT_EQ(Tool({"/usr/bin/xdotool", "windowsize", WindowId, "900", "600"}).ExitCode, 0);
  Settle();
  const Image I = RawGrab();
  ASSERT_EQ(I.W, 900);
  ASSERT_EQ(I.H, 600);
  // The picture is 900 x 492 (640 : 350), centred: bars of 54 rows above and below.
  constexpr int Top = 54;
  constexpr int Tall = 492;
  int Lit = 0;
  for (int Y = 0; Y < I.H; ++Y) {
    for (int X = 0; X < I.W; ++X) {
      if (Y < Top || Y >= Top + Tall) {
        ASSERT_TRUE(IsBlack(I.At(X, Y))) << X << "," << Y;
      } else {
        Lit += IsGrey(I.At(X, Y));
      }
    }
  }
  EXPECT_GT(Lit, 0);
  for (const Point& V : PictureOf(0).Points) {  // each vertex where the scaled page puts it
    const int X = static_cast<int>(std::lround(V.X)) * 900 / Width;
    const int Y = Top + static_cast<int>(std::lround(V.Y)) * Tall / Height;
    bool Near = false;
    for (int DY = -1; DY <= 1; ++DY) {
      for (int DX = -1; DX <= 1; ++DX) Near |= IsGrey(I.At(X + DX, Y + DY));
    }
    EXPECT_TRUE(Near) << "vertex at " << X << "," << Y;
  }
  EndWithEscape();
}

// A picture standing still leaves the viewer asleep until input comes; a window unmapped and
// mapped again is then drawn whole at once, and the keys are still taken.
TEST_F(Window, AWindowAtRestIsDrawnAgainAndTakesKeys) {
  Start("picture.mdl");
  Settle();
  ASSERT_EQ(Tool({"/usr/bin/xdotool", "windowunmap", "--sync", WindowId}).ExitCode, 0);
  ASSERT_EQ(Tool({"/usr/bin/xdotool", "windowmap", "--sync", WindowId}).ExitCode, 0);
  Settle();
  ExpectShows(Grab(), PictureOf(0));
  Key("space");
  ExpectShows(Grab(), PictureOf(1));
  EndWithEscape();
}

// Processor seconds the process has used so far.
double CpuSeconds(int Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Field;
  for (int I = 0; I < 13; ++I) Stat >> Field;  // up to the user time, past a name without blanks
  long User = 0, System = 0;
  Stat >> User >> System;
  return static_cast<double>(User + System) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(Window, TurningIsPacedToTheRefresh) {
  Start("sample.mdl");
  Key("7");
  const double Before = CpuSeconds(Viewer.Pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double Used = CpuSeconds(Viewer.Pid) - Before;
  EXPECT_LT(Used, 1.0) << "an unpaced loop keeps a whole core busy";
  EndWithEscape();
}

// A desktop that cannot hold 1280 x 700 gets the window at one screen pixel per page pixel.
class SmallDesktop : public Window {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24", 1); }
};

TEST_F(SmallDesktop, ShowsTheFirstFrameAtSinglePixels) {
  Start("picture.mdl");
  ExpectShows(Grab(), PictureOf(0));
  EndWithEscape();
}

// An X server of 30 bits of colour, whose own visual SDL cannot draw into: the window shows the
// pictures as on any other.
class DeepColour : public Window {
 protected:
  static void SetUpTestSuite() { StartServer("1600x1000x30", 2); }
};

TEST_F(DeepColour, ShowsTheFramesAsOnAnyServer) {
  Start("picture.mdl");
  ExpectShows(Grab(), PictureOf(0));
  Key("space");
  ExpectShows(Grab(), PictureOf(1));
  EndWithEscape();
}

// Drag-and-drop messages are no concern of the viewer's, whatever they name: a source that is
// gone, or an atom that does not exist. It goes on, and its keys still act.
TEST_F(Window, DragAndDropMessagesLeaveTheViewerRunning) {
  struct Case {
    const char* What;
    const char* Type;
    std::array<long, 4> Data;  // after the source window
  };
  constexpr long Version5 = 5L << 24;
  constexpr long NoSuchAtom = 0x1FFFFFF0;
  const Case Cases[] = {
      {"an enter whose types are listed on a source that is gone", "XdndEnter", {Version5 | 1}},
      {"a position from a source that is gone", "XdndPosition", {0, 10L << 16 | 10}},
      {"an enter naming an atom that does not exist", "XdndEnter", {Version5, NoSuchAtom}},
  };
  Start("picture.mdl");
  int Frame = 0;
  for (const Case& C : Cases) {
    ASSERT_TRUE(SendDragMessage(Display, std::stoul(WindowId), C.Type, C.Data));
    Settle();
    ASSERT_EQ(waitpid(Viewer.Pid, nullptr, WNOHANG), 0) << "the viewer ended on " << C.What;
    Key("space");
    Frame = 1 - Frame;
    ExpectShows(Grab(), PictureOf(Frame));
  }
  EndWithEscape();
}

TEST_F(Window, SpaceAndBackslashStepThroughTheFrames) {
  Start("picture.mdl");
  Key("space");
  ExpectShows(Grab(), PictureOf(1));
  Key("space");  // from the last frame back to the first
  ExpectShows(Grab(), PictureOf(0));
  Key("backslash");  // from the first to the last
  ExpectShows(Grab(), PictureOf(1));
  Key("bar");
  ExpectShows(Grab(), PictureOf(0));
  EndWithEscape();
}

// A file of the later layout, its two frames in a group, converted and shown: the same pictures
// as the same model written in the viewer's layout, frame by frame.
TEST_F(Window, AConvertedFileShowsAsTheViewersLayoutDoes) {
  const ScratchFolder Folder;
  const std::string Converted = Folder / "picture.mdl";
  ASSERT_EQ(RunProcess({ConverterPath(), FixturePath("later_picture.mdl"), Converted}).ExitCode, 0);
  const auto Frames = [this](const std::string& Path) {
    StartOn(Path);
    std::vector<Picture> Shown = {Grab()};
    Key("space");
    Shown.push_back(Grab());
    EndWithEscape();
    WindowId.clear();
    return Shown;
  };
  const std::vector<Picture> FromConverted = Frames(Converted);
  const std::vector<Picture> Direct = Frames(FixturePath("picture.mdl"));
  ExpectShows(FromConverted[0], PictureOf(0));
  ExpectShows(FromConverted[1], PictureOf(1));
  EXPECT_TRUE(FromConverted[0] == Direct[0]);
  EXPECT_TRUE(FromConverted[1] == Direct[1]);
}

// wirepose-open on a file of the later layout: the converted copy's pictures, under a title that
// names the file as the user did, not the temporary copy; ESC ends it, and the copy is gone.
TEST_F(Window, WireposeOpenShowsALaterFileUnderItsOwnName) {
  const ScratchFolder Folder;
  const std::string Temp = Folder / "temp";
  std::filesystem::create_directory(Temp);
  const std::string Mine = Folder / "my picture.mdl";
  std::filesystem::copy_file(FixturePath("later_picture.mdl"), Mine);
  StartCommand({OPEN_PATH, Mine}, "^Wirepose - my picture\\.mdl$", {"TMPDIR=" + Temp});
  EXPECT_EQ(Tool({"/usr/bin/xdotool", "getwindowname", WindowId}).Output,
            "Wirepose - my picture.mdl\n");
  ExpectShows(Grab(), PictureOf(0));
  Key("space");
  ExpectShows(Grab(), PictureOf(1));
  EndWithEscape();
  EXPECT_TRUE(std::filesystem::is_empty(Temp));
}

// How wirepose-open ends in the terminal that a desktop opens for it: with --hold-on-error a run
// that ends with an error asks for ENTER and waits for it, so the message stays on the screen;
// one that ends well or by a signal closes at once, as every run does without the flag.
TEST_F(Window, WireposeOpenHoldsOnlyARunThatEndsWithAnError) {
  const ScratchFolder Made;
  const std::string Folder = Made.Path();
  const auto Put = [&](const std::string& Name, std::string Bytes) {
    std::ofstream(Folder + "/" + Name, std::ios::binary) << Bytes;
    return Folder + "/" + Name;
  };
  const std::string Later = [&] {
    std::ifstream In(FixturePath("later_picture.mdl"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }();
  std::string Refused = Later;  // triangle 0 names vertex 9 of 4: the converter refuses it
  Refused[136] = 9;
  const std::string Hold = "wirepose-open: press ENTER to close";
  enum class End { Itself, Escape, Signal };
  struct Case {
    const char* What;
    std::string File;
    bool Holding;
    End Ends;
    int ExitCode;  // or the signal that ends it
    std::string Says;
  };
  const std::vector<Case> Cases = {
      {"random bytes", Put("random.mdl", "\x13\x99 bytes"), true, End::Itself, 3,
       "MDL file is invalid"},
      {"random bytes", Put("random.mdl", "\x13\x99 bytes"), false, End::Itself, 3,
       "MDL file is invalid"},
      {"a later file the converter refuses", Put("refused.mdl", Refused), true, End::Itself, 1,
       "names vertex 9 at offset 136"},
      {"a later file the converter refuses", Put("refused.mdl", Refused), false, End::Itself, 1,
       "names vertex 9 at offset 136"},
      {"a converted file ended with ESC", Put("later.mdl", Later), true, End::Escape, 0, ""},
      {"a converted file ended with ESC", Put("later.mdl", Later), false, End::Escape, 0, ""},
      {"a signal at the report", Put("later.mdl", Later), true, End::Signal, SIGTERM, ""},
  };
  for (const Case& C : Cases) {
    const std::string What = std::string(C.What) + (C.Holding ? ", holding" : "");
    std::vector<std::string> Command = {OPEN_PATH};
    if (C.Holding) Command.push_back("--hold-on-error");
    Command.push_back(C.File);
    Child Run = StartProcess(Command, {.Unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                       .Set = {"DISPLAY=" + Display, "TMPDIR=" + Folder},
                                       .Terminal = true});
    std::string Seen;
    const auto SeeUntil = [&](const std::string& Text) {
      for (int Try = 0; Try < 200 && Seen.find(Text) == std::string::npos; ++Try) {
        pollfd P = {Run.OutputFd, POLLIN, 0};
        char Buffer[4096];
        if (poll(&P, 1, 50) == 1) {
          const ssize_t Got = read(Run.OutputFd, Buffer, sizeof Buffer);
          if (Got <= 0) break;
          Seen.append(Buffer, static_cast<size_t>(Got));
        }
      }
      return Seen.find(Text) != std::string::npos;
    };
    if (C.Ends == End::Signal) {
      ASSERT_TRUE(SeeUntil("Press ENTER to continue")) << What << ": " << Seen;
      kill(Run.Pid, C.ExitCode);
    } else if (C.Ends == End::Escape) {
      ASSERT_TRUE(SeeUntil("Press ENTER to continue")) << What << ": " << Seen;
      ASSERT_EQ(write(Run.InputFd, "\n", 1), 1);
      WindowId.clear();
      for (int Try = 0; Try < 300 && WindowId.empty(); ++Try) {
        const ProcessResult Found =
            Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Wirepose - later"});
        WindowId = Found.Output.substr(0, Found.Output.find('\n'));
        if (WindowId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_FALSE(WindowId.empty()) << What << ": no window";
      ASSERT_EQ(Tool({"/usr/bin/xdotool", "windowfocus", "--sync", WindowId}).ExitCode, 0);
      Settle();
      Key("Escape");
    }
    if (C.Holding && C.Ends == End::Itself) {
      // It asks, then waits: still there a while later, until ENTER comes.
      EXPECT_TRUE(SeeUntil(Hold)) << What << ": " << Seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(waitpid(Run.Pid, nullptr, WNOHANG), 0) << What << ": it did not wait";
      ASSERT_EQ(write(Run.InputFd, "\n", 1), 1);
    }
    // Nothing more is typed: a run that waited now would hang until the time runs out.
    const ProcessResult R = FinishProcess(Run, 10);
    Seen += R.Output;
    EXPECT_NE(Seen.find(C.Says), std::string::npos) << What << ": " << Seen;
    EXPECT_EQ(Seen.find(Hold) != std::string::npos, C.Holding && C.Ends == End::Itself)
        << What << ": " << Seen;
    if (C.Ends == End::Signal) {
      EXPECT_EQ(R.Signal, C.ExitCode) << What;
    } else {
      EXPECT_EQ(R.ExitCode, C.ExitCode) << What << ": " << Seen;
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), {}), 3)
      << "a temporary folder is left";
}

// The frame keys on layouts that type backslash and bar with AltGr (German: AltGr+ss and AltGr+<;
// French: AltGr+8 and AltGr+6), beside the US layout, where they are keys of their own; xdotool
// types each character as the layout makes it. The US layout is set again at the end.
TEST_F(Window, FrameKeysOnGermanAndFrenchLayouts) {
  for (const char* Layout : {"de", "fr", "us"}) {
    ASSERT_EQ(Tool({"/usr/bin/setxkbmap", Layout}).ExitCode, 0);
    Start("picture.mdl");
    Key("backslash");
    ExpectShows(Grab(), PictureOf(1));
    Key("bar");
    ExpectShows(Grab(), PictureOf(0));
    Key("space");
    ExpectShows(Grab(), PictureOf(1));
    EndWithEscape();
    WindowId.clear();
  }
}

// Ctrl+Enter and Alt+Enter are not ENTER (no freeze), and Alt+Esc is not ESC.
TEST_F(Window, CtrlAndAltCombinationsAreNotThePlainKeys) {
  Start("picture.mdl");
  Key("7");
  Key("ctrl+Return");
  Key("alt+Return");
  EXPECT_TRUE(PictureMoves());
  Key("alt+Escape");
  EXPECT_TRUE(PictureMoves());
  EndWithEscape();
}

// SIGTERM ends the viewer as the signal does, not as ESC.
TEST_F(Window, SigtermEndsTheViewerAsTheSignalDoes) {
  Start("picture.mdl");
  kill(Viewer.Pid, SIGTERM);
  const ProcessResult R = Finish();
  EXPECT_EQ(R.Signal, SIGTERM);
  EXPECT_EQ(R.ExitCode, -1);
}

// A file name that is not UTF-8 (legal here) shows in the title with each byte that begins no
// well-formed character as U+FFFD and the rest as it is, and costs nothing: the viewer ends
// cleanly (under the sanitizers a leak would fail it).
TEST_F(Window, ANameThatIsNotUtf8ShowsInTheTitle) {
  const ScratchFolder Folder;
  const std::string Name = Folder / "wirepose-\xc3\xa9\xff\xc3(\xe1\x41\x41-title.mdl";
  std::filesystem::copy_file(FixturePath("picture.mdl"), Name);
  StartOn(Name);
  const std::string Title = Tool({"/usr/bin/xdotool", "getwindowname", WindowId}).Output;
  const std::string Replaced = "\xef\xbf\xbd";  // U+FFFD
  EXPECT_EQ(Title, "Wirepose - " + Folder.Path() + "/wirepose-\xc3\xa9" + Replaced + Replaced +
                       "(" + Replaced + "AA-title.mdl\n");
  EndWithEscape();
}

TEST_F(Window, CursorAndPageKeysMoveThePicture) {
  Start("picture.mdl");
  Key("Left");  // the centre moves 10 along packed Y: the picture 15 pixels left
  ExpectShows(Grab(), PictureOf(0, {0, 10, 0}));
  Key("Next");  // PgDn: 10 along packed Z, the picture moves down
  ExpectShows(Grab(), PictureOf(0, {0, 10, 10}));
  Key("Right");
  Key("Right");
  Key("Prior");
  Key("Prior");
  ExpectShows(Grab(), PictureOf(0, {0, -10, -10}));
  Key("Up");  // along packed X, the depth of the first view: nothing visible moves
  ExpectShows(Grab(), PictureOf(0, {0, -10, -10}));
  EndWithEscape();
}

TEST_F(Window, PlusZoomsAboutTheScreenCentre) {
  Start("picture.mdl");
  Key("plus");
  ExpectShows(Grab(), PictureOf(0, {0, 0, 0}, 1.11));
  EndWithEscape();
}

TEST_F(Window, SevenTurnsAndFiveFreezes) {
  Start("picture.mdl");
  Key("7");
  EXPECT_TRUE(PictureMoves());
  Key("5");
  EXPECT_FALSE(PictureMoves());
  EndWithEscape();
}

TEST_F(Window, KeypadMovesWithNumLockOffAndTurnsWithItOn) {
  Start("picture.mdl");
  Key("KP_Left");  // NumLock off: the keypad's Left
  ExpectShows(Grab(), PictureOf(0, {0, 10, 0}));
  Key("KP_Up");  // NumLock off: Up, along the depth
  ExpectShows(Grab(), PictureOf(0, {0, 10, 0}));
  Key("KP_8");  // the server turns NumLock on around it: the digit 8 turns the picture
  EXPECT_TRUE(PictureMoves());
  EndWithEscape();
}

// The report's prompt, then "Runtime error 100 at XXXX:XXXX." with upper-case hex digits.
void ExpectRuntimeError100(const ProcessResult& R) {
  EXPECT_EQ(R.ExitCode, 100);
  const std::string Prompt = "Press ENTER to continue\r\n";
  const std::string Line = "Runtime error 100 at XXXX:XXXX.\r\n";
  ASSERT_GE(R.Output.size(), Prompt.size() + Line.size());
  const std::string Tail = R.Output.substr(R.Output.size() - Prompt.size() - Line.size());
  EXPECT_EQ(Tail.substr(0, Prompt.size()), Prompt);
  for (size_t I = 0; I < Line.size(); ++I) {
    const char Got = Tail[Prompt.size() + I];
    if (Line[I] == 'X') {
      EXPECT_TRUE(std::isdigit(Got) || (Got >= 'A' && Got <= 'F')) << R.Output;
    } else {
      EXPECT_EQ(Got, Line[I]) << R.Output;
    }
  }
}

TEST_F(Window, AMissingFrameIsRuntimeError100) {
  Start("missing_frames.mdl");  // promises four frames and holds two
  Key("space");
  Key("space");
  ExpectRuntimeError100(Finish());
}

TEST_F(Window, CtrlBreakEndsWithCaretC) {
  Start("picture.mdl");
  Key("ctrl+Pause");
  const ProcessResult R = Finish();
  EXPECT_EQ(R.ExitCode, 255);
  EXPECT_TRUE(R.Output.ends_with("Press ENTER to continue\r\n^C\r\n")) << R.Output;
}

// Files and key storms no sane user makes: the viewer goes on running, prints nothing after its
// prompt, and ends on ESC with exit code 0.
struct HostileCase {
  const char* Name;
  const char* Fixture;
  std::vector<std::string> Keys;  // xdotool key arguments, sent at once
  int TurnSeconds = 0;            // left turning this long before ESC
};

void PrintTo(const HostileCase& C, std::ostream* Out) { *Out << C.Fixture; }

const std::vector<std::string> FrameKeys = {"space", "space", "space", "backslash", "bar"};
const std::vector<std::string> ViewKeys = {"KP_7", "KP_2",  "KP_6",        "KP_Add", "Up",
                                           "Left", "Prior", "KP_Subtract", "space"};

// Key storms faster than one key a frame: the 15-key buffer overflows and drops the rest.
std::vector<std::string> Storm(const char* Count, std::vector<std::string> Keys) {
  Keys.insert(Keys.begin(), {"--delay", "0", "--repeat", Count});
  return Keys;
}

class HostileInput : public Window, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, GoesOnRunningAndEndsOnEscape) {
  const HostileCase& C = GetParam();
  Start(C.Fixture);
  std::vector<std::string> Command = {"/usr/bin/xdotool", "key"};
  Command.insert(Command.end(), C.Keys.begin(), C.Keys.end());
  ASSERT_EQ(Tool(Command).ExitCode, 0);
  std::this_thread::sleep_for(std::chrono::seconds(C.TurnSeconds));
  Settle();
  EXPECT_EQ(waitpid(Viewer.Pid, nullptr, WNOHANG), 0) << "the viewer ended";
  EXPECT_EQ(Grab().OtherColours, 0);
  Key("Escape");
  const ProcessResult R = Finish();
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_TRUE(R.Output.ends_with("Press ENTER to continue\r\n")) << R.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileInput,
    testing::Values(HostileCase{"NaNScale", "nan_scale.mdl", ViewKeys},
                    HostileCase{"InfiniteScale", "infinite_scale.mdl", ViewKeys},
                    HostileCase{"HugeScale", "huge_scale.mdl", ViewKeys},
                    HostileCase{"NaNOrigin", "nan_origin.mdl", ViewKeys},
                    HostileCase{"InfiniteOrigin", "infinite_origin.mdl", ViewKeys},
                    HostileCase{"NaNOffset", "nan_offset.mdl", ViewKeys},
                    HostileCase{"InfiniteOffset", "infinite_offset.mdl", ViewKeys},
                    HostileCase{"NegativeCounts", "negative_counts.mdl", FrameKeys},
                    HostileCase{"IndicesOutOfRange", "bad_indices.mdl", ViewKeys},
                    HostileCase{"NoFrames", "no_frames.mdl", FrameKeys},
                    HostileCase{"NegativeFrames", "negative_frames.mdl", FrameKeys},
                    HostileCase{"ZoomInStorm", "sphere.mdl", Storm("2000", {"KP_Add"})},
                    HostileCase{"ZoomOutStorm", "sphere.mdl", Storm("2000", {"KP_Subtract"})},
                    HostileCase{"SpinStorm", "sample.mdl", Storm("200", {"KP_7", "KP_2", "KP_6"}),
                                5}),
    [](const testing::TestParamInfo<HostileCase>& Info) { return Info.param.Name; });

// Another program cuts the file short after the load: the next frame is Runtime error 100.
TEST_F(Window, AFileCutAfterTheLoadIsRuntimeError100) {
  const ScratchFolder Folder;
  const std::string Path = Folder / "cut.mdl";
  const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(Fd, 0);
  const std::string Bytes = FileBytes(FixturePath("triangle.mdl"));
  ASSERT_EQ(write(Fd, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  StartOn(Path);
  ASSERT_EQ(ftruncate(Fd, 150), 0);  // frame 1 starts at byte 152
  Key("space");
  ExpectRuntimeError100(Finish());
  close(Fd);
}

// A viewing session under valgrind's memcheck: no invalid access and no leak, in the viewer or in
// any process it forks (libdbus forks one to look for a session bus).
TEST_F(Window, AViewingSessionRunsCleanUnderMemcheck) {
#ifdef WIREPOSE_SANITIZED
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#endif
  const ScratchFolder Folder;
  const std::string Logs = Folder / "memcheck.%p.log";
  StartCommand({"/usr/bin/valgrind", "--error-exitcode=99", "--leak-check=full",
                "--errors-for-leak-kinds=definite,possible",
                "--suppressions=" MEMCHECK_SUPPRESSIONS, "--log-file=" + Logs, MEMCHECK_VIEWER_PATH,
                FixturePath("sample.mdl")});
  ASSERT_EQ(Tool({"/usr/bin/xdotool",
                  "key",
                  "--delay",
                  "150",
                  "KP_7",
                  "KP_2",
                  "KP_6",
                  "plus",
                  "plus",
                  "minus",
                  "Up",
                  "Down",
                  "Left",
                  "Right",
                  "Prior",
                  "Next",
                  "space",
                  "space",
                  "space",
                  "backslash",
                  "bar",
                  "KP_9",
                  "KP_8",
                  "KP_4",
                  "KP_5",
                  "Home",
                  "End",
                  "minus",
                  "Return",
                  "space",
                  "a",
                  "F1",
                  "KP_7",
                  "KP_7"})
                .ExitCode,
            0);
  Settle();
  EXPECT_TRUE(PictureMoves());
  Key("Escape");
  const ProcessResult R = FinishProcess(Viewer, 60);
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  for (const auto& Log : std::filesystem::directory_iterator(Folder.Dir)) {
    const std::string Text = FileBytes(Log.path());
    EXPECT_NE(Text.find("ERROR SUMMARY: 0 errors"), std::string::npos) << Text;
  }
}

// A viewer on an X server of its own, for the tests that take the server or the window away.
class LoneServer : public testing::Test {
 protected:
  // Starts an X server (with further arguments) and returns its display, once it takes clients.
  std::string StartServer(std::vector<std::string> Extra = {}) {
    std::vector<std::string> Command = {"/usr/bin/Xvfb", "-displayfd", "1",   "-screen", "0",
                                        "1600x1000x24",  "-nolisten",  "tcp", "-noreset"};
    Command.insert(Command.end(), Extra.begin(), Extra.end());
    Server = StartProcess(Command);
    std::string Number;
    char C = 0;
    while (read(Server.OutputFd, &C, 1) == 1 && C != '\n') Number += C;
    return ":" + Number;
  }
  // Starts the viewer on the picture and waits for its window.
  void StartViewer(const std::string& Display) {
    Viewer = StartProcess({ViewerPath(), FixturePath("picture.mdl")},
                          {.Unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                           .Set = {"DISPLAY=" + Display},
                           .CaptureErrors = true});
    ASSERT_EQ(write(Viewer.InputFd, "\n", 1), 1);
    for (int Try = 0; Try < 300 && WindowId.empty(); ++Try) {
      const ProcessResult Found = RunProcess(
          {"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(Viewer.Pid)},
          {.Set = {"DISPLAY=" + Display}});
      WindowId = Found.Output.substr(0, Found.Output.find('\n'));
      if (WindowId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(WindowId.empty()) << "no window";
  }
  void TearDown() override {
    kill(Server.Pid, SIGKILL);
    FinishProcess(Server, 5);
  }
  Child Server;
  Child Viewer;
  std::string WindowId;
};

// The X server going away under a turning viewer ends it within a second, every time, with
// exit code 4 and nothing from Xlib on standard error. The race is timing-dependent: eight runs.
TEST_F(LoneServer, ALostDisplayEndsTheViewerAtOnce) {
  for (int Run = 0; Run < 8; ++Run) {
    const std::string Display = StartServer();
    StartViewer(Display);
    ASSERT_EQ(
        RunProcess({"/usr/bin/xdotool", "key", "7", "2"}, {.Set = {"DISPLAY=" + Display}}).ExitCode,
        0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * Run));
    kill(Server.Pid, SIGKILL);
    const auto Killed = std::chrono::steady_clock::now();
    const ProcessResult R = FinishProcess(Viewer, 5);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Killed).count();
    EXPECT_EQ(R.ExitCode, 4) << "run " << Run;
    EXPECT_EQ(R.Errors, "") << "run " << Run;
    EXPECT_LT(Seconds, 1.0) << "run " << Run;
    FinishProcess(Server, 5);
    WindowId.clear();
  }
}

// Another client destroying the viewer's window ends it the same way.
TEST_F(LoneServer, AWindowDestroyedFromOutsideEndsTheViewer) {
  const std::string Display = StartServer();
  StartViewer(Display);
  ASSERT_TRUE(DestroyWindowFromOutside(Display, std::stoul(WindowId)));
  const ProcessResult R = FinishProcess(Viewer, 5);
  EXPECT_EQ(R.ExitCode, 4);
  EXPECT_EQ(R.Errors, "");
}

// An X server that refuses the viewer (it asks for a cookie the viewer does not have): the
// console line, and nothing from Xlib on standard error.
TEST_F(LoneServer, AnXServerThatRefusesGivesTheConsoleLineOnly) {
  // An authority file with one cookie for every display: family "wild", no address or number.
  const ScratchFolder Folder;
  const std::string Auth = Folder / "xauth";
  {
    std::ofstream Out(Auth, std::ios::binary);
    const auto Field = [&Out](const std::string& Bytes) {
      Out.put(static_cast<char>(Bytes.size() >> 8)).put(static_cast<char>(Bytes.size() & 0xFF));
      Out << Bytes;
    };
    Out.put(static_cast<char>(0xFF)).put(static_cast<char>(0xFF));
    Field("");
    Field("");
    Field("MIT-MAGIC-COOKIE-1");
    Field(std::string(16, 'w'));
  }
  const std::string Display = StartServer({"-auth", Auth});
  Viewer = StartProcess({ViewerPath(), FixturePath("picture.mdl")},
                        {.Input = "\n",
                         .Unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                         .Set = {"DISPLAY=" + Display, "XAUTHORITY=/nonexistent"},
                         .CaptureErrors = true});
  const ProcessResult R = FinishProcess(Viewer, 10);
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_TRUE(R.Output.ends_with("Graphics mode not supportedGraphics error (9)\r\n")) << R.Output;
  EXPECT_EQ(R.Errors, "");
}

}  // namespace

// wirepose-render's picture at scale 2 is the viewer's window after the same keys, pixel for
// pixel. The keys turn nothing, so the picture does not hang on how many frames the window drew
// between them.
namespace {

struct RenderedCase {
  const char* Name;
  const char* Fixture;
  std::string Keys;                // as wirepose-render takes them
  std::vector<std::string> Typed;  // the same keys as xdotool types them
};

void PrintTo(const RenderedCase& C, std::ostream* Out) { *Out << C.Name; }

// A desktop's window after the keys, against wirepose-render's picture at the window's scale.
template <typename Desktop>
class Rendered : public Desktop {
 protected:
  void ExpectWindowIsRendered(const RenderedCase& C, int Scale) {
    const ScratchFolder Folder;
    const std::string Out = Folder / "picture.png";
    const ProcessResult Rendered = RunProcess({RENDER_PATH, "--keys", C.Keys, "--scale",
                                               std::to_string(Scale), FixturePath(C.Fixture), Out});
    ASSERT_EQ(Rendered.ExitCode, 0);
    png_image Png = {};
    Png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&Png, Out.c_str()), 0) << Png.message;
    Png.format = PNG_FORMAT_RGB;
    std::string Pixels(PNG_IMAGE_SIZE(Png), '\0');
    ASSERT_NE(png_image_finish_read(&Png, nullptr, Pixels.data(), 0, nullptr), 0) << Png.message;

    this->Start(C.Fixture);
    for (const std::string& Name : C.Typed) this->Key(Name);
    const typename Desktop::Image Grabbed = this->RawGrab();
    this->EndWithEscape();
    ASSERT_EQ(Grabbed.W, static_cast<int>(Png.width));
    ASSERT_EQ(Grabbed.H, static_cast<int>(Png.height));
    EXPECT_TRUE(Grabbed.Rgb == Pixels);
  }
};

class RenderedPicture : public Rendered<Window>,
                        public testing::WithParamInterface<RenderedCase> {};

TEST_P(RenderedPicture, IsTheWindowPixelForPixel) { ExpectWindowIsRendered(GetParam(), 2); }

INSTANTIATE_TEST_SUITE_P(
    Keys, RenderedPicture,
    testing::Values(
        RenderedCase{"TheSample", "sample.mdl", "", {}},
        RenderedCase{"Zooming", "sample.mdl", "++-", {"plus", "plus", "minus"}},
        RenderedCase{"Shifting", "sample.mdl", "KmIqHp", {"K", "Right", "I", "Next", "H", "Down"}},
        RenderedCase{"FramesBothWays",
                     "picture.mdl",
                     "  \\ \\",
                     {"space", "space", "backslash", "space", "backslash"}},
        RenderedCase{"Hostile", "bad_indices.mdl", "-k ", {"minus", "Left", "space"}}),
    [](const testing::TestParamInfo<RenderedCase>& Info) { return Info.param.Name; });

// At single pixels on a small desktop, where the page is expanded one to one: a picture that
// each key changes shows whole in the window's grab, the last row of every changed part
// included, since only the changed parts are handed to the X server.
class RenderedAtSinglePixels : public Rendered<SmallDesktop>,
                               public testing::WithParamInterface<RenderedCase> {};

TEST_P(RenderedAtSinglePixels, IsTheWindowPixelForPixel) { ExpectWindowIsRendered(GetParam(), 1); }

INSTANTIATE_TEST_SUITE_P(
    Keys, RenderedAtSinglePixels,
    testing::Values(RenderedCase{"Zooming", "sample.mdl", "+-+", {"plus", "minus", "plus"}},
                    RenderedCase{"OneFrameOn", "picture.mdl", " ", {"space"}},
                    RenderedCase{"Shifting", "sample.mdl", "Kp", {"K", "Down"}}),
    [](const testing::TestParamInfo<RenderedCase>& Info) { return Info.param.Name; });

}  // namespace
