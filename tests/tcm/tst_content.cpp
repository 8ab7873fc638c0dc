// The reference content the program ships, read back from the built data folder: the
// sizes of the three catalogs and a few facts a practitioner would check first.

#include "builtdata.h"

#include <QSqlQuery>
#include <QTest>

namespace {

int scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("query failed: %s", qPrintable(sql));
    return q.value(0).toInt();
}

QString text(const QSqlDatabase& db, const QString& sql, const QVariant& id)
{
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

} // namespace

class TstContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FPractice = OpenBuiltData(QStringLiteral("content-practice"), QStringLiteral("YenoData.mdb"));
        FLanguage = OpenBuiltData(QStringLiteral("content-language"), QStringLiteral("Deutsch/YenoLng.mdb"));
    }

    void catalogSizes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("minimum");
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
        const int count = scalar(FPractice, sql);
        QVERIFY2(count >= minimum, qPrintable(QStringLiteral("%1 < %2").arg(count).arg(minimum)));
    }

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
            const QStringList ids = pairs.value(2).toString().split(u'\r', Qt::SkipEmptyParts);
            QVERIFY2(ids.contains(pairs.value(1).toString()),
                     qPrintable(QStringLiteral("symptom %1").arg(pairs.value(0).toInt())));
            ++count;
        }
        QSqlQuery lists(FPractice);
        QVERIFY(lists.exec(
            QStringLiteral("SELECT TCMIDList FROM Symptomgliederung WHERE TCMIDList IS NOT NULL")));
        int listed = 0;
        while (lists.next())
            listed += int(lists.value(0).toString().count(u'\r'));
        QCOMPARE(listed, count);
    }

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

private:
    QSqlDatabase FPractice;
    QSqlDatabase FLanguage;
};

QTEST_GUILESS_MAIN(TstContent)
#include "tst_content.moc"
