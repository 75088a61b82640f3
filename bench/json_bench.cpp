// Reading and writing JSON documents with KJsonReader/KJsonWriter and with QJsonDocument in
// the same run. Reading starts from UTF-8 bytes for both; "QJsonDocumentToVariant" adds the
// conversion to the QVariant tree that KJsonReader produces. Writing starts from a QVariant
// tree for KJsonWriter and "QJsonDocumentFromVariant", from a ready QJsonDocument for
// "QJsonDocument".
#include <tessaro/kjsonreader.h>
#include <tessaro/kjsonwriter.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

namespace {

QByteArray smallConfig()
{
    // A raw literal keeps the backslashes, so the JSON holds escaped quotes that a reader has to
    // undo. The line breaks and indentation are part of the document too; QJsonDocument::Compact
    // leaves them out when writing.
    return R"({
    "version": 3,
    "window": { "title": "vocamix", "width": 420, "height": 96, "frameless": true,
                "margins": [4, 4, 4, 4], "opacity": 0.95 },
    "audio": { "source": 2, "mode": 3, "player": "/usr/bin/some-player",
               "volume": 1.0, "devices": ["default", "pulse", "hw:0,0"] },
    "hotkeys": [ { "key": 65, "modifiers": 6, "action": "record" },
                 { "key": 83, "modifiers": 6, "action": "stop" } ],
    "theme": { "index": 4, "color": "#3a7bd5", "names": ["蓝色", "绿色", "red \"quoted\""] },
    "recent": null
})";
}

QByteArray largeArray()
{
    // A fixed seed gives the same scores and positions in every run, so the timings of separate
    // runs compare.
    QRandomGenerator random(42);
    QByteArray text = "[";
    int i = 0;
    // The size is checked before each item, so the text passes 5 MiB (5242880 bytes) by no more
    // than one item and the closing bracket.
    while (text.size() < 5 * 1024 * 1024) {
        if (i)
            text += ',';
        text += QStringLiteral(R"({"id":%1,"name":"item %1","score":%2,"active":%3,)"
                               R"("tags":["alpha","beta","g\u00e4mma"],"pos":{"x":%4,"y":%5},)"
                               R"("note":"line one\nline two \"quoted\""})")
                    .arg(i)
                    .arg(random.generateDouble() * 1000.0, 0, 'g', 17)
                    .arg(i % 3 ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(random.bounded(10000))
                    .arg(-random.bounded(10000))
                    .toUtf8();
        ++i;
    }
    text += ']';
    return text;
}

// Documents nested 400 levels deep, alternating objects and arrays, 200 of them in a row.
QByteArray deeplyNested()
{
    // Each of the 200 rounds opens an object and an array with 6 bytes and closes them with 2;
    // with the 13-byte leaf one copy is 1613 bytes, and the whole text 322801.
    QByteArray one;
    for (int level = 0; level < 200; ++level)
        one += "{\"k\":[";
    one += "1,\"leaf\",true";
    for (int level = 0; level < 200; ++level)
        one += "]}";
    QByteArray text = "[";
    for (int i = 0; i < 200; ++i) {
        if (i)
            text += ',';
        text += one;
    }
    text += ']';
    return text;
}

const QByteArray &document(int which)
{
    // Built once, on the first call, which the benchmarks make before their timed loop; the
    // references handed out stay valid until the program ends. An index runs from 0 to 2 and has
    // to mean the same here, in documentName() and in the ranges registered below.
    static const QByteArray documents[] = { smallConfig(), largeArray(), deeplyNested() };
    return documents[which];
}

const char *documentName(int which)
{
    static const char *const names[] = { "small_config", "array_5mb", "deeply_nested" };
    return names[which];
}

void readTessaro(benchmark::State &state)
{
    const QByteArray &bytes = document(int(state.range(0)));
    state.SetLabel(documentName(int(state.range(0))));
    KJsonReader reader;
    for (auto _ : state) {
        if (!reader.read(bytes))
            state.SkipWithError(reader.error().toUtf8().constData());
        benchmark::DoNotOptimize(reader.result());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void readQJsonDocument(benchmark::State &state)
{
    const QByteArray &bytes = document(int(state.range(0)));
    state.SetLabel(documentName(int(state.range(0))));
    for (auto _ : state) {
        QJsonParseError error;
        // The document is made and destroyed within the iteration, so freeing it is timed too.
        QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            state.SkipWithError(error.errorString().toUtf8().constData());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void readQJsonDocumentToVariant(benchmark::State &state)
{
    const QByteArray &bytes = document(int(state.range(0)));
    state.SetLabel(documentName(int(state.range(0))));
    for (auto _ : state) {
        QVariant v = QJsonDocument::fromJson(bytes).toVariant();
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

QVariant tree(int which)
{
    // Both benchmarks that write from a QVariant start from the tree KJsonReader builds, so they
    // get the same value types.
    KJsonReader reader;
    reader.read(document(which));
    return reader.result();
}

void writeTessaro(benchmark::State &state)
{
    const QVariant value = tree(int(state.range(0)));
    state.SetLabel(documentName(int(state.range(0))));
    KJsonWriter writer;
    for (auto _ : state) {
        writer.write(value);
        benchmark::DoNotOptimize(writer.result());
    }
    // Counts the source text, not the text written, so the writers are rated by the same number of
    // bytes per document even where their output differs in length.
    state.SetBytesProcessed(state.iterations() * document(int(state.range(0))).size());
}

void writeQJsonDocument(benchmark::State &state)
{
    const QJsonDocument doc = QJsonDocument::fromJson(document(int(state.range(0))));
    state.SetLabel(documentName(int(state.range(0))));
    for (auto _ : state) {
        QByteArray text = doc.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * document(int(state.range(0))).size());
}

void writeQJsonDocumentFromVariant(benchmark::State &state)
{
    const QVariant value = tree(int(state.range(0)));
    state.SetLabel(documentName(int(state.range(0))));
    for (auto _ : state) {
        // Building the QJsonDocument is timed here along with the writing; the difference from
        // writeQJsonDocument is the cost of that conversion.
        QByteArray text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * document(int(state.range(0))).size());
}

} // namespace

BENCHMARK(readTessaro)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(readQJsonDocument)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(readQJsonDocumentToVariant)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeTessaro)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeQJsonDocument)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeQJsonDocumentFromVariant)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The JSON classes need no Qt application object, so the benchmark library's own main is enough.
BENCHMARK_MAIN();
