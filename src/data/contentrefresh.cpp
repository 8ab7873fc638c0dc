#include "data/contentrefresh.h"

#include "data/databaseerror.h"
#include "data/schema.h"
#include "platform/transaction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Yeno::ContentRefresh {

namespace {

using K = Schema::TDatabaseKind;

const QString Shipped = QStringLiteral("Lieferung");

// What the practitioner changes in the reference tables. Without the earlier shipped values a
// practice value cannot be told apart from a shipped one, so the rule is: of a row that the file
// holds and the new content still ships, the practice's value of these columns stays (a note only
// when it holds text, so that an empty note takes what ships). Rows the content adds come as
// shipped; rows it drops go, and the edits on them with them.
struct TKeptColumn {
    const char* Table;
    const char* Column;
    bool OnlyText; // keep only a value that holds text
};

const TKeptColumn KeptColumns[] = {
    {"Akupunkturpunkte", "Notiz", true},
    {"TCMBegriffsgliederung", "Notiz", true},
    {"Symptomgliederung", "Bedeutung", false},
};

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EDatabaseError(query.lastError().text());
}

QVariant Value(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        throw EDatabaseError(query.lastError().text());
    return query.value(0);
}

// Attached for the life of the object; ATTACH and DETACH must stand outside a transaction.
class TAttached {
public:
    TAttached(QSqlDatabase& db, const QString& file) : FDb(db)
    {
        QSqlQuery attach(FDb);
        attach.prepare(QStringLiteral("ATTACH DATABASE :Datei AS ") + Shipped);
        attach.bindValue(QStringLiteral(":Datei"), file);
        if (!attach.exec())
            throw EDatabaseError(attach.lastError().text());
    }
    ~TAttached() { QSqlQuery(FDb).exec(QStringLiteral("DETACH DATABASE ") + Shipped); }
    TAttached(const TAttached&) = delete;
    TAttached& operator=(const TAttached&) = delete;

private:
    QSqlDatabase FDb;
};

void CheckShippedFile(const QSqlDatabase& db)
{
    const QString identity =
        Value(db, QStringLiteral("SELECT Bezeichnung FROM %1.ZuvSysDB").arg(Shipped)).toString();
    if (identity != Schema::Identity(K::Practice))
        throw EDatabaseError(QStringLiteral("Die mitgelieferte Datei ist keine Praxisdatenbank."));
    const int shippedRevision = Value(db, QStringLiteral("PRAGMA %1.user_version").arg(Shipped)).toInt();
    const int ownRevision = Value(db, QStringLiteral("PRAGMA main.user_version")).toInt();
    if (shippedRevision != ownRevision)
        throw EDatabaseError(
            QStringLiteral("Die mitgelieferte Datei hat den Datenstand %1, die Praxisdatenbank "
                           "den Datenstand %2.")
                .arg(shippedRevision)
                .arg(ownRevision));
}

