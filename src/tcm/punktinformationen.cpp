/*
 * Shows one acupuncture point in a window: name, location and circles above, reference texts and
 * an editable note on tabs below. ShowRecord drives it: it stores the pending note, takes over the
 * new point, rebinds the memos to the requested columns and runs the queries with the same point
 * ID. The reference texts come through a read-only query, while the note has its own query and
 * data source and is edited through TNotiz. FormCreate has to run before a record is shown or the
 * window closes, because it creates the TNotiz that both steps use.
 */
#include "tcm/punktinformationen.h"

#include "data/adodatenmodule.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/datasource.h"
#include "platformwidgets/dbcontrols.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/localization.h"
#include "shell/tabpages.h"
#include "tcm/notiz.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcmqueries.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

struct TPageInfo {
    const char* Tab;
    const char* Column; // in Akupunkturpunktangaben; the note is the practice's own
    const char* Hint;
    int TextNumber; // of the search item
};
// The position in this table is the page number, so the order has to agree with the pg constants,
// the tabs and the stacked pages. Column serves as field name and as part of object names, hence
// its spelling without umlauts.
const TPageInfo kPages[TfmPunktinformationen::PageCount] = {
    {"Funktion", "Funktion", "|Funktion des Akupunkturpunktes", 36},
    {"Indikation", "Indikation", "|Indikation des Akupunkturpunktes", 38},
    {"Qualifikation", "Qualifikation", "|Qualifikation des Akupunkturpunktes", 79},
    {"Erläuterung", "Erlaeuterung", "|Erläuterung zum Pinyin Namen des Akupunkturpunktes", 27},
    {"Nadelung", "Nadelung", "|Nadelung und Moxibustion des Akupunkturpunktes", 65},
    {"Notiz", "Notiz", "|Notiz zum Akupunkturpunkt", 69},
};

QLabel* boldLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

TDBMemo* readOnlyText(QWidget* parent, const QString& name, const QString& hint)
{
    auto* memo = new TDBMemo(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    Yeno::SetHint(memo, hint);
    return memo;
}

// Name and location stand on a light 3D background, apart from the texts below.
void lightBackground(TDBMemo* memo)
{
    memo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window).lighter(104));
    memo->setPalette(palette);
}

} // namespace

TfmPunktinformationen::TfmPunktinformationen(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmPunktinformationen"));
    setWindowTitle(QStringLiteral("Punktinformationen"));
    setProperty("HelpContext", 266);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The reference texts are shipped content, never edited here.
    FTexte.SetReadOnly(true);
    FTexte.setObjectName(QStringLiteral("qryAkupunkturpunktangaben"));
    FKreiseQuery.setObjectName(QStringLiteral("qryFunktionskreise"));
    FNotiz.setObjectName(QStringLiteral("qryNotiz"));
    buildControls();
    resize(301, 353);
}

TfmPunktinformationen::~TfmPunktinformationen() = default;

