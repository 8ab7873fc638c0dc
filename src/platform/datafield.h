#pragma once

#include "platform/localizable.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftMemo,
    ftInteger,
    ftSmallint,
    ftAutoInc,
    ftFloat,
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftBlob
};
enum class TFieldKind { fkData, fkCalculated, fkLookup };

// One column of a data set, seen through the data set's current record. The localized
// caption of a field is its display label.
class TField : public QObject, public TLocalizable {
    Q_OBJECT
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, TFieldKind kind, int size);

    TDataSet* DataSet() const { return FDataSet; }
    const QString& FieldName() const { return FFieldName; }
    // Position among the data set's fields, from 0.
    int Index() const { return FIndex; }
    TFieldType DataType() const { return FType; }
    TFieldKind FieldKind() const { return FKind; }
    bool IsNumeric() const;
    bool IsDateTime() const;

    // Character limit of a text field (0: none). A longer text is cut when assigned,
    // as the editing controls never let the user type more.
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; }
    // Number fields: FormatFloat pictures; date fields: FormatDateTime pictures.
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format) { FDisplayFormat = format; }
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& format) { FEditFormat = format; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    bool ReadOnly() const { return FReadOnly || FKind == TFieldKind::fkCalculated; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    int DisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int width) { FDisplayWidth = width; }

    // Lookup fields: the value of LookupResultField in the row of LookupDataSet whose
    // LookupKeyFields equal this record's KeyFields (names separated by ';').
    QString KeyFields, LookupKeyFields, LookupResultField;
    TDataSet* LookupDataSet = nullptr;

    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    double AsDateTime() const { return AsFloat(); }
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value ? 1 : 0); }

    // The text shown in browse mode (display format) and while editing (edit format).
    QString DisplayText() const { return TextOf(Value(), true); }
    QString Text() const { return TextOf(Value(), false); }
    QString TextOf(const QVariant& value, bool display) const;
    // Stores a typed text. A text that does not convert (a date, a number in the user's
    // locale) leaves the field unchanged and returns false; an empty text clears a
    // number or date field. OnSetText, when set, takes over.
    bool SetText(const QString& text);
    std::function<bool(TField& field, const QString& text)> OnSetText;
    // Called after the value changed.
    std::function<void(TField& field)> OnChange;

    void ApplyLocalizedTexts(const QString& caption, const QString& hint) override;

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    QString FFieldName;
    TFieldType FType;
    TFieldKind FKind;
    int FSize;
    int FIndex = -1;
    QString FDisplayLabel;
    QString FDisplayFormat;
    QString FEditFormat;
    bool FVisible = true;
    bool FReadOnly = false;
    int FDisplayWidth = 0;
};
