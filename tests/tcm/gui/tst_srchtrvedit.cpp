/*
 * Checks the pattern matcher, the tree walk and the search field built on them, from plain
 * functions up to focus and painting. Most field tests put a fixed tree of captions into a
 * SearchWindow, choose the search options by triggering menu entries, then type or trigger a
 * search and compare the selected caption. Answers stands in for the user at confirmation boxes
 * and must exist before a search that may ask. Larger tests come with a table of rows in a
 * matching _data function. One test changes or destroys the tree while a search is still running.
 */
#include "output/messagedialog.h"
#include "tcm/srchtrvedit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

using namespace Yeno::TreeSearch;

namespace {

// Captions with their depth, in pre-order.
const QList<QPair<int, QString>> kOrgane = {
    {0, "Herz"},
    {1, "Herz-Blut-Mangel"},
    {1, "Herz-Qi-Mangel"},
    {0, "Leber"},
    {1, "Leber-Qi-Stagnation"},
    {0, "Lunge"},
    {1, "Lu 1 Zhongfu"},
    {2, "Übelkeit"},
    {1, "Lu 7 Lieque"},
    {0, "Milz"},
    {1, "Milz-Qi-Mangel"},
    {2, "übermäßiges Grübeln"},
};

// Builds the tree from a pre-order list. parents holds the path to the last node added, so a node
// of depth d hangs under parents[d - 1]. Depth may grow by at most one from entry to entry.
void fill(QTreeWidget& tree, const QList<QPair<int, QString>>& nodes)
{
    QList<QTreeWidgetItem*> parents;
    for (const auto& [depth, caption] : nodes) {
        // Cuts the path back to the node's ancestors. For "Lu 7 Lieque" at depth 1, the path
        // Lunge, Lu 1 Zhongfu, Übelkeit shrinks to Lunge, which becomes the parent.
        parents.resize(depth);
        auto* item = depth == 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, caption);
        parents.append(item);
    }
}

// Returns the first node with exactly this caption at any depth, or null. Callers rely on the
// captions in kOrgane being unique.
QTreeWidgetItem* node(const QTreeWidget& tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Types as keys do; QTest::keyClicks takes only ASCII.
void type(QWidget* widget, const QString& text)
{
    // The key code comes from the upper-case letter, as on a keyboard, while the event's text
    // keeps the case given. Each letter is a text change of its own, so an auto-searching field
    // searches once per letter.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Gives an empty string for null, so that "nothing selected" can be written as "" in the tables.
QString caption(const QTreeWidgetItem* item)
{
    return item ? item->text(0) : QString();
}

// A window with a tree of organs and a search field under it; nothing is expanded.
template <typename Edit> struct SearchWindow {
    // Window owns the tree, the field and the layout. The tree is filled before the field gets it,
    // and no node is selected.
    SearchWindow()
    {
        auto* layout = new QVBoxLayout(&Window);
        Tree = new QTreeWidget(&Window);
        Tree->setHeaderHidden(true);
        fill(*Tree, kOrgane);
        Field = new Edit(&Window);
        Field->SetSearchTreeView(Tree);
        layout->addWidget(Tree);
        layout->addWidget(Field);
        Window.resize(260, 300);
    }
    // Triggers the action as a click would: an option entry moves its mark, a search entry runs
    // the search at once.
    void check(int menuItem) { Field->MenuItem(menuItem)->trigger(); }
    // An empty caption leaves the tree as it is, which in a fresh window means without a
    // selection.
    void select(const QString& caption)
    {
        if (!caption.isEmpty())
            Tree->setCurrentItem(node(*Tree, caption));
    }
    QString selected() const { return caption(SelectedNode(*Tree)); }

    QWidget Window;
    QTreeWidget* Tree;
    Edit* Field;
};

// Answers the confirmation boxes in turn ('y' or 'n') and keeps their texts.
struct Answers {
    explicit Answers(const QString& answers) : FAnswers(answers)
    {
        // The hook is shared by all message boxes and points at this object, so only one Answers
        // may be active at a time.
        TMessageForm::Interceptor = [this](TMessageForm& box) {
            // Recorded before answering, because the number of questions so far picks the answer
            // below.
            Questions << box.Text();
            QCOMPARE(box.Type(), TMsgDlgType::mtConfirmation);
            QCOMPARE(box.Buttons().size(), 2);
            // Past the end of the answers mid() gives an empty string, which counts as No. With
            // "y", the first box gets Yes and a second one would get No, so an unexpected extra
            // question cannot loop.
            const bool yes = FAnswers.mid(Questions.size() - 1, 1) == QLatin1String("y");
            box.Button(yes ? TMsgDlgBtn::mbYes : TMsgDlgBtn::mbNo)->click();
        };
    }
    // Unhooks itself, since the interceptor would otherwise call into a destroyed object at the
    // next box.
    ~Answers() { TMessageForm::Interceptor = nullptr; }
    QStringList Questions;

private:
    QString FAnswers;
};

// Asked by a forward search; the text below belongs to a backward one. Both are compared word for
// word.
const QString kEnde = QStringLiteral("Ende erreicht. Vom Anfang an weitersuchen?");
const QString kAnfang = QStringLiteral("Anfang erreicht. Vom Ende an weitersuchen?");

} // namespace

class TstSrchTrvEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs a slot with the one of the same name plus _data and runs it once per row.
    void matcher_data();
    void matcher();
    void walkOrder();
    void incrementalSearch_data();
    void incrementalSearch();
    void autoSearchDefaults();
    void searchAndSearchNext_data();
    void searchAndSearchNext();
    void treeChangesDuringIncrementalSearch_data();
    void treeChangesDuringIncrementalSearch();
    void contextMenu();
    void shortcutsAndRadioGroups();
    void destroyedTreeIsForgotten();
    void selectionStaysVisibleWhileTyping();
};

