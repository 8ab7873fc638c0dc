#include "tcm/captions.h"

#include <QCollator>
#include <QLocale>

namespace Yeno {

int CompareCaptions(const QString& a, const QString& b)
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

} // namespace Yeno
