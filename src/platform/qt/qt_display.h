// Opening the display: the application object, made so that a missing display is a plain
// message rather than Qt's abort.
#pragma once

#include <memory>

class QApplication;

namespace platform::qt {

// Makes the application object, which connects to the display. Where it finds none to connect
// to, the program ends with status 1 after one line on standard error that names DISPLAY and
// WAYLAND_DISPLAY, instead of Qt's abort with its advice to reinstall. Qt's messages of the
// attempt are passed on once it has succeeded, and dropped when it fails.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

}  // namespace platform::qt
