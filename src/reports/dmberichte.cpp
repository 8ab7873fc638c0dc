/*
 * Gathers the data of six printed reports and hands each to a preview or to a substitute runner.
 * The constructor loads the layouts and binds named connections whose callbacks read member
 * fields. An Execute method resets the parameters, reads its records into those members, builds a
 * title and calls run, which refreshes the texts after a language change, runs the report and
 * empties the lists. The callbacks work while the report renders, so the members must keep their
 * contents until the runner returns. Invoices and reminders also carry the data for sending the
 * PDF by mail.
 */
#include "dmberichte.h"

#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "data/sharedqueries.h"
#include "output/mail.h"
#include "platform/datetimecodec.h"
#include "platform/formats.h"
#include "platform/sqlstatement.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/reportoutput.h"
#include "platformwidgets/treeindex.h"
#include "reportdata.h"
#include "reportrules.h"
#include "shell/bildermodule.h"
#include "tcm/akupunkturtafel.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/recherchemodel.h"
#include "tcm/tcmprinting.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

using Yeno::Report::CustomConnection;

namespace {

// A guarded pointer that turns null when the object is deleted. The first module constructed
// occupies it until its destruction; one built meanwhile leaves it alone.
QPointer<TdmBerichte> GInstance;

QString Amount(const QVariant& value)
{
    // The result is text, not a number: amounts reach the report with their two decimals already
    // fixed, even where the column is declared as float.
    return Yeno::FormatFixed(Yeno::SQL::DoubleOf(value), 2);
}

QString ShortDateText(const QVariant& value)
{
    const QDate date = Yeno::DateTimeCodec::DateOf(value);
    // A value that yields no valid date prints as an empty string.
    return date.isValid() ? Yeno::FormatDateTime(QStringLiteral("dd/mm/yy"), QDateTime(date, QTime(0, 0)))
                          : QString();
}

// Empty parts go together with their separator: "A", an empty part and "B" joined with a blank
// give "A B" with one blank, not two. A part made of blanks counts as filled, and a list without
// filled parts gives an empty string.
QString JoinNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(separator);
}

QString Lines(QString text)
{
    // The pair has to be replaced first. If the single carriage return went first, each CR LF
    // would become two line feeds and print an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text;
}

} // namespace

// The name is the key by which FProject.Find looks up the layout, so it must match the report's
// name in the project and is not a text to translate.
QString ReportName(TReport report)
{
    switch (report) {
    case TReport::rAkupunkturtafel:
        return QStringLiteral("Akupunkturtafel");
    case TReport::rDiagnose:
        return QStringLiteral("Diagnose");
    case TReport::rTherapie:
        return QStringLiteral("Therapie");
    case TReport::rRecherche:
        return QStringLiteral("Recherche");
    case TReport::rRechnung:
        return QStringLiteral("Rechnung");
    case TReport::rMahnung:
        return QStringLiteral("Mahnung");
    }
    return {};
}

TdmBerichte::TdmBerichte(TADODatenModule& module, TdmYenoOptions& options, QObject* owner)
    : QObject(owner), FModule(module), FOptions(options)
{
    setObjectName(QStringLiteral("dmBerichte"));
    // A second module beside the first builds its own connections but takes over no printer
    // callback.
    if (!GInstance)
        GInstance = this;
    QString error;
    // A failed load is only logged and construction goes on. Each Execute method checks Find
    // before it reads data, so a report that is not found is skipped without a message.
    if (!FProject.Load(QStringLiteral(":/reports/berichte.rep"), &error))
        qWarning("Report project: %s", qPrintable(error));
    makeConnections();
    makeTreeConnections();
    makeResearchConnections();
    // The charts and the point research print through the program's report module.
    if (GInstance == this) {
        Yeno::TCMPrinting::SetChartPrinter([this](TDataSet& picture, TDataSet& lines, TDataSet& labels,
                                                  quint8 haut, quint8 muskeln, quint8 knochen,
                                                  quint8 organe) {
            ExecuteAkupunkturtafel(picture, lines, labels, haut, muskeln, knochen, organe);
        });
        Yeno::TCMPrinting::SetResearchPrinter(
            [this](const TRechercheGrid& grid, QTreeWidget* points) { ExecuteRecherche(grid, points); });
        Yeno::TCMPrinting::SetConsultationPrinter(
            [this](int befragungsId) { ExecuteDiagnose(befragungsId); });
        Yeno::TCMPrinting::SetTreatmentPrinter([this](int behandlungsId) { ExecuteTherapie(behandlungsId); });
    }
}

TdmBerichte::TChartComposer TdmBerichte::ChartComposer;

TdmBerichte::~TdmBerichte()
{
    // The callbacks set in the constructor capture this, so they have to be replaced by empty ones
    // before the object is gone. The condition keeps the end of a second module from removing the
    // callbacks of the registered one.
    if (GInstance == this) {
        Yeno::TCMPrinting::SetChartPrinter({});
        Yeno::TCMPrinting::SetResearchPrinter({});
        Yeno::TCMPrinting::SetConsultationPrinter({});
        Yeno::TCMPrinting::SetTreatmentPrinter({});
        GInstance = nullptr;
    }
}

TdmBerichte* TdmBerichte::Instance()
{
    // Null before the first module exists and after it is destroyed, so callers have to test the
    // result.
    return GInstance;
}

void TdmBerichte::SetParams()
{
    // Remembering the language lets run notice when the loaded texts no longer fit. Inserting
    // replaces the text of an equal key, but a key that the new language lacks keeps its former
    // text.
    FParamsLanguage = FModule.Language();
    const auto rows = Yeno::Reports::ReportTexts(FModule.ADOCYenoLng().Database());
    for (const QVariantMap& row : rows) {
        QString text = row.value(QStringLiteral("Text")).toString();
        // Index 0 exists only in a text that is not empty. "rechnung" becomes "Rechnung"; the rest
        // of the text stays as stored.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        FContext.parameters.insert(row.value(QStringLiteral("ResourceIdent")).toString(), text);
    }
}

QString TdmBerichte::option(const QString& name) const
{
    return Lines(FOptions.Option(name, QString()).toString());
}

