#include "app/AutomatischerAblauf.h"

#include "Allgemeines/FileLock.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/LogFileUnit.h"
#include "Allgemeines/MyGridModel.h"
#include "DbTestServer.h"
#include "StapelTestDaten.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/CrashHandler.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

using platform::DialogKind;

namespace {

TEST(StapelBefehle, LinesKeysAndValues)
{
    struct Case {
        QByteArray text;
        QList<TStapelBefehl> want;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {{"", "", ""}}},
        {"OPTIMIEREN\r\nSPEICHERN", {{"OPTIMIEREN", "OPTIMIEREN", ""}, {"SPEICHERN", "SPEICHERN", ""}}},
        // LF and CR end lines too; the last break adds no line.
        {"a=1\nb=2\rc=3\n", {{"a=1", "A", "1"}, {"b=2", "B", "2"}, {"c=3", "C", "3"}}},
        // The value is the rest of the line, "=" and blanks included.
        {"Meldung=x = y\r\nLieferant=\r\n", {{"Meldung=x = y", "MELDUNG", "x = y"}, {"Lieferant=", "LIEFERANT", ""}}},
        // Windows-1252 upper case: "ö" becomes "Ö", "ß" stays, "ÿ" becomes "Ÿ".
        {"\xF6" "ffnen=a.KVH\r\noeffnen=b.KVH\r\nma\xDF\xFF=1",
         {{QString::fromUtf8("öffnen=a.KVH"), QString::fromUtf8("ÖFFNEN"), "a.KVH"},
          {"oeffnen=b.KVH", "OEFFNEN", "b.KVH"},
          {QString::fromUtf8("maßÿ=1"), QString::fromUtf8("MAßŸ"), "1"}}},
        // A file saved as UTF-8 with its mark keeps its first key.
        {"\xEF\xBB\xBF" "\xC3\xB6" "ffnen=a.KVH\r\nLIEFERANT=M\xC3\xBCller",
         {{QString::fromUtf8("öffnen=a.KVH"), QString::fromUtf8("ÖFFNEN"), "a.KVH"},
          {QString::fromUtf8("LIEFERANT=Müller"), "LIEFERANT", QString::fromUtf8("Müller")}}},
        // Saved as UTF-8 without the mark: "ÖFFNEN" was read as "Ã–FFNEN",
        // a key no command matches, and the line was skipped.
        {"\xC3\x96" "FFNEN=a.KVH\r\nLIEFERANT=M\xC3\xBCller",
         {{QString::fromUtf8("ÖFFNEN=a.KVH"), QString::fromUtf8("ÖFFNEN"), "a.KVH"},
          {QString::fromUtf8("LIEFERANT=Müller"), "LIEFERANT", QString::fromUtf8("Müller")}}},
        // Windows-1252 bytes that happen to contain no valid UTF-8 stay Windows-1252.
        {"LIEFERANT=M\xFCller \xC3",
         {{QString::fromUtf8("LIEFERANT=Müller Ã"), "LIEFERANT", QString::fromUtf8("Müller Ã")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StapelBefehleLesen(c.text), c.want);
    }
}

// The log as lines without their date prefix; every line must have one.
QStringList logZeilen(const QString& datei)
{
    return stapeltest::LogZeilen(datei);
}

const QStringList kKopf = stapeltest::LogKopf();

QStringList eigeneZeilen(const QStringList& log)
{
    return stapeltest::EigeneLogZeilen(log);
}

class Ablauf : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_altesVerzeichnis = QDir::currentPath();
        auto skript = std::make_unique<platform::ScriptedInteraction>();
        m_bildschirm = skript.get();
        m_alteInteraktion = platform::setInteraction(std::move(skript));
        EinstellungenFuerStammdatenAnmelden();
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
        Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);
        m_mindestRest = Einstellungen().Text(QStringLiteral("MindestRestlaenge"));
        Einstellungen().SetWert(QStringLiteral("MindestRestlaenge"), 0.1);

