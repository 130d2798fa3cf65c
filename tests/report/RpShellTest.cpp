/*
 * Tests the report's print and show functions against fake lp, lpstat, lpoptions and viewer
 * programs placed first on PATH, with a scripted interaction that records every dialog text. SetUp
 * writes the fake programs into a temporary bin directory, swaps in the scripted interaction and
 * creates a PDF whose name holds blanks, quotes, a semicolon and umlauts. TearDown puts the
 * previous interaction and PATH back. Each test stores commands in the registry and calls
 * PDFDateiDrucken, PDFDateiAnzeigen or PrintReport. It then reads the arguments the fake programs
 * logged and the messages shown.
 */
#include "report/RpReport.h"

#include "platform/Interaction.h"
#include "platform/Registry.h"
#include "support/TestUtil.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file handler; QDesktopServices calls the slot named "open" by name,
// which is why it needs Q_SLOTS and the moc include at the end of the file.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Records each URL in call order, so a test can compare the whole list with the one URL it
    // expects.
    void open(const QUrl& url) { urls.append(url); }
};

// Fake "lp", "lpstat" and viewer programs on a PATH of the test's own:
// each program writes its arguments, one a line, into <name>.args.
class RpShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Kept so TearDown can restore PATH, including after tests that replace PATH outright.
        m_oldPath = qgetenv("PATH");
        // The bin directory goes first so the fake programs win over any installed lp or lpstat.
        qputenv("PATH", (bin() + u':').toLocal8Bit() + m_oldPath);
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // Raw pointer to the interaction that the platform now owns; it stays valid until TearDown
        // swaps the previous one back.
        m_ui = scripted.get();
        m_previous = platform::setInteraction(std::move(scripted));
        // lp only logs its arguments; tests that need it to fail replace its script.
        programm(QStringLiteral("lp"));
        // Halle is the default destination, and the devices come in the order Buero_2, Halle,
        // which is the order the printer list test expects.
        ASSERT_TRUE(testutil::writeBytes(bin() + QStringLiteral("/lpstat"),
                                         "#!/bin/sh\n"
                                         "echo \"system default destination: Halle\"\n"
                                         "echo \"device for Buero_2: ipp://drucker.local/printers/Buero_2\"\n"
                                         "echo \"device for Halle: socket://10.0.0.9:9100\"\n"));
        QFile::setPermissions(bin() + QStringLiteral("/lpstat"), QFile::ReadOwner | QFile::ExeOwner);
        // `lpoptions -p NAME`: the printer's options on one line.
        ASSERT_TRUE(testutil::writeBytes(bin() + QStringLiteral("/lpoptions"),
                                         "#!/bin/sh\n"
                                         "case \"$2\" in\n"
                                         "Buero_2) echo \"copies=1 device-uri=ipp://drucker.local/printers/Buero_2 "
                                         "printer-make-and-model='Kyocera ECOSYS P2235dn' printer-state=3\" ;;\n"
                                         "Halle) printf '%s\\n' 'device-uri=socket://10.0.0.9:9100 "
                                         "printer-make-and-model=Zebra\\ ZD421 printer-type=4180' ;;\n"
                                         "esac\n"));
        QFile::setPermissions(bin() + QStringLiteral("/lpoptions"), QFile::ReadOwner | QFile::ExeOwner);
        // The name holds blanks, double quotes, a semicolon and non-ASCII letters, so a command
        // line built through a shell would split it or run parts of it.
        m_pdf = m_dir.filePath(QStringLiteral("Auftrag \"Müller\"; rm -rf x.pdf"));
        ASSERT_TRUE(testutil::writeBytes(m_pdf, "%PDF-1.4\n"));
    }
    void TearDown() override
    {
        // Restored before PATH, so one test's scripted answers and recorded dialogs do not reach
        // the next test.
        platform::setInteraction(std::move(m_previous));
        qputenv("PATH", m_oldPath);
    }

    QString bin() const { return m_dir.filePath(QStringLiteral("bin")); }
    // A program that records its arguments; its path.
    QString programm(const QString& name)
    {
        const QString datei = bin() + u'/' + name;
        const QString protokoll = m_dir.filePath(name + QStringLiteral(".args"));
        // The arguments go to a .tmp file first and are then moved into place, so the .args file
        // appears only when complete and argumente never reads a half-written log.
        const QByteArray skript = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + protokoll.toUtf8()
            + ".tmp' && mv '" + protokoll.toUtf8() + ".tmp' '" + protokoll.toUtf8() + "'\n";
        EXPECT_TRUE(testutil::writeBytes(datei, skript));
        // Owner read, write and execute; without the execute bit the fake program could not be
        // started.
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return datei;
    }
    // The arguments a program recorded, waiting at most ten seconds for it.
    QStringList argumente(const QString& name) const
    {
        const QString protokoll = m_dir.filePath(name + QStringLiteral(".args"));
        // A viewer may be started without being waited for, so the log is polled every 10 ms for
        // up to ten seconds.
        const QDeadlineTimer frist(10000);
        while (!QFileInfo::exists(protokoll) && !frist.hasExpired())
            QThread::msleep(10);
        QString text = QString::fromUtf8(testutil::readBytes(protokoll));
        // Each argument ends with a newline; dropping the last one keeps split from adding an
        // empty final entry, so "a\nb\n" gives {"a", "b"}.
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.split(u'\n');
    }
    // Only checks whether a log exists, so a test must remove an earlier log of the same program
    // before relying on this.
    bool aufgerufen(const QString& name) const { return QFileInfo::exists(m_dir.filePath(name + ".args")); }
    // Stores a command as a string value under the current user's registry key; an empty command
    // selects the default behaviour.
    static void befehlSetzen(const QString& name, const QString& befehl)
    {
        ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser,
                                                 QStringLiteral("Software\\Mirova"), name,
                                                 {platform::RegistryValue::Type::String, befehl, 0, {}}));
    }
    // Texts of every dialog the scripted interaction received, in order; the list is empty when
    // the code showed nothing.
    QStringList meldungen() const
    {
        QStringList texte;
        for (const platform::DialogRequest& r : m_ui->requests())
            texte << r.text;
        return texte;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QString m_pdf;
    platform::ScriptedInteraction* m_ui = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
};