// Binds the connections of the invoice and the reminder. The callbacks read the members at the
// moment the report asks, so binding once in the constructor is enough and an Execute method only
// has to fill the members. The values put into a row carry no names and must therefore follow the
// order of the declared columns.
void TdmBerichte::makeConnections()
{
    auto add = [this](const QString& name, std::vector<CustomConnection::Column> columns) {
        auto c = std::make_unique<CustomConnection>(std::move(columns));
        // FConnections owns the object while the context keeps just its address, so the entry must
        // stay in the list as long as the context is used. The address is taken before the move,
        // which leaves c empty.
        CustomConnection* raw = c.get();
        FContext.connections.insert(name, raw);
        FConnections.push_back(std::move(c));
        return raw;
    };
    // A connection of one row that exists while `present` says so.
    auto oneRow = [](CustomConnection* c, std::function<bool()> present) {
        // The three callbacks share this position and keep it alive after the helper has returned.
        // At position 0 the row is delivered; one OnNext makes it 1, which is the end. Since
        // present is asked at each end test, the report's run decides whether the row exists, not
        // the binding.
        auto row = std::make_shared<int>(0);
        c->OnFirst = [row] { *row = 0; };
        c->OnNext = [row] { ++*row; };
        c->OnEof = [row, present] { return *row > 0 || !present(); };
    };
    // Walks a list by an index kept in a member. The addresses stay valid while the contents are
    // exchanged between runs, and an empty list is at its end at once, since 0 >= 0.
    auto indexed = [](CustomConnection* c, QList<QVariantMap>* rows, qsizetype* index) {
        c->OnFirst = [index] { *index = 0; };
        c->OnNext = [index] { ++*index; };
        c->OnEof = [rows, index] { return *index >= rows->size(); };
    };

    CustomConnection* briefbogen = add(QStringLiteral("RvCCBriefbogen"),
                                       {{QStringLiteral("Briefkopf"), QStringLiteral("blob"), 32},
                                        {QStringLiteral("Kurzabsender"), QStringLiteral("string"), 256},
                                        {QStringLiteral("Absender"), QStringLiteral("string"), 30},
                                        {QStringLiteral("BrieffussLinks"), QStringLiteral("string"), 30},
                                        {QStringLiteral("BrieffussMitte"), QStringLiteral("string"), 30},
                                        {QStringLiteral("BrieffussRechts"), QStringLiteral("string"), 30},
                                        {QStringLiteral("Waehrung"), QStringLiteral("string"), 256}});
    oneRow(briefbogen, [] { return true; });
    // Opening makes the next fetch read the options again, so a changed letterhead shows in the
    // next report. Within one opening the options are read once, however often the row is fetched.
    briefbogen->OnOpen = [this] { FLetterheadRead = false; };
    briefbogen->OnGetRow = [this](QVariantList& row) {
        if (!FLetterheadRead) {
            QByteArray picture;
            FOptions.ReadOption(picture, QStringLiteral("Briefkopf"));
            FLetterhead = {picture,
                           option(QStringLiteral("Kurzabsender")),
                           option(QStringLiteral("Absender")),
                           option(QStringLiteral("Links")),
                           option(QStringLiteral("Mitte")),
                           option(QStringLiteral("Rechts")),
                           option(QStringLiteral("Waehrung"))};
            FLetterheadRead = true;
        }
        row = FLetterhead;
    };

    CustomConnection* rechnung = add(QStringLiteral("RvCCRechnung"),
                                     {{QStringLiteral("RechnungsID"), QStringLiteral("integer"), 8},
                                      {QStringLiteral("Rechnungsnummer"), QStringLiteral("string"), 10},
                                      {QStringLiteral("Rechnungsdatum"), QStringLiteral("string"), 8},
                                      {QStringLiteral("DatumErsteMahnung"), QStringLiteral("string"), 8},
                                      {QStringLiteral("DatumZweiteMahnung"), QStringLiteral("string"), 8},
                                      {QStringLiteral("DatumDritteMahnung"), QStringLiteral("string"), 8},
                                      {QStringLiteral("Eroeffnungssatz"), QStringLiteral("string"), 30},
                                      {QStringLiteral("Abschlusssatz"), QStringLiteral("string"), 30},
                                      {QStringLiteral("Betrag"), QStringLiteral("float"), 20},
                                      {QStringLiteral("MwSt"), QStringLiteral("float"), 20},
                                      {QStringLiteral("Gesamtbetrag"), QStringLiteral("float"), 20},
                                      {QStringLiteral("Anzahlung"), QStringLiteral("float"), 20},
                                      {QStringLiteral("Restbetrag"), QStringLiteral("float"), 20},
                                      {QStringLiteral("Patientenname"), QStringLiteral("string"), 256},
                                      {QStringLiteral("Geburtsdatum"), QStringLiteral("string"), 8},
                                      {QStringLiteral("Anschrift"), QStringLiteral("string"), 30},
                                      {QStringLiteral("Diagnosen"), QStringLiteral("string"), 30}});
    // FInvoice is filled before a run and emptied after it, and the row appears and vanishes with
    // it.
    oneRow(rechnung, [this] { return !FInvoice.isEmpty(); });
    rechnung->OnGetRow = [this](QVariantList& row) {
        const QVariantMap& r = FInvoice;
        const double betrag = r.value(QStringLiteral("Betrag")).toDouble();
        const double mwst = r.value(QStringLiteral("MwSt")).toDouble();
        const double anzahlung = r.value(QStringLiteral("Anzahlung")).toDouble();
        // The two totals are calculated here: a Betrag of 100, a MwSt of 19 and an Anzahlung of 50
        // give a Gesamtbetrag of 119 and a Restbetrag of 69. The sums use the unrounded numbers,
        // and each result is formatted on its own. An amount missing from the record counts as 0.
        row = {r.value(QStringLiteral("RechnungsID")),
               r.value(QStringLiteral("Rechnungsnummer")).toString(),
               ShortDateText(r.value(QStringLiteral("Rechnungsdatum"))),
               ShortDateText(r.value(QStringLiteral("DatumErsteMahnung"))),
               ShortDateText(r.value(QStringLiteral("DatumZweiteMahnung"))),
               ShortDateText(r.value(QStringLiteral("DatumDritteMahnung"))),
               r.value(QStringLiteral("Eroeffnungssatz")),
               r.value(QStringLiteral("Abschlusssatz")),
               Amount(betrag),
               Amount(mwst),
               Amount(betrag + mwst),
               Amount(anzahlung),
               Amount(betrag + mwst - anzahlung),
               JoinNonEmpty({r.value(QStringLiteral("Vorname")).toString(),
                             r.value(QStringLiteral("Zweitname")).toString(),
                             r.value(QStringLiteral("Nachname")).toString()},
                            QStringLiteral(" ")),
               ShortDateText(r.value(QStringLiteral("Geburtsdatum"))),
               r.value(QStringLiteral("Anschrift")),
               Lines(r.value(QStringLiteral("KrankenkasseNotizen")).toString())};
    };

    CustomConnection* gruppen =
        add(QStringLiteral("RvCCRechnungskostenarten"),
            {{QStringLiteral("KostenartengliederungsID"), QStringLiteral("integer"), 8},
             {QStringLiteral("Nettosumme"), QStringLiteral("float"), 20},
             {QStringLiteral("MwStSumme"), QStringLiteral("float"), 20},
             {QStringLiteral("Bruttosumme"), QStringLiteral("float"), 20},
             {QStringLiteral("Kategorie"), QStringLiteral("string"), 60},
             {QStringLiteral("Datum"), QStringLiteral("boolean"), 1},
             {QStringLiteral("Verweisbezeichner"), QStringLiteral("string"), 60},
             {QStringLiteral("Beschreibungsbezeichner"), QStringLiteral("string"), 60},
             {QStringLiteral("Faktorbezeichner"), QStringLiteral("string"), 60},
             {QStringLiteral("Einheiten"), QStringLiteral("string"), 255},
             {QStringLiteral("MwSt"), QStringLiteral("float"), 20}});
    // FGroup is this connection's position and also selects the positions and VAT rows of the
    // group. Those two connections look at it when they open, so they must be opened again after
    // each step to another group.
    indexed(gruppen, &FGroups, &FGroup);
    gruppen->OnGetRow = [this](QVariantList& row) {
        // This access needs a valid index, which the end test ensures. The category below is read
        // with value, which gives an empty record for an index past its list, so its texts would
        // then print empty.
        const QVariantMap& g = FGroups.at(FGroup);
        const QVariant id = g.value(QStringLiteral("KostenartengliederungsID"));
        const QVariantMap k = FCategories.value(FGroup);
        row = {id,
               Amount(g.value(QStringLiteral("Nettosumme"))),
               Amount(g.value(QStringLiteral("MwStSumme"))),
               Amount(g.value(QStringLiteral("Bruttosumme"))),
               k.value(QStringLiteral("Kategorie")).toString(),
               k.value(QStringLiteral("Datum")).toInt() != 0,
               k.value(QStringLiteral("Verweisbezeichner")).toString(),
               k.value(QStringLiteral("Beschreibungsbezeichner")).toString(),
               k.value(QStringLiteral("Faktorbezeichner")).toString(),
               k.value(QStringLiteral("Einheiten")).toString(),
               k.value(QStringLiteral("MwSt")).toDouble()};
    };

    CustomConnection* positionen =
        add(QStringLiteral("RvCCRechnungspositionen"),
            {{QStringLiteral("PositionsID"), QStringLiteral("integer"), 8},
             {QStringLiteral("RechnungsID"), QStringLiteral("integer"), 8},
             {QStringLiteral("KostenartengliederungsID"), QStringLiteral("integer"), 8},
             {QStringLiteral("Position"), QStringLiteral("integer"), 8},
             {QStringLiteral("Datum"), QStringLiteral("string"), 8},
             {QStringLiteral("Ziffer"), QStringLiteral("string"), 255},
             {QStringLiteral("Beschreibung"), QStringLiteral("string"), 30},
             {QStringLiteral("Faktor"), QStringLiteral("float"), 20},
             {QStringLiteral("Einheit"), QStringLiteral("string"), 255},
             {QStringLiteral("Einzelbetrag"), QStringLiteral("float"), 20},
             {QStringLiteral("MwSt"), QStringLiteral("float"), 20},
             {QStringLiteral("Gesamtbetrag"), QStringLiteral("float"), 20}});
    // A position without a group belongs to group 1, as in the accounting window; every
    // position is printed once.
    positionen->OnOpen = [this] { FPositions = FGroupPositions.value(FGroup); };
    // The list index starts at 0 and the printed number at 1. Both advance together, so the number
    // is the index plus one and begins again at 1 whenever the connection is rewound.
    positionen->OnFirst = [this] {
        FPosition = 0;
        FParams.PosCounter = 1;
    };
    positionen->OnNext = [this] {
        ++FPosition;
        ++FParams.PosCounter;
    };
    positionen->OnEof = [this] { return FPosition >= FPositions.size(); };
    // Only the working copy is emptied. The lists in FGroupPositions remain for the next
    // rendering, such as a print started from the preview.
    positionen->OnClose = [this] { FPositions.clear(); };
    positionen->OnGetRow = [this](QVariantList& row) {
        const QVariantMap& p = FPositions.at(FPosition);
        // The line total multiplies the stored numbers, not the printed ones: a Faktor of 2.25 and
        // a Betrag of 10 give 22.5, although the factor is shown with one decimal.
        const double faktor = p.value(QStringLiteral("Faktor")).toDouble();
        const double betrag = p.value(QStringLiteral("Betrag")).toDouble();
        row = {p.value(QStringLiteral("PositionsID")),
               p.value(QStringLiteral("RechnungsID")),
               p.value(QStringLiteral("KostenartengliederungsID")),
               FParams.PosCounter,
               ShortDateText(p.value(QStringLiteral("Datum"))),
               p.value(QStringLiteral("Verweis")).toString(),
               p.value(QStringLiteral("Beschreibung")).toString(),
               Yeno::FormatFixed(faktor, 1),
               p.value(QStringLiteral("Einheit")).toString(),
               Amount(betrag),
               Yeno::FormatFixed(p.value(QStringLiteral("MwSt")).toDouble(), 1),
               Amount(faktor * betrag)};
    };

    CustomConnection* mwst = add(QStringLiteral("RvCCRechnungsMWStZwischensummen"),
                                 {{QStringLiteral("MwSt"), QStringLiteral("float"), 20},
                                  {QStringLiteral("Nettobetrag"), QStringLiteral("float"), 20},
                                  {QStringLiteral("MwStBetrag"), QStringLiteral("float"), 20}});
    // Takes a copy of the rows prepared for the current group; an FGroup past the list gives an
    // empty list and so no rows.
    mwst->OnOpen = [this] { FVatRows = FGroupVatRows.value(FGroup); };
    indexed(mwst, &FVatRows, &FVatRow);
    mwst->OnClose = [this] { FVatRows.clear(); };
    mwst->OnGetRow = [this](QVariantList& row) {
        const QVariantMap& v = FVatRows.at(FVatRow);
        row = {Yeno::FormatFixed(v.value(QStringLiteral("MwSt")).toDouble(), 1),
               Amount(v.value(QStringLiteral("Nettobetrag"))), Amount(v.value(QStringLiteral("MwStBetrag")))};
    };

    CustomConnection* mahnung =
        add(QStringLiteral("RvCCMahnung"), {{QStringLiteral("Mahnungstext"), QStringLiteral("string"), 30}});
    oneRow(mahnung, [this] { return !FInvoice.isEmpty(); });
    mahnung->OnGetRow = [this](QVariantList& row) {
        // The level is part of the option's name, so level 2 reads the option Mahnung2. This text
        // is merged while the report renders, unlike the opening and closing sentences, which
        // readInvoice prepares. FInvoice and the IDs in FParams must still be in place at that
        // time.
        row = {merge(option(QStringLiteral("Mahnung%1").arg(FParams.Mahnstufe)))};
    };
}

