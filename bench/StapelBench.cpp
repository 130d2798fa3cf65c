// The batch demo of `make run` without a screen, timed from the start of the
// program to its exit: open the demo order, optimize it with the demo
// supplier file, write the four PDF documents, post, save. SQLite demo
// master data. Goal: under 1.5 s including start-up.
#include "BenchMain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString quelle = QStringLiteral(QUORVA_SOURCE_DIR);

bool kopieren(const QString& von, const QString& nach)
{
    QFile::remove(nach);
    return QFile::copy(von, nach);
}

void BM_StapelDemo(benchmark::State& state)
{
    QTemporaryDir ordner;
    const QString home = ordner.filePath(QStringLiteral("home"));
    // The program's per-user files go to the temporary folder too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), ordner.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), ordner.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ordner.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    {
        QProcess demo;
        demo.start(QStringLiteral("bash"), {quelle + QStringLiteral("/scripts/demo-home"), home});
        if (!demo.waitForFinished(60000) || demo.exitCode() != 0) {
            state.SkipWithError("the demo home folder could not be made");
            return;
        }
    }
    const QStringList dateien{QStringLiteral("Demo-Ablauf.txt"), QStringLiteral("Demo-Auftrag.KVH"),
                              QStringLiteral("Lieferung-Demo.xlsx")};
    QDir().mkpath(home + QStringLiteral("/Stapel"));
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& d : dateien)
            if (!kopieren(quelle + QStringLiteral("/scripts/stapel-demo/") + d, home + QStringLiteral("/Stapel/") + d)) {
                state.SkipWithError("the demo files could not be copied");
                return;
            }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(QUORVA_PROGRAMM));
        p.setArguments({QStringLiteral("/HOME=") + home, QStringLiteral("/BATCH=Stapel/Demo-Ablauf.txt")});
        state.ResumeTiming();
        p.start();
        const bool fertig = p.waitForFinished(60000);
        state.PauseTiming();
        if (!fertig || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            state.SkipWithError(("the batch demo failed: " + p.readAllStandardError()).constData());
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StapelDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return BenchmarksAusfuehren(argc, argv, false);
}
