#pragma once

#include "foundation/varavltree.h"
#include "shell/dockform.h"

#include <QDate>
#include <QFont>

class QAction;
class QMenu;
class QTableWidget;
class QTreeWidgetItem;

// One symptom row of the progression: the symptom's node in the catalog and its row.
struct TRowData {
    TRowData(QTreeWidgetItem* node, int row) : Node(node), Row(row) {}
    QTreeWidgetItem* Node;
    int Row;
};

// Which symptoms were recorded at which consultation of the chosen patient: a row per
// symptom, a column per consultation headed by its date, a mark where the consultation
// holds the symptom. Docked on the "&Diagnosen" page of the patient file.
class TfmSymptomverlauf : public TDockForm {
    Q_OBJECT
public:
    explicit TfmSymptomverlauf(QWidget* owner = nullptr);
    TfmSymptomverlauf(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel);
    ~TfmSymptomverlauf() override;

    int PatientenID() const { return FPatientenID; }
    QTableWidget* Grid() const { return sgSymptomverlauf; }
    // The text of a cell as the grid holds it (column, row).
    QString Cell(int column, int row) const;
    // The date of a consultation column (from 1).
    QDate ColumnDate(int column) const;
    // The symptom of a row (from 1); 0 for none.
    int RowSymptomID(int row) const;
    QAction* DiagnostikItem() const { return itmTCMDiagnostik; }

    // Reads the patient's consultations anew.
    void Rebuild();
    // Prepares the pop-up menu for the cell at a position of the grid's viewport.
    void PrepareMenu(const QPoint& pos);
    // Opens the TCM diagnostics for the symptom of the row under the menu.
    void OpenDiagnostik();

    void UpdateCaption() override;

protected:
    void DoNotify(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void RecordInserted(TMessage& message) override { RecordChanged(message); }
    void RecordChanged(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void clear();
    void layOut();
    void createHeaderFont();
    int appointmentPatient(int einzelterminId) const;

    QTableWidget* sgSymptomverlauf;
    QMenu* popmnuSymptomverlauf;
    QAction* itmTCMDiagnostik;
    int FPatientenID = 0;
    int FSymptomID = 0;
    TVarAVLTree FIdx;     // appointments with a column
    TVarAVLTree FGridIdx; // symptom id to its row's TRowData
    QFont FFixedFont;
};