namespace {

// Counts the ancestors: a top-level node has depth 0, a child of its child depth 2. A null node
// gives 0 too, because the loop then starts with a null parent.
int Depth(const QTreeWidgetItem* node)
{
    int depth = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

// The reports print every picture at 16 × 16, whatever size the windows show.
const TImageList* ReportImages(TImageCategory category)
{
    const TBilderModule* module = TBilderModule::Instance();
    // Without the image module there is no list; the callers test for null and deliver an empty
    // picture.
    return module ? module->Images(category, dn16x16) : nullptr;
}

// A picture as PNG bytes for a blob column; empty for none.
QByteArray PngBytes(const QPixmap& picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    // The buffer writes into bytes, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.toImage().save(&buffer, "PNG");
    return bytes;
}

// A catalog node's tree image with its significance mark (image 2 × Bedeutung − 1) on top.
// Computed from the node's numbers, so that a tree without image list prints it as well.
QByteArray NodePicture(const QTreeWidgetItem* node)
{
    const TImageList* list = ReportImages(TImageCategory::View);
    if (!node || !list)
        return {};
    const CatalogEntry* entry = TCatalog::Entry(node);
    // A Bedeutung of 3 puts image 5 on top. A node without an entry passes -1, the same number
    // that a Bedeutung of 0 yields.
    return PngBytes(list->Overlaid(Yeno::ImageIndex(node), entry ? 2 * entry->Bedeutung - 1 : -1));
}

// A picture of one list by number; empty for a negative number or one past the list.
QByteArray ListPicture(TImageCategory category, int index)
{
    const TImageList* list = ReportImages(category);
    return list ? PngBytes(list->Pixmap(index)) : QByteArray();
}

// The symptom heading: what an ancestor of chosen symptoms shows without being chosen.
constexpr int kSymptomHeadingImage = 14;

qint32 NodeID(const QTreeWidgetItem* node)
{
    const CatalogEntry* entry = TCatalog::Entry(node);
    // 0 stands for a node without a catalog entry; the code that reads point information skips it.
    return entry ? entry->ID : 0;
}

// Rearranges the list itself for two columns and returns the height of one column. The row
// callbacks take the left cell from index i and the right cell from i plus that height: with a
// height of 3, row 0 shows entries 0 and 3. The height must therefore be stored together with the
// rearranged list.
qsizetype Split(QList<QTreeWidgetItem*>& list)
{
    using Node = QTreeWidgetItem*;
    return Yeno::Reports::SplitIntoTwoColumns<Node>(
        list, [](const Node& n) { return Depth(n); }, [](const Node& n) { return n->parent(); },
        [](const Node& n) { return n == nullptr; });
}

} // namespace

TCatalog* TdmBerichte::catalog(TCatalogState state) const
{
    // A function set in Catalogs takes precedence over the catalog window. The result can be null,
    // in which case the callers print the report without nodes.
    if (Catalogs)
        return Catalogs(state);
    TfmKatalog* holder = TfmKatalog::Instance();
    return holder ? holder->GetKatalog(state) : nullptr;
}

void TdmBerichte::makeTreeConnections()
{
    // readSession fetches these two by name and casts them without a check at run time, so nothing
    // of another type may be registered under these names.
    for (const char* name : {"Befragung", "Behandlung"}) {
        auto c = std::make_unique<Yeno::Report::RowsConnection>();
        FContext.connections.insert(QLatin1String(name), c.get());
        FConnections.push_back(std::move(c));
    }
    auto add = [this](const QString& name, std::vector<CustomConnection::Column> columns) {
        auto c = std::make_unique<CustomConnection>(std::move(columns));
        CustomConnection* raw = c.get();
        FContext.connections.insert(name, raw);
        FConnections.push_back(std::move(c));
        return raw;
    };
    // Both detail connections walk the same list and the same index, which works because a run
    // fills them for one session only. The column name is captured by value, as the callback
    // outlives the call that passed it.
    auto details = [this](CustomConnection* c, const QString& textColumn) {
        c->OnFirst = [this] { FDetail = 0; };
        c->OnNext = [this] { ++FDetail; };
        c->OnEof = [this] { return FDetail >= FDetails.size(); };
        c->OnGetRow = [this, textColumn](QVariantList& row) {
            const QVariantMap& d = FDetails.at(FDetail);
            row = {d.value(QStringLiteral("Rubrik")).toString(), Lines(d.value(textColumn).toString())};
        };
    };
    details(add(QStringLiteral("RvCCBefragungsbefunde"),
                {{QStringLiteral("Rubrik"), QStringLiteral("string"), 256},
                 {QStringLiteral("Befund"), QStringLiteral("string"), 30}}),
            QStringLiteral("Befund"));
    details(add(QStringLiteral("RvCCBehandlungsinformationen"),
                {{QStringLiteral("Rubrik"), QStringLiteral("string"), 256},
                 {QStringLiteral("Information"), QStringLiteral("string"), 30}}),
            QStringLiteral("Information"));

    CustomConnection* symptome =
        add(QStringLiteral("RvCCSymptome"), {{QStringLiteral("LevelCol1"), QStringLiteral("integer"), 8},
                                             {QStringLiteral("BitmapCol1"), QStringLiteral("blob"), 32},
                                             {QStringLiteral("SymptomCol1"), QStringLiteral("string"), 256},
                                             {QStringLiteral("LevelCol2"), QStringLiteral("integer"), 8},
                                             {QStringLiteral("BitmapCol2"), QStringLiteral("blob"), 32},
                                             {QStringLiteral("SymptomCol2"), QStringLiteral("string"), 256}});
    symptome->OnFirst = [this] { FParams.SymptomCounter = 0; };
    symptome->OnNext = [this] { ++FParams.SymptomCounter; };
    // The end is the height of a column and not the length of the list, because each row prints
    // two nodes.
    symptome->OnEof = [this] { return FParams.SymptomCounter >= FParams.SymptomColMax; };
    symptome->OnGetRow = [this](QVariantList& row) {
        row.clear();
        // With a SymptomColMax of 3, row 1 takes entries 1 and 4. An index past the list gives
        // null, and such a cell still supplies its three values; otherwise the row would have
        // fewer values than columns.
        for (qsizetype i : {FParams.SymptomCounter, FParams.SymptomCounter + FParams.SymptomColMax}) {
            const QTreeWidgetItem* node = FParams.SymptomList.value(i);
            if (!node || i >= FParams.SymptomColMax * 2) {
                row << 0 << QByteArray() << QString();
                continue;
            }
            // The list contains nodes that were not chosen themselves, so the ID decides between
            // the node's own picture and the heading image.
            const bool chosen = FParams.SymptomIdx.contains(NodeID(node));
            row << Depth(node)
                << (chosen ? NodePicture(node) : ListPicture(TImageCategory::View, kSymptomHeadingImage))
                << node->text(0);
        }
    };

    CustomConnection* punkte = add(QStringLiteral("RvCCBehandlungspunkte"),
                                   {{QStringLiteral("LevelCol1"), QStringLiteral("integer"), 8},
                                    {QStringLiteral("Bitmap1Col1"), QStringLiteral("blob"), 32},
                                    {QStringLiteral("Bitmap2Col1"), QStringLiteral("blob"), 32},
                                    {QStringLiteral("BehandlungspunktCol1"), QStringLiteral("string"), 256},
                                    {QStringLiteral("LevelCol2"), QStringLiteral("integer"), 8},
                                    {QStringLiteral("Bitmap1Col2"), QStringLiteral("blob"), 32},
                                    {QStringLiteral("Bitmap2Col2"), QStringLiteral("blob"), 32},
                                    {QStringLiteral("BehandlungspunktCol2"), QStringLiteral("string"), 256}});
    punkte->OnFirst = [this] { FParams.PunktCounter = 0; };
    punkte->OnNext = [this] { ++FParams.PunktCounter; };
    punkte->OnEof = [this] { return FParams.PunktCounter >= FParams.PunktColMax; };
    punkte->OnGetRow = [this](QVariantList& row) {
        row.clear();
        // The same pairing as for the symptoms, but a cell has two pictures here, so an empty one
        // supplies four values instead of three.
        for (qsizetype i : {FParams.PunktCounter, FParams.PunktCounter + FParams.PunktColMax}) {
            const QTreeWidgetItem* node = FParams.PunktList.value(i);
            if (!node || i >= FParams.PunktColMax * 2) {
                row << 0 << QByteArray() << QByteArray() << QString();
                continue;
            }
            // The status image; ancestors (status -1) and a point without status have none.
            row << Depth(node)
                << ListPicture(TImageCategory::ViewState, FParams.PunktIdx.value(NodeID(node), -1))
                << NodePicture(node) << node->text(0);
        }
    };
}

// Reads one consultation or treatment with its patient, adds the composed fields Name, Ort and
// Termin, and makes the record the single row of the matching connection. If no record is found it
// returns false and leaves the connection and FInvoice untouched, so the caller has to stop then.
bool TdmBerichte::readSession(Yeno::Reports::TSession session, int id)
{
    QVariantMap row = Yeno::Reports::SessionWithPatient(FModule.ADOCYenoDaten().Database(), session, id);
    if (row.isEmpty())
        return false;
    auto text = [&](const char* name) { return row.value(QLatin1String(name)).toString(); };
    row.insert(QStringLiteral("Name"), PatientDisplayName(text("Nachname"), text("Vorname")));
    row.insert(QStringLiteral("Ort"),
               JoinNonEmpty({text("Postleitzahl"), text("Wohnort")}, QStringLiteral(" ")));
    row.insert(QStringLiteral("Termin"),
               AppointmentPeriodText(row.value(QStringLiteral("BeginnDatum")).toDouble(),
                                     row.value(QStringLiteral("BeginnUhrzeit")).toDouble(),
                                     row.value(QStringLiteral("EndDatum")).toDouble(),
                                     row.value(QStringLiteral("EndUhrzeit")).toDouble()));
    const QString connection = session == Yeno::Reports::TSession::Consultation
                                   ? QStringLiteral("Befragung")
                                   : QStringLiteral("Behandlung");
    // The column names are the keys of the record itself, so the composed fields have to be
    // inserted before this call or the report would not know them.
    static_cast<Yeno::Report::RowsConnection*>(FContext.connections.value(connection))
        ->SetRows(row.keys(), {row});
    FInvoice = row; // the patient's name for the mail-free runs and the title
    return true;
}

void TdmBerichte::ExecuteDiagnose(int BefragungsID)
{
    // Fresh parameters keep the lists, counters and IDs of an earlier report out of this one; the
    // other Execute methods start in the same way.
    FParams = {};
    FParams.Report = TReport::rDiagnose;
    FParams.BefragungsID = BefragungsID;
    // The layout is looked up before the database is asked. Without a layout or a record the
    // method returns and shows no message.
    if (!FProject.Find(ReportName(TReport::rDiagnose)) ||
        !readSession(Yeno::Reports::TSession::Consultation, BefragungsID))
        return;
    if (TCatalog* symptoms = catalog(TCatalogState::csSymptome)) {
        symptoms->TreeIndex(); // the whole catalog, also while it is still loading
        TVarAVLTree chosen;
        // Fills SymptomList with nodes of the tree and chosen with the IDs from the stored list.
        // The nodes include ancestors that nobody chose, so the loop below enters only those IDs
        // in SymptomIdx that are found in chosen.
        symptoms->LoadListFromBytes(FInvoice.value(QStringLiteral("SymptomIDList")).toByteArray(),
                                    FParams.SymptomList, &chosen);
        for (const QTreeWidgetItem* node : std::as_const(FParams.SymptomList))
            if (chosen.GetAVLNode(NodeID(node)))
                FParams.SymptomIdx.insert(NodeID(node));
        chosen.Clear();
    }
    // Splitting comes after the loop because it rearranges the list for the columns. Without a
    // catalog the list is empty at this point, and the report still runs with the session's
    // details.
    FParams.SymptomColMax = Split(FParams.SymptomList);
    FParams.SymptomCounter = 0;
    FDetails =
        Yeno::Reports::SessionDetails(FModule.ADOCYenoDaten().Database(), FModule.ADOCYenoLng().Database(),
                                      Yeno::Reports::TSession::Consultation, BefragungsID);
    TReportRun details;
    // The German word given as default is used when the report texts contain no entry under this
    // key.
    details.Title = FContext.parameters.value(QStringLiteral("Diagnose"), QStringLiteral("Diagnose")) + u' ' +
                    FInvoice.value(QStringLiteral("Name")).toString();
    run(TReport::rDiagnose, details);
}

void TdmBerichte::ExecuteTherapie(int BehandlungsID)
{
    FParams = {};
    FParams.Report = TReport::rTherapie;
    FParams.BehandlungsID = BehandlungsID;
    if (!FProject.Find(ReportName(TReport::rTherapie)) ||
        !readSession(Yeno::Reports::TSession::Treatment, BehandlungsID))
        return;
    const auto points = Yeno::Reports::TreatmentPoints(FModule.ADOCYenoDaten().Database(), BehandlungsID);
    // The local variable hides the method of the same name even in its own initializer, so the
    // call needs this.
    if (TCatalog* catalog = this->catalog(TCatalogState::csAkupunkturpunkte)) {
        const TTreeIndex* master = catalog->TreeIndex();
        // A node follows its parent, which is added first; a node added later goes right
        // after the parent.
        std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* node, int status) {
            // A node already listed is left alone: a point that occurs twice keeps its first
            // status, and a parent shared by several points is entered once.
            const qint32 id = NodeID(node);
            if (FParams.PunktIdx.contains(id))
                return;
            if (QTreeWidgetItem* parent = node->parent()) {
                // The parent must be listed before its position is looked up, as indexOf would
                // otherwise give -1 and put the node at the front. Points P1 and P2 below the
                // parent G give G, P1 after the first call and G, P2, P1 after the second.
                add(parent, -1);
                FParams.PunktList.insert(FParams.PunktList.indexOf(parent) + 1, node);
            } else {
                FParams.PunktList.append(node);
            }
            FParams.PunktIdx.insert(id, status);
        };
        for (const QVariantMap& p : points) {
            // A point whose ID has no node in the tree, or any point when there is no index, is
            // left out of the printed list.
            QTreeWidgetItem* node =
                master ? master->GetTreeNode(p.value(QStringLiteral("PunktID")).toInt()) : nullptr;
            if (node) {
                const QVariant status = p.value(QStringLiteral("Status"));
                // A missing status must become -1, since toInt would turn it into 0, which selects
                // a picture of the status list.
                add(node, status.isNull() ? -1 : status.toInt());
            }
        }
    }
    FParams.PunktColMax = Split(FParams.PunktList);
    FParams.PunktCounter = 0;
    FDetails =
        Yeno::Reports::SessionDetails(FModule.ADOCYenoDaten().Database(), FModule.ADOCYenoLng().Database(),
                                      Yeno::Reports::TSession::Treatment, BehandlungsID);
    TReportRun details;
    details.Title = FContext.parameters.value(QStringLiteral("Therapie"), QStringLiteral("Therapie")) + u' ' +
                    FInvoice.value(QStringLiteral("Name")).toString();
    run(TReport::rTherapie, details);
}

