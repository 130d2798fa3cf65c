// The batch mode end to end: the real program on a home folder of its own.
#include "Allgemeines/FileLock.h"
#include "support/DbTestServer.h"
#include "app/StapelTestDaten.h"
#include "app/Globals.h"
#include "platform/Win1252.h"
#include "support/PdfTools.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A run that takes longer has hung.
constexpr int kZeitlimitMs = 60000;

// Fixture for tests that run the real program as a child process in batch mode. Each test gets a
// fresh SQLite test database with its own home folder, which holds a copy of the demo INI, two
// orders and a delivery file. The tests then read back the exit status, stderr, the log, the stock
// table and the written PDFs.
class Stapelbetrieb : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner(), true);
        // The trailing slash lets every later path be built as home plus a bare file name, such as
        // home + "fehlt.KVH".
        home = m_db->home() + QLatin1Char('/');
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/ZORBEL.INI"),
                                home + QStringLiteral("ZORBEL.INI")));
        // The home folder is set in this process only while the test files are written, and
        // ResetGlobals clears it again afterwards; the program under test learns its home only
        // through the /HOME= argument.
        Globals().HomeVerzeichnis = home;
        // Auftrag.KVH holds two KVH0612 rows, 4 pieces of 2.4 m and 2 of 1.5 m, so the pieces need
        // 4*2400 + 2*1500 = 12600 mm in all, the bound the first test checks. Fremd.KVH uses
        // KVH0616, which one case of KeysLogFileEndAndUnknownMaterials expects to be missing from
        // the master data.
        ASSERT_TRUE(stapeltest::AuftragSchreiben(home, QStringLiteral("Auftrag.KVH"),
                                                 {{"4", "2,4", "KVH0612"}, {"2", "1,5", "KVH0612"}},
                                                 QStringLiteral("Zimmerei Test")));
        ASSERT_TRUE(stapeltest::AuftragSchreiben(home, QStringLiteral("Fremd.KVH"), {{"1", "2", "KVH0616"}}));
        stapeltest::LieferungSchreiben(home + QStringLiteral("Lieferung.xlsx"));
        ResetGlobals();
    }
    void TearDown() override { m_db.reset(); }

    // Result of one run: status stays -1 if the run hung or did not exit normally. fehlerAusgabe
    // is stderr, whose last line carries the program's closing message.
    struct Lauf {
        int status = -1;
        QString fehlerAusgabe;
    };

    // Writes the command file into home, then starts the program on it and returns the running
    // process. The caller must pass it to warten, which is what waits for the end and kills a hung
    // run.
    std::unique_ptr<QProcess> starten(const QString& befehlsDatei, const QByteArray& befehle, bool ohneAnzeige = false,
                                      const QStringList& weitere = {})
    {
        EXPECT_TRUE(testutil::writeBytes(home + befehlsDatei, befehle));
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without a screen, every display variable is removed so the program finds no display;
        // otherwise the offscreen platform stands in for a screen.
        if (ohneAnzeige) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(QUORVA_PROGRAMM));
        // /BATCH gets the file name relative to home. Extra arguments such as /OPEN= are appended
        // after the two fixed ones.
        p->setArguments(QStringList{QStringLiteral("/HOME=") + home, QStringLiteral("/BATCH=") + befehlsDatei} + weitere);
        p->start();
        EXPECT_TRUE(p->waitForStarted(kZeitlimitMs));
        return p;
    }
    static Lauf warten(QProcess& p)
    {
        Lauf l;
        // On timeout the process is killed and reaped, and l keeps status -1 with empty output.
        if (!p.waitForFinished(kZeitlimitMs)) {
            p.kill();
            p.waitForFinished(kZeitlimitMs);
            ADD_FAILURE() << "the batch run did not end";
            return l;
        }
        // The exit code is only meaningful after a normal exit; a crash is reported as -1, just
        // like a hang.
        l.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        l.fehlerAusgabe = QString::fromUtf8(p.readAllStandardError());
        return l;
    }
    Lauf lauf(const QByteArray& befehle, bool ohneAnzeige = false, const QStringList& weitere = {})
    {
        // Single runs all reuse befehle.txt. The lock test calls starten with its own file names
        // so that two concurrent runs do not overwrite each other's commands.
        auto p = starten(QStringLiteral("befehle.txt"), befehle, ohneAnzeige, weitere);
        return warten(*p);
    }
    // "QUORVA.LOG" without the date prefixes; every line must have one.
    QStringList log(const QString& name = QStringLiteral("QUORVA.LOG")) const
    {
        // The prefix is a day, month and four-digit year, an optional time, then two spaces. A
        // line without it fails the expectation, and since capturedLength is then 0 it is kept
        // whole.
        static const QRegularExpression datum(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?  "));
        QStringList zeilen;
        // The log is read as Windows-1252 and split on CRLF; empty lines are dropped.
        const QString text = platform::fromWin1252(testutil::readBytes(home + name));
        for (const QString& z : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = datum.match(z);
            EXPECT_TRUE(m.hasMatch()) << z.toStdString();
            zeilen << z.mid(m.capturedLength());
        }
        return zeilen;
    }
    // Stock of KVH0612 for one bar length given in metres, read from the table Laengen; -1 when no
    // row exists for that length.
    int bestand(double meter) const
    {
        auto c = m_db->verbinden();
        QSqlQuery q = c->Ausfuehren(
            QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612' AND \"Laenge\" = ?"),
            {meter});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The closing message is the last line of stderr once trailing whitespace is trimmed.
    static QString letzteZeile(const QString& text) { return text.trimmed().split(u'\n').last(); }
    QStringList pdfDateien() const
    {
        // Only PDFs directly in home are listed, sorted by name so that they can be compared
        // against a fixed list.
        return QDir(home).entryList({QStringLiteral("*.PDF")}, QDir::Files, QDir::Name);
    }

    QString home;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
};

TEST_F(Stapelbetrieb, OpensOptimizesWritesTheDocumentsPostsAndSaves)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    const int vorher5 = bestand(5), vorher6 = bestand(6);
    // \xD6 is Ö in Windows-1252. The literal is split after it so that the following "FF" is not
    // read as more hex digits of the escape. This gives nine command lines, the count the closing
    // message must report.
    const Lauf l = lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\n"
                        "PDF SCHNITTPLAN\r\nPDF SCHNITTLISTE\r\nPDF MENGENLISTE\r\nVERBUCHEN\r\nSPEICHERN\r\n");
    EXPECT_EQ(l.status, 0) << l.fehlerAusgabe.toStdString();
    EXPECT_EQ(letzteZeile(l.fehlerAusgabe), QString::fromUtf8("Automatischer Ablauf beendet: alle 9 Zeilen ausgeführt (Status 0)"));
    const QStringList zeilen = log();
    EXPECT_EQ(stapeltest::EigeneLogZeilen(zeilen), QStringList{datei + ":   OPTIMIERUNG OK"});
    EXPECT_EQ(zeilen.mid(0, 3), stapeltest::LogKopf());
    // The second-to-last log line is the save; the last is the same closing message as on stderr.
    EXPECT_EQ(zeilen.value(zeilen.size() - 2), QStringLiteral("SPEICHERN ... [OK]"));
    EXPECT_EQ(zeilen.last(), letzteZeile(l.fehlerAusgabe));

    // The saved order holds its plans and the posting.
    const QString gespeichert = platform::fromWin1252(testutil::readBytes(datei));
    EXPECT_TRUE(gespeichert.contains(QStringLiteral("Verbucht=J\r\n"))) << gespeichert.toStdString();
    // Plan lines are searched only after the "Optimierung:" header, so earlier parts of the file
    // cannot match.
    const qsizetype optimierung = gespeichert.indexOf(QStringLiteral("\r\nOptimierung:\r\n"));
    ASSERT_GE(optimierung, 0) << gespeichert.toStdString();
    // One line per plan: bars, material, remnant, bar length, ...
    int stangen5 = 0, stangen6 = 0;
    // Group 1 is the number of bars of a plan and group 2 its bar length in mm. Any length other
    // than 5000 is counted as 6000.
    static const QRegularExpression planZeile(QStringLiteral("^(\\d+)\\|KVH0612\\|\\d+\\|(\\d+)\\|"),
                                              QRegularExpression::MultilineOption);
    for (auto it = planZeile.globalMatch(gespeichert, optimierung); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(2) == QLatin1String("5000") ? stangen5 : stangen6) += m.captured(1).toInt();
    }
    // The bars used must cover the pieces. For example, three 5 m bars give 15000 ≥ 12600.
    EXPECT_GE(stangen5 * 5000 + stangen6 * 6000, 4 * 2400 + 2 * 1500);
    // Stock drops by the bars used for each length but never below zero.
    EXPECT_EQ(bestand(5), std::max(0, vorher5 - stangen5));
    EXPECT_EQ(bestand(6), std::max(0, vorher6 - stangen6));

    // The four documents, checked by independent readers.
    EXPECT_EQ(pdfDateien(), (QStringList{"Auftrag_Mengenliste.PDF", "Auftrag_Schnittliste.PDF",
                                         "Auftrag_Schnittplan.PDF", "Auftrag_Statistik.PDF"}));
    // Each document must pass qpdf and must show its own title and the customer in the extracted
    // text. The pages are joined with form feeds so that the whole document can be searched at
    // once.
    for (const char* titel : {"Mengenliste", "Schnittliste", "Schnittplan", "Statistik"}) {
        SCOPED_TRACE(titel);
        const QString pdf = home + QStringLiteral("Auftrag_") + QString::fromUtf8(titel) + QStringLiteral(".PDF");
        QString ausgabe;
        EXPECT_TRUE(rptest::QpdfCheck(pdf, &ausgabe)) << ausgabe.toStdString();
        const QString text = rptest::PdfPageTexts(pdf).join(u'\f');
        EXPECT_TRUE(text.contains(QString::fromUtf8(titel))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Zimmerei Test"))) << text.toStdString();
    }
}

