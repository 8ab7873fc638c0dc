/*
 * Tries TDataSetFilter on its own: a data row gives either a filter text that is parsed and run
 * against three in-memory records, or a faulty text whose parsing must throw EDataSetError.
 * Matches gets its field values through a callback, so matchingRows can feed it from plain maps
 * and return the indexes of the accepted records. The expected results are therefore indexes into
 * rows(), and a changed record there shifts the expectations of many cases.
 */
#include "platform/dataerror.h"
#include "platform/datasetfilter.h"

#include <QTest>

// The filter language on its own, over three rows held in memory: Faktor is a number
// field, the others are text (Code holds digits as text).
class TstDataSetFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: matches_data fills the table, then matches runs once for
    // each of its lines.
    void matches_data();
    void matches();
    void malformed_data();
    void malformed();
};

namespace {

// An argument of {} becomes an invalid QVariant, which counts as Null; the third record is built
// that way.
QVariantMap row(const QVariant& name, const QVariant& faktor, const QVariant& code, const QVariant& notiz)
{
    return {{QStringLiteral("Name"), name},
            {QStringLiteral("Faktor"), faktor},
            {QStringLiteral("Code"), code},
            {QStringLiteral("Notiz"), notiz}};
}

const QList<QVariantMap>& rows()
{
    static const QList<QVariantMap> rows{
        row(QStringLiteral("Anna"), 1.5, QStringLiteral("10"), QStringLiteral("it's")),
        row(QStringLiteral("Bert"), 2.3, QStringLiteral("9"), QStringLiteral("x' OR 1=1 --")),
        row({}, {}, {}, {}),
    };
    return rows;
}

QList<int> matchingRows(const TDataSetFilter& filter)
{
    QList<int> matching;
    for (int r = 0; r < rows().size(); ++r) {
        const QVariantMap& row = rows()[r];
        // The second member tells the filter to compare as a number. A name that is not in the map
        // yields an invalid QVariant, so it counts as Null and raises no error here.
        const bool accepted = filter.Matches([&row](const QString& name) {
            return TDataSetFilter::TFieldValue{row.value(name), name == QLatin1String("Faktor")};
        });
        if (accepted)
            matching.append(r);
    }
    return matching;
}

} // namespace

void TstDataSetFilter::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("empty passes all") << "" << QList<int>{0, 1, 2};
    QTest::newRow("blank passes all") << "   " << QList<int>{0, 1, 2};
    QTest::newRow("text") << "Name = 'Anna'" << QList<int>{0};
    QTest::newRow("text is case-sensitive") << "Name = 'anna'" << QList<int>{};
    QTest::newRow("bracketed name") << "[Name] = 'Bert'" << QList<int>{1};
    QTest::newRow("table prefix ignored") << "Personen.Name = 'Bert'" << QList<int>{1};
    // Row 1 is missing because only the keyword ignores case: the lookup of "name" finds no key in
    // the map and gives Null.
    QTest::newRow("keywords in any case") << "Name = 'Anna' or name = 'Bert'" << QList<int>{0};
    QTest::newRow("doubled quote") << "Notiz = 'it''s'" << QList<int>{0};
    QTest::newRow("SQL in a literal is text") << "Notiz = 'x'' OR 1=1 --'" << QList<int>{1};
    QTest::newRow("number field compares as number") << "Faktor > 2" << QList<int>{1};
    QTest::newRow("number given as text") << "Faktor = '2.3'" << QList<int>{1};
    QTest::newRow("negative number") << "Faktor > -1" << QList<int>{0, 1};
    QTest::newRow("at most") << "Faktor <= 1.5" << QList<int>{0};
    QTest::newRow("at least") << "Faktor >= 1.5" << QList<int>{0, 1};
    // As text "10" sorts before "9", so row 0 passes; as numbers 10 < 9 would fail.
    QTest::newRow("text field compares as text") << "Code < '9'" << QList<int>{0};
    QTest::newRow("number literal on a text field") << "Code = 10" << QList<int>{0};
    QTest::newRow("inequality skips Null") << "Faktor <> 1.5" << QList<int>{1};
    QTest::newRow("!= is <>") << "Name != 'Anna'" << QList<int>{1};
    // Unlike SQL, = and <> against NULL test for Null, so row 2 matches.
    QTest::newRow("= NULL") << "Faktor = NULL" << QList<int>{2};
    QTest::newRow("<> NULL") << "Faktor <> NULL" << QList<int>{0, 1};
    QTest::newRow("> NULL is never true") << "Faktor > NULL" << QList<int>{};
    QTest::newRow("IS NULL") << "Name IS NULL" << QList<int>{2};
    QTest::newRow("IS NOT NULL") << "Name is not null" << QList<int>{0, 1};
    // Row 1 passes through Faktor 2.3 > 2 AND Code '9', row 0 through its name alone. With OR
    // binding first, row 0 would drop out, as in the next case.
    QTest::newRow("AND before OR") << "Name = 'Anna' OR Faktor > 2 AND Code = '9'" << QList<int>{0, 1};
    QTest::newRow("brackets first") << "(Name = 'Anna' OR Faktor > 2) AND Code = '9'" << QList<int>{1};
    QTest::newRow("NOT NOT") << "NOT NOT Name = 'Anna'" << QList<int>{0};
    // NOT covers only the IS NULL test. Spread over the whole AND it would let row 1 in as well.
    QTest::newRow("NOT of IS NULL") << "NOT Name IS NULL AND Faktor < 2" << QList<int>{0};
}

void TstDataSetFilter::matches()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, rows);
    const TDataSetFilter parsed(filter);
    QCOMPARE(parsed.Text(), filter);
    QCOMPARE(matchingRows(parsed), rows);
}

void TstDataSetFilter::malformed_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("no literal") << "Name =";
    QTest::newRow("no operator") << "Name 'Anna'";
    QTest::newRow("no field") << "= 'Anna'";
    QTest::newRow("name as literal") << "Name = Anna";
    QTest::newRow("open quote") << "Name = 'Anna";
    QTest::newRow("open bracket") << "(Name = 'Anna'";
    QTest::newRow("stray bracket") << "Name = 'Anna')";
    QTest::newRow("open name bracket") << "[Name = 'Anna'";
    QTest::newRow("==") << "Name == 'Anna'";
    QTest::newRow("=>") << "Faktor => 1";
    QTest::newRow("lone !") << "Name ! 'Anna'";
    QTest::newRow("unknown sign") << "Faktor # 1";
    QTest::newRow("IS without NULL") << "Name IS 'Anna'";
    QTest::newRow("dangling AND") << "Name = 'Anna' AND";
    QTest::newRow("two comparisons unjoined") << "Name = 'Anna' Faktor = 1";
    // The 1 already completes the comparison, so the rest ",5" has to be an error instead of being
    // ignored.
    QTest::newRow("decimal comma") << "Faktor >= 1,5";
}

void TstDataSetFilter::malformed()
{
    QFETCH(QString, filter);
    try {
        TDataSetFilter parsed(filter);
        // Reached only when the constructor threw nothing.
        QFAIL("the filter was accepted");
    } catch (const EDataSetError& error) {
        // The message quotes the expression, so the user sees which filter is wrong.
        QVERIFY2(error.Message().contains(filter), qPrintable(error.Message()));
    }
}

QTEST_MAIN(TstDataSetFilter)
#include "tst_datasetfilter.moc"
