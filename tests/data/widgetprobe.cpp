// Compiled only by the layering test, against a library that must not see widgets: the
// include below has to fail there.
#include <QWidget>

int widgetProbe()
{
    return 0;
}
