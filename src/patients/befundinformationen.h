#pragma once

#include "patients/informationenvorlage.h"

#include <functional>
#include <memory>

class QAction;
class QStackedWidget;
class QTabBar;
class TExpandTreeViewButton;
class TFunktionskreisAnzeige;
class TSymptomTree;
class TTCMDiagnostikList;
class TTreeIndex;

// "Befragung und Diagnose": the consultations held at one appointment of a patient, with the
// findings under their headings, the patient's symptoms and the TCM diagnoses they point to,
// ranked, with the function circles concerned. Docked in the patient file's "&Diagnosen" page.
class TfmBefundinformationen : public TfmInformationenvorlage {
    Q_OBJECT
public:
    enum TTab { tabBefragungen, tabSymptome, tabDiagnostik };

    TfmBefundinformationen(QWidget* owner = nullptr, THostPageControl* dockHost = nullptr,
                           QWidget* controlPanel = nullptr);
    ~TfmBefundinformationen() override;

    static TInformationenKind ConsultationKind();

    TSymptomTree* SymptomTree() const { return trvSymptome; }
    TTreeIndex* SymptomIndex() const { return FIdx.get(); }
    TTCMDiagnostikList* DiagnosisList() const { return lvTCMDiagnostik; }
    TFunktionskreisAnzeige* Funktionskreise() const { return pnlFunktionskreise; }
    TExpandTreeViewButton* ViewButton() const { return tbtnAnsicht; }
    TLinkedButton* CatalogButton() const { return tbtnSymptomKatalog; }
    TLinkedButton* TakeOverButton() const { return tbtnUebernehmen; }
    TLinkedButton* ResearchButton() const { return tbtnRecherche; }
    QAction* ZugehoerigkeitItem() const { return itmSymptomZugehoerigkeit; }
    // What the symptom page tells of a stored list it could not show in full; empty when none.
    QString SymptomNotice() const;
    bool SymptomsLoaded() const { return FSymptomsLoaded; }
    bool DiagnosesLoaded() const { return FDiagnosesLoaded; }

    // The symptom catalog on the consultation's symptoms; on OK they become its list.
    void EditSymptoms();
    // Takes over the symptom list of the patient's latest consultation that has one.
    void TakeOverSymptoms();
    // The IDs of the diagnoses marked in the list, in list order.
    QList<int> MarkedDiagnoses() const;
    // The research command: the patient file takes it over; without it a new point research
    // opens with the marked diagnoses.
    std::function<void(TfmBefundinformationen& sender)> OnLoadRecherche;
    void LoadRecherche();
    // Whether a drag from Source may drop here: another symptom tree's chosen symptom.
    bool AcceptsDragFrom(const QObject* source) const;
    bool DropSymptom(const QObject* source);
    // The assistant carries out a hint (10: choose symptoms).
    void CarryOutHint(int hint);

protected:
    void FormCreate() override;
    int GetAssistanceID(TMessage& message) override;
    void RecordSelected() override;
    void TabActivated(int tab) override;
    void UpdateButtons() override;
    std::function<void(int id)> Printer() const override;
    void ApplySizes() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void reload(bool symptoms, bool diagnoses);
    void loadSymptoms();
    void loadDiagnoses();
    void refreshCircles();
    void openZugehoerigkeit();
    QByteArray currentSymptomList() const;

    TSymptomTree* trvSymptome = nullptr;
    TTCMDiagnostikList* lvTCMDiagnostik = nullptr;
    TFunktionskreisAnzeige* pnlFunktionskreise = nullptr;
    TExpandTreeViewButton* tbtnAnsicht = nullptr;
    TLinkedButton* tbtnSymptomKatalog = nullptr;
    TLinkedButton* tbtnUebernehmen = nullptr;
    TLinkedButton* tbtnRecherche = nullptr;
    QAction* itmSymptomZugehoerigkeit = nullptr;
    QLabel* lblSymptomHinweis = nullptr;
    std::unique_ptr<TTreeIndex> FIdx;
    bool FSymptomsLoaded = false;
    bool FDiagnosesLoaded = false;
};
