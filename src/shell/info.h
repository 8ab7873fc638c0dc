#pragma once

#include <QDialog>

class QLabel;
class TADODatenModule;

// The Info window: title picture, the program's credits and its legal notices.
class TfmInfo : public QDialog {
    Q_OBJECT
public:
    // Localized at creation through the given database module, when connected.
    explicit TfmInfo(TADODatenModule* daten, QWidget* parent = nullptr);

    QLabel* laProgramm = nullptr;
    QLabel* laCopyright = nullptr;
    QLabel* laHinweis = nullptr;
};