        m_db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner());
        m_conn = m_db->verbinden();
        home = m_db->home() + QLatin1Char('/');
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = home;
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\") VALUES ('KVH0612', 'KVH')");
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES ('KVH0612', 5, 10)");
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES ('KVH0612', 6, 10)");
        ASSERT_TRUE(StammdatenOeffnen());
        Globals().Auftrag = std::make_shared<TAuftragDokument>();

        auftrag(QStringLiteral("Auftrag.KVH"), {{"4", "2,4", "KVH0612"}});
        stapeltest::LieferungSchreiben(home + QStringLiteral("Lieferung.xlsx"));

        hooks.AusgabeEinstellen = [this] { aufrufe << "Ausgabe"; };
        hooks.DateiListeZuruecksetzen = [this] { aufrufe << "Liste"; };
        const auto dokument = [this](const char* name) {
            return [this, name] {
                aufrufe << QString::fromUtf8(name) + QLatin1Char(' ') + ExtractFileName(Globals().AuftragsDatei);
                return dokumentOk;
            };
        };
        hooks.PdfStatistik = dokument("Statistik");
        hooks.PdfSchnittplan = dokument("Schnittplan");
        hooks.PdfSchnittliste = dokument("Schnittliste");
        hooks.PdfMengenliste = dokument("Mengenliste");
        hooks.FensterPosition = [] { return QPoint(100, 20); };
        hooks.HauptfensterSchliessen = [this] { aufrufe << "Schliessen"; };
        hooks.Sanduhr = [this](bool an) { sanduhr = an; };
        hooks.Statuszeile = [this](const QString& text) { status << text; };
    }
    void TearDown() override
    {
        DataModule1Freigeben();
        m_conn.reset();
        m_db.reset();
        CloseLogFile();
        platform::setCrashBatchLog(QString());
        platform::setUnattendedRun(false);
        Einstellungen().SetText(QStringLiteral("MindestRestlaenge"), m_mindestRest);
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
        Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);
        SetStammdatenEinstellungen(nullptr);
        platform::setInteraction(std::move(m_alteInteraktion));
        QDir::setCurrent(m_altesVerzeichnis);
        ResetGlobals();
    }
    void sql(const char* text) { m_conn->Ausfuehren(QString::fromUtf8(text)); }
    int bestand(double meter)
    {
        QSqlQuery q = m_conn->Ausfuehren(
            QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612' AND \"Laenge\" = ?"),
            {meter});
        return q.next() ? q.value(0).toInt() : -1;
    }
    void auftrag(const QString& name, const QList<QStringList>& zeilen)
    {
        ASSERT_TRUE(stapeltest::AuftragSchreiben(home, name, zeilen));
    }
    bool lauf(const QByteArray& befehle)
    {
        EXPECT_TRUE(testutil::writeBytes(home + QStringLiteral("befehle.txt"), befehle));
        aufrufe.clear();
        status.clear();
        return AutomatischerAblauf(QStringLiteral("befehle.txt"), hooks);
    }
    QStringList log() const { return logZeilen(home + QStringLiteral("QUORVA.LOG")); }
    QStringList hinweise() const
    {
        QStringList texte;
        for (const platform::DialogRequest& r : m_bildschirm->requests())
            if (r.kind == DialogKind::Hint)
                texte << r.name + QLatin1Char(' ') + r.items.join(u',');
        return texte;
    }

    QString home;
    TStapelHooks hooks;
    QStringList aufrufe;
    QStringList status;
    bool dokumentOk = true;
    bool sanduhr = false;
    platform::ScriptedInteraction* m_bildschirm = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    QString m_altesVerzeichnis;
    QString m_mindestRest;
};

TEST_F(Ablauf, HappyPathOptimizesWritesPostsAndSaves)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    EXPECT_TRUE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xF6" "ffnen=Auftrag.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\n"
                     "PDF SCHNITTPLAN\r\nPDF SCHNITTLISTE\r\nPDF MENGENLISTE\r\nVERBUCHEN\r\nSPEICHERN\r\n"
                     "AUFTRAGSNUMMER=17\r\nUNBEKANNT=1\r\n"));
    EXPECT_EQ(aufrufe, (QStringList{"Ausgabe", "Liste", "Statistik Auftrag.KVH", "Schnittplan Auftrag.KVH",
                                    "Schnittliste Auftrag.KVH", "Mengenliste Auftrag.KVH", "Schliessen"}));
    EXPECT_EQ(eigeneZeilen(log()), QStringList{datei + ":   OPTIMIERUNG OK"});
    // The header first, then each command as it starts and ends, the closing line last.
    QStringList ganz = kKopf;
    for (const char* befehl : {"MATERIALDATEN=Lieferung.xlsx", "öffnen=Auftrag.KVH", "OPTIMIEREN", "PDF STATISTIK",
                               "PDF SCHNITTPLAN", "PDF SCHNITTLISTE", "PDF MENGENLISTE", "VERBUCHEN", "SPEICHERN",
                               "AUFTRAGSNUMMER=17", "UNBEKANNT=1"}) {
        ganz << QString::fromUtf8(befehl) + QStringLiteral(" ...");
        if (QString::fromUtf8(befehl) == QLatin1String("OPTIMIEREN"))
            ganz << datei + ":   OPTIMIERUNG OK";
        ganz << QString::fromUtf8(befehl) + QStringLiteral(" ... [OK]");
    }
    ganz << QString::fromUtf8("Automatischer Ablauf beendet: alle 11 Zeilen ausgeführt (Status 0)");
    EXPECT_EQ(log(), ganz);
    EXPECT_EQ(status, QStringList{QString::fromUtf8("Automatischer Ablauf beendet: alle 11 Zeilen ausgeführt (Status 0)")});
    // Four bars of 2.4 m: two 5 m bars, each leaving a 0.2 m remnant.
    EXPECT_EQ(bestand(5), 8);
    EXPECT_EQ(bestand(6), 10);
    const QString gespeichert = platform::fromWin1252(testutil::readBytes(datei));
    EXPECT_TRUE(gespeichert.contains(QStringLiteral("Verbucht=J\r\n"))) << gespeichert.toStdString();
    EXPECT_TRUE(gespeichert.contains(QStringLiteral("\r\nOptimierung:\r\n2|KVH0612|"))) << gespeichert.toStdString();
    // Nobody was asked, nothing shown; the run ends with the order closed and its lock free.
    EXPECT_EQ(m_bildschirm->requests().size(), 0);
    EXPECT_TRUE(Globals().AuftragsDatei.isEmpty());
    EXPECT_TRUE(Globals().Stapelbetrieb);
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_FALSE(sanduhr);
    TLockFile sperre;
    EXPECT_EQ(OpenLockFile(home + QStringLiteral("PDF.LOCK"), sperre, false), 0);
}

