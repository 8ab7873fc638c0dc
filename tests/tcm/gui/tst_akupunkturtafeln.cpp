// The charts window on a copy of the shipped data folder, and its picture control and
// point labels on small fixtures.

#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "foundation/stdregistry.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/chartselection.h"
#include "tcm/scrollimage.h"
#include "tcm/tafellabels.h"
#include "tcm/tcmprinting.h"
#include "tcm/tcmwindows.h"
#include "tcmwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Tests the chart window against a private copy of the data folder, and its scrolling picture and
// point labels against small made-up pictures and constant queries. The helpers up here read and
// change the practice and picture databases directly, open a window through the form registry and
// step its navigator, so a test can compare what a window shows with what the tables hold. The
// databases and the settings file last for the whole run: a test that inserts rows has to take
// them out again, and slider positions carry over from one test to the next. After each test the
// dock windows are closed and the collected error texts must be empty.
QSqlDatabase practice()
{
    return TADODatenModule::Instance()->ADOCYenoDaten().Database();
}

QSqlDatabase pictures()
{
    return TADODatenModule::Instance()->ADOCYenoBilder().Database();
}

// The values of the first row, in column order. A query that fails and one without rows both give
// an empty list, so callers test the list before they index it. An aggregate such as MIN or COUNT
// yields a row even from an empty table.
QVariantList row(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVariantList result;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            result.append(q.value(i));
    return result;
}

// For preparing and tidying up the data. A failed statement ends the whole test program, since the
// tests after it would run on data in an unknown state.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Opens the chart window the way other windows ask for it, with the request passed by address; the
// struct lives until this function returns. The result is null when nothing was opened or the
// window is of another class, hence the QVERIFY after most calls.
TfmAkupunkturtafeln* request(int id, TAkupunkturtafelTyp tafel, const QString& context = {})
{
    TAkupunkturtafelData data;
    data.ID = id;
    data.Context = context;
    data.Tafel = tafel;
    return qobject_cast<TfmAkupunkturtafeln*>(Yeno::FormRegistry::OpenDocking(mkCharts, &data));
}

// Goes straight to the navigator's click method without a mouse event, so a step past the last
// page can be tried as well.
void press(TfmAkupunkturtafeln& window, TNavigateBtn button)
{
    window.dbnTafeln()->BtnClick(button);
}

// The placement of the current chart's rows: ID -> (PunktX, PunktY).
QMap<int, QPoint> placements(TfmAkupunkturtafeln& window)
{
    // Walking the rows leaves the window's point data set at its end. A map keeps one entry per
    // ID, so a point placed twice on a chart counts once, and keys() comes out in ascending order,
    // which the comparisons below rely on.
    QMap<int, QPoint> result;
    TDataSet& points = window.Punkte();
    for (points.First(); !points.Eof(); points.Next())
        result.insert(points.FieldByName(QStringLiteral("ID"))->AsInteger(),
                      QPoint(points.FieldByName(QStringLiteral("PunktX"))->AsInteger(),
                             points.FieldByName(QStringLiteral("PunktY"))->AsInteger()));
    return result;
}

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The base is inherited as protected, so the fixture's members are at hand in the tests without
// becoming part of the QObject's interface. QtTest calls the private slots in the order declared
// here; a slot ending in _data supplies the rows for the test of the same name.
class TstAkupunkturtafeln : public QObject, protected TcmWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Runs after each test and also after each data row, so no dock window is handed on from one
    // row to the next.
    void cleanup();

    void pointOnThreeCharts();
    void slidersMixAndPersist_data();
    void slidersMixAndPersist();
    void requestsWithoutCharts_data();
    void requestsWithoutCharts();
    void selectionWithBadRows();
    void windowsKeepTheirSelections();
    void brokenPicture();
    void labelsFollowTheScale();
    void labelMouseMoveOncePerPoint();
    void clickZoom_data();
    void clickZoom();
    void openedFromTheMainWindow();
    void printsThroughTheReportModule();
    void screenshots_data();
    void screenshots();

private:
    // An in-memory database for the label tests. Their queries select constants, so it needs no
    // tables.
    QSqlDatabase FMemory;
};

void TstAkupunkturtafeln::initTestCase()
{
    // False leaves the three catalogs unloaded; nothing in these tests reads them.
    QVERIFY(StartTcmWindows(false));
    FMemory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("labels"));
    FMemory.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(FMemory.open());
}

void TstAkupunkturtafeln::cleanupTestCase()
{
    // The registration goes first and the data module last, so that no chart window can be
    // requested while the modules it works on are being taken down.
    Yeno::FormRegistry::DockingWindows().Unregister(mkCharts);
    FImages.reset();
    FModule.reset();
}

