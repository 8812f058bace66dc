// QMW260: a demonstration of raster drawing with an exclusive-or pen on an off-screen bitmap.
#include "qmw260u1.h"

#include "platform/forms.h"

int main() {
    platform::RequireDerivedFormResource = true;
    platform::Application.Initialize();
    platform::Application.CreateForm(QMW260f1);
    platform::Application.Run();
    return 0;
}
