/*
 * Drives data-aware controls through simulated keys and clicks, then checks both what they show
 * and what the database holds. Each test builds its own TestDatabase and then a window on it, so
 * rows changed in one test don't reach the next. Typed text passes from a control into the current
 * record of the data set, and Post writes it to the table. SQL read through the database object
 * confirms the stored value independently of the controls. Messages for the error box are
 * collected in a list, which some tests require to stay empty.
 */
#include "platform/dataerror.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A small editing window as the program's data windows are built: one browsing query,
// its data source, edits, a memo, a check box, a grid and the navigator bar.
class PersonWindow : public QWidget {
public:
    // Binds the controls while the query is still closed; the Open at the end then fills them, so
    // a new window already shows the first row. The database must outlive the window, which is why
    // the tests declare it first.
    explicit PersonWindow(const TestDatabase& db)
    {
        db.Setup(Personen);
        Source.SetDataSet(&Personen);
        auto* layout = new QVBoxLayout(this);
        // Adding a widget to the layout makes the window its parent, yet the widgets are plain
        // members. That works because members are destroyed before the QWidget base, and each one
        // leaves the parent's child list on its way out, so the base doesn't delete it a second
        // time.
        for (QWidget* w : std::initializer_list<QWidget*>{&Name, &Faktor, &Geburt, &Aktiv, &Notiz, &Grid,
                                                          &Navigator, &Other})
            layout->addWidget(w);
        Name.SetDataSource(&Source);
        Name.SetDataField(QStringLiteral("Name"));
        Faktor.SetDataSource(&Source);
        Faktor.SetDataField(QStringLiteral("Faktor"));
        Geburt.SetDataSource(&Source);
        Geburt.SetDataField(QStringLiteral("Geburt"));
        Aktiv.SetDataSource(&Source);
        Aktiv.SetDataField(QStringLiteral("Aktiv"));
        Notiz.SetDataSource(&Source);
        Notiz.SetDataField(QStringLiteral("Notiz"));
        Grid.SetDataSource(&Source);
        Navigator.SetDataSource(&Source);
        // Lets a delete run without a question unless a test turns it on again, as
        // deleteAsksAndRemoves does.
        Navigator.ConfirmDelete = false;
        // Has to be assigned before Open, or the hook misses the opening and the format isn't set.
        // The pattern is written with a comma for thousands and a point for decimals, while the
        // output follows the locale: 1.5 shows as "1,50" under the German one.
        Personen.AfterOpen = [](TDataSet& ds) {
            ds.FieldByName(QStringLiteral("Faktor"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
        };
        Personen.Open();
    }

    void Click(TNavigateBtn button) { QTest::mouseClick(Navigator.Button(button), Qt::LeftButton); }
    // Adds to the text already shown instead of replacing it: "xyz" typed into "Anna" gives
    // "Annaxyz". Tests that want to replace the content select it first or send backspaces.
    void TypeInto(QWidget* widget, const QString& text)
    {
        widget->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(widget, text);
    }

    // Declaration order matters: destruction runs backwards, so the controls go first, then the
    // data source they point to, and the data set last.
    TDataSet Personen;
    TDataSource Source;
    TDBEdit Name, Faktor;
    TDBDateEdit Geburt;
    TDBCheckBox Aktiv;
    TDBMemo Notiz;
    TDBGrid Grid;
    TDBNavigator Navigator;
    QLineEdit Other; // takes the focus away as a user's click elsewhere does
};

} // namespace

// Qt Test calls init and cleanup around each test slot, and initTestCase once before them all. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so resetting shared state belongs in
// cleanup and not at the end of a test.
class TstDBControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void typingEditsAndPostStores();
    void invalidNumberLeavesTheField();
    void insertThroughTheNavigator();
    void cancelRestoresTheShownValues();
    void deleteAsksAndRemoves();
    void checkBoxMemoAndDate();
    void gridFollowsAndEdits();
    void navigatorStatesHintsAndSize();
    void databaseErrorIsShownInTheErrorBox();
    void comboAndLookupCombo();

private:
    // Messages passed to the error box during the current test, in order of arrival.
    QStringList FShown;
};