void TstAkupunkturtafeln::cleanup()
{
    // topLevelWidgets() returns a list of its own, so closing windows inside the loop does not
    // disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TDockForm*>(w))
            form->CloseForGood();
    // Deferred deletions wait for an event loop. Sending them here destroys the closed windows
    // before the error texts are looked at, so an error raised while a window goes is still
    // caught.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

void TstAkupunkturtafeln::pointOnThreeCharts()
{
    // The lowest point that lies on exactly three different charts. DISTINCT matters because one
    // chart may carry the same point more than once.
    const QVariantList found = row(
        practice(), QStringLiteral("SELECT PunktID FROM Akupunkturtafelpunkte GROUP BY PunktID "
                                   "HAVING COUNT(DISTINCT AkupunkturtafelID) = 3 ORDER BY PunktID LIMIT 1"));
    QVERIFY(!found.isEmpty());
    const int point = found.first().toInt();
    TfmAkupunkturtafeln* window = request(point, atAkupunkturpunkt, QStringLiteral("Punkt"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Akupunkturtafeln: Punkt"));
    QCOMPARE(window->laSeite()->text(), QStringLiteral("1/3"));

    // Each page marks the point once, at that chart's own position; the chart's ID, or -1.
    auto check = [&](const QString& page) {
        const int chart = window->Tafeln().FieldByName(QStringLiteral("AkupunkturtafelID"))->AsInteger();
        // The expected place is read from the table for this point and this chart, so a window
        // that kept the position of the previous page would be noticed.
        const QVariantList place =
            row(practice(),
                QStringLiteral("SELECT PunktX, PunktY FROM Akupunkturtafelpunkte WHERE PunktID=? AND "
                               "AkupunkturtafelID=?"),
                {point, chart});
        const QMap<int, QPoint> expected{{point, QPoint(place.value(0).toInt(), place.value(1).toInt())}};
        // QCOMPARE and QVERIFY leave the function with a plain return, which a lambda that returns
        // an int cannot do. The functions behind them report the failure just the same, and &&
        // stops at the first one.
        const bool ok =
            QTest::qCompare(window->laSeite()->text(), page, "page", "expected", __FILE__, __LINE__) &&
            QTest::qCompare(placements(*window), expected, "placements", "expected", __FILE__, __LINE__) &&
            QTest::qCompare(int(window->Labels()->Labels().size()), 1, "labels", "1", __FILE__, __LINE__) &&
            QTest::qVerify(!window->imgTafel()->Picture().isNull(), "picture", "", __FILE__, __LINE__);
        return ok ? chart : -1;
    };
    const int first = check(QStringLiteral("1/3"));
    QVERIFY(first > 0);
    press(*window, TNavigateBtn::nbNext);
    const int second = check(QStringLiteral("2/3"));
    QVERIFY(second > 0);
    press(*window, TNavigateBtn::nbLast);
    const int third = check(QStringLiteral("3/3"));
    QVERIFY(third > 0);
    // Next on the last page must stay there: the page remains 3/3 and the chart is the same one.
    press(*window, TNavigateBtn::nbNext);
    QCOMPARE(check(QStringLiteral("3/3")), third);
    press(*window, TNavigateBtn::nbPrior);
    QCOMPARE(check(QStringLiteral("2/3")), second);
    press(*window, TNavigateBtn::nbFirst);
    QCOMPARE(check(QStringLiteral("1/3")), first);
    // Three different IDs prove that paging really changed the chart and not just the page text.
    QCOMPARE(QSet<int>({first, second, third}).size(), 3);

    // Texts changed: the chart list is read anew from its first page.
    press(*window, TNavigateBtn::nbNext);
    QCOMPARE(window->laSeite()->text(), QStringLiteral("2/3"));
    window->RefreshData();
    QCOMPARE(check(QStringLiteral("1/3")), first);

    // Without the report module there is nothing to print with.
    QVERIFY(!window->tbtnDrucken()->isEnabled());
    // Closing frees it.
    QPointer<TfmAkupunkturtafeln> guard(window);
    window->close();
    QTRY_VERIFY(!guard);
}

void TstAkupunkturtafeln::slidersMixAndPersist_data()
{
    // Positions in the order skin, muscles, bones, organs. 0 is the top of a slider and 15 the
    // bottom, where a layer adds nothing to the picture.
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("all at the bottom") << QList<int>{15, 15, 15, 15};
    QTest::newRow("skin top, muscles at 8") << QList<int>{0, 8, 15, 15};
    QTest::newRow("bones and organs") << QList<int>{15, 15, 4, 10};
}

void TstAkupunkturtafeln::slidersMixAndPersist()
{
    QFETCH(QList<int>, positions);
    const int point =
        row(practice(), QStringLiteral("SELECT MIN(PunktID) FROM Akupunkturtafelpunkte")).first().toInt();
    TfmAkupunkturtafeln* window = request(point, atAkupunkturpunkt);
    QVERIFY(window);
    const int labels = int(window->Labels()->Labels().size());
    // The loop index is cast to the slider enum, so the order of the positions has to follow the
    // order of that enum.
    for (int i = 0; i < 4; ++i)
        window->Slider(TfmAkupunkturtafeln::TSlider(i))->setValue(positions[i]);
    // The expected picture is mixed from the window's own layers and weights. This checks that the
    // window shows the mix belonging to its sliders, not how the mix itself is calculated.
    const std::array<quint8, 4> w = window->Weights();
    const QImage expected = window->Tafel().Mix(w[0], w[1], w[2], w[3]);
    const QImage shown = window->imgTafel()->Picture();
    // Away from the marker the picture is the mix; with every slider down a light grey.
    QCOMPARE(shown.pixel(1, 1), expected.pixel(1, 1));
    // The corners are compared because the point's marker is painted into the shown picture and
    // would differ from the bare mix where it lies.
    QCOMPARE(shown.pixel(shown.width() - 2, shown.height() - 2),
             expected.pixel(expected.width() - 2, expected.height() - 2));
    if (positions == QList<int>{15, 15, 15, 15})
        QCOMPARE(shown.pixel(shown.width() / 3, shown.height() / 5), qRgb(192, 192, 192));
    // The labels stay.
    QCOMPARE(int(window->Labels()->Labels().size()), labels);

    // Stored under "Parameter", read back by the next window.
    const auto settings = FModule->OpenSettings();
    // Read while the window is still open: the position has to be stored when the slider moves,
    // not when the window closes.
    QVERIFY(settings->OpenKey(QStringLiteral("Parameter"), false));
    // The row with muscles at 8 is the one that tells a stored value from the default of 15.
    QCOMPARE(settings->ReadIntegerDef(QStringLiteral("Muskeln"), 15), positions[1]);
    // The first window goes before the second is requested, so the positions checked below come
    // from the settings and not from a window still open.
    window->CloseForGood();
    TfmAkupunkturtafeln* next = request(point, atAkupunkturpunkt);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(next->Slider(TfmAkupunkturtafeln::TSlider(i))->value(), positions[i]);
}

void TstAkupunkturtafeln::requestsWithoutCharts_data()
{
    // The kind of request travels as an int and is cast back in the test, which spares registering
    // the enum with Qt's meta types.
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("tafel");
    QTest::newRow("point on no chart") << 99999 << int(atAkupunkturpunkt);
    QTest::newRow("term without points") << 99999 << int(atTCMPunkte);
    QTest::newRow("empty combination") << 99999 << int(atPunktkombinationPunkte);
    QTest::newRow("empty selection") << 0 << int(atAuswahlPunkte);
}

void TstAkupunkturtafeln::requestsWithoutCharts()
{
    QFETCH(int, id);
    QFETCH(int, tafel);
    TfmAkupunkturtafeln* window = request(id, TAkupunkturtafelTyp(tafel));
    QVERIFY(window);
    QCOMPARE(window->laSeite()->text(), QStringLiteral("0/0"));
    QVERIFY(window->imgTafel()->Picture().isNull());
    QVERIFY(window->Labels()->Labels().isEmpty());
    // Paging with no chart at all must do nothing, not even move the page text away from 0/0.
    press(*window, TNavigateBtn::nbNext);
    QCOMPARE(window->laSeite()->text(), QStringLiteral("0/0"));
}

void TstAkupunkturtafeln::selectionWithBadRows()
{
    // Two placed points of one chart, and a point ID without a code placed beside the
    // picture: the two are labelled, the third only marked, nothing fails.
    const QVariantList two =
        row(practice(),
            QStringLiteral("SELECT a.AkupunkturtafelID, a.PunktID, b.PunktID FROM Akupunkturtafelpunkte a "
                           "JOIN Akupunkturtafelpunkte b ON a.AkupunkturtafelID = b.AkupunkturtafelID AND "
                           "a.PunktID < b.PunktID ORDER BY a.AkupunkturtafelID LIMIT 1"));
    QCOMPARE(two.size(), 3);
    // Point 4444 copies its parent and its image indexes from the first real point, so it differs
    // from a proper one in the missing code and not in its place in the tree.
    exec(practice(),
         QStringLiteral(
             "INSERT INTO Akupunkturpunkte (PunktID, ParentID, Punkt, ImageIndex, OverlayIndex, "
             "Reihenfolge) SELECT 4444, ParentID, 1, ImageIndex, OverlayIndex, 999 FROM Akupunkturpunkte "
             "WHERE PunktID = ?"),
         {two[1]});
    exec(
        practice(),
        QStringLiteral("INSERT INTO Akupunkturtafelpunkte (AkupunkturtafelID, PunktID, TextX, TextY, PunktX, "
                       "PunktY, PunktCol) VALUES (?, 4444, -50, 30000, 32000, -20, 255)"),
        {two[0]});
    // The selection starts empty and is filled point by point through AddToSelection, the path by
    // which points are added one at a time; Create can also take a whole list.
    const int key = Yeno::ChartSelection::Create(practice(), {});
    for (int id : {two[1].toInt(), two[2].toInt(), 4444})
        TfmAkupunkturtafeln::AddToSelection(practice(), key, id);
    TfmAkupunkturtafeln* window = request(key, atAuswahlPunkte);
    // The extra rows go as soon as the window has read them and before the first check, because a
    // failed check leaves the function and would hand point 4444 on to the later tests. What
    // follows therefore looks at data the window already holds.
    exec(practice(), QStringLiteral("DELETE FROM Akupunkturtafelpunkte WHERE PunktID = 4444"));
    exec(practice(), QStringLiteral("DELETE FROM Akupunkturpunkte WHERE PunktID = 4444"));
    QVERIFY(window);
    QCOMPARE(window->SelectionKey(), key);
    QVERIFY(window->laSeite()->text().startsWith(QStringLiteral("1/")));
    QCOMPARE(window->Tafeln().FieldByName(QStringLiteral("AkupunkturtafelID"))->AsInteger(), two[0].toInt());
    // keys() is ascending, so the list is written that way: the two real points in the order the
    // query gave them, then 4444.
    QCOMPARE(placements(*window).keys(), (QList<int>{two[1].toInt(), two[2].toInt(), 4444}));
    QCOMPARE(window->Labels()->Labels().size(), 2);
    // The window's selection goes with it.
    window->close();
    // The selection must be gone by the time close() returns; no events are processed in between.
    QVERIFY(Yeno::ChartSelection::Points(practice(), key).isEmpty());
}

// Two chart windows of one program: the treated points of one keep their charts and places
// while the other shows all points, and after it is gone.
void TstAkupunkturtafeln::windowsKeepTheirSelections()
{
    // The lowest placed point and the number of charts it lies on. With three charts the expected
    // page text becomes 1/3.
    const QVariantList found =
        row(practice(),
            QStringLiteral("SELECT PunktID, COUNT(DISTINCT AkupunkturtafelID) FROM Akupunkturtafelpunkte "
                           "GROUP BY PunktID ORDER BY PunktID LIMIT 1"));
    QCOMPARE(found.size(), 2);
    const int point = found[0].toInt();
    const QString pages = QStringLiteral("1/%1").arg(found[1].toInt());
    const int key = Yeno::ChartSelection::Create(practice(), {point});
    TfmAkupunkturtafeln* treated = request(key, atAuswahlPunkte, QStringLiteral("Therapierte Punkte"));
    QVERIFY(treated);
    QCOMPARE(treated->laSeite()->text(), pages);
    QCOMPARE(placements(*treated).keys(), QList<int>{point});

    // The class factory builds a second window beside the first, as the main window does, instead
    // of asking for the docked one again.
    const auto factory = Yeno::FormRegistry::WindowClasses().Factory(wcAkupunkturtafeln);
    auto* all = qobject_cast<TfmAkupunkturtafeln*>(factory(nullptr));
    QVERIFY(all);
    QCOMPARE(all->windowTitle(), QStringLiteral("Akupunkturtafeln: Alle Punkte"));
    // Each window needs a selection key of its own; with a shared key, filling one window would
    // change the points of the other.
    QVERIFY(all->SelectionKey() != key);
    QVERIFY(placements(*all).size() > 1);

    // Read anew and paged on, the first still shows its own point alone.
    treated->RefreshData();
    QCOMPARE(treated->windowTitle(), QStringLiteral("Akupunkturtafeln: Therapierte Punkte"));
    QCOMPARE(treated->laSeite()->text(), pages);
    QCOMPARE(placements(*treated).keys(), QList<int>{point});
    press(*treated, TNavigateBtn::nbLast);
    QCOMPARE(placements(*treated).keys(), QList<int>{point});
    // The key is kept aside because the window may not be asked once it has been closed.
    const int allKey = all->SelectionKey();
    all->close();
    QVERIFY(Yeno::ChartSelection::Points(practice(), allKey).isEmpty());
    treated->RefreshData();
    QCOMPARE(treated->laSeite()->text(), pages);
    QCOMPARE(placements(*treated).keys(), QList<int>{point});
    // Closing the other window may delete the rows under its own key alone; the treated point is
    // still stored under this one.
    QCOMPARE(Yeno::ChartSelection::Points(practice(), key), QList<int>{point});
}

void TstAkupunkturtafeln::brokenPicture()
{
    // A chart whose base picture is no JPEG and whose muscle layer is empty.
    const int point =
        row(practice(), QStringLiteral("SELECT MIN(PunktID) FROM Akupunkturtafelpunkte")).first().toInt();
    // The base picture has no parent, and its layers are rows whose ParentID names it. 90002 is
    // such a layer, with no bytes in it.
    exec(pictures(), QStringLiteral("INSERT INTO Bilder (BildID, ParentID, Bild) VALUES (90001, NULL, ?)"),
         {QByteArray("this is not a picture")});
    exec(pictures(), QStringLiteral("INSERT INTO Bilder (BildID, ParentID, Bild) VALUES (90002, 90001, ?)"),
         {QByteArray()});
    exec(practice(),
         QStringLiteral("INSERT INTO Akupunkturtafeln (AkupunkturtafelID, BildID) VALUES (9001, 90001)"));
    // Placing the point on chart 9001 makes that chart part of what a request for the point finds.
    // It is expected as the last page, which is where the test goes.
    exec(
        practice(),
        QStringLiteral("INSERT INTO Akupunkturtafelpunkte (AkupunkturtafelID, PunktID, TextX, TextY, PunktX, "
                       "PunktY, PunktCol) VALUES (9001, ?, 10, 10, 20, 20, 255)"),
        {point});
    // The number of pictures and their total bytes, taken after the inserts. The comparison
    // further down shows that displaying a broken picture, moving a slider and clicking write
    // nothing back.
    const QVariantList before =
        row(pictures(), QStringLiteral("SELECT COUNT(*), SUM(LENGTH(Bild)) FROM Bilder"));

    TfmAkupunkturtafeln* window = request(point, atAkupunkturpunkt);
    QVERIFY(window);
    press(*window, TNavigateBtn::nbLast);
    QCOMPARE(window->Tafeln().FieldByName(QStringLiteral("AkupunkturtafelID"))->AsInteger(), 9001);
    QVERIFY(window->imgTafel()->Picture().isNull());
    // The point is placed on this chart, yet without a picture there is nothing to scale a label
    // by, so none is made.
    QVERIFY(window->Labels()->Labels().isEmpty());
    window->Slider(TfmAkupunkturtafeln::slKnochen)->setValue(3);
    // A click would normally switch to the picture's own size. With no picture the display mode
    // has to stay as it was.
    window->imgTafel()->ClickAt(QPoint(5, 5));
    QCOMPARE(window->imgTafel()->DisplayMode(), TScrollImage::dmRelativ);
    QCOMPARE(row(pictures(), QStringLiteral("SELECT COUNT(*), SUM(LENGTH(Bild)) FROM Bilder")), before);

    // The window is closed before its rows are removed, and the rows go in the reverse order of
    // their making: placements, chart, pictures.
    window->CloseForGood();
    exec(practice(), QStringLiteral("DELETE FROM Akupunkturtafelpunkte WHERE AkupunkturtafelID = 9001"));
    exec(practice(), QStringLiteral("DELETE FROM Akupunkturtafeln WHERE AkupunkturtafelID = 9001"));
    exec(pictures(), QStringLiteral("DELETE FROM Bilder WHERE BildID IN (90001, 90002)"));
}

void TstAkupunkturtafeln::labelsFollowTheScale()
{
    TScrollImage image;
    image.resize(400, 400);
    // The picture is 400 wide and high, so the scale in the cases below is simply the side of the
    // control divided by 400.
    image.SetPicture(solid(QSize(400, 400), qRgb(255, 255, 255)));
    // Chosen in the control's own menu, as the user does; one entry checked at a time.
    image.ModeItem(TScrollImage::dmProportional)->trigger();
    QCOMPARE(image.DisplayMode(), TScrollImage::dmProportional);
    QVERIFY(image.ModeItem(TScrollImage::dmProportional)->isChecked());
    QVERIFY(!image.ModeItem(TScrollImage::dmRelativ)->isChecked());
    TDataSet points;
    points.SetDatabase(FMemory);
    points.SetSQL(QStringLiteral("SELECT 7 AS ID, 200 AS TextX, 100 AS TextY, 'Lu 7' AS Caption"));
    points.Open();
    TTafelLabels labels(&image, nullptr);
    // The labels do not rescale themselves here: at each resize they are thrown away and built
    // anew from the same data set. Without DeleteLabels the count of one checked below would grow
    // with each case.
    image.OnResize = [&](TScrollImage&) {
        labels.DeleteLabels();
        labels.CreateLabels(points);
    };
    image.show();

    struct TCase {
        int side;
        int font;
    };
    // 400 → 8; 100: a quarter gives 2, shown as 3; 40: a tenth rounds to 1; 20 rounds to 0, shown as 1.
    for (const TCase& c : {TCase{400, 8}, TCase{100, 3}, TCase{40, 1}, TCase{20, 1}, TCase{800, 16}}) {
        image.resize(c.side, c.side);
        QCOMPARE(labels.Labels().size(), 1);
        QCOMPARE(labels.Labels().first()->font().pointSize(), c.font);
        // Placed by the scaled caption corner.
        const QFontMetrics canvas(image.Image()->font());
        const double scale = c.side / 400.0;
        // With a caption 30 wide and a side of 100 the corner is (200 - 15) * 0.25 = 46.25, so x
        // is 46. For a height of 16, y is (100 - 8) * 0.25 = 23.
        QCOMPARE(labels.Labels().first()->x(),
                 int(std::lrint((200 - canvas.horizontalAdvance(QStringLiteral("Lu 7")) / 2) * scale)));
        QCOMPARE(labels.Labels().first()->y(), int(std::lrint((100 - canvas.height() / 2) * scale)));
    }
    // An empty picture has no labels.
    image.SetPicture({});
    QVERIFY(labels.Labels().isEmpty());
}

void TstAkupunkturtafeln::labelMouseMoveOncePerPoint()
{
    TScrollImage image;
    image.resize(300, 300);
    image.SetPicture(solid(QSize(300, 300), qRgb(255, 255, 255)));
    TDataSet points;
    points.SetDatabase(FMemory);
    // The same point twice (a front and a side view on one picture), and another point.
    points.SetSQL(QStringLiteral("SELECT 7 AS ID, 50 AS TextX, 50 AS TextY, 'Lu 7' AS Caption UNION ALL "
                                 "SELECT 7, 150, 50, 'Lu 7' UNION ALL SELECT 9, 50, 200, 'Lu 9'"));
    QMenu menu;
    TTafelLabels labels(&image, &menu);
    labels.CreateLabels(points);
    // The data set was handed over unopened. CreateLabels opens it, reads the three rows and
    // leaves it closed.
    QVERIFY(!points.Active());
    QCOMPARE(labels.Labels().size(), 3);
    QList<int> fired;
    labels.OnMouseMove = [&](TTafelLabel& sender) { fired.append(sender.ID()); };
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));

    // The labels entered carry the IDs 7, 7, 7, 9, 9, 7. The handler is called when the ID
    // changes, not when the label does, so moving from the first label to the second, both of
    // point 7, stays silent and 7, 9, 7 remain.
    for (int i : {0, 0, 1, 2, 2, 0}) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(labels.Labels()[i], &enter);
    }
    QCOMPARE(fired, (QList<int>{7, 9, 7}));
    // The ID of the label entered last is still known after the event; here that is the first
    // label again.
    QCOMPARE(labels.ID(), 7);
    labels.DeleteLabels();
    QVERIFY(labels.Labels().isEmpty());
}