// The documents of a run go into the PDF folder of the settings.
TEST_F(Stapelbetrieb, DocumentsGoIntoTheConfiguredPdfFolder)
{
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("pdf")));
    QByteArray ini = testutil::readBytes(home + QStringLiteral("ZORBEL.INI"));
    // The INI is expected to have an empty PDFPfad line. It is replaced by the pdf subfolder,
    // encoded in Windows-1252 as the INI file is.
    ASSERT_TRUE(ini.contains("\r\nPDFPfad=\r\n"));
    ini.replace("\r\nPDFPfad=\r\n", "\r\nPDFPfad=" + platform::toWin1252(home + QStringLiteral("pdf")) + "\r\n");
    ASSERT_TRUE(testutil::writeBytes(home + QStringLiteral("ZORBEL.INI"), ini));
    const Lauf l = lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\n"
                        "PDF SCHNITTPLAN\r\nPDF SCHNITTLISTE\r\nPDF MENGENLISTE\r\n");
    EXPECT_EQ(l.status, 0) << l.fehlerAusgabe.toStdString();
    EXPECT_EQ(QDir(home + QStringLiteral("pdf")).entryList({QStringLiteral("*.PDF")}, QDir::Files, QDir::Name),
              (QStringList{"Auftrag_Mengenliste.PDF", "Auftrag_Schnittliste.PDF", "Auftrag_Schnittplan.PDF",
                           "Auftrag_Statistik.PDF"}));
    // Nothing may land in home itself once a PDF folder is configured.
    EXPECT_EQ(pdfDateien(), QStringList());
}

