/*
 * Saves and deletes surveys and treatments together with the texts kept under their headings, as
 * one unit. A THeadingStore supplies the table and column names, so the same functions serve both
 * kinds of record. The saving functions first compare the database with what the window read and
 * throw ERecordChangedError on a difference, then write, then commit. An exception on the way
 * leaves before Commit is reached, and a failed Commit is itself thrown as EDataSetError.
 */
#include "patients/appointmentrecords.h"

#include "data/appointments.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Yeno::AppointmentRecords {

// Built on the first call and shared from then on. This store names no dependent tables, so
// deleting a survey through DeleteUnit clears its heading texts and its own row only.
const THeadingStore& Befragungsbefunde()
{
    static const THeadingStore store{QStringLiteral("Befragungsbefunde"), QStringLiteral("BefragungsID"),
                                     QStringLiteral("Befund"), QStringLiteral("Befragungen")};
    return store;
}

// The last entry lists tables whose rows carry the same BehandlungsID; DeleteUnit empties them for
// a treatment before it deletes the treatment.
const THeadingStore& BehandlungsInformationen()
{
    static const THeadingStore store{QStringLiteral("BehandlungsInformationen"),
                                     QStringLiteral("BehandlungsID"),
                                     QStringLiteral("Information"),
                                     QStringLiteral("Behandlungen"),
                                     {QStringLiteral("Behandlungspunkte")}};
    return store;
}

// Cuts white space at the end only and keeps it at the start: "  a \n" becomes "  a". Input of
// nothing but white space becomes empty, which writeHeadingText treats as no text at all.
QString StoredText(const QString& typed)
{
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    return typed.left(end);
}

QHash<int, QString> ReadHeadingTexts(const QSqlDatabase& db, const THeadingStore& store, int id)
{
    // Table and column names cannot be bound as parameters, so they are put into the statement
    // from the store; the id is bound.
    QSqlQuery query = Yeno::RunStatement(db,
                                         QStringLiteral("SELECT RubrikID, %1 FROM %2 WHERE %3=?")
                                             .arg(store.TextColumn, store.Table, store.KeyColumn),
                                         {id});
    // Headings without a row are absent from the result. Should a heading have several rows, the
    // one read last wins.
    QHash<int, QString> texts;
    while (query.next())
        texts.insert(query.value(0).toInt(), query.value(1).toString());
    return texts;
}

namespace {

QString recordName(const THeadingStore& store)
{
    // Every store whose record table is not Befragungen is named as a treatment, so a further kind
    // of record needs a case of its own here.
    return store.RecordTable == QLatin1String("Befragungen") ? QStringLiteral("Die Befragung")
                                                             : QStringLiteral("Die Behandlung");
}

void checkRecordStored(const QSqlDatabase& db, const THeadingStore& store, int id)
{
    if (!RecordStored(db, store, id))
        throw ERecordChangedError(DeletedMessage(store));
}

// The file must still hold the text the window read, else another save came between.
void checkHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                      const QString& read)
{
    // A missing row counts as an empty text. Read "" with no row passes; read "x" with no row
    // means that the text was removed meanwhile; a row with another text means that it was
    // changed. If there are several rows, each must match.
    QSqlQuery query = Yeno::RunStatement(db,
                                         QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND RubrikID=?")
                                             .arg(store.TextColumn, store.Table, store.KeyColumn),
                                         {id, rubrikId});
    bool any = false;
    while (query.next()) {
        any = true;
        if (query.value(0).toString() != read)
            throw ERecordChangedError(ChangedMessage(store));
    }
    if (!any && !read.isEmpty())
        throw ERecordChangedError(ChangedMessage(store));
}

void writeHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                      const QString& stored)
{
    // Deleting first replaces an existing text and also clears duplicate rows. The caller must
    // hold a transaction, or a failed insert would lose the old text. An empty text ends here,
    // leaving no row.
    Yeno::RunStatement(
        db,
        QStringLiteral("DELETE FROM %1 WHERE %1.%2=? and %1.RubrikID=?").arg(store.Table, store.KeyColumn),
        {id, rubrikId});
    if (!stored.isEmpty())
        Yeno::RunStatement(db,
                           QStringLiteral("INSERT INTO %1 (%2, RubrikID, %3) SELECT ?, ?, ?")
                               .arg(store.Table, store.KeyColumn, store.TextColumn),
                           {id, rubrikId, stored});
}

// The units begin as writers (TWrite), so that what they compare is what they write over; one
// that could not begin, the file busy beyond the timeout, writes nothing.
void beginWrite(const TTransaction& transaction)
{
    if (!transaction.IsActive())
        throw EDataSetError(transaction.ErrorText());
}

} // namespace

bool RecordStored(const QSqlDatabase& db, const THeadingStore& store, int id)
{
    // The key column has the same name in the record table as in the text table, so one store
    // entry serves both. A first row is proof enough; its content does not matter.
    return Yeno::RunStatement(
               db, QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(store.RecordTable, store.KeyColumn),
               {id})
        .next();
}