TEST_F(RpShellTest, PrinterListComesFromLpstat)
{
    // The list follows the device lines of lpstat. The driver comes from printer-make-and-model in
    // lpoptions, the connection from the device line, and Standard from the default destination
    // line.
    const std::vector<TRpDrucker> drucker = SystemDrucker();
    ASSERT_EQ(drucker.size(), 2u);
    EXPECT_EQ(drucker[0].Name, QStringLiteral("Buero_2"));
    EXPECT_EQ(drucker[0].Treiber, QStringLiteral("Kyocera ECOSYS P2235dn"));
    EXPECT_EQ(drucker[0].Anschluss, QStringLiteral("ipp://drucker.local/printers/Buero_2"));
    EXPECT_FALSE(drucker[0].Standard);
    EXPECT_EQ(drucker[1].Name, QStringLiteral("Halle"));
    // Halle's lpoptions line puts a backslash before the blank in the model; the value comes back
    // as plain "Zebra ZD421".
    EXPECT_EQ(drucker[1].Treiber, QStringLiteral("Zebra ZD421"));
    EXPECT_EQ(drucker[1].Anschluss, QStringLiteral("socket://10.0.0.9:9100"));
    EXPECT_TRUE(drucker[1].Standard);
}

// Single and double quotes are removed, \' inside single quotes yields a quote, a backslash keeps
// a blank, and "leer=" yields an empty value.
TEST(CupsOptionen, OneValueOutOfTheOptionLine)
{
    const QString zeile = QStringLiteral("copies=1 a-b='x y' printer-make-and-model='HP \\'Laser\\' 4' "
                                         "info=\"Halle 2\" leer= weiter=Zebra\\ ZD");
    const struct {
        const char* name;
        const char* wert;
    } faelle[] = {
        {"copies", "1"}, {"a-b", "x y"}, {"printer-make-and-model", "HP 'Laser' 4"}, {"info", "Halle 2"},
        {"leer", ""},    {"weiter", "Zebra ZD"}, {"model", ""}, {"pies", ""},
    };
    // model and pies come back empty because a name matches only a whole option key, not the end
    // of printer-make-and-model or copies.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(CupsOptionWert(zeile, QString::fromLatin1(f.name)), QString::fromUtf8(f.wert));
    }
}

