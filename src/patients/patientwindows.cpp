#include "patients/patientwindows.h"

#include "patients/befundinformationen.h"
#include "patients/patientenvorlage.h"
#include "shell/formregistry.h"

#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Until the patient file with its appointment tree exists, its patient commands open the patient
// tree with the master data and the consultations of the chosen patient's latest consultation
// appointment.
class TfmPatientenBefragungen : public TfmPatientenvorlage {
public:
    using TfmPatientenvorlage::TfmPatientenvorlage;

    void ChoosePatient() override
    {
        TfmPatientenvorlage::ChoosePatient();
        if (!FBefunde || PatientenID() <= 0)
            return;
        QSqlQuery query(Database());
        query.prepare(
            QStringLiteral("SELECT EinzelterminID FROM Einzeltermine WHERE PatientenID=? AND "
                           "(Flag & 1)=1 ORDER BY BeginnDatum DESC, BeginnUhrzeit DESC, EinzelterminID "
                           "DESC LIMIT 1"));
        query.addBindValue(PatientenID());
        const int termin = query.exec() && query.next() ? query.value(0).toInt() : 0;
        Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkConsultationAppointment, fcShowRecord), termin);
    }

protected:
    void FormCreate() override
    {
        TfmPatientenvorlage::FormCreate();
        auto* page = new QWidget(pgcSeiten);
        page->setObjectName(QStringLiteral("tsDiagnosen"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* dock = new THostPageControl(page);
        dock->setObjectName(QStringLiteral("Diagnosen"));
        layout->addWidget(dock);
        pgcSeiten->addTab(page, QStringLiteral("&Diagnosen"));
        FBefunde = CreateForm<TfmBefundinformationen>(this, dock, pnlPatienten);
        if (PatientenID() > 0)
            SelectPatient(PatientenID(), true);
    }

private:
    QPointer<TfmBefundinformationen> FBefunde;
};

} // namespace

namespace Yeno {

void RegisterPatientWindows()
{
    FormRegistry::WindowClasses().Register(
        wcPatienten, [](QWidget* parent) -> QWidget* { return CreateForm<TfmPatientenBefragungen>(parent); });
}

} // namespace Yeno
