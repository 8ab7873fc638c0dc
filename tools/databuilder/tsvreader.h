#pragma once

// Reads the content files: UTF-8 text, one row per line, fields separated by tabs, the
// first line that is not blank or a comment naming the columns.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Yeno::DataBuilder {

struct TTsvRow {
    int Line = 0;
    // One value per header column: a QString, or a null QVariant for \N.
    QList<QVariant> Fields;
};

struct TTsvFile {
    QString File; // as shown in messages
    int HeaderLine = 0;
    QStringList Header;
    QList<TTsvRow> Rows;
};

// Throws EContentError for a file that cannot be read, is not UTF-8, has no header, a row
// whose field count differs from the header's, or an unknown escape.
TTsvFile ReadTsv(const QString& path, const QString& displayName);

// Parses the text of a file; ReadTsv reads the file and calls this.
TTsvFile ParseTsv(const QByteArray& bytes, const QString& displayName);

} // namespace Yeno::DataBuilder
