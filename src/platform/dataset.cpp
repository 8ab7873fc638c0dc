/*
 * Holds a query result in memory and gives controls one current record to read and edit. fetch()
 * fills FRows, FVisible lists the indexes of the rows that pass the filter, and FCurrent is a
 * position in FVisible, -1 when there is none. Edits and inserts work on FBuffer; Post writes it
 * to the database and then puts it into FRows. Field reads go through activeRow(), which picks the
 * row being calculated, the buffer or the current row. Navigation and Refresh first leave edit
 * mode through CheckBrowseMode. Data signals are held back while DisableControls is in force.
 */
#include "platform/dataset.h"

#include "platform/dataerror.h"
#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {

// A function-local static is created on first use, so a provider can be installed at any point of
// start-up. fetch() uses it when the data set has no provider of its own.
TDataSet::TColumnInfoProvider& defaultColumnInfo()
{
    static TDataSet::TColumnInfoProvider provider;
    return provider;
}

// Fallback for columns to which the provider gives no type. Meta types not listed, QDate and
// QDateTime among them, end as string fields.
TFieldType typeOfMeta(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TFieldType::ftInteger;
    case QMetaType::Double:
        return TFieldType::ftFloat;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    default:
        return TFieldType::ftString;
    }
}

// Null equals only null, so replacing an empty text by null counts as a change.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Both comparisons must agree: true and 1 count as different because their texts are "true"
    // and "1".
    return a == b && a.toString() == b.toString();
}

} // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    // Fields are children; their owner is this data set. No events while going.
    blockSignals(true);
}

void TDataSet::SetDefaultColumnInfo(TColumnInfoProvider provider)
{
    defaultColumnInfo() = std::move(provider);
}

// Only the name is kept, not a handle, so that this object does not hold on to a connection;
// Database() looks it up at each use.
void TDataSet::SetDatabase(const QSqlDatabase& database)
{
    FConnectionName = database.connectionName();
}

// The false keeps Qt from opening a closed connection here, so openDatabase() can report it.
QSqlDatabase TDataSet::Database() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

QSqlDatabase TDataSet::openDatabase() const
{
    QSqlDatabase db = Database();
    if (!db.isOpen())
        throw EDataSetError(QStringLiteral("%1: Missing connection or connection string").arg(objectName()));
    return db;
}

// Closes first, because the loaded rows and column numbers belong to the old statement. Without an
// explicit update table the first table of the new statement is the one written to, and the key is
// cleared so that the next fetch() takes it from that table.
void TDataSet::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    FStatement.SetText(sql);
    if (!FExplicitUpdateTable) {
        FUpdateTable = FStatement.Tables().value(0);
        FKeyField.clear();
    }
}

// Fixes the table and key, so later SetSQL calls leave them alone. An empty keyField still lets
// fetch() take a primary key of one column.
void TDataSet::SetUpdateTable(const QString& table, const QString& keyField)
{
    FExplicitUpdateTable = true;
    FUpdateTable = table;
    FKeyField = keyField;
}

// --- fields

TField* TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    // From now on the field list is set by code: fetch() makes no fields for further columns, and
    // it throws when the result lacks the column of a data field.
    FPersistent = true;
    auto* field = new TField(this, name, type, TFieldKind::fkData, size);
    field->FIndex = FieldCount();
    FFields.push_back(field);
    return field;
}

// Leaves FPersistent alone, so fetch() still makes a field for each result column and puts this
// one behind them.
TField* TDataSet::AddCalculatedField(const QString& name, TFieldType type, int size)
{
    auto* field = new TField(this, name, type, TFieldKind::fkCalculated, size);
    field->FIndex = FieldCount();
    FFields.push_back(field);
    return field;
}

// Like a calculated field, this leaves FPersistent alone. The value is not kept in the row;
// lookupValue() searches lookupDataSet at each read.
TField* TDataSet::AddLookupField(const QString& name, TFieldType type, const QString& keyFields,
                                 TDataSet* lookupDataSet, const QString& lookupKeyFields,
                                 const QString& lookupResultField)
{
    auto* field = new TField(this, name, type, TFieldKind::fkLookup, 0);
    field->KeyFields = keyFields;
    field->LookupDataSet = lookupDataSet;
    field->LookupKeyFields = lookupKeyFields;
    field->LookupResultField = lookupResultField;
    field->FIndex = FieldCount();
    FFields.push_back(field);
    return field;
}

// An index out of range gives null instead of an error, which RowValue() relies on.
TField* TDataSet::Fields(int index) const
{
    return index >= 0 && index < FieldCount() ? FFields[static_cast<size_t>(index)] : nullptr;
}

