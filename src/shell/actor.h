#pragma once

#include "shell/yenoform.h"

#include <QObject>
#include <QPointer>

// The link between the windows and the assistant: which window asked last and for
// which hint. One instance lives for the whole run.
class TActor : public QObject {
    Q_OBJECT
public:
    explicit TActor(QObject* parent = nullptr);
    ~TActor() override;
    static TActor* Instance();

    int AssistanceID() const { return FAssistanceID; }
    void SetAssistanceID(int id) { FAssistanceID = id; }
    TYenoForm* LinkedForm() const { return FLinkedForm; }
    // A new link forgets the hint shown for the old one.
    void SetLinkedForm(TYenoForm* form);
    bool Processing() const { return FProcessing; }

    // Used by the windows' assistance handling.
    void SetProcessing(bool processing) { FProcessing = processing; }
    void Link(TYenoForm* form, int assistanceId);

Q_SIGNALS:
    void OnShow(TYenoForm* form);
    void OnHide(TYenoForm* form);
    void OnLinkChanged(TYenoForm* form);

protected:
    // Notices which window the user clicks into.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FAssistanceID = 0;
    QPointer<TYenoForm> FLinkedForm;
    bool FProcessing = false;
};
