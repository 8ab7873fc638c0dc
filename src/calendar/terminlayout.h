#pragma once

// The arithmetic of the day and week views, without a widget: slots and rows, the day
// columns with their copies of each appointment, the overlap layout, the pixel
// rectangles, hit testing and the effect of a drag on an appointment's times.

#include "data/records.h"

#include <QRect>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

enum TTermineStates { vsInvalid, vsDaily, vsWorkingWeekly, vsWeekly, vsMonthly };
enum TMouseActionStates { maNone, maLocate, maDiagnosis, maTreatment, maBilling, maSizeBegin, maSizeEnd };

// One appointment as placed in one day column.
struct TTerminData : TEinzelterminData {
    TDateTime Anfang = 0;
    TDateTime Ende = 0;
    int TopRow = 0;
    int BottomRow = 0;
    int Col = 0;
    int SCol = 0;
    int SColCount = 1;
    int SColPeriod = 1;
    // The box as laid out, its visible part, and the copy moved below midnight that
    // appointments before the day's first hour get.
    QRect Rect;
    QRect Clipped;
    bool Visible = false;
    bool Wrapped = false;
    QRect WrappedRect;
    QRect WrappedClipped;
    bool WrappedVisible = false;
};

// The calendar options as the views use them. Values a practice file may hold but the
// grid cannot show are replaced by the defaults.
struct TCalendarOptions {
    int Rhythmus = 4;
    int Tagesanfang = 8;

    static bool ValidRhythmus(int rhythmus);
    // Problem receives a German text naming what was replaced (empty when nothing was).
    static TCalendarOptions Checked(int rhythmus, int tagesanfang, QString* problem = nullptr);
};

// The pixel measures of the grid the rectangles are laid into.
struct TGridMetrics {
    int TimeColumnWidth = 60;
    int ColumnWidth = 60;
    int RowHeight = 18;
    int Top = 36;       // pixel top of the first slot row
    int ViewTop = 36;   // pixel position of the day's first hour after scrolling
    int ViewHeight = 0; // pixel height of 24 hours
    int GridHeight = 0; // the grid's client height
};

class TDayLayout {
public:
    using TColumn = std::vector<std::unique_ptr<TTerminData>>;
    static constexpr int FixedRows = 2;

    explicit TDayLayout(TCalendarOptions options = {});

    const TCalendarOptions& Options() const { return FOptions; }
    void SetOptions(TCalendarOptions options) { FOptions = options; }
    int SlotsPerDay() const { return 24 * FOptions.Rhythmus; }
    double SlotLength() const { return 1.0 / SlotsPerDay(); }

    int TimeToRow(TDateTime t) const;
    TDateTime RowToTime(int row) const;
    std::pair<int, int> RowsOf(TDateTime begin, TDateTime end) const;
    std::pair<int, int> ColumnsOf(const TEinzelterminData& data) const;
    int GridRowToSlot(int row) const;
    // The grid row showing Slot (from midnight).
    int SlotToGridRow(int slot) const;

    // Day columns 1 .. Count, column c showing FirstDate + c - 1; drops all copies.
    void SetColumns(TDateTime firstDate, int count);
    int ColumnCount() const { return int(FColumns.size()); }
    TDateTime FirstDate() const { return FFirstDate; }
    TDateTime LastDate() const { return FFirstDate + ColumnCount() - 1; }
    TDateTime ColumnDate(int col) const { return FFirstDate + col - 1; }
    const TColumn& Column(int col) const { return FColumns[std::size_t(col - 1)]; }

    void AddTermin(const TEinzelterminData& data);
    void Arrange();
    void ArrangeColumn(int col);
    void Clear();

    TTerminData* Find(int id) const;
    TTerminData* FindInColumn(int id, int col) const;
    void Remove(int id);
    void RemovePatient(int patientId);
    void SetTeilnehmer(int patientId, const QString& teilnehmer);
    // Replaces the copies of Data's id in columns A .. B (clipped to the shown columns).
    void Replace(const TEinzelterminData& data, int a, int b);

    void LayoutRects(const TGridMetrics& metrics);
    TTerminData* HitTest(const QPoint& point) const;

    // The effect of one drag step on Data (the appointment's own fields): the mouse is
    // over Slot (from midnight) in day column Col. RowOffSet is the slot distance from
    // the grabbed point to the appointment's begin. Returns true when Data changed.
    bool Drag(TEinzelterminData& data, TMouseActionStates action, int draggedCol, int col, int slot,
              int rowOffSet) const;
    // Puts the copies of Data in the shown columns again and re-arranges the columns it
    // leaves and enters.
    // Returns its copy in column PreferredCol, else its first shown copy, else null.
    TTerminData* Refresh(const TEinzelterminData& data, int preferredCol);

private:
    std::unique_ptr<TTerminData> copyFor(const TEinzelterminData& data, int col) const;
    void layoutOne(TTerminData& item, const TGridMetrics& m) const;

    TCalendarOptions FOptions;
    TDateTime FFirstDate = 0;
    std::vector<TColumn> FColumns;
};
