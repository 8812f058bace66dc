// The Windows backend's windows behind a form and its controls, for code that must reach the
// Windows API itself: the Windows start-up probes of the benchmarks and the keyboard's test.
// Nothing of the program includes this.
#pragma once

#include "platform/forms.h"

#include <windows.h>

namespace platform::win32 {

HWND WindowOf(const TForm& form);
HWND WindowOf(const TControl& control);

}  // namespace platform::win32
