#pragma once

#include <QString>

namespace Yeno {

// The order of catalog captions: German alphabetical order without regard to case, so
// that "Übelkeit" comes before "Völlegefühl". Negative, zero or positive.
int CompareCaptions(const QString& a, const QString& b);

} // namespace Yeno