void TstAkupunkturtafeln::clickZoom_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("click"); // in the fitted picture, from its top left
    // In a client of 200 by 200 the wide picture is fitted to 200 by 100 and the tall one to about
    // 67 by 200, so each click lies inside the fitted picture. (199, 99) is its last pixel.
    QTest::newRow("wide, left third") << QSize(800, 400) << QPoint(60, 40);
    QTest::newRow("wide, right edge") << QSize(800, 400) << QPoint(199, 99);
    QTest::newRow("tall, middle") << QSize(300, 900) << QPoint(33, 100);
    // Fitting also enlarges: 120 by 80 becomes 200 wide and about 133 high. At its own size the
    // picture is smaller than the client, so there is nothing to scroll and both bars are expected
    // at 0.
    QTest::newRow("smaller than the client") << QSize(120, 80) << QPoint(100, 20);
}

void TstAkupunkturtafeln::clickZoom()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, click);
    TScrollImage image;
    image.resize(200, 200);
    image.SetPicture(solid(picture, qRgb(200, 200, 200)));
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QCOMPARE(image.DisplayMode(), TScrollImage::dmRelativ);
    const QRect fitted = image.Image()->geometry();
    // Fitted: one side fills the client, the other is centred.
    QVERIFY(fitted.width() == 200 || fitted.height() == 200);
    // QRect::right() is left + width - 1, hence the extra 1 in the right margin. An odd remainder
    // cannot be halved, so the margins may differ by one pixel: a width of 67 leaves 66 and 67.
    QVERIFY(qAbs(fitted.left() - (200 - fitted.right() - 1)) <= 1);

    QTest::mouseClick(image.Image(), Qt::LeftButton, {}, click);
    QCOMPARE(image.DisplayMode(), TScrollImage::dmOriginal);
    const QRect now = image.Image()->geometry();
    QCOMPARE(now.size(), picture);
    // Measured after the click, because scroll bars that appear at the own size may take room from
    // the viewport.
    const QSize client = image.viewport()->size();
    // The scroll position divides the hidden part in the same ratio as the click divided the
    // fitted picture. With a range of 800, a client of 200 and a click at 60 of 200 this is 600 *
    // 60 / 200 = 180.
    const auto expected = [](int range, int client, int at, int size) {
        return std::max(0, int(std::lrint(double(range - client) * at / size)));
    };
    // The range is the picture plus its margin on both sides. A picture centred in a larger client
    // gives a range equal to that client and so a position of 0.
    QCOMPARE(image.horizontalScrollBar()->value(),
             expected(2 * now.left() + now.width(), client.width(), click.x(), fitted.width()));
    QCOMPARE(image.verticalScrollBar()->value(),
             expected(2 * now.top() + now.height(), client.height(), click.y(), fitted.height()));

    // A click at the own size fits the picture again.
    QTest::mouseClick(image.Image(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(image.DisplayMode(), TScrollImage::dmRelativ);
    QCOMPARE(image.Image()->geometry(), fitted);
}

void TstAkupunkturtafeln::openedFromTheMainWindow()
{
    const auto factory = Yeno::FormRegistry::WindowClasses().Factory(wcAkupunkturtafeln);
    QVERIFY(factory);
    auto* window = qobject_cast<TfmAkupunkturtafeln*>(factory(nullptr));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Every chart with all its points, not an empty window.
    QCOMPARE(window->windowTitle(), QStringLiteral("Akupunkturtafeln: Alle Punkte"));
    // Counted from the placements rather than from the chart table, since a chart without points
    // is no page of this window.
    const int charts =
        row(practice(), QStringLiteral("SELECT COUNT(DISTINCT AkupunkturtafelID) FROM Akupunkturtafelpunkte"))
            .first()
            .toInt();
    QVERIFY(charts > 1);
    QCOMPARE(window->laSeite()->text(), QStringLiteral("1/%1").arg(charts));
    QVERIFY(window->Labels()->Labels().size() > 1);
    // Then filled by a request like any other; the selection of all points is of no use now.
    const int allKey = window->SelectionKey();
    QVERIFY(allKey > 0);
    const int point =
        row(practice(), QStringLiteral("SELECT MIN(PunktID) FROM Akupunkturtafelpunkte")).first().toInt();
    TAkupunkturtafelData data;
    data.ID = point;
    // This kind of request marks further points beside the one asked for, hence more than one
    // label below, whereas atAkupunkturpunkt marks the point alone.
    data.Tafel = atAkupunkturpunktPunkte;
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(mkCharts, fcShowRecord),
                      reinterpret_cast<qintptr>(&data));
    QVERIFY(window->laSeite()->text().startsWith(QStringLiteral("1/")));
    QVERIFY(window->Labels()->Labels().size() > 1);
    // A request for a point needs no selection, so the key falls back to 0 and the rows of the old
    // one are deleted while the window stays open.
    QCOMPARE(window->SelectionKey(), 0);
    QVERIFY(Yeno::ChartSelection::Points(practice(), allKey).isEmpty());
}

