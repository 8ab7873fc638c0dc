#pragma once

#include <QString>
#include <stdexcept>

namespace Yeno::DataBuilder {

// A fault in the content files: which file (relative to the content folder), which line
// (0 when the fault concerns the file as a whole) and what is wrong.
class EContentError : public std::runtime_error {
public:
    EContentError(const QString& file, int line, const QString& message)
        : std::runtime_error(Format(file, line, message).toStdString()), FFile(file), FLine(line),
          FMessage(message)
    {
    }

    const QString& File() const { return FFile; }
    int Line() const { return FLine; }
    const QString& Message() const { return FMessage; }
    QString Text() const { return Format(FFile, FLine, FMessage); }

    static QString Format(const QString& file, int line, const QString& message)
    {
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                        : QStringLiteral("%1: %2").arg(file, message);
    }

private:
    QString FFile;
    int FLine;
    QString FMessage;
};

} // namespace Yeno::DataBuilder
