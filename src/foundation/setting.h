#pragma once

// One value of the settings store declared once, with its name, type and default, so
// that the code reading a setting and the code writing it cannot disagree on any of them.

#include "foundation/stdregistry.h"

#include <QString>
#include <type_traits>
#include <utility>

// A value in the section the caller has opened: the values of a window's placement,
// whose section is computed from the window.
template <typename T> class TSettingValue {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, QString>,
                  "the store keeps Booleans, integers and texts");

public:
    TSettingValue(QString name, T defaultValue) : FName(std::move(name)), FDefault(std::move(defaultValue)) {}

    const QString& Name() const { return FName; }
    const T& Default() const { return FDefault; }

    // The stored value, or the default when it is missing, unreadable or no section is open.
    T Read(const TStdRegistry& store) const { return Read(store, FDefault); }
    // With a default of the moment (a window's current position, the user's language).
    T Read(const TStdRegistry& store, const T& defaultValue) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return store.ReadBoolDef(FName, defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return store.ReadIntegerDef(FName, defaultValue);
        else
            return store.ReadStringDef(FName, defaultValue);
    }

    void Write(TStdRegistry& store, const T& value) const
    {
        if constexpr (std::is_same_v<T, bool>)
            store.WriteBool(FName, value);
        else if constexpr (std::is_same_v<T, int>)
            store.WriteInteger(FName, value);
        else
            store.WriteString(FName, value);
    }

private:
    QString FName;
    T FDefault;
};

// A value in a section of its own: reads open the section without creating it, writes
// create it with the value.
template <typename T> class TSetting : public TSettingValue<T> {
public:
    TSetting(QString section, QString name, T defaultValue)
        : TSettingValue<T>(std::move(name), std::move(defaultValue)), FSection(std::move(section))
    {
    }

    const QString& Section() const { return FSection; }

    T Read(TStdRegistry& store) const { return Read(store, this->Default()); }
    T Read(TStdRegistry& store, const T& defaultValue) const
    {
        store.OpenKey(FSection, false);
        return TSettingValue<T>::Read(store, defaultValue);
    }

    void Write(TStdRegistry& store, const T& value) const
    {
        store.OpenKey(FSection, true);
        TSettingValue<T>::Write(store, value);
    }

private:
    QString FSection;
};
