#pragma once

#include "platform/dataset.h"
#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "tcm/tcmrecords.h"

#include <array>
#include <memory>

class QLabel;
class QTabBar;
class TTabPages;
class TDataSource;
class TDBMemo;
class TNotiz;
class TFunktionskreisAnzeige;

// What the program knows about one acupuncture point: name, location, the function circles
// it belongs to and the texts function, indication, qualification, explanation of the name
// and needling, and the practice's own note, which the user edits here.
class TfmPunktinformationen : public TDockForm {
    Q_OBJECT
public:
    // The pages of the tab set, by number.
    enum TPage { pgFunktion, pgIndikation, pgQualifikation, pgErlaeuterung, pgNadelung, pgNotiz, PageCount };

    explicit TfmPunktinformationen(QWidget* owner = nullptr);
    ~TfmPunktinformationen() override;

    const QString& Context() const { return FContext; }
    int PunktID() const { return FPunktID; }
    TDBMemo* Name() const { return FName; }
    TDBMemo* Lage() const { return FLage; }
    TDBMemo* Text(int page) const { return FTexts[size_t(page)]; }
    TFunktionskreisAnzeige* pnlFunktionskreise() const { return FKreise; }
    QTabBar* tabsPunktinformationen() const { return FTabs; }
    QWidget* Page(int page) const;
    TDataSet& Texte() { return FTexte; }
    TDataSet& Notiz() { return FNotiz; }

    void SetActiveTab(int tab);
    // Writes a note the user typed; false when it could not be stored (the error was shown
    // and the typed text stays).
    bool SaveNote();

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void openTexte();
    void showKreise();
    void closeNote();
    void applyDisplaySizes();

    QString FContext;
    int FPunktID = 0;
    QStringList FColumns;
    TDataSet FTexte;
    TDataSet FKreiseQuery;
    TDataSet FNotiz;
    std::unique_ptr<TNotiz> FNote;
    TDataSource* FTexteSource = nullptr;
    TDataSource* FNotizSource = nullptr;
    QWidget* FUpper = nullptr;
    TDBMemo* FName = nullptr;
    TDBMemo* FLage = nullptr;
    TFunktionskreisAnzeige* FKreise = nullptr;
    std::array<TDBMemo*, PageCount> FTexts{};
    TTabPages* FPages = nullptr;
    QTabBar* FTabs = nullptr;
};
