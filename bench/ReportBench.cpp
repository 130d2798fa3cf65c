// The synthetic report (title, header, detail rows, footer with the page
// number, summary) written at 10 to 10,000 pages. Time per page must stay
// flat: at most 1.2 times from 100 to 10,000 pages, wall time with the
// allocator's effects; memory per page is reported beside it and must not
// grow with the page count either.

#include "tests/report/SyntheticReport.h"

#include "report/RpReport.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Heap bytes in use.
double HeapBytes()
{
    return double(mallinfo2().uordblks);
}

// 49 rows on the first page, 51 on every further one.
int RowsForPages(int pages)
{
    return 49 + 51 * (pages - 1);
}

void BM_SyntheticReport(benchmark::State& state)
{
    const int pages = int(state.range(0));
    QTemporaryDir dir;
    TRpReport report;
    report.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    report.FileName = dir.filePath(QStringLiteral("bench.pdf"));
    double fileBytes = 0;
    double documentBytes = 0;
    for (auto _ : state) {
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(RowsForPages(pages));
        const double before = HeapBytes();
        const auto rows = r.Page->OnNeedData;
        r.Page->OnNeedData = [&](TRpPage* sender, bool& more, int count) {
            rows(sender, more, count);
            if (!more)
                documentBytes = HeapBytes() - before;
        };
        if (!report.PrintPages({r.Page.get()}))
            state.SkipWithError("report not written");
        fileBytes = double(QFile(report.FileName).size());
    }
    state.counters["pages"] = pages;
    state.counters["s_per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_bytes_per_page"] = fileBytes / pages;
    state.counters["memory_bytes_per_page"] = documentBytes / pages;
}

BENCHMARK(BM_SyntheticReport)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
