#include "graphics/video_driver.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "graphics/window.h"

QuietErrors::QuietErrors() : Saved(dup(STDERR_FILENO)) {
  const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (Null >= 0) {
    dup2(Null, STDERR_FILENO);
    close(Null);
  }
}

QuietErrors::~QuietErrors() {
  if (Saved < 0) return;
  dup2(Saved, STDERR_FILENO);
  close(Saved);
}

bool ChooseVideoDrivers(bool Offscreen) {
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (Offscreen)
    return SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE) ==
           SDL_TRUE;
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return true;
  const auto Set = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
  };
  std::string Drivers;
  if (Set("DISPLAY")) Drivers = "x11";
  if (Set("WAYLAND_DISPLAY") && Set("XDG_RUNTIME_DIR"))
    Drivers += Drivers.empty() ? "wayland" : ",wayland";
  if (Drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, Drivers.c_str());
  return true;
}

bool StartVideo() {
  // SDL's accelerated window framebuffer runs through a renderer, which under a software GL costs
  // many times what the plain window surface does.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the viewer's own
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool VideoShowsAWindow(bool Offscreen) {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver == nullptr) return false;
  if (Offscreen) return std::string_view(Driver) == "offscreen";
  for (const char* Showing : {"x11", "wayland", "KMSDRM"}) {
    if (SDL_strcasecmp(Driver, Showing) == 0) return true;
  }
  return false;
}

void StopVideo() { SDL_Quit(); }

bool DisplayLibraryFits() {
  SDL_version Linked;
  SDL_GetVersion(&Linked);
  return Linked.major == SDL_MAJOR_VERSION;
}
