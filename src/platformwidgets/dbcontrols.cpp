/*
 * Binds Qt widgets and a table view to the fields and records of a data set. A control's
 * TFieldDataLink listens to the source and calls back to redraw; in the other direction the
 * control asks Edit() for permission before it writes to the field. Typed text stays pending under
 * the link's Modified flag until UpdateRecord() stores it, and the text controls' show() leaves it
 * alone, so the flag has to be cleared before a redraw that should take effect. Where Qt also
 * signals changes made by the program, FShowing or FSyncing marks them.
 */
#include "platformwidgets/dbcontrols.h"

#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>

// ---------------------------------------------------------------------------
// TFieldDataLink

TFieldDataLink::TFieldDataLink(QObject* control) : QObject(control) {}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    // The old source's connections go first, so it no longer drives this control when another
    // source is set.
    for (const auto& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    FSource = source;
    if (source) {
        auto refresh = [this] {
            Modified = false;
            if (OnDataChange)
                OnDataChange();
        };
        FConnections.append(connect(source, &TDataSource::DataChange, this, [this, refresh](TField* field) {
            // Another field's change leaves the user's pending text alone.
            if (field && field != Field())
                return;
            refresh();
        }));
        // A state change redraws but, unlike a DataChange for this field, keeps pending input and
        // its flag.
        FConnections.append(connect(source, &TDataSource::StateChange, this, [this] {
            if (OnDataChange && !Modified)
                OnDataChange();
        }));
        FConnections.append(connect(source, &TDataSource::UpdateData, this, [this] { UpdateRecord(); }));
    }
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    // Pending text belonged to the old field and is dropped without being stored.
    FFieldName = name;
    Modified = false;
    if (OnDataChange)
        OnDataChange();
}

// Looked up by name on each call and null while the source is disabled or the data set closed, so
// the link holds no field pointer of its own.
TField* TFieldDataLink::Field() const
{
    if (!FSource || !FSource->Enabled() || !FSource->DataSet() || !FSource->DataSet()->Active())
        return nullptr;
    return FSource->DataSet()->FindField(FFieldName);
}

bool TFieldDataLink::Editing() const
{
    const TDataSetState state = FSource ? FSource->State() : TDataSetState::dsInactive;
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

bool TFieldDataLink::CanModify() const
{
    TField* field = Field();
    return field && !field->ReadOnly() && !field->DataSet()->ReadOnly();
}

bool TFieldDataLink::Edit()
{
    if (Editing())
        return true;
    // CanModify() comes first: a field found proves that FSource is set, which the AutoEdit test
    // reads. With AutoEdit off, input counts only once the data set is already editing.
    if (!CanModify() || !FSource->AutoEdit)
        return false;
    TDataSet* dataSet = FSource->DataSet();
    return Yeno::RunUserAction([dataSet] { dataSet->Edit(); }) && Editing();
}

void TFieldDataLink::UpdateRecord()
{
    // The handlers use Field() without a null test because of this check.
    if (!Modified || !Field() || !Editing())
        return;
    // Cleared before the handler, so that the redraws it causes can show the field's new value and
    // a nested call finds nothing left to store.
    Modified = false;
    if (OnUpdateData)
        OnUpdateData();
}

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), FLink(this)
{
    FLink.OnDataChange = [this] { show(); };
    FLink.OnUpdateData = [this] {
        TField* field = FLink.Field();
        const QString typed = text();
        // An entry that does not convert leaves the field as it was.
        if (!Yeno::RunUserAction([&] {
                if (!field->SetText(typed))
                    show();
            }))
            show();
    };
    // QLineEdit sends textEdited only for the user's changes, not for setText(), so show() needs
    // no guard flag here.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Marked first, so that entering edit mode does not show the old text over the typed one.
        FLink.Modified = true;
        if (!FLink.Edit()) {
            FLink.Modified = false;
            show();
        }
    });
}

