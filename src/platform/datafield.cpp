/*
 * Converts between the stored value of one column and the texts and numbers that controls and
 * program code use. A field holds no value itself: reads and writes go to its data set, which
 * picks the row and checks the write. Dates and times are stored as floating-point numbers and
 * pass through DateTimeCodec on the way to and from text. Typed text is parsed first and stored
 * only when it converts.
 */
#include "platform/datafield.h"

#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platform/formats.h"

#include <QLocale>
#include <cmath>

// The data set is the Qt parent and deletes the field. Its object name is read here once, so it
// must be set before fields are added; a later change does not rename them.
TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, TFieldKind kind, int size)
    : QObject(dataSet), FDataSet(dataSet), FFieldName(fieldName), FType(type), FKind(kind), FSize(size)
{
    // Named after data set and column, as persistent fields are, so that the language
    // database can give each its label.
    setObjectName(dataSet->objectName() + fieldName);
}

bool TField::IsNumeric() const
{
    return FType == TFieldType::ftInteger || FType == TFieldType::ftSmallint ||
           FType == TFieldType::ftAutoInc || FType == TFieldType::ftFloat;
}

bool TField::IsDateTime() const
{
    return FType == TFieldType::ftDate || FType == TFieldType::ftTime || FType == TFieldType::ftDateTime;
}

QVariant TField::Value() const
{
    return FDataSet->fieldValue(*this);
}

void TField::SetValue(const QVariant& value)
{
    FDataSet->setFieldValue(*this, value);
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". The decimal point is
    // independent of the locale here, unlike in TextOf.
    if (FType == TFieldType::ftFloat)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    if (ok)
        return static_cast<int>(i);
    // Reached when the value does not convert to a whole number directly: the text "2.6" becomes
    // 3. A null ends up as 0.
    return static_cast<int>(std::llround(v.toDouble()));
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

bool TField::AsBoolean() const
{
    return Value().toInt() != 0;
}

QString TField::TextOf(const QVariant& value, bool display) const
{
    if (value.isNull())
        return {};
    // The edit format counts only while editing and only when set; otherwise both texts use the
    // display format.
    const QString& format = display || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
    const QLocale locale;
    switch (FType) {
    case TFieldType::ftFloat:
        if (!format.isEmpty())
            return Yeno::FormatFloat(format, value.toDouble());
        return locale.toString(value.toDouble(), 'g', 15);
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftAutoInc:
        if (!format.isEmpty())
            return Yeno::FormatFloat(format, value.toDouble());
        return QString::number(value.toLongLong());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        const double d = value.toDouble();
        const QDateTime moment = Yeno::DateTimeCodec::ToDateTime(d);
        if (!format.isEmpty())
            return Yeno::FormatDateTime(format, moment);
        if (FType == TFieldType::ftDate)
            return Yeno::ShortDate(moment.date());
        if (FType == TFieldType::ftTime)
            return Yeno::ShortTime(moment.time());
        // A date-time without time shows the date alone, as the stored data expects.
        if (moment.time() == QTime(0, 0))
            return Yeno::ShortDate(moment.date());
        return Yeno::ShortDate(moment.date()) + QLatin1Char(' ') + Yeno::ShortTime(moment.time());
    }
    case TFieldType::ftBoolean:
        return value.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

bool TField::SetText(const QString& text)
{
    // The handler gets the text as typed, before trimming, and its result is returned unchanged.
    if (OnSetText)
        return OnSetText(*this, text);
    const QString trimmed = text.trimmed();
    switch (FType) {
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftAutoInc: {
        if (trimmed.isEmpty()) {
            Clear();
            return true;
        }
        bool ok = false;
        const int value = Yeno::ParseInteger(trimmed, &ok);
        if (!ok)
            return false;
        SetValue(value);
        return true;
    }
    case TFieldType::ftFloat: {
        if (trimmed.isEmpty()) {
            Clear();
            return true;
        }
        bool ok = false;
        const double value = Yeno::ParseFloat(trimmed, &ok);
        if (!ok)
            return false;
        SetValue(value);
        return true;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        if (trimmed.isEmpty()) {
            Clear();
            return true;
        }
        // The whole text is tried as a date first, which leaves the time at midnight. Only a
        // date-time field then splits at the first blank: "03.05.2024 14:30" is parsed as
        // "03.05.2024" and "14:30". If either part fails, nothing is stored.
        QDate date = Yeno::ParseDate(trimmed);
        QTime time(0, 0);
        if (!date.isValid() && FType == TFieldType::ftDateTime) {
            const int blank = trimmed.indexOf(QLatin1Char(' '));
            if (blank > 0) {
                date = Yeno::ParseDate(trimmed.left(blank));
                time = Yeno::ParseTime(trimmed.mid(blank + 1));
            }
        }
        if (!date.isValid() || !time.isValid())
            return false;
        SetValue(Yeno::DateTimeCodec::FromDateTime(QDateTime(date, time)));
        return true;
    }
    case TFieldType::ftTime: {
        if (trimmed.isEmpty()) {
            Clear();
            return true;
        }
        const QTime time = Yeno::ParseTime(trimmed);
        if (!time.isValid())
            return false;
        SetValue(Yeno::DateTimeCodec::FromTime(time));
        return true;
    }
    case TFieldType::ftBoolean: {
        // Both the words that TextOf shows and the stored digits are understood, in upper or lower
        // case. Other text is refused, and an empty one makes the field null.
        const QString lower = trimmed.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1"))
            SetValue(1);
        else if (lower == QLatin1String("false") || lower == QLatin1String("0"))
            SetValue(0);
        else if (lower.isEmpty())
            Clear();
        else
            return false;
        return true;
    }
    default:
        // Text fields keep the untrimmed text, so leading and trailing blanks survive. An empty
        // text is stored as a text, not as null.
        SetValue(text);
        return true;
    }
}

void TField::ApplyLocalizedTexts(const QString& caption, const QString& /*hint*/)
{
    // An empty caption makes DisplayLabel fall back to the field name. The hint has no use for a
    // column.
    FDisplayLabel = caption;
}
