#pragma once

// The day, working week and week views: time slots as rows from the day's first hour
// round the clock, one column per day, the appointments as boxes over the grid.

#include "calendar/timerobjects.h"

#include <optional>

class TDVObjects : public TTimerObjects {
    Q_OBJECT
public:
    explicit TDVObjects(TTimerGrid* grid, QObject* owner = nullptr);
    ~TDVObjects() override;

    const TDayLayout& Layout() const { return FLayout; }
    int DayColumns() const { return FLayout.ColumnCount(); }

    void SetDate(const QDate& date) override;
    void AddTermin(const TEinzelterminData& data) override;
    void Arrange() override;
    void CellText(int col, int row, QString& text) const override;
    void ClearData() override;
    void SetupDates() override;
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect) override;
    QDate FirstDate() const override;
    QDate LastDate() const override;
    void MouseMove(Qt::MouseButtons buttons, const QPoint& point) override;
    void Paint(QPainter& painter) override;
    void Resize(const QWidget* panel) override;
    // A left press selects the appointment under the mouse (or none), makes the clicked
    // column's day the view's day and takes the grip for a drag; the release ends the drag.
    void MouseDown(Qt::MouseButton button, const QPoint& point) override;
    void MouseUp(Qt::MouseButton button, const QPoint& point) override;

    TTerminData* SelectedData() const { return FSelectedData; }
    void SetSelectedData(TTerminData* data);
    TMouseActionStates Action() const { return FAction; }
    int ClippedID() const { return FClippedID; }
    bool DataCut() const { return FDataCut; }
    // The appointment in the calendar's clipboard (0: none) and whether it was cut.
    void SetClipped(int id, bool cut);
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool show);

    TTerminData* FindTermin(int id) const { return FLayout.Find(id); }
    // The appointment drawn at a point of the grid's viewport, or none.
    TTerminData* HitData(const QPoint& point);
    void RemoveTermin(int id);
    void RemovePatient(int patientId);
    void SetTeilnehmer(int patientId, const QString& nachname, const QString& vorname);
    void ReplaceTermin(const TEinzelterminData& data, int a, int b);

    // Events: the selection changed; the mouse is over an appointment (its participant)
    // or none (a null text); a drag that changed the appointment ended (the calendar
    // window writes it).
    std::function<void()> OnChange;
    std::function<void(const QString&)> OnHint;
    std::function<void(const TEinzelterminData&)> OnDragged;
    // During OnDragged: the appointment as it was when the drag began.
    const TEinzelterminData& DragStart() const { return FDragStart; }

protected:
    bool Accepts(TTermineStates view) const override;
    void SetupGrid() override;
    void ApplyScale() override;

private:
    TGridMetrics metrics() const;
    // The header of a day column, shorter with each level (0 full .. 3 the day of month).
    QString headerText(int col, int level) const;
    void hover(const QPoint& point);
    void drag(const QPoint& point);
    void drawBox(QPainter& painter, const TTerminData& data, const QRect& rect);
    int pixelLimit() const;

    TDayLayout FLayout;
    TMouseActionStates FAction = maNone;
    TTerminData* FChangedData = nullptr;
    // The dragged appointment as the drag has made it, kept when its copy leaves the view.
    std::optional<TEinzelterminData> FDragValue;
    TEinzelterminData FDragStart;
    TTerminData* FSelectedData = nullptr;
    int FClippedID = 0;
    bool FDataChanged = false;
    bool FDataCut = false;
    bool FShowSelection = true;
    bool FDragging = false;
    int FRowOffSet = 0;
    int FTop = 0;
    int FViewHeight = 0;
    int FHintID = 0;
};