void TDBEdit::show()
{
    if (FLink.Modified)
        return;
    TField* field = FLink.Field();
    if (!field) {
        clear();
        setReadOnly(true);
        return;
    }
    setReadOnly(!FLink.CanModify());
    // Set before the text, because QLineEdit cuts what it is given to the current limit. A size of
    // 0 or less sets QLineEdit's default of 32767 again.
    setMaxLength(field->Size() > 0 ? field->Size() : 32767);
    // The focused box holds Text(), otherwise DisplayText(); both focus handlers call show() to
    // switch between them.
    setText(hasFocus() ? field->Text() : field->DisplayText());
    // A text longer than the box shows its beginning, not its tail, until the user is in it.
    if (!hasFocus())
        setCursorPosition(0);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    show();
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Stored before the redraw: with text still pending, show() would return early and the box
    // would not change to DisplayText().
    FLink.UpdateRecord();
    show();
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // The first Escape only takes back the typing and stops here; with nothing pending the key
    // goes on to QLineEdit.
    if (event->key() == Qt::Key_Escape && FLink.Modified) {
        FLink.Modified = false;
        show();
        return;
    }
    // The entry is handed to the field before the base class sees the key, so a returnPressed
    // handler runs after it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        FLink.UpdateRecord();
        show();
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), FLink(this)
{
    FLink.OnDataChange = [this] { show(); };
    FLink.OnUpdateData = [this] {
        TField* field = FLink.Field();
        const QString typed = toPlainText();
        Yeno::RunUserAction([&] { field->SetText(typed); });
    };
    // QPlainTextEdit sends textChanged for setPlainText() too, so FShowing keeps show() from
    // marking its own text as input.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowing)
            return;
        FLink.Modified = true;
    });
}

void TDBMemo::show()
{
    if (FLink.Modified)
        return;
    TField* field = FLink.Field();
    const QScopedValueRollback<bool> showing(FShowing, true);
    setPlainText(field ? field->AsString() : QString());
    setReadOnly(!FLink.CanModify());
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FLink.Modified) {
        FLink.Modified = false;
        show();
        return;
    }
    // Keys that carry text and the two delete keys need edit mode, arrows do not. Control
    // combinations pass without Edit(): copying needs none, and a paste asks for itself in
    // insertFromMimeData().
    const bool typing =
        !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // Edit mode is entered before the character goes in, so a redraw it causes cannot wipe that
    // character; a refused key is swallowed.
    if (typing && !(event->modifiers() & Qt::ControlModifier) && !FLink.Edit())
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    // Pasted and dropped text arrives here; textChanged then marks it as pending.
    if (FLink.Edit())
        QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // No redraw follows as in TDBEdit, since the memo shows AsString() with or without focus.
    FLink.UpdateRecord();
}

// ---------------------------------------------------------------------------
// TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), FLink(this)
{
    // The third state stands for Null. There is no OnUpdateData, because a click writes the field
    // directly and nothing stays pending.
    setTristate(true);
    FLink.OnDataChange = [this] { show(); };
}

void TDBCheckBox::show()
{
    TField* field = FLink.Field();
    setEnabled(field != nullptr);
    if (!field || field->IsNull()) {
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    const QVariant value = field->Value();
    // Compared as text, so an integer 1 in the field matches a ValueChecked of "1". A value equal
    // to neither looks the same as Null.
    if (value.toString() == ValueChecked.toString())
        setCheckState(Qt::Checked);
    else if (value.toString() == ValueUnchecked.toString())
        setCheckState(Qt::Unchecked);
    else
        setCheckState(Qt::PartiallyChecked);
}

void TDBCheckBox::nextCheckState()
{
    // A click toggles between the two values; the grayed state only shows Null.
    if (!FLink.Edit())
        return;
    TField* field = FLink.Field();
    // Checked goes to unchecked; unchecked and grayed both go to checked. Read after Edit(), which
    // may have redrawn the box.
    const bool check = checkState() != Qt::Checked;
    Yeno::RunUserAction([&] { field->SetValue(check ? ValueChecked : ValueUnchecked); });
    // Takes the state from the field again, so a refused value does not leave a wrong mark.
    show();
}

// ---------------------------------------------------------------------------
// TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent), FLink(this)
{
    setEditable(true);
    // With the default policy, Enter would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    FLink.OnDataChange = [this] { show(); };
    FLink.OnUpdateData = [this] {
        TField* field = FLink.Field();
        const QString typed = currentText();
        if (!Yeno::RunUserAction([&] {
                if (!field->SetText(typed))
                    show();
            }))
            show();
    };
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        FLink.Modified = true;
        if (!FLink.Edit()) {
            FLink.Modified = false;
            show();
        }
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (FShowing || !FLink.Edit())
            return;
        FLink.Modified = true;
        FLink.UpdateRecord();
    });
}

