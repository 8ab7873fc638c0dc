/*
 * Reads and writes program options by number or name. Each access goes through locate, which opens
 * one of two queries on the practice database; the AfterOpen handler then looks for a row of the
 * same option in the language database and points FValueField at the field that holds the value.
 * The public methods use that field and end with closeAll, which clears the shared pointers again.
 * Because the queries and pointers are shared by all accesses, only one option can be open at a
 * time, and whatever is needed from it must be copied before closeAll.
 */
#include "data/dmyenooptions.h"

#include "data/adodatenmodule.h"
#include "data/sharedqueries.h"
#include "platform/components.h"
#include "platform/formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The first module created. Later ones do not replace it, and none moves up when it is destroyed,
// so Instance can return null while others exist.
TdmYenoOptions* gInstance = nullptr;

// Names the two options whose values are also cached in members, so that SetOption knows when the
// cache has to be read again.
bool isCurrencyOption(const QString& name)
{
    return name == QLatin1String("Waehrung") || name == QLatin1String("Waehrungsformat");
}

// Integer limits: Null (or no number) is no limit.
bool limitOf(const QVariant& value, int& limit)
{
    // Tested before the conversion, because a Null that carries a number type can convert to 0 and
    // would then count as a real limit of 0.
    if (value.isNull())
        return false;
    bool ok = false;
    limit = value.toInt(&ok);
    // The limit has a meaning only when this is true; after a failed conversion it is merely 0.
    return ok;
}

} // namespace

// Sets up the three queries without opening them. The first module to be built also becomes the
// one that Instance returns.
TdmYenoOptions::TdmYenoOptions(TADODatenModule& module, QObject* owner) : QObject(owner), FModule(module)
{
    setObjectName(QStringLiteral("dmYenoOptionen"));
    Yeno::MarkAsOwner(this);
    Yeno::InstallSchemaColumnInfo();
    if (!gInstance)
        gInstance = this;

    auto make = [this](const char* name, const QSqlDatabase& db, const QString& sql) {
        auto* query = new TDataSet(this);
        query->setObjectName(QLatin1String(name));
        query->SetDatabase(db);
        query->SetSQL(sql);
        return query;
    };
    selOptionByID = make("selOptionByID", module.ADOCYenoDaten().Database(),
                         QStringLiteral("SELECT * FROM Optionen WHERE Optionen.OptionsID=:ID"));
    selOptionByName = make("selOptionByName", module.ADOCYenoDaten().Database(),
                           QStringLiteral("SELECT * FROM Optionen WHERE Optionen.Name=:Name"));
    selOptionsangabe =
        make("selOptionsangabe", module.ADOCYenoLng().Database(),
             QStringLiteral("SELECT * FROM Optionsangaben WHERE Optionsangaben.OptionsID=:ID"));
    // Optionsangaben has no key column: its rows are written by OptionsID.
    selOptionsangabe->SetUpdateTable(QStringLiteral("Optionsangaben"), QStringLiteral("OptionsID"));
    // Only the two practice queries get handlers. selOptionsangabe is opened and closed from
    // inside them, so it follows whichever of the two is in use.
    for (TDataSet* query : {selOptionByID, selOptionByName}) {
        query->AfterOpen = [this](TDataSet& q) { afterOpen(q); };
        query->AfterClose = [this](TDataSet&) { afterClose(); };
    }
    // The merge of the same database formats amounts with this module's currency format.
    TSharedQueries::Of(module).SetCurrencyOwner(this);
}

TdmYenoOptions::~TdmYenoOptions()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TdmYenoOptions* TdmYenoOptions::Instance()
{
    return gInstance;
}

// Repoints stored file paths that no longer exist to a file of the same name in the Templates
// folder of the program. With a stored "D:/Alt/Brief.odt" that is gone and an existing
// Templates/Brief.odt, the option gets the latter path. Paths that still exist, and files without
// a counterpart, stay as they are. An exception ends the pass without a message, and options
// written before it keep their new path.
void TdmYenoOptions::FindTemplates(const QString& programFolder)
{
    const QDir templates(QDir(programFolder).filePath(QStringLiteral("Templates")));
    // Collected first and written after the loop, so that no option is changed while Dateien is
    // still being read.
    QList<std::pair<QString, QString>> moved;
    try {
        TDataSet* files = TSharedQueries::Of(FModule).Dateien;
        files->Open();
        for (; !files->Eof(); files->Next()) {
            const QString value = files->FieldByName(QStringLiteral("Value"))->AsString();
            const QString candidate = templates.filePath(QFileInfo(value).fileName());
            if (!value.isEmpty() && !QFileInfo::exists(value) && QFileInfo::exists(candidate))
                moved.append({files->FieldByName(QStringLiteral("Name"))->AsString(), candidate});
        }
        files->Close();
        for (const auto& [name, path] : moved)
            SetOption(name, path);
    } catch (const std::exception&) {
    }
}

