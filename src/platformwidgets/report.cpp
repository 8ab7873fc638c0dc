/*
 * Turns a textual report description and named data sources into printed pages. Project::Parse
 * builds ReportDef trees of bands and items; LayOut hands one to an Engine, which walks the bands,
 * pulls rows from the connections as it goes and leaves finished elements in page millimetres;
 * PaintPage scales those to the painter's device. Render, RenderPdf and SavePdf chain these steps,
 * each building on the one before. Layout ends before painting starts, because the total page
 * count is known only then. Measuring and drawing share the font settings of fontOf(), so lines
 * broken during layout keep their width when painted.
 */
#include "report.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <algorithm>

namespace Yeno::Report {

// --- connections

RowsConnection::RowsConnection(QStringList columns, QList<QVariantMap> rows)
    : FColumns(std::move(columns)), FRows(std::move(rows))
{
}

// An unknown column, an empty list or a position past the last row gives a null QVariant.
QVariant RowsConnection::Value(const QString& column) const
{
    return FRow < FRows.size() ? FRows.at(FRow).value(column) : QVariant();
}

void RowsConnection::SetRows(QStringList columns, QList<QVariantMap> rows)
{
    FColumns = std::move(columns);
    FRows = std::move(rows);
    // The old position could lie beyond a shorter new list, which would read as Eof at once.
    FRow = 0;
}

CustomConnection::CustomConnection(std::vector<Column> columns) : FColumns(std::move(columns)) {}

QStringList CustomConnection::Columns() const
{
    QStringList names;
    for (const Column& c : FColumns)
        names << c.name;
    return names;
}

void CustomConnection::Open()
{
    FRowValid = false;
    if (OnOpen)
        OnOpen();
}

void CustomConnection::First()
{
    FRowValid = false;
    if (OnFirst)
        OnFirst();
}

void CustomConnection::Next()
{
    FRowValid = false;
    if (OnNext)
        OnNext();
}

bool CustomConnection::Eof() const
{
    // Without a callback the source counts as empty, so a detail over it prints nothing instead of
    // looping forever.
    return OnEof ? OnEof() : true;
}

// Fetches the row on the first column read and serves further columns from that copy, so OnGetRow
// runs once per row however many items use it. Open, First, Next and Close drop the copy; a source
// that changes its row in any other way would keep showing the old values.
QVariant CustomConnection::Value(const QString& column) const
{
    if (!FRowValid) {
        // Starts with one null per column, which is what remains past the end or where the
        // callback fills nothing in.
        FRow = QVariantList(qsizetype(FColumns.size()));
        if (OnGetRow && !Eof())
            OnGetRow(FRow);
        FRowValid = true;
    }
    // The callback may have resized the row, hence the bounds check besides the column search.
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].name == column)
            return i < size_t(FRow.size()) ? FRow.at(qsizetype(i)) : QVariant();
    return {};
}

void CustomConnection::Close()
{
    FRowValid = false;
    if (OnClose)
        OnClose();
}

// --- the project file

namespace {

// Splits a line at white space. A # starts a comment only where a token would begin, so a#b stays
// one word. Inside quotes, \n is a line break and a backslash before another character yields that
// character; a quote must close on its own line. The line text 0 0 50 5 "a b" bold gives seven
// tokens, the sixth being "a b with just its opening quote.
QStringList tokens(const QString& line, bool* ok)
{
    QStringList result;
    *ok = true;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        if (line[i] == u'#')
            break;
        QString token;
        if (line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const QChar c = line[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\' && i < line.size()) {
                    const QChar e = line[i++];
                    token += e == u'n' ? QChar(u'\n') : e;
                } else {
                    token += c;
                }
            }
            if (!closed)
                *ok = false;
            // A quoted token is marked so that "end" in quotes stays text.
            result << QStringLiteral("\"") + token;
            continue;
        }
        while (i < line.size() && !line[i].isSpace())
            token += line[i++];
        result << token;
    }
    return result;
}

