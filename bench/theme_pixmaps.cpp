// Speed of loading images through the theme: cold (decode and recolour), cached, and
// recolouring 100 cached images after a theme change.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_theme_pixmaps
#include "core/ktheme_p.h"
#include "qt_benchmarks.h"

#include <tessaro/kresource.h>
#include <tessaro/ktheme.h>

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace {

QTemporaryDir *folder = nullptr;

// A square picture with gradients and transparency, like the frames and buttons items load.
QString imageFile(int size, int index)
{
    const QString path = folder->filePath(QStringLiteral("image_%1_%2.png").arg(size).arg(index));
    if (QFile::exists(path))
        return path;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(240, 244, 248));
    gradient.setColorAt(1, QColor(58, 110 + index % 50, 165));
    painter.setBrush(gradient);
    painter.setPen(QColor(90, 100, 110));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 4, 4);
    painter.end();
    image.save(path, "PNG");
    return path;
}

void ColdThemedLoad(benchmark::State &state)
{
    const QString path = imageFile(int(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        KThemePrivate::resetForTest();
        state.ResumeTiming();
        benchmark::DoNotOptimize(KResource::loadPixmap(path, true, true));
    }
}
BENCHMARK(ColdThemedLoad)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void CachedThemedLoad(benchmark::State &state)
{
    KThemePrivate::resetForTest();
    const QString path = imageFile(int(state.range(0)), 0);
    KResource::loadPixmap(path, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(KResource::loadPixmap(path, true, true));
}
BENCHMARK(CachedThemedLoad)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A theme change followed by the reload of 100 cached images, as windows do on the change.
void ThemeChangeOver100CachedImages(benchmark::State &state)
{
    KThemePrivate::resetForTest();
    QStringList paths;
    for (int i = 0; i < KThemePrivate::CacheSize; ++i)
        paths << imageFile(int(state.range(0)), i);
    for (const QString &path : paths)
        KResource::loadPixmap(path, true, true);
    int index = 0;
    for (auto _ : state) {
        index = (index + 1) % KTheme::ThemeCount;
        KTheme::setThemeIndex(index);
        for (const QString &path : paths)
            benchmark::DoNotOptimize(KResource::loadPixmap(path, true, true));
    }
    state.counters["decoded"] = KThemePrivate::counters().decoded;
}
BENCHMARK(ThemeChangeOver100CachedImages)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    folder = &dir;
    return runQtBenchmarks(argc, argv);
}
