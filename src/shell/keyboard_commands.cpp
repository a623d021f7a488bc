#include "shell/keyboard_commands.h"

#include <array>

#include "platform/keyboard.h"
#include "view3d/arithmetic.h"

namespace {

// The spin widened, stepped in extended precision and rounded back to single.
void Step(float& Spin, long double Delta) { Spin = static_cast<float>(Spin + Delta); }

void Strafe(int16_t& Component, int Sign) { Component = Wrap16(Component + Sign * StrafeStep); }

// Frame Next of the model, its remainder by NumFrames truncated towards zero; nothing without
// frames.
void StepFrame(Model& M, int64_t Next) {
  const int32_t Frames = M.Header.NumFrames;
  if (Frames <= 0) return;
  LoadFrame(M, static_cast<int32_t>(Next % Frames));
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
    {' ', [](View&, Model& M, bool&) { StepFrame(M, int64_t{M.CurrentFrame} + 1); }},
    {'\\', [](View&, Model& M,
              bool&) { StepFrame(M, int64_t{M.CurrentFrame} + M.Header.NumFrames - 1); }},
    {'|', [](View&, Model& M,
             bool&) { StepFrame(M, int64_t{M.CurrentFrame} + M.Header.NumFrames - 1); }},
    {27, [](View&, Model&, bool& QuitRequested) { QuitRequested = true; }},
}};

constexpr std::array<uint8_t, CommandTable.size()> Codes = [] {
  std::array<uint8_t, CommandTable.size()> Out = {};
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = CommandTable[I].Code;
  return Out;
}();

}  // namespace

void PerformCommand(uint8_t Code, View& State, Model& M, bool& QuitRequested) {
  for (const Command& C : CommandTable) {
    if (C.Code == Code) return C.Perform(State, M, QuitRequested);
  }
}

std::span<const uint8_t> CommandCodes() { return Codes; }

void HandleKey(View& State, Model& M, bool& QuitRequested) {
  uint8_t Code = ReadKey();
  if (Code == 0) Code = ReadKey();
  PerformCommand(Code, State, M, QuitRequested);
}