void TstSrchTrvEdit::matcher_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    // clang-format off
    QTest::newRow("empty pattern, any caption") << "Herz" << "" << true;
    // An empty pattern is a special case that accepts everything. Any other pattern has to cover
    // the whole caption.
    QTest::newRow("empty pattern, empty caption") << "" << "" << true;
    QTest::newRow("a-z ignore case") << "HERZ-BLUT" << "*blut*" << true;
    QTest::newRow("a?c abc") << "abc" << "a?c" << true;
    QTest::newRow("a?c ABC") << "ABC" << "a?c" << true;
    // The ? takes the c, which leaves nothing for the final c of the pattern.
    QTest::newRow("a?c not ac") << "ac" << "a?c" << false;
    QTest::newRow("whole needs the whole caption") << "abcd" << "a?c" << false;
    QTest::newRow("? needs a character") << "" << "?" << false;
    QTest::newRow("lower umlaut, upper caption") << "Übelkeit" << "*ü*" << true;
    QTest::newRow("upper umlaut, lower caption") << "übermäßig" << "Ü*" << true;
    QTest::newRow("umlaut exact") << "Übelkeit" << "*Ü*" << true;
    QTest::newRow("other letters ignore case") << "ÉCOLE ÅS" << "éc?le*å*" << true;
    // Case is folded, but accents are not: ü equals Ü and never u.
    QTest::newRow("umlaut is no plain vowel") << "Übelkeit" << "u*" << false;
    QTest::newRow("sharp s is no ss") << "Grübeln ss" << "*ß*" << false;
    QTest::newRow("star takes nothing") << "Lu" << "Lu*" << true;
    QTest::newRow("star alone") << "" << "*" << true;
    QTest::newRow("double star") << "x" << "**" << true;
    QTest::newRow("star then later position") << "Lu 1 Lu 7" << "*Lu 7" << true;
    // With the star empty, a fits the first a but b meets the second a. The star then takes one
    // character and "ab" fits the rest.
    QTest::newRow("star retried past a false start") << "aab" << "*ab" << true;
    QTest::newRow("stars in the middle") << "Milz-Qi-Mangel" << "M*q*m?ngel" << true;
    // The c fits at the third character, but a b is left over and no later c exists.
    QTest::newRow("text after the last star must end the caption") << "abcb" << "a*c" << false;
    // Here the ? stands in the caption, where it is an ordinary character and does not match b.
    QTest::newRow("question mark is not literal") << "a?" << "ab" << false;
    // Many stars over a long caption must not take exponential time.
    QTest::newRow("many stars, no match") << QString(60, QLatin1Char('a'))
                                          << QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*b") << false;
    // clang-format on
}

void TstSrchTrvEdit::matcher()
{
    QFETCH(QString, caption);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPattern(caption, pattern), matches);
}

