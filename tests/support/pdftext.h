#pragma once

// The text of a PDF as `pdftotext -layout` extracts it, for golden comparisons of reports.

#include <QProcess>
#include <QString>
#include <QStringList>

inline QString PdfText(const QString& pdfFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdfFile, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    // Trailing blanks and the form feeds between pages are kept apart from the text itself.
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (QString& line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        line.replace(u'\f', QStringLiteral("--- Seitenwechsel ---\n"));
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n') + u'\n';
}
