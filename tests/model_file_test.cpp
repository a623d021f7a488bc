#include "model/model_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "model_shapes.h"
#include "platform/fatal_stop.h"
#include "process_runner.h"
#include "scratch_folder.h"

namespace {

struct LoadCase {
  const char* File;
  LoadOutcome Expected;
};

class LoadTable : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, GivesTheOutcome) {
  auto M = std::make_unique<Model>();
  EXPECT_EQ(LoadModel(*M, FixturePath(GetParam().File)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTable,
                         testing::Values(LoadCase{"triangle.mdl", LoadOutcome::Loaded},
                                         LoadCase{"empty.mdl", LoadOutcome::Invalid},
                                         LoadCase{"short_header.mdl", LoadOutcome::Invalid},
                                         LoadCase{"header_only.mdl", LoadOutcome::Loaded},
                                         LoadCase{"cut_texture_vertices.mdl", LoadOutcome::Invalid},
                                         LoadCase{"cut_triangles.mdl", LoadOutcome::Invalid},
                                         LoadCase{"cut_frame0.mdl", LoadOutcome::Invalid},
                                         LoadCase{"extra_frames.mdl", LoadOutcome::Loaded},
                                         LoadCase{"textured.mdl", LoadOutcome::Loaded},
                                         LoadCase{"missing_frames.mdl", LoadOutcome::Loaded},
                                         LoadCase{"full_tables.mdl", LoadOutcome::Loaded},
                                         LoadCase{"too_many.mdl", LoadOutcome::Invalid},
                                         LoadCase{"too_many_triangles.mdl", LoadOutcome::Invalid},
                                         LoadCase{"no_such_file.mdl", LoadOutcome::OpenFailed},
                                         LoadCase{".", LoadOutcome::OpenFailed}),
                         [](const auto& Info) {
                           std::string Name = Info.param.File;
                           for (char& C : Name) {
                             if (!isalnum(static_cast<unsigned char>(C))) C = '_';
                           }
                           return "n" + Name;
                         });

TEST(LoadModel, ReadsEveryBlockAtItsPosition) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("triangle.mdl")), LoadOutcome::Loaded);
  EXPECT_EQ(M->TextureVerticesPos, 76);
  EXPECT_EQ(M->TrianglesPos, 112);
  EXPECT_EQ(M->FramesPos, 128);
  EXPECT_EQ(M->FrameSize, 24);
  EXPECT_EQ(M->Header.Scale.Y, 1.0f);
  EXPECT_EQ(M->Header.Origin.Z, -128.0f);
  EXPECT_EQ(M->Header.NumFrames, 2);
  EXPECT_EQ(M->TextureVertices[2].Bytes[4], 2);  // s of the third texture vertex
  EXPECT_EQ(M->Triangles[0].Tag, 1);
  EXPECT_EQ(M->Triangles[0].Vertex, (std::array<int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(M->FrameVertices[1].Y, 200);
  EXPECT_EQ(M->FrameVertices[3].Y, 0);  // beyond NumVertices nothing is written
  EXPECT_EQ(M->CurrentFrame, 0);

  LoadFrame(*M, 1);  // vertices of frame 1 start at 164
  EXPECT_EQ(M->CurrentFrame, 1);
  EXPECT_EQ(M->FrameVertices[0].Y, 110);
  EXPECT_EQ(M->FrameVertices[1].Y, 210);
  LoadFrame(*M, 1);
  EXPECT_EQ(M->FrameVertices[1].Y, 210);
  CloseModel(*M);
}

TEST(LoadModel, SkipsTheTextures) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("textured.mdl")), LoadOutcome::Loaded);
  EXPECT_EQ(M->TextureVerticesPos, 144);
  EXPECT_EQ(M->FrameVertices[2].Z, 200);
}

TEST(LoadModel, ShortFilesKeepWhatArrived) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("short_header.mdl")), LoadOutcome::Invalid);
  EXPECT_EQ(M->Header.Origin.X, -128.0f);  // bytes 20..23 arrived
  EXPECT_EQ(M->Header.NumVertices, 0);     // bytes 60..63 did not
  EXPECT_EQ(M->FramesPos, 76);

  auto Cut = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*Cut, FixturePath("cut_frame0.mdl")), LoadOutcome::Invalid);
  EXPECT_EQ(Cut->FrameVertices[1].Y, 200);  // the whole second vertex and
  EXPECT_EQ(Cut->FrameVertices[2].X, 128);  // the first two bytes of the third
  EXPECT_EQ(Cut->FrameVertices[2].Y, 100);
  EXPECT_EQ(Cut->FrameVertices[2].Z, 0);
}