void TstAkupunkturtafeln::printsThroughTheReportModule()
{
    // The report module gets the chart shown: its layers, its points for lines and labels and
    // the slider weights as they stand.
    int pictureRows = -1;
    int pointRows = -1;
    std::array<int, 4> weights{};
    // Installed before the window is requested, because the print button has to be enabled once it
    // is open. The lambda also checks that lines and labels arrive as one and the same data set.
    Yeno::TCMPrinting::SetChartPrinter([&](TDataSet& picture, TDataSet& lines, TDataSet& labels, quint8 haut,
                                           quint8 muskeln, quint8 knochen, quint8 organe) {
        pictureRows = picture.Active() ? picture.RecordCount() : 0;
        pointRows = &lines == &labels && lines.Active() ? lines.RecordCount() : 0;
        weights = {haut, muskeln, knochen, organe};
    });
    const int point =
        row(practice(), QStringLiteral("SELECT MIN(PunktID) FROM Akupunkturtafelpunkte")).first().toInt();
    TfmAkupunkturtafeln* window = request(point, atAkupunkturpunkt);
    QVERIFY(window);
    QVERIFY(window->tbtnDrucken()->isEnabled());
    // Just the muscles are set; the other sliders stand where earlier tests left them. The
    // expected weights are therefore read from the window and not written as numbers.
    window->Slider(TfmAkupunkturtafeln::slMuskeln)->setValue(8);
    const std::array<quint8, 4> w = window->Weights();
    window->tbtnDrucken()->click();
    // Taken out before the comparisons: the lambda refers to variables of this function, and a
    // failed comparison would return while it was still installed. The button of the open window
    // stays enabled all the same.
    Yeno::TCMPrinting::SetChartPrinter({});
    // One row for each of the four layers: skin, muscles, bones and organs.
    QCOMPARE(pictureRows, 4);
    QCOMPARE(pointRows, 1);
    QCOMPARE(weights, (std::array<int, 4>{w[0], w[1], w[2], w[3]}));
    QVERIFY(window->tbtnDrucken()->isEnabled());
    window->CloseForGood();
}