bool bandKind(const QString& word, BandKind* kind)
{
    static const QHash<QString, BandKind> kinds{{QStringLiteral("reportheader"), BandKind::ReportHeader},
                                                {QStringLiteral("pageheader"), BandKind::PageHeader},
                                                {QStringLiteral("groupheader"), BandKind::GroupHeader},
                                                {QStringLiteral("detail"), BandKind::Detail},
                                                {QStringLiteral("groupfooter"), BandKind::GroupFooter},
                                                {QStringLiteral("pagefooter"), BandKind::PageFooter},
                                                {QStringLiteral("summary"), BandKind::Summary}};
    const auto it = kinds.find(word);
    if (it == kinds.end())
        return false;
    *kind = *it;
    return true;
}

} // namespace

// Collects the reports in a local list and publishes it only after the last line proved good, so a
// fault never leaves a half-read project. The former reports are dropped at the start, and
// pointers obtained from Find() go with them.
bool Project::Parse(const QString& text, QString* error)
{
    FReports.clear();
    std::vector<std::shared_ptr<ReportDef>> reports;
    std::shared_ptr<ReportDef> current;
    // The pointers lead into the band vectors. Such a vector grows only while none of its own
    // elements is listed here: body when the list is empty, children when their parent is
    // innermost. A reallocation therefore cannot move a band that is still open.
    std::vector<Band*> open; // the bands being read, innermost last
    const QStringList lines = text.split(u'\n');
    auto fail = [&](int line, const QString& why) {
        if (error)
            *error = QStringLiteral("Zeile %1: %2").arg(line).arg(why);
        return false;
    };
    for (int n = 0; n < lines.size(); ++n) {
        bool ok = true;
        const QStringList t = tokens(lines[n], &ok);
        const int lineNo = n + 1;
        if (!ok)
            return fail(lineNo, QStringLiteral("Anführungszeichen nicht geschlossen"));
        if (t.isEmpty())
            continue;
        const QString& word = t.first();
        // Reads token i as a number; a missing token counts as bad, which spares the callers a
        // length check.
        auto number = [&](int i, double* value) {
            bool good = false;
            *value = i < t.size() ? t[i].toDouble(&good) : 0;
            return good;
        };
        if (word == QLatin1String("report")) {
            if (current)
                return fail(lineNo, QStringLiteral("Bericht nicht abgeschlossen"));
            if (t.size() < 2)
                return fail(lineNo, QStringLiteral("Berichtsname fehlt"));
            current = std::make_shared<ReportDef>();
            current->name = t[1];
        } else if (!current) {
            return fail(lineNo, QStringLiteral("außerhalb eines Berichts"));
        } else if (word == QLatin1String("page")) {
            // Width and height, then the left, top, right and bottom margins. With 210 297 20 15
            // 20 15 the area inside the margins is 170 by 267 mm; zero or less is refused, as the
            // layout would have nowhere to print.
            double v[6];
            for (int i = 0; i < 6; ++i)
                if (!number(i + 1, &v[i]) || v[i] < 0)
                    return fail(lineNo, QStringLiteral("Seitenmaße ungültig"));
            current->pageSize = QSizeF(v[0], v[1]);
            current->margins = QMarginsF(v[2], v[3], v[4], v[5]);
            if (v[0] - v[2] - v[4] <= 0 || v[1] - v[3] - v[5] <= 0)
                return fail(lineNo, QStringLiteral("Seitenränder zu groß"));
        } else if (word == QLatin1String("font")) {
            if (t.size() < 2)
                return fail(lineNo, QStringLiteral("Schriftart fehlt"));
            current->fontFamily = t[1].startsWith(u'"') ? t[1].mid(1) : t[1];
        } else if (word == QLatin1String("band")) {
            Band band;
            if (t.size() < 3 || !bandKind(t[1], &band.kind) || !number(2, &band.height) || band.height < 0)
                return fail(lineNo, QStringLiteral("Band ungültig"));
            // Quotes have no meaning inside an option: connection="A B" is split at the blank and
            // its second half is refused.
            for (int i = 3; i < t.size(); ++i) {
                if (t[i].startsWith(QLatin1String("connection=")))
                    band.connection = t[i].mid(11);
                else if (t[i] == QLatin1String("notfirst"))
                    band.notOnFirstPage = true;
                else
                    return fail(lineNo, QStringLiteral("unbekannte Angabe %1").arg(t[i]));
            }
            // Page bands live in slots outside the body, because newPage() prints them and
            // runBands() does not. A second one of the same kind replaces the first.
            if (band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter) {
                if (!open.empty())
                    return fail(lineNo, QStringLiteral("Seitenkopf und -fuß nur auf oberster Ebene"));
                auto& slot = band.kind == BandKind::PageHeader ? current->pageHeader : current->pageFooter;
                slot = std::make_unique<Band>(std::move(band));
                open.push_back(slot.get());
            } else if (open.empty()) {
                current->body.push_back(std::move(band));
                open.push_back(&current->body.back());
            } else {
                if (open.back()->kind != BandKind::Detail)
                    return fail(lineNo, QStringLiteral("Bänder lassen sich nur in Detailbänder schachteln"));
                open.back()->children.push_back(std::move(band));
                open.push_back(&open.back()->children.back());
            }
        } else if (word == QLatin1String("end")) {
            // The same word closes both levels: the innermost band while one is open, otherwise
            // the report.
            if (!open.empty()) {
                open.pop_back();
            } else {
                reports.push_back(std::move(current));
                current.reset();
            }
        } else if (word == QLatin1String("text") || word == QLatin1String("image") ||
                   word == QLatin1String("line") || word == QLatin1String("box")) {
            if (open.empty())
                return fail(lineNo, QStringLiteral("Element außerhalb eines Bands"));
            Item item;
            item.kind = word == QLatin1String("text")    ? Item::Kind::Text
                        : word == QLatin1String("image") ? Item::Kind::Image
                        : word == QLatin1String("line")  ? Item::Kind::Line
                                                         : Item::Kind::Box;
            double v[4];
            for (int i = 0; i < 4; ++i)
                if (!number(i + 1, &v[i]))
                    return fail(lineNo, QStringLiteral("Position ungültig"));
            // A line gives two end points, the other kinds a position and a size: 0 10 170 10 is a
            // horizontal rule as a line, but an area of 170 by 10 mm as a box. Height 0 is
            // accepted because text takes its height from its lines.
            item.rect = item.kind == Item::Kind::Line ? QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]))
                                                      : QRectF(v[0], v[1], v[2], v[3]);
            if (item.kind != Item::Kind::Line && (v[2] <= 0 || v[3] < 0))
                return fail(lineNo, QStringLiteral("Größe ungültig"));
            for (int i = 5; i < t.size(); ++i) {
                const QString& o = t[i];
                bool good = true;
                if (o.startsWith(u'"'))
                    item.text = o.mid(1);
                else if (o == QLatin1String("bold"))
                    item.bold = true;
                else if (o == QLatin1String("italic"))
                    item.italic = true;
                else if (o.startsWith(QLatin1String("size=")))
                    item.fontSize = o.mid(5).toDouble(&good), good = good && item.fontSize > 0;
                else if (o.startsWith(QLatin1String("if=")))
                    item.condition = o.mid(3);
                else if (o.startsWith(QLatin1String("indent="))) {
                    // indent=Connection.Column*4
                    const QString indent = o.mid(7);
                    // indent=Tree.Level*4 splits into the value Tree.Level and the step 4. Without
                    // the star the step is an empty string, which is no number, so the option is
                    // refused.
                    item.indent = indent.section(u'*', 0, 0);
                    item.indentStep = indent.section(u'*', 1).toDouble(&good);
                    good = good && !item.indent.isEmpty();
                } else if (o.startsWith(QLatin1String("pen=")))
                    item.pen = o.mid(4).toDouble(&good);
                else if (o == QLatin1String("align=left"))
                    item.align = Qt::AlignLeft;
                else if (o == QLatin1String("align=right"))
                    item.align = Qt::AlignRight;
                else if (o == QLatin1String("align=center"))
                    item.align = Qt::AlignHCenter;
                else
                    good = false;
                if (!good)
                    return fail(lineNo, QStringLiteral("unbekannte Angabe %1").arg(o));
            }
            open.back()->items.push_back(item);
        } else {
            return fail(lineNo, QStringLiteral("unbekanntes Wort %1").arg(word));
        }
    }
    if (current || !open.empty())
        return fail(int(lines.size()), QStringLiteral("„end“ fehlt"));
    FReports = std::move(reports);
    return true;
}