TEST_F(Ablauf, ProgressTextIsShownOnlyWithAScreen)
{
    EXPECT_TRUE(lauf("MELDUNG=Hallo\r\n"));
    EXPECT_TRUE(hinweise().isEmpty());
    EXPECT_EQ(eigeneZeilen(log()), QStringList{"MELDUNG: Hallo"});

    hooks.Bildschirm = true;
    m_bildschirm->clear();
    m_bildschirm->pushButton(platform::mrOk);
    EXPECT_TRUE(lauf("MELDUNG=Hallo\r\n"));
    const QString kopf = QStringLiteral("Automatischer Programmablauf\r\n") + QString(47, u'=') + QStringLiteral("\r\n");
    QStringList texte;
    for (const platform::DialogRequest& r : m_bildschirm->requests())
        if (r.kind == DialogKind::Hint && r.name == QLatin1String("ShowHintWindow")) {
            texte << r.text;
            EXPECT_EQ(r.items, (QStringList{"150", "370"}));
        }
    EXPECT_EQ(texte, (QStringList{kopf + "Warten auf PDF.LOCK...", kopf + "Warten auf PDF.LOCK...[OK]\r\n",
                                  kopf + "Warten auf PDF.LOCK...[OK]\r\nMELDUNG=Hallo ..."}));
    ASSERT_EQ(m_bildschirm->requests().size(), 5);
    EXPECT_EQ(m_bildschirm->requests()[3].text, "Hallo");
    EXPECT_EQ(m_bildschirm->requests()[3].buttons, (platform::Buttons{platform::mrOk, platform::mrAbort}));
    EXPECT_EQ(m_bildschirm->requests()[4].name, "HideHintWindow");

    // Abort stops the run; with a screen the closing message is shown too.
    m_bildschirm->clear();
    m_bildschirm->pushButton(platform::mrAbort);
    QFile::remove(home + QStringLiteral("QUORVA.LOG"));
    EXPECT_FALSE(lauf("MELDUNG=Weiter?\r\nSPEICHERN\r\n"));
    const auto& r = m_bildschirm->requests();
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r[4].kind, DialogKind::TimedMessage);
    EXPECT_EQ(r[4].timeoutMs, 4000);
    EXPECT_EQ(r[4].text, "In der automatischen Optimierung ist ein Fehler aufgetreten.\r\n" + kopf
                             + "Warten auf PDF.LOCK...[OK]\r\nMELDUNG=Weiter? ... [FEHLER]\r\n\r\n"
                               "Der automatische Ablauf wird beendet");
    EXPECT_EQ(log(), kKopf + QStringList({"MELDUNG=Weiter? ...", "FEHLER: Abbruch bei der Meldung: Weiter?",
                                          "MELDUNG=Weiter? ... [FEHLER]",
                                          "In der automatischen Optimierung ist ein Fehler aufgetreten.",
                                          "Der automatische Ablauf wird beendet",
                                          "Automatischer Ablauf abgebrochen in Zeile 1: MELDUNG=Weiter? (Status 1)"}));
}

