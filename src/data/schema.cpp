/*
 * Keeps the layout of the three database files as static lists of tables, indexes and relations,
 * and turns these lists into SQL. The lists are built on first use and then only read; the lookups
 * search them, and creation walks them, so a change to a list alters both what the program is told
 * about a file and what a new file looks like. Create makes tables, then indexes, then the guard
 * triggers, and last stamps the revision, in one transaction. It writes no identity row; that is
 * the job of WriteIdentity. A reference is checked in one of two ways, by a foreign key written
 * into the column or by triggers from CreateGuards, or it is only described. Failed statements
 * surface as EDatabaseError.
 */
#include "data/schema.h"

#include "data/databaseerror.h"
#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Yeno::Schema {

namespace {

using K = TDatabaseKind;
using T = TColumnType;

// A column as callers see it, together with the one fact that its type alone does not tell:
// whether the database limits it to 0 and 1.
struct TColumnDef {
    TColumn Column;
    bool ZeroOrOne = false; // significance columns hold 0 or 1 like yes/no columns
};

// One table of one file. The kind belongs to its identity, because the identity table occurs under
// the same name in each of the three files.
struct TTableDef {
    K Kind;
    QString Name;
    QList<TColumnDef> Columns;
};

// One index. The order of Columns matters twice: it is the sort order inside the index, and it
// goes into the index name that Create builds.
struct TIndexDef {
    K Kind;
    QString Table;
    QStringList Columns;
    bool Unique = false;
};

// Shorthand for a table entry. Only a yes/no column gets the 0-or-1 limit here; an integer column
// that needs it goes through Significance. The size is kept for readers of the definition, while
// ColumnSql writes no length, so the database itself does not cut or refuse longer texts.
TColumnDef C(const char* name, T type, int size = 0)
{
    return {{QString::fromLatin1(name), type, size}, type == T::YesNo};
}

// An integer column with the same limit as a yes/no column. Unlike that type it gets no DEFAULT 0,
// so a row inserted without a value holds NULL, which the CHECK lets pass.
TColumnDef Significance(const char* name)
{
    return {{QString::fromLatin1(name), T::Int32, 0}, true};
}

// Every table of the three files, columns in their defined order; the identity table ZuvSysDB
// opens each file.
const QList<TTableDef>& AllTables()
{
    // The lambda runs once, at the first call. Nothing changes the list afterwards, so pointers
    // into it, as FindTable and FindColumn hand out, stay valid while the program runs.
    static const QList<TTableDef> tables = [] {
        QList<TTableDef> list;
        // The three identity tables share this one definition. CreateIdentityTable relies on that
        // when it takes the first one it meets, whatever file it belongs to.
        const QList<TColumnDef> identity = {C("Version", T::Text),     C("Bezeichnung", T::Text),
                                            C("LangID", T::Int32),     C("Sprache", T::Text),
                                            C("Uebersetzer", T::Text), C("Adressformat", T::Memo)};
        for (const K kind : {K::Practice, K::Picture, K::Language})
            list.append({kind, IdentityTable, identity});

        // Practice file: patients and appointments.
        list.append({K::Practice,
                     QStringLiteral("Patienten"),
                     {C("PatientenID", T::AutoKey),
                      C("Anrede", T::Text, 100),
                      C("Briefanrede", T::Text, 100),
                      C("Vorname", T::Text, 30),
                      C("Zweitname", T::Text, 30),
                      C("Nachname", T::Text, 30),
                      C("Geburtsdatum", T::DateTime),
                      C("Geschlecht", T::Int16),
                      C("Strasse", T::Text, 100),
                      C("Adresszusatz", T::Text, 100),
                      C("Postleitzahl", T::Text, 50),
                      C("Wohnort", T::Text, 100),
                      C("Bundesland", T::Text, 50),
                      C("Land", T::Text, 50),
                      C("TelefonPrivat", T::Text, 30),
                      C("TelefonGeschaeftlich", T::Text, 30),
                      C("TelefonMobil", T::Text, 30),
                      C("TelefaxPrivat", T::Text, 30),
                      C("TelefaxGeschaeftlich", T::Text, 30),
                      C("emailAdresse", T::Text, 100),
                      C("Krankenkasse", T::Text, 255),
                      C("KrankenkasseVersNr", T::Text, 100),
                      C("KrankenkasseVersGruppe", T::Text, 255),
                      C("KrankenkasseTextfeld1", T::Text, 255),
                      C("KrankenkasseTextfeld2", T::Text, 255),
                      C("KrankenkasseNotizen", T::Memo),
                      C("SonstigesTextfeld1", T::Text, 255),
                      C("SonstigesTextfeld2", T::Text, 255),
                      C("SonstigesTextfeld3", T::Text, 255),
                      C("SonstigesTextfeld4", T::Text, 255),
                      C("SonstigesNotizen", T::Memo),
                      C("Abrechnungsfaktor", T::Float)}});
        // Begin and end are each split into a date column and a time column. The index on
        // BeginnDatum and BeginnUhrzeit puts them together again for sorting by start.
        list.append({K::Practice,
                     QStringLiteral("Einzeltermine"),
                     {C("EinzelterminID", T::AutoKey), C("PatientenID", T::Int32),
                      C("BeginnDatum", T::DateTime), C("BeginnUhrzeit", T::DateTime),
                      C("EndDatum", T::DateTime), C("EndUhrzeit", T::DateTime), C("Farbe", T::Int32),
                      C("Flag", T::Int16), C("Notiz", T::Text, 255), C("Referenziert", T::Int16)}});
        // EinzelterminID has a plain index here, not a unique one, so the database accepts several
        // rows for one appointment. The same holds for Behandlungen.
        list.append({K::Practice,
                     QStringLiteral("Befragungen"),
                     {C("BefragungsID", T::AutoKey), C("EinzelterminID", T::Int32),
                      C("Beschreibung", T::Text), C("SymptomIDList", T::Blob)}});
        // A detail table without a key column of its own: KeyColumn gives an empty name for it.
        // RubrikID names a row in the language file, which this file cannot check.
        list.append({K::Practice,
                     QStringLiteral("Befragungsbefunde"),
                     {C("BefragungsID", T::Int32), C("RubrikID", T::Int32), C("Befund", T::Memo)}});
        list.append(
            {K::Practice,
             QStringLiteral("Behandlungen"),
             {C("BehandlungsID", T::AutoKey), C("EinzelterminID", T::Int32), C("Beschreibung", T::Text)}});
        list.append({K::Practice,
                     QStringLiteral("BehandlungsInformationen"),
                     {C("BehandlungsID", T::Int32), C("RubrikID", T::Int32), C("Information", T::Memo)}});
        list.append({K::Practice,
                     QStringLiteral("Behandlungspunkte"),
                     {C("BehandlungsID", T::Int32), C("PunktID", T::Int32), C("Status", T::Int32)}});
        // The index over both columns is not unique, so the database does not stop the same
        // patient from being listed twice under one Auswahl.
        list.append({K::Practice,
                     QStringLiteral("Patientenauswahlen"),
                     {C("Auswahl", T::Int32), C("PatientenID", T::Int32)}});

        // Practice file: accounting.
        list.append(
            {K::Practice,
             QStringLiteral("Rechnungen"),
             {C("RechnungsID", T::AutoKey), C("PatientenID", T::Int32), C("Rechnungsnummer", T::Text, 10),
              C("Rechnungsdatum", T::DateTime), C("Druckdatum", T::DateTime), C("Zahlungsdatum", T::DateTime),
              C("Zahlungsart", T::Text, 50), C("Betrag", T::Float), C("MwSt", T::Float),
              C("Anzahlung", T::Float), C("DatumErsteMahnung", T::DateTime),
              C("DatumZweiteMahnung", T::DateTime), C("DatumDritteMahnung", T::DateTime),
              C("Notiz", T::Memo)}});
        // A position carries references to the invoice, the patient, the appointment, the
        // interview and the treatment. Each of the five is guarded by triggers, and each may be
        // NULL or 0 when the position has no such record.
        list.append(
            {K::Practice,
             QStringLiteral("Rechnungspositionen"),
             {C("PositionsID", T::AutoKey), C("RechnungsID", T::Int32), C("PatientenID", T::Int32),
              C("BefragungsID", T::Int32), C("BehandlungsID", T::Int32), C("EinzelterminID", T::Int32),
              C("KostenartengliederungsID", T::Int32), C("Datum", T::DateTime), C("Verweis", T::Text, 10),
              C("Beschreibung", T::Text, 255), C("Faktor", T::Float), C("Einheit", T::Text),
              C("Betrag", T::Float), C("MwSt", T::Float)}});

        // Practice file: configuration.
        list.append(
            {K::Practice,
             QStringLiteral("Optionen"),
             {C("OptionsID", T::AutoKey), C("OptionsgliederungsID", T::Int32), C("Name", T::Text, 50),
              C("Type", T::Text), C("Format", T::Text), C("Min", T::Int32), C("Max", T::Int32),
              C("Value", T::Text), C("Memo", T::Memo), C("Bezeichnung", T::Text), C("Hinweis", T::Text),
              C("Left", T::Int32), C("Top", T::Int32), C("Width", T::Int32), C("Height", T::Int32)}});
        // Together with the per-language Optionsgliederungsangaben this forms one of the trees in
        // Outlines: structure and flags here, the text there, joined by the same ID.
        list.append({K::Practice,
                     QStringLiteral("Optionsgliederung"),
                     {C("OptionsgliederungsID", T::Key), C("ParentID", T::Int32), C("Option", T::YesNo)}});

        // Practice file: structure of the TCM reference.
        list.append({K::Practice,
                     QStringLiteral("Symptomgliederung"),
                     {C("SymptomgliederungsID", T::Key), C("ParentID", T::Int32), C("Symptom", T::YesNo),
                      Significance("Bedeutung"), C("TCMIDList", T::Text), C("Westlich", T::YesNo)}});
        list.append(
            {K::Practice,
             QStringLiteral("TCMBegriffsgliederung"),
             {C("TCMBegriffsgliederungsID", T::Key), C("ParentID", T::Int32), C("TCMBegriff", T::YesNo),
              Significance("Bedeutung"), C("SymptomIDList", T::Text), C("Notiz", T::Memo)}});
        // Both columns name rows of TCMBegriffsgliederung, so an entry can be linked to further
        // parents besides the one in its own ParentID.
        list.append({K::Practice,
                     QStringLiteral("TCMBegriffsrelationen"),
                     {C("TCMBegriffsgliederungsID", T::Int32), C("ParentID", T::Int32)}});
        // A pure link table: no key and no unique index, so each side can have many partners, and
        // a pair entered twice is not refused by the database.
        list.append({K::Practice,
                     QStringLiteral("SymptomTCMBegriffe"),
                     {C("SymptomID", T::Int32), C("TCMBegriffsID", T::Int32)}});
        // The one table listed in Outlines whose ID is an AutoKey; the other trees there use a
        // plain Key.
        list.append({K::Practice,
                     QStringLiteral("Akupunkturpunkte"),
                     {C("PunktID", T::AutoKey), C("ParentID", T::Int32), C("Punkt", T::YesNo),
                      C("ImageIndex", T::Int32), C("OverlayIndex", T::Int32), C("Reihenfolge", T::Int32),
                      C("Notiz", T::Memo)}});
        list.append({K::Practice,
                     QStringLiteral("AkupunkturpunktTCMBegriffe"),
                     {C("PunktID", T::Int32), C("TCMBegriffsID", T::Int32)}});
        list.append({K::Practice,
                     QStringLiteral("TCMBegriffsbehandlungspunkte"),
                     {C("TCMBegriffsID", T::Int32), C("PunktID", T::Int32)}});
        // BildID names a row of the picture file, so it is described as a relation but cannot be a
        // foreign key.
        list.append({K::Practice,
                     QStringLiteral("Akupunkturtafeln"),
                     {C("AkupunkturtafelID", T::Key), C("BildID", T::Int32)}});
        list.append(
            {K::Practice,
             QStringLiteral("Akupunkturtafelpunkte"),
             {C("AkupunkturtafelID", T::Int32), C("PunktID", T::Int32), C("PunktX", T::Int16),
              C("PunktY", T::Int16), C("TextX", T::Int16), C("TextY", T::Int16), C("PunktCol", T::Int32)}});
        list.append({K::Practice, QStringLiteral("Akupunkturpunktauswahl"), {C("PunktID", T::Int32)}});
        list.append({K::Practice,
                     QStringLiteral("Hilfegliederung"),
                     {C("HilfegliederungsID", T::Key), C("ParentID", T::Int32), C("URL", T::Text)}});
        list.append({K::Practice,
                     QStringLiteral("TCMTheoriegliederung"),
                     {C("TCMTheoriegliederungsID", T::Key), C("ParentID", T::Int32), C("URL", T::Text)}});
        // The revision of the shipped reference content the file holds (one row; none before the
        // first refresh), so that a newer program knows when to bring its catalogs.
        list.append({K::Practice, QStringLiteral("Inhaltsstand"), {C("Revision", T::Int32)}});

        // Language file.
        list.append({K::Language,
                     QStringLiteral("Komponenten"),
                     {C("Component", T::Text), C("Caption", T::Text), C("Hint", T::Text),
                      C("Programmhinweis", T::Text)}});
        list.append({K::Language,
                     QStringLiteral("Texte"),
                     {C("ResourceIdent", T::Text), C("ResourceString", T::Text), C("Text", T::Text),
                      C("ResourceType", T::Int32)}});
        // The text half of a tree. The ID column is no primary key, and the unique index in
        // AllIndexes is what keeps it to one row per entry.
        list.append({K::Language,
                     QStringLiteral("Symptomgliederungsangaben"),
                     {C("SymptomgliederungsID", T::Int32), C("Text", T::Text)}});
        list.append({K::Language,
                     QStringLiteral("TCMBegriffsgliederungsangaben"),
                     {C("TCMBegriffsgliederungsID", T::Int32), C("Text", T::Text), C("Ursachen", T::Memo),
                      C("Therapiehinweise", T::Memo)}});
        // Here the display name of a tree entry is in Name, where the other text tables of
        // Outlines use Text. Code that treats the trees alike has to allow for this.
        list.append({K::Language,
                     QStringLiteral("Akupunkturpunktangaben"),
                     {C("PunktID", T::Int32), C("Kodierung", T::Text), C("Name", T::Text, 255),
                      C("Lage", T::Memo), C("Funktion", T::Memo), C("Indikation", T::Memo),
                      C("Nadelung", T::Memo), C("Qualifikation", T::Memo), C("Erlaeuterung", T::Memo)}});
        list.append({K::Language,
                     QStringLiteral("Hilfegliederungsangaben"),
                     {C("HilfegliederungsID", T::Int32), C("Text", T::Text)}});
        list.append({K::Language,
                     QStringLiteral("TCMTheoriegliederungsangaben"),
                     {C("TCMTheoriegliederungsID", T::Int32), C("Text", T::Text)}});
        list.append({K::Language,
                     QStringLiteral("Optionsgliederungsangaben"),
                     {C("OptionsgliederungsID", T::Int32), C("Text", T::Text)}});
        // Value and Memo repeat the columns of Optionen for one language. The unique index on
        // OptionsID allows at most one such row per option.
        list.append({K::Language,
                     QStringLiteral("Optionsangaben"),
                     {C("OptionsID", T::Int32), C("Value", T::Text), C("Memo", T::Memo)}});
        list.append({K::Language,
                     QStringLiteral("Befunde"),
                     {C("RubrikID", T::Int32), C("Rubrik", T::Text, 40), C("Befund", T::Memo)}});
        list.append({K::Language,
                     QStringLiteral("Informationen"),
                     {C("RubrikID", T::Int32), C("Rubrik", T::Text, 40), C("Information", T::Memo)}});
        list.append({K::Language,
                     QStringLiteral("Kostenarten"),
                     {C("KostenartID", T::AutoKey), C("KostenartengliederungsID", T::Int32),
                      C("KostenartTyp", T::Text, 4), C("Verweis", T::Text, 20),
                      C("Beschreibung", T::Text, 160), C("Faktor", T::Float), C("Einheit", T::Text, 20),
                      C("Betrag", T::Float), C("Geschuetzt", T::Int16)}});
        // This tree keeps its Text in the same table, since the whole table belongs to one
        // language. That is why it has no text table and no entry in Outlines.
        list.append({K::Language,
                     QStringLiteral("Kostenartengliederung"),
                     {C("KostenartengliederungsID", T::Key), C("ParentID", T::Int32),
                      C("KategorieID", T::Int32), C("Text", T::Text)}});
        list.append({K::Language,
                     QStringLiteral("Kostenartenkategorien"),
                     {C("KategorieID", T::Key), C("Datum", T::YesNo), C("Verweisbezeichner", T::Text),
                      C("Beschreibungsbezeichner", T::Text), C("Faktorbezeichner", T::Text),
                      C("Einheiten", T::Text), C("MwSt", T::Float)}});
        list.append({K::Language,
                     QStringLiteral("Hinweise"),
                     {C("HinweisID", T::Key), C("Titel", T::Text), C("Hinweis", T::Memo)}});
        list.append({K::Language,
                     QStringLiteral("Hinweisthemen"),
                     {C("ThemaID", T::Key), C("HinweisID", T::Int32), C("Thema", T::Text)}});

        // Picture file.
        list.append({K::Picture,
                     QStringLiteral("Bilder"),
                     {C("BildID", T::Key), C("ParentID", T::Int32), C("Bild", T::Blob)}});
        return list;
    }();
    return tables;
}

// An index on every column that a statement of the program filters, joins or sorts on.
// The text tables of tree entries hold one row per ID; their unique index says so.
const QList<TIndexDef>& AllIndexes()
{
    // A composite index also serves a search on its leading columns: the one on Nachname, Vorname,
    // Postleitzahl helps a search by Nachname alone, but not one by Vorname alone. An entry is
    // unique only if it ends in true. Text columns are NOCASE, so the unique index on
    // Optionen.Name refuses two names that differ only in the case of A to Z.
    static const QList<TIndexDef> indexes = {
        {K::Practice,
         QStringLiteral("Patienten"),
         {QStringLiteral("Nachname"), QStringLiteral("Vorname"), QStringLiteral("Postleitzahl")}},
        {K::Practice, QStringLiteral("Einzeltermine"), {QStringLiteral("PatientenID")}},
        {K::Practice,
         QStringLiteral("Einzeltermine"),
         {QStringLiteral("BeginnDatum"), QStringLiteral("BeginnUhrzeit")}},
        {K::Practice, QStringLiteral("Einzeltermine"), {QStringLiteral("EndDatum")}},
        {K::Practice, QStringLiteral("Befragungen"), {QStringLiteral("EinzelterminID")}},
        {K::Practice,
         QStringLiteral("Befragungsbefunde"),
         {QStringLiteral("BefragungsID"), QStringLiteral("RubrikID")}},
        {K::Practice, QStringLiteral("Behandlungen"), {QStringLiteral("EinzelterminID")}},
        {K::Practice,
         QStringLiteral("BehandlungsInformationen"),
         {QStringLiteral("BehandlungsID"), QStringLiteral("RubrikID")}},
        {K::Practice,
         QStringLiteral("Behandlungspunkte"),
         {QStringLiteral("BehandlungsID"), QStringLiteral("PunktID")}},
        {K::Practice,
         QStringLiteral("Patientenauswahlen"),
         {QStringLiteral("Auswahl"), QStringLiteral("PatientenID")}},
        {K::Practice, QStringLiteral("Rechnungen"), {QStringLiteral("PatientenID")}},
        {K::Practice, QStringLiteral("Rechnungen"), {QStringLiteral("Rechnungsdatum")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("RechnungsID")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("PatientenID")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("BefragungsID")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("BehandlungsID")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("EinzelterminID")}},
        {K::Practice, QStringLiteral("Rechnungspositionen"), {QStringLiteral("KostenartengliederungsID")}},
        {K::Practice, QStringLiteral("Optionen"), {QStringLiteral("Name")}, true},
        {K::Practice, QStringLiteral("Optionen"), {QStringLiteral("OptionsgliederungsID")}},
        {K::Practice, QStringLiteral("Optionsgliederung"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("Symptomgliederung"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("TCMBegriffsgliederung"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("TCMBegriffsrelationen"), {QStringLiteral("TCMBegriffsgliederungsID")}},
        {K::Practice, QStringLiteral("TCMBegriffsrelationen"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("SymptomTCMBegriffe"), {QStringLiteral("SymptomID")}},
        {K::Practice, QStringLiteral("SymptomTCMBegriffe"), {QStringLiteral("TCMBegriffsID")}},
        {K::Practice, QStringLiteral("Akupunkturpunkte"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("AkupunkturpunktTCMBegriffe"), {QStringLiteral("PunktID")}},
        {K::Practice, QStringLiteral("AkupunkturpunktTCMBegriffe"), {QStringLiteral("TCMBegriffsID")}},
        {K::Practice, QStringLiteral("TCMBegriffsbehandlungspunkte"), {QStringLiteral("TCMBegriffsID")}},
        {K::Practice, QStringLiteral("TCMBegriffsbehandlungspunkte"), {QStringLiteral("PunktID")}},
        {K::Practice, QStringLiteral("Akupunkturtafeln"), {QStringLiteral("BildID")}},
        {K::Practice, QStringLiteral("Akupunkturtafelpunkte"), {QStringLiteral("AkupunkturtafelID")}},
        {K::Practice, QStringLiteral("Akupunkturtafelpunkte"), {QStringLiteral("PunktID")}},
        {K::Practice, QStringLiteral("Akupunkturpunktauswahl"), {QStringLiteral("PunktID")}},
        {K::Practice, QStringLiteral("Hilfegliederung"), {QStringLiteral("ParentID")}},
        {K::Practice, QStringLiteral("TCMTheoriegliederung"), {QStringLiteral("ParentID")}},
        {K::Language, QStringLiteral("Komponenten"), {QStringLiteral("Component")}},
        {K::Language, QStringLiteral("Texte"), {QStringLiteral("ResourceIdent")}},
        {K::Language,
         QStringLiteral("Symptomgliederungsangaben"),
         {QStringLiteral("SymptomgliederungsID")},
         true},
        {K::Language,
         QStringLiteral("TCMBegriffsgliederungsangaben"),
         {QStringLiteral("TCMBegriffsgliederungsID")},
         true},
        {K::Language, QStringLiteral("TCMBegriffsgliederungsangaben"), {QStringLiteral("Text")}},
        {K::Language, QStringLiteral("Akupunkturpunktangaben"), {QStringLiteral("PunktID")}, true},
        {K::Language,
         QStringLiteral("Hilfegliederungsangaben"),
         {QStringLiteral("HilfegliederungsID")},
         true},
        {K::Language,
         QStringLiteral("TCMTheoriegliederungsangaben"),
         {QStringLiteral("TCMTheoriegliederungsID")},
         true},
        {K::Language,
         QStringLiteral("Optionsgliederungsangaben"),
         {QStringLiteral("OptionsgliederungsID")},
         true},
        {K::Language, QStringLiteral("Optionsangaben"), {QStringLiteral("OptionsID")}, true},
        {K::Language, QStringLiteral("Befunde"), {QStringLiteral("RubrikID")}, true},
        {K::Language, QStringLiteral("Informationen"), {QStringLiteral("RubrikID")}, true},
        {K::Language, QStringLiteral("Kostenarten"), {QStringLiteral("KostenartengliederungsID")}},
        {K::Language, QStringLiteral("Kostenarten"), {QStringLiteral("Verweis")}},
        {K::Language, QStringLiteral("Kostenartengliederung"), {QStringLiteral("KategorieID")}},
        {K::Language, QStringLiteral("Hinweisthemen"), {QStringLiteral("HinweisID")}},
        {K::Picture, QStringLiteral("Bilder"), {QStringLiteral("ParentID")}},
    };
    return indexes;
}

// Which relations the database enforces: as keys, those among reference rows that the program
// never deletes (trees, catalog links, options, billing groups, hints); by triggers, the
// patient records' (see TRelation). A relation into another file is neither.
const QList<TRelation>& AllRelations()
{
    // The order here is the order in which CreateGuards makes its triggers and FindOrphans reports
    // its findings. ColumnSql searches the list for each column, so its order has no effect there.
    static const QList<TRelation> relations = [] {
        QList<TRelation> list;
        // The general form, which names the file of both ends. Enforced may be true only if both
        // ends are in the same file, as a foreign key cannot reach into another one, and only if
        // the target column is a primary key or has a unique index.
        const auto add = [&list](K kind, const char* table, const char* column, K targetKind,
                                 const char* targetTable, const char* targetColumn, bool enforced) {
            list.append({kind, QString::fromLatin1(table), QString::fromLatin1(column), targetKind,
                         QString::fromLatin1(targetTable), QString::fromLatin1(targetColumn), enforced});
        };
        // Both ends in the practice file, the most frequent case.
        const auto practice = [&add](const char* table, const char* column, const char* targetTable,
                                     const char* targetColumn, bool enforced) {
            add(K::Practice, table, column, K::Practice, targetTable, targetColumn, enforced);
        };
        // A relation held by triggers instead of a foreign key. Enforced stays false so that
        // ColumnSql writes no REFERENCES and the column is not checked twice. The flag is set on
        // the entry that the practice call has just appended, so nothing may be added between the
        // two steps.
        const auto guarded = [&practice, &list](const char* table, const char* column,
                                                const char* targetTable, const char* targetColumn) {
            practice(table, column, targetTable, targetColumn, false);
            list.last().Guarded = true;
        };
        // Patient records.
        guarded("Einzeltermine", "PatientenID", "Patienten", "PatientenID");
        // Each table used as the target of a guarded relation needs a full row in WordsFor,
        // otherwise the refusals speak only of an unnamed entry.
        guarded("Befragungen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
        guarded("Behandlungen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
        guarded("Befragungsbefunde", "BefragungsID", "Befragungen", "BefragungsID");
        guarded("BehandlungsInformationen", "BehandlungsID", "Behandlungen", "BehandlungsID");
        guarded("Behandlungspunkte", "BehandlungsID", "Behandlungen", "BehandlungsID");
        // A newer catalog may drop a point that old treatments still name.
        practice("Behandlungspunkte", "PunktID", "Akupunkturpunkte", "PunktID", false);
        guarded("Patientenauswahlen", "PatientenID", "Patienten", "PatientenID");
        // The rubrics live in the language file, so this reference is only described: neither a
        // key nor a trigger checks it, and FindOrphans skips it.
        add(K::Practice, "Befragungsbefunde", "RubrikID", K::Language, "Befunde", "RubrikID", false);
        add(K::Practice, "BehandlungsInformationen", "RubrikID", K::Language, "Informationen", "RubrikID",
            false);
        // Accounting.
        guarded("Rechnungen", "PatientenID", "Patienten", "PatientenID");
        // Five guarded relations on one table mean that an insert is tested by five triggers, and
        // a position can hold back the deletion of five kinds of records.
        guarded("Rechnungspositionen", "RechnungsID", "Rechnungen", "RechnungsID");
        guarded("Rechnungspositionen", "PatientenID", "Patienten", "PatientenID");
        guarded("Rechnungspositionen", "BefragungsID", "Befragungen", "BefragungsID");
        guarded("Rechnungspositionen", "BehandlungsID", "Behandlungen", "BehandlungsID");
        guarded("Rechnungspositionen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
        // Positions in the practice file refer to a catalog in the language file, so the reference
        // remains unchecked.
        add(K::Practice, "Rechnungspositionen", "KostenartengliederungsID", K::Language,
            "Kostenartengliederung", "KostenartengliederungsID", false);
        // Options.
        practice("Optionen", "OptionsgliederungsID", "Optionsgliederung", "OptionsgliederungsID", true);
        // A tree points at itself. With foreign key checks on, a root must have NULL as its
        // parent, or 0 only if a row with the ID 0 exists; the guards, by contrast, take 0 as no
        // reference.
        practice("Optionsgliederung", "ParentID", "Optionsgliederung", "OptionsgliederungsID", true);
        // Here the reference runs the other way, from the language file to the practice file, and
        // is likewise only described.
        add(K::Language, "Optionsangaben", "OptionsID", K::Practice, "Optionen", "OptionsID", false);
        // TCM reference.
        practice("Symptomgliederung", "ParentID", "Symptomgliederung", "SymptomgliederungsID", true);
        practice("TCMBegriffsgliederung", "ParentID", "TCMBegriffsgliederung", "TCMBegriffsgliederungsID",
                 true);
        // Both columns of this link table are foreign keys to the same target, so neither the
        // entry nor its parent can go missing.
        practice("TCMBegriffsrelationen", "TCMBegriffsgliederungsID", "TCMBegriffsgliederung",
                 "TCMBegriffsgliederungsID", true);
        practice("TCMBegriffsrelationen", "ParentID", "TCMBegriffsgliederung", "TCMBegriffsgliederungsID",
                 true);
        practice("SymptomTCMBegriffe", "SymptomID", "Symptomgliederung", "SymptomgliederungsID", true);
        practice("SymptomTCMBegriffe", "TCMBegriffsID", "TCMBegriffsgliederung", "TCMBegriffsgliederungsID",
                 true);
        practice("Akupunkturpunkte", "ParentID", "Akupunkturpunkte", "PunktID", true);
        practice("AkupunkturpunktTCMBegriffe", "PunktID", "Akupunkturpunkte", "PunktID", true);
        practice("AkupunkturpunktTCMBegriffe", "TCMBegriffsID", "TCMBegriffsgliederung",
                 "TCMBegriffsgliederungsID", true);
        practice("TCMBegriffsbehandlungspunkte", "TCMBegriffsID", "TCMBegriffsgliederung",
                 "TCMBegriffsgliederungsID", true);
        practice("TCMBegriffsbehandlungspunkte", "PunktID", "Akupunkturpunkte", "PunktID", true);
        practice("Akupunkturtafelpunkte", "AkupunkturtafelID", "Akupunkturtafeln", "AkupunkturtafelID", true);
        practice("Akupunkturtafelpunkte", "PunktID", "Akupunkturpunkte", "PunktID", true);
        // The selection is a scratch list; it is emptied and refilled freely.
        practice("Akupunkturpunktauswahl", "PunktID", "Akupunkturpunkte", "PunktID", false);
        // Points from the practice file into the picture file, hence not enforced.
        add(K::Practice, "Akupunkturtafeln", "BildID", K::Picture, "Bilder", "BildID", false);
        practice("Hilfegliederung", "ParentID", "Hilfegliederung", "HilfegliederungsID", true);
        practice("TCMTheoriegliederung", "ParentID", "TCMTheoriegliederung", "TCMTheoriegliederungsID", true);
        // Language file.
        add(K::Language, "Kostenarten", "KostenartengliederungsID", K::Language, "Kostenartengliederung",
            "KostenartengliederungsID", true);
        add(K::Language, "Kostenartengliederung", "KategorieID", K::Language, "Kostenartenkategorien",
            "KategorieID", true);
        // Read but unused by the program; kept a tree all the same.
        add(K::Language, "Kostenartengliederung", "ParentID", K::Language, "Kostenartengliederung",
            "KostenartengliederungsID", false);
        // Ties each topic to its hint; both tables are in the language file, so a key can do it.
        add(K::Language, "Hinweisthemen", "HinweisID", K::Language, "Hinweise", "HinweisID", true);
        // Picture file: the layers of a chart under its base picture.
        add(K::Picture, "Bilder", "ParentID", K::Picture, "Bilder", "BildID", true);
        return list;
    }();
    return relations;
}

// Finds a definition by exact name, with case mattering, or gives nullptr. The kind has to match
// too, because a search for the identity table by name alone would always end at the practice
// file.
const TTableDef* FindTable(K kind, const QString& table)
{
    for (const TTableDef& def : AllTables()) {
        if (def.Kind == kind && def.Name == table)
            return &def;
    }
    return nullptr;
}

// Puts a name in double quotes, so that one which is also an SQL word, such as Left, is read as a
// name. The name itself must contain no double quote, as none is doubled here.
QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Builds the text of one column for CREATE TABLE: quoted name, type, then CHECK, then REFERENCES.
// The column Option of Optionsgliederung becomes "Option" INTEGER DEFAULT 0 CHECK ("Option" IN (0,
// 1)). The ParentID of Symptomgliederung becomes "ParentID" INTEGER REFERENCES "Symptomgliederung"
// ("SymptomgliederungsID") DEFERRABLE INITIALLY DEFERRED.
QString ColumnSql(K kind, const QString& table, const TColumnDef& def)
{
    const TColumn& column = def.Column;
    QString sql = Quoted(column.Name) + QLatin1Char(' ');
    switch (column.Type) {
    // AUTOINCREMENT keeps SQLite from giving the ID of a deleted row to a new one. References that
    // are not checked, such as those of old treatments to dropped points, therefore do not
    // suddenly mean another record.
    case T::AutoKey:
        sql += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    // The exact words INTEGER PRIMARY KEY make the column the row ID of the table. Without
    // AUTOINCREMENT, SQLite may reuse the highest ID after its row is deleted, if an insert gives
    // none.
    case T::Key:
        sql += QStringLiteral("INTEGER PRIMARY KEY");
        break;
    case T::Int32:
    // SQLite has one integer type, so the 16-bit width exists only in the definition and is not
    // checked by the file.
    case T::Int16:
        sql += QStringLiteral("INTEGER");
        break;
    // The default keeps a row that omits the column at "no" instead of NULL.
    case T::YesNo:
        sql += QStringLiteral("INTEGER DEFAULT 0");
        break;
    case T::Float:
    // Dates and times are stored as day numbers with a fraction, so they share the storage class
    // of the floats.
    case T::DateTime:
        sql += QStringLiteral("REAL");
        break;
    // Short and long texts are stored alike; only the definition tells them apart. Unless a
    // connection replaces it, NOCASE folds only the letters A to Z, so "Ä" and "ä" remain
    // different.
    case T::Text:
    case T::Memo:
        // Texts compare and sort without regard to case, as the program's statements expect.
        sql += QStringLiteral("TEXT COLLATE NOCASE");
        break;
    case T::Blob:
        sql += QStringLiteral("BLOB");
        break;
    }
    // NULL passes this check, since NULL IN (0, 1) is itself NULL and a CHECK fails only on a
    // false result. A value of -1 for "yes" is refused.
    if (def.ZeroOrOne)
        sql += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(Quoted(column.Name));
    // Only relations marked Enforced end up in the column. Guarded ones are left to CreateGuards.
    for (const TRelation& relation : AllRelations()) {
        if (relation.Enforced && relation.Kind == kind && relation.Table == table &&
            relation.Column == column.Name) {
            // Checked at commit, so that reference data can be replaced in any row order.
            sql += QStringLiteral(" REFERENCES %1 (%2) DEFERRABLE INITIALLY DEFERRED")
                       .arg(Quoted(relation.TargetTable), Quoted(relation.TargetColumn));
        }
    }
    return sql;
}

// How the messages of the guards name a record of a table.
struct TRecordWords {
    // The name as it stands in the relation list; WordsFor compares it exactly.
    const char* Table;
    const char* One;     // "Die Befragung"
    const char* Many;    // "Befragungen"
    // Needed only for tables that others point at, as are Without and Pronoun. For tables that are
    // only the pointing side the three are empty.
    const char* Own;     // "Die zugehörige Befragung"
    const char* Without; // "zugehörige Befragung", after "ohne"
    const char* Pronoun; // "ihr", after "gehören zu"
};

// Gives the words for a table, or general ones for a table that is not listed, so that a message
// can always be formed. The texts are UTF-8 and must be read with fromUtf8; reading them as
// Latin-1 would garble the umlauts.
const TRecordWords& WordsFor(const QString& table)
{
    // The first five tables are targets of guarded relations and have all forms. The last five
    // only point at others; if a guarded relation is ever to target one of them, its empty forms
    // must be filled in first, or the messages get gaps.
    static const TRecordWords words[] = {
        {"Patienten", "Der Patient", "Patienten", "Der zugehörige Patient", "zugehörigen Patienten", "ihm"},
        {"Einzeltermine", "Der Termin", "Termine", "Der zugehörige Termin", "zugehörigen Termin", "ihm"},
        {"Befragungen", "Die Befragung", "Befragungen", "Die zugehörige Befragung", "zugehörige Befragung",
         "ihr"},
        {"Behandlungen", "Die Behandlung", "Behandlungen", "Die zugehörige Behandlung",
         "zugehörige Behandlung", "ihr"},
        {"Rechnungen", "Die Rechnung", "Rechnungen", "Die zugehörige Rechnung", "zugehörige Rechnung", "ihr"},
        {"Befragungsbefunde", "Der Befund", "Befunde", "", "", ""},
        {"BehandlungsInformationen", "Die Behandlungsinformation", "Behandlungsinformationen", "", "", ""},
        {"Behandlungspunkte", "Der Behandlungspunkt", "Behandlungspunkte", "", "", ""},
        {"Patientenauswahlen", "Der Eintrag der Patientenauswahl", "Einträge der Patientenauswahl", "", "",
         ""},
        {"Rechnungspositionen", "Die Rechnungsposition", "Rechnungspositionen", "", "", ""},
    };
    for (const TRecordWords& entry : words) {
        if (table == QLatin1String(entry.Table))
            return entry;
    }
    // The general words are masculine throughout, to agree with "Eintrag".
    static const TRecordWords unknown{
        "", "Der Eintrag", "Einträge", "Der zugehörige Eintrag", "zugehörigen Eintrag", "ihm"};
    return unknown;
}

// A trigger's refusal with its German text.
QString Raise(const QString& text)
{
    // The text becomes part of the CREATE TRIGGER statement, where parameters cannot be bound, so
    // it has to be written as an SQL literal. ABORT undoes the statement that fired the trigger,
    // but leaves an open transaction open.
    QString literal = text;
    // An apostrophe in the text would end the literal early; doubled, it stands for itself.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("SELECT RAISE(ABORT, '%1')").arg(literal);
}

// Runs a statement whose result does not matter and turns a failure into an exception with the
// driver's text. The callers can thus list their steps without testing each one.
void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EDatabaseError(query.lastError().text());
}

// Runs Work inside a transaction of its own unless the caller already holds one.
template <typename F> void InTransaction(QSqlDatabase& db, F work)
{
    // If the work throws, Commit is not reached and the exception goes on to the caller.
    TTransaction transaction(db);
    work();
    if (!transaction.Commit())
        throw EDatabaseError(transaction.ErrorText());
}

// Creates one table from its definition, without its indexes and guards. There is no IF NOT
// EXISTS, so a table that is already there raises an error. A REFERENCES to a table created later
// is fine, as SQLite does not look for the target at this point.
void CreateTable(QSqlDatabase& db, const TTableDef& table)
{
    QStringList columns;
    for (const TColumnDef& column : table.Columns)
        columns.append(ColumnSql(table.Kind, table.Name, column));
    // Both texts go in with one call of arg, so a percent sign in the column list would not be
    // taken for a placeholder.
    Exec(db,
         QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table.Name), columns.join(QStringLiteral(", "))));
}

// Replaces the identity of a file. With no language given, the four language columns are stored as
// NULL; a null pointer is thus the normal case for files that have no language.
void InsertIdentity(QSqlDatabase& db, const QString& bezeichnung, const TLanguageInfo* language)
{
    InTransaction(db, [&] {
        // Emptying the table first leaves exactly one row, however often the identity is written.
        // Deletion and insertion share a transaction, so that the file is not left without an
        // identity if the insertion fails.
        Exec(db, QStringLiteral("DELETE FROM ZuvSysDB"));
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO ZuvSysDB (Version, Bezeichnung, LangID, Sprache, "
                                     "Uebersetzer, Adressformat) VALUES (:Version, :Bezeichnung, :LangID, "
                                     ":Sprache, :Uebersetzer, :Adressformat)"));
        query.bindValue(QStringLiteral(":Version"), Version);
        query.bindValue(QStringLiteral(":Bezeichnung"), bezeichnung);
        // Null values that still carry their type. They also give both branches of the conditional
        // expressions below the type QVariant.
        const QVariant nullInt(QMetaType::fromType<int>());
        const QVariant nullText(QMetaType::fromType<QString>());
        query.bindValue(QStringLiteral(":LangID"), language ? QVariant(language->LangID) : nullInt);
        query.bindValue(QStringLiteral(":Sprache"), language ? QVariant(language->Sprache) : nullText);
        query.bindValue(QStringLiteral(":Uebersetzer"),
                        language ? QVariant(language->Uebersetzer) : nullText);
        query.bindValue(QStringLiteral(":Adressformat"),
                        language ? QVariant(language->Adressformat) : nullText);
        if (!query.exec())
            throw EDatabaseError(query.lastError().text());
    });
}

} // namespace

// The name under which the file is shipped. Identity is derived from it, so another name here
// would also change the Bezeichnung written into new files.
QString FileName(TDatabaseKind kind)
{
    switch (kind) {
    case K::Practice:
        return QStringLiteral("YenoData.mdb");
    case K::Picture:
        return QStringLiteral("YenoPicture.mdb");
    case K::Language:
        return QStringLiteral("YenoLng.mdb");
    }
    // Reached only with a value outside the enumeration. As the switch has no default, compilers
    // can warn when a new kind is added without a name.
    return {};
}

// The label by which a file states its kind in ZuvSysDB: the file name in capitals, for example
// YENODATA.MDB for the practice file.
QString Identity(TDatabaseKind kind)
{
    return FileName(kind).toUpper();
}

// Names the tables in the order in which Create makes them, so the identity table comes first.
QStringList Tables(TDatabaseKind kind)
{
    QStringList names;
    for (const TTableDef& def : AllTables()) {
        if (def.Kind == kind)
            names.append(def.Name);
    }
    return names;
}

// The names only, in defined order; empty for an unknown table, because ColumnDefinitions is.
QStringList Columns(TDatabaseKind kind, const QString& table)
{
    QStringList names;
    for (const TColumn& column : ColumnDefinitions(kind, table))
        names.append(column.Name);
    return names;
}

// Gives copies without the 0-or-1 mark, which HoldsZeroOrOne answers separately. An unknown table
// gives an empty list, not an error.
QList<TColumn> ColumnDefinitions(TDatabaseKind kind, const QString& table)
{
    QList<TColumn> columns;
    if (const TTableDef* def = FindTable(kind, table)) {
        for (const TColumnDef& column : def->Columns)
            columns.append(column.Column);
    }
    return columns;
}

// Points into the static definitions: the caller must not delete the result, and may keep it. It
// is nullptr if either the table or the column is unknown. Names must match in case.
const TColumn* FindColumn(TDatabaseKind kind, const QString& table, const QString& column)
{
    if (const TTableDef* def = FindTable(kind, table)) {
        for (const TColumnDef& candidate : def->Columns) {
            if (candidate.Column.Name == column)
                return &candidate.Column;
        }
    }
    return nullptr;
}

// True for yes/no columns and for the significance columns. The type is not enough to tell, since
// Bedeutung is an ordinary Int32. An unknown table or column gives false.
bool HoldsZeroOrOne(TDatabaseKind kind, const QString& table, const QString& column)
{
    if (const TTableDef* def = FindTable(kind, table)) {
        for (const TColumnDef& candidate : def->Columns) {
            if (candidate.Column.Name == column)
                return candidate.ZeroOrOne;
        }
    }
    return false;
}

// The column that identifies a row, whether its ID is assigned or given. Link and detail tables
// have none and give an empty name, for example Befragungsbefunde.
QString KeyColumn(TDatabaseKind kind, const QString& table)
{
    for (const TColumn& column : ColumnDefinitions(kind, table)) {
        if (column.Type == T::AutoKey || column.Type == T::Key)
            return column.Name;
    }
    return {};
}

// Tells whether a value of this column alone can occur only once, either as the key or through a
// unique index. OptionsID of Optionsangaben is no key, yet counts as unique because of its index.
bool IsUnique(TDatabaseKind kind, const QString& table, const QString& column)
{
    // A table without a key gives an empty key name, which would equal an empty column name; the
    // second test keeps that from counting as unique.
    if (KeyColumn(kind, table) == column && !column.isEmpty())
        return true;
    for (const TIndexDef& index : AllIndexes()) {
        // The index must consist of this column alone. A unique index over two columns would say
        // nothing about either of them by itself.
        if (index.Unique && index.Kind == kind && index.Table == table &&
            index.Columns == QStringList{column})
            return true;
    }
    return false;
}

// Includes relations that nothing enforces, such as those between files. Callers tell them apart
// by Enforced and Guarded.
const QList<TRelation>& Relations()
{
    return AllRelations();
}

// The trees whose structure is in the practice file and whose texts are in the language file:
// structure table, text table, and the ID column that has the same name in both. The relation list
// has no entries for these links, so this is where they are recorded.
const QList<TOutline>& Outlines()
{
    static const QList<TOutline> outlines = {
        {QStringLiteral("Optionsgliederung"), QStringLiteral("Optionsgliederungsangaben"),
         QStringLiteral("OptionsgliederungsID")},
        {QStringLiteral("Symptomgliederung"), QStringLiteral("Symptomgliederungsangaben"),
         QStringLiteral("SymptomgliederungsID")},
        {QStringLiteral("TCMBegriffsgliederung"), QStringLiteral("TCMBegriffsgliederungsangaben"),
         QStringLiteral("TCMBegriffsgliederungsID")},
        {QStringLiteral("Akupunkturpunkte"), QStringLiteral("Akupunkturpunktangaben"),
         QStringLiteral("PunktID")},
        {QStringLiteral("Hilfegliederung"), QStringLiteral("Hilfegliederungsangaben"),
         QStringLiteral("HilfegliederungsID")},
        {QStringLiteral("TCMTheoriegliederung"), QStringLiteral("TCMTheoriegliederungsangaben"),
         QStringLiteral("TCMTheoriegliederungsID")},
    };
    return outlines;
}

// Builds a complete, empty file of one kind. It expects a database without these tables, since
// neither tables nor indexes are created with IF NOT EXISTS. The caller still has to write the
// identity and the content.
void Create(QSqlDatabase& db, TDatabaseKind kind)
{
    TTransaction transaction(db, TTransaction::TRequire);
    // Stops before the first table if no transaction could be opened; without one, a later error
    // could leave a half-built file.
    if (!transaction.IsActive())
        throw EDatabaseError(transaction.ErrorText());
    for (const TTableDef& table : AllTables()) {
        if (table.Kind == kind)
            CreateTable(db, table);
    }
    // Indexes need their tables, so they come in a second pass over the other list.
    for (const TIndexDef& index : AllIndexes()) {
        if (index.Kind != kind)
            continue;
        QStringList quoted;
        for (const QString& column : index.Columns)
            quoted.append(Quoted(column));
        // Index names share one name space in the whole file, hence the table in the name:
        // ParentID alone would occur many times. The first entry becomes
        // idx_Patienten_Nachname_Vorname_Postleitzahl. Two entries with the same table and columns
        // would collide.
        const QString name =
            QStringLiteral("idx_%1_%2").arg(index.Table, index.Columns.join(QLatin1Char('_')));
        Exec(db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(index.Unique ? QStringLiteral("UNIQUE ") : QString(), Quoted(name),
                          Quoted(index.Table), quoted.join(QStringLiteral(", "))));
    }
    // Comes after the tables, because SQLite refuses a trigger on a table that does not exist.
    CreateGuards(db, kind);
    Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(Revision));
    if (!transaction.Commit())
        throw EDatabaseError(transaction.ErrorText());
}

// Makes four triggers for each guarded relation of the kind: two on the pointing table, for
// insertion and a changed reference, and two on the target, for deletion and a changed ID. They
// act at the statement itself and give a readable German reason. It can run again on a file that
// has the triggers, but IF NOT EXISTS keeps an existing trigger as it is: a changed condition or
// text reaches such a file only if the old trigger is dropped first.
void CreateGuards(QSqlDatabase& db, TDatabaseKind kind)
{
    for (const TRelation& relation : AllRelations()) {
        if (!relation.Guarded || relation.Kind != kind)
            continue;
        const TRecordWords& child = WordsFor(relation.Table);
        const TRecordWords& parent = WordsFor(relation.TargetTable);
        // Table and column together keep the names apart, for example
        // Verweis_Befragungen_EinzelterminID_neu. Without the column, the five relations of
        // Rechnungspositionen would share one name, and IF NOT EXISTS would silently skip four of
        // them.
        const QString name = QStringLiteral("Verweis_%1_%2_").arg(relation.Table, relation.Column);
        const QString table = Quoted(relation.Table);
        const QString column = Quoted(relation.Column);
        const QString target = Quoted(relation.TargetTable);
        const QString targetColumn = Quoted(relation.TargetColumn);
        // The row a new or changed reference names must be there; an unchanged one is left as it
        // is, so that a row an older program left pointing at nothing can still be edited.
        const QString missing =
            QStringLiteral("IFNULL(NEW.%1, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM %2 WHERE "
                           "%2.%3 = NEW.%1)")
                .arg(column, target, targetColumn);
        // For an interview whose appointment is gone this reads "Die Befragung kann nicht
        // gespeichert werden: Der zugehörige Termin ist nicht mehr vorhanden."
        const QString unsaved = Raise(QStringLiteral("%1 kann nicht gespeichert werden: %2 ist nicht mehr "
                                                     "vorhanden.")
                                          .arg(QString::fromUtf8(child.One), QString::fromUtf8(parent.Own)));
        // A new row with EinzelterminID 7 is refused if there is no appointment 7. With NULL or 0
        // it passes, as IFNULL turns both into 0, which means no reference.
        Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 WHEN %3 BEGIN %4; END")
                     .arg(Quoted(name + QStringLiteral("neu")), table, missing, unsaved));
        // UPDATE OF fires whenever the statement sets the column, even to its old value, so the
        // values are compared as well. IS NOT also compares NULL: a change from NULL to 7 counts
        // as a change, where <> would give NULL and skip the check.
        Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON %3 WHEN NEW.%2 IS "
                                "NOT OLD.%2 AND %4 BEGIN %5; END")
                     .arg(Quoted(name + QStringLiteral("geaendert")), column, table, missing, unsaved));
        // The rows pointing at one go first: the deletion of a patient or an appointment names
        // them and deletes them before it, or refuses.
        const QString held =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = OLD.%3)").arg(table, column, targetColumn);
        // For the deletion of an appointment that has interviews this reads "Der Termin kann nicht
        // gelöscht werden: Befragungen gehören zu ihm."
        const auto refusal = [&](const char* what) {
            return Raise(QStringLiteral("%1 kann nicht %2 werden: %3 gehören zu %4.")
                             .arg(QString::fromUtf8(parent.One), QString::fromUtf8(what),
                                  QString::fromUtf8(child.Many), QString::fromUtf8(parent.Pronoun)));
        };
        // Sits on the target table, which gets one such trigger for each relation pointing at it;
        // Einzeltermine has three, for Befragungen, Behandlungen and Rechnungspositionen. If
        // several kinds of rows remain, the order of the triggers, and so the kind named in the
        // message, should not be relied on.
        Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE DELETE ON %2 WHEN %3 BEGIN %4; END")
                     .arg(Quoted(name + QStringLiteral("geloescht")), target, held, refusal("gelöscht")));
        // A new ID for a record would strand the rows that still carry the old one, so it is
        // refused while there are such rows. Setting the ID to its present value is allowed.
        Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON %3 WHEN NEW.%2 IS "
                                "NOT OLD.%2 AND %4 BEGIN %5; END")
                     .arg(Quoted(name + QStringLiteral("umnummeriert")), targetColumn, target, held,
                          refusal("umnummeriert")));
    }
}

