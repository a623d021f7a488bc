// What the window tests ask of their X server directly: holding it open, closing a window as a
// window manager does when the user closes it, and destroying one as any other client may.
#pragma once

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
