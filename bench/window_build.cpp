// The cost of building a window from a description against building the same tree in code,
// and how the build time grows with the nesting depth and with the attributes of one element
// (it should grow in proportion).
#include "qt_benchmarks.h"

#include <tessaro/kspacer.h>
#include <tessaro/kwidget.h>
#include <tessaro/kwindow.h>
#include <tessaro/kxmlui.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int rows = 20;
constexpr int perRow = 9; // 20 rows of 9 items, the rows and a body box: 201 widgets

QByteArray description()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<uitree>\n"
                     "<KWindow objectName=\"benchWindow\" sceneMargins=\"4,4,4,4\">\n"
                     "<KSpacer objectName=\"body\" layout=\"VBox\" margins=\"6,6,6,6\">\n";
    for (int r = 0; r < rows; ++r) {
        xml += "<KSpacer objectName=\"row" + QByteArray::number(r)
            + "\" layout=\"HBox\" fixHeight=\"24\" spacing=\"2\">\n";
        for (int i = 0; i < perRow; ++i) {
            xml += "  <KWidget objectName=\"item" + QByteArray::number(r * perRow + i)
                + "\" fixSize=\"40,20\" backgroundColor=\"#336699\" toolTip=\"item\"/>\n";
        }
        xml += "</KSpacer>\n";
    }
    xml += "</KSpacer>\n</KWindow>\n</uitree>\n";
    return xml;
}

KWindow *buildInCode()
{
    KWindow *window = new KWindow(nullptr);
    window->setObjectName(QStringLiteral("benchWindow"));
    window->setSceneMargins(QMargins(4, 4, 4, 4));
    KSpacer *body = new KSpacer(window->rootWidget());
    window->rootWidget()->addItem(body);
    body->setObjectName(QStringLiteral("body"));
    body->setLayoutType(KWidget::VBox);
    body->setMargins(QMargins(6, 6, 6, 6));
    for (int r = 0; r < rows; ++r) {
        KSpacer *row = new KSpacer(body);
        body->addItem(row);
        row->setObjectName(QStringLiteral("row%1").arg(r));
        row->setLayoutType(KWidget::HBox);
        row->setFixHeight(24);
        row->setSpacing(2);
        for (int i = 0; i < perRow; ++i) {
            KWidget *item = new KWidget(row);
            row->addItem(item);
            item->setObjectName(QStringLiteral("item%1").arg(r * perRow + i));
            item->setFixSize(QSizeF(40, 20));
            item->setBackgroundColor(QColor(0x33, 0x66, 0x99));
            item->setToolTip(QStringLiteral("item"));
        }
    }
    window->construct();
    return window;
}

// Builds the window of the description over and over; deleting it is not timed.
void buildRepeatedly(benchmark::State &state, const QByteArray &xml)
{
    for (auto _ : state) {
        KWindow *window = KXmlUI::windowFromMemory(xml, nullptr);
        if (!window)
            state.SkipWithError("not built");
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}

void WindowFromDescription(benchmark::State &state)
{
    buildRepeatedly(state, description());
}
BENCHMARK(WindowFromDescription)->Unit(benchmark::kMillisecond);

void WindowInCode(benchmark::State &state)
{
    for (auto _ : state) {
        KWindow *window = buildInCode();
        benchmark::DoNotOptimize(window);
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(WindowInCode)->Unit(benchmark::kMillisecond);

// A window holding boxes nested `levels` deep.
void NestedBoxes(benchmark::State &state)
{
    const int levels = int(state.range(0));
    const QByteArray xml = "<uitree><KWindow>"
        + QByteArray("<KSpacer layout=\"VBox\">").repeated(levels)
        + QByteArray("</KSpacer>").repeated(levels) + "</KWindow></uitree>";
    buildRepeatedly(state, xml);
}
BENCHMARK(NestedBoxes)->Arg(63)->Arg(126)->Arg(252)->Unit(benchmark::kMillisecond);

// One box with `count` attributes that are no property of it (each becomes a dynamic one).
void ManyAttributes(benchmark::State &state)
{
    const int count = int(state.range(0));
    QByteArray xml = "<uitree><KWindow><KSpacer";
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    xml += "/></KWindow></uitree>";
    buildRepeatedly(state, xml);
}
BENCHMARK(ManyAttributes)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
