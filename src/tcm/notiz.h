#pragma once

// The practice's own note on a catalog entry, edited in a memo over a one-row query whose
// update table and key are set: stored when the user leaves the record or the window, and
// never over a note that was changed elsewhere since it was read.

#include <QVariant>

class TDataSet;
class TDBMemo;

class TNotiz {
public:
    TNotiz(TDataSet& query, TDBMemo& memo);
    TNotiz(const TNotiz&) = delete;
    TNotiz& operator=(const TNotiz&) = delete;

    // Stores what the user typed. False when it could not be stored: the message was shown
    // and the typed text stays in the memo. A note changed elsewhere meanwhile is refused
    // once; the query then holds the newer note, and saving again stores the typed text
    // over it knowingly.
    bool Save();
    // Drops pending edits and closes the query.
    void Close();

private:
    TDataSet& FQuery;
    TDBMemo& FMemo;
    QVariant FRead; // the note as read when editing began
};