TField* TDataSet::FindField(const QString& name) const
{
    for (TField* field : FFields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* field = FindField(name))
        return field;
    throw EDataSetError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

// Turns "A; B" into the fields A and B. Blanks are trimmed, empty parts skipped, and an unknown
// name throws.
QList<TField*> TDataSet::fieldList(const QString& names) const
{
    QList<TField*> fields;
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.append(FieldByName(name.trimmed()));
    return fields;
}

// --- opening and fetching

void TDataSet::resolveColumns()
{
    // Drop the fields of the previous statement's columns when the columns changed.
    if (!FPersistent) {
        // Runs on each Open, so pointers to fields made from columns do not outlive a Close and
        // Open, while a Refresh keeps those whose column is still there. Calculated and lookup
        // fields carry no yenoDynamic mark and stay.
        std::vector<TField*> kept;
        for (TField* field : FFields) {
            if (field->FieldKind() == TFieldKind::fkData && field->property("yenoDynamic").toBool())
                delete field;
            else
                kept.push_back(field);
        }
        FFields = kept;
    }
}

// Runs the statement, matches fields to result columns and loads all rows. They are collected in a
// local list and moved to FRows last, so a failing query leaves the old rows in place. FVisible
// still describes the old rows afterwards; callers must run rebuildVisible() next.
void TDataSet::fetch()
{
    QSqlDatabase db = openDatabase();
    QSqlQuery query(db);
    // The result is read once from front to back, so the driver need not keep rows for going back.
    query.setForwardOnly(true);
    if (!FStatement.Prepare(query) || !query.exec())
        throw EDataSetError(Yeno::DatabaseErrorText(query.lastError()));

    const QSqlRecord record = query.record();
    const TColumnInfoProvider& provider = FColumnInfo ? FColumnInfo : defaultColumnInfo();

    // Key and writable columns of the update table.
    QSqlRecord tableRecord;
    // Data fields whose name the update table knows become writable; the others are shown but not
    // written. Without a given key, a primary key of exactly one column is taken. With a composite
    // key FKeyField stays empty and FKeyIndex at -1, and then Delete refuses and updateRow()
    // throws once a column has changed.
    if (!FUpdateTable.isEmpty()) {
        tableRecord = db.record(FUpdateTable);
        if (FKeyField.isEmpty() || !FExplicitUpdateTable) {
            const QSqlIndex primary = db.primaryIndex(FUpdateTable);
            if (FKeyField.isEmpty() && primary.count() == 1)
                FKeyField = primary.fieldName(0);
        }
    }

    if (!FPersistent) {
        // Columns first, in statement order, then the calculated and lookup fields. A refetch
        // keeps the fields of columns it made before, so that they are neither doubled nor
        // taken from controls that show them.
        std::vector<TField*> defined;
        std::vector<TField*> previous;
        for (TField* field : FFields)
            (field->property("yenoDynamic").toBool() ? previous : defined).push_back(field);
        FFields.clear();
        for (int c = 0; c < record.count(); ++c) {
            const QString name = record.fieldName(c);
            // A field that is taken over leaves the previous list, so a second column of the same
            // name gets a field of its own.
            const auto same = std::find_if(previous.begin(), previous.end(), [&name](const TField* field) {
                return field->FieldName().compare(name, Qt::CaseInsensitive) == 0;
            });
            if (same != previous.end()) {
                FFields.push_back(*same);
                previous.erase(same);
                continue;
            }
            TColumnInfo info = provider ? provider(FStatement.Tables(), name) : TColumnInfo{};
            if (info.Type == TFieldType::ftUnknown)
                info.Type = typeOfMeta(record.field(c).metaType());
            auto* field = new TField(this, name, info.Type, TFieldKind::fkData, info.Size);
            field->setProperty("yenoDynamic", true);
            FFields.push_back(field);
        }
        // What is left belongs to columns the new result no longer has.
        for (TField* field : previous)
            delete field;
        for (TField* field : defined)
            FFields.push_back(field);
    }
    // Both lists are indexed by field position and so are sized once the field list is final. A
    // field that keeps -1 has no column, and its cell stays null when rows are read.
    FColumnOfField = QVector<int>(FieldCount(), -1);
    FWritable = QVector<bool>(FieldCount(), false);
    FKeyIndex = -1;
    for (int f = 0; f < FieldCount(); ++f) {
        TField* field = FFields[static_cast<size_t>(f)];
        // Positions are given anew because column fields may just have been put before the
        // calculated ones; the cells of a row are found by this index.
        field->FIndex = f;
        if (field->FieldKind() != TFieldKind::fkData)
            continue;
        const int column = record.indexOf(field->FieldName());
        if (column < 0)
            throw EDataSetError(
                QStringLiteral("%1: Field '%2' not found").arg(objectName(), field->FieldName()));
        FColumnOfField[f] = column;
        // Only gaps are filled from the column info: a type or size set in code stays.
        if (field->DataType() == TFieldType::ftUnknown || (FPersistent && field->FSize == 0)) {
            const TColumnInfo info =
                provider ? provider(FStatement.Tables(), field->FieldName()) : TColumnInfo{};
            if (field->DataType() == TFieldType::ftUnknown)
                field->FType = info.Type != TFieldType::ftUnknown
                                   ? info.Type
                                   : typeOfMeta(record.field(column).metaType());
            if (field->FSize == 0)
                field->FSize = info.Size;
        }
        FWritable[f] = tableRecord.indexOf(field->FieldName()) >= 0;
        if (!FKeyField.isEmpty() && field->FieldName().compare(FKeyField, Qt::CaseInsensitive) == 0)
            FKeyIndex = f;
    }

    QList<TRow> rows;
    const int count = FieldCount();
    bool anyCalculated = false;
    for (TField* field : FFields)
        anyCalculated = anyCalculated || field->FieldKind() == TFieldKind::fkCalculated;
    while (query.next()) {
        TRow row(count);
        for (int f = 0; f < count; ++f) {
            const int column = FColumnOfField[f];
            if (column >= 0)
                row[f] = query.value(column);
        }
        rows.append(std::move(row));
    }
    FRows = std::move(rows);
    if (anyCalculated && OnCalcFields)
        for (TRow& row : FRows)
            calculate(row);
}

int TDataSet::ExecSQL()
{
    QSqlDatabase db = openDatabase();
    TTransaction transaction(db);
    QSqlQuery query = Yeno::RunStatement(db, FStatement.PreparedText(), FStatement.BoundValues());
    // numRowsAffected() gives -1 on an inactive query, so the count is read before finish(). If
    // RunStatement throws, the commit is not reached.
    const int affected = query.numRowsAffected();
    query.finish();
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    return affected;
}

// Fills the calculated cells of one row through OnCalcFields. FCalcRow makes activeRow() return
// this row, and the state dsCalcFields makes setFieldValue() accept calculated fields only. The
// previous row and state come back even when the handler throws, so calls can nest.
void TDataSet::calculate(TRow& row)
{
    if (!OnCalcFields)
        return;
    TRow* previous = FCalcRow;
    const TDataSetState state = FState;
    FCalcRow = &row;
    // Set directly rather than through setState(), so that no StateChanged goes out for each
    // calculated row.
    FState = TDataSetState::dsCalcFields;
    try {
        // The cells start as null, so a field the handler skips shows no value from an earlier
        // run.
        for (TField* field : FFields)
            if (field->FieldKind() == TFieldKind::fkCalculated)
                row[field->Index()] = QVariant();
        OnCalcFields(*this);
    } catch (...) {
        FCalcRow = previous;
        FState = state;
        throw;
    }
    FCalcRow = previous;
    FState = state;
}

// Does nothing on an open data set. The state turns to browse only after fields, rows and visible
// list stand, so when fetch() throws the data set stays inactive. An empty result opens with
// FCurrent at -1 and both FBof and FEof true.
void TDataSet::Open()
{
    if (Active())
        return;
    fire(BeforeOpen);
    resolveColumns();
    fetch();
    FBuffer.clear();
    FModified = false;
    rebuildVisible();
    FCurrent = FVisible.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FVisible.isEmpty();
    setState(TDataSetState::dsBrowse);
    // Controls see the data set once AfterOpen has set up its fields (formats, labels).
    DisableControls();
    try {
        fire(AfterOpen);
    } catch (...) {
        EnableControls();
        throw;
    }
    // Set by hand so that EnableControls() sends one DataSetChanged even if AfterOpen changed
    // nothing. If a caller has disabled the controls as well, the signal waits for its
    // EnableControls().
    FPendingDataSetChange = true;
    EnableControls();
    if (!IsEmpty())
        fire(AfterScroll);
}

// Drops pending input: nothing is posted here, so input worth keeping must be posted before or in
// BeforeClose. The rows are gone before the signals go out, so controls that read again find an
// empty data set.
void TDataSet::Close()
{
    if (!Active())
        return;
    fire(BeforeClose);
    FRows.clear();
    FVisible.clear();
    FBuffer.clear();
    FModified = false;
    FCurrent = -1;
    FInsertAt = -1;
    FBof = FEof = true;
    setState(TDataSetState::dsInactive);
    notifyDataSetChanged();
    fire(AfterClose);
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeRefresh);
    // Copied before fetch() replaces the rows. If the key is found again the same record stays
    // current; otherwise the position is kept as far as it exists: position 6 with 5 rows left
    // becomes 4.
    const QVariant key = FKeyIndex >= 0 && FCurrent >= 0 ? FRows[rowIndex(FCurrent)][FKeyIndex] : QVariant();
    const int recNo = FCurrent;
    fetch();
    rebuildVisible();
    FCurrent = FVisible.isEmpty() ? -1 : qBound(0, recNo, static_cast<int>(FVisible.size()) - 1);
    if (!key.isNull()) {
        const int found = findRow({FFields[static_cast<size_t>(FKeyIndex)]}, {key}, {});
        if (found >= 0)
            FCurrent = found;
    }
    FBof = FCurrent <= 0;
    FEof = FVisible.isEmpty();
    notifyDataSetChanged();
    fire(AfterRefresh);
}

