#pragma once

// A scroll box that shows one picture in one of three display modes: fitted to the client
// area with its aspect ratio kept (0, "&Relative Größe"), at its own size (1,
// "&Originalgröße") or stretched over the client area (2, "&Proportionalgröße"). A click
// on the fitted picture shows it at its own size with the clicked place kept where it was;
// a click at its own size fits it again.

#include <QImage>
#include <QScrollArea>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;

namespace Yeno {
// The magnifier the picture shows where a click zooms.
const QCursor& MagnifierCursor();
} // namespace Yeno

class TScrollImage : public QScrollArea {
    Q_OBJECT
public:
    enum TDisplayMode { dmRelativ = 0, dmOriginal = 1, dmProportional = 2 };

    explicit TScrollImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    // Shows the picture and re-applies the display mode.
    void SetPicture(const QImage& picture);
    // The image control within the scrolled area; the labels of a chart sit beside it.
    QWidget* Image() const { return FImage; }
    // The scrolled area that holds the image and whatever is placed on the picture.
    QWidget* Content() const { return widget(); }

    TDisplayMode DisplayMode() const { return FMode; }
    void SetDisplayMode(TDisplayMode mode);
    QMenu* DisplayMenu() const { return FMenu; }
    QAction* ModeItem(TDisplayMode mode) const { return FModeItems[mode]; }

    // The click zoom at a place of the scrolled area (what a left click on the image does).
    void ClickAt(QPoint contentPos);

    // After every change of the display mode and every resize, once the image is placed.
    std::function<void(TScrollImage&)> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMode();

    QImage FPicture;
    QWidget* FImage = nullptr;
    QMenu* FMenu = nullptr;
    QAction* FModeItems[3] = {};
    TDisplayMode FMode = dmRelativ;
    bool FApplying = false;
};
