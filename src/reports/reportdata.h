#pragma once

// The rows the reports print, read from the practice and the language database. Every read
// throws EDataSetError with the database's text when a statement fails, so that a report
// whose data cannot be read says why instead of printing an empty page.

#include <QList>
#include <QSqlDatabase>
#include <QVariant>
#include <QVariantMap>

namespace Yeno::Reports {

using TRow = QVariantMap;
using TRows = QList<QVariantMap>;

// The report texts of the language database (Texte, resource type 1).
TRows ReportTexts(const QSqlDatabase& language);

// An invoice with its patient; empty when there is no such invoice.
TRow InvoiceWithPatient(const QSqlDatabase& practice, int rechnungsID);
// The address format of the letters (ZuvSysDB.Adressformat).
QString AddressFormat(const QSqlDatabase& language);
// The cost groups of an invoice with their sums; a position without a group counts to group 1.
TRows InvoiceGroups(const QSqlDatabase& practice, int rechnungsID);
// The category of a cost group: its caption and the captions of its columns.
TRow CostCategory(const QSqlDatabase& language, const QVariant& kostenartengliederungsID);
// The positions of one group of an invoice, by date.
TRows InvoicePositions(const QSqlDatabase& practice, int rechnungsID,
                       const QVariant& kostenartengliederungsID);
// The subtotals per VAT rate of one group of an invoice; rate 0 has none.
TRows InvoiceVatRows(const QSqlDatabase& practice, int rechnungsID, const QVariant& kostenartengliederungsID);

enum class TSession { Consultation, Treatment };
// A consultation or treatment with its patient and its appointment; empty when there is none.
TRow SessionWithPatient(const QSqlDatabase& practice, TSession session, int id);
// The findings of a consultation or the information of a treatment, each with the caption of
// its heading ("Rubrik") from the language database.
TRows SessionDetails(const QSqlDatabase& practice, const QSqlDatabase& language, TSession session, int id);
// The points of a treatment with their status.
TRows TreatmentPoints(const QSqlDatabase& practice, int behandlungsID);
// A point's information (language database) and its note (practice database).
TRow PointInformation(const QSqlDatabase& language, const QSqlDatabase& practice, int punktID);

} // namespace Yeno::Reports
