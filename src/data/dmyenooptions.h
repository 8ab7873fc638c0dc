#pragma once

#include "platform/dataset.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QByteArray;
class TADODatenModule;

// The practice options: rows of Optionen in the practice database, each with an optional
// per-language value in Optionsangaben, read and written by id or by name. A Key is an
// integer above 0 (an OptionsID) or a non-empty text (a Name); anything else names none.
class TdmYenoOptions : public QObject {
    Q_OBJECT
public:
    explicit TdmYenoOptions(TADODatenModule& module, QObject* owner = nullptr);
    ~TdmYenoOptions() override;

    // The program-wide instance (the first one created), or none.
    static TdmYenoOptions* Instance();

    QVariant Option(const QVariant& key) { return Option(key, 0); }
    // The value as text; a check box's value as 0, 1 or 2; Default when there is no such option.
    QVariant Option(const QVariant& key, const QVariant& defaultValue);

    // The stored value; false, with Dest unchanged, when there is no such option. The
    // shell loads it into controls (Yeno::ReadOption in shell/optioncontrols.h).
    bool ReadOption(QString& dest, const QVariant& key);
    void ReadOption(QStringList& dest, const QVariant& key);
    // The picture file's bytes (a memory stream), resolved as ResolveFile does.
    void ReadOption(QByteArray& dest, const QVariant& key);
    // The picture file a stored value names: the file itself, else the file of that name
    // in the program's "Images" folder; empty when neither exists.
    QString ResolveFile(const QString& value) const;

    // Normalizes the value by the option's format ("Float": currency format, 0 for no
    // number; "Integer": clamped to Min/Max, invalid gives Min, else Max, else Null),
    // stores it and returns the stored text. A missing option stores nothing.
    QString SetOption(const QVariant& key, const QString& value);
    void SetOption(const QVariant& key, const QStringList& lines);

    // The option query open during an operation and the field holding the value; none
    // between operations.
    TDataSet* OptionQuery() const { return FOptionQuery; }
    TField* ValueField() const { return FValueField; }

    // The program-wide currency ("Waehrung") and number format of amounts ("Waehrungsformat"),
    // kept here alone: "Float" options, the merge and the windows format with them.
    // ReadCurrency takes them from the options, each keeping its value when missing;
    // SetOption of either refreshes them.
    static QString DefaultWaehrung() { return QStringLiteral("EUR"); }
    static QString DefaultWaehrungsformat() { return QStringLiteral("#,##0.00"); }
    const QString& Waehrung() const { return FWaehrung; }
    const QString& Waehrungsformat() const { return FWaehrungsformat; }
    void ReadCurrency();

    // Word templates moved with the program: every file-name option whose file is gone,
    // but whose file name is found in the folder "Templates" of programFolder, is set to
    // that file. Errors leave the options as they are; a window reports a missing
    // template when it needs it.
    void FindTemplates(const QString& programFolder);

    TDataSet* selOptionByID;
    TDataSet* selOptionByName;
    TDataSet* selOptionsangabe;

private:
    bool locate(const QVariant& key);
    void afterOpen(TDataSet& query);
    void afterClose();
    void closeAll();
    void abandonEdit();
    // The edited row for writing: the per-language row when there is one.
    TDataSet* valueRow() const;

    TADODatenModule& FModule;
    QPointer<TDataSet> FOptionQuery;
    QPointer<TField> FValueField;
    QString FWaehrung = DefaultWaehrung();
    QString FWaehrungsformat = DefaultWaehrungsformat();
};
