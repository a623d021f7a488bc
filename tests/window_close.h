// Asking a window to close, as a window manager does when the user closes it.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window on the X display; false when the display cannot be opened.
bool SendWindowClose(const std::string& Display, unsigned long Window);
