#pragma once

#include "platform/datafield.h"
#include "platform/datasetfilter.h"
#include "platform/localizable.h"
#include "platform/sqlstatement.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

// What the program knows of a column beyond what the database reports: its type as the
// program treats it (date/time columns are REAL) and its character limit.
struct TColumnInfo {
    TFieldType Type = TFieldType::ftUnknown;
    int Size = 0;
};

// A browsing query over QtSql: the statement with named ":Name" parameters runs once,
// every row is fetched (a static cursor), and the cursor is positioned by record number.
// Rows are edited in a buffer and written back on Post through parameterised INSERT,
// UPDATE and DELETE statements on the key of the update table, each in its own
// transaction. Filters are evaluated on the fetched rows, never in SQL.
class TDataSet : public QObject, public TLocalizable {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TDataSet& dataSet)>;

    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // --- statement and connection
    void SetDatabase(const QSqlDatabase& database);
    QSqlDatabase Database() const;
    const QString& SQL() const { return FStatement.Text(); }
    void SetSQL(const QString& sql);
    // Parameter names in order of first use; a name used several times is one parameter.
    const QStringList& ParamNames() const { return FStatement.ParamNames(); }
    bool HasParam(const QString& name) const { return FStatement.HasParam(name); }
    QVariant Param(const QString& name) const { return FStatement.Param(name); }
    // Unknown names are ignored, so that shared helpers can set what a query has.
    void SetParam(const QString& name, const QVariant& value) { FStatement.SetParam(name, value); }
    void ClearParams() { FStatement.ClearParams(); }

    // The table rows are written to, and its key. By default the first table after FROM
    // and its primary key; a statement without a single-column key is read-only.
    void SetUpdateTable(const QString& table, const QString& keyField = {});
    const QString& UpdateTable() const { return FUpdateTable; }
    const QString& KeyField() const { return FKeyField; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

    // Type and size of columns the database cannot tell (REAL date columns, text
    // limits). The program installs the schema's answer once; a data set may have its own.
    using TColumnInfoProvider = std::function<TColumnInfo(const QStringList& tables, const QString& column)>;
    static void SetDefaultColumnInfo(TColumnInfoProvider provider);
    void SetColumnInfo(TColumnInfoProvider provider) { FColumnInfo = std::move(provider); }

    // --- persistent fields, defined before opening. When data fields are defined, only
    // they are shown, in the defined order; otherwise every column of the statement.
    TField* AddField(const QString& name, TFieldType type = TFieldType::ftUnknown, int size = 0);
    TField* AddCalculatedField(const QString& name, TFieldType type, int size = 0);
    TField* AddLookupField(const QString& name, TFieldType type, const QString& keyFields,
                           TDataSet* lookupDataSet, const QString& lookupKeyFields,
                           const QString& lookupResultField);

    // Runs a statement that returns no rows (UPDATE, DELETE, INSERT) with the
    // parameters, in its own transaction; returns the number of rows it changed.
    int ExecSQL();

    // --- opening
    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Runs the statement again and returns to the row with the same key (or record number).
    void Refresh();
    TDataSetState State() const { return FState; }

    // --- fields of the current record
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;
    // Throws EDataSetError when the data set has no such field.
    TField* FieldByName(const QString& name) const;
    QVariant FieldValue(const QString& name) const { return FieldByName(name)->Value(); }

    // --- navigation (a pending edit is posted first, or cancelled when nothing changed)
    void First();
    void Prior();
    void Next();
    void Last();
    int MoveBy(int distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based; 0 when there is no current row.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Moves to the first row whose fields (names separated by ';') equal the values
    // (one value, or a QVariantList for several fields); false leaves the cursor.
    bool Locate(const QString& keyFields, const QVariant& values, TLocateOptions options = {});
    // The result fields of the first matching row without moving; Null when none.
    QVariant Lookup(const QString& keyFields, const QVariant& values, const QString& resultField) const;

    // --- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified pending record, cancels an unmodified one.
    void CheckBrowseMode();
    // Asks the controls to write what the user typed into the fields.
    void UpdateRecord();
    bool Modified() const { return FModified; }
    // The key the database gave the last inserted row.
    const QVariant& LastInsertId() const { return FLastInsertId; }

    // --- filtering: an expression over field names (see TDataSetFilter), evaluated on
    // each fetched row. Comparisons are numeric when the field is a number or a date.
    const QString& Filter() const { return FFilter.Text(); }
    // Throws EDataSetError when the expression cannot be read.
    void SetFilter(const QString& filter);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    std::function<bool(TDataSet& dataSet)> OnFilterRecord;

    // --- controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- events; a handler ends the action by throwing (Yeno::Abort() for a silent end)
    TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TNotifyEvent BeforeRefresh, AfterRefresh;
    TNotifyEvent OnNewRecord, OnCalcFields;

    // --- rows for grids: visible row r (0-based) and field f, without moving the cursor.
    // The pending inserted row counts as a row at its position.
    int RowCount() const;
    int CurrentRow() const;
    QVariant RowValue(int row, int field) const;

    void ApplyLocalizedTexts(const QString& caption, const QString& hint) override;

Q_SIGNALS:
    void StateChanged();
    // A field of the current record changed (nullptr: the whole record).
    void DataChanged(TField* field);
    // The cursor moved to another record.
    void RecordChanged();
    // Rows were added, removed or refetched, or the data set opened or closed.
    void DataSetChanged();
    // Post is about to run: controls write their pending text now.
    void UpdateDataRequested();

private:
    friend class TField;
    using TRow = QVector<QVariant>;

    QVariant fieldValue(const TField& field) const;
    void setFieldValue(TField& field, const QVariant& value);
    QVariant lookupValue(const TField& field, const TRow& row) const;
    const TRow* activeRow() const;
    void calculate(TRow& row);
    void fire(const TNotifyEvent& event);
    void setState(TDataSetState state);
    void moveTo(int visibleRow);
    bool accepts(const TRow& row);
    void rebuildVisible();
    void fetch();
    void resolveColumns();
    int rowIndex(int visibleRow) const { return FVisible[visibleRow]; }
    void notifyDataSetChanged();
    void notifyRecordChanged();
    void notifyDataChanged(TField* field);
    int findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) const;
    QList<TField*> fieldList(const QString& names) const;
    QSqlDatabase openDatabase() const;
    void checkActive() const;
    [[noreturn]] void refuseReadOnly() const;
    void startInsert(bool append);
    void insertRow();
    void updateRow();
    // " AND column IS ?" for each writable column (with changed: only those it changes) with the
    // value read appended to values, so that a write finds the row only as it was read.
    QString asRead(const TRow& original, const TRow* changed, QVariantList& values) const;
    QVariant writeRow(const QString& sql, const QVariantList& values);
    void refilter();

    QString FConnectionName;
    TSQLStatement FStatement;
    QString FUpdateTable;
    QString FKeyField;
    bool FExplicitUpdateTable = false;
    bool FReadOnly = false;
    TColumnInfoProvider FColumnInfo;

    std::vector<TField*> FFields;
    bool FPersistent = false;
    QVector<int> FColumnOfField; // query column of each data field, -1 for calculated and lookup
    QVector<bool> FWritable;     // data fields that are columns of the update table
    int FKeyIndex = -1;

    QList<TRow> FRows;
    QVector<int> FVisible; // row indexes of the visible (filtered) rows, in order
    int FCurrent = -1;     // visible row of the cursor
    TRow FBuffer;          // the pending record in edit and insert state
    int FInsertAt = -1;    // visible position where the pending insert shows
    bool FModified = false;
    TRow* FCalcRow = nullptr;
    TDataSetState FState = TDataSetState::dsInactive;
    bool FBof = true;
    bool FEof = true;
    QVariant FLastInsertId;

    TDataSetFilter FFilter;
    bool FFiltered = false;

    int FDisableCount = 0;
    bool FPendingDataSetChange = false;
};
