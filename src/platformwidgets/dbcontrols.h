#pragma once

#include "platform/datasource.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <functional>

// The link of one data-aware control to one field of a data source's data set.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* control);

    TDataSource* DataSource() const { return FSource; }
    void SetDataSource(TDataSource* source);
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The field while the data set is open and the source enabled, else none.
    TField* Field() const;
    bool Editing() const;
    bool CanModify() const;
    // Puts the data set into edit mode for the user's first keystroke; false when it
    // cannot be edited (the error was shown).
    bool Edit();
    // The control holds typed text that is not yet in the field.
    bool Modified = false;

    std::function<void()> OnDataChange; // show the field's value
    std::function<void()> OnUpdateData; // write the control's value into the field

    // Writes pending text (used when the control loses focus and before Post).
    void UpdateRecord();

private:
    QPointer<TDataSource> FSource;
    QString FFieldName;
    QList<QMetaObject::Connection> FConnections;
};

// Single-line edit on a text, number or date field. Browsing shows the display text,
// focus the edit text; a text that does not convert is dropped and the field's value shown again.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show();
    TFieldDataLink FLink;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void show();
    bool FShowing = false;
    TFieldDataLink FLink;
};

// Check box on a yes/no or small-integer field; Null shows grayed.
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }
    QVariant ValueChecked = 1;
    QVariant ValueUnchecked = 0;

protected:
    void nextCheckState() override;

private:
    void show();
    TFieldDataLink FLink;
};

// Editable drop-down on a text field; its items are suggestions.
class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void show();
    bool FShowing = false;
    TFieldDataLink FLink;
};

// Drop-down that shows ListField of the rows of a list data set and stores the chosen
// row's KeyField in the data field.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }
    void SetListSource(TDataSource* source, const QString& keyField, const QString& listField);

private:
    void fill();
    void show();
    bool FShowing = false;
    TFieldDataLink FLink;
    QPointer<TDataSource> FListSource;
    QString FKeyField, FListField;
};

// Date picker on a date field. A Null date shows today; only a date the user picked
// is written, as the day alone.
class TDBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    TFieldDataLink& DataLink() { return FLink; }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    void SetDataField(const QString& field) { FLink.SetFieldName(field); }

private:
    void show();
    bool FShowing = false;
    TFieldDataLink FLink;
};

// The rows of a data set as a table model: one column per visible field, the pending
// inserted row included. Editing a cell edits the field of that row through SetText.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return FSource; }
    TField* FieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void rebuild();
    QPointer<TDataSource> FSource;
    QList<QPointer<TField>> FColumns;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* source);
    TDataSetModel* Model() const { return FModel; }

private:
    void followDataSet();
    TDataSetModel* FModel;
    bool FSyncing = false;
};
