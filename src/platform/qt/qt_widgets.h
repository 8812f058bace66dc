// The Qt backend's widgets behind the platform's controls, for code that must reach Qt itself:
// the window tests (to click and type through Qt's own test events) and the benchmarks.
// Nothing of the program includes this.
#pragma once

#include "platform/forms.h"

class QWidget;

namespace platform::qt {

// Every peer of the Qt backend is one widget.
class HasWidget {
public:
    virtual QWidget* widget() const = 0;

protected:
    ~HasWidget() = default;
};

QWidget* WidgetOf(const TControl& control);
QWidget* WidgetOf(const TForm& form);

}  // namespace platform::qt