// Each value is exactly one argument, whatever quotes, blanks or ";" the
// file name holds; nothing goes through a shell.
TEST_F(RpShellTest, PrintCommandGetsOneArgumentPerValue)
{
    // A logging program whose path contains a blank, so the stored command must quote it to reach
    // one executable.
    const QString eigenes = programm(QStringLiteral("mein drucker"));
    const struct {
        const char* name;
        QString befehl;       // stored ".pdf.printto", "" for the default
        QString drucker;
        QString programm;
        QStringList erwartet;
    } faelle[] = {
        {"lp on a named printer", QString(), QStringLiteral("Buero_2"), QStringLiteral("lp"),
         {QStringLiteral("-d"), QStringLiteral("Buero_2"), m_pdf}},
        {"lp on the default printer", QString(), QString(), QStringLiteral("lp"), {m_pdf}},
        {"stored command with all four values",
         u'"' + eigenes + QStringLiteral("\" --drucker=%2 -f \"%1\" \"%3\" %4"), QStringLiteral("Buero_2"),
         QStringLiteral("mein drucker"),
         {QStringLiteral("--drucker=Buero_2"), QStringLiteral("-f"), m_pdf, QStringLiteral("Kyocera ECOSYS P2235dn"),
          QStringLiteral("ipp://drucker.local/printers/Buero_2")}},
        // The default printer fills the driver and the device URI as well.
        {"stored command on the default printer",
         u'"' + eigenes + QStringLiteral("\" --drucker=%2 -f \"%1\" \"%3\" %4"), QString(),
         QStringLiteral("mein drucker"),
         {QStringLiteral("--drucker="), QStringLiteral("-f"), m_pdf, QStringLiteral("Zebra ZD421"),
          QStringLiteral("socket://10.0.0.9:9100")}},
    };
    // In a stored command %1 is the file, %2 the printer name, %3 the driver and %4 the device
    // URI. For Buero_2 these give --drucker=Buero_2, the quoted file as one argument, then the
    // model and the ipp URI.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Set anew each round; the empty command of the first two cases selects lp.
        befehlSetzen(QStringLiteral(".pdf.printto"), f.befehl);
        // Removes the previous round's log, so argumente waits for this call's arguments instead
        // of reading old ones.
        QFile::remove(m_dir.filePath(f.programm + QStringLiteral(".args")));
        EXPECT_TRUE(PDFDateiDrucken(m_pdf, f.drucker));
        EXPECT_EQ(argumente(f.programm), f.erwartet);
    }
    // A successful print shows no dialog.
    EXPECT_EQ(meldungen(), QStringList());
}

TEST_F(RpShellTest, UnknownPrinterPrintsNothing)
{
    // Buero is not a printer in the lpstat list, only a prefix of Buero_2, so nothing runs and
    // false comes back.
    EXPECT_FALSE(PDFDateiDrucken(m_pdf, QStringLiteral("Buero")));
    // The lines are joined with CR LF: the heading, then the file, then the reason.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das Dokument wurde nicht gedruckt:\r\n") + m_pdf
                                       + QStringLiteral("\r\nUnbekannter Drucker: Buero")});
    EXPECT_FALSE(aufgerufen(QStringLiteral("lp")));
}

