/*
 * Renders the same invoice to an in-memory PDF in two ways and times both for growing numbers of
 * positions. Positions supplies identical rows to each benchmark. ReportLayer parses a text
 * template once and lets the renderer pull rows through callbacks that move two shared cursors,
 * one for the group and one for the position in it. RichText builds an HTML string and prints it
 * through a text document in every pass. Both report their input size, from which the library fits
 * a growth curve.
 */
#include "benchmain.h"
#include "platformwidgets/report.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

// An invoice of N positions in 3 groups rendered to PDF by the report layer, against Qt's
// generic rich-text path (QTextDocument::print of the same content as one HTML table).

namespace {

// The detail band on Positionen is nested in the one on Gruppen, so the positions run through once
// for each group, between that group's header and footer. The names in braces must match the
// connection names and columns set up in ReportLayer. The seven columns adjoin without gaps: the
// last starts at 150 and is 20 wide, ending at 170 like the footer's line.
const char* kInvoice = R"(report Rechnung
band pageheader 8 notfirst
  text 0 0 170 5 size=8 align=right "Rechnung 2024-0815 · Seite {Page} von {Pages}"
end
band reportheader 30
  text 0 0 170 8 size=14 bold "Rechnung"
end
band detail 0 connection=Gruppen
  band groupheader 12
    text 0 2 170 5 bold "{Gruppen.Name}"
    text 0 7 10 4 size=8 bold "Pos."
    text 10 7 20 4 size=8 bold "Datum"
    text 30 7 20 4 size=8 bold "Ziffer"
    text 50 7 70 4 size=8 bold "Leistung"
    text 120 7 15 4 size=8 bold align=right "Faktor"
    text 135 7 15 4 size=8 bold align=right "Einzeln"
    text 150 7 20 4 size=8 bold align=right "Betrag"
  end
  band detail 5 connection=Positionen
    text 0 0 10 4 size=9 "{Row}"
    text 10 0 20 4 size=9 "{Positionen.Datum}"
    text 30 0 20 4 size=9 "{Positionen.Ziffer}"
    text 50 0 70 4 size=9 "{Positionen.Beschreibung}"
    text 120 0 15 4 size=9 align=right "{Positionen.Faktor}"
    text 135 0 15 4 size=9 align=right "{Positionen.Einzelbetrag}"
    text 150 0 20 4 size=9 align=right "{Positionen.Gesamtbetrag}"
  end
  band groupfooter 8
    line 0 1 170 1
    text 100 2 70 5 bold align=right "Summe {Gruppen.Name}"
  end
end
end
)";

struct Row {
    QString datum, ziffer, beschreibung, faktor, einzeln, gesamt;
};

// Deals the rows out in turn, so group sizes differ by at most one: 125 rows give groups of 42, 42
// and 41. The texts are the same length in nearly every row, which keeps the cost per row even
// across sizes.
std::vector<std::vector<Row>> Positions(int n)
{
    std::vector<std::vector<Row>> groups(3);
    for (int i = 0; i < n; ++i)
        groups[size_t(i % 3)].push_back(
            {QStringLiteral("05.03.24"), QStringLiteral("%1").arg(20000 + i),
             QStringLiteral("Akupunktur, Behandlungsdauer 30 Minuten, Position %1").arg(i),
             QStringLiteral("1,3"), QStringLiteral("25,00"), QStringLiteral("32,50")});
    return groups;
}

void ReportLayer(benchmark::State& state)
{
    const auto groups = Positions(int(state.range(0)));
    Yeno::Report::Project project;
    project.Parse(QString::fromUtf8(kInvoice));
    // Both cursors are captured by reference and outlive the connections' use in the loop. Each
    // render starts over because OnFirst sets them back to 0.
    size_t g = 0, r = 0;
    Yeno::Report::CustomConnection gruppen({{"Name", "string", 40}});
    gruppen.OnFirst = [&] { g = 0; };
    gruppen.OnNext = [&] { ++g; };
    gruppen.OnEof = [&] { return g >= groups.size(); };
    // Assigns into an existing element, so the row must arrive already sized to the one declared
    // column.
    gruppen.OnGetRow = [&](QVariantList& row) { row[0] = QStringLiteral("Gruppe %1").arg(g + 1); };
    Yeno::Report::CustomConnection positionen({{"Datum", "string", 8},
                                               {"Ziffer", "string", 10},
                                               {"Beschreibung", "string", 60},
                                               {"Faktor", "float", 20},
                                               {"Einzelbetrag", "float", 20},
                                               {"Gesamtbetrag", "float", 20}});
    positionen.OnFirst = [&] { r = 0; };
    positionen.OnNext = [&] { ++r; };
    // Reads the group that g currently points at, so it may be asked only while the outer
    // connection is not at its end; with g at 3 the index would be out of range.
    positionen.OnEof = [&] { return r >= groups[g].size(); };
    positionen.OnGetRow = [&](QVariantList& row) {
        const Row& p = groups[g][r];
        // Replaces the whole row, so the values must stand in the order of the columns declared
        // above.
        row = {p.datum, p.ziffer, p.beschreibung, p.faktor, p.einzeln, p.gesamt};
    };
    Yeno::Report::Context context;
    // The context is given the addresses of local connections, which therefore have to live until
    // the last render is done.
    context.connections.insert("Gruppen", &gruppen);
    context.connections.insert("Positionen", &positionen);
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Template and connections are prepared outside the loop, so a pass covers only fetching
        // rows, layout and writing the PDF. Find is dereferenced directly and relies on the
        // template's name being exactly Rechnung.
        Yeno::Report::RenderPdf(*project.Find("Rechnung"), context, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetComplexityN(state.range(0));
}

void RichText(benchmark::State& state)
{
    const auto groups = Positions(int(state.range(0)));
    for (auto _ : state) {
        // Building the HTML belongs to this path as filling the connections belongs to the other.
        QString html = QStringLiteral("<h1>Rechnung</h1>");
        for (size_t g = 0; g < groups.size(); ++g) {
            html +=
                QStringLiteral("<p><b>Gruppe %1</b></p><table width=\"100%\"><tr><th>Pos.</th><th>Datum</th>"
                               "<th>Ziffer</th><th>Leistung</th><th>Faktor</th><th>Einzeln</th>"
                               "<th>Betrag</th></tr>")
                    .arg(g + 1);
            // Position numbers restart at 1 in each group.
            int n = 0;
            for (const Row& p : groups[g])
                html +=
                    QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td align=right>%5</td>"
                                   "<td align=right>%6</td><td align=right>%7</td></tr>")
                        .arg(++n)
                        .arg(p.datum, p.ziffer, p.beschreibung, p.faktor, p.einzeln, p.gesamt);
            html += QStringLiteral("</table><p align=right><b>Summe Gruppe %1</b></p>").arg(g + 1);
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        QTextDocument document;
        // 9 points, as in the template's position rows, so that both ways set text of a similar
        // size.
        document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        document.setHtml(html);
        document.print(&writer);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// Sizes double from 125 to 1000; Complexity without an argument lets the library choose the curve
// that fits best.
BENCHMARK(ReportLayer)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(RichText)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv)
{
    // No cleanup function is passed, as the benchmarks keep all their objects in local variables.
    return RunGuiBenchmarks(argc, argv);
}