TEST_F(Ablauf, TheFirstErrorStopsTheRun)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    const QString ende = QStringLiteral("Der automatische Ablauf wird beendet");
    struct Case {
        QByteArray befehle;
        QStringList log;           // up to the closing message
        QStringList aufrufe;       // documents
        int zeile;
    };
    const QString material = QStringLiteral("FEHLER: Material KVH0816 nicht in den Stammdaten vorhanden!");
    const Case cases[] = {
        // A missing order: its full name, nothing after it runs.
        {"\xD6" "FFNEN=fehlt.KVH\r\nPDF STATISTIK\r\nSPEICHERN\r\n",
         {"Fehler: Datei ist nicht vorhanden:" + home + "fehlt.KVH"}, {}, 1},
        // "OEFFNEN" is no key: the later optimization has no order.
        {"OEFFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\n",
         {"FEHLER: Dateiauswahl im automatischen Ablauf nicht möglich: Auftrag speichern",
          ":   Fehler in der Optimierung"},
         {}, 2},
        // A material that the supplier file does not offer.
        {"MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Fremd.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\n",
         {material, home + "Fremd.KVH:   Fehler in der Optimierung"}, {}, 3},
        // After "ENDE" the order has no name: neither saved nor documented.
        {"\xD6" "FFNEN=Auftrag.KVH\r\nENDE\r\nMELDUNG=weiter\r\nSPEICHERN\r\n",
         {"MELDUNG: weiter", "FEHLER: Der Auftrag hat keinen Dateinamen und wird nicht gespeichert."}, {"Schliessen"}, 4},
        {"\xD6" "FFNEN=Auftrag.KVH\r\nENDE\r\nPDF STATISTIK\r\n",
         {"FEHLER: Die Statistik wird nicht geschrieben: Der Auftrag hat keinen Dateinamen."}, {"Schliessen"}, 3},
        // Nothing to cut (every row has a fixed price): the log says why.
        {"MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Fest.KVH\r\nOPTIMIEREN\r\n",
         {"FEHLER: Der Auftrag hat keine Zeile, die geschnitten wird; es gibt keine Schnittpläne.",
          home + "Fest.KVH:   Fehler in der Optimierung"},
         {}, 3},
        // Posting needs plans: the message of the posting is the error.
        {"\xD6" "FFNEN=Auftrag.KVH\r\nVERBUCHEN\r\nSPEICHERN\r\n",
         {"FEHLER: Vor dem Verbuchen muss der Auftrag optimiert werden."}, {}, 2},
        // A folder or FIFO is named as what it is (and a FIFO is not opened).
        {"\xD6" "FFNEN=Ordner.KVH\r\nSPEICHERN\r\n",
         {"FEHLER: Der Auftrag kann nicht geöffnet werden: " + home + "Ordner.KVH ist ein Ordner, keine Datei."}, {}, 1},
        {"\xD6" "FFNEN=Rohr.KVH\r\nSPEICHERN\r\n",
         {"FEHLER: Der Auftrag kann nicht geöffnet werden: " + home
          + "Rohr.KVH ist eine benannte Pipe (FIFO), keine Datei."},
         {}, 1},
    };
    auftrag(QStringLiteral("Fremd.KVH"), {{"1", "2", "KVH0816"}});
    auftrag(QStringLiteral("Fest.KVH"), {{"1", "2", "KVH0612", "", "", "", "100,00 €"}});
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("Ordner.KVH")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home + QStringLiteral("Rohr.KVH")).constData(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.befehle.toStdString());
        QFile::remove(home + QStringLiteral("QUORVA.LOG"));
        const QByteArray vorher = testutil::readBytes(datei);
        EXPECT_FALSE(lauf(c.befehle));
        const QStringList zeilen = log();
        EXPECT_EQ(zeilen.mid(0, 3), kKopf);
        EXPECT_EQ(eigeneZeilen(zeilen), c.log);
        // The failed line ends the commands; the closing lines follow.
        const qsizetype schluss = zeilen.indexOf(QStringLiteral("In der automatischen Optimierung ist ein Fehler aufgetreten."));
        EXPECT_EQ(zeilen.value(schluss - 1), StapelBefehleLesen(c.befehle).at(c.zeile - 1).Zeile + " ... [FEHLER]");
        EXPECT_EQ(zeilen.mid(schluss + 1), (QStringList{ende, status.last()}));
        QStringList dokumente = aufrufe.mid(2);
        dokumente.removeLast();  // the close at the end
        EXPECT_EQ(dokumente, c.aufrufe);
        EXPECT_TRUE(status.last().startsWith(QStringLiteral("Automatischer Ablauf abgebrochen in Zeile %1:").arg(c.zeile)))
            << status.last().toStdString();
        EXPECT_EQ(testutil::readBytes(datei), vorher);
        EXPECT_FALSE(QFile::exists(home + QStringLiteral(".KVH")));
        EXPECT_EQ(bestand(5), 10);
    }
}

// A row the run cannot cut fails the step, named in the log, and nothing
// after it runs. Such rows can reach the run without an opened file (set
// by a program, an older file).
TEST_F(Ablauf, ARowThatCannotBeCutFailsTheOptimizationAndIsNamed)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    const QString vorher = platform::fromWin1252(testutil::readBytes(datei));
    Globals().AuftragsDatei = datei;
    TMyGridModel& g = Globals().Auftrag->Grid();
    g.SetRows(2);
    const QStringList zeilen[] = {{"4", "2,4", "KVH0612"}, {"3", "2,5x", "KVH0612"}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCellText(spMenge + c, r, zeilen[r - 1][c]);
    EXPECT_FALSE(lauf("MATERIALDATEN=Lieferung.xlsx\r\nOPTIMIEREN\r\nSPEICHERN\r\n"));
    const QStringList l = log();
    const QString fehler = QStringLiteral("FEHLER: Der Auftrag wird nicht optimiert. Diese Zeilen können nicht "
                                          "geschnitten werden: Zeile 2: Länge „2,5x“ ist keine Zahl.");
    const qsizetype i = l.indexOf(fehler);
    ASSERT_GE(i, 0) << l.join(u'\n').toStdString();
    EXPECT_EQ(l.value(i + 1), datei + QStringLiteral(":   Fehler in der Optimierung"));
    EXPECT_FALSE(l.contains(datei + QStringLiteral(":   OPTIMIERUNG OK")));
    EXPECT_EQ(status.last(), QStringLiteral("Automatischer Ablauf abgebrochen in Zeile 2: OPTIMIEREN (Status 1)"));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_EQ(platform::fromWin1252(testutil::readBytes(datei)), vorher);
}

