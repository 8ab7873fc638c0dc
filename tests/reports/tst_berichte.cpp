/*
 * Runs the practice's reports from database to PDF and checks the text, pictures and error
 * messages that come out. Practice fills a practice database and a language database, loads the
 * catalogs and gives TdmBerichte a Runner that saves the PDF and draws its first page. A test then
 * calls an Execute method, or a printer handed to the TCM windows, and looks at runs, lastPdf and
 * firstPage. The IDs and values written in the Practice constructor are the ones the data rows and
 * expected texts rely on, so both must change together. Column splitting, research conditions and
 * file names are also tested directly, without a database.
 */
#include "catalogfixture.h"
#include "data/dmyenooptions.h"
#include "pdftext.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/reportoutput.h"
#include "reports/dmberichte.h"
#include "reports/reportrules.h"
#include "sharedqueriesfixture.h"
#include "shell/bildermodule.h"
#include "tcm/idlist.h"
#include "tcm/recherchemodel.h"
#include "tcm/tcmprinting.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

// The reports rendered to PDF from a small practice, their text compared with the expected
// text of a case folder (tests/reports/cases/<case>/expected.txt). YENO_UPDATE_GOLDEN=1
// writes the texts instead, and the first page of each as page1.png to look at.

namespace {

QString Day(int y, int m, int d)
{
    // The tables hold dates as numbers. Format 'f' with 0 decimals gives a whole day without
    // exponent or decimal point, ready to stand unquoted in an SQL statement.
    return QString::number(Yeno::DateTimeCodec::FromDate(QDate(y, m, d)), 'f', 0);
}

// Makes an SQL string literal; a quote inside is doubled, so O'Neil becomes 'O''Neil'.
QString Quote(QString s)
{
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A complete small practice for one test. The constructor works in a fixed order: connect, write
// the practice rows, write the language rows, load the catalogs, then build the report module and
// its callbacks. The members' order matters too, as some are built from earlier ones.
struct Practice {
    ConnectedModule db;
    // Takes its settings file from db's folder, so it has to be declared after db.
    TBilderModule images{nullptr, db.Folder.SettingsFile()};
    std::unique_ptr<TdmYenoOptions> options;
    std::unique_ptr<TdmBerichte> berichte;
    QTemporaryDir out;
    QString lastPdf;
    // Counts the calls of Runner. Tests compare it with 1 to see that a single report was printed,
    // or with 0 to see that a run stopped before any output.
    int runs = 0;

    Practice()
    {
        QVERIFY2(db.Module->ConnectDBs(), qPrintable(db.Errors.join('\n')));
        // This list of statements hides the member of the same name, which is why the member is
        // written as this->options further down.
        QStringList options;
        // Option pages: 21 hangs below 20, the others stand at the top with ParentID NULL.
        for (int page : {20, 12, 13, 15, 21, 31, 32, 35})
            options << QStringLiteral(
                           "INSERT INTO Optionsgliederung (OptionsgliederungsID, ParentID, Option) "
                           "VALUES (%1, %2, 0)")
                           .arg(page)
                           .arg(page == 21 ? QStringLiteral("20") : QStringLiteral("NULL"));
        // A TMemo option keeps its text in the Memo column and the other types in Value; the
        // unused column becomes NULL. The four strings go into one arg call, which replaces them
        // in a single pass, so a percent sign with a digit inside a value is not taken for another
        // placeholder.
        auto option = [&](int id, int page, const QString& name, const QString& type, const QString& value) {
            const bool memo = type == QLatin1String("TMemo");
            options << QStringLiteral(
                           "INSERT INTO Optionen (OptionsID, OptionsgliederungsID, Name, Type, Value, "
                           "Memo) VALUES (%1, %2, %3, %4, %5, %6)")
                           .arg(id)
                           .arg(page)
                           .arg(Quote(name), Quote(type), memo ? "NULL" : Quote(value),
                                memo ? Quote(value) : "NULL");
        };
        QImage letterhead(600, 110, QImage::Format_RGB32);
        letterhead.fill(Qt::white);
        {
            // The painter has to be finished before the image is saved; the inner block ends it in
            // time.
            QPainter p(&letterhead);
            p.fillRect(430, 10, 160, 90, QColor(120, 30, 30));
            p.setPen(Qt::white);
            p.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
            p.drawText(QRect(430, 10, 160, 90), Qt::AlignCenter, "TCM");
        }
        // Saved under the path that option 310 stores below. brokenLetterhead later overwrites
        // this same file.
        letterhead.save(db.Folder.ProgramFolder() + "/briefkopf.png");
        option(120, 12, "Waehrung", "TEdit", "EUR");
        // The names in angle brackets are filled in from the patient, the invoice and the options
        // when the letter is made; the line breaks are stored as CR LF.
        option(130, 13, "Eroeffnungssatz", "TMemo",
               "Sehr geehrte(r) <Anrede> <Nachname>,\r\nfür meine Behandlung erlaube ich mir zu berechnen:");
        option(131, 13, "Abschlusssatz", "TMemo",
               "Bitte überweisen Sie den Betrag innerhalb von 14 Tagen unter Angabe der Rechnungsnummer "
               "<Rechnungsnummer>.\r\nMit freundlichen Grüßen\r\n<Praxisname>");
        option(150, 15, "Mahnung1", "TMemo", "Sicher haben Sie übersehen, die Rechnung zu begleichen.");
        option(151, 15, "Mahnung2", "TMemo", "Leider ist die Rechnung noch offen.");
        // Unlike the first two reminders, the third brings its own salutation and a due date to be
        // filled in, so the cases mahnung-1 and mahnung-3 cover both forms.
        option(152, 15, "Mahnung3", "TMemo",
               "Sehr geehrte(r) <Anrede> <Nachname>,\r\ntrotz zweier Mahnungen ist die Rechnung noch offen. "
               "Bitte zahlen Sie bis zum <Fälligkeitsdatum>.");
        option(210, 21, "Praxisname", "TEdit", "Naturheilpraxis Lotus");
        option(310, 31, "Briefkopf", "TImage", db.Folder.ProgramFolder() + "/briefkopf.png");
        option(311, 31, "Kurzabsender", "TEdit", "Naturheilpraxis Lotus · Hauptstraße 1 · 79098 Freiburg");
        option(312, 31, "Absender", "TMemo",
               "Naturheilpraxis Lotus\r\nAnna Berger, Heilpraktikerin\r\nHauptstraße 1\r\n79098 Freiburg\r\n"
               "Telefon 0761 123456");
        option(320, 32, "Links", "TMemo", "Naturheilpraxis Lotus\r\nAnna Berger, Heilpraktikerin");
        option(321, 32, "Mitte", "TMemo", "Sparkasse Freiburg\r\nIBAN DE12 6805 0101 0000 1234 56");
        option(322, 32, "Rechts", "TMemo", "Steuernummer 06/123/45678\r\nUSt-IdNr. DE123456789");
        // Check boxes are stored as "1" and "0". Notiz is switched off while the other three are
        // on, so both states occur.
        option(350, 35, "Name", "TCheckBox", "1");
        option(351, 35, "Lage", "TCheckBox", "1");
        option(353, 35, "Indikation", "TCheckBox", "1");
        option(357, 35, "Notiz", "TCheckBox", "0");

        const int born = 1971;
        // Patient 1 has a full address, apart from the empty Adresszusatz and Land. Patient 2 has
        // nothing but a form of address and a name, and owns invoice 2, which has neither date nor
        // amounts nor positions: the case rechnung-ohne-positionen.
        options
            << QStringLiteral(
                   "INSERT INTO Patienten (PatientenID, Anrede, Vorname, Zweitname, Nachname, Geburtsdatum, "
                   "Strasse, Adresszusatz, Postleitzahl, Wohnort, Land, emailAdresse, KrankenkasseNotizen) "
                   "VALUES (1, 'Frau', 'Erika', 'Maria', 'Mustermann', %1, 'Lindenweg 12', '', '79100', "
                   "'Freiburg', '', 'erika@example.org', 'Lumbago (M54.5)')")
                   .arg(Day(born, 4, 12))
            << "INSERT INTO Patienten (PatientenID, Anrede, Vorname, Nachname) VALUES (2, 'Herr', 'Otto', "
               "'Leer')";
        // Invoice 1: services (no VAT) with a factor of 1.25 and a position without group;
        // material at 19 % and 7 %; a down payment.
        options << QStringLiteral(
                       "INSERT INTO Rechnungen (RechnungsID, PatientenID, Rechnungsnummer, "
                       "Rechnungsdatum, Betrag, MwSt, Anzahlung, DatumErsteMahnung, DatumZweiteMahnung, "
                       "DatumDritteMahnung) VALUES (1, 1, 'R-2024/017', %1, 175.5, 4.78, 20, %2, %3, %4)")
                       .arg(Day(2024, 3, 28), Day(2024, 4, 30), Day(2024, 5, 21), Day(2024, 6, 11))
                << "INSERT INTO Rechnungen (RechnungsID, PatientenID, Rechnungsnummer) VALUES (2, 2, "
                   "'R-2024/018')";
        // Adds a position to invoice 1 of patient 1. group, datum and mwst go into the statement
        // as they are, so that callers can pass NULL; ziffer, text and einheit are quoted here.
        // The doubles are written with a decimal point even under the German default locale,
        // because the placeholders carry no L.
        auto position = [&](int id, const QString& group, const QString& datum, const QString& ziffer,
                            const QString& text, double faktor, const QString& einheit, double betrag,
                            const QString& mwst) {
            options << QStringLiteral(
                           "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, PatientenID, "
                           "KostenartengliederungsID, Datum, Verweis, Beschreibung, Faktor, Einheit, "
                           "Betrag, MwSt) VALUES (%1, 1, 1, %2, %3, %4, %5, %6, %7, %8, %9)")
                           .arg(id)
                           .arg(group, datum, Quote(ziffer), Quote(text))
                           .arg(faktor)
                           .arg(Quote(einheit))
                           .arg(betrag)
                           .arg(mwst);
        };
        // The services come to 40 + 1.25 × 36 + 20 + 36 = 141 and bear no VAT. The material comes
        // to 2 × 10 + 14 = 34; its VAT is 19 % of 20 = 3.80 and 7 % of 14 = 0.98, together the
        // 4.78 stored with the invoice.
        position(1, "1", Day(2024, 3, 5), "1", "Eingehende Untersuchung", 1, "", 40, "0");
        position(2, "1", Day(2024, 3, 5), "20.2", "Akupunktur, 30 Minuten", 1.25, "", 36, "0");
        // No group, no date and a VAT of NULL rather than 0: the report has to place this position
        // without help from the cost categories.
        position(3, "NULL", "NULL", "4", "Beratung, auch telefonisch", 1, "", 20, "NULL");
        position(4, "1", Day(2024, 3, 12), "20.2", "Akupunktur, 30 Minuten", 1, "", 36, "0");
        position(5, "2", Day(2024, 3, 5), "A-11", "Akupunkturnadeln, steril", 2, "Packung", 10, "19");
        position(6, "2", Day(2024, 3, 12), "K-3", "Kräutermischung Leber-Qi", 1, "Beutel", 14, "7");
        // A consultation with seven symptoms at the top level and a treatment with two points of
        // each of two meridians, on one appointment.
        options << QStringLiteral(
                       "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, "
                       "BeginnUhrzeit, EndDatum, EndUhrzeit) VALUES (1, 1, %1, 0.375, %1, 0.40625)")
                       .arg(Day(2024, 3, 5))
                << "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES (1, 1, "
                   "'Erstgespräch')"
                << "INSERT INTO Befragungsbefunde VALUES (1, 1, 'blass, dünner weißer Belag')"
                << "INSERT INTO Befragungsbefunde VALUES (1, 2, 'fadenförmig')"
                << "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES (1, 1, "
                   "'Akupunktur')"
                << "INSERT INTO BehandlungsInformationen VALUES (1, 1, 'Nadeln 20 Minuten belassen')";
        // Each treatment mode once, one point without; Lu 7 very important, Di 4 a Yuan point.
        for (auto [id, status] : {std::pair{101, "1"}, {102, "NULL"}, {201, "2"}, {202, "3"}})
            options << QStringLiteral("INSERT INTO Behandlungspunkte VALUES (1, %1, %2)").arg(id).arg(status);
        // Two meridians, 100 and 200, with two points each. A parent of 0 is written as NULL, and
        // the ID also fills Reihenfolge, so the order follows the IDs. The image and overlay
        // numbers given here are the stored ones; entryPictures expects them as places in the
        // image list, for example overlay 0 of Lu 7 as 1 and image 1 of Di 4 as 11.
        for (auto [id, parent, item, image, overlay] : {std::tuple{100, 0, 0, 0, -1},
                                                        {101, 100, 1, 0, 0},
                                                        {102, 100, 1, 0, -1},
                                                        {200, 0, 0, 0, -1},
                                                        {201, 200, 1, 1, -1},
                                                        {202, 200, 1, 0, -1}})
            options << QStringLiteral("INSERT INTO Akupunkturpunkte (PunktID, ParentID, Punkt, ImageIndex, "
                                      "OverlayIndex, Reihenfolge) VALUES (%1, %2, %3, %4, %5, %1)")
                           .arg(id)
                           .arg(parent ? QString::number(parent) : QStringLiteral("NULL"))
                           .arg(item)
                           .arg(image)
                           .arg(overlay);
        // Symptoms 11 to 17 stand at the top level. Their texts are added below as 11 + i, so the
        // two ranges must stay in step.
        for (int id = 11; id <= 17; ++id)
            options << QStringLiteral(
                           "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, "
                           "Bedeutung, Westlich) VALUES (%1, NULL, 1, 0, 0)")
                           .arg(id);
        // A second consultation: a very important and a western symptom under a heading.
        options << "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, "
                   "Westlich) VALUES (20, NULL, 0, 0, 0), (21, 20, 1, 1, 0), (22, 20, 1, 0, 1)"
                << QStringLiteral(
                       "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, "
                       "BeginnUhrzeit, EndDatum, EndUhrzeit) VALUES (2, 1, %1, 0.375, %1, 0.40625)")
                       .arg(Day(2024, 3, 12))
                << "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES (2, 2, "
                   "'Verlauf')";
        // Writes the rows collected so far. The consultations have to exist before the loop below
        // can update their symptom lists.
        db.Practice(options);
        // Consultation 2 chooses 21 and 22 but not their heading 20. The report has to add the
        // heading by itself, which diagnose-ueberschrift and the picture test for "Kopf" check.
        for (auto [befragung, symptoms] :
             {std::pair{1, QList<qint32>{11, 12, 13, 14, 15, 16, 17}}, {2, QList<qint32>{11, 21, 22}}}) {
            QSqlQuery q(db.Module->ADOCYenoDaten().Database());
            q.prepare("UPDATE Befragungen SET SymptomIDList = ? WHERE BefragungsID = ?");
            // The encoded list is bound as a value, not pasted into the SQL text, so its content
            // needs no quoting.
            q.addBindValue(Yeno::IDList::Encode(symptoms));
            q.addBindValue(befragung);
            QVERIFY(q.exec());
        }

        // These rows belong to the language database. The address format works with placeholders
        // like the letters do, and its lines for Adresszusatz and Land meet empty fields of
        // patient 1.
        QStringList language{
            "UPDATE ZuvSysDB SET Adressformat = '<Anrede>\n<Vorname> <Nachname>\n<Strasse>\n<Adresszusatz>\n"
            "<Postleitzahl> <Wohnort>\n<Land>'",
            "INSERT INTO Kostenartenkategorien VALUES (1, 1, 'Ziffer', 'Leistung', 'Anzahl', '', 0)",
            "INSERT INTO Kostenartenkategorien VALUES (2, 1, 'Artikel', 'Bezeichnung', 'Menge', "
            "'Stück,Packung', 19)",
            "INSERT INTO Kostenartengliederung VALUES (1, NULL, 1, 'Leistungen')",
            "INSERT INTO Kostenartengliederung VALUES (2, NULL, 2, 'Material')"};
        // %1 stands twice in the statement and one arg call fills both places.
        for (const char* t : {"1. Mahnung", "2. Mahnung", "3. Mahnung"})
            language << QStringLiteral("INSERT INTO Texte VALUES ('%1', '', '%1', 0)").arg(t);
        for (const char* t : {"Rechnung", "Rechnungsnummer", "Rechnungsdatum", "Seite", "Datum", "Patient",
                              "Geburtsdatum", "Einheit", "Einzelbetrag", "Betrag", "Nettobetrag",
                              "Mehrwertsteuer", "Anzahlung", "Gesamtbetrag", "Restbetrag", "Summe"})
            language << QStringLiteral("INSERT INTO Texte VALUES ('%1', '', '%2', 1)")
                            .arg(t, QString(t).toLower());
        const QStringList symptomTexts{"Müdigkeit",       "Kälteempfindlichkeit", "Appetitlosigkeit",
                                       "Schlafstörungen", "Kopfschmerz",          "Schwindel",
                                       "Nachtschweiß"};
        for (int i = 0; i < symptomTexts.size(); ++i)
            language << QStringLiteral("INSERT INTO Symptomgliederungsangaben VALUES (%1, '%2')")
                            .arg(11 + i)
                            .arg(symptomTexts[i]);
        language << "INSERT INTO Symptomgliederungsangaben VALUES (20, 'Kopf'), (21, 'Druck hinter den "
                    "Augen'), (22, 'Tinnitus')";
        // Codes for the same IDs as in Akupunkturpunkte above; one database holds the tree, the
        // other its texts, and the ID joins them.
        for (auto [id, code] : {std::pair{100, "Lunge"},
                                {101, "Lu 7"},
                                {102, "Lu 9"},
                                {200, "Dickdarm"},
                                {201, "Di 4"},
                                {202, "Di 11"}})
            language << QStringLiteral(
                            "INSERT INTO Akupunkturpunktangaben (PunktID, Kodierung) VALUES (%1, '%2')")
                            .arg(id)
                            .arg(QLatin1String(code));
        // Lu 7 gets all three details, Di 4 has no Lage, and Lu 9 and Di 11 have none of them, so
        // the treatment also meets points with gaps.
        language
            << "UPDATE Akupunkturpunktangaben SET Name = 'Lieque', Lage = 'Oberhalb des Processus styloideus "
               "radii, 1,5 Cun proximal der Handgelenksfalte', Indikation = 'Husten, Kopfschmerz' WHERE "
               "PunktID = 101"
            << "UPDATE Akupunkturpunktangaben SET Name = 'Hegu', Indikation = 'Schmerzen im Gesicht' WHERE "
               "PunktID = 201"
            << "INSERT INTO Befunde VALUES (1, 'Zunge', NULL)"
            << "INSERT INTO Befunde VALUES (2, 'Puls', NULL)"
            << "INSERT INTO Informationen VALUES (1, 'Verlauf', NULL)";
        for (const char* t : {"Diagnose", "Therapie", "Symptome", "Befunde", "Informationen",
                              "Akupunkturpunkte", "Punktrecherche", "Akupunkturtafel"})
            language << QStringLiteral("INSERT INTO Texte VALUES ('%1', '', '%2', 1)")
                            .arg(t, QString(t).toLower());
        // The module connected before these rows existed, so its texts have to be read again once
        // they are written.
        db.Language(language);
        db.ReloadTexts();

        // The catalogs are built on the folder of the two databases, after the rows are in place,
        // and each one is built from its own CatalogDatabase.
        symptomDb = std::make_unique<CatalogDatabase>(TCatalogState::csSymptome, db.Folder.Daten());
        pointDb = std::make_unique<CatalogDatabase>(TCatalogState::csAkupunkturpunkte, db.Folder.Daten());
        symptoms = std::make_unique<Catalog>(*symptomDb);
        points = std::make_unique<Catalog>(*pointDb, 9);
        // Both loads are started before either is waited for. The waiting has to be done before a
        // report runs, because the reports look up their entries in these trees.
        symptoms->Cat->LoadTree();
        points->Cat->LoadTree();
        symptoms->Cat->WaitFor();
        points->Cat->WaitFor();
        // Filled after the option rows are written; the report module is then built from it.
        this->options = std::make_unique<TdmYenoOptions>(*db.Module);
        berichte = std::make_unique<TdmBerichte>(*db.Module, *this->options);
        berichte->SetParams();
        // Hands out a plain pointer; the catalogs stay owned by Practice. Every state other than
        // csSymptome gets the point catalog.
        berichte->Catalogs = [this](TCatalogState state) {
            return state == TCatalogState::csSymptome ? symptoms->Cat.get() : points->Cat.get();
        };
        // Takes the place of the program's own output. The context is used several times: by
        // inspect if a test has set it, by SavePdf, and by LayOut for the picture of the first
        // page. The connections must therefore allow being opened and read again from the start.
        // The PDF gets the name made from the run's title, in a folder that goes away with
        // Practice.
        berichte->Runner = [this](const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                                  const TReportRun& run) {
            ++runs;
            if (inspect)
                inspect(context);
            lastPdf = out.filePath(TdmBerichte::PdfFileName(run.Title));
            QString error;
            QVERIFY2(Yeno::Report::SavePdf(report, context, lastPdf, &error), qPrintable(error));
            lastRun = run;
            // A single pixel is enough, since the layout takes the resolution from it: 1200 /
            // 0.0254 = 47244 dots per metre.
            const QImage metrics = [] {
                QImage i(1, 1, QImage::Format_RGB32);
                i.setDotsPerMeterX(qRound(1200 / 0.0254));
                i.setDotsPerMeterY(qRound(1200 / 0.0254));
                return i;
            }();
            firstPage = Yeno::Report::PageImage(Yeno::Report::LayOut(report, context, metrics), 0, 150);
        };
    }
    TReportRun lastRun;
    QImage firstPage;
    // Reads the connections while the report runs.
    std::function<void(Yeno::Report::Context&)> inspect;
    // Declared before the catalogs built from them, so that they are destroyed after them.
    std::unique_ptr<CatalogDatabase> symptomDb, pointDb;
    std::unique_ptr<Catalog> symptoms, points;
    // berichte is declared ahead of the catalogs and would by itself be destroyed after them,
    // although its Catalogs callback reaches into them. It is therefore released first, then the
    // catalogs, while their databases are still there.
    ~Practice()
    {
        berichte.reset();
        symptoms.reset();
        points.reset();
    }
};

// Compares the text of a PDF with the case's expected.txt, or writes that file when the
// environment variable is set and mayUpdate allows it. A failed check leaves this function but not
// the test that called it, so callers make this their last step.
void CompareWithCase(const QString& name, const QString& pdf, const QImage& page, bool mayUpdate = true)
{
    const QString folder = QStringLiteral(YENO_REPORT_CASES "/") + name;
    const QString text = PdfText(pdf);
    if (mayUpdate && qEnvironmentVariableIsSet("YENO_UPDATE_GOLDEN")) {
        QDir().mkpath(folder);
        QFile f(folder + "/expected.txt");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        // The picture goes to the temporary folder under the case's name, while the text goes into
        // the case folder.
        page.save(QDir::tempPath() + "/yeno-report-" + name + ".png");
        return;
    }
    QFile f(folder + "/expected.txt");
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(folder));
    const QString expected = QString::fromUtf8(f.readAll());
    if (text != expected) {
        const QStringList a = text.split('\n'), b = expected.split('\n');
        // Goes on to the end of the longer list; value(i) yields an empty string past the end of
        // the shorter one. The first line that differs is reported, counted from 1.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                QFAIL(qPrintable(QStringLiteral("%1, line %2:\n got:      %3\n expected: %4")
                                     .arg(name)
                                     .arg(i + 1)
                                     .arg(a.value(i), b.value(i))));
    }
}

} // namespace