// The file is read as UTF-8. One that cannot be opened empties the project just as a parse fault
// does, so no reports of an earlier file remain.
bool Project::Load(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FReports.clear();
        if (error)
            *error = file.errorString();
        return false;
    }
    return Parse(QString::fromUtf8(file.readAll()), error);
}

// The first of several reports with the same name wins. The project keeps ownership, so the
// pointer lasts only until the next Parse() or Load() or the project's end.
const ReportDef* Project::Find(const QString& name) const
{
    for (const auto& r : FReports)
        if (r->name == name)
            return r.get();
    return nullptr;
}

QStringList Project::Names() const
{
    QStringList names;
    for (const auto& r : FReports)
        names << r->name;
    return names;
}

// --- layout

namespace {

// Slack in millimetres for rounding in sums of doubles, so that a band filling the page exactly is
// not pushed to the next one.
constexpr double kEpsilon = 0.001;

QFont fontOf(const QString& family, double size, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(false); // the same advance on every device, so lines break alike
    return font;
}

struct Fragments {
    std::vector<Placed> items; // rects relative to the band's top
    double height = 0;
};

// Lays out one report in a single pass and is used once, since Run() moves the result out. Report,
// context and device are held by reference and must outlive it. Positions are in millimetres;
// MmPerPx converts the device's pixel measures, for instance 25.4 / 1200 = 0.0212 mm at 1200 dpi.
class Engine {
public:
    Engine(const ReportDef& report, Context& context, const QPaintDevice& device)
        : R(report), C(context), D(device), MmPerPx(25.4 / device.logicalDpiY())
    {
        L.pageSize = R.pageSize;
        L.fontFamily = R.fontFamily;
    }

