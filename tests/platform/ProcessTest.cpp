/*
 * Exercises the helpers that run external programs. A command template is split into program and
 * arguments before placeholders are filled, so values holding quotes or shell syntax arrive as
 * single arguments. runAndWait reports whether the program started, its exit code and a German
 * reason for any failure. While it waits, events keep being processed, but a second wait is
 * refused. The tests expect touch, false, true and head to be found on PATH.
 */
#include "platform/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(Process, TemplatesSplitBeforeSubstituting)
{
    struct Case { const char* templ; QStringList values; QString program; QStringList args; };
    // "%3" with only two values becomes an empty argument, and a "%2" inside a substituted value
    // is not expanded again. The bare "%" of "100%" stays literal, and a quoted "" yields an empty
    // argument.
    const Case cases[] = {
        {"lp -d \"%2\" \"%1\"", {"/tmp/a b.pdf", "Drucker 1"}, "lp", {"-d", "Drucker 1", "/tmp/a b.pdf"}},
        {"lp \"%1\"", {"x\"; rm -rf ~ \"y"}, "lp", {"x\"; rm -rf ~ \"y"}},
        {"prog %1 %3 100%", {"%2", "zwei"}, "prog", {"%2", "", "100%"}},
        {"\"/opt/Mein Leser/leser\" \"\" -p", {}, "/opt/Mein Leser/leser", {"", "-p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        const ProcessCommand cmd = commandFromTemplate(c.templ, c.values);
        EXPECT_EQ(cmd.program, c.program);
        EXPECT_EQ(cmd.arguments, c.args);
    }
}

TEST(Process, ArgumentsReachTheProgramUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Had a shell interpreted this name, the ";" would have run a second touch and created "x".
    const QString name = QStringLiteral("a b; touch x $(id) 'c' \"d\".txt");
    const ProcessResult r = runAndWait({"touch", {name}}, dir.path());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
}

TEST(Process, ReportsExitCodeAndStartFailure)
{
    const ProcessResult failing = runAndWait({"false", {}}, {});
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.exitCode, 1);
    // A program that cannot be found leaves started false, and no exit code is checked.
    const ProcessResult missing = runAndWait({"quorva-gibt-es-nicht", {}}, {});
    EXPECT_FALSE(missing.started);
    // The reason is German, not QProcess's "execve: No such file or directory".
    EXPECT_EQ(missing.error,
              QStringLiteral("Programm quorva-gibt-es-nicht kann nicht gestartet werden: Das Programm wurde nicht gefunden"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The text file exists but is not executable, which gives a different German reason than a
    // missing program.
    const QString text = dir.filePath(QStringLiteral("Liesmich.txt"));
    QFile datei(text);
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write("kein Programm");
    datei.close();
    EXPECT_EQ(runAndWait({text, {}}, {}).error,
              QStringLiteral("Programm %1 kann nicht gestartet werden: Die Datei ist kein ausführbares Programm").arg(text));
    QString error;
    // An empty program name fails with the bare message, its name slot left empty between two
    // spaces.
    EXPECT_FALSE(startProgram({"", {}}, {}, &error));
    EXPECT_EQ(error, QStringLiteral("Programm  kann nicht gestartet werden"));
}

TEST(Process, WaitLetsEventsThroughAndRefusesReentry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The child blocks until an event handler writes to the pipe, so the
    // wait ends only when events are let through.
    ProcessResult nested;
    bool waitingSeen = false;
    // A zero-delay timer runs only once the event loop turns, which here happens inside
    // runAndWait. It records that a wait is underway, attempts a nested run, then writes the byte
    // head is blocked on.
    QTimer::singleShot(0, [&] {
        waitingSeen = isWaitingForProgram();
        nested = runAndWait({"true", {}}, {});
        QFile pipe(fifo);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write("x");
    });
    const ProcessResult r = runAndWait({"head", {"-c", "1", fifo}}, {});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(waitingSeen);
    // The nested run is refused outright rather than queued, so it never starts.
    EXPECT_FALSE(nested.started);
    EXPECT_EQ(nested.error, QStringLiteral("Es wird bereits auf ein anderes Programm gewartet"));
    // The waiting flag is cleared once the outer wait returns.
    EXPECT_FALSE(isWaitingForProgram());
}