// Each line reaches the file as it happens, the header first: a run that
// is killed in the middle of a command leaves what it did.
TEST_F(Ablauf, TheLogIsWrittenAsTheRunGoes)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    QStringList mitten;
    hooks.PdfStatistik = [this, &mitten] {
        mitten = log();
        return true;
    };
    EXPECT_TRUE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nPDF STATISTIK\r\n"));
    EXPECT_EQ(mitten, kKopf + QStringList({"MATERIALDATEN=Lieferung.xlsx ...", "MATERIALDATEN=Lieferung.xlsx ... [OK]",
                                           "ÖFFNEN=Auftrag.KVH ...", "ÖFFNEN=Auftrag.KVH ... [OK]", "OPTIMIEREN ...",
                                           datei + ":   OPTIMIERUNG OK", "OPTIMIEREN ... [OK]", "PDF STATISTIK ..."}));
}

QStringList& qtMeldungen()
{
    static QStringList meldungen;
    return meldungen;
}

// A log that cannot be written stops the run before its first line, with
// the reason in German and a failure status; Qt prints nothing.
TEST_F(Ablauf, ALogThatCannotBeWrittenFailsTheRun)
{
    qtMeldungen().clear();
    const QtMessageHandler alt = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { qtMeldungen() << text; });
    const bool ok = lauf("LOGFILE=/dev/full\r\nLIEFERANT=Holz AG\r\n");
    qInstallMessageHandler(alt);
    EXPECT_FALSE(ok);
    EXPECT_EQ(status, (QStringList{"Fehler beim Schreiben in /dev/full: Kein freier Speicherplatz auf dem Datenträger",
                                   "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)"}));
    EXPECT_EQ(qtMeldungen(), QStringList());
    EXPECT_EQ(Globals().GewaehlterLieferant, QString());
}

// A log that cannot be opened (a folder that is not there, a folder in
// its place) ran the whole file without a log and ended with status 0:
// the scheduler that named the log learnt nothing. The run stops before
// its first line with the reason on standard error.
TEST_F(Ablauf, ALogThatCannotBeOpenedFailsTheRun)
{
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("Ordner.log")));
    const QString kopf = QStringLiteral("Die Protokolldatei %1 kann nicht geöffnet werden: %2");
    const std::pair<QString, QString> faelle[] = {
        {"fehlt/lauf.log", kopf.arg(home + "fehlt/lauf.log", "Datei oder Ordner nicht gefunden")},
        {"Ordner.log", kopf.arg(home + "Ordner.log", "Der Name bezeichnet einen Ordner")},
    };
    for (const auto& [name, grund] : faelle) {
        SCOPED_TRACE(name.toStdString());
        Globals().GewaehlterLieferant.clear();
        EXPECT_FALSE(lauf("LOGFILE=" + name.toLatin1() + "\r\nLIEFERANT=Holz AG\r\n"));
        EXPECT_EQ(status, (QStringList{grund, "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)"}));
        EXPECT_EQ(Globals().GewaehlterLieferant, QString());
    }
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("fehlt")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("QUORVA.LOG")));

    // A name left out is no "N": the file ran without a log and ended with 0.
    Globals().GewaehlterLieferant.clear();
    EXPECT_FALSE(lauf("LOGFILE=\r\nLIEFERANT=Holz AG\r\n"));
    EXPECT_EQ(status, (QStringList{"Die Zeile \"LOGFILE=\" nennt keine Protokolldatei (\"N\" für keine).",
                                   "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)"}));
    EXPECT_EQ(Globals().GewaehlterLieferant, QString());
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("QUORVA.LOG")));
}

// A command file that names nothing to do (empty, a write that never
// reached it, blank lines) ended as a run of "alle 0 Zeilen" with status 0.
TEST_F(Ablauf, ACommandFileWithoutACommandIsRefused)
{
    const QString datei = home + QStringLiteral("befehle.txt");
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\n"), QByteArray(" \r\n\t\n\r")}) {
        SCOPED_TRACE(bytes.toStdString());
        QFile::remove(home + QStringLiteral("QUORVA.LOG"));
        EXPECT_FALSE(lauf(bytes));
        EXPECT_EQ(eigeneZeilen(log()), QStringList{"FEHLER: Die Befehlsdatei " + datei + " enthält keinen Befehl."});
        EXPECT_EQ(status, (QStringList{"Die Befehlsdatei " + datei + " enthält keinen Befehl.",
                                       "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)"}));
    }
}

