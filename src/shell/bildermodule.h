#pragma once

// The image module: every picture of the windows in three sizes, and the program-wide
// display size ("Komponenten": small, medium, large). It hands out the image lists of
// the current size, derives the tool-button size and the magnification by which
// windows enlarge their design pixel sizes, re-equips a whole window for the current
// size (SetComponents), and computes the picture of a patient, appointment,
// consultation or treatment node from the patient's sex and from whether invoice
// positions refer to the record.
//
// The pictures are compiled in as resources ":/images/<Category>/<size>/<NN>.png"
// (content/images, rendered by tools/imagerender); content/images/README.md lists the
// role of every index.

#include "shell/patientimagesource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <optional>

class QIcon;
class QPushButton;
class QWidget;
class TImageList;
class TDisplayAdaptable;

// The display size; the setting "Komponenten" stores the ordinal + 1.
enum TDimension { dn16x16, dn24x24, dn32x32 };

enum class TImageCategory { Application, Action, View, ViewState, Patient, Option, Theory, Help, Misc };

class TBilderModule : public QObject {
    Q_OBJECT
public:
    static constexpr int CategoryCount = 9;

    // Reads the display size from the settings file SettingsFile, or from the
    // program's settings file when it is empty. The first module created is the
    // program's instance.
    explicit TBilderModule(QObject* owner = nullptr, const QString& settingsFile = QString());
    ~TBilderModule() override;

    static TBilderModule* Instance();
    // A design pixel size at the program's display size; unchanged without an image module.
    static int ScaledNow(int designPixels);

    TDimension Dimension() const { return FDimension; }
    void SetDimension(TDimension dimension) { FDimension = dimension; }

    // The lists of the current size.
    TImageList* ActionImages() const { return Images(TImageCategory::Action); }
    TImageList* ApplicationImages() const { return Images(TImageCategory::Application); }
    TImageList* HelpImages() const { return Images(TImageCategory::Help); }
    TImageList* MiscImages() const { return Images(TImageCategory::Misc); }
    TImageList* OptionImages() const { return Images(TImageCategory::Option); }
    TImageList* PatientImages() const { return Images(TImageCategory::Patient); }
    TImageList* TheoryImages() const { return Images(TImageCategory::Theory); }
    TImageList* ViewImages() const { return Images(TImageCategory::View); }
    TImageList* ViewStatesImages() const { return Images(TImageCategory::ViewState); }
    TImageList* Images(TImageCategory category) const { return Images(category, FDimension); }
    // Any size, for the few places that always draw small pictures (calendar glyphs,
    // grid cells, report bitmaps).
    TImageList* Images(TImageCategory category, TDimension dimension) const;

    static QString CategoryName(TImageCategory category);
    static int CategoryImageCount(TImageCategory category);
    static int PixelSize(TDimension dimension);

    int ButtonHeight() const; // 22, 30, 38
    int ButtonWidth() const;  // 23, 31, 39
    double Magnification() const { return ButtonWidth() / 23.0; }
    int FontSize() const { return int(FDimension) * 2; }
    // A design pixel size times the magnification, rounded up: computed on whole
    // numbers, so that 23 × 31/23 is 31 and not 32 through a rounding error.
    int Scaled(int designPixels) const;

    // The list of the current size whose category word occurs in Name (the name of a
    // design-time list such as "pnglPatient16x16"); "ViewState" is tested before "View".
    TImageList* ImagesByName(const QString& name) const;

    // Index of a node picture in the patient images; see the .cpp for the table.
    int PatientImageIndex(int Index, int ID, int IDTyp) const;
    // Not owned. Without a source nothing counts as billed and no sex is recorded.
    void SetPatientImageSource(TPatientImageSource* source) { FPatientImageSource = source; }
    TPatientImageSource* PatientImageSource() const { return FPatientImageSource; }

    // Adapts a window (or any component tree) to the current display size; every
    // window calls it with DefaultFontSize 8 when it is created and on nfDisplay.
    void SetComponents(QObject* winControl, int defaultFontSize) const;

    // Glyphs of the data-set navigator buttons (NavigatorButtonNames, matched without
    // regard to case) at the current size, with the normal and the disabled look; a
    // null icon for an unknown name.
    static const QStringList& NavigatorButtonNames();
    QIcon NavigatorGlyph(const QString& button) const;
    // The two-state glyphs of the catalog selector's fixed 20 × 20 buttons
    // ("SELN_INCLUDE", "SELN_INCLUDEALL", "SELN_EXCLUDE", "SELN_EXCLUDEALL").
    static QIcon SelectorGlyph(const QString& name);

private:
    void ReadDimension(const QString& settingsFile);
    void Visit(QObject* component, bool descend, int fontSize, QList<TDisplayAdaptable*>& adaptables) const;
    void ApplyRules(QObject* component, int fontSize) const;

    TDimension FDimension = dn16x16;
    // Filled on first use (Images()).
    mutable std::array<std::array<TImageList*, 3>, CategoryCount> FImages{};
    TPatientImageSource* FPatientImageSource = nullptr;
};

// The OK/Cancel/Help bar of the program's dialogs, by its design: 30 high, a panel 249 wide at
// the right, buttons 75 by 22 placed right to left, the first 2 from the panel's right edge and
// the others 6 apart; each length times the magnification (none without an image module).
void PlaceDialogButtons(QWidget* bar, QWidget* panel, std::initializer_list<QPushButton*> rightToLeft,
                        const TBilderModule* images);

// That bar built under Parent: "Ok" (the default button), "Abbrechen" and "&Hilfe" (off until
// the help viewer takes the dialogs' topics) on the right-hand panel, placed for the display size.
struct TDialogButtons {
    QWidget* Bar = nullptr;
    QWidget* Panel = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Abbrechen = nullptr;
    QPushButton* Hilfe = nullptr;
};
TDialogButtons BuildDialogButtons(QWidget* parent);