// The print waits for the print command: when it returns, the command has
// ended, and a command that fails or cannot be started is said with its
// reason instead of passing for a print.
TEST_F(RpShellTest, APrintThatFailsIsSaid)
{
    const QString kopf = QStringLiteral("Das Dokument wurde nicht gedruckt:\r\n") + m_pdf + QStringLiteral("\r\n");
    const struct {
        const char* name;
        QByteArray lp;      // the script of "lp", empty for none on the path
        bool gedruckt;
        QString meldung;
    } faelle[] = {
        {"the spooler takes the file after a while",
         "#!/bin/sh\n/bin/sleep 0.3\necho \"request id is Halle-7 (1 file(s))\"\n: > \"$0.fertig\"\n", true, QString()},
        {"no default destination",
         "#!/bin/sh\necho \"lp: Error - No default destination.\" >&2\nexit 1\n", false,
         kopf + QStringLiteral("Der Druckbefehl \"lp\" endete mit dem Status 1.\r\nlp: Error - No default destination.")},
        {"no lp at all", QByteArray(), false,
         kopf + QStringLiteral("Programm lp kann nicht gestartet werden: Das Programm wurde nicht gefunden.")},
    };
    // Only the test's own programs on the path; the file shows in a viewer
    // of its own when it cannot be printed.
    qputenv("PATH", bin().toLocal8Bit());
    // Collects what the program's own viewer is asked to show; the callback returns true as if
    // showing had worked.
    QStringList gezeigt;
    SetEigenePdfAnzeige([&](const QString& datei) {
        gezeigt << datei;
        return true;
    });
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString lp = bin() + QStringLiteral("/lp");
        // Each round starts without lp and without its done marker, so a missing lp is really
        // missing from the only PATH entry.
        QFile::remove(lp);
        QFile::remove(lp + QStringLiteral(".fertig"));
        // An empty script leaves lp absent, which is the "no lp at all" case.
        if (!f.lp.isEmpty()) {
            ASSERT_TRUE(testutil::writeBytes(lp, f.lp));
            QFile::setPermissions(lp, QFile::ReadOwner | QFile::ExeOwner);
        }
        // Only messages added in this round are compared; dialogs from earlier rounds stay in the
        // record.
        const qsizetype vorher = meldungen().size();
        gezeigt.clear();
        EXPECT_EQ(PDFDateiDrucken(m_pdf, QString()), f.gedruckt);
        // Several new messages would be joined with |, so an extra message makes the comparison
        // fail.
        EXPECT_EQ(meldungen().mid(vorher).join(u'|').toStdString(), f.meldung.toStdString());
        // The first script creates the marker only after sleeping 0.3 s; finding it right after
        // the call shows the call waited for lp to end.
        EXPECT_EQ(QFileInfo::exists(lp + QStringLiteral(".fertig")), f.gedruckt);
        // A command that could not start leaves the file to be shown.
        EXPECT_EQ(gezeigt, f.lp.isEmpty() ? QStringList{m_pdf} : QStringList());
    }
    // Removes the viewer callback, whose captured list ends with this test.
    SetEigenePdfAnzeige({});
}

// "Monitor" shows the file in the configured viewer, and so does the
// report's print call; without a viewer the desktop opens it.
TEST_F(RpShellTest, MonitorShowsTheFile)
{
    const QString leser = programm(QStringLiteral("leser"));
    // The stored viewer command is split like a command line, so its two options and the file come
    // out as three arguments.
    befehlSetzen(QStringLiteral(".PDF.open"), u'"' + leser + QStringLiteral("\" --seite 1 \"%1\""));
    EXPECT_TRUE(PDFDateiDrucken(m_pdf, QStringLiteral("Monitor")));
    EXPECT_EQ(argumente(QStringLiteral("leser")), (QStringList{QStringLiteral("--seite"), QStringLiteral("1"), m_pdf}));

    QFile::remove(m_dir.filePath(QStringLiteral("leser.args")));
    TRpReport report;
    report.FileName = m_pdf;
    // The report's print call with "Monitor" reaches the same viewer.
    report.PrintReport(QStringLiteral("Monitor"));
    EXPECT_EQ(argumente(QStringLiteral("leser")), (QStringList{QStringLiteral("--seite"), QStringLiteral("1"), m_pdf}));
    EXPECT_FALSE(aufgerufen(QStringLiteral("lp")));

    // Clearing the lowercase name must also drop the viewer stored under ".PDF.open" for the
    // desktop to be reached here, so the test expects value names to match regardless of case.
    befehlSetzen(QStringLiteral(".pdf.open"), QString());
    UrlRecorder recorder;
    // Qt routes file URLs to recorder.open instead of the real desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    EXPECT_TRUE(PDFDateiAnzeigen(m_pdf));
    // Unset before recorder goes out of scope, so Qt keeps no handler pointing at a destroyed
    // object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(m_pdf)});
    EXPECT_EQ(meldungen(), QStringList());
}

