// The set-up and clean-up entries of a ctest run: one PostgreSQL server for
// every database test of the run.
//   pg_testserver start <folder> <schema folder>
//   pg_testserver stop <folder>
#include "support/DbTestServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool start = args.size() == 4 && args[1] == QLatin1String("start");
    if (!start && !(args.size() == 3 && args[1] == QLatin1String("stop"))) {
        std::fprintf(stderr, "usage: pg_testserver start <folder> <schema folder> | stop <folder>\n");
        return 2;
    }
    try {
        if (start)
            dbtest::gemeinsamenServerStarten(args[2], args[3]);
        else
            dbtest::gemeinsamenServerStoppen(args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_testserver %s: %s\n", qPrintable(args[1]), e.what());
        return 1;
    }
    return 0;
}