// Binds the connections of the chart and of the point research. The points are read straight from
// the caller's tree, with FParams.TreeNode as the position, so that tree must neither change nor
// go away while the report runs.
void TdmBerichte::makeResearchConnections()
{
    auto add = [this](const QString& name, std::vector<CustomConnection::Column> columns) {
        auto c = std::make_unique<CustomConnection>(std::move(columns));
        CustomConnection* raw = c.get();
        FContext.connections.insert(name, raw);
        FConnections.push_back(std::move(c));
        return raw;
    };
    // Delivers exactly one row without a condition: position 0 has the row, position 1 is the end.
    auto single = [](CustomConnection* c) {
        auto row = std::make_shared<int>(0);
        c->OnFirst = [row] { *row = 0; };
        c->OnNext = [row] { ++*row; };
        c->OnEof = [row] { return *row > 0; };
    };

    CustomConnection* tafel =
        add(QStringLiteral("RvCCAkupunkturtafel"), {{QStringLiteral("Bitmap"), QStringLiteral("blob"), 32}});
    single(tafel);
    tafel->OnGetRow = [this](QVariantList& row) { row = {FChart}; };

    CustomConnection* verknuepfung = add(QStringLiteral("RvCCVerknuepfung"),
                                         {{QStringLiteral("Verknuepfung"), QStringLiteral("string"), 30}});
    single(verknuepfung);
    verknuepfung->OnGetRow = [this](QVariantList& row) {
        row = {Yeno::Reports::ResearchCondition(FParams.StringGrid)};
    };

    CustomConnection* punkte = add(QStringLiteral("RvCCAkupunkturpunkte"),
                                   {{QStringLiteral("PunktID"), QStringLiteral("integer"), 8},
                                    {QStringLiteral("Bitmap"), QStringLiteral("blob"), 32},
                                    {QStringLiteral("Kodierung"), QStringLiteral("string"), 6}});
    punkte->OnFirst = [this] {
        // Each rewind starts again at the first top-level node. A missing or empty tree gives null
        // and so no rows.
        FParams.TreeNode = FParams.TreeView ? FParams.TreeView->topLevelItem(0) : nullptr;
        skipToPoint();
    };
    punkte->OnNext = [this] {
        if (!FParams.TreeNode)
            return;
        // A new iterator starts at the current node and moves one step in tree order, children
        // before the next sibling. Past the last node it yields null, which OnEof takes as the
        // end. The test above is needed because the iterator has to start from an existing node.
        QTreeWidgetItemIterator it(FParams.TreeNode);
        ++it;
        FParams.TreeNode = *it;
        skipToPoint();
    };
    punkte->OnEof = [this] { return FParams.TreeNode == nullptr; };
    punkte->OnGetRow = [this](QVariantList& row) {
        row = {NodeID(FParams.TreeNode), NodePicture(FParams.TreeNode), FParams.TreeNode->text(0)};
    };

    CustomConnection* angaben = add(QStringLiteral("RvCCAkupunkturpunktangaben"),
                                    {{QStringLiteral("PunktID"), QStringLiteral("integer"), 8},
                                     {QStringLiteral("Bezeichnung"), QStringLiteral("string"), 256},
                                     {QStringLiteral("Angabe"), QStringLiteral("string"), 30}});
    // The fields of the current point that are printed and not empty.
    angaben->OnOpen = [this] {
        // Emptied first, so that a node without an ID shows nothing left over from the point
        // before it. The list is built for the node that is current now, so the connection has to
        // be opened again for each point.
        FPointInfo.clear();
        const qint32 id = NodeID(FParams.TreeNode);
        if (!id)
            return;
        const QVariantMap values = FPointValues.value(id);
        for (const QString& field : std::as_const(FParams.FieldList)) {
            const QString text = Lines(values.value(field).toString());
            // A field without a stored value gives an empty string and is skipped just like a text
            // of blanks, so no caption is printed without its text.
            if (!text.trimmed().isEmpty())
                FPointInfo.append({FModule.ResourceText(field) + u':', text});
        }
    };
    angaben->OnFirst = [this] { FParams.FieldCounter = 0; };
    angaben->OnNext = [this] { ++FParams.FieldCounter; };
    angaben->OnEof = [this] { return FParams.FieldCounter >= FPointInfo.size(); };
    angaben->OnGetRow = [this](QVariantList& row) {
        const auto& info = FPointInfo.at(FParams.FieldCounter);
        row = {NodeID(FParams.TreeNode), info.first, info.second};
    };
}

