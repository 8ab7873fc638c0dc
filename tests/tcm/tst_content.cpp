// The reference content the program ships, read back from the built data folder: the
// sizes of the three catalogs and a few facts a practitioner would check first.

#include "builtdata.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <utility>

namespace {

// Returns the first column of the first row as a number. A failed query or an empty result ends
// the whole run through qFatal, so a misspelt table name cannot pass for a count of 0. A NULL in
// that column still reads as 0.
int scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("query failed: %s", qPrintable(sql));
    return q.value(0).toInt();
}

// Binds id to the single placeholder in sql and returns the first column of the first row. A
// failed query and a missing row both give an empty string, so callers compare with text that is
// not empty, which turns either case into a failed check.
QString text(const QSqlDatabase& db, const QString& sql, const QVariant& id)
{
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

// The point codes of the points contraindicated in pregnancy, as the content lists them.
QStringList PregnancyPoints()
{
    // The directory macro has to expand to a string literal, because the path is formed by joining
    // adjacent literals at compile time.
    QFile file(QStringLiteral(YENO_CONTENT_DIR "/safety/pregnancy-points.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the list of points contraindicated in pregnancy");
    QStringList codes;
    bool header = true;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The # is looked for at the very start of the line, while a line of nothing but blanks
        // counts as empty. Neither kind uses up the header flag, so comments may stand above the
        // column titles.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // The exchange hands back the old flag and clears it, so the first remaining line is
        // dropped as the column titles and later ones are read. The code is the second
        // tab-separated field: a line of "x", tab, "Mi 6" yields "Mi 6". A line without a tab
        // yields an empty code, and trimming removes a CR left by Windows line ends.
        if (!std::exchange(header, false))
            codes.append(QString::fromUtf8(line.split('\t').value(1)).trimmed());
    }
    return codes;
}

} // namespace

