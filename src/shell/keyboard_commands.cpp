#include "shell/keyboard_commands.h"

#include "platform/keyboard.h"
#include "view3d/arithmetic.h"

namespace {

// The spin widened, stepped in extended precision and rounded back to single.
void Step(float& Spin, long double Delta) { Spin = static_cast<float>(Spin + Delta); }

void Strafe(int16_t& Component, int Sign) { Component = Wrap16(Component + Sign * StrafeStep); }

// Frame K of the model, with a remainder truncated towards zero; nothing without frames.
void StepFrame(Model& M, int64_t Next) {
  const int32_t Frames = M.Header.NumFrames;
  if (Frames <= 0) return;
  LoadFrame(M, static_cast<int32_t>(Next % Frames));
}

}  // namespace

void PerformCommand(uint8_t Code, View& State, Model& M, bool& QuitRequested) {
  switch (Code) {
    case '7': Step(State.SpinX, SpinStep); break;
    case '9': Step(State.SpinX, -SpinStep); break;
    case '2': Step(State.SpinY, SpinStep); break;
    case '8': Step(State.SpinY, -SpinStep); break;
    case '6': Step(State.SpinZ, SpinStep); break;
    case '4': Step(State.SpinZ, -SpinStep); break;
    case '5':
    case '\r': State.SpinX = State.SpinY = State.SpinZ = 0.0f; break;
    case '+': ZoomView(State, ZoomInFactor); break;
    case '-': ZoomView(State, ZoomOutFactor); break;
    case 'H': Strafe(State.ViewCenter.X, 1); break;
    case 'P': Strafe(State.ViewCenter.X, -1); break;
    case 'K': Strafe(State.ViewCenter.Y, 1); break;
    case 'M': Strafe(State.ViewCenter.Y, -1); break;
    case 'Q': Strafe(State.ViewCenter.Z, 1); break;
    case 'I': Strafe(State.ViewCenter.Z, -1); break;
    case ' ': StepFrame(M, int64_t{M.CurrentFrame} + 1); break;
    case '\\':
    case '|': StepFrame(M, int64_t{M.CurrentFrame} + M.Header.NumFrames - 1); break;
    case 27: QuitRequested = true; break;
    default: break;
  }
}

void HandleKey(View& State, Model& M, bool& QuitRequested) {
  uint8_t Code = ReadKey();
  if (Code == 0) Code = ReadKey();
  PerformCommand(Code, State, M, QuitRequested);
}