// Moves TreeNode forward to the first selectable entry, beginning with the node itself, and passes
// over headings. If none follows, TreeNode becomes null and the points end. OnFirst and OnNext
// both finish with this call, so a row is fetched only for a selectable point.
void TdmBerichte::skipToPoint()
{
    if (!FParams.TreeNode)
        return;
    QTreeWidgetItemIterator it(FParams.TreeNode);
    while (*it) {
        const CatalogEntry* entry = TCatalog::Entry(*it);
        if (entry && entry->Selectable)
            break;
        ++it;
    }
    FParams.TreeNode = *it;
}

// Inside this method the parameter Lines hides the function of that name that unifies line breaks.
void TdmBerichte::ExecuteAkupunkturtafel(TDataSet& Picture, TDataSet& Lines, TDataSet& Labels, quint8 Haut,
                                         quint8 Muskeln, quint8 Knochen, quint8 Organe)
{
    FParams = {};
    FParams.Report = TReport::rAkupunkturtafel;
    FParams.Haut = Haut;
    FParams.Muskeln = Muskeln;
    FParams.Knochen = Knochen;
    FParams.Organe = Organe;
    if (!FProject.Find(ReportName(TReport::rAkupunkturtafel)))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (ChartComposer) {
        FChart = ChartComposer(Picture, Lines, Labels, Haut, Muskeln, Knochen, Organe);
    } else {
        // Without a composer the layer is loaded, mixed with the four values, and completed with
        // the lines and then the labels, both rendered into the same picture. A null picture is
        // not drawn on, yet the report runs all the same.
        TAkupunkturtafel chart;
        chart.LoadLayer(Picture);
        FChart = chart.Mix(Haut, Muskeln, Knochen, Organe);
        if (!FChart.isNull()) {
            TAkupunkturtafel::RenderLines(FChart, Lines);
            TAkupunkturtafel::RenderLabels(FChart, Labels);
        }
    }
    // The normal cursor has to be back before the run, because the user works in the preview
    // during it.
    QGuiApplication::restoreOverrideCursor();
    TReportRun details;
    details.Title =
        FContext.parameters.value(QStringLiteral("Akupunkturtafel"), QStringLiteral("Akupunkturtafel"));
    run(TReport::rAkupunkturtafel, details);
    // Releases the picture here, as run empties its lists but not the chart.
    FChart = {};
}

