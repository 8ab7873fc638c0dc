/*
 * Tests the module that supplies pictures in three sizes and scales windows to match. The
 * table-driven slots compare its button figures, size setting, name lookup and patient picture
 * numbers with fixed expectations, while setComponents runs it over a small window tree and reads
 * back what changed. Modules are built on settings files in a temporary directory, so the user's
 * own settings play no part. Small fakes stand in for framework controls and patient data; they
 * log calls or answer from hash tables filled by the test.
 */
#include "foundation/stdregistry.h"
#include "platform/components.h"
#include "platformwidgets/imagelist.h"
#include "shell/bildermodule.h"
#include "shell/displayadaptable.h"

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

// Stands in for the tree search field of the catalog windows, matched by class name.
class TSrchAVLTrvEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

namespace {

// The counts array in imageListsOfEverySize is read with the same index, so a category inserted
// here needs its count at the same place there. The contact sheet also draws its rows in this
// order.
constexpr TImageCategory kAllCategories[] = {
    TImageCategory::Application, TImageCategory::Action,  TImageCategory::View,
    TImageCategory::ViewState,   TImageCategory::Patient, TImageCategory::Option,
    TImageCategory::Theory,      TImageCategory::Help,    TImageCategory::Misc,
};

// Records the calls a framework component receives while a window is re-equipped.
class FakeAdaptable : public QWidget, public TDisplayAdaptable {
public:
    FakeAdaptable(const QString& name, QStringList* log, bool appliesFont, QWidget* parent)
        : QWidget(parent), FLog(log), FAppliesFont(appliesFont)
    {
        // The object name ends each log entry, which lets setComponents check the order of calls
        // across several fakes that write to one shared list.
        setObjectName(name);
    }
    // The return value tells the module whether the component has dealt with its own font. After
    // true, as fmDock answers in setComponents, the module leaves the font alone; after false it
    // sets the scaled one.
    bool ApplyDisplaySize(const TBilderModule&, double magnification) override
    {
        FMagnification = magnification;
        FLog->append(QStringLiteral("apply:") + objectName());
        return FAppliesFont;
    }
    void AfterDisplaySize(const TBilderModule&, double) override
    {
        FLog->append(QStringLiteral("after:") + objectName());
    }
    void AfterWindowDisplaySize() override { FLog->append(QStringLiteral("window:") + objectName()); }

    double FMagnification = 0;

private:
    QStringList* FLog;
    bool FAppliesFont;
};

class FakePatientSource : public TPatientImageSource {
public:
    // A pair that was not inserted reads as 0, because QHash::value then returns a
    // default-constructed int, and 0 means the record has no billed positions.
    int References(int id, int idTyp) override { return FReferences.value({id, idTyp}); }
    // An unknown patient and one stored with an empty optional both come back as nullopt, so the
    // caller cannot tell them apart.
    std::optional<int> Geschlecht(int patientId) override
    {
        return FGeschlecht.value(patientId, std::nullopt);
    }

    QHash<QPair<int, int>, int> FReferences;
    QHash<int, std::optional<int>> FGeschlecht;
};

// True as soon as one pixel has an alpha above 0. A null image has height 0, so the loops do not
// run and the answer is false.
bool HasVisiblePixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                return true;
    return false;
}

// Fully transparent pixels are skipped, since their colour cannot be seen. An entirely transparent
// image therefore counts as grey, and a test that needs an actual picture must ask
// HasVisiblePixels as well.
bool IsGrey(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) > 0 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)))
                return false;
        }
    return true;
}

