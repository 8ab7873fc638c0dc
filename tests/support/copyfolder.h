#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A copy of a whole folder, so that tests and benchmarks leave the built data untouched.
inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            CopyFolder(info.absoluteFilePath(), to + QLatin1Char('/') + info.fileName());
        else
            QFile::copy(info.absoluteFilePath(), to + QLatin1Char('/') + info.fileName());
    }
}