TEST_F(RpShellTest, FailedOpenSaysOpenError)
{
    const QString fehlt = m_dir.filePath(QStringLiteral("fehlt.pdf"));
    // The file does not exist, which produces the first Error 2 message.
    EXPECT_FALSE(PDFDateiAnzeigen(fehlt));
    // A viewer path that does not exist produces the second.
    befehlSetzen(QStringLiteral(".pdf.open"), m_dir.filePath(QStringLiteral("kein/leser")) + QStringLiteral(" %1"));
    EXPECT_FALSE(PDFDateiAnzeigen(m_pdf));
    const QStringList texte = meldungen();
    ASSERT_EQ(texte.size(), 2);
    // The text between the prefix and the path is not fixed here, so only the start and the end
    // are checked.
    EXPECT_TRUE(texte[0].startsWith(QStringLiteral("OPEN ERROR: Error 2 "))) << texte[0].toStdString();
    EXPECT_TRUE(texte[0].endsWith(QStringLiteral("\r\n") + fehlt)) << texte[0].toStdString();
    EXPECT_TRUE(texte[1].startsWith(QStringLiteral("OPEN ERROR: Error 2 "))) << texte[1].toStdString();
    EXPECT_TRUE(texte[1].endsWith(QStringLiteral("\r\n") + m_pdf)) << texte[1].toStdString();
}

// Without a viewer set, without the program's own viewer (a batch run)
// and without any desktop program to open files, the user is told so in
// German; Qt's English note stays off standard error.
TEST_F(RpShellTest, NoDesktopProgramIsSaidInGerman)
{
    // frisch lives until the end of the test, so both the call and the QtMeldungen check run while
    // it exists.
    testutil::OhneDesktopStarter frisch;
    EXPECT_FALSE(PDFDateiAnzeigen(m_pdf));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("OPEN ERROR: Error 31 Kein Programm für ") + QFileInfo(m_pdf).fileName()
                                       + QStringLiteral(" zugeordnet. Auf diesem Rechner ist kein Programm zum Öffnen "
                                                        "von Dateien eingerichtet (xdg-open fehlt).\r\n")
                                       + m_pdf});
    EXPECT_EQ(testutil::OhneDesktopStarter::QtMeldungen(), QStringList());
}

// "Ausgabe in Datei" prints nothing: the file is the output, and the user
// is told where it is.
TEST_F(RpShellTest, OutputToFileKeepsTheFile)
{
    // This name is not a printer: the call succeeds and only tells the user the file's path.
    EXPECT_TRUE(PDFDateiDrucken(m_pdf, QStringLiteral("Ausgabe in Datei")));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Ausgabe in Datei:\r\n") + m_pdf});
    EXPECT_FALSE(aufgerufen(QStringLiteral("lp")));
}

// A failed print command falls back to showing the file.
TEST_F(RpShellTest, PrintCommandThatCannotStartShowsTheFile)
{
    const QString leser = programm(QStringLiteral("leser"));
    // The viewer command has no %1, yet the file still reaches the viewer as its only argument.
    befehlSetzen(QStringLiteral(".pdf.open"), leser);
    // A print command whose program does not exist cannot start; the call returns false and shows
    // the file instead.
    befehlSetzen(QStringLiteral(".pdf.printto"), m_dir.filePath(QStringLiteral("kein/drucker")) + QStringLiteral(" %1"));
    EXPECT_FALSE(PDFDateiDrucken(m_pdf, QString()));
    EXPECT_EQ(argumente(QStringLiteral("leser")), QStringList{m_pdf});
}

} // namespace

#include "RpShellTest.moc"
