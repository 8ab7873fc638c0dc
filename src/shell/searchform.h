#pragma once

#include "shell/yenoform.h"

enum class TSearchFormState { sfBrowse, sfSearch };

// What a window's search dialog offers its window: run the search.
class TSearchDialogRunner {
public:
    virtual ~TSearchDialogRunner() = default;
    virtual void Execute() = 0;
};

// A window that is either browsing or searching its contents.
class TSearchForm : public TYenoForm {
    Q_OBJECT
public:
    using TYenoForm::TYenoForm;

    TSearchFormState State() const { return FState; }
    void SetState(TSearchFormState state)
    {
        if (state == FState)
            return;
        const TSearchFormState old = FState;
        FState = state;
        Q_EMIT OnStateChange(this, old);
    }

Q_SIGNALS:
    void OnStateChange(TSearchForm* sender, TSearchFormState oldState);

private:
    TSearchFormState FState = TSearchFormState::sfBrowse;
};