    Layout Run()
    {
        newPage();
        runBands(R.body);
        // Connections that value() opened on demand have no detail loop that would close them.
        for (Connection* c : std::as_const(Lazy))
            c->Close();
        return std::move(L);
    }

private:
    // Looks a name up as row number, connection column or parameter, in that order. Only the first
    // dot separates: Order.Item.Price reads column Item.Price of connection Order, or the
    // parameter Order.Item.Price if there is no such connection.
    QString value(const QString& name)
    {
        if (name == QLatin1String("Row"))
            return Rows.empty() ? QString() : QString::number(Rows.back());
        const qsizetype dot = name.indexOf(u'.');
        Connection* c = dot < 0 ? nullptr : C.connections.value(name.left(dot));
        if (!c)
            return C.parameters.value(name);
        // A connection driven by a detail already stands on the right row; calling First() here
        // would rewind the running loop.
        if (!Active.contains(c) && !Lazy.contains(c)) {
            c->Open();
            c->First();
            Lazy.insert(c);
        }
        if (c->Eof())
            return {};
        const QVariant v = c->Value(name.mid(dot + 1));
        // Raw bytes are picture data for image() and have no sensible form as text.
        return v.typeId() == QMetaType::QByteArray ? QString() : v.toString();
    }

    // Keeps the value's type, unlike value(), so that image() can tell a finished picture from its
    // encoded bytes. Parameters are plain text and give nothing here.
    QVariant rawValue(const QString& name)
    {
        const qsizetype dot = name.indexOf(u'.');
        Connection* c = dot < 0 ? nullptr : C.connections.value(name.left(dot));
        if (!c)
            return {};
        value(name); // opens it when needed
        return c->Eof() ? QVariant() : c->Value(name.mid(dot + 1));
    }