void TstSrchTrvEdit::walkOrder()
{
    QTreeWidget tree;
    // An empty tree has neither end, and a search in it from a null start finds nothing.
    QCOMPARE(FirstNode(tree), nullptr);
    QCOMPARE(LastNode(tree), nullptr);
    QCOMPARE(FindNode(tree, nullptr, TSearchDirection::sdForward, u"*", -1), nullptr);

    // The nodes stay collapsed on purpose: the walk must follow the tree's structure and not its
    // visible rows.
    fill(tree, kOrgane); // all collapsed
    QStringList forward;
    for (TTreeWalk walk(tree, FirstNode(tree)); walk.Current(); walk.Next())
        forward << caption(walk.Current());
    QStringList expected;
    for (const auto& entry : kOrgane)
        expected << entry.second;
    QCOMPARE(forward, expected);

    QStringList backward;
    // Prepending turns the reverse walk round again, so the same expected list serves both
    // directions.
    for (TTreeWalk walk(tree, LastNode(tree)); walk.Current(); walk.Previous())
        backward.prepend(caption(walk.Current()));
    QCOMPARE(backward, expected);

    // Single steps from any node agree with the full walk.
    QTreeWidgetItem* lu1 = node(tree, "Lu 1 Zhongfu");
    // Forward, a node's first child comes before its next sibling.
    QCOMPARE(caption(NeighbourNode(tree, lu1, TSearchDirection::sdForward)), "Übelkeit");
    // A last child leads up to the next sibling of its parent.
    QCOMPARE(caption(NeighbourNode(tree, node(tree, "Übelkeit"), TSearchDirection::sdForward)),
             "Lu 7 Lieque");
    // Backward, a node is preceded by the last descendant of its previous sibling, here
    // Herz-Qi-Mangel under Herz.
    QCOMPARE(caption(NeighbourNode(tree, node(tree, "Leber"), TSearchDirection::sdBackward)),
             "Herz-Qi-Mangel");
    // A single step does not wrap round at either end; going on from the other end is up to the
    // search.
    QCOMPARE(NeighbourNode(tree, FirstNode(tree), TSearchDirection::sdBackward), nullptr);
    QCOMPARE(NeighbourNode(tree, LastNode(tree), TSearchDirection::sdForward), nullptr);

    // Depths and the level of the current scope.
    QCOMPARE(NodeDepth(node(tree, "Übelkeit")), 2);
    // Without a selection the current level counts as 1, the children of the top-level nodes.
    QCOMPARE(FilterLevel(tree, TSearchScope::ssCurrentLevel), 1); // nothing selected
    tree.setCurrentItem(node(tree, "Lunge"));
    QCOMPARE(FilterLevel(tree, TSearchScope::ssCurrentLevel), 0);
    // -1 means no restriction by depth; the empty-tree call of FindNode above passes it as well.
    QCOMPARE(FilterLevel(tree, TSearchScope::ssAllLevels), -1);
}

// The column kind holds the menu entry to trigger. A row whose found equals selectedBefore expects
// a miss, and the test derives its further checks from that.
void TstSrchTrvEdit::incrementalSearch_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("currentLevel");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("selectedBefore");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");

    const int part = TSrchTrvEdit::miTeilDesInhaltes;
    const int whole = TSrchTrvEdit::miGesamterInhalt;
    const int begin = TSrchTrvEdit::miAnfangDesInhaltes;
    // clang-format off
    QTest::newRow("lu anywhere, in a collapsed part") << part << false << false << "" << "lu" << "Herz-Blut-Mangel";
    QTest::newRow("LU anywhere") << part << false << false << "" << "LU" << "Herz-Blut-Mangel";
    QTest::newRow("lu at the start") << begin << false << false << "" << "lu" << "Lunge";
    // No caption consists of "lu" alone, so Leber stays selected and the field reports a miss.
    QTest::newRow("lu as the whole caption") << whole << false << false << "Leber" << "lu" << "Leber";
    // None of the shorter texts on the way is a whole caption; only the last letter completes a
    // match, with ? taking the 7.
    QTest::newRow("whole caption with ?") << whole << false << false << "" << "lu ? lieque" << "Lu 7 Lieque";
    QTest::newRow("lower umlaut finds upper, pasted") << part << false << false << "" << "übelkeit" << "Übelkeit";
    QTest::newRow("lower umlaut") << part << false << false << "" << "ü" << "Übelkeit";
    QTest::newRow("upper umlaut") << begin << false << false << "" << "Ü" << "Übelkeit";
    // The selection moves on as the text grows: up to "ÜBE" it is Übelkeit, and "ÜBER" no longer
    // fits there.
    QTest::newRow("upper umlaut finds lower") << begin << false << false << "" << "ÜBERM" << "übermäßiges Grübeln";
    QTest::newRow("current level, top-level selected") << begin << true << false << "Herz" << "l" << "Leber";
    // The level is 1, so Lunge at the top is passed over although it also begins with "lu".
    QTest::newRow("current level, none selected") << begin << true << false << "" << "lu" << "Lu 1 Zhongfu";
    // Übelkeit sets the level to 2. The first letter g would otherwise already fit
    // Herz-Blut-Mangel at depth 1.
    QTest::newRow("current level, deep node selected") << part << true << false << "Übelkeit" << "grü"
                                                       << "übermäßiges Grübeln";
    QTest::newRow("backward") << part << false << true << "" << "qi" << "Milz-Qi-Mangel";
    // A backward search has to examine the last node itself and not start at the one before it.
    QTest::newRow("backward from the last node") << part << false << true << "" << "grüb" << "übermäßiges Grübeln";
    QTest::newRow("not found keeps the selection") << part << false << false << "Leber" << "xyz" << "Leber";
    // clang-format on
}