void TDBComboBox::show()
{
    if (FLink.Modified)
        return;
    TField* field = FLink.Field();
    const QScopedValueRollback<bool> showing(FShowing, true);
    // Dropping the index empties the edit line, so the text has to be set after it. The field's
    // text need not be in the list.
    setCurrentIndex(-1);
    setEditText(field ? field->Text() : QString());
    if (!hasFocus() && lineEdit())
        lineEdit()->setCursorPosition(0);
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    FLink.UpdateRecord();
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent), FLink(this)
{
    FLink.OnDataChange = [this] { show(); };
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (FShowing)
            return;
        TField* field = FLink.Field();
        if (!field || !FLink.Edit()) {
            show();
            return;
        }
        // Taken from the signal's index and not from the current one, which a redraw during Edit()
        // can have moved back to the old key.
        const QVariant key = itemData(index);
        Yeno::RunUserAction([&] { field->SetValue(key); });
        show();
    });
}

void TDBLookupComboBox::SetListSource(TDataSource* source, const QString& keyField, const QString& listField)
{
    // Removes only connections that end in this box. FLink receives its own, so it stays connected
    // even if both use the same source.
    if (FListSource)
        disconnect(FListSource, nullptr, this, nullptr);
    FListSource = source;
    FKeyField = keyField;
    FListField = listField;
    if (source)
        connect(source, &TDataSource::LayoutChange, this, [this] {
            // Filling clears the list and with it the selection, so show() must follow to find the
            // key again.
            fill();
            show();
        });
    fill();
    show();
}

// Copies the list into the box, with the display text as caption and the key as item data. A
// closed list or a missing column leaves the box empty.
void TDBLookupComboBox::fill()
{
    const QScopedValueRollback<bool> showing(FShowing, true);
    clear();
    TDataSet* list = FListSource ? FListSource->DataSet() : nullptr;
    if (list && list->Active()) {
        const TField* key = list->FindField(FKeyField);
        const TField* text = list->FindField(FListField);
        if (key && text)
            for (int r = 0; r < list->RowCount(); ++r)
                addItem(text->TextOf(list->RowValue(r, text->Index()), true),
                        list->RowValue(r, key->Index()));
    }
}

void TDBLookupComboBox::show()
{
    TField* field = FLink.Field();
    const QScopedValueRollback<bool> showing(FShowing, true);
    int index = -1;
    if (field && !field->IsNull()) {
        // The first entry whose key reads the same as text wins, so 7 and "7" match. Null or a key
        // not in the list gives -1, which selects nothing.
        const QString key = field->Value().toString();
        for (int i = 0; i < count() && index < 0; ++i)
            if (itemData(i).toString() == key)
                index = i;
    }
    setCurrentIndex(index);
    setEnabled(field != nullptr);
}

// ---------------------------------------------------------------------------
// TDBDateEdit

TDBDateEdit::TDBDateEdit(QWidget* parent) : QDateEdit(parent), FLink(this)
{
    setCalendarPopup(true);
    FLink.OnDataChange = [this] { show(); };
    FLink.OnUpdateData = [this] {
        TField* field = FLink.Field();
        const double day = Yeno::DateTimeCodec::FromDate(date());
        Yeno::RunUserAction([&] { field->SetValue(day); });
    };
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (FShowing)
            return;
        if (!FLink.Edit()) {
            show();
            return;
        }
        FLink.Modified = true;
        FLink.UpdateRecord();
    });
}

void TDBDateEdit::show()
{
    if (FLink.Modified)
        return;
    TField* field = FLink.Field();
    const QScopedValueRollback<bool> showing(FShowing, true);
    const QDate stored = field ? Yeno::DateTimeCodec::DateOf(field->Value()) : QDate();
    // Without a valid stored date the box shows today, while the field stays as it is: FShowing
    // keeps that date from counting as input.
    setDate(stored.isValid() ? stored : Yeno::Clock::Today());
    setEnabled(field != nullptr);
}