// --- values

const TDataSet::TRow* TDataSet::activeRow() const
{
    // The row being calculated or filtered comes before the buffer, so that a handler reads the
    // row it was called for even while another one is being edited.
    if (FCalcRow)
        return FCalcRow;
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return &FBuffer;
    if (FCurrent >= 0 && FCurrent < FVisible.size())
        return &FRows[rowIndex(FCurrent)];
    return nullptr;
}

// Takes the keys from the given row, not the current record, so grid rows and filters can use it
// too. The keys must be data or calculated fields, since a lookup field has no value in the row.
// An unknown key field or a closed lookup data set gives null.
QVariant TDataSet::lookupValue(const TField& field, const TRow& row) const
{
    if (!field.LookupDataSet || !field.LookupDataSet->Active())
        return {};
    QVariantList keys;
    for (const QString& name : field.KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const TField* key = FindField(name.trimmed());
        if (!key)
            return {};
        keys.append(row.value(key->Index()));
    }
    return field.LookupDataSet->Lookup(
        field.LookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys), field.LookupResultField);
}

QVariant TDataSet::fieldValue(const TField& field) const
{
    const TRow* row = activeRow();
    if (!row)
        return {};
    if (field.FieldKind() == TFieldKind::fkLookup)
        return lookupValue(field, *row);
    return row->value(field.Index());
}