    // Fills the placeholders of a template: in row 3, "No. {Row} of {Pages}" becomes "No. 3 of
    // {Pages}". Only the template is searched, so a value that itself contains a braced column
    // name is not looked up again.
    QString resolve(const QString& templ)
    {
        static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]+)\\}"));
        QString out;
        qsizetype last = 0;
        auto it = placeholder.globalMatch(templ);
        while (it.hasNext()) {
            const auto m = it.next();
            out += templ.mid(last, m.capturedStart() - last);
            const QString name = m.captured(1);
            if (name == QLatin1String("Page") || name == QLatin1String("Pages"))
                out += m.captured(0); // known only once all pages are laid out
            else
                out += value(name);
            last = m.capturedEnd();
        }
        out += templ.mid(last);
        return out;
    }

    QImage image(const QString& source)
    {
        if (source.startsWith(QLatin1String(":/")))
            return QImage(source);
        const QVariant v = rawValue(source);
        if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QByteArray)
            return QImage::fromData(v.toByteArray()); // a broken picture gives a null image
        return {};
    }

    // Works on the value's text, so 0 and 0,00 and -0.00 count as unset while 0,50 is set.
    // Anything beyond a leading sign, zeros and separators, such as a currency name after the
    // zero, makes the value set.
    bool isSet(const QString& name)
    {
        const QString v = value(name).trimmed();
        if (v.isEmpty() || v == QLatin1String("false"))
            return false;
        static const QRegularExpression zero(QStringLiteral("^[-+]?[0.,]+$"));
        return !zero.match(v).hasMatch();
    }

    // Resolves a band's items against the current rows and returns them relative to the band's
    // top, leaving the page untouched. Text yields one element per line, which is what lets
    // place() split it between pages. The band grows to the end of its lowest text; items below a
    // grown text are not pushed down, and images, lines and boxes never change the height.
    Fragments build(const Band& band)
    {
        Fragments f;
        f.height = band.height;
        for (const Item& item : band.items) {
            if (!item.condition.isEmpty() && !isSet(item.condition))
                continue;
            Placed p;
            p.kind = item.kind;
            p.rect = item.rect;
            if (!item.indent.isEmpty()) {
                // Text keeps at least half its width; other items move as a whole.
                const double shift = std::max(0.0, value(item.indent).toDouble() * item.indentStep);
                // Level 3 with a step of 4 asks for 12 mm: a text 60 mm wide gives up all 12, one
                // 20 mm wide only 10.
                if (item.kind == Item::Kind::Text)
                    p.rect.setLeft(p.rect.left() + std::min(shift, item.rect.width() / 2));
                else
                    p.rect.translate(shift, 0);
            }
            p.pen = item.pen;
            p.align = item.align;
            switch (item.kind) {
            case Item::Kind::Text: {
                const QString text = resolve(item.text);
                // A text that resolves to blanks must not claim a line, or an empty field would
                // grow the band.
                if (text.trimmed().isEmpty())
                    break;
                p.fontSize = item.fontSize;
                p.bold = item.bold;
                p.italic = item.italic;
                const QFont font = fontOf(R.fontFamily, item.fontSize, item.bold, item.italic);
                const double lineHeight = QFontMetricsF(font, &D).lineSpacing() * MmPerPx;
                // QTextLayout treats its text as a single paragraph and breaks it at a line
                // separator character, not at a newline.
                QString flowing = text;
                flowing.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(u'\n', QChar::LineSeparator);
                QTextLayout layout(flowing, font, &D);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                // Lines are stacked from the item's top, whatever height it declares. An empty
                // line in the middle adds no element but still advances y, so the text after it
                // lands two line heights below the text before it.
                double y = item.rect.top();
                for (;;) {
                    QTextLine line = layout.createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(p.rect.width() / MmPerPx);
                    Placed l = p;
                    l.text = flowing.mid(line.textStart(), line.textLength());
                    while (!l.text.isEmpty() &&
                           (l.text.back().isSpace() || l.text.back() == QChar::LineSeparator))
                        l.text.chop(1);
                    l.rect = QRectF(p.rect.left(), y, p.rect.width(), lineHeight);
                    y += lineHeight;
                    if (!l.text.isEmpty())
                        f.items.push_back(l);
                }
                layout.endLayout();
                f.height = std::max(f.height, y);
                continue;
            }
            case Item::Kind::Image:
                p.image = image(item.text);
                if (p.image.isNull())
                    break;
                f.items.push_back(p);
                break;
            case Item::Kind::Line:
            case Item::Kind::Box:
                f.items.push_back(p);
                break;
            }
        }
        return f;
    }

    double bodyTop() const { return PageBodyTop; }
    // Lower edge of the body: 297 mm with a 15 mm margin and a 10 mm footer gives 272. The
    // footer's declared height is reserved even on a first page that omits it, so the limit is the
    // same on each page.
    double limit() const
    {
        double footer = R.pageFooter ? R.pageFooter->height : 0;
        return R.pageSize.height() - R.margins.bottom() - footer;
    }

    void put(const std::vector<Placed>& items, double y)
    {
        for (Placed p : items) {
            p.rect.translate(R.margins.left(), y);
            L.pages.back().push_back(std::move(p));
        }
    }

    // Starts a page and prints its header and footer at once. If the page breaks inside a detail,
    // their placeholders therefore show the row being placed at that moment.
    void newPage()
    {
        L.pages.emplace_back();
        Y = R.margins.top();
        const bool first = L.pages.size() == 1;
        if (R.pageHeader && !(first && R.pageHeader->notOnFirstPage)) {
            const Fragments h = build(*R.pageHeader);
            put(h.items, Y);
            Y += h.height;
        }
        if (R.pageFooter && !(first && R.pageFooter->notOnFirstPage))
            put(build(*R.pageFooter).items, limit());
        // place() compares Y with this to see whether the body of the page is still empty.
        PageBodyTop = Y;
    }

    // Puts a band at Y, on a fresh page, or split over several pages, trying these in that order.
    // keepWithNext is room that must stay free below it: with the limit at 272, Y at 265, a band
    // of 5 and 6 to keep, 276 is too much and the band moves on.
    void place(const Band& band, double keepWithNext)
    {
        Fragments f = build(band);
        if (Y + f.height + keepWithNext <= limit() + kEpsilon) {
            put(f.items, Y);
            Y += f.height;
            return;
        }
        // Moving helps only if the band fits an empty page and this one is already in use; on an
        // empty page a new one would gain nothing.
        if (f.height + keepWithNext <= limit() - bodyTop() + kEpsilon && Y > bodyTop() + kEpsilon) {
            newPage();
            put(f.items, Y);
            Y += f.height;
            return;
        }
        // Taller than a page: what fits stays here, the rest continues on the next pages.
        std::vector<Placed> rest = std::move(f.items);
        double height = f.height;
        for (;;) {
            // Elements are never cut: one stays if its bottom edge lies within the room left,
            // otherwise it waits for a later page.
            const double room = limit() - Y;
            std::vector<Placed> now, later;
            for (Placed& p : rest)
                (p.rect.bottom() <= room + kEpsilon ? now : later).push_back(std::move(p));
            if (now.empty() && !later.empty()) {
                if (Y > bodyTop() + kEpsilon) {
                    newPage();
                    rest = std::move(later);
                    continue;
                }
                // Nothing fits even on an empty page (a huge picture): it goes here alone.
                const auto top =
                    std::min_element(later.begin(), later.end(), [](const Placed& a, const Placed& b) {
                        return a.rect.top() < b.rect.top();
                    });
                now.push_back(std::move(*top));
                later.erase(top);
            }
            put(now, Y);
            if (later.empty()) {
                // A remainder taller than the room left ends exactly at the limit, so that Y never
                // passes it and the next band with any height starts a new page.
                Y += std::min(height, room);
                return;
            }
            // Moves the waiting elements up so that the topmost begins at 0. A band 400 mm high
            // with a 5 mm line every 5 mm and 100 mm of room keeps 20 lines; the next one, at 100,
            // moves to 0 and 300 mm of height remain.
            double shift = later.front().rect.top();
            for (const Placed& p : later)
                shift = std::min(shift, p.rect.top());
            for (Placed& p : later)
                p.rect.translate(0, -shift);
            height -= shift;
            rest = std::move(later);
            newPage();
        }
    }

    // Height of the first thing a band will print. A detail of height 0 that merely wraps others
    // passes the question to its first child, so a header above it still reserves useful room.
    // Declared heights are used, since the rows are not read yet.
    static double leadHeight(const Band& band)
    {
        if (band.height > 0 || band.children.empty())
            return band.height;
        return leadHeight(band.children.front());
    }

    // Prints bands in their given order. Only a detail with a connection repeats and only a group
    // header reserves room for its successor; the remaining kinds, and a detail without a
    // connection, are simply placed once.
    void runBands(const std::vector<Band>& bands)
    {
        for (size_t i = 0; i < bands.size(); ++i) {
            const Band& band = bands[i];
            if (band.kind == BandKind::Detail && !band.connection.isEmpty()) {
                runDetail(band);
                continue;
            }
            // A group header is not left alone at the foot of a page.
            const double keep =
                band.kind == BandKind::GroupHeader && i + 1 < bands.size() ? leadHeight(bands[i + 1]) : 0;
            place(band, keep);
        }
    }

    // Runs the band and its children once per row; nested details recurse through runBands().
    // While the loop runs, the connection is in Active, so placeholders read the current row.
    // Afterwards it is in neither set, and a later read opens it afresh on its first row. An
    // unknown connection name prints nothing.
    void runDetail(const Band& band)
    {
        Connection* c = C.connections.value(band.connection);
        if (!c)
            return;
        // A header may have opened this connection already; it now belongs to the loop, which
        // closes it, and Run() must not close it again.
        Lazy.remove(c);
        Active.insert(c);
        c->Open();
        c->First();
        // Each nesting level counts its own rows from 1, and {Row} shows the innermost count.
        Rows.push_back(0);
        while (!c->Eof()) {
            ++Rows.back();
            if (band.height > 0 || !band.items.empty())
                place(band, 0);
            runBands(band.children);
            c->Next();
        }
        Rows.pop_back();
        c->Close();
        Active.remove(c);
    }

    const ReportDef& R;
    Context& C;
    const QPaintDevice& D;
    const double MmPerPx;
    Layout L;
    // Where the next band goes, measured from the page's top edge and not from the margin.
    double Y = 0;
    double PageBodyTop = 0;
    // Connections driven by a running detail, and those opened on demand by value(). A connection
    // is in at most one of the two.
    QSet<Connection*> Active, Lazy;
    std::vector<int> Rows;
};

} // namespace