TEST_F(Stapelbetrieb, AMissingOrderStopsTheRunWithStatusOne)
{
    const QByteArray vorher = testutil::readBytes(home + QStringLiteral("Auftrag.KVH"));
    const Lauf l = lauf("\xD6" "FFNEN=fehlt.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\nSPEICHERN\r\n");
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(letzteZeile(l.fehlerAusgabe),
              QString::fromUtf8("Automatischer Ablauf abgebrochen in Zeile 1: ÖFFNEN=fehlt.KVH (Status 1)"));
    const QStringList zeilen = log();
    ASSERT_FALSE(zeilen.isEmpty());
    EXPECT_EQ(stapeltest::EigeneLogZeilen(zeilen).value(0), "Fehler: Datei ist nicht vorhanden:" + home + "fehlt.KVH");
    EXPECT_TRUE(zeilen.contains(QString::fromUtf8("ÖFFNEN=fehlt.KVH ... [FEHLER]")));
    EXPECT_FALSE(zeilen.contains(QStringLiteral("OPTIMIEREN ... [OK]")));
    EXPECT_TRUE(pdfDateien().isEmpty());
    // Opening a missing order must not create it, and the other order on disk stays byte for byte
    // unchanged.
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("fehlt.KVH")));
    EXPECT_EQ(testutil::readBytes(home + QStringLiteral("Auftrag.KVH")), vorher);
}