void TdmBerichte::ExecuteRecherche(const QList<QStringList>& StringGrid, QTreeWidget* AkupunkturTree)
{
    FParams = {};
    FParams.Report = TReport::rRecherche;
    if (!FProject.Find(ReportName(TReport::rRecherche)))
        return;
    FParams.StringGrid = StringGrid;
    FParams.TreeView = AkupunkturTree;
    FParams.TreeNode = AkupunkturTree ? AkupunkturTree->topLevelItem(0) : nullptr;
    // The point information the options ask for, in the order of the point window.
    for (const char* field :
         {"Name", "Lage", "Indikation", "Funktion", "Qualifikation", "Erlaeuterung", "Nadelung", "Notiz"})
        if (FOptions.Option(QLatin1String(field), 0).toInt() == 1)
            FParams.FieldList << QLatin1String(field);
    // The information of every point printed is read before the report runs, so that a
    // statement that fails ends the run with its error.
    FPointValues.clear();
    // Reads each point once by its ID, even if several nodes show the same one. The test for
    // Selectable is the one skipToPoint uses, so the points that get printed with an ID find their
    // values here.
    if (AkupunkturTree)
        for (QTreeWidgetItemIterator it(AkupunkturTree); *it; ++it) {
            const CatalogEntry* entry = TCatalog::Entry(*it);
            if (entry && entry->Selectable && entry->ID && !FPointValues.contains(entry->ID))
                FPointValues.insert(entry->ID, Yeno::Reports::PointInformation(
                                                   FModule.ADOCYenoLng().Database(),
                                                   FModule.ADOCYenoDaten().Database(), entry->ID));
        }
    TReportRun details;
    details.Title =
        FContext.parameters.value(QStringLiteral("Punktrecherche"), QStringLiteral("Punktrecherche"));
    run(TReport::rRecherche, details);
    // The tree belongs to the caller and may be gone after this call, so no pointer to it or its
    // nodes is kept.
    FParams.TreeView = nullptr;
    FParams.TreeNode = nullptr;
    FPointValues.clear();
}

