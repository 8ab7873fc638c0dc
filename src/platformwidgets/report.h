#pragma once

// The banded report layer every printed page goes through. A report project is a text file
// holding named reports; a report is a sequence of bands (report header, group headers,
// details over a data connection, group footers, summary) plus a page header and footer
// printed on every page. Items are placed in millimetres relative to their band: text with
// placeholders "{Connection.Column}", "{Parameter}", "{Row}", "{Page}" and "{Pages}" (a name
// before the first dot that is no connection makes the whole a parameter's name),
// images from a blob column or a resource, lines and boxes. Text never gets cut: it wraps
// within its width, grows its band, and a band taller than the rest of the page continues
// on the next page.

#include <QHash>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace Yeno::Report {

enum class BandKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };

struct Item {
    enum class Kind { Text, Image, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;  // millimetres from the band's top left (left = the page's left margin)
    QString text; // a text item's template; an image's source ("Connection.Column" or ":/...")
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft;
    double pen = 0.2; // line and box width, millimetres
    // Printed only when this value ("Connection.Column" or a parameter) is set: not empty,
    // not "false" and not a zero amount.
    QString condition;
    // Moved right by this value ("Connection.Column" or a parameter, a number) times
    // indentStep millimetres, e.g. by a tree entry's level; the right edge stays.
    QString indent;
    double indentStep = 0;
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;  // millimetres; text that needs more grows the band
    QString connection; // a detail's rows
    bool notOnFirstPage = false;
    std::vector<Item> items;
    std::vector<Band> children; // a detail's bands printed after each of its rows
};

struct ReportDef {
    QString name;
    QSizeF pageSize{210, 297};         // millimetres, A4 portrait
    QMarginsF margins{20, 15, 20, 15}; // left, top, right, bottom
    QString fontFamily = QStringLiteral("DejaVu Sans");
    std::vector<Band> body;
    std::unique_ptr<Band> pageHeader;
    std::unique_ptr<Band> pageFooter;
};

// A source of columns and rows. The layer opens a detail's connection before its rows and
// closes it after them; a connection read outside any detail is opened on first use and
// stays on its first row until the report ends.
class Connection {
public:
    virtual ~Connection() = default;
    virtual QStringList Columns() const = 0;
    virtual void Open() {}
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual QVariant Value(const QString& column) const = 0;
    virtual void Close() {}
};

// Rows fetched in full, e.g. from a query, with calculated columns added by the caller.
class RowsConnection : public Connection {
public:
    RowsConnection() = default;
    explicit RowsConnection(QStringList columns, QList<QVariantMap> rows = {});
    QStringList Columns() const override { return FColumns; }
    void First() override { FRow = 0; }
    void Next() override { ++FRow; }
    bool Eof() const override { return FRow >= FRows.size(); }
    QVariant Value(const QString& column) const override;
    void SetRows(QStringList columns, QList<QVariantMap> rows);

private:
    QStringList FColumns;
    QList<QVariantMap> FRows;
    qsizetype FRow = 0;
};

// Columns and rows produced on request by the program's callbacks.
class CustomConnection : public Connection {
public:
    struct Column {
        QString name;
        QString type; // "integer", "string", "float", "blob", "boolean"
        int width = 0;
    };
    explicit CustomConnection(std::vector<Column> columns);
    std::function<void()> OnOpen, OnFirst, OnNext, OnClose;
    std::function<bool()> OnEof;
    // Fills the current row, one value per column in order.
    std::function<void(QVariantList& row)> OnGetRow;

    QStringList Columns() const override;
    const std::vector<Column>& ColumnDefs() const { return FColumns; }
    void Open() override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(const QString& column) const override;
    void Close() override;

private:
    std::vector<Column> FColumns;
    mutable QVariantList FRow;
    mutable bool FRowValid = false;
};

// What a run reads: the named connections and parameters.
struct Context {
    QHash<QString, Connection*> connections;
    QHash<QString, QString> parameters;
};

// The reports of one project file.
class Project {
public:
    // Reads the project text. On a fault, false and the line's number and fault in error;
    // the project is then empty.
    bool Parse(const QString& text, QString* error = nullptr);
    bool Load(const QString& fileName, QString* error = nullptr);
    const ReportDef* Find(const QString& name) const;
    QStringList Names() const;

private:
    std::vector<std::shared_ptr<ReportDef>> FReports;
};

// One drawn element of a laid-out page, in millimetres from the page's top left.
struct Placed {
    Item::Kind kind = Item::Kind::Text;
    QRectF rect;
    QString text; // a line of text; "{Page}" and "{Pages}" still open
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft;
    double pen = 0.2;
    QImage image;
};

struct Layout {
    QSizeF pageSize;
    QString fontFamily;
    std::vector<std::vector<Placed>> pages;
};

// Lays the report out into pages; text is measured for the device given.
Layout LayOut(const ReportDef& report, Context& context, const QPaintDevice& metrics);
// Paints one laid-out page; the painter's device is taken as the page (its full size).
void PaintPage(QPainter& painter, const Layout& layout, int page);
// Lays out and paints onto a paged device (printer, PDF). False when painting could not start.
bool Render(const ReportDef& report, Context& context, QPagedPaintDevice& device);
// Writes the report as PDF to the device (a file opened for writing).
bool RenderPdf(const ReportDef& report, Context& context, QIODevice& out, const QString& title = {});
// Writes the report as PDF file; the file appears only when complete. On failure, false and
// a German message in error; an existing file of that name is left as it was.
bool SavePdf(const ReportDef& report, Context& context, const QString& fileName, QString* error);
// A page as picture, dpi dots per inch (for a look at it and for tests).
QImage PageImage(const Layout& layout, int page, int dpi);

} // namespace Yeno::Report