// Checks, converts and stores one value. It goes to the row being calculated in dsCalcFields and
// to FBuffer in edit or insert; in other states it throws. FRows is not touched before Post.
void TDataSet::setFieldValue(TField& field, const QVariant& value)
{
    if (FState == TDataSetState::dsCalcFields) {
        if (field.FieldKind() != TFieldKind::fkCalculated)
            throw EDataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
        (*FCalcRow)[field.Index()] = value;
        return;
    }
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    if (field.ReadOnly())
        throw EDataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    if (field.FieldKind() == TFieldKind::fkLookup) {
        // A lookup field takes the key of the row it names, as lookup lists hand it over.
        const QList<TField*> keys = fieldList(field.KeyFields);
        // Several keys expect a list in the order of KeyFields; keys beyond its end are set to
        // null.
        const QVariantList values = keys.size() == 1 ? QVariantList{value} : value.toList();
        for (int i = 0; i < keys.size(); ++i)
            keys[i]->SetValue(values.value(i));
        return;
    }

    QVariant stored = value;
    if (!value.isNull()) {
        bool ok = true;
        switch (field.DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            QString text = value.toString();
            if (field.Size() > 0 && text.size() > field.Size())
                text.truncate(field.Size());
            stored = text;
            break;
        }
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
        case TFieldType::ftAutoInc:
            // A text such as "2.6" fails as an integer, is then read as a double and rounded, and
            // is stored as 3. A text that is no number leaves ok false and ends in the error
            // below.
            stored = value.toLongLong(&ok);
            if (!ok) {
                const double d = value.toDouble(&ok);
                stored = static_cast<qlonglong>(std::llround(d));
            }
            break;
        case TFieldType::ftBoolean:
            stored = value.toBool() ? 1 : 0;
            break;
        case TFieldType::ftFloat:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            // Dates and times are kept as numbers, the form AsDateTime() reads, so a typed date
            // must be converted before it gets here.
            stored = value.toDouble(&ok);
            break;
        default:
            break;
        }
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                    .arg(value.toString(), field.FieldName()));
    }
    // An equal value ends here without setting FModified or calling OnChange. This also lets
    // handlers that set each other's fields come to rest once the values settle.
    if (sameValue(FBuffer[field.Index()], stored))
        return;
    // The buffer, the flag and the calculated cells are up to date before OnChange and the
    // controls learn of the change.
    FBuffer[field.Index()] = stored;
    FModified = true;
    calculate(FBuffer);
    if (field.OnChange)
        field.OnChange(field);
    notifyDataChanged(&field);
}

// --- navigation

int TDataSet::RecordCount() const
{
    return FVisible.size();
}

// Counts from 1, and 0 means no record. During an insert it is the place of the new row.
int TDataSet::RecNo() const
{
    return CurrentRow() + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    // MoveBy() takes a distance: from record 3 (FCurrent 2) to record 7 it is 7 - 1 - 2 = 4.
    // Numbers out of range are ignored.
    if (recNo >= 1 && recNo <= RecordCount())
        MoveBy(recNo - 1 - FCurrent);
}

// RecordChanged goes out only when the position really changes; the scroll events are left to the
// callers, which fire them either way.
void TDataSet::moveTo(int visibleRow)
{
    const bool moved = visibleRow != FCurrent;
    FCurrent = visibleRow;
    if (moved)
        notifyRecordChanged();
}