void TdmBerichte::ExecuteRecherche(const TRechercheGrid& StringGrid, QTreeWidget* AkupunkturTree)
{
    // Row 0 holds the captions; a row's column 0 its term, columns 1 on its cells.
    QList<QStringList> cells{QStringList(StringGrid.ColumnCount() + 1)};
    // The grid counts its rows from 1, and the placeholder at index 0 keeps the numbers equal:
    // list entry r is grid row r. A grid of 2 rows and 3 columns becomes 3 lists of 4 strings, the
    // first with empty strings only.
    for (int r = 1; r <= StringGrid.RowCount(); ++r) {
        QStringList row{StringGrid.Row(r).Caption};
        for (int c = 1; c <= StringGrid.ColumnCount(); ++c)
            row << QString(QLatin1Char(StringGrid.Cell(c, r)));
        cells << row;
    }
    ExecuteRecherche(cells, AkupunkturTree);
}

// Fills the fields of a text line by line from the practice, patient and invoice queries. The IDs
// in FParams must be set before the call, and FInvoice as well if a reminder's due date is to
// appear. Blank lines at the end go in any case, those further up only with dropEmptyLines.
QString TdmBerichte::merge(const QString& lines, bool dropEmptyLines)
{
    TSharedQueries& shared = TSharedQueries::Of(FModule);
    // Each query is closed before it receives its parameter, so that a result still open from
    // another use of the shared queries is not taken for this invoice. They are closed again at
    // the end for the same reason.
    shared.Patient->Close();
    shared.Patient->SetParam(QStringLiteral("PatientenID"), FParams.PatientenID);
    shared.Rechnung->Close();
    shared.Rechnung->SetParam(QStringLiteral("RechnungsID"), FParams.RechnungsID);
    shared.Praxis->Close();
    // The due date of the reminder being printed; nothing on the invoice itself.
    const QString dueDate = LoadText(35);
    const int level = FParams.Mahnstufe;
    auto dueDateRule = [this, dueDate, level](const QString& ident) -> QString {
        static const char* columns[] = {"DatumErsteMahnung", "DatumZweiteMahnung", "DatumDritteMahnung"};
        // Level 2 reads the column at index 1, DatumZweiteMahnung. The range test has to come
        // before that access, as the array has three entries. Any other field, a level outside 1
        // to 3 or an invalid date gives an empty text.
        if (ident != dueDate || level < 1 || level > 3)
            return {};
        const QDate date = Yeno::DateTimeCodec::DateOf(FInvoice.value(QLatin1String(columns[level - 1])));
        return date.isValid() ? Yeno::ShortDate(date) : QString();
    };
    QStringList merged;
    for (const QString& line : Lines(lines).split(u'\n')) {
        QString result;
        // If MergeFields returns false, the line is kept as it was written and not lost.
        if (!shared.MergeFields({shared.Praxis, shared.Patient, shared.Rechnung}, {0, 1, 1}, line,
                                dueDateRule, result))
            result = line;
        // The test looks at the merged line and not at the template, so a line consisting of
        // fields counts as blank once they turn out empty.
        if (!dropEmptyLines || !result.trimmed().isEmpty())
            merged << result;
    }
    shared.Patient->Close();
    shared.Rechnung->Close();
    shared.Praxis->Close();
    while (!merged.isEmpty() && merged.constLast().trimmed().isEmpty())
        merged.removeLast();
    return merged.join(u'\n');
}

bool TdmBerichte::readInvoice(int rechnungsID)
{
    // Emptied before reading, so that an unknown ID returns false without leaving the previous
    // invoice behind.
    FInvoice.clear();
    const QVariantMap invoice =
        Yeno::Reports::InvoiceWithPatient(FModule.ADOCYenoDaten().Database(), rechnungsID);
    if (invoice.isEmpty())
        return false;
    // merge takes both IDs from FParams and the reminder dates from FInvoice, so all of them have
    // to be set before the first text is merged below.
    FParams.RechnungsID = rechnungsID;
    FParams.PatientenID = invoice.value(QStringLiteral("PatientenID")).toInt();
    FInvoice = invoice;
    FInvoice.insert(QStringLiteral("Eroeffnungssatz"), merge(option(QStringLiteral("Eroeffnungssatz"))));
    FInvoice.insert(QStringLiteral("Abschlusssatz"), merge(option(QStringLiteral("Abschlusssatz"))));
    // The address field of a letter has no blank lines: a line whose fields are all empty goes.
    FInvoice.insert(QStringLiteral("Anschrift"),
                    merge(Yeno::Reports::AddressFormat(FModule.ADOCYenoLng().Database()), true));
    return true;
}