Layout LayOut(const ReportDef& report, Context& context, const QPaintDevice& metrics)
{
    return Engine(report, context, metrics).Run();
}

// Scales millimetres to the device's full width and height, so one layout serves printer, PDF and
// picture alike. A page number outside the layout paints nothing.
void PaintPage(QPainter& painter, const Layout& layout, int page)
{
    if (page < 0 || page >= int(layout.pages.size()))
        return;
    const QPaintDevice* device = painter.device();
    const double sx = device->width() / layout.pageSize.width();
    const double sy = device->height() / layout.pageSize.height();
    auto px = [&](const QRectF& r) {
        return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
    };
    const QString pages = QString::number(layout.pages.size());
    const QString thisPage = QString::number(page + 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed& p : layout.pages[size_t(page)]) {
        switch (p.kind) {
        case Item::Kind::Text: {
            QString text = p.text;
            // The closing brace keeps {Page} from matching inside {Pages}. The numbers go in after
            // the lines were broken, so a line can outgrow its rectangle, which TextDontClip
            // permits.
            text.replace(QLatin1String("{Page}"), thisPage).replace(QLatin1String("{Pages}"), pages);
            painter.setFont(fontOf(layout.fontFamily, p.fontSize, p.bold, p.italic));
            painter.setPen(Qt::black);
            painter.drawText(px(p.rect), int(p.align | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine),
                             text);
            break;
        }
        case Item::Kind::Image: {
            const QRectF box = px(p.rect);
            // The picture keeps its proportions and sits at the top of its box: 200 by 400 pixels
            // in a square of 100 units become 50 by 100, and centring moves it 25 to the right.
            QSizeF size = QSizeF(p.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            double x = box.left();
            if (p.align & Qt::AlignRight)
                x = box.right() - size.width();
            else if (p.align & Qt::AlignHCenter)
                x = box.left() + (box.width() - size.width()) / 2;
            painter.drawImage(QRectF(QPointF(x, box.top()), size), p.image);
            break;
        }
        case Item::Kind::Line:
            painter.setPen(QPen(Qt::black, p.pen * sx));
            painter.drawLine(px(p.rect).topLeft(), px(p.rect).bottomRight());
            break;
        case Item::Kind::Box:
            painter.setPen(QPen(Qt::black, p.pen * sx));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(px(p.rect));
            break;
        }
    }
    painter.restore();
}

// Page size and resolution of the device must be final before the call, since both measuring and
// scaling read them. The device begins with its first page open, so newPage() is called only
// between pages.
bool Render(const ReportDef& report, Context& context, QPagedPaintDevice& device)
{
    const Layout layout = LayOut(report, context, device);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = 0; i < int(layout.pages.size()); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        PaintPage(painter, layout, i);
    }
    return painter.end();
}