class TestBerichte : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set once before the tests, so that amounts and dates formatted with the default locale
        // look the same on every machine. Test mode keeps the standard folders apart from the
        // user's real ones.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QStandardPaths::setTestModeEnabled(true);
    }

    void projectReadsWhole()
    {
        Yeno::Report::Project project;
        QString error;
        // Loads the project built into the program as a resource, so a fault in any of its reports
        // shows up here with the parser's message and not later as a missing report.
        QVERIFY2(project.Load(":/reports/berichte.rep", &error), qPrintable(error));
        QVERIFY(project.Find("Rechnung") && project.Find("Mahnung"));
    }

    void golden_data()
    {
        // rechnung is the ID handed to the report: an invoice, a consultation or a treatment
        // depending on stufe, and unused for the research and the chart. A positive stufe is the
        // level of the reminder.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rechnung");
        QTest::addColumn<int>("stufe"); // 0: the invoice; -1 the consultation, -2 the treatment
                                        // (-5 through the treatment window's printer)
        QTest::newRow("invoice in two groups") << "rechnung-zwei-gruppen" << 1 << 0;
        QTest::newRow("invoice without positions") << "rechnung-ohne-positionen" << 2 << 0;
        QTest::newRow("first reminder") << "mahnung-1" << 1 << 1;
        QTest::newRow("third reminder") << "mahnung-3" << 1 << 3;
        QTest::newRow("consultation, seven symptoms in four rows") << "diagnose" << 1 << -1;
        QTest::newRow("consultation, symptoms under a heading") << "diagnose-ueberschrift" << 2 << -1;
        QTest::newRow("treatment, a meridian moves to column 2") << "therapie" << 1 << -2;
        // The treatment window prints through the printer the module handed in.
        QTest::newRow("treatment from the treatment window") << "therapie" << 1 << -5;
        QTest::newRow("point research") << "recherche" << 0 << -3;
        QTest::newRow("chart") << "akupunkturtafel" << 0 << -4;
    }
    void golden()
    {
        QFETCH(QString, name);
        QFETCH(int, rechnung);
        QFETCH(int, stufe);
        Practice practice;
        if (stufe == -1)
            practice.berichte->ExecuteDiagnose(rechnung);
        else if (stufe == -2)
            practice.berichte->ExecuteTherapie(rechnung);
        else if (stufe == -5) {
            // Building the report module has set this printer. The row shares the case "therapie"
            // with ExecuteTherapie, so both ways must give the same text.
            QVERIFY(Yeno::TCMPrinting::TreatmentPrinter());
            Yeno::TCMPrinting::TreatmentPrinter()(rechnung);
        } else if (stufe == -3)
            practice.berichte->ExecuteRecherche(
                {{"", "1", "2", ""}, {"Lu 7", "1", "0", ""}, {"Di 4", "0", "2", ""}}, &practice.points->Tree);
        else if (stufe == -4) {
            // Replaces the drawing of the chart by a plain coloured picture, so this case checks
            // how the chart gets onto the page. The three data sets can stay closed because the
            // replacement does not read them.
            TdmBerichte::ChartComposer = [](TDataSet&, TDataSet&, TDataSet&, quint8, quint8, quint8, quint8) {
                QImage chart(300, 400, QImage::Format_RGB32);
                chart.fill(QColor(200, 120, 90));
                return chart;
            };
            TDataSet picture, lines, labels;
            // The charts window prints through the printer the module handed in.
            QVERIFY(Yeno::TCMPrinting::ChartPrinter());
            Yeno::TCMPrinting::ChartPrinter()(picture, lines, labels, 255, 128, 0, 0);
            // ChartComposer is static and outlives this Practice; without the reset
            // chartFromLayers would get the plain picture instead of the real one.
            TdmBerichte::ChartComposer = nullptr;
            QCOMPARE(practice.firstPage.pixelColor(practice.firstPage.rect().center()), QColor(200, 120, 90));
        } else if (stufe == 0)
            practice.berichte->ExecuteRechnung(rechnung);
        else
            practice.berichte->ExecuteMahnung(rechnung, stufe);
        // Checked before the comparison: without a run there would be no PDF to read.
        QCOMPARE(practice.runs, 1);
        CompareWithCase(name, practice.lastPdf, practice.firstPage);
    }

    // The 16 × 16 pictures beside the entries of the consultation, the treatment and the
    // research: the entry's tree image with the significance mark; a heading above chosen
    // symptoms the heading image; a treated point its mode. Image -1: no picture.
    void entryPictures_data()
    {
        QTest::addColumn<int>("report"); // 1 consultation 2, 2 the treatment, 3 a research
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("overlay");
        // The expected numbers are places in the image list of that category. The symptoms chosen
        // are those of consultation 2, where 21 is stored with Bedeutung 1 and 22 with Westlich 1.
        const int view = int(TImageCategory::View), state = int(TImageCategory::ViewState);
        QTest::newRow("symptom") << 1 << "Müdigkeit"
                                 << "BitmapCol" << view << 15 << -1;
        QTest::newRow("very important symptom") << 1 << "Druck hinter den Augen"
                                                << "BitmapCol" << view << 15 << 1;
        QTest::newRow("western symptom") << 1 << "Tinnitus"
                                         << "BitmapCol" << view << 16 << -1;
        QTest::newRow("heading above chosen symptoms") << 1 << "Kopf"
                                                       << "BitmapCol" << view << 14 << -1;
        // Stored image 0 appears as 9 for a meridian and as 10 for a point, and stored image 1 of
        // a point as 11.
        QTest::newRow("meridian: its own image") << 2 << "Lunge"
                                                 << "Bitmap2Col" << view << 9 << -1;
        QTest::newRow("meridian: no mode") << 2 << "Lunge"
                                           << "Bitmap1Col" << state << -1 << -1;
        QTest::newRow("very important point") << 2 << "Lu 7"
                                              << "Bitmap2Col" << view << 10 << 1;
        QTest::newRow("Yuan point") << 2 << "Di 4"
                                    << "Bitmap2Col" << view << 11 << -1;
        // The mode is the third value in Behandlungspunkte: 1 for Lu 7, 2 for Di 4, 3 for Di 11.
        // Lu 9 has NULL there and so gets no picture, as does a meridian.
        QTest::newRow("sedated") << 2 << "Lu 7"
                                 << "Bitmap1Col" << state << 1 << -1;
        QTest::newRow("tonified") << 2 << "Di 4"
                                  << "Bitmap1Col" << state << 2 << -1;
        QTest::newRow("moxibustion") << 2 << "Di 11"
                                     << "Bitmap1Col" << state << 3 << -1;
        QTest::newRow("point without mode") << 2 << "Lu 9"
                                            << "Bitmap1Col" << state << -1 << -1;
        QTest::newRow("research point") << 3 << "Lu 7"
                                        << "Bitmap" << view << 10 << 1;
    }
    void entryPictures()
    {
        QFETCH(int, report);
        QFETCH(QString, entry);
        QFETCH(QString, column);
        QFETCH(int, category);
        QFETCH(int, image);
        QFETCH(int, overlay);
        Practice practice;
        // Entry text → its pictures by column name, from both columns of the two-column lists.
        QHash<QString, QHash<QString, QByteArray>> pictures;
        // Called by Runner before the PDF is made. It reads the report's list as the bands would
        // and closes it again, so that the following layout starts afresh.
        practice.inspect = [&](Yeno::Report::Context& context) {
            const char* name = report == 1   ? "RvCCSymptome"
                               : report == 2 ? "RvCCBehandlungspunkte"
                                             : "RvCCAkupunkturpunkte";
            const QString text = report == 1   ? "SymptomCol"
                                 : report == 2 ? "BehandlungspunktCol"
                                               : "Kodierung";
            Yeno::Report::Connection* c = context.connections.value(name);
            QVERIFY(c);
            c->Open();
            for (c->First(); !c->Eof(); c->Next())
                for (const QString& suffix : {QString("1"), QString("2"), QString()}) {
                    // The research list has plain column names and the two other lists carry 1 or
                    // 2 at the end. For report 3 just the empty suffix passes, for the others just
                    // "1" and "2".
                    if (suffix.isEmpty() != (report == 3))
                        continue;
                    // The suffix picks the half of the row, so the second half's mode picture is
                    // in "Bitmap1Col2". It is stored under "Bitmap1Col", and a test finds an entry
                    // no matter which half it landed in.
                    auto& cell = pictures[c->Value(text + suffix).toString()];
                    // The lists differ in their picture columns; those a list does not have are
                    // passed over.
                    for (const char* picture : {"BitmapCol", "Bitmap1Col", "Bitmap2Col", "Bitmap"})
                        if (c->Columns().contains(picture + suffix))
                            cell.insert(picture, c->Value(picture + suffix).toByteArray());
                }
            c->Close();
        };
        if (report == 1)
            practice.berichte->ExecuteDiagnose(2);
        else if (report == 2)
            practice.berichte->ExecuteTherapie(1);
        else
            practice.berichte->ExecuteRecherche({{"", "1", ""}, {"Lu 7", "1", ""}}, &practice.points->Tree);
        QCOMPARE(practice.runs, 1);
        QVERIFY2(pictures.contains(entry), qPrintable(QStringList(pictures.keys()).join(", ")));
        const QByteArray got = pictures.value(entry).value(column);
        // An image of -1 means that the cell must hold no data at all, not an empty picture.
        if (image < 0) {
            QVERIFY(got.isEmpty());
            return;
        }
        const TImageList* list = practice.images.Images(TImageCategory(category), dn16x16);
        // Both sides are brought to the same pixel format, because images of different formats do
        // not compare as equal.
        const QImage expected =
            list->Overlaid(image, overlay).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage printed = QImage::fromData(got).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(printed.size(), QSize(16, 16));
        QVERIFY(printed == expected);
    }

    // The chart through the charts' own renderer: the skin layer alone at full opacity.
    void chartFromLayers()
    {
        Practice practice;
        QImage skin(200, 300, QImage::Format_RGB32);
        skin.fill(QColor(230, 190, 160));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(skin.save(&buffer, "JPEG", 95));
        const QSqlDatabase db = practice.db.Module->ADOCYenoDaten().Database();
        TDataSet picture, lines, labels;
        picture.SetDatabase(db);
        // The JPEG bytes are written as a hexadecimal blob literal, so the query delivers a
        // picture without a table behind it.
        picture.SetSQL(QStringLiteral("SELECT x'%1' AS Bild").arg(QString::fromLatin1(jpeg.toHex())));
        picture.Open(); // as the charts window hands its pictures over
        // WHERE 0 gives no rows but still the columns the renderer may ask for. These two sets are
        // handed over closed, unlike the picture.
        for (TDataSet* d : {&lines, &labels}) {
            d->SetDatabase(db);
            d->SetSQL(
                "SELECT 0 AS ID, 0 AS TextX, 0 AS TextY, 0 AS PunktX, 0 AS PunktY, 0 AS PunktCol, '' AS "
                "Caption WHERE 0");
        }
        // The first of the four opacities belongs to the skin; the other layers are at 0 and add
        // nothing to the colour.
        practice.berichte->ExecuteAkupunkturtafel(picture, lines, labels, 255, 0, 0, 0);
        QCOMPARE(practice.runs, 1);
        const QColor middle = practice.firstPage.pixelColor(practice.firstPage.rect().center());
        // JPEG is lossy and the chart is scaled onto the page, so each colour channel may be off
        // by up to 7.
        QVERIFY2(qAbs(middle.red() - 230) < 8 && qAbs(middle.green() - 190) < 8 &&
                     qAbs(middle.blue() - 160) < 8,
                 qPrintable(middle.name()));
    }

    // The letterhead option naming a file that is no picture: the letter comes without it.
    void brokenLetterhead()
    {
        Practice practice;
        // The constructor has saved a valid picture here; it is replaced by bytes that start like
        // a PNG and cannot be decoded. The option still names the file.
        QFile junk(practice.db.Folder.ProgramFolder() + "/briefkopf.png");
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write("\x89PNG\r\n\x1a\n kaputt");
        junk.close();
        practice.berichte->ExecuteRechnung(1);
        QCOMPARE(practice.runs, 1);
        // A picture adds no text, so the expected text is that of the invoice with its letterhead.
        // The false keeps an update run from writing this variant over the shared case.
        CompareWithCase("rechnung-zwei-gruppen", practice.lastPdf, practice.firstPage, false);
    }

    void missingReportOrInvoiceGivesNothing()
    {
        Practice practice;
        // No invoice has the ID 99, so both calls must end without reaching Runner.
        practice.berichte->ExecuteRechnung(99);
        practice.berichte->ExecuteMahnung(99, 1);
        // Swaps the module's project for one that has neither of the two reports. Invoice 1
        // exists, so the missing report is now the reason why nothing is printed.
        QVERIFY(practice.berichte->Project().Parse("report Anderes\nend\n"));
        practice.berichte->ExecuteRechnung(1);
        practice.berichte->ExecuteMahnung(1, 2);
        QCOMPARE(practice.runs, 0);
    }

    // A table the report reads that the file lacks: the run ends with the database's message
    // in the error box, never with an empty page.
    void failingStatementIsAnError_data()
    {
        // language tells in which of the two databases the table lies, as the renaming has to go
        // through the right connection.
        QTest::addColumn<int>("report"); // 0 invoice, 1 reminder, -1 consultation, -2 treatment, -3 research
        QTest::addColumn<bool>("language");
        QTest::addColumn<QString>("table");
        QTest::newRow("invoice") << 0 << false << "Rechnungen";
        QTest::newRow("invoice positions") << 0 << false << "Rechnungspositionen";
        QTest::newRow("invoice cost categories") << 0 << true << "Kostenartengliederung";
        QTest::newRow("reminder, address format") << 1 << true << "ZuvSysDB";
        QTest::newRow("consultation") << -1 << false << "Befragungen";
        QTest::newRow("consultation findings") << -1 << false << "Befragungsbefunde";
        QTest::newRow("treatment points") << -2 << false << "Behandlungspunkte";
        QTest::newRow("treatment headings") << -2 << true << "Informationen";
        QTest::newRow("research point information") << -3 << true << "Akupunkturpunktangaben";
    }
    void failingStatementIsAnError()
    {
        QFETCH(int, report);
        QFETCH(bool, language);
        QFETCH(QString, table);
        Practice practice;
        const QSqlDatabase db = language ? practice.db.Module->ADOCYenoLng().Database()
                                         : practice.db.Module->ADOCYenoDaten().Database();
        // Renamed after Practice is complete, so the failure comes from the report's own statement
        // and not from setting up. Rechnungen, for instance, becomes RechnungenAlt.
        QSqlQuery rename(db);
        QVERIFY2(rename.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1Alt").arg(table)),
                 qPrintable(rename.lastError().text()));
        QStringList shown;
        Yeno::SetErrorBox([&](const QString& message) { shown << message; });
        // RunUserAction stands in for a click in the program: it catches the exception, passes the
        // message to the error box and returns false. The consultation, treatment and research go
        // through the printers the windows use.
        const bool ran = Yeno::RunUserAction([&] {
            if (report == 0)
                practice.berichte->ExecuteRechnung(1);
            else if (report == 1)
                practice.berichte->ExecuteMahnung(1, 1);
            else if (report == -1)
                Yeno::TCMPrinting::ConsultationPrinter()(1);
            else if (report == -2)
                Yeno::TCMPrinting::TreatmentPrinter()(1);
            else
                Yeno::TCMPrinting::ResearchPrinter()(TRechercheGrid(), &practice.points->Tree);
        });
        // The function set above refers to the local list shown, so it must be removed before the
        // test returns.
        Yeno::SetErrorBox({});
        QVERIFY(!ran);
        QCOMPARE(practice.runs, 0);
        QCOMPARE(shown.size(), 1);
        // The database's message names the missing table, which ties the error to the right
        // statement.
        QVERIFY2(shown.first().contains(table), qPrintable(shown.first()));
    }

    // Entries "name:parent" in tree order; the rows as "left|right".
    void twoColumns_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("seven at level 0 make four rows")
            << QStringList{"A", "B", "C", "D", "E", "F", "G"} << QStringList{"A|E", "B|F", "C|G", "D|"};
        QTest::newRow("parent ending column 1 moves to column 2")
            << QStringList{"A", "a1:A", "a2:A", "B", "b1:B", "b2:B"} << QStringList{"A|B", "a1|b1", "a2|b2"};
        // Column 2 would begin with a4, whose parent stands in column 1. A is repeated above it,
        // so six entries become seven and need four rows, the last one with an empty right side.
        QTest::newRow("column 2 starts with the path")
            << QStringList{"A", "a1:A", "a2:A", "a3:A", "a4:A", "a5:A"}
            << QStringList{"A|A", "a1|a4", "a2|a5", "a3|"};
        QTest::newRow("one entry") << QStringList{"A"} << QStringList{"A|"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void twoColumns()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rows);
        QHash<QString, QString> parents;
        QList<QString> list;
        for (const QString& e : entries) {
            list << e.section(':', 0, 0);
            // An entry without a colon has an empty second section and so an empty parent, which
            // marks the top level.
            parents.insert(e.section(':', 0, 0), e.section(':', 1));
        }
        // Counts the steps up to the top: A has level 0, and a1 with parent A has level 1.
        std::function<int(const QString&)> level = [&](const QString& e) {
            int depth = 0;
            for (QString p = parents.value(e); !p.isEmpty(); p = parents.value(p))
                ++depth;
            return depth;
        };
        std::function<QString(const QString&)> parent = [&](const QString& e) { return parents.value(e); };
        std::function<bool(const QString&)> isNull = [](const QString& e) { return e.isEmpty(); };
        // Rearranges list in place, with repeated headings included, and returns the number of
        // rows s. Column 1 is then list[0] to list[s - 1], and column 2 begins at list[s].
        const qsizetype s = Yeno::Reports::SplitIntoTwoColumns(list, level, parent, isNull);
        QStringList got;
        // With an odd number of entries the last row has no right side; value() then gives an
        // empty string where an index would be out of range.
        for (qsizetype k = 0; k < s; ++k)
            got << list[k] + u'|' + list.value(k + s);
        QCOMPARE(got, rows);
    }

    void researchCondition_data()
    {
        QTest::addColumn<QList<QStringList>>("grid");
        QTest::addColumn<QString>("text");
        const QStringList captions{"", "1", "2", ""};
        // The first row holds the captions and the first cell of a row the point. "1" takes the
        // point in, "2" negates it and "0" leaves it out. Column 1 has 1, 1, 0 and gives "Lu 7 und
        // Di 4"; column 2 has 0, 1, 2 and gives "Di 4 und nicht Ma 36"; "oder" joins the two. The
        // last cell is not a link column.
        QTest::newRow("and within a column, or between") << QList<QStringList>{captions,
                                                                               {"Lu 7", "1", "0", "x"},
                                                                               {"Di 4", "1", "1", "x"},
                                                                               {"Ma 36", "0", "2", "x"}}
                                                         << "Lu 7 und Di 4\noder Di 4 und nicht Ma 36";
        // A negated point at the start of the text is written with a capital letter, and the
        // second column, all zeros, leaves no "oder" behind.
        QTest::newRow("negated first term")
            << QList<QStringList>{captions, {"Lu 7", "2", "0", "x"}, {"Di 4", "1", "0", "x"}}
            << "Nicht Lu 7 und Di 4";
        QTest::newRow("nothing chosen") << QList<QStringList>{captions, {"Lu 7", "0", "0", "x"}} << "";
    }
    void researchCondition()
    {
        QFETCH(QList<QStringList>, grid);
        QFETCH(QString, text);
        QCOMPARE(Yeno::Reports::ResearchCondition(grid), text);
    }

    // Link columns moved in the research window: the printout lists them in their new order.
    void researchConditionFollowsMovedColumns()
    {
        Practice practice;
        TRechercheGrid grid;
        grid.AddRow({101, "Lu 7", {}, 0});
        grid.AddRow({201, "Di 4", {}, 0});
        grid.PrepareUnion();
        // Before the move, column 1 reads "Lu 7 und nicht Di 4" and column 2 "Di 4". Moving column
        // 2 to the first place has to turn the two parts of the printed condition around.
        grid.SetCell(1, 2, '2');
        QVERIFY(grid.MoveColumn(2, 1));
        QString condition;
        // The condition is read from the report's connection during the run, so the test covers
        // the way from the grid to the printout and not just the function that builds the text.
        practice.inspect = [&](Yeno::Report::Context& context) {
            Yeno::Report::Connection* c = context.connections.value("RvCCVerknuepfung");
            QVERIFY(c);
            c->Open();
            c->First();
            condition = c->Value("Verknuepfung").toString();
            c->Close();
        };
        practice.berichte->ExecuteRecherche(grid, &practice.points->Tree);
        QCOMPARE(condition, QString("Di 4\noder Lu 7 und nicht Di 4"));
    }

    void pdfFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Rechnung R-17"
                               << "Rechnung R-17.pdf";
        // Each slash becomes a hyphen and the dots stay, so the name cannot lead out of the folder
        // it is joined to. An empty title falls back to "Bericht.pdf".
        QTest::newRow("slashes stay in the folder") << "Rechnung ../../etc/2024/7"
                                                    << "Rechnung ..-..-etc-2024-7.pdf";
        QTest::newRow("empty") << ""
                               << "Bericht.pdf";
    }
    void pdfFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QCOMPARE(TdmBerichte::PdfFileName(title), file);
    }

    // The invoice goes to the patient's address as a PDF attachment.
    void invoiceByMail()
    {
        QTemporaryDir bin;
        QFile script(bin.filePath("xdg-email"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/args\"\n")
                .arg(bin.path())
                .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The folder goes in front of the old PATH, so the script is found before an installed
        // xdg-email, while the shell tools stay reachable. The old value is put back right after
        // the run.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);

        Practice practice;
        // Replaces the Runner set by Practice, so no PDF is saved there and lastPdf stays empty;
        // MailReport makes its own file.
        practice.berichte->Runner = [](const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                                       const TReportRun& run) {
            QCOMPARE(TdmBerichte::MailReport(report, context, run), 0);
        };
        practice.berichte->ExecuteRechnung(1);
        qputenv("PATH", path);

        QFile args(bin.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList a = QString::fromUtf8(args.readAll()).split('\n');
        // The value of an option is on the line after the option's name. The subject keeps the
        // slash of the invoice number, while the attachment's file name has a hyphen in its place.
        QCOMPARE(a.value(a.indexOf("--subject") + 1), QString("Rechnung R-2024/017"));
        QVERIFY(a.contains("\"Erika Mustermann\" <erika@example.org>"));
        const QString attachment = a.value(a.indexOf("--attach") + 1);
        QVERIFY2(attachment.endsWith("/Rechnung R-2024-017.pdf"), qPrintable(attachment));
        // The attachment must still exist after MailReport has returned, since a mail program may
        // open it later than that.
        QVERIFY(PdfText(attachment).contains("R-2024/017"));
    }
};

QTEST_MAIN(TestBerichte)
#include "tst_berichte.moc"
