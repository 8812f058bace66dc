// The reference for the Windows start-up probe: a bare Win32 window of the program's default
// place and client size, with the same background, shown as the program shows its own, ending
// at its first painted frame.
#include "win32_first_paint.h"

int main() { return win32_probe::ShowUntilFirstPaint(win32_probe::MakePlainWindow(L"")); }