// ---------------------------------------------------------------------------
// TDataSetModel

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSource(TDataSource* source)
{
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FSource = source;
    if (source) {
        connect(source, &TDataSource::LayoutChange, this, &TDataSetModel::rebuild);
        connect(source, &TDataSource::DataChange, this, [this](TField* field) {
            TDataSet* dataSet = FSource->DataSet();
            // A DataChange without a field repaints nothing here; TDBGrid uses it to follow the
            // current record.
            if (!field || !dataSet)
                return;
            const int row = dataSet->CurrentRow();
            if (row >= 0 && row < rowCount())
                Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    rebuild();
}

void TDataSetModel::rebuild()
{
    beginResetModel();
    FColumns.clear();
    TDataSet* dataSet = FSource ? FSource->DataSet() : nullptr;
    // A column number is a position among the visible fields, not a field index: with fields A, B,
    // C and B hidden, column 1 is C. That is why data() asks the field for its Index().
    if (dataSet && dataSet->Active())
        for (int f = 0; f < dataSet->FieldCount(); ++f)
            if (dataSet->Fields(f)->Visible())
                FColumns.append(dataSet->Fields(f));
    endResetModel();
}

TField* TDataSetModel::FieldOfColumn(int column) const
{
    // Null outside the columns also covers the -1 of an invalid index.
    return column >= 0 && column < FColumns.size() ? FColumns[column].data() : nullptr;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no child rows. The count is read live, while the view learns of added or removed
    // rows through the reset in rebuild().
    if (parent.isValid() || !FSource || !FSource->Enabled() || !FSource->DataSet() ||
        !FSource->DataSet()->Active())
        return 0;
    return FSource->DataSet()->RowCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FColumns.size();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    TField* field = FieldOfColumn(index.column());
    if (!field || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant value = field->DataSet()->RowValue(index.row(), field->Index());
        return field->TextOf(value, role == Qt::DisplayRole);
    }
    if (role == Qt::TextAlignmentRole && field->IsNumeric())
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (TField* field = FieldOfColumn(section))
            return field->DisplayLabel();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    TField* field = FieldOfColumn(index.column());
    if (field && !field->ReadOnly() && !field->DataSet()->ReadOnly())
        result |= Qt::ItemIsEditable;
    return result;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* field = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !field)
        return false;
    TDataSet* dataSet = field->DataSet();
    bool stored = false;
    Yeno::RunUserAction([&] {
        // Rows count from 0, SetRecNo() from 1: row 2 becomes record 3. The result stays false if
        // the action breaks off before SetText().
        if (dataSet->CurrentRow() != index.row())
            dataSet->SetRecNo(index.row() + 1);
        dataSet->Edit();
        stored = field->SetText(value.toString());
    });
    return stored;
}

// ---------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), FModel(new TDataSetModel(this))
{
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Connected after setModel(), which creates a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (FSyncing || !current.isValid() || !FModel->DataSource())
                    return;
                TDataSet* dataSet = FModel->DataSource()->DataSet();
                if (!dataSet || !dataSet->Active() || dataSet->CurrentRow() == current.row())
                    return;
                {
                    // The guard ends with this block because followDataSet() does nothing while it
                    // is set. That call takes the selection back if the move failed: with row 2
                    // current and row 5 clicked, the grid returns to row 2.
                    const QScopedValueRollback<bool> syncing(FSyncing, true);
                    const int row = current.row();
                    Yeno::RunUserAction([&] {
                        dataSet->CheckBrowseMode();
                        dataSet->SetRecNo(row + 1);
                    });
                }
                followDataSet();
            });
    // A reset makes the view forget its current cell, so the row is selected again.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TDBGrid::followDataSet);
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    FModel->SetDataSource(source);
    if (source)
        connect(source, &TDataSource::DataChange, this, [this](TField* field) {
            if (!field)
                followDataSet();
        });
}

void TDBGrid::followDataSet()
{
    if (FSyncing || !FModel->DataSource() || !FModel->DataSource()->DataSet())
        return;
    const int row = FModel->DataSource()->DataSet()->CurrentRow();
    // With no current row, or one outside the model, the selection stays as it is.
    if (row < 0 || row >= FModel->rowCount())
        return;
    // Without the guard, setCurrentIndex() would come back through currentRowChanged as if the
    // user had chosen the row.
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(FModel->index(row, column));
}
