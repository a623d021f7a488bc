// The viewer on a web page: the page puts the model in the run's own files, under its name, and
// starts the run on it. A file with the later layout's structure is shown as its conversion, as
// wirepose-open shows it; one that the converter refuses for what it holds ends with the
// converter's line. The page's keys and the link it keeps go through the functions below.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/later_layout.h"
#include "model/model_writer.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/process_exit.h"
#include "platform/safe_text.h"
#include "shell/driver.h"
#include "shell/keyboard_commands.h"

namespace {

constexpr ExitCode ConversionRefused = static_cast<ExitCode>(1);  // the converter's exit code

Bytes ReadWhole(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// Puts the converted copy in place of a later-layout file, or ends the run with the converter's
// line; any other file is left for the viewer to read as it reads every file.
void ConvertIfLater(const std::string& Name) {
  const Bytes File = ReadWhole(Name);
  if (File.size() < VersionOffset + 4 || GetI32(&File[VersionOffset]) != LaterLayoutVersion) return;
  const LaterReading R = ReadLaterLayout(File);
  if (R.Problem && !R.Structured) return;
  if (R.Problem) {
    WriteLine("wirepose-convert: " + NameInMessages(Name, "standard input") + ": " +
              R.Problem->What);
    EndProcess(ConversionRefused);
  }
  WriteFile(Name, ViewerLayoutOf(R.Model, File));
}

}  // namespace

int main(int ArgCount, char** Args) {
  if (ArgCount == 2) ConvertIfLater(Args[1]);
  RunProgram(ArgCount, Args);
}

// The character of a link's keys that does what the code the run took does.
extern "C" EMSCRIPTEN_KEEPALIVE int WebTypedCharacter(int Code) {
  return TypedCharacterOf(static_cast<uint8_t>(Code));
}

// A character of a link's keys given to the run as its key: 1 buffered, 2 dropped, 0 not a key.
extern "C" EMSCRIPTEN_KEEPALIVE int WebTypedKey(int Character) {
  const std::optional<PcKey> Key = KeyOf(static_cast<char>(Character));
  if (!Key) return 0;
  return PushKeyCode(Key->Code, Key->Extended) ? 1 : 2;
}