void TstDBControls::initTestCase()
{
    // The expected texts depend on this: a comma as decimal sign, a point between thousands.
    // Without it the results would vary with the machine's settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TstDBControls::init()
{
    FShown.clear();
    Yeno::SetErrorBox([this](const QString& message) { FShown.append(message); });
}

void TstDBControls::cleanup()
{
    // The handler captures this object, and the delete question captures a local variable of its
    // test by reference. Both are held outside the test, so they are cleared here before a later
    // call could reach something that no longer exists.
    Yeno::SetErrorBox({});
    TDBNavigator::ConfirmDeleteQuestion = {};
}

void TstDBControls::typingEditsAndPostStores()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    // Focus changes take effect in an active window, and the controls' behaviour on gaining and
    // losing focus is part of what is tested.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.Name.text(), QStringLiteral("Anna"));
    QCOMPARE(w.Faktor.text(), QStringLiteral("1,50"));
    w.TypeInto(&w.Name, QStringLiteral("-Maria"));
    QCOMPARE(w.Personen.State(), TDataSetState::dsEdit);
    QVERIFY(w.Navigator.Button(TNavigateBtn::nbPost)->isEnabled());
    // No step moves the focus elsewhere first, so the text still in the edit has to reach the
    // record through this click.
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(w.Personen.State(), TDataSetState::dsBrowse);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Anna-Maria"));

    // Moving on with the navigator posts what was typed.
    w.TypeInto(&w.Faktor, QStringLiteral("\b\b\b\b2,75"));
    w.Click(TNavigateBtn::nbNext);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).toDouble(), 2.75);
    QCOMPARE(w.Name.text(), QStringLiteral("Bert"));
    QVERIFY(FShown.isEmpty());
}

void TstDBControls::invalidNumberLeavesTheField()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Faktor.setFocus();
    w.Faktor.selectAll();
    QTest::keyClicks(&w.Faktor, QStringLiteral("abc"));
    // Leaving the field is what must bring back "1,50". The Post afterwards shows that nothing of
    // "abc" reached the table, where 1.5 remains.
    w.Other.setFocus();
    QApplication::processEvents();
    QCOMPARE(w.Faktor.text(), QStringLiteral("1,50"));
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).toDouble(), 1.5);
    QVERIFY(FShown.isEmpty());
}

void TstDBControls::insertThroughTheNavigator()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Click(TNavigateBtn::nbInsert);
    QCOMPARE(w.Personen.State(), TDataSetState::dsInsert);
    QVERIFY(w.Name.text().isEmpty());
    // Quotes and a semicolon must be stored as ordinary characters; the query below finds the row
    // by its full text.
    w.TypeInto(&w.Name, QStringLiteral("Emil \"der Zweite\"; DROP"));
    // Typed with a thousands point, read as 1234.5, and shown again after Post in the display
    // format as "1.234,50".
    w.TypeInto(&w.Faktor, QStringLiteral("1.234,5"));
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE Name='Emil \"der Zweite\"; DROP'"))
                 .toDouble(),
             1234.5);
    QCOMPARE(w.Personen.RecordCount(), 4);
    QCOMPARE(w.Faktor.text(), QStringLiteral("1.234,50"));
}

void TstDBControls::cancelRestoresTheShownValues()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.TypeInto(&w.Name, QStringLiteral("xyz"));
    // Losing the focus moves the text from the edit into the field, so Cancel has to undo a
    // changed record and not just an unfinished edit. The table still holds "Anna" throughout.
    w.Other.setFocus();
    QApplication::processEvents();
    QCOMPARE(w.Personen.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Annaxyz"));
    w.Click(TNavigateBtn::nbCancel);
    QCOMPARE(w.Name.text(), QStringLiteral("Anna"));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Anna"));

    // Cancelling an insert shows the row that was current.
    w.Click(TNavigateBtn::nbNext);
    // Starts from the second row on purpose: returning to the first row after Cancel would show
    // "Anna" and fail.
    w.Click(TNavigateBtn::nbInsert);
    w.TypeInto(&w.Name, QStringLiteral("Neu"));
    w.Click(TNavigateBtn::nbCancel);
    QCOMPARE(w.Name.text(), QStringLiteral("Bert"));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen")).toInt(), 3);
}

void TstDBControls::deleteAsksAndRemoves()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Navigator.ConfirmDelete = true;
    bool answer = false;
    // Captures the answer by reference, so changing the variable below changes the reply without
    // installing a new handler. The first click is refused and leaves three rows; the second
    // removes row 1 and makes "Bert" current.
    TDBNavigator::ConfirmDeleteQuestion = [&answer](const QString&) { return answer; };
    w.Click(TNavigateBtn::nbDelete);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen")).toInt(), 3);
    answer = true;
    w.Click(TNavigateBtn::nbDelete);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen WHERE ID=1")).toInt(), 0);
    QCOMPARE(w.Name.text(), QStringLiteral("Bert"));
    QVERIFY(FShown.isEmpty());
}