void TstSrchTrvEdit::incrementalSearch()
{
    QFETCH(int, kind);
    QFETCH(bool, currentLevel);
    QFETCH(bool, backward);
    QFETCH(QString, selectedBefore);
    QFETCH(QString, typed);
    QFETCH(QString, found);

    SearchWindow<TSrchAVLTrvEdit> w;
    w.check(kind);
    // The options are set before anything is selected or typed, so that they hold from the first
    // letter on.
    if (currentLevel)
        w.check(TSrchTrvEdit::miAktuelleEbene);
    if (backward)
        w.check(TSrchTrvEdit::miRueckwaerts);
    w.select(selectedBefore);
    Answers answers{QString()}; // typing never asks

    // Typed letter by letter a text that is found in part would find those parts.
    if (QTest::currentDataTag() == QLatin1String("lower umlaut finds upper, pasted"))
        w.Field->insert(typed);
    else
        type(w.Field, typed);
    QCOMPARE(w.Field->text(), typed);
    QCOMPARE(w.selected(), found);
    QVERIFY(answers.Questions.isEmpty());
    // Nothing matched: the field says so, until a text is found again.
    const bool missed = found == selectedBefore;
    QCOMPARE(w.Field->NotFoundShown(), missed);
    if (missed) {
        const auto* note = w.Field->template findChild<QLabel*>(QStringLiteral("lblNichtGefunden"));
        // isHidden() is used because the window is never shown here, and isVisible() would be
        // false for any child.
        QVERIFY(note && !note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("nicht gefunden"));
        // A star fits every caption in each kind of match, so this search must succeed and take
        // the note away.
        w.Field->setText(QStringLiteral("*"));
        QVERIFY(!w.Field->NotFoundShown());
    }
    if (found != selectedBefore) {
        // The found node shows: parents open, itself opened by one level.
        const QTreeWidgetItem* item = SelectedNode(*w.Tree);
        // Expected of a leaf too: the expanded state is set even where there are no children to
        // show.
        QVERIFY(item->isExpanded());
        for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            QVERIFY(p->isExpanded());
        // Finding a node replaces the selection; the matches passed while typing must not stay
        // selected.
        QCOMPARE(w.Tree->selectedItems().size(), 1);
    }
}

void TstSrchTrvEdit::autoSearchDefaults()
{
    // The two field classes differ here in their default: this one searches only on request, the
    // other one while typing.
    SearchWindow<TSrchTrvEdit> plain;
    QVERIFY(!plain.Field->AutoSearch());
    QTest::keyClicks(plain.Field, "Milz");
    QCOMPARE(plain.selected(), QString());

    SearchWindow<TSrchAVLTrvEdit> avl;
    QVERIFY(avl.Field->AutoSearch());
    // The default can be switched off, after which typing leaves the tree alone.
    avl.Field->SetAutoSearch(false);
    QTest::keyClicks(avl.Field, "Milz");
    QCOMPARE(avl.selected(), QString());

    // Without a tree, typing and searching do nothing.
    TSrchAVLTrvEdit alone;
    QTest::keyClicks(&alone, "Milz");
    alone.Search();
    alone.SearchNext();
    QCOMPARE(alone.text(), "Milz");
}