// A document the run cannot write stops it before its first line, with
// its name; it used to be found only when its command came.
TEST_F(Ablauf, AnUnwiredDocumentStopsTheRunBeforeItsFirstLine)
{
    hooks.PdfSchnittplan = nullptr;
    hooks.PdfMengenliste = nullptr;
    const QString grund =
        QStringLiteral("Der automatische Ablauf kann nicht starten: nicht angebunden sind PdfSchnittplan, PdfMengenliste.");
    EXPECT_FALSE(lauf("MELDUNG=nie\r\nPDF STATISTIK\r\n"));
    EXPECT_EQ(eigeneZeilen(log()), QStringList{"FEHLER: " + grund});
    EXPECT_EQ(status, (QStringList{grund, "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)"}));
    EXPECT_FALSE(aufrufe.contains(QStringLiteral("Statistik Auftrag.KVH")));
}

// A command file that is no Windows-1252 text would run as keys nobody
// knows, doing nothing: it is refused before its first line.
TEST_F(Ablauf, ACommandFileThatIsNoTextIsRefused)
{
    const QByteArray text = "MELDUNG=eins\r\n";
    QByteArray le = "\xFF\xFE", be = "\xFE\xFF", ohneMarke;
    for (const char c : text) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
        ohneMarke += c;
        ohneMarke += '\0';
    }
    const QString datei = home + QStringLiteral("befehle.txt");
    const QString utf16 = QStringLiteral("Sie ist in UTF-16 geschrieben; Befehlsdateien sind Windows-1252-Text.");
    const QString nullen = QStringLiteral("Sie enthält Null-Bytes; Befehlsdateien sind Windows-1252-Text.");
    const std::pair<QByteArray, QString> faelle[] = {{le, utf16}, {be, utf16}, {ohneMarke, nullen}};
    for (const auto& [bytes, grund] : faelle) {
        SCOPED_TRACE(grund.toStdString());
        QFile::remove(home + QStringLiteral("QUORVA.LOG"));
        EXPECT_FALSE(lauf(bytes));
        EXPECT_EQ(eigeneZeilen(log()),
                  QStringList{"FEHLER: Die Befehlsdatei " + datei + " wird nicht ausgeführt. " + grund});
        EXPECT_EQ(status.last(), "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)");
    }

    // A folder is no command file either.
    QFile::remove(home + QStringLiteral("QUORVA.LOG"));
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("befehle")));
    status.clear();
    EXPECT_FALSE(AutomatischerAblauf(QStringLiteral("befehle"), hooks));
    EXPECT_EQ(eigeneZeilen(log()), QStringList{"FEHLER: Die Befehlsdatei kann nicht gelesen werden: " + home
                                               + "befehle ist ein Ordner, keine Datei."});
}

TEST_F(Ablauf, LogFileOnlyAsFirstLine)
{
    EXPECT_TRUE(lauf("LOGFILE=N\r\nMELDUNG=eins\r\n"));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("QUORVA.LOG")));

    // A log in a folder that is not there fails the run (see
    // ALogThatCannotBeOpenedFailsTheRun); none is made elsewhere.
    EXPECT_FALSE(lauf("LOGFILE=lauf/eigen.log\r\nMELDUNG=zwei\r\n"));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("QUORVA.LOG")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("lauf")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("lauf")));
    EXPECT_TRUE(lauf("LOGFILE=lauf/eigen.log\r\nMELDUNG=zwei\r\n"));
    EXPECT_EQ(eigeneZeilen(logZeilen(home + QStringLiteral("lauf/eigen.log"))), QStringList{"MELDUNG: zwei"});

    // Later, the key has no effect; the log stays QUORVA.LOG.
    EXPECT_TRUE(lauf("MELDUNG=drei\r\nLOGFILE=N\r\nMELDUNG=vier\r\n"));
    EXPECT_EQ(eigeneZeilen(log()), (QStringList{"MELDUNG: drei", "MELDUNG: vier"}));
}

TEST_F(Ablauf, CommandsThatWouldNeedAnAnswerFail)
{
    const QString datei = home + QStringLiteral("Auftrag.KVH");
    // A posted order: optimizing again would reverse the posting unasked.
    EXPECT_TRUE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nVERBUCHEN\r\n"));
    EXPECT_EQ(bestand(5), 8);
    QFile::remove(home + QStringLiteral("QUORVA.LOG"));
    EXPECT_FALSE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\n"));
    EXPECT_EQ(eigeneZeilen(log()).mid(0, 2),
              (QStringList{"FEHLER: Soll der Lagerbestand zurückgebucht werden (Frage im automatischen Ablauf nicht "
                           "beantwortet)",
                           datei + ":   Fehler in der Optimierung"}));
    EXPECT_EQ(bestand(5), 8);

    // New remnants with the storage place asked for: nothing is posted.
    auftrag(QStringLiteral("Auftrag.KVH"), {{"4", "2,4", "KVH0612"}});
    Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 1);
    QFile::remove(home + QStringLiteral("QUORVA.LOG"));
    EXPECT_FALSE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nVERBUCHEN\r\n"));
    EXPECT_EQ(eigeneZeilen(log()).mid(0, 2), (QStringList{datei + ":   OPTIMIERUNG OK",
                                            "FEHLER: Der Lagerort neuer Reste kann im automatischen Ablauf nicht "
                                            "abgefragt werden (Einstellung \"Lagerort abfragen\")."}));
    EXPECT_EQ(bestand(5), 8);

    // "Ohne Lagerbestand": posting does nothing and is no error.
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
    EXPECT_TRUE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Auftrag.KVH\r\nOPTIMIEREN\r\nVERBUCHEN\r\n"));
    EXPECT_EQ(bestand(5), 8);
}

