#pragma once

// The view objects of the calendar: while a view is active, one of them owns the grid's
// drawing and mouse handling. They never touch the database; the calendar window hands
// them the appointments.

#include "calendar/terminlayout.h"
#include "calendar/timergrid.h"

#include <QDate>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>

class QPainter;

class TTimerObjects : public QObject {
    Q_OBJECT
public:
    enum TGlyph { glBilling, glTreatment, glConsultation };

    explicit TTimerObjects(TTimerGrid* grid, QObject* owner = nullptr);
    ~TTimerObjects() override;

    TTimerGrid* TimerGrid() const { return FTimerGrid; }
    QDate Date() const { return FDate; }
    TTermineStates View() const { return FView; }
    // Switches the view: detaches whatever view drew the grid, clears the old data and,
    // for a kind this object shows, sets the grid up and takes it over.
    void SetView(TTermineStates view);

    // The calendar options in use; read from the main window's values when the view is
    // set up unless fixed here (a value the grid cannot show falls back to its default
    // and is reported once).
    TCalendarOptions Options() const { return FOptions; }
    void SetOptions(int rhythmus, int tagesanfang);

    virtual void SetDate(const QDate& date);
    virtual void AddTermin(const TEinzelterminData& data);
    virtual void Arrange();
    virtual void CellText(int col, int row, QString& text) const;
    virtual void ClearData();
    virtual void SetupDates();
    virtual void DrawCell(QPainter& painter, int col, int row, const QRect& rect);
    virtual QDate FirstDate() const;
    virtual QDate LastDate() const;
    virtual void MouseMove(Qt::MouseButtons buttons, const QPoint& point);
    virtual void Paint(QPainter& painter);
    virtual void Resize(const QWidget* panel);
    virtual void MouseDown(Qt::MouseButton, const QPoint&) {}
    virtual void MouseUp(Qt::MouseButton, const QPoint&) {}

    const QPixmap& Glyph(TGlyph glyph) const { return FGlyphs[glyph]; }

    // The display size's magnification the grid is laid out for (1 at "Klein"): row heights,
    // the time column and the fonts grow with it. Read from the image module when the view is
    // set up; a change while a view is shown lays it out anew.
    double Scale() const { return FScale; }
    void SetScale(double scale);

    // Where a wrong calendar option is reported (the message box unless replaced).
    static void SetProblemReporter(std::function<void(const QString&)> reporter);

protected:
    virtual bool Accepts(TTermineStates view) const;
    virtual void SetupGrid();
    void Attach();
    void Detach();
    void ReadOptions();
    void ReadScale();
    // Applies FScale to the rows, columns and fixed measures of the grid set up by SetupGrid.
    virtual void ApplyScale() {}
    int Scaled(int pixels) const;
    QFont ScaledFont(const QString& family, int points, bool bold) const;

    QDate FDate;
    std::array<QPixmap, 3> FGlyphs;
    QPointer<TTimerGrid> FTimerGrid;
    TTermineStates FView = vsInvalid;
    TCalendarOptions FOptions;
    bool FOptionsFixed = false;
    double FScale = 1.0;
};
