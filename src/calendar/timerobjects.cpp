/*
 * Switches the calendar grid between view objects and supplies what those share: options, scale,
 * fonts and glyphs. SetView takes the old handlers off the grid, clears the data and, unless the
 * new view is vsInvalid, calls SetupGrid and then Attach, which routes drawing, mouse and
 * display-size callbacks to this object's methods. The grid's AttachedView records who holds the
 * handlers. Many of the virtual operations throw ETimerObjectsError here, so a derived class must
 * override those that the grid or the window will call.
 */
#include "calendar/timerobjects.h"

#include "calendar/timerobjectserror.h"
#include "output/messagedialog.h"
#include "platformwidgets/imagelist.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

std::function<void(const QString&)>& problemReporter()
{
    // One reporter serves all view objects. It starts as the message box, and SetProblemReporter
    // replaces it through the returned reference.
    static std::function<void(const QString&)> reporter = [](const QString& text) {
        MessageDialog(text, TMsgDlgType::mtWarning, Btn(TMsgDlgBtn::mbOK));
    };
    return reporter;
}

} // namespace

TTimerObjects::TTimerObjects(TTimerGrid* grid, QObject* owner) : QObject(owner), FTimerGrid(grid)
{
    // The glyphs are always the small pictures, whatever size the rest of the program shows.
    if (TBilderModule* images = TBilderModule::Instance()) {
        // Without an image module or a Misc list the glyphs stay null pixmaps.
        if (TImageList* misc = images->Images(TImageCategory::Misc, dn16x16)) {
            FGlyphs[glBilling] = misc->Pixmap(3);
            FGlyphs[glTreatment] = misc->Pixmap(4);
            FGlyphs[glConsultation] = misc->Pixmap(5);
        }
    }
}

TTimerObjects::~TTimerObjects()
{
    // A grid destroyed first reads as null through the QPointer. A view that no longer holds the
    // grid must not call Detach, or it would strip its successor's handlers.
    if (FTimerGrid && FTimerGrid->AttachedView == this)
        Detach();
}

void TTimerObjects::SetProblemReporter(std::function<void(const QString&)> reporter)
{
    problemReporter() = std::move(reporter);
}

void TTimerObjects::SetOptions(int rhythmus, int tagesanfang)
{
    // From here on ReadOptions returns early, so the main window's values no longer replace these.
    FOptionsFixed = true;
    QString problem;
    FOptions = TCalendarOptions::Checked(rhythmus, tagesanfang, &problem);
    if (!problem.isEmpty() && problemReporter())
        problemReporter()(problem);
}

void TTimerObjects::ReadScale()
{
    // A magnification of 0.5 counts as 1.0 and one of 5.0 as 4.0; without an image module FScale
    // keeps its value.
    if (const TBilderModule* images = TBilderModule::Instance())
        FScale = std::clamp(images->Magnification(), 1.0, 4.0);
}

void TTimerObjects::ReadOptions()
{
    if (FOptionsFixed)
        return;
    TfmAnwendung* main = TfmAnwendung::Instance();
    QString problem;
    FOptions = TCalendarOptions::Checked(main ? main->Rhythmus : 4, main ? main->Tagesanfang : 8, &problem);
    // Every set-up reads the options again; the same wrong value is reported only once.
    static QSet<QString> reported;
    if (!problem.isEmpty() && !reported.contains(problem)) {
        // Recorded before reporting, so a reporter that leads back here does not repeat the
        // message.
        reported.insert(problem);
        if (problemReporter())
            problemReporter()(problem);
    }
}

void TTimerObjects::SetView(TTermineStates view)
{
    // A derived class must accept vsInvalid too, or its view cannot be switched off.
    if (view == FView || !Accepts(view) || !FTimerGrid)
        return;
    Detach();
    ClearData();
    FView = view;
    if (view != vsInvalid) {
        // FView is already set, so SetupGrid can tell which kind to build; the handlers follow
        // only when the grid is ready for them.
        SetupGrid();
        Attach();
    }
    FTimerGrid->viewport()->update();
}

void TTimerObjects::SetScale(double scale)
{
    scale = std::clamp(scale, 1.0, 4.0);
    if (std::abs(scale - FScale) < 1e-9)
        return;
    FScale = scale;
    if (FView != vsInvalid && FTimerGrid) {
        // New row and column sizes come first, because Resize then fits the panel to them.
        ApplyScale();
        if (QWidget* panel = FTimerGrid->parentWidget())
            Resize(panel);
        FTimerGrid->viewport()->update();
    }
}

int TTimerObjects::Scaled(int pixels) const
{
    // Rounds to the nearest pixel, halves upwards for positive sizes: 15 at scale 1.5 is 22.5 and
    // gives 23.
    return int(std::lround(pixels * FScale));
}

QFont TTimerObjects::ScaledFont(const QString& family, int points, bool bold) const
{
    QFont f(family);
    f.setPointSizeF(points * FScale);
    f.setBold(bold);
    return f;
}

void TTimerObjects::Attach()
{
    // The handlers capture a bare this, so they must be gone before the object is; the destructor
    // sees to that.
    FTimerGrid->AttachedView = this;
    FTimerGrid->OnDrawCell = [this](QPainter& p, int col, int row, const QRect& r) {
        DrawCell(p, col, row, r);
    };
    FTimerGrid->OnPaint = [this](QPainter& p) { Paint(p); };
    FTimerGrid->OnMouseMove = [this](Qt::MouseButtons b, const QPoint& pt) { MouseMove(b, pt); };
    FTimerGrid->OnMouseDown = [this](Qt::MouseButton b, const QPoint& pt) { MouseDown(b, pt); };
    FTimerGrid->OnMouseUp = [this](Qt::MouseButton b, const QPoint& pt) { MouseUp(b, pt); };
    FTimerGrid->OnDisplaySize = [this](double magnification) { SetScale(magnification); };
}

void TTimerObjects::Detach()
{
    // Whichever view drew the grid lets it go.
    FTimerGrid->OnDrawCell = nullptr;
    FTimerGrid->OnPaint = nullptr;
    FTimerGrid->OnMouseMove = nullptr;
    FTimerGrid->OnMouseDown = nullptr;
    FTimerGrid->OnMouseUp = nullptr;
    FTimerGrid->OnDisplaySize = nullptr;
    FTimerGrid->AttachedView = nullptr;
    // A cursor shape set on the grid must not outlast the view that chose it.
    FTimerGrid->unsetCursor();
}

void TTimerObjects::SetDate(const QDate& date)
{
    if (date != FDate)
        FDate = date;
}

bool TTimerObjects::Accepts(TTermineStates) const
{
    return false;
}

// This and the throwing methods below are not pure virtual: a missing override shows only when it
// is called.
void TTimerObjects::SetupGrid()
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::AddTermin(const TEinzelterminData&)
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::Arrange()
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::CellText(int, int, QString&) const
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::ClearData()
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::SetupDates()
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::DrawCell(QPainter&, int, int, const QRect&)
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

QDate TTimerObjects::FirstDate() const
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

QDate TTimerObjects::LastDate() const
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::MouseMove(Qt::MouseButtons, const QPoint&)
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::Paint(QPainter&)
{
    throw ETimerObjectsError::CreateMissingCall(this);
}

void TTimerObjects::Resize(const QWidget*)
{
    throw ETimerObjectsError::CreateMissingCall(this);
}