TEST_F(Stapelbetrieb, KeysLogFileEndAndUnknownMaterials)
{
    struct Case {
        QByteArray befehle;
        int status;
        QStringList log;            // lines before the closing message
        bool logDatei;
    };
    // Each case gives the commands, the expected exit status, the program's own log lines, and
    // whether a log file may exist at all.
    const Case cases[] = {
        // "öffnen" is "ÖFFNEN"; "OEFFNEN" is no key, so nothing is open to optimize.
        {"MATERIALDATEN=Lieferung.xlsx\r\n\xF6" "ffnen=Auftrag.KVH\r\nOPTIMIEREN\r\n", 0,
         {home + "Auftrag.KVH:   OPTIMIERUNG OK"}, true},
        {"MATERIALDATEN=Lieferung.xlsx\r\nOEFFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\n", 1,
         {QString::fromUtf8("FEHLER: Dateiauswahl im automatischen Ablauf nicht möglich: Auftrag speichern"),
          ":   Fehler in der Optimierung"},
         true},
        {"MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Fremd.KVH\r\nOPTIMIEREN\r\nMELDUNG=nie\r\n", 1,
         {"FEHLER: Material KVH0616 nicht in den Stammdaten vorhanden!", home + "Fremd.KVH:   Fehler in der Optimierung"},
         true},
        // "LOGFILE=N" first: no log; later the key does nothing.
        {"LOGFILE=N\r\nMELDUNG=eins\r\n", 0, {}, false},
        {"MELDUNG=eins\r\nLOGFILE=N\r\nMELDUNG=zwei\r\n", 0, {"MELDUNG: eins", "MELDUNG: zwei"}, true},
        // "ENDE" closes the window, the later lines still run.
        {"\xD6" "FFNEN=Auftrag.KVH\r\nENDE\r\nMELDUNG=danach\r\n", 0, {"MELDUNG: danach"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.befehle.toStdString());
        // The log is removed before each case, so its existence afterwards shows what this run
        // did.
        QFile::remove(home + QStringLiteral("QUORVA.LOG"));
        const Lauf l = lauf(c.befehle);
        EXPECT_EQ(l.status, c.status) << l.fehlerAusgabe.toStdString();
        EXPECT_EQ(QFile::exists(home + QStringLiteral("QUORVA.LOG")), c.logDatei);
        QStringList zeilen = log();
        const qsizetype schluss =
            zeilen.indexOf(QStringLiteral("In der automatischen Optimierung ist ein Fehler aufgetreten."));
        // The error closing line appears exactly when the run ends with a nonzero status.
        EXPECT_EQ(schluss >= 0, c.status != 0);
        EXPECT_EQ(stapeltest::EigeneLogZeilen(zeilen), c.log);
    }
}

TEST_F(Stapelbetrieb, RunsWaitForTheLockAndDoNotMixTheirLogLines)
{
    TLockFile sperre;
    // The test itself holds PDF.LOCK, so both runs started below must wait for it.
    ASSERT_EQ(OpenLockFile(home + QStringLiteral("PDF.LOCK"), sperre, false), 0);
    const auto befehle = [](char wer) {
        QByteArray b;
        for (int i = 1; i <= 5; ++i)
            b += QByteArray("MELDUNG=") + wer + QByteArray::number(i) + "\r\n";
        return b;
    };
    auto a = starten(QStringLiteral("a.txt"), befehle('A'));
    auto b = starten(QStringLiteral("b.txt"), befehle('B'));
    // Both wait while the lock is held here.
    EXPECT_FALSE(a->waitForFinished(1500));
    EXPECT_EQ(b->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("QUORVA.LOG")));
    // Releasing the lock lets the runs go one after the other.
    sperre.Close();
    EXPECT_EQ(warten(*a).status, 0);
    EXPECT_EQ(warten(*b).status, 0);

    // Each run's lines stand together, its header first.
    const auto lauflog = [](char wer) {
        QStringList z = stapeltest::LogKopf();
        for (int i = 1; i <= 5; ++i) {
            const QString nr = QString(QChar(wer)) + QString::number(i);
            z << "MELDUNG=" + nr + " ..." << "MELDUNG: " + nr << "MELDUNG=" + nr + " ... [OK]";
        }
        z << QString::fromUtf8("Automatischer Ablauf beendet: alle 5 Zeilen ausgeführt (Status 0)");
        return z;
    };
    const QStringList zeilen = log();
    // 38 lines are two runs of 19 each: 3 header lines, 3 lines for each of the 5 messages, and 1
    // closing line.
    ASSERT_EQ(zeilen.size(), 38) << zeilen.join(u'\n').toStdString();
    const bool aZuerst = zeilen.value(4) == QStringLiteral("MELDUNG: A1");
    EXPECT_EQ(zeilen.mid(0, 19), lauflog(aZuerst ? 'A' : 'B'));
    EXPECT_EQ(zeilen.mid(19), lauflog(aZuerst ? 'B' : 'A'));
}

