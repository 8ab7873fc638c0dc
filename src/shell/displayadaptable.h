#pragma once

class TBilderModule;

// Components of the form framework that adapt themselves to the display size: host
// and dock windows, the host page control, control bars and navigator bars. The image
// module's SetComponents hands them the current magnification instead of knowing
// each of their sizes.
class TDisplayAdaptable {
public:
    virtual ~TDisplayAdaptable() = default;

    // Called when the component is visited, before the components it owns.
    // Return true when the component applied its own font size too.
    virtual bool ApplyDisplaySize(const TBilderModule& images, double magnification) = 0;
    // Called after the components it owns were visited (forms realign here).
    virtual void AfterDisplaySize(const TBilderModule& /*images*/, double /*magnification*/) {}
    // Host control bars re-lay out their tool bars once the whole window was visited.
    virtual void AfterWindowDisplaySize() {}
};
