#pragma once

#include "foundation/yenoerror.h"

#include <QString>

namespace Yeno::DataBuilder {

// A fault in the content files: which file (relative to the content folder), which line
// (0 when the fault concerns the file as a whole) and what is wrong.
class EContentError : public EYenoError {
public:
    EContentError(const QString& file, int line, const QString& message)
        : EYenoError(message, Format(file, line, message)), FFile(file), FLine(line)
    {
    }

    const QString& File() const { return FFile; }
    int Line() const { return FLine; }
    QString Text() const { return Format(FFile, FLine, Message()); }

    static QString Format(const QString& file, int line, const QString& message)
    {
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                        : QStringLiteral("%1: %2").arg(file, message);
    }

private:
    QString FFile;
    int FLine;
};

} // namespace Yeno::DataBuilder