TEST_F(Ablauf, FailedDocumentsAndEscapingExceptionsAreErrorsAndTheLockIsReleased)
{
    dokumentOk = false;
    EXPECT_FALSE(lauf("\xD6" "FFNEN=Auftrag.KVH\r\nPDF MENGENLISTE\r\nSPEICHERN\r\n"));
    EXPECT_EQ(eigeneZeilen(log()).value(0), "FEHLER: Die Mengenliste wurde nicht geschrieben.");

    hooks.PdfSchnittliste = []() -> bool { throw std::runtime_error("Platte voll"); };
    QFile::remove(home + QStringLiteral("QUORVA.LOG"));
    EXPECT_FALSE(lauf("\xD6" "FFNEN=Auftrag.KVH\r\nPDF SCHNITTLISTE\r\nSPEICHERN\r\n"));
    EXPECT_EQ(eigeneZeilen(log()).value(0), "FEHLER: Platte voll");
    EXPECT_FALSE(LogFileIsOpen());
    TLockFile sperre;
    EXPECT_EQ(OpenLockFile(home + QStringLiteral("PDF.LOCK"), sperre, false), 0);
}

TEST_F(Ablauf, AFailedSaveIsAnError)
{
    // "SPEICHERN" writes the order under the name with ".KVH" added: here a
    // folder.
    auftrag(QStringLiteral("Anders.txt"), {{"1", "2", "KVH0612"}});
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("Anders.txt.KVH")));
    EXPECT_FALSE(lauf("\xD6" "FFNEN=Anders.txt\r\nSPEICHERN\r\nMELDUNG=nie\r\n"));
    const QStringList zeilen = log();
    ASSERT_FALSE(eigeneZeilen(zeilen).isEmpty());
    EXPECT_TRUE(eigeneZeilen(zeilen)[0].startsWith("FEHLER: Fehler beim Speichern von " + home + "Anders.txt.KVH"))
        << zeilen.join(u'\n').toStdString();
    EXPECT_TRUE(zeilen.contains("SPEICHERN ... [FEHLER]"));
    EXPECT_FALSE(zeilen.contains("MELDUNG: nie"));
}

// "SPEICHERN" touches nothing but the order: copies the user keeps beside
// it stay however old and whatever they are called, and an order read
// from "x.kvh" is saved there, not beside it as "x.KVH".
TEST_F(Ablauf, SavingTouchesNothingButTheOrdersOwnFile)
{
    auftrag(QStringLiteral("klein.kvh"), {{"2", "1,5", "KVH0612"}});
    const QDateTime gestern = QDateTime::currentDateTime().addDays(-1);
    const QStringList kopien = {QStringLiteral("Auftrag.KVH.sicher"), QStringLiteral("Auftrag.KVH.240115"),
                                QStringLiteral("Auftrag.KVH.Kopie1"), QStringLiteral("klein.kvh.backup")};
    for (const QString& kopie : kopien) {
        QFile f(home + kopie);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(kopie.toLatin1()), kopie.size());
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(gestern, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(lauf("\xD6" "FFNEN=Auftrag.KVH\r\nSPEICHERN\r\n\xD6" "FFNEN=klein.kvh\r\nSPEICHERN\r\n"));
    for (const QString& kopie : kopien) {
        SCOPED_TRACE(kopie.toStdString());
        EXPECT_EQ(testutil::readBytes(home + kopie), kopie.toLatin1());
    }
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("*.kvh*")}, QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Auftrag.KVH"), QStringLiteral("Auftrag.KVH.240115"),
                           QStringLiteral("Auftrag.KVH.Kopie1"), QStringLiteral("Auftrag.KVH.sicher"),
                           QStringLiteral("klein.kvh"), QStringLiteral("klein.kvh.backup")}));
    EXPECT_TRUE(platform::fromWin1252(testutil::readBytes(home + QStringLiteral("klein.kvh")))
                    .contains(QStringLiteral("\r\n2|1,500|KVH0612|")));
}

// "Auftrag 12.03" was saved as "Auftrag 12.KVH": the dot was taken for an
// extension and replaced.
TEST_F(Ablauf, ADotInTheOrderNameIsNoExtension)
{
    auftrag(QStringLiteral("Auftrag 12.03"), {{"2", "1,5", "KVH0612"}});
    EXPECT_TRUE(lauf("\xD6" "FFNEN=Auftrag 12.03\r\nSPEICHERN\r\n"));
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("Auftrag 12*")}, QDir::Files),
              (QStringList{QStringLiteral("Auftrag 12.03"), QStringLiteral("Auftrag 12.03.KVH")}));
    EXPECT_TRUE(testutil::readBytes(home + QStringLiteral("Auftrag 12.03.KVH")).startsWith("KVH-Liste"));
}