bool RenderPdf(const ReportDef& report, Context& context, QIODevice& out, const QString& title)
{
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
    // The laid-out positions already include the report's margins and PaintPage() takes the device
    // area for the whole sheet; margins here would squeeze the page into a smaller area.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("YenoProfessional"));
    writer.setTitle(title.isEmpty() ? report.name : title);
    return Render(report, context, writer);
}

bool SavePdf(const ReportDef& report, Context& context, const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden:\n%2")
                         .arg(shown, file.errorString());
        return false;
    }
    if (!RenderPdf(report, context, file)) {
        // The data has gone to a temporary file so far; cancelling makes sure it can no longer
        // replace the target.
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("Der Bericht konnte nicht als PDF erstellt werden.");
        return false;
    }
    // commit() also reports write errors from earlier on, such as a disk that filled up during
    // rendering, and puts the new file in place only if there were none.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden:\n%2")
                         .arg(shown, file.errorString());
        return false;
    }
    return true;
}

// At 96 dpi a page of 210 by 297 mm becomes 794 by 1123 pixels.
QImage PageImage(const Layout& layout, int page, int dpi)
{
    const QSize size(qRound(layout.pageSize.width() / 25.4 * dpi),
                     qRound(layout.pageSize.height() / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    // Font sizes are in points and follow the image's own resolution, so it must be set before the
    // painter starts or the text would not match the scaled positions.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, layout, page);
    return image;
}

} // namespace Yeno::Report
