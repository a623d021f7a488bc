// wirepose-render under the fewest descriptors it can work with: the standard streams, the
// model's and the picture's. A model read through a copy in memory (a later-layout file converted,
// or any model from standard input) costs no more, since the copy goes once the reader holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

// Descriptors 0 to 4 only: the standard streams and two more, the ones a test runner may have
// left open closed first.
TEST(Descriptors, AModelCopiedIntoMemoryCostsNoneOnceLoaded) {
  struct Case {
    const char* What;
    std::string In;     // the argument, "-" for standard input
    std::string Bytes;  // standard input
  };
  const std::vector<uint8_t> Later = FileBytes(FixturePath("later_sample.mdl"));
  const std::vector<uint8_t> Viewers = FileBytes(FixturePath("sample.mdl"));
  const ScratchFolder S;
  for (const Case& C :
       {Case{"a later-layout file by name", FixturePath("later_sample.mdl"), ""},
        Case{"a later-layout file on standard input", "-", std::string(Later.begin(), Later.end())},
        Case{"a viewer's file on standard input", "-",
             std::string(Viewers.begin(), Viewers.end())}}) {
    const ProcessResult Free =
        Render({"-f", "--keys", "7 +", C.In, S / "free.png"}, {.Input = C.Bytes});
    ASSERT_EQ(Free.ExitCode, 0) << C.What << ": " << Free.Errors;
    const ProcessResult Limited =
        RunProcess({"/bin/sh", "-c", "exec 3>&- 4>&-; ulimit -n 5; exec \"$0\" \"$@\"", RENDER_PATH,
                    "-f", "--keys", "7 +", C.In, S / "limited.png"},
                   {.Input = C.Bytes, .CaptureErrors = true});
    EXPECT_EQ(Limited.ExitCode, 0) << C.What;
    EXPECT_EQ(Limited.Errors, "") << C.What;
    EXPECT_EQ(FileBytes(S / "limited.png"), FileBytes(S / "free.png")) << C.What;
  }
}

}  // namespace