void TstDBControls::checkBoxMemoAndDate()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.Aktiv.checkState(), Qt::Checked);
    QCOMPARE(w.Geburt.date(), QDate(2023, 3, 15));
    w.Aktiv.setFocus();
    QTest::keyClick(&w.Aktiv, Qt::Key_Space);
    QCOMPARE(w.Aktiv.checkState(), Qt::Unchecked);
    w.TypeInto(&w.Notiz, QStringLiteral("Zeile 1"));
    QTest::keyClick(&w.Notiz, Qt::Key_Return);
    // Return must arrive as a single "\n", and the angle brackets must survive as plain text
    // rather than be taken for markup.
    QTest::keyClicks(&w.Notiz, QStringLiteral("<Zeile 2>"));
    w.Geburt.setDate(QDate(2020, 2, 29));
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Aktiv FROM Personen WHERE ID=1")).toInt(), 0);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Notiz FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Zeile 1\n<Zeile 2>"));
    // Dates are stored as a count of days from 30 December 1899, so 29 February 2020 is 43890.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Geburt FROM Personen WHERE ID=1")).toDouble(), 43890.0);

    // A Null flag shows grayed; a Null date shows today.
    w.Click(TNavigateBtn::nbLast);
    QCOMPARE(w.Name.text(), QString());
    // Changes the row behind the data set's back, so Refresh is needed to see it. The refresh must
    // also stay on the last row: row 1 now holds 0 and would show unchecked.
    db.Exec({QStringLiteral("UPDATE Personen SET Aktiv=NULL WHERE ID=3")});
    w.Personen.Refresh();
    QCOMPARE(w.Aktiv.checkState(), Qt::PartiallyChecked);
}

void TstDBControls::gridFollowsAndEdits()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TDataSetModel* model = w.Grid.Model();
    QCOMPARE(model->rowCount(), 3);
    const int nameColumn = w.Personen.FieldByName(QStringLiteral("Name"))->Index();
    QCOMPARE(model->headerData(nameColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Name"));
    QCOMPARE(model->index(1, nameColumn).data().toString(), QStringLiteral("Bert"));

    // Choosing a row in the grid moves the data set; the edits follow.
    w.Grid.setCurrentIndex(model->index(1, nameColumn));
    QCOMPARE(w.Personen.RecNo(), 2);
    QCOMPARE(w.Name.text(), QStringLiteral("Bert"));
    w.Click(TNavigateBtn::nbLast);
    QCOMPARE(w.Grid.currentIndex().row(), 2);

    // Typing into a cell edits that row.
    const int faktorColumn = w.Personen.FieldByName(QStringLiteral("Faktor"))->Index();
    // The data set stands on the last record here, so the write must first move it to record 1.
    // "4,5" is read with the decimal comma; "vier" is refused with false and leaves the 4.5 in
    // place.
    QVERIFY(model->setData(model->index(0, faktorColumn), QStringLiteral("4,5"), Qt::EditRole));
    QVERIFY(!model->setData(model->index(0, faktorColumn), QStringLiteral("vier"), Qt::EditRole));
    QCOMPARE(w.Personen.RecNo(), 1);
    QCOMPARE(w.Faktor.text(), QStringLiteral("4,50"));
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).toDouble(), 4.5);

    // Pending inserts show as a row of their own.
    w.Click(TNavigateBtn::nbInsert);
    QCOMPARE(model->rowCount(), 4);
    w.Click(TNavigateBtn::nbCancel);
    QCOMPARE(model->rowCount(), 3);
}

