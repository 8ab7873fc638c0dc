/*
 * Tests the report language from its text to the finished page: parsing with its faults, laying
 * out against a given resolution, and saving as PDF. Data reaches a report through a Context,
 * which holds parameters by name and pointers to connections; the connections must therefore
 * outlive the layout. Tests of positions and order look at the Placed items of a Layout, while the
 * page tests read the text back out of a saved PDF.
 */
#include "pdftext.h"
#include "platformwidgets/report.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace Yeno::Report;

namespace {

// A layout measured as on paper, without a printer.
QImage Metrics()
{
    // The image serves as a carrier of resolution: 300 dots per inch are 300 / 0.0254 = 11811 dots
    // per metre. Its 10 × 10 pixels do not limit the page.
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(300 / 0.0254));
    image.setDotsPerMeterY(qRound(300 / 0.0254));
    return image;
}

// Gives the texts in the order they were placed. Lines and pictures are skipped, so the group
// footer's line does not show up in the expected lists.
QStringList Texts(const std::vector<Placed>& page)
{
    QStringList texts;
    for (const Placed& p : page)
        if (p.kind == Item::Kind::Text)
            texts << p.text;
    return texts;
}

// Groups of rows through two custom connections: the inner one reopens for every group.
struct Groups {
    QList<QStringList> rows;
    int group = 0, row = 0;
    CustomConnection outer{{{"Name", "string", 20}}};
    CustomConnection inner{{{"Text", "string", 20}}};
    Context context;
    // The callbacks capture this and the context keeps the addresses of outer and inner, so a
    // Groups object must stay where it was built; a copy would still work on the original's
    // counters.
    Groups(QList<QStringList> data) : rows(std::move(data))
    {
        outer.OnFirst = [this] { group = 0; };
        outer.OnNext = [this] { ++group; };
        outer.OnEof = [this] { return group >= rows.size(); };
        outer.OnGetRow = [this](QVariantList& r) { r[0] = QStringLiteral("Gruppe %1").arg(group + 1); };
        inner.OnFirst = [this] { row = 0; };
        inner.OnNext = [this] { ++row; };
        // The inner connection reads the group the outer one stands on. It may be asked while
        // outer is on a row; with group at rows.size() the index would be out of range.
        inner.OnEof = [this] { return row >= rows[group].size(); };
        inner.OnGetRow = [this](QVariantList& r) { r[0] = rows[group][row]; };
        context.connections.insert("Gruppen", &outer);
        context.connections.insert("Zeilen", &inner);
    }
};

// The outer detail band has height 0 and merely repeats its inner bands for a row of Gruppen. The
// page header is marked notfirst, and {Row} counts within the inner detail band.
const char* kGroupsProject = R"(report Liste
band pageheader 8 notfirst
  text 0 0 170 5 align=right "Seite {Page} von {Pages}"
end
band reportheader 12
  text 0 0 170 8 size=14 bold "{Titel}"
end
band detail 0 connection=Gruppen
  band groupheader 8
    text 0 0 170 6 bold "{Gruppen.Name}"
  end
  band detail 5 connection=Zeilen
    text 0 0 10 5 "{Row}."
    text 12 0 150 5 "{Zeilen.Text}"
  end
  band groupfooter 6
    line 0 1 170 1
  end
end
band summary 6
  text 0 0 170 5 "Ende"
