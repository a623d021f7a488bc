// Preloaded into the viewer, this SDL_GetVersion reports an SDL of another major version, as a
// mismatched library would, so that the graphics driver cannot be registered.
#include <SDL_version.h>

extern "C" void SDL_GetVersion(SDL_version* Version) {
  Version->major = SDL_MAJOR_VERSION + 1;
  Version->minor = 0;
  Version->patch = 0;
}
