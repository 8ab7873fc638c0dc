#include "shell/bildermodule.h"

#include "platform/components.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/imagelist.h"
#include "shell/displayadaptable.h"
#include "shell/shellsettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

namespace {

struct CategoryInfo {
    TImageCategory category;
    const char* name;
    int count;
};

// In the order of the fields; the counts are those of the rendered pictures.
constexpr CategoryInfo kCategories[TBilderModule::CategoryCount] = {
    {TImageCategory::Application, "Application", 16},
    {TImageCategory::Action, "Action", 28},
    {TImageCategory::View, "View", 18},
    {TImageCategory::ViewState, "ViewState", 4},
    {TImageCategory::Patient, "Patient", 20},
    {TImageCategory::Option, "Option", 2},
    {TImageCategory::Theory, "Theory", 1},
    {TImageCategory::Help, "Help", 1},
    {TImageCategory::Misc, "Misc", 8},
};

// The order in which a list name is matched: "ViewState" contains "View", so it comes first.
constexpr TImageCategory kNameOrder[] = {
    TImageCategory::ViewState, TImageCategory::View,        TImageCategory::Theory,
    TImageCategory::Patient,   TImageCategory::Option,      TImageCategory::Misc,
    TImageCategory::Help,      TImageCategory::Application, TImageCategory::Action,
};

// Images 0, 1 and 2 of the view lists double as overlays 0, 1, 2: the "chosen" mark,
// significance, and both (overlay index 2 × Bedeutung − 1, or 2 × Bedeutung when chosen).
constexpr int kViewOverlays = 3;

constexpr int kDesignButtonWidth = 23;

TBilderModule* gInstance = nullptr;

QString ResourcePath(const QString& category, int size, const QString& name)
{
    return QStringLiteral(":/images/%1/%2/%3.png").arg(category).arg(size).arg(name);
}

QIcon Glyph(const QString& category, int size, const QString& name)
{
    const QImage normal(ResourcePath(category, size, name));
    if (normal.isNull())
        return QIcon();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(
        QPixmap::fromImage(QImage(ResourcePath(category, size, name + QStringLiteral("_disabled")))),
        QIcon::Disabled);
    return icon;
}

// Panels are the plain containers the windows lay their controls on.
bool IsPanel(const QWidget* widget)
{
    return widget && (widget->metaObject() == &QWidget::staticMetaObject ||
                      widget->metaObject() == &QFrame::staticMetaObject);
}

void SetHeight(QWidget* widget, int height)
{
    // Fixed, as for a panel aligned to an edge: a layout must not stretch it again.
    widget->setFixedHeight(height);
}

void SetPointSize(QWidget* widget, int size)
{
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
}

bool IsDataGrid(const QObject* component)
{
    return qobject_cast<const QTableView*>(component) && component->property("yenoDataGrid").toBool();
}

} // namespace

// Outside the anonymous namespace: the macro declares the resource's global initializer.
static void InitResources()
{
    // The pictures live in a static library; this reference also keeps the linker
    // from dropping them.
    static const bool done = [] {
        Q_INIT_RESOURCE(yeno_images);
        return true;
    }();
    Q_UNUSED(done);
}

TBilderModule::TBilderModule(QObject* owner, const QString& settingsFile) : QObject(owner)
{
    setObjectName(QStringLiteral("BilderModule"));
    Yeno::MarkAsOwner(this);
    InitResources();
    // The pictures are decoded when a list is first asked for: most runs use one size only,
    // and decoding every PNG of all three sizes was a large part of the start.
    ReadDimension(settingsFile);
    if (!gInstance)
        gInstance = this;
}

TBilderModule::~TBilderModule()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TBilderModule* TBilderModule::Instance()
{
    return gInstance;
}

int TBilderModule::ScaledNow(int designPixels)
{
    return gInstance ? gInstance->Scaled(designPixels) : designPixels;
}

void TBilderModule::ReadDimension(const QString& settingsFile)
{
    FDimension = dn16x16;
    try {
        TStdRegistry registry = settingsFile.isEmpty() ? TStdRegistry() : TStdRegistry(settingsFile);
        // A value outside 1 to 3 would select a list that does not exist; it is read
        // as 1, the default.
        const int value = Yeno::Settings::Komponenten.Read(registry);
        if (value >= 1 && value <= 3)
            FDimension = TDimension(value - 1);
    } catch (const EFileError&) {
        // An unreadable settings file leaves the small size; the program still starts.
    }
}

