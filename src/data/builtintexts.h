#pragma once

#include <QString>

// Numbered German texts built into the program: the fallback of LoadText when the
// language database has no row for a number.
constexpr int BuiltinTextCount = 117;

// Text number 1 to BuiltinTextCount; empty for any other number.
QString BuiltinText(int number);