// Counts the rows whose guarded reference leads nowhere. The triggers test only what is written
// after they exist, so rows from before can still be in this state. The connection must be to a
// practice file, where the guarded tables are; in another file the first query fails and throws.
QList<TOrphans> FindOrphans(const QSqlDatabase& db)
{
    QList<TOrphans> found;
    for (const TRelation& relation : AllRelations()) {
        if (!relation.Guarded)
            continue;
        QSqlQuery query(db);
        // Uses the same rule as the guards: NULL and 0 are no reference and do not count. A row
        // with PatientenID 12 counts if there is no patient 12.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE IFNULL(%1.%2, 0) <> 0 AND NOT EXISTS "
                                       "(SELECT 1 FROM %3 WHERE %3.%4 = %1.%2)")
                            .arg(Quoted(relation.Table), Quoted(relation.Column),
                                 Quoted(relation.TargetTable), Quoted(relation.TargetColumn))) ||
            !query.next())
            throw EDatabaseError(query.lastError().text());
        // Relations without orphans are left out, so an empty result means that none were found.
        if (const int count = query.value(0).toInt(); count > 0)
            found.append({relation, count});
    }
    return found;
}

// One line for a message, with the singular handled apart: a count of 1 gives "Befragungen: 1
// Eintrag ohne zugehörigen Termin", a count of 3 gives "Befragungen: 3 Einträge ohne zugehörigen
// Termin".
QString DescribeOrphans(const TOrphans& orphans)
{
    return QStringLiteral("%1: %2 ohne %3")
        .arg(orphans.Relation.Table,
             orphans.Count == 1 ? QStringLiteral("1 Eintrag")
                                : QStringLiteral("%1 Einträge").arg(orphans.Count),
             QString::fromUtf8(WordsFor(orphans.Relation.TargetTable).Without));
}

