/*
 * Writes the text of a memo back through its query and holds it back when the stored note no
 * longer equals the one read. The constructor hooks the start of editing to remember the note;
 * Save then compares that copy with the database just before posting, and Close abandons the edit.
 */
#include "tcm/notiz.h"

#include "data/catalogedits.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/dataset.h"
#include "platformwidgets/dbcontrols.h"

TNotiz::TNotiz(TDataSet& query, TDBMemo& memo) : FQuery(query), FMemo(memo)
{
    FQuery.BeforeEdit = [this](TDataSet& dataSet) {
        if (TField* note = dataSet.FindField(FMemo.DataLink().FieldName()))
            FRead = note->Value();
    };
}

bool TNotiz::Save()
{
    if (!FQuery.Active())
        return true;
    return Yeno::RunUserAction([this] {
        TFieldDataLink& link = FMemo.DataLink();
        // Copied first, because reopening the query below refills the memo.
        const QString typed = FMemo.toPlainText();
        if (link.Modified && !link.Editing() && link.Field())
            FQuery.Edit();
        link.UpdateRecord();
        if (FQuery.State() == TDataSetState::dsEdit) {
            // The row as stored now; the names are the program's own.
            TField* key = FQuery.FieldByName(FQuery.KeyField());
            const std::optional<QVariant> stored = Yeno::StoredNote(
                FQuery.Database(), FQuery.UpdateTable(), FQuery.KeyField(), key->Value(), link.FieldName());
            // Example: read A, stored meanwhile B, typed C. The first Save throws after reopening;
            // the next one starts a new edit, so FRead becomes B, matches, and C is posted.
            // Without a stored value nothing is compared.
            if (stored && stored->toString() != FRead.toString()) {
                // Read anew; the memo keeps what the user typed, as typed text to store.
                FQuery.Cancel();
                FQuery.Close();
                FQuery.Open();
                FMemo.setPlainText(typed);
                link.Modified = true;
                throw EDataSetError(QStringLiteral(
                    "Die Notiz ist inzwischen an anderer Stelle geändert worden und wurde nicht gespeichert. "
                    "Ihr Text steht weiter im Fenster; speichern Sie erneut, um die andere Notiz damit zu "
                    "ersetzen."));
            }
        }
        if (FQuery.State() == TDataSetState::dsEdit || FQuery.State() == TDataSetState::dsInsert)
            FQuery.Post();
        link.Modified = false;
    });
}

void TNotiz::Close()
{
    if (FQuery.State() == TDataSetState::dsEdit || FQuery.State() == TDataSetState::dsInsert)
        FQuery.Cancel();
    FMemo.DataLink().Modified = false;
    FQuery.Close();
}