// next chooses Weitersuchen over Suchen. The column answers feeds the confirmation boxes, and
// questions lists the texts they must have shown, in order.
void TstSrchTrvEdit::searchAndSearchNext_data()
{
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("selectedBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("questions");

    const int part = TSrchTrvEdit::miTeilDesInhaltes;
    const int whole = TSrchTrvEdit::miGesamterInhalt;
    const QStringList none;
    // clang-format off
    QTest::newRow("Suchen matches the very first node")
        << false << false << whole << "Milz" << "herz" << "" << "Herz" << none;
    // Suchen ignores the selection and begins at the end that fits the direction, here the last
    // node.
    QTest::newRow("Suchen backward examines the last node")
        << false << true << part << "Herz" << "grübeln" << "" << "übermäßiges Grübeln" << none;
    // The selected node matches "qi" itself, so the search must begin behind it or it would never
    // advance.
    QTest::newRow("Weitersuchen after the selected node")
        << true << false << part << "Herz-Qi-Mangel" << "qi" << "" << "Leber-Qi-Stagnation" << none;
    QTest::newRow("Weitersuchen with none selected starts at the first node")
        << true << false << whole << "" << "herz" << "" << "Herz" << none;
    // Only "übermäßiges Grübeln" follows and does not match, so the field asks. After Yes it
    // starts over at the top, where Herz-Qi-Mangel is the first match.
    QTest::newRow("Weitersuchen from the last match, Yes")
        << true << false << part << "Milz-Qi-Mangel" << "qi" << "y" << "Herz-Qi-Mangel" << QStringList{kEnde};
    QTest::newRow("Weitersuchen from the last match, No")
        << true << false << part << "Milz-Qi-Mangel" << "qi" << "n" << "Milz-Qi-Mangel" << QStringList{kEnde};
    // Before the selected node come Herz-Blut-Mangel and Herz, neither with "qi". After Yes the
    // search goes on from the last node upwards.
    QTest::newRow("Weitersuchen backward from the first match, Yes")
        << true << true << part << "Herz-Qi-Mangel" << "qi" << "y" << "Milz-Qi-Mangel" << QStringList{kAnfang};
    // A walk over the whole tree that finds nothing says so instead of asking to go round again.
    QTest::newRow("Suchen without any match")
        << false << false << part << "Leber" << "xyz" << "" << "Leber" << none;
    // After one Yes the whole tree has been examined, so the search ends without a second
    // question.
    QTest::newRow("Weitersuchen without any match asks once")
        << true << false << part << "Leber" << "xyz" << "y" << "Leber" << QStringList{kEnde};
    QTest::newRow("Weitersuchen without any match, No")
        << true << false << part << "Leber" << "xyz" << "n" << "Leber" << QStringList{kEnde};
    // clang-format on
}

void TstSrchTrvEdit::searchAndSearchNext()
{
    QFETCH(bool, next);
    QFETCH(bool, backward);
    QFETCH(int, kind);
    QFETCH(QString, selectedBefore);
    QFETCH(QString, text);
    QFETCH(QString, answers);
    QFETCH(QString, found);
    QFETCH(QStringList, questions);

    SearchWindow<TSrchTrvEdit> w; // no search while typing
    w.check(kind);
    if (backward)
        w.check(TSrchTrvEdit::miRueckwaerts);
    w.select(selectedBefore);
    w.Field->setText(text);
    // Installed before the action is triggered, because the search and its boxes run inside
    // trigger().
    Answers box(answers);
    w.check(next ? TSrchTrvEdit::miWeitersuchen : TSrchTrvEdit::miSuchen);
    QCOMPARE(w.selected(), found);
    QCOMPARE(box.Questions, questions);
    // Only a walk over the whole tree knows that nothing matches.
    const bool wholeTreeMissed = text == QLatin1String("xyz") && !answers.endsWith(QLatin1Char('n'));
    // "xyz" with no answer or with "y" covers the whole tree and shows the note. After "n" the
    // part before the selection was not searched, so nothing may be claimed.
    QCOMPARE(w.Field->NotFoundShown(), wholeTreeMissed);
}

void TstSrchTrvEdit::treeChangesDuringIncrementalSearch_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("found");
    // clang-format off
    QTest::newRow("text changed") << "text" << "Ziel";
    // The text sought appears only in a node added during the search, behind the nodes being
    // walked.
    QTest::newRow("nodes inserted") << "insert" << "nirgends";
    // All nodes are deleted and replaced, so the search must not go on from the one it had
    // reached.
    QTest::newRow("tree cleared and refilled") << "refill" << "Ziel";
    QTest::newRow("tree destroyed") << "destroy" << "";
    // clang-format on
}

