// The Windows backend's window behind a form, for code that must reach the Windows API itself:
// the Windows start-up probes of the benchmarks. Nothing of the program includes this.
#pragma once

#include "platform/forms.h"

#include <windows.h>

namespace platform::win32 {

HWND WindowOf(const TForm& form);

}  // namespace platform::win32