TEST_F(Ablauf, ALockThatCannotBeOpenedStopsBeforeTheFirstLine)
{
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("PDF.LOCK")));
    EXPECT_FALSE(lauf("MELDUNG=nie\r\n"));
    const QStringList zeilen = log();
    ASSERT_FALSE(eigeneZeilen(zeilen).isEmpty());
    EXPECT_EQ(eigeneZeilen(zeilen)[0], "FEHLER: " + home + "PDF.LOCK kann nicht geöffnet werden (Zugriff verweigert); "
                                                          "der Ablauf wird nicht gestartet.");
    EXPECT_FALSE(zeilen.contains("MELDUNG: nie"));
    EXPECT_TRUE(zeilen.contains("Warten auf PDF.LOCK...[FEHLER]"));
    EXPECT_EQ(status.last(), "Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)");

    // A missing command file is no empty, successful run either.
    ASSERT_TRUE(QDir(home).rmdir(QStringLiteral("PDF.LOCK")));
    EXPECT_FALSE(AutomatischerAblauf(QStringLiteral("fehlt.txt"), hooks));
    EXPECT_EQ(eigeneZeilen(log()).value(1), "FEHLER: Befehlsdatei ist nicht vorhanden: " + home + "fehlt.txt");
}

TEST_F(Ablauf, RelativeNamesStayInTheHomeFolder)
{
    auftrag(QStringLiteral("auftraege/B.KVH"), {{"1", "2", "KVH0612"}});
    auftrag(QStringLiteral("anderswo/auftraege/B.KVH"), {{"1", "2", "KVH0612"}});
    // A document run that leaves another current folder behind.
    hooks.PdfStatistik = [this] { return QDir::setCurrent(home + QStringLiteral("anderswo")); };
    hooks.PdfMengenliste = [this] {
        aufrufe << Globals().AuftragsDatei << Globals().MaterialdatenDatei;
        return true;
    };
    EXPECT_TRUE(lauf("\xD6" "FFNEN=Auftrag.KVH\r\nPDF STATISTIK\r\n\xD6" "FFNEN=auftraege/B.KVH\r\n"
                     "MATERIALDATEN=Lieferung.xlsx\r\nPDF MENGENLISTE\r\n"));
    EXPECT_EQ(aufrufe.mid(2, 2), (QStringList{home + "auftraege/B.KVH", home + "Lieferung.xlsx"}));
}

// A figure the optimization needs that is no number used to open, drop its
// row from the run, and the run said "OPTIMIERUNG OK". The order is refused
// at "ÖFFNEN" with file, row and reason, and the run stops there.
TEST_F(Ablauf, AnOrderWithAFigureThatIsNoNumberStopsTheRunAtItsOpening)
{
    const QString datei = home + QStringLiteral("Zahlen.KVH");
    const std::pair<const char*, const char*> faelle[] = {
        {"3|2,5x|KVH0612||||", "Zeile 1: Länge „2,5x“ ist keine Zahl."},
        {"3|inf|KVH0612||||", "Zeile 1: Länge „inf“ ist keine Zahl."},
        {"4|2,4|KVH0612||||\r\n3|NaN|KVH0612||||", "Zeile 2: Länge „NaN“ ist keine Zahl."},
        {"drei|2,4|KVH0612||||", "Zeile 1: Menge „drei“ ist keine Zahl."},
    };
    for (const auto& [zeilen, grund] : faelle) {
        SCOPED_TRACE(zeilen);
        ASSERT_TRUE(testutil::writeBytes(datei, QByteArray("KVH-Liste Ver 1.0:\r\nDaten:\r\n") + zeilen + "\r\n"));
        QFile::remove(home + QStringLiteral("QUORVA.LOG"));
        EXPECT_FALSE(lauf("MATERIALDATEN=Lieferung.xlsx\r\n\xD6" "FFNEN=Zahlen.KVH\r\nOPTIMIEREN\r\nSPEICHERN\r\n"));
        const QStringList zeilenDesLogs = log();
        ASSERT_FALSE(eigeneZeilen(zeilenDesLogs).isEmpty());
        EXPECT_EQ(eigeneZeilen(zeilenDesLogs)[0], QStringLiteral("FEHLER: Fehler beim Einlesen der Datei ") + datei
                                                      + QStringLiteral(", ") + QString::fromUtf8(grund));
        EXPECT_FALSE(zeilenDesLogs.join(u'\n').contains(QStringLiteral("OPTIMIERUNG OK")));
        EXPECT_TRUE(status.last().startsWith(QStringLiteral("Automatischer Ablauf abgebrochen in Zeile 2:")))
            << status.last().toStdString();
    }
}

} // namespace