void TDataSet::First()
{
    CheckBrowseMode();
    fire(BeforeScroll);
    moveTo(FVisible.isEmpty() ? -1 : 0);
    FBof = true;
    FEof = FVisible.isEmpty();
    fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    fire(BeforeScroll);
    // An empty data set gives 0 - 1 = -1, the value for no record.
    moveTo(static_cast<int>(FVisible.size()) - 1);
    FEof = true;
    FBof = FVisible.isEmpty();
    fire(AfterScroll);
}

// Returns the distance really moved. With 5 rows and FCurrent at 3, MoveBy(4) aims at 7, stops at
// 4, sets FEof and returns 1. Landing exactly on the last row leaves FEof false; only a step
// beyond it sets the flag, so a loop that calls Next() until the end also handles the last row.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (distance == 0 || FVisible.isEmpty()) {
        if (distance > 0)
            FEof = true;
        if (distance < 0)
            FBof = true;
        return 0;
    }
    fire(BeforeScroll);
    const int count = FVisible.size();
    int target = FCurrent + distance;
    FBof = FEof = false;
    if (target >= count) {
        target = count - 1;
        FEof = true;
    }
    if (target < 0) {
        target = 0;
        FBof = true;
    }
    const int moved = target - FCurrent;
    moveTo(target);
    fire(AfterScroll);
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Searches the visible rows from the top and returns a position in FVisible, or -1; rows the
// filter hides are not found. All keys must match, and a null key matches only a null value.
int TDataSet::findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) const
{
    const Qt::CaseSensitivity cs = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // What each key compares with, worked out once rather than per row.
    struct TKey {
        const TField* Field;
        QVariant Wanted;
        bool Numeric = false;
        double Number = 0;
        QString Text;
    };
    QList<TKey> keys;
    for (int i = 0; i < fields.size(); ++i) {
        TKey key{fields[i], values.value(i), false, 0, QString()};
        key.Text = key.Wanted.toString();
        // If the wanted value converts, number and date fields are compared as numbers, so "1.50"
        // finds 1.5, and the options for case and partial keys have no effect. Otherwise the texts
        // are compared.
        if (fields[i]->IsNumeric() || fields[i]->IsDateTime())
            key.Number = key.Wanted.toDouble(&key.Numeric);
        keys.append(key);
    }
    for (int r = 0; r < FVisible.size(); ++r) {
        const TRow& row = FRows[rowIndex(r)];
        bool match = true;
        for (const TKey& key : keys) {
            const QVariant value = key.Field->FieldKind() == TFieldKind::fkLookup
                                       ? lookupValue(*key.Field, row)
                                       : row[key.Field->Index()];
            if (value.isNull() || key.Wanted.isNull()) {
                match = value.isNull() && key.Wanted.isNull();
            } else if (key.Numeric) {
                bool ok = false;
                const double x = value.toDouble(&ok);
                match = ok && x == key.Number;
            } else if (options.PartialKey) {
                match = value.toString().startsWith(key.Text, cs);
            } else {
                match = value.toString().compare(key.Text, cs) == 0;
            }
            if (!match)
                break;
        }
        if (match)
            return r;
    }
    return -1;
}

// Pending input is posted or cancelled before the search, as findRow() looks at stored rows. If
// nothing matches, the position and the end flags stay and no scroll event fires. Several key
// fields need their values as a list in the same order.
bool TDataSet::Locate(const QString& keyFields, const QVariant& values, TLocateOptions options)
{
    if (!Active())
        return false;
    CheckBrowseMode();
    const QList<TField*> fields = fieldList(keyFields);
    const QVariantList list = fields.size() == 1 ? QVariantList{values} : values.toList();
    const int row = findRow(fields, list, options);
    if (row < 0)
        return false;
    fire(BeforeScroll);
    FBof = FEof = false;
    moveTo(row);
    fire(AfterScroll);
    return true;
}

// Searches like Locate but neither moves nor posts, so lookup fields can call it on each read. A
// row being edited is seen with its stored values. Each call scans from the first visible row, so
// the cost grows with the size of the lookup data set.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& values, const QString& resultField) const
{
    if (!Active())
        return {};
    const QList<TField*> fields = fieldList(keyFields);
    const QVariantList list = fields.size() == 1 ? QVariantList{values} : values.toList();
    const int row = findRow(fields, list, {});
    if (row < 0)
        return {};
    const TField* result = FieldByName(resultField);
    const TRow& data = FRows[rowIndex(row)];
    return result->FieldKind() == TFieldKind::fkLookup ? lookupValue(*result, data)
                                                       : data.value(result->Index());
}

// --- editing

