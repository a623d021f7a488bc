// What the window tests ask of their X server directly: holding it open, closing a window as a
// window manager does when the user closes it, destroying one as any other client may, and
// drag-and-drop messages as a drag source sends them.
#pragma once

#include <array>
#include <memory>
#include <string>

// A connection to the X display, retried until the server takes clients or TimeoutSeconds pass
// (then null). While it is held the server never sees its last client leave.
[[nodiscard]] std::shared_ptr<void> HoldDisplay(const std::string& Display, double TimeoutSeconds);

// Sends WM_DELETE_WINDOW to the window on the X display; false when the display cannot be opened.
bool SendWindowClose(const std::string& Display, unsigned long Window);

// Destroys the window from a connection of the test's own; false when the display cannot be
// opened.
bool DestroyWindowFromOutside(const std::string& Display, unsigned long Window);

// Sends the drag-and-drop message Type ("XdndEnter", "XdndPosition", ...) to the window as a
// drag source would, naming as its source a window that no longer exists, with Data as the
// message's other four values; false when the display cannot be opened.
bool SendDragMessage(const std::string& Display, unsigned long Window, const char* Type,
                     std::array<long, 4> Data);
