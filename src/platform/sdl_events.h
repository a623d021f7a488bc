// What the event pump does with SDL's events, for the SDL build alone: the window's own events
// (a close, an exposure) beside the keys of events.h.
#pragma once

union SDL_Event;

// Called when the window must be drawn again (exposed, resized); null for none.
void SetRedrawHandler(void (*Handler)());

// Takes one window event as it would come from the event queue.
void TakeEvent(const SDL_Event& Event);