TImageList* TBilderModule::Images(TImageCategory category, TDimension dimension) const
{
    const auto c = std::size_t(category);
    const auto d = std::size_t(dimension);
    if (c >= FImages.size() || d >= 3)
        return nullptr;
    TImageList*& list = FImages[c][d];
    if (list)
        return list;
    for (const CategoryInfo& info : kCategories) {
        if (info.category != category)
            continue;
        const QString name = QString::fromLatin1(info.name);
        const int size = PixelSize(dimension);
        // Owned by the module, as if it had been created with it.
        list = new TImageList(QStringLiteral("pngl%1%2x%2").arg(name).arg(size), size, size,
                              const_cast<TBilderModule*>(this));
        for (int i = 0; i < info.count; ++i)
            list->Add(QImage(ResourcePath(name, size, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')))));
        if (category == TImageCategory::View)
            for (int i = 0; i < kViewOverlays; ++i)
                list->SetOverlay(i, i);
    }
    return list;
}

QString TBilderModule::CategoryName(TImageCategory category)
{
    for (const CategoryInfo& info : kCategories)
        if (info.category == category)
            return QString::fromLatin1(info.name);
    return QString();
}

int TBilderModule::CategoryImageCount(TImageCategory category)
{
    for (const CategoryInfo& info : kCategories)
        if (info.category == category)
            return info.count;
    return 0;
}

int TBilderModule::PixelSize(TDimension dimension)
{
    return 16 + 8 * int(dimension);
}

int TBilderModule::ButtonHeight() const
{
    return ApplicationImages()->Height() + 6;
}

int TBilderModule::ButtonWidth() const
{
    return ApplicationImages()->Width() + 7;
}

int TBilderModule::Scaled(int designPixels) const
{
    const long long product = static_cast<long long>(designPixels) * ButtonWidth();
    // Division truncates towards zero, which is already the ceiling for negatives.
    return int(product >= 0 ? (product + kDesignButtonWidth - 1) / kDesignButtonWidth
                            : product / kDesignButtonWidth);
}

TImageList* TBilderModule::ImagesByName(const QString& name) const
{
    for (TImageCategory category : kNameOrder)
        if (name.contains(CategoryName(category)))
            return Images(category);
    return nullptr;
}

// Patient pictures by IDTyp (billed = invoice positions refer to the record):
//   1 consultation: billed 16; else 11 when the low byte of Index is set (it has a
//     description), else 9.
//   2 treatment:    billed 17; else 12 or 10 in the same way.
//   3 appointment:  billed 14; else Index.
//   4 patient:      Index < 0 means "from the record": Geschlecht + 3, Null counting −1
//                   (2 not recorded, 3 male, 4 female); billed 2 → 18, 3 → 13, 4 → 19.
//   others:         Index.
int TBilderModule::PatientImageIndex(int Index, int ID, int IDTyp) const
{
    auto billed = [&] { return FPatientImageSource && FPatientImageSource->References(ID, IDTyp) > 0; };
    switch (IDTyp) {
    case 1:
        return billed() ? 16 : ((Index & 0xFF) != 0 ? 11 : 9);
    case 2:
        return billed() ? 17 : ((Index & 0xFF) != 0 ? 12 : 10);
    case 3:
        return billed() ? 14 : Index;
    case 4: {
        if (Index < 0) {
            const std::optional<int> geschlecht =
                FPatientImageSource ? FPatientImageSource->Geschlecht(ID) : std::optional<int>();
            Index = geschlecht.value_or(-1) + 3;
        }
        if (billed()) {
            switch (Index) {
            case 2:
                return 18;
            case 3:
                return 13;
            case 4:
                return 19;
            default:
                break;
            }
        }
        return Index;
    }
    default:
        return Index;
    }
}

// The walk follows ownership, not the parent chain: a window's components in creation
// order, each before the components it owns, so that a docked window owned by its host
// is adapted with the host. Components of the form framework adapt themselves through
// TDisplayAdaptable; Qt's own controls get the rules below. AfterWindowDisplaySize is
// offered to every adaptable component met, in order, once the whole window is done; only
// host control bars act on it.
void TBilderModule::SetComponents(QObject* winControl, int defaultFontSize) const
{
    if (!winControl)
        return;
    QList<TDisplayAdaptable*> adaptables;
    Visit(winControl, true, Scaled(defaultFontSize), adaptables);
    for (TDisplayAdaptable* adaptable : adaptables)
        adaptable->AfterWindowDisplaySize();
}

void TBilderModule::Visit(QObject* component, bool descend, int fontSize,
                          QList<TDisplayAdaptable*>& adaptables) const
{
    auto* adaptable = dynamic_cast<TDisplayAdaptable*>(component);
    bool fontApplied = false;
    if (adaptable) {
        adaptables.append(adaptable);
        fontApplied = adaptable->ApplyDisplaySize(*this, Magnification());
    } else {
        ApplyRules(component, fontSize);
    }
    if (auto* widget = qobject_cast<QWidget*>(component);
        widget && !fontApplied && !IsDataGrid(widget) && fontSize > 0)
        SetPointSize(widget, fontSize);
    if (descend || Yeno::IsOwner(component))
        for (QObject* owned : Yeno::OwnedComponents(component))
            Visit(owned, false, fontSize, adaptables);
    if (adaptable)
        adaptable->AfterDisplaySize(*this, Magnification());
}

void TBilderModule::ApplyRules(QObject* component, int fontSize) const
{
    if (auto* tree = qobject_cast<QTreeView*>(component)) {
        auto* widget = qobject_cast<QTreeWidget*>(tree);
        if (widget && !widget->isHeaderHidden()) {
            // A list view: small and state images, each only when it is set.
            if (TImageList* list = ImagesByName(Yeno::ImageListName(widget)))
                Yeno::SetImageList(widget, list);
            if (TImageList* list = ImagesByName(Yeno::StateImageListName(widget)))
                Yeno::SetStateImageList(widget, list);
            return;
        }
        if (TImageList* list = ImagesByName(Yeno::ImageListName(tree))) {
            Yeno::SetImageList(tree, list);
            // State images (treatment marks) grow with the node pictures.
            if (TImageList* states = ImagesByName(Yeno::StateImageListName(tree)))
                Yeno::SetStateImageList(tree, states);
            // The narrowest indent: 0 px would hide the branch arrows, so the
            // style's own indentation is the smallest that still works.
            tree->setIndentation(tree->style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, tree));
        }
        return;
    }
    if (component->inherits("TSrchAVLTrvEdit")) {
        if (auto* field = qobject_cast<QWidget*>(component); field && IsPanel(field->parentWidget()))
            SetHeight(field->parentWidget(), Scaled(25));
        return;
    }
    if (auto* grid = qobject_cast<QTableView*>(component)) {
        if (IsDataGrid(grid)) {
            // Titles only: the cells of a data grid keep their design font.
            SetPointSize(grid->horizontalHeader(), fontSize);
            SetPointSize(grid->verticalHeader(), fontSize);
        }
        // A string grid draws with its own font, which the general rule sets.
        return;
    }
    if (auto* navigator = qobject_cast<TDBNavigator*>(component)) {
        // Glyphs of the current size; as wide as its visible buttons.
        navigator->SetDimension(static_cast<int>(FDimension));
        navigator->SetButtonSize(QSize(ButtonWidth(), ButtonHeight()));
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(component)) {
        const int height = Scaled(18);
        SetHeight(tabs, height);
        if (QWidget* panel = tabs->parentWidget(); IsPanel(panel))
            SetHeight(panel, height);
        return;
    }
}

const QStringList& TBilderModule::NavigatorButtonNames()
{
    static const QStringList names = {
        QStringLiteral("FIRST"), QStringLiteral("PRIOR"),  QStringLiteral("NEXT"),
        QStringLiteral("LAST"),  QStringLiteral("INSERT"), QStringLiteral("DELETE"),
        QStringLiteral("EDIT"),  QStringLiteral("POST"),   QStringLiteral("CANCEL"),
    };
    return names;
}

QIcon TBilderModule::NavigatorGlyph(const QString& button) const
{
    const QString name = button.toUpper();
    if (!NavigatorButtonNames().contains(name))
        return QIcon();
    return Glyph(QStringLiteral("Navigator"), PixelSize(FDimension), name);
}

QIcon TBilderModule::SelectorGlyph(const QString& name)
{
    InitResources();
    return Glyph(QStringLiteral("Selector"), 16, name.toUpper());
}

void PlaceDialogButtons(QWidget* bar, QWidget* panel, std::initializer_list<QPushButton*> rightToLeft,
                        const TBilderModule* images)
{
    const auto scaled = [images](int pixels) { return images ? images->Scaled(pixels) : pixels; };
    bar->setFixedHeight(scaled(30));
    const int panelWidth = scaled(249);
    panel->setFixedSize(panelWidth, scaled(30));
    const int width = scaled(75);
    const int height = scaled(22);
    const int top = (scaled(30) - height) / 2;
    int left = panelWidth - scaled(2) - width;
    for (QPushButton* b : rightToLeft) {
        b->setGeometry(left, top, width, height);
        left -= scaled(6) + width;
    }
}

TDialogButtons BuildDialogButtons(QWidget* parent)
{
    TDialogButtons parts;
    parts.Bar = new QWidget(parent);
    parts.Bar->setObjectName(QStringLiteral("pnlButtons"));
    auto* row = new QHBoxLayout(parts.Bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    parts.Panel = new QWidget(parts.Bar);
    parts.Panel->setObjectName(QStringLiteral("pnlButtonPanel"));
    row->addWidget(parts.Panel);
    parts.Ok = new QPushButton(QStringLiteral("Ok"), parts.Panel);
    parts.Ok->setObjectName(QStringLiteral("btnOk"));
    parts.Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), parts.Panel);
    parts.Abbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    parts.Hilfe = new QPushButton(QStringLiteral("&Hilfe"), parts.Panel);
    parts.Hilfe->setObjectName(QStringLiteral("btnHilfe"));
    for (QPushButton* b : {parts.Ok, parts.Abbrechen, parts.Hilfe})
        b->setAutoDefault(false);
    parts.Ok->setDefault(true);
    parts.Hilfe->setEnabled(false);
    PlaceDialogButtons(parts.Bar, parts.Panel, {parts.Hilfe, parts.Abbrechen, parts.Ok},
                       TBilderModule::Instance());
    return parts;
}