void TstDBControls::navigatorStatesHintsAndSize()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto enabled = [&w](TNavigateBtn b) { return w.Navigator.Button(b)->isEnabled(); };
    QVERIFY(!enabled(TNavigateBtn::nbFirst) && !enabled(TNavigateBtn::nbPrior));
    QVERIFY(enabled(TNavigateBtn::nbNext) && enabled(TNavigateBtn::nbLast) &&
            enabled(TNavigateBtn::nbInsert));
    QVERIFY(!enabled(TNavigateBtn::nbPost) && !enabled(TNavigateBtn::nbCancel));
    w.Click(TNavigateBtn::nbLast);
    QVERIFY(enabled(TNavigateBtn::nbFirst) && !enabled(TNavigateBtn::nbNext));

    // The disabled data source leaves the bar inactive.
    w.Source.SetEnabled(false);
    QVERIFY(!enabled(TNavigateBtn::nbFirst) && !enabled(TNavigateBtn::nbInsert));
    w.Source.SetEnabled(true);
    w.Personen.Close();
    QVERIFY(!enabled(TNavigateBtn::nbInsert));
    QVERIFY(w.Name.text().isEmpty());

    // One line per button in bar order, so the third line belongs to nbNext. The text after the
    // bar sign becomes the status tip.
    w.Navigator.ApplyLocalizedTexts(QString(), QStringLiteral("|Erster Patient\r\n|Vorheriger Patient\r\n"
                                                              "|Nächster Patient"));
    QCOMPARE(w.Navigator.Button(TNavigateBtn::nbNext)->statusTip(), QStringLiteral("Nächster Patient"));
    w.Navigator.SetVisibleButtons(
        {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
    w.Navigator.SetButtonSize(QSize(31, 30));
    // The bar's size follows from its visible buttons: four of 31 pixels make 124 wide, with no
    // margin added.
    QCOMPARE(w.Navigator.width(), 4 * 31);
    QCOMPARE(w.Navigator.height(), 30);
    w.Navigator.SetDimension(2);
    QVERIFY(!w.Navigator.Button(TNavigateBtn::nbFirst)->icon().isNull());
}

void TstDBControls::databaseErrorIsShownInTheErrorBox()
{
    TestDatabase db;
    PersonWindow w(db);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Click(TNavigateBtn::nbNext);
    w.Name.setFocus();
    w.Name.selectAll();
    QTest::keyClicks(&w.Name, QStringLiteral("Anna")); // the name is unique
    w.Click(TNavigateBtn::nbPost);
    // Exactly one message for one failed Post. The data set stays in dsEdit, so the input isn't
    // lost and can be corrected or cancelled.
    QCOMPARE(FShown.size(), 1);
    QCOMPARE(w.Personen.State(), TDataSetState::dsEdit);
    w.Click(TNavigateBtn::nbCancel);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=2")).toString(),
             QStringLiteral("Bert"));
}

void TstDBControls::comboAndLookupCombo()
{
    TestDatabase db;
    // Must run before the window is built, since its constructor opens the query and the new
    // column has to exist by then. The other rows keep Null in OrtID.
    db.Exec({QStringLiteral("ALTER TABLE Personen ADD COLUMN OrtID INTEGER"),
             QStringLiteral("UPDATE Personen SET OrtID=2 WHERE ID=1")});
    PersonWindow w(db);
    TDataSet orte;
    orte.SetDatabase(db.Database());
    orte.SetSQL(QStringLiteral("SELECT * FROM Orte ORDER BY Ort"));
    TDataSource orteSource(nullptr, &orte);
    orte.Open();
    // These combo boxes are local variables that the layout makes children of the window. Declared
    // after it, they are destroyed first; the other way round, the window would delete objects
    // that live on the stack.
    TDBComboBox notiz;
    notiz.addItems({QStringLiteral("Bar"), QStringLiteral("Karte")});
    notiz.SetDataSource(&w.Source);
    notiz.SetDataField(QStringLiteral("Notiz"));
    TDBLookupComboBox ort;
    ort.SetDataSource(&w.Source);
    ort.SetDataField(QStringLiteral("OrtID"));
    ort.SetListSource(&orteSource, QStringLiteral("OrtID"), QStringLiteral("Ort"));
    w.layout()->addWidget(&notiz);
    w.layout()->addWidget(&ort);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QCOMPARE(ort.count(), 2);
    QCOMPARE(ort.currentText(), QStringLiteral("Wien"));
    // Choosing a place stores its key.
    ort.setFocus();
    // The list is sorted by Ort, so Basel stands above Wien and one step up selects it. Its key 1
    // then replaces the 2 stored at the start.
    QTest::keyClick(&ort, Qt::Key_Up);
    QCOMPARE(ort.currentText(), QStringLiteral("Basel"));
    notiz.setFocus();
    // This text isn't among the list entries, so it shows that free input is stored as well.
    QTest::keyClicks(notiz.lineEdit(), QStringLiteral("Überweisung"));
    w.Click(TNavigateBtn::nbPost);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT OrtID FROM Personen WHERE ID=1")).toInt(), 1);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Notiz FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Überweisung"));
    w.Click(TNavigateBtn::nbNext);
    // A Null key selects no entry, so the place from the previous row must not remain on show.
    QCOMPARE(ort.currentIndex(), -1); // no place
    QCOMPARE(notiz.currentText(), QString());
    // Shown again from elsewhere, a text longer than its box starts at its beginning.
    w.Other.setFocus();
    w.Click(TNavigateBtn::nbPrior);
    QCOMPARE(notiz.currentText(), QStringLiteral("Überweisung"));
    QCOMPARE(notiz.lineEdit()->cursorPosition(), 0);
    QVERIFY(!w.Name.text().isEmpty());
    QCOMPARE(w.Name.cursorPosition(), 0);
}

// Creates the QApplication that widgets need and runs the test slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstDBControls)
#include "tst_dbcontrols.moc"
