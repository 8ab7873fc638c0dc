#pragma once

#include <QString>

// Components that apply localized texts themselves. Localization looks for
// this interface before its rules for Qt's own widgets, so that classes built on
// top (data fields, data sets, navigator bars, selectors, forms) decide what their
// caption and hint mean. Implement it beside QObject (multiple inheritance).
class TLocalizable {
public:
    virtual ~TLocalizable() = default;

    // Called when the language database has an entry for the component.
    virtual void ApplyLocalizedTexts(const QString& caption, const QString& hint) = 0;
    // Called after the component and what it owns were localized, entry or not;
    // forms realign their controls and tell their pages that texts changed.
    virtual void AfterLocalization() {}
};
