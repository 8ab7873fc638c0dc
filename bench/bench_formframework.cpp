// The form framework's hot paths: a broadcast to 50 open windows holding 2,000
// components, realigning a window with 300 registered controls, and re-equipping
// such a window for the display size.
#include "benchmain.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/yenoform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Makes message delivery visible: the override does nothing but count, so the figure is the
// framework's dispatch cost and not the cost of reacting to a change.
class TBenchForm : public TYenoForm {
public:
    using TYenoForm::TYenoForm;
    // Grows over the form's whole life and is not reset between iterations.
    int Received = 0;

protected:
    void RecordChanged(TMessage&) override { ++Received; }
};

// Forms with 40 named controls each, 2,000 components in all.
std::vector<std::unique_ptr<TBenchForm>> makeForms(int forms, int controlsPerForm)
{
    std::vector<std::unique_ptr<TBenchForm>> out;
    for (int f = 0; f < forms; ++f) {
        auto form = std::make_unique<TBenchForm>();
        form->setObjectName(QStringLiteral("fmFenster%1").arg(f));
        for (int c = 0; c < controlsPerForm; ++c) {
            // Even numbers become labels, odd ones line edits, so 40 controls give 20 of each. The
            // cast gives both branches the common type QWidget*. The form is the parent and
            // deletes them.
            QWidget* w = c % 2 ? static_cast<QWidget*>(new QLineEdit(form.get())) : new QLabel(form.get());
            w->setObjectName(QStringLiteral("ctl%1").arg(c));
        }
        out.push_back(std::move(form));
    }
    return out;
}

void BM_Broadcast50Forms(benchmark::State& state)
{
    auto forms = makeForms(50, 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            forms.front()->BroadcastMessage(WM_FORMCOMMAND, FormCommand(mkPatient, fcChanged), 0, true));
    // Read from the last form while the first one sends, so a count above zero shows that the
    // broadcast got through to the far end of the list. It is the sum over the iterations of this
    // run.
    state.counters["received"] = forms.back()->Received;
}
BENCHMARK(BM_Broadcast50Forms)->Unit(benchmark::kMillisecond);

std::unique_ptr<TBenchForm> makeAlignedForm()
{
    auto form = std::make_unique<TBenchForm>();
    form->setObjectName(QStringLiteral("fmGross"));
    auto* box = new QWidget(form.get());
    box->setObjectName(QStringLiteral("pnlBox"));
    box->setGeometry(0, 0, 600, 400);
    for (int c = 0; c < 300; ++c) {
        // Three kinds of control in turn, 100 of each.
        QWidget* w = c % 3 == 0   ? static_cast<QWidget*>(new QLineEdit(box))
                     : c % 3 == 1 ? static_cast<QWidget*>(new QPushButton(box))
                                  : new QWidget(box);
        w->setObjectName(QStringLiteral("ctl%1").arg(c));
        // A grid of 20 columns and 15 rows that just fits the box: control 299 sits at x = 19 * 30
        // = 570 and y = 14 * 26 = 364, so it ends at 598 by 386 inside 600 by 400.
        w->setGeometry((c % 20) * 30, (c / 20) * 26, 28, 22);
    }
    // The size passed here is the box's geometry from above, so this has to come before the box
    // grows to 900 by 600, which is 1.5 times as much in both directions.
    form->SetAutoAlign(600, 400, box, false, false);
    form->resize(900, 600);
    form->show();
    box->resize(900, 600);
    return form;
}

void BM_Realign300Controls(benchmark::State& state)
{
    auto form = makeAlignedForm();
    bool flip = false;
    for (auto _ : state) {
        form->SetAutoscale(flip = !flip); // each call realigns with other sizes
    }
}
BENCHMARK(BM_Realign300Controls)->Unit(benchmark::kMillisecond);

void BM_ImageModuleSetComponents(benchmark::State& state)
{
    TBilderModule images;
    auto form = makeAlignedForm();
    int dimension = 0;
    for (auto _ : state) {
        // Runs through 1, 2, 0, 1 and so on, so each pass asks for another dimension than the one
        // before.
        images.SetDimension(static_cast<TDimension>(dimension = (dimension + 1) % 3));
        images.SetComponents(form.get(), 8);
    }
}
BENCHMARK(BM_ImageModuleSetComponents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
