/*
 * Runs the image lookup through a real database source, first with the patients' sex alone and
 * then with billed positions added. Both rounds use the same source and image module, so rows
 * inserted after wiring must show up in the next lookup.
 */
#include "sharedqueriesfixture.h"
#include "shell/bildermodule.h"
#include "shell/patientimagesource.h"

#include <QTest>

// The patient pictures from the practice database: sex and billed positions.
class TstPatientImageSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesFollowTheDatabase();
};

void TstPatientImageSource::picturesFollowTheDatabase()
{
    // Destruction runs in reverse: the image module goes before the source it points to, and the
    // source before the module it was built on.
    ConnectedModule db;
    TDatabasePatientImageSource source(*db.Module);
    TBilderModule images(nullptr, db.Folder.SettingsFile());
    images.SetPatientImageSource(&source);
    db.Practice({"INSERT INTO Patienten (PatientenID, Nachname, Geschlecht) VALUES (1, 'Ohne', NULL)",
                 "INSERT INTO Patienten (PatientenID, Nachname, Geschlecht) VALUES (2, 'Frau', 1)",
                 "INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (5, 2)"});
    QCOMPARE(images.PatientImageIndex(-1, 1, 4), 2);
    QCOMPARE(images.PatientImageIndex(-1, 2, 4), 4);
    QCOMPARE(images.PatientImageIndex(5, 5, 3), 5);
    db.Practice({"INSERT INTO Rechnungspositionen (PatientenID, Betrag) VALUES (1, 10)",
                 "INSERT INTO Rechnungspositionen (EinzelterminID, Betrag) VALUES (5, 10)"});
    // The same call gave 2 before patient 1 had a billed position.
    QCOMPARE(images.PatientImageIndex(-1, 1, 4), 18);
    QCOMPARE(images.PatientImageIndex(5, 5, 3), 14);
}

QTEST_MAIN(TstPatientImageSource)
#include "tst_patientimagesource.moc"