QImage Filled(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TstBilderModule : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    int FFileNumber = 0;

    // A settings file holding the given lines of the display section, or no section when
    // lines is null.
    QString SettingsFile(const std::optional<QString>& komponenten, bool withSection)
    {
        // The counter gives each call a new file name, settings1.ini, settings2.ini and so on, so
        // values written for one module cannot reach the next.
        const QString file = FDir.filePath(QStringLiteral("settings%1.ini").arg(++FFileNumber));
        TStdRegistry registry(file);
        if (withSection) {
            registry.OpenKey(QStringLiteral("Voreinstellungen\\Tipps und Darstellung"), true);
            // This value gives the section an entry of its own, so the case with a section but no
            // Komponenten still has something stored under the key.
            registry.WriteString(QStringLiteral("Screentipps"), QStringLiteral("1"));
            if (komponenten)
                registry.WriteString(QStringLiteral("Komponenten"), *komponenten);
        }
        return file;
    }

    // Starts from a file without the display section and then chooses the size by SetDimension,
    // which keeps the other tests independent of how the size is read. dimensionFromSettings
    // builds its own module for that part.
    std::unique_ptr<TBilderModule> Module(TDimension dimension = dn16x16)
    {
        auto module = std::make_unique<TBilderModule>(nullptr, SettingsFile(std::nullopt, false));
        module->SetDimension(dimension);
        return module;
    }

private Q_SLOTS:
    // Qt Test runs this slot first and skips the test functions if it fails, so no test goes on to
    // write into a directory that could not be created.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void imageListsOfEverySize()
    {
        const auto module = Module();
        QCOMPARE(module->objectName(), QStringLiteral("BilderModule"));
        QVERIFY(Yeno::IsOwner(module.get()));
        QCOMPARE(TBilderModule::Instance(), module.get());
        // One count per category, by index in kAllCategories: 16 for Application, 28 for Action
        // and so on to 8 for Misc. The counts hold for the three sizes alike, so a picture added
        // to a category must be there in each size.
        const int counts[] = {16, 28, 18, 4, 20, 2, 1, 1, 8};
        for (int d = dn16x16; d <= dn32x32; ++d) {
            // Gives 16, 24 and 32 pixels, which relies on the dimension values being 0, 1 and 2 in
            // that order.
            const int size = 16 + 8 * d;
            for (std::size_t c = 0; c < std::size(kAllCategories); ++c) {
                const TImageCategory category = kAllCategories[c];
                const TImageList* list = module->Images(category, TDimension(d));
                QVERIFY(list);
                // The second argument fills both %2 places, so Patient at 24 pixels gives
                // pnglPatient24x24.
                const QString name =
                    QStringLiteral("pngl%1%2x%2").arg(TBilderModule::CategoryName(category)).arg(size);
                QCOMPARE(list->Name(), name);
                QCOMPARE(list->Count(), counts[c]);
                QCOMPARE(list->Size(), QSize(size, size));
                for (int i = 0; i < list->Count(); ++i) {
                    // A missing resource would leave a transparent stand-in.
                    const QImage normal = list->Pixmap(i).toImage();
                    QVERIFY2(normal.size() == QSize(size, size) && HasVisiblePixels(normal),
                             qPrintable(QStringLiteral("%1 image %2").arg(name).arg(i)));
                    QVERIFY(IsGrey(list->Pixmap(i, QIcon::Disabled).toImage()));
                }
            }
            // The View list has its first three pictures registered as overlays, slot n showing
            // picture n. Slot 3 is not set and answers -1.
            const TImageList* view = module->Images(TImageCategory::View, TDimension(d));
            for (int overlay = 0; overlay < 3; ++overlay)
                QCOMPARE(view->Overlay(overlay), overlay);
            QCOMPARE(view->Overlay(3), -1);
        }
    }

    // The magnification is the button width over the design width of 23: 31 / 23, about 1.348, for
    // medium and 39 / 23, about 1.696, for large. Scaled lengths are rounded up. At medium, 637
    // gives 858.57 and becomes 859, and 409 gives 551.26 and becomes 552, where rounding to the
    // nearest would give 551.
    void figures_data()
    {
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<double>("magnification");
        QTest::addColumn<int>("fontSize");
        // Design sizes of the windows scaled: host 637 × 409, dock 386 × 350, page-control
        // panel 205, tab set 18, search panel 25, font 8.
        QTest::addColumn<QList<int>>("scaled");
        QTest::newRow("small") << int(dn16x16) << 23 << 22 << 1.0 << 0
                               << QList<int>{637, 409, 386, 350, 205, 18, 25, 8};
        QTest::newRow("medium") << int(dn24x24) << 31 << 30 << 31.0 / 23 << 2
                                << QList<int>{859, 552, 521, 472, 277, 25, 34, 11};
        QTest::newRow("large") << int(dn32x32) << 39 << 38 << 39.0 / 23 << 4
                               << QList<int>{1081, 694, 655, 594, 348, 31, 43, 14};
    }

    void figures()
    {
        QFETCH(int, dimension);
        QFETCH(int, buttonWidth);
        QFETCH(int, buttonHeight);
        QFETCH(double, magnification);
        QFETCH(int, fontSize);
        QFETCH(QList<int>, scaled);
        const auto module = Module(TDimension(dimension));
        QCOMPARE(module->ButtonWidth(), buttonWidth);
        QCOMPARE(module->ButtonHeight(), buttonHeight);
        // QCOMPARE allows doubles a small relative tolerance, so the quotient need not match to
        // the last bit.
        QCOMPARE(module->Magnification(), magnification);
        QCOMPARE(module->FontSize(), fontSize);
        // The same eight design lengths in the order of the scaled column; the loop pairs the two
        // lists by position.
        const QList<int> design{637, 409, 386, 350, 205, 18, 25, 8};
        for (qsizetype i = 0; i < design.size(); ++i)
            QCOMPARE(module->Scaled(design[i]), scaled[i]);
        // The design button width itself must not round up to one more.
        QCOMPARE(module->Scaled(23), buttonWidth);
        QCOMPARE(module->Scaled(0), 0);
        QCOMPARE(module->ApplicationImages()->Width(), 16 + 8 * dimension);
    }

    // Stored values 1 to 3 stand for the dimensions 0 to 2. A missing section, a missing value, a
    // number outside that range or text that is no number gives the small size.
    void dimensionFromSettings_data()
    {
        QTest::addColumn<bool>("withSection");
        QTest::addColumn<std::optional<QString>>("komponenten");
        QTest::addColumn<int>("expected");
        QTest::newRow("no section") << false << std::optional<QString>() << int(dn16x16);
        QTest::newRow("section without value") << true << std::optional<QString>() << int(dn16x16);
        QTest::newRow("1 small") << true << std::optional<QString>(QStringLiteral("1")) << int(dn16x16);
        QTest::newRow("2 medium") << true << std::optional<QString>(QStringLiteral("2")) << int(dn24x24);
        QTest::newRow("3 large") << true << std::optional<QString>(QStringLiteral("3")) << int(dn32x32);
        QTest::newRow("0") << true << std::optional<QString>(QStringLiteral("0")) << int(dn16x16);
        QTest::newRow("4") << true << std::optional<QString>(QStringLiteral("4")) << int(dn16x16);
        QTest::newRow("-1") << true << std::optional<QString>(QStringLiteral("-1")) << int(dn16x16);
        QTest::newRow("garbage") << true << std::optional<QString>(QStringLiteral("groß")) << int(dn16x16);
    }

    void dimensionFromSettings()
    {
        QFETCH(bool, withSection);
        QFETCH(std::optional<QString>, komponenten);
        QFETCH(int, expected);
        // The constructor alone has to pick up the size, so SetDimension is not called here.
        const TBilderModule module(nullptr, SettingsFile(komponenten, withSection));
        QCOMPARE(int(module.Dimension()), expected);
        QCOMPARE(module.ActionImages()->Width(), 16 + 8 * expected);
    }

    // A category is found by its name inside the given text, with case respected, and the size in
    // the text is ignored: pnglView32x32 on a medium module gives pnglView24x24. Where two names
    // fit, a fixed order decides and not the position in the text. ViewState has to be tried
    // before View, which it contains, or its lists could not be reached.
    void imagesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("expected"); // the list's name, empty for none
        QTest::newRow("design list, large size") << "pnglPatient16x16" << int(dn32x32) << "pnglPatient32x32";
        QTest::newRow("same size") << "pnglPatient16x16" << int(dn16x16) << "pnglPatient16x16";
        QTest::newRow("ViewState before View")
            << "pnglViewState16x16" << int(dn24x24) << "pnglViewState24x24";
        QTest::newRow("View") << "pnglView32x32" << int(dn24x24) << "pnglView24x24";
        QTest::newRow("Theory before Help") << "HelpTheory" << int(dn16x16) << "pnglTheory16x16";
        QTest::newRow("Application before Action")
            << "ActionApplication" << int(dn16x16) << "pnglApplication16x16";
        QTest::newRow("Misc") << "ilMiscGrid" << int(dn24x24) << "pnglMisc24x24";
        QTest::newRow("case matters") << "pnglviewstate16x16" << int(dn16x16) << "";
        QTest::newRow("none") << "ImageList1" << int(dn16x16) << "";
        QTest::newRow("empty") << "" << int(dn16x16) << "";
    }

    void imagesByName()
    {
        QFETCH(QString, name);
        QFETCH(int, dimension);
        QFETCH(QString, expected);
        const auto module = Module(TDimension(dimension));
        const TImageList* list = module->ImagesByName(name);
        // A missing list is turned into an empty name first, so the rows without a match do not
        // read through a null pointer.
        QCOMPARE(list ? list->Name() : QString(), expected);
    }

    // For IDTyp 1 the low byte of the index decides between 9 and 11, so 0x100 still gives 9; for
    // IDTyp 2 the pair is 10 and 12. For IDTyp 4 an index of -1 asks for the patient's sex: Null
    // gives 2, 0 gives 3 and 1 gives 4. Billed positions turn these into 16, 17, 18, 13 and 19,
    // and appointment 5 into 14. The remaining rows get their index back unchanged.
    void patientImageIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("idTyp");
        QTest::addColumn<int>("billedTyp");  // IDTyp under which record 7 has positions, 0 none
        QTest::addColumn<int>("geschlecht"); // of patient 7; -1 Null
        QTest::addColumn<int>("expected");
        QTest::newRow("consultation") << 0 << 1 << 0 << -1 << 9;
        QTest::newRow("consultation described") << 1 << 1 << 0 << -1 << 11;
        QTest::newRow("consultation, only high byte set") << 0x100 << 1 << 0 << -1 << 9;
        QTest::newRow("consultation billed") << 1 << 1 << 1 << -1 << 16;
        // Positions under IDTyp 2 do not make the consultation with the same number billed, so the
        // lookup has to use the id and the type together.
        QTest::newRow("consultation, treatment 7 billed") << 0 << 1 << 2 << -1 << 9;
        QTest::newRow("treatment") << 0 << 2 << 0 << -1 << 10;
        QTest::newRow("treatment described") << 1 << 2 << 0 << -1 << 12;
        QTest::newRow("treatment billed") << 0 << 2 << 2 << -1 << 17;
        QTest::newRow("appointment") << 5 << 3 << 0 << -1 << 5;
        QTest::newRow("appointment billed") << 5 << 3 << 3 << -1 << 14;
        QTest::newRow("patient Null") << -1 << 4 << 0 << -1 << 2;
        QTest::newRow("patient Null billed") << -1 << 4 << 4 << -1 << 18;
        QTest::newRow("patient male") << -1 << 4 << 0 << 0 << 3;
        QTest::newRow("patient male billed") << -1 << 4 << 4 << 0 << 13;
        QTest::newRow("patient female") << -1 << 4 << 0 << 1 << 4;
        QTest::newRow("patient female billed") << -1 << 4 << 4 << 1 << 19;
        QTest::newRow("patient index given, sex not read") << 4 << 4 << 0 << 0 << 4;
        QTest::newRow("patient other index billed") << 7 << 4 << 4 << 0 << 7;
        QTest::newRow("other IDTyp billed") << 6 << 8 << 8 << -1 << 6;
        QTest::newRow("IDTyp 0") << 3 << 0 << 0 << -1 << 3;
    }

    void patientImageIndex()
    {
        QFETCH(int, index);
        QFETCH(int, idTyp);
        QFETCH(int, billedTyp);
        QFETCH(int, geschlecht);
        QFETCH(int, expected);
        FakePatientSource source;
        // Two positions stand for a nonzero count; with billedTyp 0 nothing is inserted and
        // References answers 0.
        if (billedTyp)
            source.FReferences.insert({7, billedTyp}, 2);
        // Patient 7 gets an entry in each row, so Null here means a known patient without a stored
        // sex.
        source.FGeschlecht.insert(7, geschlecht < 0 ? std::nullopt : std::optional<int>(geschlecht));
        // The source is declared before the module and so destroyed after it, which keeps the
        // pointer handed over valid for as long as the module lives.
        const auto module = Module();
        module->SetPatientImageSource(&source);
        QCOMPARE(module->PatientImageIndex(index, 7, idTyp), expected);
    }

    // Without a source the sex counts as Null and nothing counts as billed: the patient gets 2,
    // the described consultation 11, and the appointment keeps its 5.
    void patientImageIndexWithoutSource()
    {
        const auto module = Module();
        QCOMPARE(module->PatientImageIndex(-1, 7, 4), 2);
        QCOMPARE(module->PatientImageIndex(1, 7, 1), 11);
        QCOMPARE(module->PatientImageIndex(5, 7, 3), 5);
    }

    // The expected figures are the design values 8, 18 and 25 magnified and rounded up: 18 × 31 /
    // 23 is 24.26, hence the tab height 25 at medium.
    void setComponents_data()
    {
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("tabHeight");
        QTest::addColumn<int>("searchPanel");
        QTest::newRow("small") << int(dn16x16) << 8 << 18 << 25;
        QTest::newRow("medium") << int(dn24x24) << 11 << 25 << 34;
        QTest::newRow("large") << int(dn32x32) << 14 << 31 << 43;
    }

    // Builds one window with the cases SetComponents tells apart, calls it once, then reads back
    // call order, images, heights and fonts. The starting font sizes 9 and 5 match none of the
    // scaled sizes 8, 11 and 14, so a control left alone can be told from a changed one.
    void setComponents()
    {
        QFETCH(int, dimension);
        QFETCH(int, font);
        QFETCH(int, tabHeight);
        QFETCH(int, searchPanel);
        const auto module = Module(TDimension(dimension));
        const int size = 16 + 8 * dimension;
        QStringList log;

        QWidget form;
        form.setObjectName(QStringLiteral("fmTest"));
        Yeno::MarkAsOwner(&form);
        auto named = [](QObject* object, const char* name) {
            object->setObjectName(QString::fromLatin1(name));
            return object;
        };
        auto* pnlTabs = new QWidget(&form);
        named(pnlTabs, "pnlTabs");
        auto* tabs = new QTabBar(pnlTabs);
        named(tabs, "tabsPages");
        auto* pnlSearch = new QFrame(&form);
        named(pnlSearch, "pnlSearch");
        // Q_OBJECT makes the meta object of this field report TSrchAVLTrvEdit. Without it the name
        // would be QLineEdit, and the panel around it would not be recognised as a search panel.
        named(new TSrchAVLTrvEdit(pnlSearch), "SrchTree");

        auto* plain = new QTreeWidget(&form);
        named(plain, "trvPlain");
        plain->setHeaderHidden(true);
        // This tree has no image list, so its indentation of 7 has to survive the call.
        plain->setIndentation(7);
        auto* patients = new QTreeWidget(&form);
        named(patients, "trvPatienten");
        patients->setHeaderHidden(true);
        // This tree has image lists to exchange, so the 3 has to give way to the indentation of
        // the style.
        patients->setIndentation(3);
        // The trees name lists of the design size; the module has to replace them with lists of
        // the same category at its own size.
        Yeno::SetImageList(patients, QStringLiteral("pnglPatient16x16"));
        Yeno::SetStateImageList(patients, QStringLiteral("pnglViewState16x16"));
        auto* ranking = new QTreeWidget(&form);
        named(ranking, "lvDiagnosen");
        Yeno::SetImageList(ranking, QStringLiteral("pnglView16x16"));
        Yeno::SetStateImageList(ranking, QStringLiteral("pnglView16x16"));
        // A state list without a normal one: the first has to be exchanged and the second has to
        // stay unset.
        auto* stateOnly = new QTreeWidget(&form);
        named(stateOnly, "lvStates");
        Yeno::SetStateImageList(stateOnly, QStringLiteral("pnglViewState16x16"));

        auto* stringGrid = new QTableView(&form);
        named(stringGrid, "sgCodes");
        auto* dataGrid = new QTableView(&form);
        named(dataGrid, "dbgPositions");
        // A grid with this property keeps its own font for the cells, while its header still gets
        // the scaled one. The string grid above lacks the property and takes the scaled font.
        dataGrid->setProperty("yenoDataGrid", true);
        QFont gridFont = dataGrid->font();
        gridFont.setPointSize(9);
        dataGrid->setFont(gridFont);

        auto* bar = new FakeAdaptable(QStringLiteral("hcbBar"), &log, false, &form);
        auto* dock = new FakeAdaptable(QStringLiteral("fmDock"), &log, true, &form);
        Yeno::MarkAsOwner(dock);
        QFont dockFont = dock->font();
        // fmDock answers true from ApplyDisplaySize, so this size has to remain after the call.
        dockFont.setPointSize(5);
        dock->setFont(dockFont);
        auto* inner = new FakeAdaptable(QStringLiteral("dcbInner"), &log, false, dock);
        auto* dockTree = new QTreeWidget(dock);
        named(dockTree, "trvDock");
        dockTree->setHeaderHidden(true);
        Yeno::SetImageList(dockTree, QStringLiteral("pnglAction16x16"));
        new QWidget(&form); // unnamed: no component, not visited

        // The 8 is the design font size, which becomes 11 at medium and 14 at large.
        module->SetComponents(&form, 8);

        // Each component before the ones it owns; a docked window's own components
        // between its two calls; host control bars re-laid out after the whole window.
        QCOMPARE(log, (QStringList{"apply:hcbBar", "after:hcbBar", "apply:fmDock", "apply:dcbInner",
                                   "after:dcbInner", "after:fmDock", "window:hcbBar", "window:fmDock",
                                   "window:dcbInner"}));
        QCOMPARE(bar->FMagnification, module->Magnification());

        const QString suffix = QStringLiteral("%1x%1").arg(size);
        QVERIFY(Yeno::ImageListName(plain).isEmpty());
        QCOMPARE(plain->indentation(), 7);
        QCOMPARE(Yeno::ImageListName(patients), QStringLiteral("pnglPatient") + suffix);
        QCOMPARE(Yeno::ImageList(patients), module->PatientImages());
        QCOMPARE(patients->iconSize(), QSize(size, size));
        QCOMPARE(Yeno::StateImageListName(patients), QStringLiteral("pnglViewState") + suffix);
        // The expected value is asked of the style, because it differs from one style to another.
        QCOMPARE(patients->indentation(),
                 patients->style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, patients));
        QCOMPARE(Yeno::ImageListName(ranking), QStringLiteral("pnglView") + suffix);
        QCOMPARE(Yeno::StateImageListName(ranking), QStringLiteral("pnglView") + suffix);
        QVERIFY(Yeno::ImageListName(stateOnly).isEmpty());
        QCOMPARE(Yeno::StateImageListName(stateOnly), QStringLiteral("pnglViewState") + suffix);
        QCOMPARE(Yeno::ImageListName(dockTree), QStringLiteral("pnglAction") + suffix);

        QCOMPARE(tabs->height(), tabHeight);
        QCOMPARE(pnlTabs->height(), tabHeight);
        QCOMPARE(pnlSearch->height(), searchPanel);

        // bar and inner answered false and so take the scaled font, inner even though the dock
        // around it keeps its own.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{&form, pnlTabs, tabs, plain, stringGrid, bar, inner})
            QCOMPARE(widget->font().pointSize(), font);
        QCOMPARE(dataGrid->font().pointSize(), 9);
        QCOMPARE(dataGrid->horizontalHeader()->font().pointSize(), font);
        QCOMPARE(dock->font().pointSize(), 5);
    }

    // Each button the module names needs a coloured normal picture and a grey disabled one at the
    // requested size. The lower-case lookup shows that the name need not be given in upper case;
    // REFRESH has no glyph and yields a null icon.
    void navigatorAndSelectorGlyphs()
    {
        for (int d = dn16x16; d <= dn32x32; ++d) {
            const auto module = Module(TDimension(d));
            const int size = 16 + 8 * d;
            for (const QString& button : TBilderModule::NavigatorButtonNames()) {
                const QIcon icon = module->NavigatorGlyph(button.toLower());
                QVERIFY2(!icon.isNull(), qPrintable(button));
                const QImage normal = icon.pixmap(size, QIcon::Normal).toImage();
                const QImage disabled = icon.pixmap(size, QIcon::Disabled).toImage();
                QCOMPARE(normal.size(), QSize(size, size));
                QVERIFY(HasVisiblePixels(normal));
                QVERIFY(IsGrey(disabled) && !IsGrey(normal));
            }
            QVERIFY(module->NavigatorGlyph(QStringLiteral("REFRESH")).isNull());
        }
        // SelectorGlyph is static and needs no module, so these names are tested outside the loop
        // over the sizes.
        for (const char* name : {"SELN_INCLUDE", "SELN_INCLUDEALL", "SELN_EXCLUDE", "SELN_EXCLUDEALL"})
            QVERIFY(HasVisiblePixels(
                TBilderModule::SelectorGlyph(QString::fromLatin1(name)).pixmap(16).toImage()));
    }

    void imageListOverlaysAndSizes()
    {
        TImageList list(QStringLiteral("pnglTest16x16"), 16, 16);
        QCOMPARE(list.Add(Filled(16, Qt::red)), 0);
        // Transparent but for one blue pixel in the corner, so a look at (15, 15) and (3, 3) tells
        // whether the mark was laid over the red picture without hiding it.
        QImage mark(16, 16, QImage::Format_ARGB32);
        mark.fill(Qt::transparent);
        mark.setPixel(15, 15, qRgb(0, 0, 255));
        QCOMPARE(list.Add(mark), 1);
        QCOMPARE(list.Add(Filled(32, Qt::green)), 2); // scaled to the list's size
        QCOMPARE(list.Add(QImage()), 3);              // keeps the indexes after it
        QCOMPARE(list.Count(), 4);
        QCOMPARE(list.Pixmap(2).size(), QSize(16, 16));
        QVERIFY(!HasVisiblePixels(list.Pixmap(3).toImage()));
        // Valid indexes now run from 0 to 3. Both 4 and -1 lie just outside and give null results.
        QVERIFY(list.Pixmap(4).isNull());
        QVERIFY(list.Icon(-1).isNull());

        // Both refusals sit right at a limit: picture 4 is one past the last, and slot MaxOverlays
        // is one past the highest slot.
        QVERIFY(!list.SetOverlay(0, 4));
        QVERIFY(!list.SetOverlay(TImageList::MaxOverlays, 1));
        QVERIFY(list.SetOverlay(0, 1));
        const QImage overlaid = list.Overlaid(0, 0).toImage();
        QCOMPARE(overlaid.pixel(15, 15), qRgb(0, 0, 255));
        QCOMPARE(overlaid.pixel(3, 3), qRgb(255, 0, 0));
        // Trees pass -1 for "no overlay"; an empty slot draws the plain picture too.
        QCOMPARE(list.Overlaid(0, -1).toImage(), list.Pixmap(0).toImage());
        QCOMPARE(list.Overlaid(0, 1).toImage(), list.Pixmap(0).toImage());
        QCOMPARE(list.OverlaidIcon(0, 0).pixmap(16).toImage().pixel(15, 15), qRgb(0, 0, 255));
        // The blue mark has to turn grey together with the picture below it.
        QVERIFY(IsGrey(list.Overlaid(0, 0, QIcon::Disabled).toImage()));
    }

    // Not a check: a picture of every list at every size, normal and disabled, written
    // beside the test program for looking at them.
    void writeContactSheet()
    {
        const auto module = Module();
        const int margin = 4;
        // A first pass measures the sheet, with two rows for each list. The widest row is Action
        // at 32 pixels, 4 + 28 × 36 = 1012. The nine lists take 44, 60 and 76 pixels each at the
        // three sizes, which with the top margin makes a height of 1624.
        int width = 0;
        int height = margin;
        for (int d = dn16x16; d <= dn32x32; ++d)
            for (TImageCategory category : kAllCategories) {
                const TImageList* list = module->Images(category, TDimension(d));
                width = std::max(width, margin + list->Count() * (list->Width() + margin));
                height += 2 * (list->Height() + margin) + margin;
            }
        QImage sheet(width, height, QImage::Format_ARGB32);
        sheet.fill(QColor(0xf4, 0xf4, 0xf4));
        QPainter painter(&sheet);
        // The steps of y below have to add up to the height summed in the first pass, or the last
        // rows would run off the sheet.
        int y = margin;
        for (int d = dn16x16; d <= dn32x32; ++d)
            for (TImageCategory category : kAllCategories) {
                const TImageList* list = module->Images(category, TDimension(d));
                for (bool enabled : {true, false}) {
                    for (int i = 0; i < list->Count(); ++i)
                        list->Draw(painter, margin + i * (list->Width() + margin), y, i, enabled);
                    y += list->Height() + margin;
                }
                y += margin;
            }
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/image-lists.png");
        QVERIFY(sheet.save(file));
    }
};

QTEST_MAIN(TstBilderModule)
#include "tst_bildermodule.moc"
