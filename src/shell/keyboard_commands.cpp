#include "shell/keyboard_commands.h"

#include <array>
#include <optional>

#include "platform/events.h"
#include "view3d/arithmetic.h"

namespace {

// The spin widened, stepped in extended precision and rounded back to single.
void Step(float& Spin, Extended Delta) { Spin = static_cast<float>(Spin + Delta); }

void Strafe(int16_t& Component, int Sign) { Component = Wrap16(Component + Sign * StrafeStep); }

void StepFrame(Model& M, uint8_t Code) {
  if (const std::optional<int32_t> K = FrameKeyTarget(Code, M)) LoadFrame(M, *K);
}

void Freeze(View& V) { V.SpinX = V.SpinY = V.SpinZ = 0.0f; }

struct Command {
  uint8_t Code;
  void (*Perform)(View& V, Model& M, bool& QuitRequested);
};

// The key table: each code and what it does.
constexpr std::array<Command, 20> CommandTable = {{
    {'7', [](View& V, Model&, bool&) { Step(V.SpinX, SpinStep); }},
    {'9', [](View& V, Model&, bool&) { Step(V.SpinX, -SpinStep); }},
    {'2', [](View& V, Model&, bool&) { Step(V.SpinY, SpinStep); }},
    {'8', [](View& V, Model&, bool&) { Step(V.SpinY, -SpinStep); }},
    {'6', [](View& V, Model&, bool&) { Step(V.SpinZ, SpinStep); }},
    {'4', [](View& V, Model&, bool&) { Step(V.SpinZ, -SpinStep); }},
    {'5', [](View& V, Model&, bool&) { Freeze(V); }},
    {'\r', [](View& V, Model&, bool&) { Freeze(V); }},
    {'+', [](View& V, Model&, bool&) { ZoomView(V, ZoomInFactor); }},
    {'-', [](View& V, Model&, bool&) { ZoomView(V, ZoomOutFactor); }},
    {'H', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.X, 1); }},
    {'P', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.X, -1); }},
    {'K', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.Y, 1); }},
    {'M', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.Y, -1); }},
    {'Q', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.Z, 1); }},
    {'I', [](View& V, Model&, bool&) { Strafe(V.ViewCenter.Z, -1); }},
    {' ', [](View&, Model& M, bool&) { StepFrame(M, ' '); }},
    {'\\', [](View&, Model& M, bool&) { StepFrame(M, '\\'); }},
    {'|', [](View&, Model& M, bool&) { StepFrame(M, '|'); }},
    {27, [](View&, Model&, bool& QuitRequested) { QuitRequested = true; }},
}};

constexpr std::array<uint8_t, CommandTable.size()> Codes = [] {
  std::array<uint8_t, CommandTable.size()> Out = {};
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = CommandTable[I].Code;
  return Out;
}();

}  // namespace

std::optional<int32_t> FrameKeyTarget(uint8_t Code, const Model& M) {
  const int32_t Frames = M.Header.NumFrames;
  if (Frames <= 0) return std::nullopt;
  int64_t Next = 0;
  if (Code == ' ') {
    Next = int64_t{M.CurrentFrame} + 1;
  } else if (Code == '\\' || Code == '|') {
    Next = int64_t{M.CurrentFrame} + Frames - 1;
  } else {
    return std::nullopt;
  }
  return static_cast<int32_t>(Next % Frames);
}

void PerformCommand(uint8_t Code, View& State, Model& M, bool& QuitRequested) {
  for (const Command& C : CommandTable) {
    if (C.Code == Code) return C.Perform(State, M, QuitRequested);
  }
}

std::span<const uint8_t> CommandCodes() { return Codes; }

std::optional<PcKey> KeyOf(char C) {
  if ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == ' ' || C == '\\')
    return PcKey{static_cast<uint8_t>(C), false};
  // A lower-case shift letter typed in the window does nothing; the PC gives the cursor and page
  // keys that shift the same way as 0 and the capital's code (H Up, P Down, K Left, M Right,
  // Q PgDn, I PgUp).
  for (const char Shift : {'H', 'P', 'K', 'M', 'Q', 'I'}) {
    if (C == Shift) return PcKey{static_cast<uint8_t>(C), false};
    if (C == Shift - 'A' + 'a') return PcKey{static_cast<uint8_t>(Shift), true};
  }
  return std::nullopt;
}

void HandleKey(View& State, Model& M, bool& QuitRequested) {
  uint8_t Code = ReadKey();
  if (Code == 0) Code = ReadKey();
  PerformCommand(Code, State, M, QuitRequested);
}