void TDataSet::checkActive() const
{
    if (!Active())
        throw EDataSetError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void TDataSet::refuseReadOnly() const
{
    throw EDataSetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
}

// The new row lives in FBuffer alone until Post; meanwhile RowCount() and RowValue() show it at
// FInsertAt, and FCurrent keeps the record that was current before.
void TDataSet::startInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (FReadOnly)
        refuseReadOnly();
    fire(BeforeInsert);
    fire(BeforeScroll);
    // With FCurrent at 2 an Insert shows the new row at 2 and the old one at 3. The -1 of an empty
    // data set becomes 0.
    FInsertAt = append ? static_cast<int>(FVisible.size()) : qMax(FCurrent, 0);
    FBuffer = TRow(FieldCount());
    FModified = false;
    setState(TDataSetState::dsInsert);
    calculate(FBuffer);
    notifyDataSetChanged();
    // The state is dsInsert by now, which setFieldValue() needs for the defaults this handler
    // sets. Such defaults set FModified, so CheckBrowseMode() posts a row that holds nothing else.
    fire(OnNewRecord);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::Insert()
{
    startInsert(false);
}

void TDataSet::Append()
{
    startInsert(true);
}

// Copies the current row into FBuffer. The original stays in FRows, where updateRow() compares
// against it. On an empty data set this starts an insert instead.
void TDataSet::Edit()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    checkActive();
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (FReadOnly)
        refuseReadOnly();
    fire(BeforeEdit);
    FBuffer = FRows[rowIndex(FCurrent)];
    FModified = false;
    setState(TDataSetState::dsEdit);
    fire(AfterEdit);
}

void TDataSet::UpdateRecord()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Q_EMIT UpdateDataRequested();
}

// Posts a changed record and cancels an unchanged one. UpdateRecord() must come first, since input
// still held by a control may be what sets FModified. An error from Post() passes to the caller,
// which then does not go on to move or reload.
void TDataSet::CheckBrowseMode()
{
    checkActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

// Runs one write in its own transaction and returns the new id, which insertRow() uses. It throws
// before the commit if no row was affected. Callers change their rows in memory only after it
// returns, so a failed write leaves them as they were.
QVariant TDataSet::writeRow(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = Database();
    TTransaction transaction(db);
    QSqlQuery query = Yeno::RunStatement(db, sql, values);
    // The statement addresses the row by the key it was read with (and, for an update, the
    // values it changes as they were read): no row means it went or someone changed it.
    if (query.numRowsAffected() == 0)
        throw ERowNotFoundError(QStringLiteral(
            "Row cannot be located for updating. Some values may have been changed since it was last read."));
    const QVariant insertId = query.lastInsertId();
    query.finish();
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    return insertId;
}

void TDataSet::insertRow()
{
    QStringList columns;
    QVariantList values;
    for (int f = 0; f < FieldCount(); ++f) {
        // Null leaves the column's default (and a new key to the database).
        if (!FWritable[f] || FBuffer[f].isNull())
            continue;
        columns.append(Fields(f)->FieldName());
        values.append(FBuffer[f]);
    }
    FLastInsertId = writeRow(Yeno::SQL::InsertStatement(FUpdateTable, columns), values);
    // Read the stored row back, so defaults and the new key show as stored.
    if (FKeyIndex >= 0) {
        // A key entered by hand is used as it is; a null one is replaced by the id the insert
        // returned.
        const QVariant key = FBuffer[FKeyIndex].isNull() ? FLastInsertId : FBuffer[FKeyIndex];
        QSqlQuery back(Database());
        back.prepare(Yeno::SQL::SelectRowStatement(FUpdateTable, Fields(FKeyIndex)->FieldName()));
        back.addBindValue(key);
        if (back.exec() && back.next()) {
            for (int f = 0; f < FieldCount(); ++f)
                if (FWritable[f])
                    FBuffer[f] = back.value(Fields(f)->FieldName());
        } else {
            FBuffer[FKeyIndex] = key;
        }
    }
    calculate(FBuffer);
    FRows.append(FBuffer);
    // The row goes to the end of FRows, and only FVisible gives it its place: with 10 rows loaded,
    // an insert at 2 puts index 10 at position 2. A later rebuildVisible() follows FRows again and
    // moves the row to the end.
    const int at = qBound(0, FInsertAt, static_cast<int>(FVisible.size()));
    FVisible.insert(at, FRows.size() - 1);
    FCurrent = at;
    // A new record the filter rejects is stored but leaves the view; the row that followed it, or
    // else the last one, becomes current.
    if (FFiltered && !accepts(FRows.last())) {
        FVisible.removeAt(at);
        FCurrent = FVisible.isEmpty() ? -1 : qMin(at, static_cast<int>(FVisible.size()) - 1);
    }
}

// Builds the part of the condition that detects foreign changes and appends its values in the same
// order. An update passes the new row and tests just the columns that differ; Delete passes null
// and tests all writable columns but the key. IS lets a null that was read match a null still
// stored, where = would not.
QString TDataSet::asRead(const TRow& original, const TRow* changed, QVariantList& values) const
{
    QString condition;
    for (int f = 0; f < FieldCount(); ++f) {
        if (!FWritable[f] || f == FKeyIndex || (changed && sameValue(original[f], (*changed)[f])))
            continue;
        condition += QStringLiteral(" AND %1 IS ?").arg(Yeno::SQL::QuotedName(Fields(f)->FieldName()));
        values.append(original[f]);
    }
    return condition;
}

// Writes only the columns that differ from the row as read. If none does, no statement runs and no
// key is needed.
void TDataSet::updateRow()
{
    const TRow& original = FRows[rowIndex(FCurrent)];
    QStringList columns;
    QVariantList values;
    for (int f = 0; f < FieldCount(); ++f) {
        if (!FWritable[f] || sameValue(original[f], FBuffer[f]))
            continue;
        columns.append(Fields(f)->FieldName());
        values.append(FBuffer[f]);
    }
    if (!columns.isEmpty()) {
        if (FKeyIndex < 0 || original[FKeyIndex].isNull())
            throw EDataSetError(QStringLiteral("%1: Cannot update a row without key").arg(objectName()));
        // The values must follow the placeholders: new values, key, then the values as read.
        // asRead() appends the last group while the first argument of writeRow() is built, which
        // works because writeRow() takes the list by reference.
        values.append(original[FKeyIndex]);
        // Only where the changed columns still hold what was read: a save made meanwhile by
        // another window or workstation is never overwritten unnoticed.
        writeRow(Yeno::SQL::UpdateStatement(FUpdateTable, columns, Fields(FKeyIndex)->FieldName()) +
                     asRead(original, &FBuffer, values),
                 values);
    }
    calculate(FBuffer);
    FRows[rowIndex(FCurrent)] = FBuffer;
    // A record that no longer passes the filter leaves the view although it is stored, and the
    // next row takes its position.
    if (FFiltered && !accepts(FBuffer)) {
        FVisible.removeAt(FCurrent);
        FCurrent = FVisible.isEmpty() ? -1 : qMin(FCurrent, static_cast<int>(FVisible.size()) - 1);
    }
}

// If the write throws, FBuffer and the state stay as they are, so the input is kept and Post can
// be tried again. The buffer is cleared and the state changed only once the write has gone
// through.
void TDataSet::Post()
{
    checkActive();
    UpdateRecord();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    fire(BeforePost);
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return; // a handler cancelled
    if (FUpdateTable.isEmpty() || FReadOnly)
        refuseReadOnly();
    if (FState == TDataSetState::dsInsert)
        insertRow();
    else
        updateRow();
    FBuffer.clear();
    FModified = false;
    FInsertAt = -1;
    FBof = FEof = FVisible.isEmpty();
    setState(TDataSetState::dsBrowse);
    notifyDataSetChanged();
    fire(AfterPost);
}

// FRows was not touched by the edit, so dropping the buffer brings the old record back. After an
// insert the record that was current before it is current again.
void TDataSet::Cancel()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    fire(BeforeCancel);
    const bool inserting = FState == TDataSetState::dsInsert;
    FBuffer.clear();
    FModified = false;
    if (inserting) {
        FInsertAt = -1;
        if (FCurrent >= FVisible.size())
            FCurrent = static_cast<int>(FVisible.size()) - 1;
    }
    setState(TDataSetState::dsBrowse);
    notifyDataSetChanged();
    fire(AfterCancel);
}