// A long tree, and something happening while the field searches it for a text
// that is not there.
void TstSrchTrvEdit::treeChangesDuringIncrementalSearch()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, found);

    // Owned here and not by a window, so that the "destroy" row can delete it in the middle of a
    // search.
    auto tree = std::make_unique<QTreeWidget>();
    auto fillLong = [&tree] {
        // 300 groups of 5 entries make 1800 nodes, enough for the search to be still under way
        // when the timer fires.
        for (int i = 0; i < 300; ++i) {
            auto* top = new QTreeWidgetItem(tree.get(), {QStringLiteral("Gruppe %1").arg(i)});
            for (int j = 0; j < 5; ++j)
                new QTreeWidgetItem(top, {QStringLiteral("Eintrag %1.%2").arg(i).arg(j)});
        }
        // Renames "Eintrag 250.3", so the one node called Ziel lies far down the tree.
        tree->topLevelItem(250)->child(3)->setText(0, "Ziel");
    };
    fillLong();
    auto* field = new TSrchAVLTrvEdit;
    field->SetSearchTreeView(tree.get());

    // What a form connected to the change sees: the text and the selected node.
    QStringList changes;
    // Connected after the field's own handling, so an entry made by a searching change is written
    // once that search is over.
    connect(field, &QLineEdit::textChanged, this, [&](const QString& text) {
        changes << text + QLatin1Char('|') + caption(tree ? SelectedNode(*tree) : nullptr);
    });

    // Queued before setText() below. The search has to process events as it runs, or this would
    // not fire in the middle of it.
    QTimer::singleShot(0, this, [&] {
        if (meanwhile == "text") {
            field->setText("Ziel");
        } else if (meanwhile == "insert") {
            // Inserting at the front shifts the row of every group, so a position kept as a row
            // number would no longer fit.
            for (int i = 0; i < 3; ++i)
                tree->insertTopLevelItem(0, new QTreeWidgetItem({QStringLiteral("Neu %1").arg(i)}));
            // Added under the last group, Gruppe 299, which the walk reaches last.
            new QTreeWidgetItem(tree->topLevelItem(tree->topLevelItemCount() - 1), {"nirgends"});
        } else if (meanwhile == "refill") {
            tree->clear();
            fillLong();
            // With signals blocked the field announces no change, so the running search has to
            // read the new text itself to find Ziel.
            field->blockSignals(true);
            field->setText("Ziel");
            field->blockSignals(false);
        } else {
            tree.reset();
        }
    });
    field->setText("nirgends");

    // The lambda may have reset tree by now; the empty caption then stands for "no tree".
    QCOMPARE(caption(tree ? SelectedNode(*tree) : nullptr), found);
    if (!tree) {
        QCOMPARE(field->SearchTreeView(), nullptr);
        return;
    }
    // "Ziel" is logged first, from within the search. The outer change to "nirgends" is logged
    // only when the search returns, and by then Ziel is selected.
    if (meanwhile == "text") {
        // The change made during the search did not search itself (no re-entry): the
        // form saw it before anything was found; the search ran on with the new text.
        QCOMPARE(changes, QStringList({"Ziel|", "nirgends|Ziel"}));
    }
    // The field searches again afterwards.
    field->setText("Gruppe 7");
    // In tree order Gruppe 7 comes before Gruppe 70. It also lies above the node selected before,
    // so typing searches from the top and not from the selection.
    QCOMPARE(caption(SelectedNode(*tree)), "Gruppe 7");
    delete field;
}

