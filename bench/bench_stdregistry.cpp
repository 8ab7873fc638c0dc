// One settings read and one settings write the way the program does them: a fresh store
// object per operation on a settings file of about 300 lines, nothing kept between objects.
#include "foundation/stdregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// A settings file as a practice accumulates it: program switches, database paths, the
// placement of many windows, bookmarks and search terms.
QString settingsText()
{
    QStringList lines;
    lines << QStringLiteral("[Voreinstellungen\\Tipps und Darstellung]") << QStringLiteral("Symbolleiste=1")
          << QStringLiteral("Screentipps=1") << QStringLiteral("Komponenten=2") << QString()
          << QStringLiteral("[Voreinstellungen\\Datenbanken]")
          << QStringLiteral("System.mdw=/home/praxis/Yeno/Daten/System.mdw")
          << QStringLiteral("YenoPicture.mdb=/home/praxis/Yeno/Daten/YenoPicture.mdb")
          << QStringLiteral("YenoData.mdb=/home/praxis/Yeno/Daten/YenoData.mdb")
          << QStringLiteral("Kennwort=MOZK") << QString() << QStringLiteral("[Software]")
          << QStringLiteral("AutoImport=0") << QString();
    const QStringList bookmarks{QStringLiteral("Hilfe"), QStringLiteral("Patienten"),
                                QStringLiteral("Diagnosen")};
    for (const QString& set : bookmarks) {
        lines << u'[' + set + u']';
        for (int i = 1; i <= 6; ++i)
            lines << QStringLiteral("%1=%2").arg(i).arg(i * 37);
        lines << QString();
    }
    for (int window = 0; lines.size() < 290; ++window) {
        lines << QStringLiteral("[Eigenschaften\\Fenster %1]").arg(window);
        for (const char* name : {"Links", "Oben", "Hoehe", "Breite", "Status", "Autoskalieren", "Aktiv",
                                 "Splitter1_Splitposition", "Plazierbar"})
            lines << QString::fromLatin1(name) + QStringLiteral("=%1").arg(window * 10 + 205);
        lines << QString();
    }
    lines << QStringLiteral("[Parameter]") << QStringLiteral("SpracheID=1031")
          << QStringLiteral("Uebersetzer=Zoë Müller") << QStringLiteral("TCMDiagnostik-Sortierreihenfolge=0")
          << QStringLiteral("Terminfarbe=15780518") << QStringLiteral("VollstaendigeAnzeige=0")
          << QStringLiteral("Haut=0") << QStringLiteral("Muskeln=15") << QStringLiteral("Knochen=15")
          << QStringLiteral("Organe=15");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

class SettingsFile {
public:
    SettingsFile() : path(dir.filePath(QStringLiteral("Yeno.ini")))
    {
        const QString text = settingsText();
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
            std::abort();
        file.write("\xFF\xFE", 2);
        file.write(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
        lines = text.count(QStringLiteral("\r\n"));
    }

    QTemporaryDir dir;
    QString path;
    qsizetype lines = 0;
};

const SettingsFile& settings()
{
    static const SettingsFile file;
    return file;
}

// The last section: every line of the file is looked at.
void BM_ReadInteger(benchmark::State& state)
{
    const QString& path = settings().path;
    for (auto _ : state) {
        TStdRegistry reg(path);
        reg.OpenKey(QStringLiteral("Parameter"), false);
        benchmark::DoNotOptimize(reg.ReadIntegerDef(QStringLiteral("SpracheID"), 7));
    }
    state.counters["lines"] = static_cast<double>(settings().lines);
}
BENCHMARK(BM_ReadInteger);

void BM_ReadString(benchmark::State& state)
{
    const QString& path = settings().path;
    for (auto _ : state) {
        TStdRegistry reg(path);
        reg.OpenKey(QStringLiteral("Voreinstellungen\\Datenbanken"), false);
        benchmark::DoNotOptimize(reg.ReadStringDef(QStringLiteral("YenoData.mdb"), QString()));
    }
}
BENCHMARK(BM_ReadString);

// Alternating values, so that every iteration really replaces the file (written to a temporary
// file, synced and renamed).
void BM_WriteInteger(benchmark::State& state)
{
    const QString& path = settings().path;
    int value = 0;
    for (auto _ : state) {
        TStdRegistry reg(path);
        reg.OpenKey(QStringLiteral("Eigenschaften\\Fenster 3"), true);
        reg.WriteInteger(QStringLiteral("Links"), 100 + (value++ & 1));
    }
}
BENCHMARK(BM_WriteInteger)->Unit(benchmark::kMicrosecond);

// A window saving the placement it already had: the file is read but not rewritten.
void BM_WriteIntegerUnchanged(benchmark::State& state)
{
    const QString& path = settings().path;
    for (auto _ : state) {
        TStdRegistry reg(path);
        reg.OpenKey(QStringLiteral("Eigenschaften\\Fenster 3"), true);
        reg.WriteInteger(QStringLiteral("Oben"), 235);
    }
}
BENCHMARK(BM_WriteIntegerUnchanged);

} // namespace

BENCHMARK_MAIN();
