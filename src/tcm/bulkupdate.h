#pragma once

#include <QWidget>

namespace Yeno {

// Suspends repainting of a tree or list for a bulk change and restores what was there.
// No view, nothing to hold.
class TBulkUpdate {
public:
    explicit TBulkUpdate(QWidget* view) : FView(view), FEnabled(view && view->updatesEnabled())
    {
        if (FView)
            FView->setUpdatesEnabled(false);
    }
    ~TBulkUpdate()
    {
        if (FView)
            FView->setUpdatesEnabled(FEnabled);
    }
    TBulkUpdate(const TBulkUpdate&) = delete;
    TBulkUpdate& operator=(const TBulkUpdate&) = delete;

private:
    QWidget* FView;
    bool FEnabled;
};

} // namespace Yeno