void TstAkupunkturtafeln::screenshots_data()
{
    QTest::addColumn<int>("dimension");
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << int(dn16x16) << QSize(370, 312);
    QTest::newRow("large") << int(dn32x32) << QSize(640, 720);
}

void TstAkupunkturtafeln::screenshots()
{
    QFETCH(int, dimension);
    QFETCH(QSize, size);
    // The diagnosis whose point combination lies most on one chart.
    const QVariantList busiest =
        row(practice(),
            QStringLiteral("SELECT b.TCMBegriffsID FROM TCMBegriffsbehandlungspunkte b JOIN "
                           "Akupunkturtafelpunkte p ON p.PunktID = b.PunktID GROUP BY b.TCMBegriffsID, "
                           "p.AkupunkturtafelID ORDER BY COUNT(*) DESC, b.TCMBegriffsID LIMIT 1"));
    QVERIFY(!busiest.isEmpty());
    // The icon size is set before the window is requested, and ApplyDisplaySettings then makes the
    // window follow it.
    FImages->SetDimension(TDimension(dimension));
    TfmAkupunkturtafeln* window =
        request(busiest.first().toInt(), atPunktkombinationPunkte, QStringLiteral("Punktkombination"));
    QVERIFY(window);
    window->ApplyDisplaySettings();
    window->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    QList<QPixmap> shots;
    // The page navigator and the point label are on the bar, not in its overflow.
    QVERIFY(window->dbnTafeln()->isVisible());
    QVERIFY(window->laPunkt()->isVisible());
    for (const QList<int>& positions : {QList<int>{0, 15, 15, 15}, QList<int>{0, 8, 4, 15}}) {
        for (int i = 0; i < 4; ++i)
            window->Slider(TfmAkupunkturtafeln::TSlider(i))->setValue(positions[i]);
        QApplication::processEvents();
        // Every label lies within the picture shown; the mouse rests on the first.
        for (const TTafelLabel* label : window->Labels()->Labels())
            QVERIFY(window->imgTafel()->Content()->rect().contains(label->geometry().center()));
        // Needed before the first label is taken below; the loop above passes just as well when
        // there are none.
        QVERIFY(!window->Labels()->Labels().isEmpty());
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(window->Labels()->Labels().first(), &enter);
        shots.append(window->grab());
    }
    // The image module is shared by the whole run, so the small icons are put back for whatever
    // comes next.
    FImages->SetDimension(dn16x16);
    // Both shots side by side with a white gap of 8 pixels: two shots 370 wide make a sheet of
    // 748.
    QImage sheet(shots[0].width() * 2 + 8, shots[0].height(), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, shots[0]);
    painter.drawPixmap(shots[0].width() + 8, 0, shots[1]);
    // Painting is ended before the image is saved, so that the painter no longer holds it.
    painter.end();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The data tag keeps the two sheets apart: akupunkturtafeln-small.png and
    // akupunkturtafeln-large.png.
    QVERIFY(sheet.save(folder + QStringLiteral("/akupunkturtafeln-%1.png").arg(QTest::currentDataTag())));
}

// Creates the application object and runs the slots. The class is declared in this source file, so
// the code moc generates for it has to be included after it.
QTEST_MAIN(TstAkupunkturtafeln)
#include "tst_akupunkturtafeln.moc"