void TfmPunktinformationen::buildControls()
{
    FTexteSource = new TDataSource(this, &FTexte);
    FNotizSource = new TDataSource(this, &FNotiz);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FUpper = new QWidget(this);
    FUpper->setObjectName(QStringLiteral("pnlPunkt"));
    auto* upper = new QGridLayout(FUpper);
    upper->setContentsMargins(4, 4, 4, 4);
    upper->setHorizontalSpacing(6);
    upper->setVerticalSpacing(3);
    QLabel* name = boldLabel(QStringLiteral("&Name:"), FUpper, "laName");
    QLabel* lage = boldLabel(QStringLiteral("&Lage:"), FUpper, "laLage");
    QLabel* kreise = boldLabel(QStringLiteral("Funktions&kreise:"), FUpper, "laFunktionskreise");
    FName = readOnlyText(FUpper, QStringLiteral("Name"), QStringLiteral("|Name des Akupunkturpunktes"));
    FLage = readOnlyText(FUpper, QStringLiteral("Lage"), QStringLiteral("|Lage des Akupunkturpunktes"));
    lightBackground(FName);
    lightBackground(FLage);
    FName->SetDataSource(FTexteSource);
    FName->SetDataField(QStringLiteral("Name"));
    FLage->SetDataSource(FTexteSource);
    FLage->SetDataField(QStringLiteral("Lage"));
    FKreise = new TFunktionskreisAnzeige(FUpper);
    FKreise->setObjectName(QStringLiteral("pnlFunktionskreise"));
    name->setBuddy(FName);
    lage->setBuddy(FLage);
    kreise->setBuddy(FKreise);
    upper->addWidget(name, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    upper->addWidget(FName, 0, 1);
    upper->addWidget(lage, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    upper->addWidget(FLage, 1, 1);
    upper->addWidget(kreise, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    upper->addWidget(FKreise, 2, 1);
    upper->setColumnStretch(1, 1);
    layout->addWidget(FUpper);

    FPages = new TTabPages(this, QStringLiteral("pnlSeiten"));
    QStringList tabs;
    for (int page = 0; page < PageCount; ++page) {
        const TPageInfo& info = kPages[page];
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("pnl") + QLatin1String(info.Column));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(2, 2, 2, 0);
        TDBMemo* text = nullptr;
        if (page == pgNotiz) {
            text = new TDBMemo(panel);
            text->setObjectName(QStringLiteral("Notiz"));
            Yeno::SetHint(text, QString::fromUtf8(info.Hint));
            // The note hangs on its own source, because the query behind the other memos is
            // read-only. Its field name, like theirs, is set only when a record is shown.
            text->SetDataSource(FNotizSource);
        } else {
            text = readOnlyText(panel, QLatin1String(info.Column), QString::fromUtf8(info.Hint));
            text->SetDataSource(FTexteSource);
        }
        panelLayout->addWidget(text);
        FTexts[size_t(page)] = text;
        // Pages and tab texts are added in the same pass, so tab n belongs to page n.
        FPages->AddPage(panel);
        tabs.append(QString::fromUtf8(info.Tab));
    }
    layout->addWidget(FPages->Stack(), 1);

    FTabs = FPages->AddTabs(QStringLiteral("tabsPunktinformationen"),
                            QStringLiteral("|Register zum Akupunkturpunkt"), tabs);
    FTabs->setUsesScrollButtons(true);
    layout->addWidget(FTabs);
    SetActiveTab(0);
}

void TfmPunktinformationen::FormCreate()
{
    // Needs the note memo, which the constructor has already built through buildControls.
    FNote = std::make_unique<TNotiz>(FNotiz, *FTexts[pgNotiz]);
    // The reference texts live in a different database from the circles and the note. Without a
    // connected module the queries get no database here.
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance()) {
        FTexte.SetDatabase(module->ADOCYenoLng().Database());
        FKreiseQuery.SetDatabase(module->ADOCYenoDaten().Database());
        FNotiz.SetDatabase(module->ADOCYenoDaten().Database());
    }
    FKreiseQuery.SetSQL(Yeno::TCMQueries::PointCircles());
    FNotiz.SetSQL(Yeno::TCMQueries::PointNote());
    // Table and key serve twice: for posting the note and for the lookup of the stored note that
    // TNotiz makes before it posts.
    FNotiz.SetUpdateTable(QStringLiteral("Akupunkturpunkte"), QStringLiteral("PunktID"));

    // Name and location stand above the tabs, so they are registered with page -1 and no tab bar;
    // the loop below passes the page that has to be opened to reach the text.
    AddSearchItem(LoadText(66), FName, 66, -1, nullptr);
    AddSearchItem(LoadText(43), FLage, 43, -1, nullptr);
    for (int page = 0; page < PageCount; ++page)
        AddSearchItem(LoadText(kPages[page].TextNumber), FTexts[size_t(page)], kPages[page].TextNumber, page,
                      FTabs);
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    applyDisplaySizes();
}

QWidget* TfmPunktinformationen::Page(int page) const
{
    return FPages->Page(page);
}

void TfmPunktinformationen::SetActiveTab(int tab)
{
    FPages->SetActive(tab);
}

void TfmPunktinformationen::UpdateCaption()
{
    // Built from the stored caption each time, so contexts of successive points do not pile up.
    setWindowTitle(FContext.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + FContext);
}

void TfmPunktinformationen::ShowRecord(TMessage& message)
{
    // The message kind sits above the low eight bits of the key, which are dropped before the
    // comparison: a key of 0x0512 would count as kind 5. A message without data is ignored as
    // well.
    if ((KeyOf(message.WParam) >> 8) != mkInformation || !message.LParam)
        return;
    const auto* data = reinterpret_cast<const TInformationenData*>(message.LParam);
    // The note of the point shown so far is stored before another point is shown; one that
    // cannot be stored keeps the window on that point.
    if (!SaveNote())
        return;
    // Taken over only after the save succeeded; otherwise caption and ID would name the new point
    // while the memo still held the note of the former one.
    FContext = data->Context;
    FPunktID = data->ID;
    UpdateCaption();
    // A count of 0 asks for every page; otherwise only the first IndexCount entries apply. With a
    // count of 2 and the indexes 0, 5, 3, pages 0 and 5 are filled and page 3 stays empty.
    const auto requested = [data](int page) {
        return data->IndexCount == 0 || data->Indexes.mid(0, data->IndexCount).contains(page);
    };

    // Closed before the memos are bound anew, since the open query still has the columns selected
    // for the previous point.
    FTexte.Close();
    FColumns.clear();
    for (int page = pgFunktion; page <= pgNadelung; ++page) {
        const QString column = QLatin1String(kPages[page].Column);
        if (requested(page)) {
            FTexts[size_t(page)]->SetDataField(column);
            FColumns << column;
        } else {
            // A page that was not requested loses its field and its text, so that nothing of the
            // previous point remains on it.
            FTexts[size_t(page)]->SetDataField(QString());
            FTexts[size_t(page)]->clear();
        }
    }
    openTexte();
    showKreise();

    // Closing drops pending edits, which loses nothing here because SaveNote has already
    // succeeded. The query is opened again only if the note page was requested, with the new ID as
    // its parameter.
    closeNote();
    if (requested(pgNotiz)) {
        FTexts[pgNotiz]->SetDataField(QStringLiteral("Notiz"));
        FNotiz.SetParam(QStringLiteral("PunktID"), FPunktID);
        Yeno::RunUserAction([this] { FNotiz.Open(); });
    } else {
        FTexts[pgNotiz]->SetDataField(QString());
        FTexts[pgNotiz]->clear();
    }
}

// Works from FColumns and FPunktID alone, so RefreshData can repeat the query for the point on
// show without the message that brought it.
void TfmPunktinformationen::openTexte()
{
    FTexte.Close();
    FTexte.SetSQL(Yeno::TCMQueries::PointTexts(FColumns));
    FTexte.SetParam(QStringLiteral("PunktID"), FPunktID);
    Yeno::RunUserAction([this] {
        if (FTexte.Database().isOpen())
            FTexte.Open();
    });
}

void TfmPunktinformationen::showKreise()
{
    // Filled inside the action but handed to the display after it, so a closed database empties
    // the display instead of leaving the circles of the previous point.
    TFunktionskreise circles;
    FKreiseQuery.SetParam(QStringLiteral("PunktID"), FPunktID);
    Yeno::RunUserAction([this, &circles] {
        if (!FKreiseQuery.Database().isOpen())
            return;
        FKreiseQuery.Open();
        // Per row the first circle whose flag is set, in the order of the columns.
        for (FKreiseQuery.First(); !FKreiseQuery.Eof(); FKreiseQuery.Next())
            for (int column = 0; column < FKreiseQuery.FieldCount() && column < 10; ++column)
                if (FKreiseQuery.Fields(column)->AsInteger() != 0) {
                    // The column position is converted directly to the circle, so the query has to
                    // deliver its flag columns in the order of TFunktionskreis. A row 0, 0, 1, 0,
                    // 1 adds circle 2 and not circle 4; further rows can add others.
                    circles.Include(TFunktionskreis(column));
                    break;
                }
        FKreiseQuery.Close();
    });
    FKreise->SetFunktionskreise(circles);
}

bool TfmPunktinformationen::SaveNote()
{
    return FNote->Save();
}

void TfmPunktinformationen::closeNote()
{
    FNote->Close();
}

void TfmPunktinformationen::RefreshData()
{
    // Only the reference texts are read again; the note query is left alone, so text being typed
    // survives a refresh.
    openTexte();
}

void TfmPunktinformationen::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay)
        applyDisplaySizes();
}

void TfmPunktinformationen::applyDisplaySizes()
{
    // By the unscaled figures the rows take 41 + 41 + 34, the two gaps 6 and the margins 8,
    // together 130 of the 163. Whoever enlarges a field has to keep the sum within the panel,
    // whose height is fixed too.
    FUpper->setFixedHeight(TBilderModule::ScaledNow(163));
    FName->setFixedHeight(TBilderModule::ScaledNow(41));
    FLage->setFixedHeight(TBilderModule::ScaledNow(41));
    FKreise->setFixedHeight(TBilderModule::ScaledNow(34));
}

void TfmPunktinformationen::closeEvent(QCloseEvent* event)
{
    // A note that cannot be stored keeps the window open with the typed text (the program
    // ending closes it all the same, after the message).
    if (!SaveNote() && !Yeno::Terminating()) {
        event->ignore();
        return;
    }
    TDockForm::closeEvent(event);
    // The base class may still refuse to close, so the queries are closed only once the event
    // stands accepted; a window that stays open keeps its data.
    if (!event->isAccepted())
        return;
    // When the program is ending and the note could not be stored, this is where the typed text is
    // given up.
    closeNote();
    FTexte.Close();
}
