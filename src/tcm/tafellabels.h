#pragma once

// The captions of a chart's points as live labels on the picture control: they follow
// the picture's display scale, tell which point is under the mouse and carry the menu
// that opens the point's information.

#include <QLabel>
#include <QList>
#include <functional>

class QMenu;
class TDataSet;
class TScrollImage;

// One point's caption on the picture.
class TTafelLabel : public QLabel {
    Q_OBJECT
public:
    TTafelLabel(int id, const QString& caption, QWidget* parent);
    int ID() const { return FID; }

private:
    int FID;
};

class TTafelLabels : public QObject {
    Q_OBJECT
public:
    TTafelLabels(TScrollImage* image, QMenu* popupMenu, QObject* parent = nullptr);
    ~TTafelLabels() override;

    int FontSize = 8;
    bool Transparent = true;

    // The point whose label the mouse entered last; 0 before any.
    int ID() const { return FID; }
    void SetID(int id) { FID = id; }
    const QList<TTafelLabel*>& Labels() const { return FLabels; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // A label for every row of Points (ID, TextX, TextY, Caption) at the picture's display
    // scale; nothing for an empty picture. Points is opened for the time when it is closed.
    void CreateLabels(TDataSet& points);
    void DeleteLabels();

    // The font size of labels at a display scale: the base size times the scale, rounded;
    // never below 1, and 3 where that gives 2.
    int ScaledFontSize(double scale) const;

    // The mouse entered the label of another point than the last one (Sender: the label).
    std::function<void(TTafelLabel& sender)> OnMouseMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entered(TTafelLabel* label);

    TScrollImage* FImage;
    QMenu* FPopupMenu;
    QList<TTafelLabel*> FLabels;
    int FID = 0;
};