// A new row that was not yet posted is just cancelled. Changes to an existing row are posted
// first, so that the comparison in the statement uses the values now stored.
void TDataSet::Delete()
{
    checkActive();
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDataSetError(
            QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    CheckBrowseMode();
    if (FReadOnly || FUpdateTable.isEmpty() || FKeyIndex < 0)
        refuseReadOnly();
    fire(BeforeDelete);
    fire(BeforeScroll);
    const int index = rowIndex(FCurrent);
    // Only the row as it was read: a row another workstation changed meanwhile is not deleted
    // unseen.
    QVariantList values{FRows[index][FKeyIndex]};
    const QString condition = asRead(FRows[index], nullptr, values);
    writeRow(Yeno::SQL::DeleteStatement(FUpdateTable, Fields(FKeyIndex)->FieldName()) + condition, values);
    FRows.removeAt(index);
    FVisible.removeAt(FCurrent);
    // Rows behind the removed one moved up in FRows, so their indexes drop by one: after row 3 is
    // removed, 0, 5, 7 becomes 0, 4, 6.
    for (int& v : FVisible)
        if (v > index)
            --v;
    if (FCurrent >= FVisible.size())
        FCurrent = static_cast<int>(FVisible.size()) - 1;
    FBof = FCurrent <= 0;
    FEof = FVisible.isEmpty();
    notifyDataSetChanged();
    fire(AfterDelete);
    fire(AfterScroll);
}

// --- filters

void TDataSet::SetFilter(const QString& filter)
{
    FFilter = TDataSetFilter(filter);
    if (FFiltered && Active()) {
        CheckBrowseMode();
        refilter();
    }
}

// Pending input is posted before the switch, so if that post throws the filter setting stays as it
// was. On a closed data set the setting takes effect at the next Open.
void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == FFiltered)
        return;
    if (Active())
        CheckBrowseMode();
    FFiltered = filtered;
    if (Active())
        refilter();
}