void Replace(QSqlDatabase& db)
{
    // The practice's own edits, before the shipped rows replace theirs.
    int n = 0;
    for (const TKeptColumn& kept : KeptColumns) {
        const QString table = QString::fromLatin1(kept.Table);
        const QString column = QString::fromLatin1(kept.Column);
        const QString key = Schema::KeyColumn(K::Practice, table);
        Exec(db, QStringLiteral("CREATE TEMP TABLE Behalten%1 AS SELECT %2 AS ID, %3 AS Wert FROM main.%4%5")
                     .arg(n++)
                     .arg(Quoted(key), Quoted(column), Quoted(table),
                          kept.OnlyText ? QStringLiteral(" WHERE trim(%1) <> ''").arg(Quoted(column))
                                        : QString()));
    }
    // A diagnosis the file holds keeps its point combination as the practice left it.
    Exec(db, QStringLiteral("CREATE TEMP TABLE BehalteneBegriffe AS SELECT TCMBegriffsgliederungsID AS ID "
                            "FROM main.TCMBegriffsgliederung"));
    Exec(db, QStringLiteral("CREATE TEMP TABLE BehalteneKombinationen AS SELECT TCMBegriffsID, PunktID "
                            "FROM main.TCMBegriffsbehandlungspunkte"));

    for (const QString& table : Tables()) {
        QStringList columns;
        for (const QString& column : Schema::Columns(K::Practice, table))
            columns.append(Quoted(column));
        const QString list = columns.join(QStringLiteral(", "));
        Exec(db, QStringLiteral("DELETE FROM main.%1").arg(Quoted(table)));
        Exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1")
                     .arg(Quoted(table), list, Shipped));
    }

    n = 0;
    for (const TKeptColumn& kept : KeptColumns) {
        const QString table = Quoted(QString::fromLatin1(kept.Table));
        const QString column = Quoted(QString::fromLatin1(kept.Column));
        const QString key = Quoted(Schema::KeyColumn(K::Practice, QString::fromLatin1(kept.Table)));
        const QString saved = QStringLiteral("temp.Behalten%1").arg(n++);
        Exec(db, QStringLiteral("UPDATE main.%1 SET %2 = (SELECT Wert FROM %3 WHERE %3.ID = %1.%4) "
                                "WHERE %4 IN (SELECT ID FROM %3)")
                     .arg(table, column, saved, key));
        Exec(db, QStringLiteral("DROP TABLE ") + saved);
    }
    Exec(db, QStringLiteral("DELETE FROM main.TCMBegriffsbehandlungspunkte "
                            "WHERE TCMBegriffsID IN (SELECT ID FROM temp.BehalteneBegriffe)"));
    // Only what the new catalogs still hold: a combination cannot name a point that no longer ships.
    Exec(db, QStringLiteral(
                 "INSERT INTO main.TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) "
                 "SELECT TCMBegriffsID, PunktID FROM temp.BehalteneKombinationen "
                 "WHERE TCMBegriffsID IN (SELECT TCMBegriffsgliederungsID FROM main.TCMBegriffsgliederung) "
                 "AND PunktID IN (SELECT PunktID FROM main.Akupunkturpunkte)"));
    Exec(db, QStringLiteral("DROP TABLE temp.BehalteneBegriffe"));
    Exec(db, QStringLiteral("DROP TABLE temp.BehalteneKombinationen"));
}

} // namespace

const QStringList& Tables()
{
    static const QStringList tables = {
        QStringLiteral("Symptomgliederung"),
        QStringLiteral("TCMBegriffsgliederung"),
        QStringLiteral("TCMBegriffsrelationen"),
        QStringLiteral("SymptomTCMBegriffe"),
        QStringLiteral("Akupunkturpunkte"),
        QStringLiteral("AkupunkturpunktTCMBegriffe"),
        QStringLiteral("TCMBegriffsbehandlungspunkte"),
        QStringLiteral("Akupunkturtafeln"),
        QStringLiteral("Akupunkturtafelpunkte"),
        QStringLiteral("Hilfegliederung"),
        QStringLiteral("TCMTheoriegliederung"),
    };
    return tables;
}

int ContentRevision(const QSqlDatabase& db, const QString& schema)
{
    return Value(db, QStringLiteral("SELECT coalesce(max(Revision), 0) FROM %1.Inhaltsstand").arg(schema))
        .toInt();
}

TResult Refresh(QSqlDatabase& db, const QString& shippedFile)
{
    TResult result;
    const QFileInfo shipped(shippedFile);
    if (!shipped.isFile() || shipped.canonicalFilePath() == QFileInfo(db.databaseName()).canonicalFilePath())
        return result;

    try {
        // The replaced rows are checked against their relations when the transaction commits.
        Exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        TAttached attached(db, shipped.absoluteFilePath());
        CheckShippedFile(db);
        result.From = ContentRevision(db);
        result.To = ContentRevision(db, Shipped);
        if (result.To <= result.From)
            return result;

        TTransaction transaction(db, TTransaction::TRequire);
        if (!transaction.IsActive())
            throw EDatabaseError(transaction.ErrorText());
        Replace(db);
        Exec(db, QStringLiteral("DELETE FROM main.Inhaltsstand"));
        QSqlQuery stamp(db);
        stamp.prepare(QStringLiteral("INSERT INTO main.Inhaltsstand (Revision) VALUES (:Revision)"));
        stamp.bindValue(QStringLiteral(":Revision"), result.To);
        if (!stamp.exec())
            throw EDatabaseError(stamp.lastError().text());
        stamp.finish();
        if (!transaction.Commit())
            throw EDatabaseError(transaction.ErrorText());
    } catch (const EDatabaseError& error) {
        throw EDatabaseError(
            QStringLiteral("Die Nachschlagedaten (Kataloge, Tafeln, Gliederungen) konnten nicht "
                           "auf den mitgelieferten Stand gebracht werden; die Praxisdatenbank "
                           "bleibt unverändert. %1")
                .arg(error.Message()));
    }
    result.Refreshed = true;
    return result;
}

} // namespace Yeno::ContentRefresh