// Passes the present values as defaults, so an option without a row leaves its cached value alone.
// It goes through Option, which closes any option that is open, so it must not run in the middle
// of another access.
void TdmYenoOptions::ReadCurrency()
{
    FWaehrung = Option(QStringLiteral("Waehrung"), FWaehrung).toString();
    FWaehrungsformat = Option(QStringLiteral("Waehrungsformat"), FWaehrungsformat).toString();
}

// Chooses the row and column for the value. A row in the language database wins over the practice
// row. For an empty result FValueField stays null, and locate then reports failure, so callers
// never reach the field.
void TdmYenoOptions::afterOpen(TDataSet& query)
{
    FOptionQuery = &query;
    if (query.IsEmpty())
        return;
    // The language connection can be missing; the practice row then holds the value.
    TDataSet* row = &query;
    if (FModule.ADOCYenoLng().Connected()) {
        // Assigned anew on each opening, so the lookup uses the connection the module has now and
        // not the one from construction.
        selOptionsangabe->SetDatabase(FModule.ADOCYenoLng().Database());
        selOptionsangabe->SetParam(QStringLiteral("ID"), query.FieldValue(QStringLiteral("OptionsID")));
        selOptionsangabe->Open();
        // Closed when empty, because valueRow takes an active selOptionsangabe as the sign that
        // the language row holds the value.
        if (selOptionsangabe->IsEmpty())
            selOptionsangabe->Close();
        else
            row = selOptionsangabe;
    }
    // The type comes from the practice row even when the value comes from the language row. It
    // decides the column: Memo for TMemo and TPickList, Value for the rest.
    const QString type = query.FieldValue(QStringLiteral("Type")).toString();
    const bool memo = type == QLatin1String("TMemo") || type == QLatin1String("TPickList");
    FValueField = row->FieldByName(memo ? QStringLiteral("Memo") : QStringLiteral("Value"));
}

void TdmYenoOptions::afterClose()
{
    FOptionQuery = nullptr;
    selOptionsangabe->Close();
    FValueField = nullptr;
}

// Calls afterClose itself as well, so the pointers and the language row are reset even if closing
// the queries did not run the handler.
void TdmYenoOptions::closeAll()
{
    selOptionByID->Close();
    selOptionByName->Close();
    afterClose();
}

// Opens the row for a key and leaves it open on success; the caller must then call closeAll. After
// true, FOptionQuery and FValueField are set. Whole numbers search by OptionsID, non-empty text by
// name, and a key of another type finds nothing.
bool TdmYenoOptions::locate(const QVariant& key)
{
    TDataSet* query = nullptr;
    const int type = key.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::ULongLong) {
        const qlonglong id = key.toLongLong();
        // The range is that of a positive 32-bit integer; 0, negative and larger numbers are
        // refused without a query.
        if (id > 0 && id <= 2147483647LL) {
            query = selOptionByID;
            query->SetParam(QStringLiteral("ID"), id);
        }
    } else if ((type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar) &&
               !key.toString().isEmpty()) {
        query = selOptionByName;
        query->SetParam(QStringLiteral("Name"), key.toString());
    }
    if (!query)
        return false;
    // The previous option must be closed before the query gets its database and is opened again.
    closeAll();
    query->SetDatabase(FModule.ADOCYenoDaten().Database());
    query->Open();
    if (query->IsEmpty()) {
        query->Close();
        return false;
    }
    return true;
}

// Gives the row that a write must go to, which is the one the value was read from. Valid only
// between locate and closeAll.
TDataSet* TdmYenoOptions::valueRow() const
{
    return selOptionsangabe->Active() ? selOptionsangabe : FOptionQuery.data();
}

// The default stands only for a missing option. A row whose value is Null gives an empty string,
// or 0 for a check box.
QVariant TdmYenoOptions::Option(const QVariant& key, const QVariant& defaultValue)
{
    QVariant result = defaultValue;
    if (!locate(key))
        return result;
    try {
        const QVariant value = FValueField->Value();
        if (FOptionQuery->FieldValue(QStringLiteral("Type")).toString() == QLatin1String("TCheckBox")) {
            bool ok = false;
            const int state = value.toString().trimmed().toInt(&ok);
            // Check boxes give an unsigned number, with 0 for text that is no number; the other
            // types give their text.
            result = static_cast<uint>(ok ? state : 0);
        } else {
            result = value.toString();
        }
    } catch (...) {
        closeAll();
        throw;
    }
    closeAll();
    return result;
}