TEST_F(Stapelbetrieb, WithoutAScreenMessagesAreLoggedAndAnsweredOk)
{
    // A message of the start itself (the order of "/OPEN" is missing) waits for nobody either.
    const Lauf l = lauf("MELDUNG=Bitte Holz nachbestellen\r\nMELDUNG=Fertig\r\n", true, {QStringLiteral("/OPEN=fehlt.KVH")});
    EXPECT_EQ(l.status, 0) << l.fehlerAusgabe.toStdString();
    EXPECT_TRUE(l.fehlerAusgabe.contains(home + QStringLiteral("fehlt.KVH nicht gefunden!"))) << l.fehlerAusgabe.toStdString();
    EXPECT_EQ(stapeltest::EigeneLogZeilen(log()), (QStringList{"MELDUNG: Bitte Holz nachbestellen", "MELDUNG: Fertig"}));
    EXPECT_EQ(letzteZeile(l.fehlerAusgabe), QString::fromUtf8("Automatischer Ablauf beendet: alle 2 Zeilen ausgeführt (Status 0)"));
}

// An order whose name and customer Windows-1252 cannot hold: its documents
// print them as typed, and the log names the file in its stored form.
TEST_F(Stapelbetrieb, NamesOutsideWindows1252ReachTheDocumentsAndTheLog)
{
    // Ł, ź and ř lie outside Windows-1252. The order name and the customer test that text reaches
    // the PDF unchanged.
    ASSERT_TRUE(stapeltest::AuftragSchreiben(home, QStringLiteral("Łódź.KVH"), {{"4", "2,4", "KVH0612"}},
                                             QStringLiteral("Dvořák")));
    // A command file in UTF-8.
    const Lauf l = lauf(QStringLiteral("MATERIALDATEN=Lieferung.xlsx\r\nÖFFNEN=Łódź.KVH\r\nOPTIMIEREN\r\n"
                                       "PDF STATISTIK\r\n")
                            .toUtf8());
    EXPECT_EQ(l.status, 0) << l.fehlerAusgabe.toStdString();
    // The log holds file names in their stored form, so the expected lines are converted the same
    // way. The PDF name is built from the name as typed.
    const QString name = platform::toStoredText(QStringLiteral("Łódź.KVH"));
    const QStringList zeilen = log();
    EXPECT_TRUE(zeilen.contains(QStringLiteral("ÖFFNEN=") + name + QStringLiteral(" ... [OK]")))
        << zeilen.join(u'\n').toStdString();
    EXPECT_EQ(stapeltest::EigeneLogZeilen(zeilen),
              QStringList{platform::toStoredText(home + QStringLiteral("Łódź.KVH:")) + QStringLiteral("   OPTIMIERUNG OK")});
    const QString pdf = home + QStringLiteral("Łódź_Statistik.PDF");
    QString ausgabe;
    EXPECT_TRUE(rptest::QpdfCheck(pdf, &ausgabe)) << ausgabe.toStdString();
    const QString text = rptest::PdfPageTexts(pdf).join(u'\f');
    EXPECT_TRUE(text.contains(QStringLiteral("Dvořák"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Łódź"))) << text.toStdString();
}

} // namespace