QString ChangedMessage(const THeadingStore& store)
{
    return QStringLiteral("%1 wurde inzwischen an einem anderen Arbeitsplatz oder in einem anderen Fenster "
                          "geändert. Gespeichert wurde nichts; Ihre Eingaben stehen noch im Fenster. Brechen "
                          "Sie die Bearbeitung ab, um den gespeicherten Stand zu sehen, und tragen Sie Ihre "
                          "Änderungen dann erneut ein.")
        .arg(recordName(store));
}

QString AppointmentGoneMessage(const THeadingStore& store)
{
    // The name stands inside the sentence here, so its first letter is made small: "Die Befragung"
    // becomes "die Befragung". The other messages begin with it and use it unchanged.
    return QStringLiteral("Der Termin wurde inzwischen an einem anderen Arbeitsplatz oder in einem anderen "
                          "Fenster gelöscht, %1 kann nicht unter ihm gespeichert werden. Gespeichert wurde "
                          "nichts; Ihre Eingaben stehen noch im Fenster. Kopieren Sie, was Sie behalten "
                          "möchten, und brechen Sie die Bearbeitung dann ab.")
        .arg(recordName(store).replace(0, 1, QStringLiteral("d")));
}

QString DeletedMessage(const THeadingStore& store)
{
    return QStringLiteral(
               "%1 wurde inzwischen an einem anderen Arbeitsplatz oder in einem anderen Fenster "
               "gelöscht. Gespeichert wurde nichts; Ihre Eingaben stehen noch im Fenster. Kopieren "
               "Sie, was Sie behalten möchten, und brechen Sie die Bearbeitung dann ab.")
        .arg(recordName(store));
}

// Writes one heading's text when it still reads as the caller saw it. The result tells whether a
// row is left: false means that the input was blank and the heading now has no text.
bool StoreHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                      const QString& text, const QString& read)
{
    TTransaction transaction(db);
    checkHeadingText(db, store, id, rubrikId, read);
    const QString stored = StoredText(text);
    writeHeadingText(db, store, id, rubrikId, stored);
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    return !stored.isEmpty();
}

// Removes the texts of every heading of the record. It opens no transaction of its own; DeleteUnit
// calls it inside the one it holds.
void DeleteHeadingTexts(const QSqlDatabase& db, const THeadingStore& store, int id)
{
    Yeno::RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE %1.%2=?").arg(store.Table, store.KeyColumn),
                       {id});
}

void RemoveHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                       const QString& read)
{
    TTransaction transaction(db, TTransaction::TWrite);
    beginWrite(transaction);
    checkRecordStored(db, store, id);
    checkHeadingText(db, store, id, rubrikId, read);
    // The empty text makes writeHeadingText delete the row without inserting another.
    writeHeadingText(db, store, id, rubrikId, QString());
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

void SetRecordsOf(TDataSet& records, const THeadingStore& store)
{
    // Only the statement is set; the caller still has to supply the EinzelterminID parameter.
    records.SetSQL(
        QStringLiteral("SELECT %1.* FROM %1 WHERE %1.EinzelterminID=:EinzelterminID").arg(store.RecordTable));
}

// Saves the record, its changed texts and the caller's own additions in one transaction and
// returns the record's key. The order matters: checks, then Post, then the key, then the rows that
// refer to it.
int SaveUnit(TDataSet& records, const QString& keyField, const THeadingStore& store,
             const QList<THeadingChange>& changes, const std::function<void(int id)>& alsoInTransaction,
             bool* posted)
{
    // Cleared before anything can throw and set once Post has returned. After an exception the
    // caller can therefore tell whether the data set had already been posted, even though the unit
    // was not committed.
    if (posted)
        *posted = false;
    // Taken from the data set, so that Post and the statements below run on the same database as
    // the transaction.
    const QSqlDatabase db = records.Database();
    TTransaction transaction(db, TTransaction::TWrite);
    beginWrite(transaction);
    // A saved record is checked before anything is posted, so a refusal leaves the data set
    // holding the input: texts or rows under a record deleted meanwhile would point at nothing,
    // and a text saved meanwhile must not go unseen.
    if (records.State() != TDataSetState::dsInsert) {
        // A key of 0 or less names no stored record, so there is nothing to compare; the key check
        // after posting deals with it.
        const int read = records.FieldByName(keyField)->AsInteger();
        if (read > 0) {
            checkRecordStored(db, store, read);
            for (const THeadingChange& change : changes)
                checkHeadingText(db, store, read, change.RubrikID, change.Read);
        }
    } else if (const TField* termin = records.FindField(QStringLiteral("EinzelterminID"));
               termin && termin->AsInteger() > 0 && !Yeno::Appointments::Read(db, termin->AsInteger())) {
        // A new record under an appointment deleted meanwhile would point at nothing.
        throw ERecordChangedError(AppointmentGoneMessage(store));
    }
    if (records.State() == TDataSetState::dsEdit || records.State() == TDataSetState::dsInsert) {
        // A data set that is only browsing is not posted, so texts can be saved under an unchanged
        // record.
        records.Post();
        if (posted)
            *posted = true;
    }
    // Read again after Post, because a new record may receive its key there. Without a valid key
    // the texts would belong to no record, so the unit stops before writing them.
    const int id = records.FieldByName(keyField)->AsInteger();
    if (id <= 0)
        throw EDataSetError(QStringLiteral("Der Eintrag hat keinen Schlüssel."));
    for (const THeadingChange& change : changes)
        writeHeadingText(db, store, id, change.RubrikID, StoredText(change.Text)); // checked above
    // Runs before Commit with the final key, so an exception from the callback keeps the record
    // and its texts from being committed too.
    if (alsoInTransaction)
        alsoInTransaction(id);
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    return id;
}

// Runs the caller's writes in the same transaction as the check that their record exists. The
// callback is required: an empty one would throw when called.
void WriteUnderRecord(const QSqlDatabase& db, const THeadingStore& store, int id,
                      const std::function<void(int id)>& write)
{
    TTransaction transaction(db, TTransaction::TWrite);
    beginWrite(transaction);
    checkRecordStored(db, store, id);
    write(id);
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

// Deletes what refers to the record first and the record itself last. For a treatment that means
// BehandlungsInformationen, Behandlungspunkte, then Behandlungen. The callbacks are optional and
// run inside the transaction. Invoice items are not looked at here; DeletionRefusal answers for
// them and has to be asked separately.
void DeleteUnit(const QSqlDatabase& db, const THeadingStore& store, int id,
                const std::function<void()>& beforeDelete, const std::function<void()>& deleteRow,
                const std::function<void()>& afterDelete)
{
    TTransaction transaction(db, TTransaction::TWrite);
    beginWrite(transaction);
    if (beforeDelete)
        beforeDelete();
    // No text may stay behind pointing at a record that is gone.
    DeleteHeadingTexts(db, store, id);
    for (const QString& table : store.DependentTables)
        Yeno::RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE %1.%2=?").arg(table, store.KeyColumn),
                           {id});
    // A given deleteRow takes the place of the statement below, so it must remove the row itself.
    if (deleteRow)
        deleteRow();
    else
        Yeno::RunStatement(
            db, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(store.RecordTable, store.KeyColumn), {id});
    if (afterDelete)
        afterDelete();
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

// Returns the reason for the user why the record must stay, or an empty text when nothing stands
// against deleting it. Only items without a RechnungsID count; those already on an invoice do not
// hold the record back.
QString DeletionRefusal(const QSqlDatabase& db, const THeadingStore& store, int id)
{
    QSqlQuery query = Yeno::RunStatement(
        db,
        QStringLiteral("SELECT count(*) FROM Rechnungspositionen WHERE RechnungsID IS NULL AND "
                       "%1=?")
            .arg(store.KeyColumn),
        {id});
    const int open = query.next() ? query.value(0).toInt() : 0;
    if (open == 0)
        return {};
    const QString what = recordName(store);
    return open == 1
               ? QStringLiteral("%1 kann nicht gelöscht werden: Eine noch nicht abgerechnete "
                                "Rechnungsposition gehört zu ihr. Löschen Sie zuerst die Position.")
                     .arg(what)
               : QStringLiteral("%1 kann nicht gelöscht werden: %2 noch nicht abgerechnete "
                                "Rechnungspositionen gehören zu ihr. Löschen Sie zuerst die Positionen.")
                     .arg(what)
                     .arg(open);
}

// Finds the patient through the given appointment and takes the newest list among all of that
// patient's appointments, the given one and later ones included. Surveys without a list are passed
// over. At equal date and time the higher BefragungsID wins: of 7 and 9 under one appointment, 9
// is taken.
QByteArray LatestSymptomList(const QSqlDatabase& db, int einzelterminId)
{
    QSqlQuery query = Yeno::RunStatement(
        db,
        QStringLiteral(
            "SELECT Befragungen.SymptomIDList\n"
            "FROM Einzeltermine INNER JOIN Befragungen ON "
            "Einzeltermine.EinzelterminID=Befragungen.EinzelterminID\n"
            "WHERE Einzeltermine.PatientenID= (SELECT Einzeltermine.PatientenID FROM Einzeltermine WHERE "
            "Einzeltermine.EinzelterminID=?) AND Befragungen.SymptomIDList IS NOT NULL\n"
            "ORDER BY Einzeltermine.BeginnDatum DESC, Einzeltermine.BeginnUhrzeit DESC, "
            "Befragungen.BefragungsID "
            "DESC\nLIMIT 1"),
        {einzelterminId});
    // An unknown appointment yields no patient and so no row; the result is then empty, as it is
    // for a patient without any list.
    return query.next() ? query.value(0).toByteArray() : QByteArray();
}

} // namespace Yeno::AppointmentRecords
