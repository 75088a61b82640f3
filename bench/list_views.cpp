// The virtualised list view against QListView over a QStringListModel, both shown in an
// offscreen window of the same size and painted after every step.
#include "qt_benchmarks.h"

#include <tessaro/kcommonlistmodel.h>
#include <tessaro/kcommonlistwidget.h>
#include <tessaro/klistitem.h>
#include <tessaro/kscrollbar.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringListModel>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int viewWidth = 240;
constexpr int viewHeight = 400;
constexpr int scrollSteps = 1000;

void settle()
{
    // Repaints are queued as events, so running them here puts that work inside the measured time.
    // The second pass takes what the first one left queued.
    for (int i = 0; i < 2; ++i)
        QCoreApplication::processEvents();
}

QStringList rowTexts(int rows)
{
    QStringList texts;
    texts.reserve(rows);
    for (int i = 0; i < rows; ++i)
        texts.append(QStringLiteral("row %1").arg(i));
    return texts;
}

// The framework's list in a graphics view of its own.
struct KListSetup {
    // The view is built from the scene, so the scene has to be declared first; it is then also
    // destroyed last. addItem() hands it the list, which it deletes.
    QGraphicsScene scene;
    QGraphicsView view { &scene };
    KCommonListWidget *list = new KCommonListWidget;

    KListSetup()
    {
        scene.addItem(list);
        list->resize(viewWidth, viewHeight);
        scene.setSceneRect(0, 0, viewWidth, viewHeight);
        // Four pixels over the scene leave room for a frame of two on each side; a viewport
        // smaller than the scene would bring up the graphics view's own scroll bars.
        view.resize(viewWidth + 4, viewHeight + 4);
        view.show();
        settle();
    }
    void fill(const QStringList &texts)
    {
        auto *model = static_cast<KCommonListModel *>(list->model());
        model->batchInsert();
        for (const QString &text : texts)
            model->addItem(text);
        model->batchCommit();
        settle();
    }
    KScrollBar *bar() const { return qobject_cast<KScrollBar *>(list->verticalScrollBar()); }
    int rowWidgets() const
    {
        int n = 0;
        // Looks at direct children only. toGraphicsObject() gives null for a plain item and
        // qobject_cast passes null on, so such a child adds 0.
        for (QGraphicsItem *child : list->childItems())
            n += qobject_cast<KListItem *>(child->toGraphicsObject()) != nullptr;
        return n;
    }
};

struct QtListSetup {
    QStringListModel model;
    QListView view;

    QtListSetup()
    {
        // QListView may then take one row's size for all of them instead of measuring a million.
        view.setUniformItemSizes(true);
        view.resize(viewWidth, viewHeight);
        view.show();
        settle();
    }
    void fill(const QStringList &texts)
    {
        model.setStringList(texts);
        view.setModel(&model);
        settle();
    }
};

// Fills a freshly shown view; making and destroying it is not timed.
template <class Setup> void fillOnce(benchmark::State &state)
{
    const QStringList texts = rowTexts(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>();
        state.ResumeTiming();
        setup->fill(texts);
        state.PauseTiming();
        // Destroyed here while the clock is stopped; left to the end of the loop body, it would be
        // timed.
        setup.reset();
        state.ResumeTiming();
    }
}

void KListFill(benchmark::State &state)
{
    fillOnce<KListSetup>(state);
}
BENCHMARK(KListFill)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void QListViewFill(benchmark::State &state)
{
    fillOnce<QtListSetup>(state);
}
BENCHMARK(QListViewFill)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1000 steps spread over the whole range, one layout and one paint per step.
void KListScroll(benchmark::State &state)
{
    KListSetup setup;
    setup.fill(rowTexts(int(state.range(0))));
    KScrollBar *bar = setup.bar();
    int most = 0;
    for (auto _ : state) {
        const qreal step = bar->maximum() / scrollSteps;
        for (int i = 1; i <= scrollSteps; ++i) {
            bar->setValue(step * i);
            settle();
            most = qMax(most, setup.rowWidgets());
        }
        bar->setValue(0);
        settle();
    }
    // The largest number of row widgets found after a step; comparing it between 1000 and 1000000
    // rows shows whether it grows with the list.
    state.counters["row_widgets"] = most;
}
BENCHMARK(KListScroll)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void QListViewScroll(benchmark::State &state)
{
    QtListSetup setup;
    setup.fill(rowTexts(int(state.range(0))));
    QScrollBar *bar = setup.view.verticalScrollBar();
    for (auto _ : state) {
        // Divided as double: with a maximum of 600 the step is 0.6 and the positions run 0, 1, 1,
        // 2, while whole-number division would give 0 and never scroll.
        const double step = double(bar->maximum()) / scrollSteps;
        for (int i = 1; i <= scrollSteps; ++i) {
            bar->setValue(int(step * i));
            settle();
        }
        bar->setValue(0);
        settle();
    }
    // QListView paints its rows through a delegate, without a widget for each; the counter fills
    // the same column.
    state.counters["row_widgets"] = 0;
}
BENCHMARK(QListViewScroll)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

// Widgets need the application object that runQtBenchmarks() makes, so the setups are built inside
// the benchmark bodies and not at static initialisation, when the benchmarks are registered.
int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