// Returns the stored path if that file exists, otherwise a file of the same name in the Images
// folder of the program, otherwise an empty string. "C:\Alt\logo.png" is thus looked for as
// Images/logo.png.
QString TdmYenoOptions::ResolveFile(const QString& value) const
{
    if (value.isEmpty())
        return {};
    if (QFileInfo(value).isFile())
        return value;
    // Stored paths may come from another installation, with either kind of separator.
    QString name = value;
    // Only Windows takes a backslash as a separator; elsewhere fileName would return the whole
    // path.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = QFileInfo(name).fileName();
    const QString inImages = QDir(FModule.ProgramFolder()).filePath(QStringLiteral("Images/") + name);
    return !name.isEmpty() && QFileInfo(inImages).isFile() ? inImages : QString();
}

// False means that there is no such option, and dest is then untouched.
bool TdmYenoOptions::ReadOption(QString& dest, const QVariant& key)
{
    if (!locate(key))
        return false;
    dest = FValueField->Value().toString();
    closeAll();
    return true;
}

void TdmYenoOptions::ReadOption(QStringList& dest, const QVariant& key)
{
    if (!locate(key))
        return;
    dest = Yeno::SplitLines(FValueField->Value().toString());
    closeAll();
}

// Loads the content of the file the option names. dest keeps its old content when the option or
// the file is missing or cannot be opened.
void TdmYenoOptions::ReadOption(QByteArray& dest, const QVariant& key)
{
    if (!locate(key))
        return;
    const QString file = ResolveFile(FValueField->Value().toString());
    closeAll();
    QFile f(file);
    if (!file.isEmpty() && f.open(QIODevice::ReadOnly))
        dest = f.readAll();
}

// Brings the value into the form its Format column asks for, stores it and returns the stored
// text, which can differ from the input. For an unknown option nothing is stored and the input
// comes back unchanged.
QString TdmYenoOptions::SetOption(const QVariant& key, const QString& value)
{
    QString result = value;
    if (!locate(key))
        return result;
    try {
        const QString format = FOptionQuery->FieldValue(QStringLiteral("Format")).toString();
        if (format == QLatin1String("Float")) {
            bool ok = false;
            const double number = Yeno::ParseFloat(value, &ok);
            // Text that is no number is stored as zero, written in the currency format like the
            // other Float values.
            result = Yeno::FormatFloat(FWaehrungsformat, ok ? number : 0.0);
        } else if (format == QLatin1String("Integer")) {
            int minimum = 0, maximum = 0;
            const bool hasMin = limitOf(FOptionQuery->FieldValue(QStringLiteral("Min")), minimum);
            const bool hasMax = limitOf(FOptionQuery->FieldValue(QStringLiteral("Max")), maximum);
            bool ok = false;
            int c = value.trimmed().toInt(&ok);
            if (ok) {
                // With Min 1 and Max 10, "25" becomes "10" and "0" becomes "1". Text that is no
                // number, such as "abc", takes the minimum, else the maximum, else becomes empty.
                if (hasMin && c < minimum)
                    c = minimum;
                if (hasMax && c > maximum)
                    c = maximum;
                result = QString::number(c);
            } else {
                result = hasMin ? QString::number(minimum) : (hasMax ? QString::number(maximum) : QString());
            }
        }
        TDataSet* row = valueRow();
        row->Edit();
        // The column name, Value or Memo, is the one afterOpen chose. An empty result is stored as
        // Null.
        row->FieldByName(FValueField->FieldName())
            ->SetValue(result.isEmpty() ? QVariant() : QVariant(result));
        row->Post();
    } catch (...) {
        abandonEdit();
        throw;
    }
    // Read before closeAll, which clears FOptionQuery. ReadCurrency has to wait until after it,
    // since it opens options through the same queries.
    const bool currency = isCurrencyOption(FOptionQuery->FieldValue(QStringLiteral("Name")).toString());
    closeAll();
    if (currency)
        ReadCurrency();
    return result;
}

// A failed write leaves no row half edited.
void TdmYenoOptions::abandonEdit()
{
    // Pending edits are cancelled on whichever queries are open before closeAll closes them.
    for (TDataSet* q : {selOptionsangabe, selOptionByID, selOptionByName})
        if (q->Active())
            q->Cancel();
    closeAll();
}

// Stores the lines as one text joined by line feeds, without looking at Format, Min or Max; an
// unknown option is passed over.
void TdmYenoOptions::SetOption(const QVariant& key, const QStringList& lines)
{
    if (!locate(key))
        return;
    try {
        TDataSet* row = valueRow();
        row->Edit();
        row->FieldByName(FValueField->FieldName())->SetValue(lines.join(QLatin1Char('\n')));
        row->Post();
    } catch (...) {
        abandonEdit();
        throw;
    }
    closeAll();
}
