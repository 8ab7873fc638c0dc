#pragma once

#include "data/records.h"
#include "platform/dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TADODatenModule;
class TdmYenoOptions;

// The small record queries that several windows share: dates, descriptions and labels of
// appointments, consultations and treatments; patient names and addresses; counts of
// invoice positions referring to a record; the next invoice number; the placeholder merge;
// the keyed parameters of position references; the invoice queries with their calculated
// fields; and the option queries read by the main window and the reports. They belong to
// the database module: Of() hands out the module's one instance, a child of the module.
// Every operation opens its query, reads and closes it again.
class TSharedQueries : public QObject {
    Q_OBJECT
public:
    explicit TSharedQueries(TADODatenModule& module);
    static TSharedQueries& Of(TADODatenModule& module);

    // --- queries that callers open with their parameters (practice database)
    TDataSet* Patient;                       // :PatientenID
    TDataSet* Patienten;                     // all patients by name
    TDataSet* selRechnungsposition;          // positions of a record (key parameters)
    TDataSet* Praxis;                        // name/value rows of the practice pages
    TDataSet* Serienbriefe;                  // OptionsID, Name, Value of the mail-merge documents
    TDataSet* Sonstiges;                     // Name, Value (per-language lookup), OptionsID (hidden)
    TDataSet* Dateien;                       // Name, Value of the file-name options
    TDataSet* Rechnung;                      // :RechnungsID, with Gesamtbetrag and Restbetrag
    TDataSet* Rechnungspositionen;           // :RechnungsID, :KostenartengliederungsID (Null: all)
    TDataSet* RechnungsZwischensummen;       // net, VAT and gross sums of one group
    TDataSet* RechnungsMWStZwischensummen;   // net and VAT sums by rate
    TDataSet* selRechnungspositionsReferenz; // what a position bills: Typ 256..259
    TDataSet* UnlinkAbgerechnetePosition;    // statement run by UnlinkAbgerechnetePositionen
    // --- language database
    TDataSet* Optionsangaben;
    TDataSet* Kostenartengliederung;
    TDataSet* selKostenartenkategorien; // :KategorieID
    TDataSet* ZuvSysDBYenoLng;

    // The options module whose currency format the merge uses; the default format without one.
    void SetCurrencyOwner(const TdmYenoOptions* options);

    // --- operations (a missing record gives empty text, 0 or day 0)
    QString AutoRechnungsnummer();
    TDateTime BefragungsDatum(int id);
    TDateTime BehandlungsDatum(int id);
    TDateTime EinzelterminDatum(int id);
    // IDTyp 1 consultation, 2 treatment; empty for the others.
    QString Beschreibung(int id, int idTyp);
    static QString CheckText(const QString& angabe);
    QString Einzelterminkennzeichnung(int id);
    int EinzelterminPatientenID(int id);
    int EinzelterminReferenziert(int id);
    void UpdateEinzeltermin(int id);
    QString Folgetermine(int id, TDateTime aDate);
    // Replaces the placeholders "<Name>" of the template; false (and the error box) when a
    // data set cannot be opened. Modes: 0 name/value rows, 1 a record's columns.
    bool MergeFields(const QList<TDataSet*>& dataSets, const QList<int>& modes, const QString& templateText,
                     const std::function<QString(const QString& ident)>& onGetField, QString& result);
    double PatientAbrechnungsfaktor(int id);
    QString PatientAnschrift(int id);
    QString PatienteMailAdresse(int id);
    QString PatientName(int id);
    // Geschlecht of the patient; Null when not recorded or no such patient.
    QVariant PatientGeschlecht(int id);
    // Invoice positions that refer to the record (IDTyp 1 consultation, 2 treatment,
    // 3 appointment, 4 patient).
    int References(int id, int idTyp);
    void SetEinzelterminData(int id, TEinzelterminData& data);
    static void SetKeyParams(TDataSet& query, int fremdId, int fremdIdTyp);
    static void SetKeyFields(TDataSet& query, int fremdId, int fremdIdTyp);
    static void SetParamValues(TDataSet& query, const QString& name, const QVariant& value);
    void UnlinkAbgerechnetePositionen(int fremdId, int fremdIdTyp);

    // The parameter and field name of a reference type (0, 1, 2, 4, 8); empty otherwise.
    static QString ReferenceName(int fremdIdTyp);

private:
    TDataSet* practice(const char* name, const QString& sql);
    TDataSet* language(const char* name, const QString& sql);
    // One row of a statement with one parameter; empty when there is none.
    QVariantList readRow(const QString& sql, const QString& param, const QVariant& value,
                         const QStringList& columns);
    QString mergeText(const TField& field, const QVariant& value) const;

    TADODatenModule& FModule;
    QPointer<const TdmYenoOptions> FCurrencyOwner;
};

// "Nachname, Vorname", or the one part that is not empty.
QString PatientDisplayName(const QString& nachname, const QString& vorname);
// The period of an appointment in the locale's short date and time formats:
// "date", "date, begin - end", "begin date, time - end date, time", "begin date - end date",
// or empty when the end lies before the begin.
QString AppointmentPeriodText(TDateTime beginnDatum, TDateTime beginnUhrzeit, TDateTime endDatum,
                              TDateTime endUhrzeit);

namespace Yeno {
// Tells every data set the types and text limits of the schema's columns (date columns
// are REAL in the files). Called once at start; idempotent.
void InstallSchemaColumnInfo();
} // namespace Yeno