void TstSrchTrvEdit::contextMenu()
{
    TSrchTrvEdit field;
    const QList<QAction*> actions = field.PopupMenu()->actions();
    // The separators count as menu items, so an index into this list is also a MenuItem() index.
    QCOMPARE(actions.size(), TSrchTrvEdit::MenuItemCount);

    struct Entry {
        const char16_t* Caption;
        const char16_t* Shortcut;
        int Checked; // -1: no check mark possible
    };
    // In menu order. Each group of options has one entry marked from the start: forward, all
    // levels, part of the content.
    const Entry expected[] = {
        {u"Suchen", u"Strg+F", -1},     {u"Weitersuchen", u"F3", -1}, {u"", u"", -1},
        {u"Vorwärts", u"", 1},          {u"Rückwärts", u"", 0},       {u"", u"", -1},
        {u"Alle Ebenen", u"", 1},       {u"Aktuelle Ebene", u"", 0},  {u"", u"", -1},
        {u"Teil des Inhaltes", u"", 1}, {u"Gesamter Inhalt", u"", 0}, {u"Anfang des Inhaltes", u"", 0},
    };
    for (int i = 0; i < TSrchTrvEdit::MenuItemCount; ++i) {
        const QAction* action = actions[i];
        QCOMPARE(action, field.MenuItem(i));
        const QString caption = QString::fromUtf16(expected[i].Caption);
        QCOMPARE(action->isSeparator(), caption.isEmpty());
        // The text is split at the tab: the caption stands before it, the shortcut as shown to the
        // user behind it. Without a tab the second part is empty.
        QCOMPARE(action->text().section(QLatin1Char('\t'), 0, 0), caption);
        QCOMPARE(action->text().section(QLatin1Char('\t'), 1), QString::fromUtf16(expected[i].Shortcut));
        QCOMPARE(action->isCheckable(), expected[i].Checked >= 0);
        QCOMPARE(action->isChecked(), expected[i].Checked == 1);
    }
    // The text "Strg+F" is for display only, so the key sequence that really triggers the action
    // is checked separately.
    QCOMPARE(field.MenuItem(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(field.MenuItem(1)->shortcut(), QKeySequence(Qt::Key_F3));
    // Matching a part puts a star on both sides of the text, and with an empty text only the two
    // stars remain.
    QCOMPARE(field.Pattern(), "**");

    // The menu as the user sees it.
    field.PopupMenu()->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(field.PopupMenu()));
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // save() does not create directories, so the folder has to exist first.
    QDir().mkpath(dir);
    QVERIFY(field.PopupMenu()->grab().save(dir + QStringLiteral("/srchtrvedit-menu.png")));
    field.PopupMenu()->hide();
}

void TstSrchTrvEdit::shortcutsAndRadioGroups()
{
    SearchWindow<TSrchTrvEdit> w;
    w.Window.show();
    // Focus and shortcuts work only in an active window, so the test waits here before it sends
    // keys.
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    w.Field->setFocus();
    QVERIFY(w.Field->hasFocus());

    // Clicking an entry of a group moves the mark within that group only.
    w.check(TSrchTrvEdit::miAnfangDesInhaltes);
    w.check(TSrchTrvEdit::miRueckwaerts);
    QVERIFY(!w.Field->MenuItem(TSrchTrvEdit::miTeilDesInhaltes)->isChecked());
    QVERIFY(!w.Field->MenuItem(TSrchTrvEdit::miVorwaerts)->isChecked());
    QVERIFY(w.Field->MenuItem(TSrchTrvEdit::miAlleEbenen)->isChecked());
    // In a group a click on the marked entry must not clear the mark, or no kind of match would be
    // chosen.
    w.check(TSrchTrvEdit::miAnfangDesInhaltes); // a second click keeps the mark
    QVERIFY(w.Field->MenuItem(TSrchTrvEdit::miAnfangDesInhaltes)->isChecked());
    QCOMPARE(w.Field->MatchKind(), TMatchKind::mkBeginning);
    QCOMPARE(w.Field->Direction(), TSearchDirection::sdBackward);

    QTest::keyClicks(w.Field, "Milz");
    // Matching the beginning adds a star at the end only. This field does not search while typing,
    // so nothing is selected yet.
    QCOMPARE(w.Field->Pattern(), "Milz*");
    QTest::keyClick(w.Field, Qt::Key_F, Qt::ControlModifier); // Suchen, backward from the last node
    QCOMPARE(w.selected(), "Milz-Qi-Mangel");
    // F3 goes on backward from Milz-Qi-Mangel, and the node before it is its parent Milz, which
    // also matches.
    QTest::keyClick(w.Field, Qt::Key_F3);
    QCOMPARE(w.selected(), "Milz");
    // The shortcut keys must leave no trace in the text.
    QCOMPARE(w.Field->text(), "Milz");
    QVERIFY(w.Field->hasFocus());
}

// The field outlives the tree, which is destroyed at the end of the inner block.
void TstSrchTrvEdit::destroyedTreeIsForgotten()
{
    TSrchAVLTrvEdit field;
    {
        QTreeWidget tree;
        fill(tree, kOrgane);
        field.SetSearchTreeView(&tree);
        QCOMPARE(field.SearchTreeView(), &tree);
    }
    QCOMPARE(field.SearchTreeView(), nullptr);
    QTest::keyClicks(&field, "Herz");
    // Would agree to any question, so the empty list shows that none was asked and not merely that
    // one was declined.
    Answers box("y");
    field.Search();
    field.SearchNext();
    QVERIFY(box.Questions.isEmpty());

    // An empty tree has no other end to go on from: no question.
    QTreeWidget empty;
    field.SetSearchTreeView(&empty);
    field.Search();
    QVERIFY(box.Questions.isEmpty());
}

// While the field has the focus, the tree shows its selection even when it hides it
// otherwise; the form's enter and exit handlers see the state after the switch.
void TstSrchTrvEdit::selectionStaysVisibleWhileTyping()
{
    SearchWindow<TSrchAVLTrvEdit> w;
    // Gives the focus somewhere to go later, so that the field is really left.
    auto* other = new QLineEdit(&w.Window);
    w.Window.layout()->addWidget(other);
    // Set before the field is entered, since the field takes note of this state then and brings it
    // back on leaving.
    Yeno::SetHideSelection(*w.Tree, true);
    QStringList calls;
    // Logs the tree's state at the moment of the call: 0 when the selection shows, 1 when it is
    // hidden.
    w.Field->OnEnter = [&](TSrchAVLTrvEdit&) {
        calls << QStringLiteral("enter %1").arg(Yeno::HideSelection(*w.Tree));
    };
    w.Field->OnExit = [&](TSrchAVLTrvEdit&) {
        calls << QStringLiteral("exit %1").arg(Yeno::HideSelection(*w.Tree));
    };
    w.Field->setFocus(); // the field is entered when its window first shows
    w.Window.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    QVERIFY(!Yeno::HideSelection(*w.Tree));

    // The selected row's colour at the middle of its text.
    const QColor highlight = w.Tree->palette().color(QPalette::Active, QPalette::Highlight);
    // Samples the painted row four pixels inside its right edge and halfway down. The rectangle is
    // in viewport coordinates, so the viewport is what gets grabbed.
    auto rowColour = [&](const QString& text) {
        const QRect rect = w.Tree->visualItemRect(node(*w.Tree, text));
        const QImage image = w.Tree->viewport()->grab().toImage();
        return image.pixelColor(rect.right() - 4, rect.center().y());
    };

    // "z" alone already fits Herz; "zh" moves the selection on to Lu 1 Zhongfu.
    QTest::keyClicks(w.Field, "zhong");
    QCOMPARE(w.selected(), "Lu 1 Zhongfu");
    QVERIFY(!Yeno::HideSelection(*w.Tree));
    QCOMPARE(rowColour("Lu 1 Zhongfu"), highlight);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QVERIFY(w.Window.grab().save(dir + QStringLiteral("/srchtrvedit-found.png")));

    // Opening the context menu or another window takes the focus for a while: no leaving.
    for (const Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        // Sent directly to the field, so the real focus does not move and only the field's
        // reaction to the reason is tested.
        QApplication::sendEvent(w.Field, &out);
        QVERIFY(!Yeno::HideSelection(*w.Tree));
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(w.Field, &in);
    }

    // An ordinary change of focus counts as leaving, so the tree goes back to hiding its
    // selection.
    other->setFocus();
    QVERIFY(Yeno::HideSelection(*w.Tree));
    QVERIFY(rowColour("Lu 1 Zhongfu") != highlight);
    // One entry each: the popup and window switches above called neither handler, and both
    // handlers ran after the tree had been switched.
    QCOMPARE(calls, QStringList({"enter 0", "exit 1"}));

    // A tree that shows its selection anyway keeps doing so.
    Yeno::SetHideSelection(*w.Tree, false);
    w.Field->setFocus();
    other->setFocus();
    QVERIFY(!Yeno::HideSelection(*w.Tree));
    QCOMPARE(rowColour("Lu 1 Zhongfu"), highlight);
}

QTEST_MAIN(TstSrchTrvEdit)
#include "tst_srchtrvedit.moc"
