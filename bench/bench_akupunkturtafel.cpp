// Mixing the four layers of the largest shipped chart, against copying the same bytes with
// memcpy: the copy is the memory-bandwidth floor of the work.

#include "builtdata.h"
#include "tcm/akupunkturtafel.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// The largest chart of the built data folder, loaded once.
const TAkupunkturtafel& largestChart()
{
    static TAkupunkturtafel chart = [] {
        QSqlDatabase practice =
            OpenBuiltData(QStringLiteral("bench-practice"), QStringLiteral("YenoData.mdb"));
        QSqlDatabase pictures =
            OpenBuiltData(QStringLiteral("bench-picture"), QStringLiteral("YenoPicture.mdb"));
        TAkupunkturtafel largest;
        qint64 largestArea = 0;
        QSqlQuery charts(QStringLiteral("SELECT BildID FROM Akupunkturtafeln"), practice);
        while (charts.next()) {
            QSqlQuery q(pictures);
            q.prepare(QStringLiteral(
                "SELECT Bilder.Bild FROM Bilder WHERE Bilder.BildID=:BildID OR Bilder.ParentID=:BildID"));
            q.bindValue(QStringLiteral(":BildID"), charts.value(0));
            q.exec();
            QList<QByteArray> blobs;
            while (q.next())
                blobs.append(q.value(0).toByteArray());
            TAkupunkturtafel candidate;
            candidate.LoadLayer(blobs);
            const qint64 area = qint64(candidate.Layer(0).width()) * candidate.Layer(0).height();
            if (area > largestArea) {
                largestArea = area;
                largest = candidate;
            }
        }
        return largest;
    }();
    return chart;
}

void BM_MixFourLayers(benchmark::State& state)
{
    const TAkupunkturtafel& chart = largestChart();
    for (auto _ : state) {
        QImage mixed = chart.Mix(255, 119, 34, 17);
        benchmark::DoNotOptimize(mixed.constBits());
    }
    const QImage& skin = chart.Layer(0);
    state.SetLabel(QStringLiteral("%1x%2").arg(skin.width()).arg(skin.height()).toStdString());
    state.SetBytesProcessed(state.iterations() * skin.sizeInBytes() * 4);
}
BENCHMARK(BM_MixFourLayers)->Unit(benchmark::kMillisecond);

// The four layers' bytes copied into one picture's worth of memory each, as the mix reads
// all four and writes one.
void BM_MemcpyFourLayers(benchmark::State& state)
{
    const TAkupunkturtafel& chart = largestChart();
    const size_t bytes = size_t(chart.Layer(0).sizeInBytes());
    std::vector<uchar> target(bytes);
    for (auto _ : state) {
        for (int k = 0; k < TAkupunkturtafel::LayerCount; ++k)
            std::memcpy(target.data(), chart.Layer(k).constBits(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes) * 4);
}
BENCHMARK(BM_MemcpyFourLayers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
