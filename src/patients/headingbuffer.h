#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

class TDataSet;

// The fixed headings of a kind of record (table Befunde or Informationen of the language file)
// with their captions, by RubrikID.
using THeadingList = QList<QPair<int, QString>>;
// In RubrikID order; none when the language file is closed or has no such table (the window
// then shows no headings rather than failing to open).
THeadingList ReadHeadings(const QSqlDatabase& languageDb, const QString& headingTable);

// The editing buffer of one window's heading texts: a table in memory of the headings
// (RubrikID, Rubrik) with the text typed under each. It belongs to its window alone, so two
// workstations sharing a language file never see each other's typing.
class THeadingBuffer {
public:
    // Owner makes the connection's name unique.
    THeadingBuffer(const void* owner, QString headingTable, QString textColumn);
    ~THeadingBuffer();
    THeadingBuffer(const THeadingBuffer&) = delete;
    THeadingBuffer& operator=(const THeadingBuffer&) = delete;

    QSqlDatabase Database() const;
    // Points the data set at the buffer's rows in RubrikID order; it is not opened.
    void SetRowsOf(TDataSet& headings) const;
    // The buffer holds these headings without texts.
    void SetHeadings(const THeadingList& headings);
    void SetCaption(int rubrikId, const QString& caption);
    // The buffer holds these texts, by RubrikID, and no others.
    void SetTexts(const QHash<int, QString>& texts);
    void ClearText(int rubrikId);

private:
    QString FConnection;
    QString FTable;
    QString FTextColumn;
};