// Goes to the first visible row without looking for the record that was current, and fires no
// scroll events.
void TDataSet::refilter()
{
    rebuildVisible();
    FCurrent = FVisible.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FVisible.isEmpty();
    notifyDataSetChanged();
}

// With filtering on, a row must pass both the filter text and OnFilterRecord, if that is set.
bool TDataSet::accepts(const TRow& row)
{
    if (!FFiltered)
        return true;
    const auto read = [this, &row](const QString& name) {
        const TField* field = FieldByName(name);
        return TDataSetFilter::TFieldValue{
            field->FieldKind() == TFieldKind::fkLookup ? lookupValue(*field, row) : row.value(field->Index()),
            field->IsNumeric() || field->IsDateTime()};
    };
    if (!FFilter.Matches(read))
        return false;
    if (OnFilterRecord) {
        const TRow* previous = FCalcRow;
        // Points the handler's field reads at the row under test, which need not be the current
        // one. It is put back on a throw as well, or later reads would stay on that row.
        FCalcRow = const_cast<TRow*>(&row);
        bool accepted = false;
        try {
            accepted = OnFilterRecord(*this);
        } catch (...) {
            FCalcRow = const_cast<TRow*>(previous);
            throw;
        }
        FCalcRow = const_cast<TRow*>(previous);
        return accepted;
    }
    return true;
}

// If rows 1 and 3 of four pass, FVisible becomes 1, 3. FCurrent is not adjusted here, so callers
// must set it afterwards.
void TDataSet::rebuildVisible()
{
    FVisible.clear();
    FVisible.reserve(FRows.size());
    for (int i = 0; i < FRows.size(); ++i)
        if (accepts(FRows[i]))
            FVisible.append(i);
}

// --- grid rows

int TDataSet::RowCount() const
{
    // Counts the new row during an insert, which RecordCount() leaves out.
    return FVisible.size() + (FState == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSet::CurrentRow() const
{
    return FState == TDataSetState::dsInsert ? FInsertAt : FCurrent;
}

QVariant TDataSet::RowValue(int row, int field) const
{
    const TField* f = Fields(field);
    if (!f || row < 0 || row >= RowCount())
        return {};
    const TRow* data = nullptr;
    // With an insert at 2, row 2 reads the buffer, row 1 stays visible row 1, and row 3 reads
    // visible row 2.
    if (FState == TDataSetState::dsInsert) {
        if (row == FInsertAt)
            data = &FBuffer;
        else
            data = &FRows[rowIndex(row > FInsertAt ? row - 1 : row)];
    } else if (FState == TDataSetState::dsEdit && row == FCurrent) {
        data = &FBuffer;
    } else {
        data = &FRows[rowIndex(row)];
    }
    return f->FieldKind() == TFieldKind::fkLookup ? lookupValue(*f, *data) : data->value(field);
}

// --- events and notifications

void TDataSet::fire(const TNotifyEvent& event)
{
    if (event)
        event(*this);
}

void TDataSet::setState(TDataSetState state)
{
    if (state == FState)
        return;
    FState = state;
    Q_EMIT StateChanged();
}

void TDataSet::DisableControls()
{
    ++FDisableCount;
}

// Calls nest: the one that brings the count to 0 sends a single DataSetChanged for all that was
// held back. A surplus call is ignored, so the count does not go below 0.
void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FPendingDataSetChange) {
        FPendingDataSetChange = false;
        Q_EMIT DataSetChanged();
    }
}

void TDataSet::notifyDataSetChanged()
{
    if (FDisableCount > 0) {
        FPendingDataSetChange = true;
        return;
    }
    Q_EMIT DataSetChanged();
}

void TDataSet::notifyRecordChanged()
{
    // A held-back move is later reported as a full DataSetChanged, since just one flag is kept.
    // The same goes for changed values in notifyDataChanged().
    if (FDisableCount > 0) {
        FPendingDataSetChange = true;
        return;
    }
    Q_EMIT RecordChanged();
}

void TDataSet::notifyDataChanged(TField* field)
{
    if (FDisableCount > 0) {
        FPendingDataSetChange = true;
        return;
    }
    Q_EMIT DataChanged(field);
}

// A post that fails here is shown in the error box instead of throwing into the code that hands
// out the texts, and the record stays in edit mode.
void TDataSet::ApplyLocalizedTexts(const QString& /*caption*/, const QString& /*hint*/)
{
    // New texts arrive while the user may be typing: the pending record is kept by posting it.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Yeno::RunUserAction([this] { Post(); });
}
