// Skip-table search and replace-all against QString::indexOf / replace on a
// text of 1 MB (UTF-16 characters) built from a fixed word list and seed.
#include "Allgemeines/FastStringUnit.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <random>

namespace {

// Built once on the first call and shared by every benchmark. Words are drawn by a Mersenne
// Twister seeded with 2024, each followed by a space or, one time in eight on average, by CRLF, so
// every run sees the same text.
const QString& text()
{
    static const QString t = [] {
        const QStringList words = QString::fromUtf16(
            u"Kantholz Brettschichtholz Fichte Lärche Länge Menge Bemerkung Kennung Schnitt Festpreis "
            u"Reststück Zuschnitt Lager Säge Balken Latte 12,500 3,75 240 | ¶ Auftrag Kunde Straße Größe")
                                      .split(u' ');
        std::mt19937 rng(2024);
        QString s;
        s.reserve(1 << 20);
        // Stops within 32 characters of 1,048,576. The longest word, "Brettschichtholz", with CRLF
        // adds only 18, so the text never passes the size, and the resize pads it with spaces to
        // exactly 1,048,576.
        while (s.size() < (1 << 20) - 32) {
            s += words.at(int(rng() % words.size()));
            s += (rng() % 8 == 0) ? QStringLiteral("\r\n") : QStringLiteral(" ");
        }
        s.resize(1 << 20, u' ');
        return s;
    }();
    return t;
}

// Patterns that do not occur: every search scans the whole text.
const char16_t* const kMissing[] = {u"#", u"Zuschnittplan", u"Brettschichtholz-Lamellen mit Übermaß"};
// Patterns that occur throughout, for replace-all.
const char16_t* const kPresent[] = {u"|", u"Länge", u"Brettschichtholz"};

void BM_FastPosCase(benchmark::State& state)
{
    // DenseRange(0, 2) passes 0, 1 or 2, one index into the three missing patterns.
    const QString find = QString::fromUtf16(kMissing[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(FastPosCase(find, text(), 1));
    // 1,048,576 UTF-16 units of 2 bytes each: 2 MiB scanned per iteration.
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_QStringIndexOf(benchmark::State& state)
{
    const QString find = QString::fromUtf16(kMissing[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(text().indexOf(find));
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_FastPosNoCase(benchmark::State& state)
{
    // The pattern is lowercased once, outside the loop, and the Qt side gets the same lowercased
    // pattern, so both searches start from equal input.
    const QString find = QString::fromUtf16(kMissing[state.range(0)]).toLower();
    for (auto _ : state)
        benchmark::DoNotOptimize(FastPosNoCase(find, text(), 1));
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_QStringIndexOfNoCase(benchmark::State& state)
{
    const QString find = QString::fromUtf16(kMissing[state.range(0)]).toLower();
    for (auto _ : state)
        benchmark::DoNotOptimize(text().indexOf(find, 0, Qt::CaseInsensitive));
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_FastReplaceAll(benchmark::State& state)
{
    const QString find = QString::fromUtf16(kPresent[state.range(0)]);
    const QString by = QStringLiteral("<ersetzt>");
    int count = 0;
    for (auto _ : state) {
        // The copy shares the text's data until it is changed, so each iteration pays for the
        // detach and the replace on a fresh 1 MB string; the Qt benchmarks do the same.
        QString s = text();
        count = FastReplaceAll(find, by, s, false);
        benchmark::DoNotOptimize(s.constData());
    }
    // The match count of the last iteration; every iteration works on the same text, so all give
    // the same number.
    state.counters["matches"] = count;
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_QStringReplace(benchmark::State& state)
{
    const QString find = QString::fromUtf16(kPresent[state.range(0)]);
    const QString by = QStringLiteral("<ersetzt>");
    for (auto _ : state) {
        QString s = text();
        s.replace(find, by);
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_FastReplaceAllNoCase(benchmark::State& state)
{
    // Uppercased, while the text holds the words mixed-case, so matches are found only through
    // case folding.
    const QString find = QString::fromUtf16(kPresent[state.range(0)]).toUpper();
    const QString by = QStringLiteral("<ersetzt>");
    for (auto _ : state) {
        QString s = text();
        FastReplaceAll(find, by, s, true);
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

void BM_QStringReplaceNoCase(benchmark::State& state)
{
    const QString find = QString::fromUtf16(kPresent[state.range(0)]).toUpper();
    const QString by = QStringLiteral("<ersetzt>");
    for (auto _ : state) {
        QString s = text();
        s.replace(find, by, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

} // namespace

// Each benchmark runs three times, once for each pattern index.
BENCHMARK(BM_FastPosCase)->DenseRange(0, 2);
BENCHMARK(BM_QStringIndexOf)->DenseRange(0, 2);
BENCHMARK(BM_FastPosNoCase)->DenseRange(0, 2);
BENCHMARK(BM_QStringIndexOfNoCase)->DenseRange(0, 2);
BENCHMARK(BM_FastReplaceAll)->DenseRange(0, 2);
BENCHMARK(BM_QStringReplace)->DenseRange(0, 2);
BENCHMARK(BM_FastReplaceAllNoCase)->DenseRange(0, 2);
BENCHMARK(BM_QStringReplaceNoCase)->DenseRange(0, 2);

BENCHMARK_MAIN();
