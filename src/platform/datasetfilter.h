#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The filter expressions of data sets, evaluated on fetched rows in C++, never in SQL:
//   Name = 'Anna' | ID <> 12 | Faktor >= 1.5 | Name IS [NOT] NULL | Field = NULL
// joined by AND, OR, NOT and brackets (NOT binds closest, then AND, then OR). Text literals
// stand in single quotes, a doubled quote being one quote; a name may stand in [brackets]
// and carry a table prefix, which is ignored. "!=" means "<>". Comparisons are numeric
// when the field is a number and the literal is one, else by text, case-sensitively.
class TDataSetFilter {
public:
    // What the filter needs to know of a field on the row it tests.
    struct TFieldValue {
        QVariant Value;
        bool Numeric = false;
    };
    // Gives the value of the named field on the row being tested; may throw.
    using TFieldReader = std::function<TFieldValue(const QString& fieldName)>;

    // The empty filter: every row passes.
    TDataSetFilter() = default;
    // Throws EDataSetError when the expression cannot be read. A blank text is the empty filter.
    explicit TDataSetFilter(const QString& text);

    const QString& Text() const { return FText; }
    bool IsEmpty() const { return !FRoot; }
    bool Matches(const TFieldReader& field) const;

    struct TNode;

private:
    QString FText;
    std::shared_ptr<const TNode> FRoot;
};
