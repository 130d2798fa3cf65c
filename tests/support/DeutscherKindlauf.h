#pragma once

// For tests that need a program started in the German locale: the test
// program runs one of its own tests again as a child process.

#include "platform/ui/QtUebersetzung.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace testutil {

// Runs the test `test` ("Suite.Name") of this program as a child started after
// deutschesGebietsschema (from an English LC_ALL), with the environment
// variable `schalter` set to 1, and expects it to pass. LANG and LC_ALL are
// put back afterwards.
inline void imDeutschenKindBestanden(const QString& test, const QString& schalter)
{
    const QByteArray vorher = qgetenv("LANG");
    const QByteArray vorherAlle = qgetenv("LC_ALL");
    qputenv("LC_ALL", "en_US.UTF-8");
    platform::deutschesGebietsschema();
    QProcess kind;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(schalter, QStringLiteral("1"));
    kind.setProcessEnvironment(umgebung);
    kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(kind.waitForFinished(60000));
    qputenv("LANG", vorher);
    if (vorherAlle.isEmpty())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", vorherAlle);
    const QString ausgabe = QString::fromLocal8Bit(kind.readAllStandardOutput());
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains(QStringLiteral("[  PASSED  ] 1 test"))) << ausgabe.toStdString();
}

} // namespace testutil