// Adds a single table by name, for a file that lacks it. It brings the table's checks and foreign
// keys, but neither its indexes nor its guards. An unknown name, or one that belongs to another
// kind of file, throws before anything is changed.
void CreateTable(QSqlDatabase& db, TDatabaseKind kind, const QString& table)
{
    const TTableDef* def = FindTable(kind, table);
    if (!def)
        throw EDatabaseError(QStringLiteral("Die Tabelle %1 ist unbekannt.").arg(table));
    CreateTable(db, *def);
}

// Creates only the identity table and needs no kind, as the definition is the same in the three
// files. The return after the first match matters: the list has the table three times, and a
// second creation would fail.
void CreateIdentityTable(QSqlDatabase& db)
{
    for (const TTableDef& table : AllTables()) {
        if (table.Name == IdentityTable) {
            CreateTable(db, table);
            return;
        }
    }
}

// The language details are stored only for a language file. For the other kinds the argument is
// ignored and the columns become NULL, so the caller may pass any value.
void WriteIdentity(QSqlDatabase& db, TDatabaseKind kind, const TLanguageInfo& language)
{
    InsertIdentity(db, Identity(kind), kind == K::Language ? &language : nullptr);
}

// For a file that carries a label of its own instead of one of the three known identities; its
// language columns are NULL.
void WriteIdentity(QSqlDatabase& db, const QString& bezeichnung)
{
    InsertIdentity(db, bezeichnung, nullptr);
}

} // namespace Yeno::Schema