// The tests share two connections that initTestCase opens before the first of them runs. They send
// nothing but SELECT statements, so no test depends on what another one did.
class TstContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FPractice = OpenBuiltData(QStringLiteral("content-practice"), QStringLiteral("YenoData.mdb"));
        FLanguage = OpenBuiltData(QStringLiteral("content-language"), QStringLiteral("Deutsch/YenoLng.mdb"));
    }

    // Each row pairs a counting query with the lowest count accepted, and Qt Test runs
    // catalogSizes once per row.
    void catalogSizes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("minimum");
        // The range 21 to 381 holds 381 - 21 + 1 = 361 IDs. With one row per ID, the minimum of
        // 361 therefore demands that no number in the range is absent.
        QTest::newRow("meridian points")
            << "SELECT COUNT(*) FROM Akupunkturpunkte WHERE Punkt = 1 AND PunktID BETWEEN 21 AND 381" << 361;
        QTest::newRow("extra points")
            << "SELECT COUNT(*) FROM Akupunkturpunkte WHERE Punkt = 1 AND PunktID >= 382" << 40;
        QTest::newRow("diagnoses") << "SELECT COUNT(*) FROM TCMBegriffsgliederung WHERE TCMBegriff = 1"
                                   << 120;
        QTest::newRow("symptoms") << "SELECT COUNT(*) FROM Symptomgliederung WHERE Symptom = 1" << 500;
        QTest::newRow("western findings") << "SELECT COUNT(*) FROM Symptomgliederung WHERE Westlich = 1" << 1;
        QTest::newRow("root and branch relations") << "SELECT COUNT(*) FROM TCMBegriffsrelationen" << 1;
        QTest::newRow("charts") << "SELECT COUNT(*) FROM Akupunkturtafeln" << 7;
    }

    void catalogSizes()
    {
        QFETCH(QString, sql);
        QFETCH(int, minimum);
        // A count above the minimum passes, so added content needs no change here, while lost rows
        // show up with both numbers in the message.
        const int count = scalar(FPractice, sql);
        QVERIFY2(count >= minimum, qPrintable(QStringLiteral("%1 < %2").arg(count).arg(minimum)));
    }

    // The query returns the offending diagnoses, so an empty result is the success. The LEFT JOIN
    // keeps a diagnosis that has no symptom, and COUNT over the joined column gives it 0. An inner
    // join would drop that row and hide the worst case.
    void everyDiagnosisIsNamedByFourSymptoms()
    {
        QSqlQuery q(FPractice);
        QVERIFY(q.exec(QStringLiteral(
            "SELECT g.TCMBegriffsgliederungsID, COUNT(s.SymptomID) FROM TCMBegriffsgliederung g "
            "LEFT JOIN SymptomTCMBegriffe s ON s.TCMBegriffsID = g.TCMBegriffsgliederungsID "
            "WHERE g.TCMBegriff = 1 GROUP BY g.TCMBegriffsgliederungsID HAVING COUNT(s.SymptomID) < 4")));
        QVERIFY2(
            !q.next(),
            qPrintable(QStringLiteral("diagnosis %1 is named by too few symptoms").arg(q.value(0).toInt())));
    }

    void symptomListsAgreeWithThePairs()
    {
        // Every pair of the table appears in the symptom's own ID list, and the lists hold
        // no more IDs than the table has pairs.
        QSqlQuery pairs(FPractice);
        QVERIFY(pairs.exec(
            QStringLiteral("SELECT s.SymptomID, s.TCMBegriffsID, g.TCMIDList FROM SymptomTCMBegriffe s "
                           "JOIN Symptomgliederung g ON g.SymptomgliederungsID = s.SymptomID")));
        int count = 0;
        while (pairs.next()) {
            // IDs are compared as whole pieces, so 12 is not found in a list that holds only 112.
            // The empty piece behind the final CR is skipped.
            const QStringList ids = pairs.value(2).toString().split(u'\r', Qt::SkipEmptyParts);
            QVERIFY2(ids.contains(pairs.value(1).toString()),
                     qPrintable(QStringLiteral("symptom %1").arg(pairs.value(0).toInt())));
            ++count;
        }
        QSqlQuery lists(FPractice);
        QVERIFY(lists.exec(
            QStringLiteral("SELECT TCMIDList FROM Symptomgliederung WHERE TCMIDList IS NOT NULL")));
        // Each ID in a list is closed by a CR, so counting CRs counts IDs. Pairs (5, 12) and (5,
        // 40) give a count of 2, and the list of symptom 5, "12" CR "40" CR, adds 2. An ID without
        // its pair would raise only this side.
        int listed = 0;
        while (lists.next())
            listed += int(lists.value(0).toString().count(u'\r'));
        QCOMPARE(listed, count);
    }

    // Finds a point and a diagnosis by their German texts in the language file, then uses the IDs
    // for the other facts. The same diagnosis ID is valid in the practice file, which holds the
    // tree and the links to symptoms.
    void knownFacts()
    {
        const int di4 = scalar(FLanguage, QStringLiteral("SELECT PunktID FROM Akupunkturpunktangaben "
                                                         "WHERE Kodierung = 'Di 4'"));
        QVERIFY(di4 > 0);
        QVERIFY(
            text(FLanguage, QStringLiteral("SELECT Name FROM Akupunkturpunktangaben WHERE PunktID = ?"), di4)
                .startsWith(QStringLiteral("Hegu")));
        QVERIFY(text(FLanguage,
                     QStringLiteral("SELECT Qualifikation FROM Akupunkturpunktangaben WHERE PunktID = ?"),
                     di4)
                    .contains(QStringLiteral("Yuan")));

        // Liver Qi stagnation hangs under the liver circle and is named by its symptoms.
        QSqlQuery q(FLanguage);
        QVERIFY(q.exec(QStringLiteral("SELECT TCMBegriffsgliederungsID FROM TCMBegriffsgliederungsangaben "
                                      "WHERE Text = 'Leber-Qi-Stagnation'")));
        QVERIFY(q.next());
        const int stagnation = q.value(0).toInt();
        // The parent comes back as text and is turned into a number. A diagnosis absent from the
        // practice file gives an empty text, hence 0, and fails against 39.
        QCOMPARE(text(FPractice,
                      QStringLiteral(
                          "SELECT ParentID FROM TCMBegriffsgliederung WHERE TCMBegriffsgliederungsID = ?"),
                      stagnation)
                     .toInt(),
                 39);
        QSqlQuery named(FPractice);
        named.prepare(QStringLiteral("SELECT COUNT(*) FROM SymptomTCMBegriffe WHERE TCMBegriffsID = ?"));
        named.addBindValue(stagnation);
        QVERIFY(named.exec() && named.next());
        QVERIFY(named.value(0).toInt() >= 4);
    }

    // Names in WHO spelling and locations as the standard describes them.
    void pointTexts_data()
    {
        // The second column names a database column, and the third is a passage that its value
        // must contain, not the whole value.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // The dash at the end belongs to the check: it fixes where the name stops, so a longer
        // spelling that merely begins the same way does not pass.
        QTest::newRow("Bl 2 name") << "Bl 2"
                                   << "Name"
                                   << "Cuanzhu (auch Zanzhu) – ";
        QTest::newRow("Bl 4 name") << "Bl 4"
                                   << "Name"
                                   << "Qucha – ";
        QTest::newRow("Bl 43 name") << "Bl 43"
                                    << "Name"
                                    << "Gaohuang – ";
        QTest::newRow("Bl 61 name") << "Bl 61"
                                    << "Name"
                                    << "Pucan (auch Pushen) – ";
        QTest::newRow("KG 17 name") << "KG 17"
                                    << "Name"
                                    << "Danzhong (auch Shanzhong) – ";
        QTest::newRow("Le 12 at the upper border of the symphysis")
            << "Le 12"
            << "Lage"
            << "auf Höhe des Oberrandes der Symphyse (Höhe von KG 2), 2,5 Cun lateral";
        // This row and the next differ in one word, lateral for Gb 41 and medial for Gb 42, so
        // exchanged descriptions would fail both.
        QTest::newRow("Gb 41 by the extensor tendon to the 5th toe")
            << "Gb 41"
            << "Lage"
            << "lateral der Sehne des M. extensor digitorum longus zur 5. Zehe";
        QTest::newRow("Gb 42 by the extensor tendon to the 5th toe")
            << "Gb 42"
            << "Lage"
            << "medial der Sehne des M. extensor digitorum longus zur 5. Zehe";
        QTest::newRow("Bl 63 below the cuboid") << "Bl 63"
                                                << "Lage"
                                                << "hinter der Tuberositas des 5. Mittelfußknochens, in der "
                                                   "Vertiefung unterhalb des Os cuboideum";
        QTest::newRow("Di 13 spares the radial nerve") << "Di 13"
                                                       << "Nadelung"
                                                       << "N. radialis";
        QTest::newRow("KG 5 caution") << "KG 5"
                                      << "Nadelung"
                                      << "Vorsicht in der Schwangerschaft";
        QTest::newRow("KS 8 horary") << "KS 8"
                                     << "Qualifikation"
                                     << "Horarpunkt";
        QTest::newRow("Le 1 horary") << "Le 1"
                                     << "Qualifikation"
                                     << "Horarpunkt";
        QTest::newRow("Bl 40 lower He") << "Bl 40"
                                        << "Qualifikation"
                                        << "unterer He-Meer-Punkt der Blase";
        QTest::newRow("Bl 11 sea of blood") << "Bl 11"
                                            << "Qualifikation"
                                            << "Meeres des Blutes";
    }

    void pointTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // The column name comes from the table above, never from outside.
        const QString value = text(
            FLanguage,
            QStringLiteral("SELECT %1 FROM Akupunkturpunktangaben WHERE Kodierung = ?").arg(column), code);
        QVERIFY2(value.contains(expected), qPrintable(value));
    }

    // A woman who is pregnant and nauseous leads the ranking to diagnoses whose point combination
    // may hold points that must not be needled then: each such diagnosis says so.
    void pregnancyWarningsFromAPregnancySymptom()
    {
        const QStringList forbidden = PregnancyPoints();
        // Two known members show that the list was read from the right column. With an empty or
        // misread list the loop below would skip the points without checking them.
        QVERIFY(forbidden.contains(QStringLiteral("Mi 6")));
        QVERIFY(forbidden.contains(QStringLiteral("Di 4")));
        QSqlQuery symptom(FLanguage);
        QVERIFY(symptom.exec(QStringLiteral("SELECT SymptomgliederungsID FROM Symptomgliederungsangaben "
                                            "WHERE Text = 'Übelkeit in der Schwangerschaft'")));
        QVERIFY(symptom.next());
        QSqlQuery q(FPractice);
        // Gives one row for each treatment point of each diagnosis that the symptom names, so a
        // diagnosis with six points comes up six times and is checked for each forbidden one.
        q.prepare(QStringLiteral("SELECT s.TCMBegriffsID, b.PunktID FROM SymptomTCMBegriffe s "
                                 "JOIN TCMBegriffsbehandlungspunkte b ON b.TCMBegriffsID = s.TCMBegriffsID "
                                 "WHERE s.SymptomID = ?"));
        q.addBindValue(symptom.value(0));
        QVERIFY(q.exec());
        int warnings = 0;
        while (q.next()) {
            // The practice file knows the point by its ID, the list of forbidden points by its
            // code; the language file translates between the two.
            const QString code = text(
                FLanguage, QStringLiteral("SELECT Kodierung FROM Akupunkturpunktangaben WHERE PunktID = ?"),
                q.value(1));
            if (!forbidden.contains(code))
                continue;
            const QString hints =
                text(FLanguage,
                     QStringLiteral("SELECT Therapiehinweise FROM TCMBegriffsgliederungsangaben "
                                    "WHERE TCMBegriffsgliederungsID = ?"),
                     q.value(0));
            // The general phrase alone is not enough: the hint also has to name the very point
            // that the combination holds.
            QVERIFY2(hints.contains(QStringLiteral("In der Schwangerschaft")) && hints.contains(code),
                     qPrintable(QStringLiteral("%1 holds %2: %3").arg(q.value(0).toString(), code, hints)));
            ++warnings;
        }
        // Without this, a symptom linked to no forbidden point would pass with nothing compared.
        QVERIFY(warnings > 0);
        // Spleen-Qi deficiency, reached from that symptom, holds Mi 6.
        QVERIFY(
            text(FLanguage,
                 QStringLiteral("SELECT Therapiehinweise FROM TCMBegriffsgliederungsangaben WHERE Text = ?"),
                 QStringLiteral("Milz-Qi-Mangel"))
                .contains(QStringLiteral("In der Schwangerschaft Mi 6 nicht verwenden")));
    }

private:
    // Holds the trees, catalog flags and links between IDs.
    QSqlDatabase FPractice;
    // Holds the German texts that belong to the same IDs.
    QSqlDatabase FLanguage;
};

// Runs on a core application without a window system, which suffices for SQL and file access.
QTEST_GUILESS_MAIN(TstContent)
#include "tst_content.moc"