TEST(LoadModel, WrapsPositionsInThirtyTwoBits) {
  // A texture of 65536 x 65536 bytes: its size wraps to 4, so the blocks follow at 80.
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("wrapped_texture.mdl")), LoadOutcome::Loaded);
  EXPECT_EQ(M->TextureVerticesPos, 80);
  EXPECT_EQ(M->FrameVertices[1].Y, 200);
}

// The frame position wraps in 32 bits: frame 1 + 2^29 lies where frame 1 does (2^29 x 24 is
// 3 x 2^32), and is read from there.
TEST(LoadFrame, ThePositionWrapsInThirtyTwoBits) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("triangle.mdl")), LoadOutcome::Loaded);
  LoadFrame(*M, 1 + (1 << 29));
  EXPECT_EQ(M->CurrentFrame, 1 + (1 << 29));
  EXPECT_EQ(M->FrameVertices[1].Y, 210);  // frame 1's
  CloseModel(*M);
}

using LoadFrameDeathTest = testing::Test;

TEST(LoadFrameDeathTest, BeyondTheFileIsRuntimeError100) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("missing_frames.mdl")), LoadOutcome::Loaded);
  LoadFrame(*M, 1);
  // The line goes to standard output; the child sends that to the error stream for the check.
  const char* const Line = "^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}[.]\r\n$";
  EXPECT_EXIT((dup2(2, 1), LoadFrame(*M, 2)), testing::ExitedWithCode(100), Line);
  EXPECT_EXIT((dup2(2, 1), LoadFrame(*M, -100)), testing::ExitedWithCode(100),
              Line);  // negative position
}

// With a handler set (as the fuzz target sets one) the stop reaches it and the process goes on;
// the frame that failed is not made current.
TEST(LoadFrame, FatalStopReachesTheHandler) {
  struct Stopped {
    int ErrorNumber;
  };
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("missing_frames.mdl")), LoadOutcome::Loaded);
  SetFatalStopHandler([](int ErrorNumber) { throw Stopped{ErrorNumber}; });
  int Caught = 0;
  try {
    LoadFrame(*M, 2);
  } catch (const Stopped& Stop) {
    Caught = Stop.ErrorNumber;
  }
  SetFatalStopHandler(nullptr);
  EXPECT_EQ(Caught, 100);
  EXPECT_EQ(M->CurrentFrame, 0);
}

// The triangle's file cut inside the last vertex of its last frame (bytes 172 to 175), at each of
// its bytes: frame 0 still loads, frame 1 stops with 100 and does not become current.
TEST(LoadFrame, ACutInsideTheLastVertexStopsWith100) {
  struct Stopped {
    int ErrorNumber;
  };
  const Bytes Whole = ModelBytes(TriangleModel());
  ASSERT_EQ(Whole.size(), 176u);
  const ScratchFolder Folder;
  for (const size_t Size : {172u, 173u, 174u, 175u}) {
    const std::string Name = Folder / ("cut" + std::to_string(Size) + ".mdl");
    ASSERT_TRUE(
        WriteFile(Name, Bytes(Whole.begin(), Whole.begin() + static_cast<ptrdiff_t>(Size))));
    auto M = std::make_unique<Model>();
    ASSERT_EQ(LoadModel(*M, Name), LoadOutcome::Loaded) << Size;
    int Caught = 0;
    SetFatalStopHandler([](int ErrorNumber) { throw Stopped{ErrorNumber}; });
    try {
      LoadFrame(*M, 1);
    } catch (const Stopped& Stop) {
      Caught = Stop.ErrorNumber;
    }
    SetFatalStopHandler(nullptr);
    EXPECT_EQ(Caught, 100) << "cut at " << Size;
    EXPECT_EQ(M->CurrentFrame, 0) << "cut at " << Size;
    CloseModel(*M);
  }
}

TEST(LoadFrameDeathTest, FailedReadStopsWithTheSystemError) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("triangle.mdl")), LoadOutcome::Loaded);
  close(M->ModelFile.Fd);
  M->ModelFile.Fd = open(FIXTURE_DIR, O_RDONLY | O_DIRECTORY);  // reading a folder fails
  EXPECT_EXIT(LoadFrame(*M, 1), testing::ExitedWithCode(EISDIR), "");
}

}  // namespace