end
end
)";

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseFaults_data()
    {
        // The second column holds a piece of the expected message, mostly the line counted from 1:
        // in the first row the unclosed quote stands in the third line of the text, hence "Zeile
        // 3".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("unclosed quote") << "report A\nband detail 5\ntext 0 0 10 5 \"x\nend\nend\n"
                                        << "Zeile 3";
        QTest::newRow("missing end") << "report A\nband detail 5\nend\n"
                                     << "fehlt";
        QTest::newRow("item outside band") << "report A\ntext 0 0 10 5 \"x\"\nend\n"
                                           << "Zeile 2";
        QTest::newRow("band inside header") << "report A\nband reportheader 5\nband detail 5\nend\nend\nend\n"
                                            << "Zeile 3";
        QTest::newRow("unknown option") << "report A\nband detail 5\ntext 0 0 10 5 huge \"x\"\nend\nend\n"
                                        << "huge";
        QTest::newRow("bad size") << "report A\nband detail 5\nbox 0 0 -1 5\nend\nend\n"
                                  << "Zeile 3";
        // Two margins of 60 on a page 100 wide leave no room to print, so the page line itself is
        // the fault.
        QTest::newRow("margins eat the page") << "report A\npage 100 100 60 0 60 0\nend\n"
                                              << "Zeile 2";
    }
    void parseFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        Project project;
        QString error;
        QVERIFY(!project.Parse(text, &error));
        QVERIFY2(error.contains(fault), qPrintable(error));
        // A failed parse must not leave a half-read report behind that Find could hand out.
        QVERIFY(project.Names().isEmpty());
    }

    void groupsRestartTheirNumbering()
    {
        Project project;
        QString error;
        QVERIFY2(project.Parse(QString::fromUtf8(kGroupsProject), &error), qPrintable(error));
        QVERIFY(project.Find("Fehlt") == nullptr);
        Groups g({{"a", "b", "c"}, {"d", "e"}});
        g.context.parameters.insert("Titel", "Liste");
        const QImage metrics = Metrics();
        const Layout layout = LayOut(*project.Find("Liste"), g.context, metrics);
        QCOMPARE(layout.pages.size(), size_t(1));
        // Two groups of three and two rows: after "Gruppe 2" the numbers begin at "1." again,
        // which shows that the inner band restarts its count when it is opened for the next group.
        QCOMPARE(Texts(layout.pages[0]), QStringList({"Liste", "Gruppe 1", "1.", "a", "2.", "b", "3.", "c",
                                                      "Gruppe 2", "1.", "d", "2.", "e", "Ende"}));
    }

    // Page breaks, the page header from page 2 on and "page n of m", as a reader of the PDF sees them.
    void pagesOfAPdf()
    {
        Project project;
        QVERIFY(project.Parse(QString::fromUtf8(kGroupsProject)));
        // 3 × 40 rows of 5 mm take 600 mm, and the group headers and footers add 3 × 14 = 42 mm.
        // That is more than two pages of 297 mm can hold, so three pages are expected.
        QList<QStringList> rows(3);
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < 40; ++r)
                rows[i] << QStringLiteral("Zeile %1-%2").arg(i + 1).arg(r + 1);
        Groups g(rows);
        QTemporaryDir dir;
        const QString file = dir.filePath("liste.pdf");
        QString error;
        QVERIFY2(SavePdf(*project.Find("Liste"), g.context, file, &error), qPrintable(error));
        const QString text = PdfText(file);
        const QStringList pages = text.split("--- Seitenwechsel ---");
        QCOMPARE(pages.size(), 3);
        QVERIFY(!pages[0].contains("Seite 1 von"));
        QVERIFY(pages[1].contains("Seite 2 von 3"));
        QVERIFY(pages[2].contains("Seite 3 von 3"));
        // The line break at the end of the searched text keeps "Zeile 1-1" from being found inside
        // "Zeile 1-10".
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < 40; ++r)
                QVERIFY2(text.contains(QStringLiteral("Zeile %1-%2\n").arg(i + 1).arg(r + 1)),
                         qPrintable(QStringLiteral("Zeile %1-%2").arg(i + 1).arg(r + 1)));
        QVERIFY(text.contains("Ende"));
    }

    // A text far longer than its band wraps and continues on the next pages, word for word.
    void longTextContinues()
    {
        Project project;
        QVERIFY(
            project.Parse("report T\nband detail 10\n text 0 0 80 5 \"{Text}\"\n text 90 0 80 5 \"rechts\"\n"
                          "end\nband summary 5\n text 0 0 80 5 \"Schluss\"\nend\nend\n"));
        // The words are numbered and so all different; a word lost, doubled or moved at a page
        // break makes the final comparison fail.
        QStringList words;
        for (int i = 0; i < 3000; ++i)
            words << QStringLiteral("Wort%1").arg(i);
        Context context;
        context.parameters.insert("Text", words.join(' '));
        const QImage metrics = Metrics();
        const Layout layout = LayOut(*project.Find("T"), context, metrics);
        QVERIFY(layout.pages.size() > 2);
        QStringList seen;
        for (const auto& page : layout.pages) {
            for (const Placed& p : page) {
                QVERIFY(p.rect.bottom() <= 297 - 15 + 0.01); // nothing below the bottom margin
                if (p.kind == Item::Kind::Text && p.text != "rechts" && p.text != "Schluss")
                    seen += p.text.split(' ', Qt::SkipEmptyParts);
            }
        }
        QCOMPARE(seen, words);
        // The summary band has to wait until the long text has run out, so its text is the last
        // one on the last page. The short neighbour "rechts" stands once on the first page, where
        // the band begins.
        QCOMPARE(Texts(layout.pages.back()).constLast(), QString("Schluss"));
        QCOMPARE(Texts(layout.pages.front()).count("rechts"), 1);
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shown");
        // The values arrive as strings, so the condition has to judge their content: empty,
        // "false" and a zero with decimal comma hide the item, while another amount or plain text
        // shows it.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero amount") << "0,00" << false;
        QTest::newRow("no") << "false" << false;
        QTest::newRow("amount") << "12,50" << true;
        QTest::newRow("text") << "bar" << true;
    }
    void conditions()
    {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        Project project;
        QVERIFY(project.Parse("report C\nband detail 5\n text 0 0 50 5 if=Zeile.Wert \"da\"\nend\nend\n"));
        // The band names no connection, so nothing steps through the rows; the condition looks up
        // Zeile by name and reads its single row.
        RowsConnection rows({"Wert"}, {QVariantMap{{"Wert", value}}});
        Context context;
        context.connections.insert("Zeile", &rows);
        const QImage metrics = Metrics();
        const Layout layout = LayOut(*project.Find("C"), context, metrics);
        QCOMPARE(Texts(layout.pages[0]).contains("da"), shown);
    }

    void indentByLevel()
    {
        Project project;
        QVERIFY(
            project.Parse("report I\nband detail 5 connection=Zeilen\n text 10 0 60 5 indent=Zeilen.Level*4 "
                          "\"{Zeilen.Text}\"\nend\nend\n"));
        RowsConnection rows({"Level", "Text"}, {QVariantMap{{"Level", 0}, {"Text", "oben"}},
                                                QVariantMap{{"Level", 2}, {"Text", "tief"}}});
        Context context;
        context.connections.insert("Zeilen", &rows);
        const QImage metrics = Metrics();
        const Layout layout = LayOut(*project.Find("I"), context, metrics);
        QCOMPARE(layout.pages[0].size(), size_t(2));
        // The item starts 10 from the left margin of 20. Level 2 gives an indent of 2 × 4 = 8, so
        // the left edge moves from 30 to 38, while the right edge stays at 20 + 10 + 60 = 90: the
        // text gets narrower instead of sliding out to the right.
        QCOMPARE(layout.pages[0][0].rect.left(), 20.0 + 10);
        QCOMPARE(layout.pages[0][1].rect.left(), 20.0 + 10 + 8);
        QCOMPARE(layout.pages[0][1].rect.right(), 20.0 + 70);
    }

    void brokenPictureIsLeftOut()
    {
        Project project;
        QVERIFY(project.Parse("report B\nband reportheader 30\n image 0 0 50 30 \"Bild.Daten\"\n"
                              " text 0 0 50 5 \"da\"\nend\nend\n"));
        // The bytes begin like a PNG but hold no image, so decoding fails. The picture must drop
        // out alone, leaving the text as the one item on the page.
        RowsConnection pictures({"Daten"}, {QVariantMap{{"Daten", QByteArray("\x89PNG kaputt")}}});
        Context context;
        context.connections.insert("Bild", &pictures);
        const QImage metrics = Metrics();
        const Layout layout = LayOut(*project.Find("B"), context, metrics);
        QCOMPARE(layout.pages[0].size(), size_t(1));
        QCOMPARE(layout.pages[0][0].text, QString("da"));
        QVERIFY(!PageImage(layout, 0, 50).isNull());
    }

    void unwritablePdfLeavesNothing()
    {
        Project project;
        QVERIFY(project.Parse("report P\nband detail 5\n text 0 0 50 5 \"x\"\nend\nend\n"));
        Context context;
        QTemporaryDir dir;
        // The folder "fehlt" is missing and SavePdf must not create it. The check for an empty
        // directory at the end covers that folder as well as any partial file.
        const QString missingFolder = dir.filePath("fehlt/bericht.pdf");
        QString error;
        QVERIFY(!SavePdf(*project.Find("P"), context, missingFolder, &error));
        QVERIFY2(error.contains("bericht.pdf") && error.contains("kann nicht geschrieben werden"),
                 qPrintable(error));
        QVERIFY(!QFile::exists(missingFolder));
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
