#pragma once

#include <QWidget>

class QLabel;

// Paints the program's title picture (welcome and Info windows share it).
void PaintTitlePicture(QPainter& painter, const QRect& rect);

// The welcome window shown while the data modules are created: the title picture and
// the translators of the current language.
class TfmWillkommen : public QWidget {
    Q_OBJECT
public:
    explicit TfmWillkommen(const QString& settingsFile = QString(), QWidget* parent = nullptr);

    QLabel* laUebersetzer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