// Reads the cost groups of the invoice and, for each, its category, positions and VAT rows. The
// three lists are appended to in the order of FGroups, so index n means the same group in all
// four; that is why they are cleared first. RechnungsID must already have been set by readInvoice.
void TdmBerichte::makeInvoice()
{
    // Everything the groups print is read before the report runs: a statement that fails
    // ends the run with its error instead of leaving a group empty.
    FCategories.clear();
    FGroupPositions.clear();
    FGroupVatRows.clear();
    const QSqlDatabase practice = FModule.ADOCYenoDaten().Database();
    FGroups = Yeno::Reports::InvoiceGroups(practice, FParams.RechnungsID);
    for (const QVariantMap& group : std::as_const(FGroups)) {
        const QVariant id = group.value(QStringLiteral("KostenartengliederungsID"));
        FCategories << Yeno::Reports::CostCategory(FModule.ADOCYenoLng().Database(), id);
        FGroupPositions << Yeno::Reports::InvoicePositions(practice, FParams.RechnungsID, id);
        FGroupVatRows << Yeno::Reports::InvoiceVatRows(practice, FParams.RechnungsID, id);
    }
    FGroup = 0;
}

void TdmBerichte::ExecuteRechnung(int RechnungsID)
{
    FParams = {};
    FParams.Report = TReport::rRechnung;
    if (!FProject.Find(ReportName(TReport::rRechnung)) || !readInvoice(RechnungsID))
        return;
    makeInvoice();
    TReportRun details;
    details.Title = FContext.parameters.value(QStringLiteral("Rechnung"), QStringLiteral("Rechnung")) + u' ' +
                    FInvoice.value(QStringLiteral("Rechnungsnummer")).toString();
    // A filled subject makes run add the mail data and the preview offer the mail command. The
    // chart, research, consultation and treatment reports leave it empty and get neither.
    details.MailSubject = details.Title;
    run(TReport::rRechnung, details);
}

void TdmBerichte::ExecuteMahnung(int RechnungsID, int Stufe)
{
    FParams = {};
    FParams.Report = TReport::rMahnung;
    // Must be set before readInvoice, because the opening and closing sentences are merged there
    // and may already print the due date of this level.
    FParams.Mahnstufe = Stufe;
    if (!FProject.Find(ReportName(TReport::rMahnung)) || !readInvoice(RechnungsID))
        return;
    // The level becomes part of the resource's name, so level 2 asks for the text "2. Mahnung".
    const QString title = FModule.ResourceText(QStringLiteral("%1. Mahnung").arg(Stufe));
    FContext.parameters.insert(QStringLiteral("Mahnung"), title);
    TReportRun details;
    details.Title = title + QStringLiteral(" zur ") +
                    FContext.parameters.value(QStringLiteral("Rechnung"), QStringLiteral("Rechnung")) + u' ' +
                    FInvoice.value(QStringLiteral("Rechnungsnummer")).toString();
    details.MailSubject = details.Title;
    run(TReport::rMahnung, details);
}

// The common last step of the six reports: completes the details, runs the report and then
// discards its data. Nothing read for one run can be counted on afterwards.
void TdmBerichte::run(TReport report, const TReportRun& given)
{
    const Yeno::Report::ReportDef* def = FProject.Find(ReportName(report));
    if (!def)
        return;
    // The texts follow the language of the user interface.
    if (FParamsLanguage != FModule.Language())
        SetParams();
    TReportRun details = given;
    details.Report = report;
    if (!details.MailSubject.isEmpty()) {
        const QString name = JoinNonEmpty({FInvoice.value(QStringLiteral("Vorname")).toString(),
                                           FInvoice.value(QStringLiteral("Nachname")).toString()},
                                          QStringLiteral(" "));
        details.MailAddress = FInvoice.value(QStringLiteral("emailAdresse")).toString();
        details.MailName = name;
        // One arg call fills all three places in a single pass, so a percent sign followed by a
        // digit in a name or title is not mistaken for another place.
        details.MailBody = QStringLiteral("Guten Tag %1,\n\nim Anhang erhalten Sie: %2 (PDF-Datei).\n\n"
                                          "Mit freundlichen Grüßen\n%3")
                               .arg(name, details.Title,
                                    FOptions.Option(QStringLiteral("Praxisname"), QString()).toString());
    }
    // The runner must have finished with the report when it returns, since the connections in the
    // context read the lists that are emptied right after it.
    if (Runner)
        Runner(*def, FContext, details);
    else
        defaultRunner(*def, FContext, details);
    // The report's lists go with the run.
    FInvoice.clear();
    FGroups.clear();
    FCategories.clear();
    FGroupPositions.clear();
    FGroupVatRows.clear();
    FPositions.clear();
    FVatRows.clear();
    FDetails.clear();
    // These lists hold pointers to catalog nodes that belong to the tree, so they are not kept
    // beyond the run.
    FParams.SymptomList.clear();
    FParams.PunktList.clear();
}

void TdmBerichte::defaultRunner(const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                                const TReportRun& details)
{
    // The mail command refers to report and context by reference and keeps a copy of the details.
    // That holds because Preview returns only once its window is closed.
    std::vector<Yeno::Report::PreviewAction> extra;
    if (!details.MailSubject.isEmpty())
        extra.push_back({QStringLiteral("Per E-Mail senden…"),
                         [&report, &context, details](QWidget*) { MailReport(report, context, details); }});
    Yeno::Report::Preview(report, context, nullptr, details.Title, extra);
}

// Turns a title into a file name by replacing characters that Windows does not allow in names, and
// control characters, with hyphens: "Rechnung 12/24" becomes "Rechnung 12-24.pdf".
QString TdmBerichte::PdfFileName(const QString& title)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString name = title;
    name.replace(forbidden, QStringLiteral("-"));
    name = name.trimmed();
    // A title made only of dots is empty after this loop and takes the fallback name; without that
    // the file would be called just ".pdf".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return name + QStringLiteral(".pdf");
}

// Writes the report as a PDF to the program's local data folder and passes it to the mail program
// as an attachment. Returns -1 after showing the error if the PDF could not be saved, otherwise
// the result of SendMapiMail.
int TdmBerichte::MailReport(const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                            const TReportRun& details)
{
    // The mail program may read the file after the composer returned, so it stays.
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Versand");
    // Creates missing parent folders too and does no harm when the folder already exists.
    QDir().mkpath(folder);
    // The name depends on the title alone, so mailing a report with the same title again uses the
    // same path.
    const QString file = QDir(folder).filePath(PdfFileName(details.Title));
    QString error;
    if (!Yeno::Report::SavePdf(report, context, file, &error)) {
        Yeno::Report::ReportErrorBox(error);
        return -1;
    }
    return SendMapiMail(details.MailSubject, details.MailBody, details.MailAddress, details.MailName, {file});
}
