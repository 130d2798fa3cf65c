/*
 * Tests TAuftragDokument, which reads an order from a Windows-1252 ".KVH" text file into a grid
 * model and into fields such as Kunde and Hinweis, and writes it back. It also keeps an undo
 * history of text snapshots and runs the open, save and close commands with their dialogs. The
 * AuftragTest fixture points the home folder at a temporary directory. It replaces the platform
 * interaction with a ScriptedInteraction, which answers dialogs from queued buttons and values and
 * records every request, and it gives the document a recent-files list backed by six menu actions.
 * Most tests compare the order text from AuftragZuText, the bytes written to disk or the messages
 * shown.
 */
#include "app/AuftragDokument.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragText.h"
#include "app/Globals.h"
#include "platform/GermanFormat.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::DialogKind;
using platform::mrCancel;
using platform::mrNo;
using platform::mrOk;
using platform::mrYes;

// Readable texts in failure messages.
namespace {

// Defaults of the settings the examples were saved with.
TOptGrundwerte beispielVorgabe()
{
    // SetUp assigns these before AuftragNeu, so each test's new order starts with them;
    // SaveWritesAndReports shows them in the settings lines of an empty order.
    TOptGrundwerte v;
    v.Nachbestellen = 1;
    v.ResteVerwenden = true;
    v.LangeTeileBevorzugen = true;
    v.AufschlagPRZ = QStringLiteral("10,0 %");
    v.Mengenberechnung = 0;
    v.ZuschnittskostenTyp = 0;
    return v;
}

// Joins saved columns 1 to AuftragGespeicherteSpalten of one data row with '|', the separator of
// the file's data lines, so the expectations read like file lines.
QString zellen(const TMyGridModel& grid, int row)
{
    QStringList z;
    for (int c = 1; c <= AuftragGespeicherteSpalten; ++c)
        z.append(grid.GetCellText(c, row));
    return z.join(QLatin1Char('|'));
}

// A trace window that keeps its lines.
class Spur : public TTraceWindow {
public:
    // The lines live in a shared list, so the test can still read them after the trace window made
    // by the factory has gone.
    explicit Spur(std::shared_ptr<QStringList> lines) : m_lines(std::move(lines)) {}
    void Show() override { m_visible = true; }
    bool IsVisible() const override { return m_visible; }
    bool WasClosed() const override { return false; }
    void Close() override { m_visible = false; }
    void AddLine(const QString& line) override { m_lines->append(line); }
    bool TakeScrollLock() override { return false; }
private:
    std::shared_ptr<QStringList> m_lines;
    bool m_visible = false;
};

class AuftragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        // The folder ends with '/', the form the save dialog later reports as its folder.
        Globals().HomeVerzeichnis = m_dir.path() + QLatin1Char('/');
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_script = scripted.get();
        // setInteraction returns the interaction it replaces, which TearDown puts back. m_script
        // is a plain pointer to the scripted one, now owned by the platform.
        m_previous = platform::setInteraction(std::move(scripted));
        // These six actions form the menu that TLastFiles fills; LastFileOeffnen later receives
        // one of them.
        for (int i = 0; i < 6; ++i) {
            m_items.push_back(std::make_unique<QAction>());
            m_menu.append(m_items.back().get());
        }
        m_lastFiles = std::make_unique<TLastFiles>(pfad(QStringLiteral("user.ini")), m_menu);
        m_doc = std::make_unique<TAuftragDokument>();
        m_doc->Einstellungen.OptVorgabe = beispielVorgabe();
        m_doc->LastFiles = m_lastFiles.get();
        // AuftragNeu runs after the option defaults and the recent-files list are set, so the new
        // order starts from them.
        m_doc->AuftragNeu();
    }
    void TearDown() override
    {
        platform::setInteraction(std::move(m_previous));
        QDir::setCurrent(m_oldCwd);
        // ResetGlobals runs after each test, because tests set fields of Globals() such as
        // Geaendert, AuftragsDatei and the plans.
        ResetGlobals();
    }

    QString pfad(const QString& name) const { return m_dir.filePath(name); }
    QString kopie(const QString& fixture, const QString& name)
    {
        const QString ziel = pfad(name);
        EXPECT_TRUE(QFile::copy(testutil::dataPath(fixture), ziel));
        return ziel;
    }
    // Every comparison against this text also checks that AuftragZuText succeeds.
    QString text()
    {
        QString t;
        EXPECT_TRUE(m_doc->AuftragZuText(t, true));
        return t;
    }
    // Only requests of kind Message count here; file dialogs are recorded as other kinds and are
    // left out.
    QStringList meldungen() const
    {
        QStringList m;
        for (const auto& r : m_script->requests())
            if (r.kind == DialogKind::Message)
                m.append(r.text);
        return m;
    }

    QTemporaryDir m_dir;
    QString m_oldCwd;
    platform::ScriptedInteraction* m_script = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    std::vector<std::unique_ptr<QAction>> m_items;
    QList<QAction*> m_menu;
    std::unique_ptr<TLastFiles> m_lastFiles;
    std::unique_ptr<TAuftragDokument> m_doc;
};

TEST_F(AuftragTest, FilesRoundTripByteForByte)
{
    for (const char* fixture : {"Beispiel.KVH", "MitPlaenen.KVH"}) {
        SCOPED_TRACE(fixture);
        const QString name = QString::fromLatin1(fixture);
        const QByteArray original = testutil::readBytes(testutil::dataPath(name));
        ASSERT_FALSE(original.isEmpty());
        // Each fixture is opened from a copy and saved under a new name. The bytes must match the
        // fixture exactly, and no dialog may appear.
        m_doc->AuftragOeffnen(kopie(name, name));
        const QString ziel = pfad(QStringLiteral("neu-") + name);
        ASSERT_TRUE(m_doc->AuftragSpeichern(ziel));
        EXPECT_EQ(testutil::readBytes(ziel), original);
        EXPECT_TRUE(m_script->requests().isEmpty());
    }
}

// The items themselves are checked on the order text; here that opening
// puts each where the window shows it.
TEST_F(AuftragTest, OpeningPutsEveryItemInItsPlace)
{
    // The expectation is parsed from the same bytes with AuftragInhaltAusText, so this test checks
    // where each item lands rather than the parsing itself.
    m_doc->AuftragOeffnen(kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH")));
    TAuftragInhalt want;
    AuftragInhaltAusText(platform::fromWin1252(testutil::readBytes(testutil::dataPath(QStringLiteral("MitPlaenen.KVH")))),
                         want, true);
    EXPECT_EQ(m_doc->Kunde, want.Kunde);
    EXPECT_EQ(m_doc->Hinweis, want.Hinweis);
    EXPECT_TRUE(m_doc->BestandGebucht);
    EXPECT_TRUE(m_doc->StatusOptimiert);
    EXPECT_EQ(Globals().ImportDatei, QStringLiteral("/daten/Bestellung J\u00FCrgen.xlsx"));

    const TMyGridModel& grid = m_doc->Grid();
    ASSERT_EQ(grid.Rows(), 3);
    // The quantity is held as the integer 12 and the length as a float, shown with three decimals.
    EXPECT_EQ(grid.CellValue(spMenge, 2), QVariant(12));
    EXPECT_EQ(grid.GetCellFloat(spLaenge, 2), 5.0);
    EXPECT_EQ(zellen(grid, 2), QStringLiteral("12|5,000|BSH 100x200|Tr\u00E4ger \u00D6st||gerade|1.234,50 \u20AC"));
    EXPECT_EQ(zellen(grid, 3), QStringLiteral("0|1,250|L\u00E4rche||\u00DCB|\u00D6KO|---,-- \u20AC"));
    EXPECT_EQ(Globals().OptimierungsErgebnisse, want.Plaene);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 3u);
    EXPECT_EQ(m_doc->Opt, want.Opt);
}

TEST_F(AuftragTest, ReadingAppendsRowsWithIntegerQuantities)
{
    TMyGridModel& grid = m_doc->Grid();
    grid.SetRows(1);
    grid.SetCellText(spMaterial, 1, QStringLiteral("alt"));
    Globals().OptimierungsErgebnisse = {TOptimierungsErgebnis{}};
    // The text has a first line, the "Daten:" marker and two data lines. The first data line has
    // no quantity, which reads as 0; the second reads "7 Stk" as 7, and missing trailing fields
    // stay empty.
    QString t = QStringLiteral("H\r\nDaten:\r\n|1,000|A\r\n7 Stk|2,000|B||||\r\n");
    // TextZuAuftrag consumes its argument and appends the rows after the existing row 1.
    m_doc->TextZuAuftrag(t);
    EXPECT_TRUE(t.isEmpty());
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(zellen(grid, 1), QStringLiteral("||alt||||"));
    EXPECT_EQ(grid.CellValue(spMenge, 2), QVariant(0));
    EXPECT_EQ(grid.CellValue(spMenge, 3), QVariant(7));
    EXPECT_EQ(zellen(grid, 3), QStringLiteral("7|2,000|B||||"));
    // the plans of the order before are dropped
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(m_doc->StatusOptimiert);
}

// Lengths read from a file show as typed ones do.
TEST_F(AuftragTest, LengthsOfAFileShowAsTypedOnes)
{
    const QString datei = pfad(QStringLiteral("Hand.KVH"));
    // "4,5" shows as "4,500" and "12" as "12,000", while an empty length stays empty.
    ASSERT_TRUE(testutil::writeBytes(datei, "KVH-Liste Ver 1.0:\r\nDaten:\r\n2|4,5|A||||\r\n1|12|B||||\r\n3||C||||\r\n"));
    m_doc->AuftragOeffnen(datei);
    EXPECT_EQ(meldungen(), QStringList());
    ASSERT_EQ(m_doc->Grid().Rows(), 3);
    EXPECT_EQ(zellen(m_doc->Grid(), 1), QStringLiteral("2|4,500|A||||"));
    EXPECT_EQ(zellen(m_doc->Grid(), 2), QStringLiteral("1|12,000|B||||"));
    EXPECT_EQ(zellen(m_doc->Grid(), 3), QStringLiteral("3||C||||"));

    // Well-formed figures with dots, as older files may hold them, still
    // open: thousands in groups of three, a lone dot as the decimal point.
    const QString punkte = pfad(QStringLiteral("Punkte.KVH"));
    ASSERT_TRUE(testutil::writeBytes(punkte, "KVH-Liste Ver 1.0:\r\nDaten:\r\n1.000|1.234,5|D||||1.234,50 \x80\r\n"
                                             "2|1.2|E||||\r\n"));
    // "1.000" reads as quantity 1000, "1.234,5" as length 1234,5 shown without a thousands dot,
    // and "1.2" as 1,2. The fixed price keeps its "1.234,50 €" form.
    m_doc->AuftragOeffnen(punkte);
    EXPECT_EQ(meldungen(), QStringList());
    ASSERT_EQ(m_doc->Grid().Rows(), 2);
    EXPECT_EQ(zellen(m_doc->Grid(), 1), QStringLiteral("1000|1234,500|D||||1.234,50 €"));
    EXPECT_EQ(zellen(m_doc->Grid(), 2), QStringLiteral("2|1,200|E||||"));
}

// An order file whose lines end with CR alone (old Macs) was read as one
// line and refused as no order file.
TEST_F(AuftragTest, LinesEndedByCrAloneAreLines)
{
    const QString datei = pfad(QStringLiteral("Mac.KVH"));
    // Every line, the header included, ends with CR alone, yet Kunde and both data rows must be
    // found.
    ASSERT_TRUE(testutil::writeBytes(datei, "KVH-Liste Ver 1.0:\rKunde=Nord\rDaten:\r2|4,5|A||||\r1|12|B||||\r"));
    EXPECT_TRUE(m_doc->AuftragOeffnen(datei));
    EXPECT_EQ(meldungen(), QStringList());
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Nord"));
    ASSERT_EQ(m_doc->Grid().Rows(), 2);
    EXPECT_EQ(zellen(m_doc->Grid(), 1), QStringLiteral("2|4,500|A||||"));
    EXPECT_EQ(zellen(m_doc->Grid(), 2), QStringLiteral("1|12,000|B||||"));
}

// A quantity or length an order cannot hold is refused when the file is
// opened, naming file and row; the order on screen stays.
TEST_F(AuftragTest, OpeningRefusesFiguresAnOrderCannotHold)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH")));
    // The text before each attempt; a refused file must leave it unchanged.
    const QString vorher = text();
    // Row numbers count data lines from 1. The messages show the figures reformatted, such as
    // "-4,500" as -4,5 m and "-5" as -5,00 €, together with the limits of 999999 pieces and 10000
    // m.
    const std::pair<const char*, const char*> faelle[] = {
        {"1|2,000|A||||\r\n-2|2,000|B||||", "Zeile 2: Menge -2 ist negativ."},
        {"3000000000|2,000|A||||", "Zeile 1: Menge 3000000000 ist zu groß (höchstens 999999)."},
        {"1|-4,500|A||||", "Zeile 1: Länge -4,5 m ist negativ."},
        {"1|12000,000|A||||", "Zeile 1: Länge 12000 m ist zu groß (höchstens 10000 m)."},
        // Every figure the optimization needs is a number: a length or a
        // quantity that is none used to open and drop its row from the run.
        {"3|2,5x|KVH0612||||", "Zeile 1: Länge „2,5x“ ist keine Zahl."},
        {"1|2,000|A||||\r\n3|inf|KVH0612||||", "Zeile 2: Länge „inf“ ist keine Zahl."},
        {"3|NaN|KVH0612||||", "Zeile 1: Länge „NaN“ ist keine Zahl."},
        {"drei|2,000|KVH0612||||", "Zeile 1: Menge „drei“ ist keine Zahl."},
        {"2,5|2,000|KVH0612||||", "Zeile 1: Menge 2,5 ist keine ganze Zahl."},
        // Dots that separate no thousands used to be dropped (123, 2,53).
        {"1|2,000|A||||\r\n2|2,5.3|KVH0612||||", "Zeile 2: Länge „2,5.3“ ist keine Zahl."},
        {"1.2.3|2,000|KVH0612||||", "Zeile 1: Menge „1.2.3“ ist keine Zahl."},
        {"4|1..5|KVH0612||||", "Zeile 1: Länge „1..5“ ist keine Zahl."},
        // A fixed price that is no price kept its row out of the run unseen;
        // the mark of a missing one ("---,-- €", MitPlaenen.KVH) opens.
        {"1|2,000|A||||\r\n3|2,500|KVH0612||||abc", "Zeile 2: Festpreis „abc“ ist keine Zahl."},
        {"3|2,500|KVH0612||||-5", "Zeile 1: Festpreis -5,00 € ist negativ."},
    };
    // Each case writes the header, the "Daten:" marker and the given lines. The message names file
    // and reason after a comma, and the document keeps A.KVH as its file.
    for (const auto& [zeilen, grund] : faelle) {
        SCOPED_TRACE(grund);
        const QString datei = pfad(QStringLiteral("Falsch.KVH"));
        ASSERT_TRUE(testutil::writeBytes(datei, QByteArray("KVH-Liste Ver 1.0:\r\nDaten:\r\n") + zeilen + "\r\n"));
        m_script->clear();
        m_doc->AuftragOeffnen(datei);
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Fehler beim Einlesen der Datei ") + datei + QStringLiteral(", ")
                                           + QString::fromUtf8(grund)});
        EXPECT_EQ(text(), vorher);
        EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("A.KVH")));
    }
}

// A file that is no order (a PDF or a letter renamed ".KVH") used to open as
// an empty order, and "Speichern" then replaced it. It is refused, and the
// order on screen and its name stay.
TEST_F(AuftragTest, AFileThatIsNoOrderIsRefusedAndKeepsTheOrder)
{
    const QString auftrag = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH"));
    m_doc->AuftragOeffnen(auftrag);
    const QString vorher = text();
    struct Fall {
        const char* name;
        QByteArray bytes;
        QString grund;
    };
    // One file is refused because it contains zero bytes. The other is plain text without the
    // header and without any order key, so it is refused as no order.
    const Fall faelle[] = {
        {"Angebot.KVH", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") + QByteArray(3, '\0') + "\n%%EOF\n",
         QStringLiteral("Die Datei enthält Nullbytes und ist keine Auftragsdatei.")},
        {"Brief.KVH", "Sehr geehrte Damen und Herren,\r\nanbei die Liste.\r\n",
         QStringLiteral("Die Datei ist keine Auftragsdatei: sie hat weder den Kopf \"KVH-Liste Ver 1.0:\" noch "
                        "Auftragsangaben (\"Kunde=\", \"Daten:\", ...).")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString datei = pfad(QString::fromUtf8(f.name));
        ASSERT_TRUE(testutil::writeBytes(datei, f.bytes));
        m_script->clear();
        EXPECT_FALSE(m_doc->AuftragOeffnen(datei));
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Fehler beim Einlesen der Datei ") + datei + QStringLiteral(": ")
                                           + f.grund});
        EXPECT_EQ(text(), vorher);
        EXPECT_EQ(Globals().AuftragsDatei, auftrag);
        // A later save writes to A.KVH, and the refused file keeps its bytes, which shows the
        // order kept its name.
        EXPECT_TRUE(m_doc->DateiSpeichernExecute());
        EXPECT_EQ(testutil::readBytes(datei), f.bytes);
    }

    // An older order without the header still opens.
    const QString alt = pfad(QStringLiteral("Alt.KVH"));
    // Without the "KVH-Liste" header, "Kunde=" and "Daten:" still mark an order. A row with three
    // fields gets the rest empty.
    ASSERT_TRUE(testutil::writeBytes(alt, "Auftrag vom Mai\r\nKunde=Meier\r\nDaten:\r\n3|2,5|KVH0612\r\n"));
    m_script->clear();
    EXPECT_TRUE(m_doc->AuftragOeffnen(alt));
    EXPECT_EQ(meldungen(), QStringList());
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Meier"));
    EXPECT_EQ(zellen(m_doc->Grid(), 1), QStringLiteral("3|2,500|KVH0612||||"));
}

TEST_F(AuftragTest, RowsAreWrittenInDisplayOrder)
{
    TMyGridModel& grid = m_doc->Grid();
    // Data rows get quantities 1, 2 and 3. After data row 3 moves to the top, the text lists 3, 1,
    // 2, each quantity followed by six empty fields.
    grid.SetRows(3);
    for (int r = 1; r <= 3; ++r)
        grid.SetCellValue(spMenge, r, r);
    grid.MoveRowToDisplay(3, 1);
    QString t = text();
    const qsizetype p = t.indexOf(QStringLiteral("Daten:\r\n"));
    ASSERT_GE(p, 0);
    EXPECT_TRUE(t.mid(p).startsWith(QStringLiteral("Daten:\r\n3||||||\r\n1||||||\r\n2||||||\r\nEinstellungen:")));
}

TEST_F(AuftragTest, NewOrderResetsEverything)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH")));
    Globals().GewaehlterLieferant = QStringLiteral("Holz AG");
    Globals().Geaendert = true;
    // OnErsteSeite is expected once for this AuftragNeu.
    int ersteSeite = 0;
    m_doc->OnErsteSeite = [&] { ++ersteSeite; };
    m_doc->AuftragNeu();
    EXPECT_EQ(m_doc->Grid().Rows(), 0);
    EXPECT_EQ(Globals().AuftragsDatei, QString());
    EXPECT_EQ(m_doc->Titel, QStringLiteral("ZORBEL [Unbekannt]"));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(m_doc->StatusOptimiert);
    EXPECT_EQ(m_doc->Kunde, QString());
    EXPECT_EQ(m_doc->Hinweis, QString());
    EXPECT_EQ(Globals().GewaehlterLieferant, QString());
    EXPECT_FALSE(m_doc->BestandGebucht);
    EXPECT_EQ(Globals().ImportDatei, QString());
    // lastIndex -1 is an empty history, unlike the index 0 that opening a file leaves.
    EXPECT_EQ(m_doc->Undo().lastIndex(), -1);
    EXPECT_EQ(ersteSeite, 1);
    // options back to the defaults; the oversize rows stay without values
    const TOptEinstellungen& o = m_doc->Opt;
    // The oversize table keeps three rows, each with an empty value and "J".
    ASSERT_EQ(o.UebermassGrid.size(), 3u);
    for (const TUebermassZeile& z : o.UebermassGrid) {
        EXPECT_EQ(z.Uebermass, QString());
        EXPECT_EQ(z.Rest, QStringLiteral("J"));
    }
    EXPECT_EQ(o.MaxMaterialLaenge, QString());
    EXPECT_EQ(o.Nachbestellen, 1);
    EXPECT_TRUE(o.ResteVerwenden);
    EXPECT_EQ(o.AufschlagPRZ, QStringLiteral("10,0 %"));
}

TEST_F(AuftragTest, OpenSetsCaptionRecentFilesAndUndo)
{
    QStringList titel;
    std::vector<int> berechnet;
    // OnTitel receives each new caption, and OnZeileBerechnen is called once per row read, for
    // rows 1 to 3 in order.
    m_doc->OnTitel = [&](const QString& t) { titel.append(t); };
    m_doc->OnZeileBerechnen = [&](int row) { berechnet.push_back(row); };
    const QString datei = kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("Kunde M\u00FCller.KVH"));
    Globals().Geaendert = true;
    m_doc->AuftragOeffnen(datei);
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    EXPECT_EQ(m_doc->Titel, QStringLiteral("ZORBEL [Kunde M\u00FCller.KVH]"));
    EXPECT_EQ(titel.last(), m_doc->Titel);
    EXPECT_EQ(berechnet, (std::vector<int>{1, 2, 3}));
    // Opening clears the changed flag, puts the file into the recent list and takes the first undo
    // snapshot at index 0.
    EXPECT_FALSE(Globals().Geaendert);
    EXPECT_EQ(m_lastFiles->files(), QStringList{datei});
    EXPECT_EQ(m_doc->Undo().lastIndex(), 0);
    EXPECT_EQ(m_doc->Undo().currentIndex(), 0);
}

TEST_F(AuftragTest, OpenBareNameUsesTheOrderFolder)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("auftraege"));
    QFile::copy(testutil::dataPath(QStringLiteral("Beispiel.KVH")), pfad(QStringLiteral("auftraege/B.KVH")));
    // A relative order folder is looked up below the home folder, and a bare file name is searched
    // for there.
    m_doc->Einstellungen.Auftragspfad = QStringLiteral("auftraege");
    m_doc->AuftragOeffnen(QStringLiteral("B.KVH"));
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("auftraege/B.KVH")));
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Muster"));

    // a stored Windows path keeps its folder
    m_doc->AuftragOeffnen(QStringLiteral("auftraege\\B.KVH"));
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Muster"));
    EXPECT_TRUE(meldungen().isEmpty());
}

TEST_F(AuftragTest, OpenMissingFileLeavesNewOrder)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH")));
    const QString fehlt = pfad(QStringLiteral("fehlt.KVH"));
    QFile leer(pfad(QStringLiteral("leer.KVH")));
    ASSERT_TRUE(leer.open(QIODevice::WriteOnly));
    leer.close();
    // A missing file and an empty file give the same "nicht gefunden!" message. Both leave a new,
    // empty order in place of the open A.KVH.
    for (const QString& name : {fehlt, leer.fileName()}) {
        SCOPED_TRACE(name.toStdString());
        m_script->clear();
        m_doc->AuftragOeffnen(name);
        EXPECT_EQ(meldungen(), QStringList{name + QStringLiteral(" nicht gefunden!")});
        EXPECT_EQ(m_doc->Titel, QStringLiteral("ZORBEL [Unbekannt]"));
        EXPECT_EQ(Globals().AuftragsDatei, QString());
        EXPECT_EQ(m_doc->Grid().Rows(), 0);
        EXPECT_EQ(m_doc->Kunde, QString());
    }
    // Of all these names only A.KVH, opened first, is in the recent list.
    EXPECT_EQ(m_lastFiles->files().size(), 1);

    // a folder, FIFO or device in place of the file is named as what it is
    // (a FIFO is not opened: that would wait for a writer); nothing opened
    const QString ordner = pfad(QStringLiteral("ordner.KVH"));
    // The folder is named like an order file, so only its kind tells it apart.
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString fifo = pfad(QStringLiteral("fifo.KVH"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString kopf = QStringLiteral("Der Auftrag kann nicht geöffnet werden: ");
    const std::pair<QString, QString> faelle[] = {
        {ordner, kopf + ordner + QStringLiteral(" ist ein Ordner, keine Datei.")},
        {fifo, kopf + fifo + QStringLiteral(" ist eine benannte Pipe (FIFO), keine Datei.")},
        {QStringLiteral("/dev/null"), kopf + QStringLiteral("/dev/null ist ein Gerät, keine Datei.")},
    };
    for (const auto& [name, meldung] : faelle) {
        SCOPED_TRACE(name.toStdString());
        m_script->clear();
        m_doc->AuftragOeffnen(name);
        EXPECT_EQ(meldungen(), QStringList{meldung});
        EXPECT_EQ(Globals().AuftragsDatei, QString());
        EXPECT_EQ(m_doc->Titel, QStringLiteral("ZORBEL [Unbekannt]"));
    }

    // A file that may not be read gives the system's reason in German (Qt's
    // was English). Read in a child that root leaves for an unprivileged user.
    const QString gesperrt = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("gesperrt.KVH"));
    // The file may be written but not read by its owner, and the folder lets others in, so a
    // changed user reaches the file but may not read it.
    ASSERT_TRUE(QFile::setPermissions(gesperrt, QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));
    m_script->clear();
    // Flushing first keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        // As root, the child switches to an unprivileged group and user, because root would read
        // the file anyway. If that fails, it exits with 3.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        m_doc->AuftragOeffnen(gesperrt);
        // _exit ends the child without running the test framework's or Qt's teardown there; the
        // exit code carries the result to the parent.
        const QStringList want{QStringLiteral("Fehler beim Lesen von %1: Zugriff verweigert").arg(gesperrt)};
        ::_exit(meldungen() == want ? 0 : 2);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong message, 3: no user change";
}

TEST_F(AuftragTest, SpreadsheetExtensionGoesToTheImport)
{
    const QString xls = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("liste.xls"));
    const QString xlsx = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("liste.XLSX"));
    QStringList importiert;
    // The import hook receives the file name, and returning true reports success. The order then
    // takes the spreadsheet's name although nothing was read into Kunde.
    m_doc->OnExcelImport = [&](const QString& name) {
        importiert.append(name);
        return true;
    };
    m_doc->AuftragOeffnen(xls);
    EXPECT_EQ(importiert, QStringList{xls});
    EXPECT_EQ(m_doc->Kunde, QString());
    EXPECT_EQ(Globals().AuftragsDatei, xls);
    m_doc->AuftragOeffnen(xlsx);
    EXPECT_EQ(importiert.size(), 1);
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Muster"));
}

TEST_F(AuftragTest, SavingAnImportedSpreadsheetAsksForAnOrderName)
{
    const QString xls = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("liste.xls"));
    const QByteArray vorher = testutil::readBytes(xls);
    m_doc->OnExcelImport = [](const QString&) { return true; };
    m_doc->AuftragOeffnen(xls);
    ASSERT_EQ(Globals().AuftragsDatei, xls);

    m_script->clear();
    // Saving never targets the spreadsheet: the save dialog opens with the name changed to ".KVH",
    // and Cancel makes the save return false.
    m_script->pushButton(mrCancel);
    EXPECT_FALSE(m_doc->DateiSpeichernExecute());
    ASSERT_EQ(m_script->requests().size(), 1);
    EXPECT_EQ(m_script->requests()[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(m_script->requests()[0].value, pfad(QStringLiteral("liste.KVH")));
    EXPECT_EQ(testutil::readBytes(xls), vorher);

    m_script->clear();
    // The answered name becomes the order's file, and the spreadsheet keeps its bytes.
    m_script->pushValue(pfad(QStringLiteral("liste.KVH")));
    EXPECT_TRUE(m_doc->DateiSpeichernExecute());
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("liste.KVH")));
    EXPECT_EQ(testutil::readBytes(xls), vorher);
    EXPECT_TRUE(testutil::readBytes(pfad(QStringLiteral("liste.KVH"))).startsWith("KVH-Liste Ver 1.0:\r\n"));
}

TEST_F(AuftragTest, SaveWritesAndReports)
{
    const QString datei = pfad(QStringLiteral("neu.KVH"));
    Globals().Geaendert = true;
    // AuftragSpeichern writes the file and updates the recent list but leaves AuftragsDatei
    // unchanged. It also makes the home folder the current directory.
    ASSERT_TRUE(m_doc->AuftragSpeichern(datei));
    EXPECT_FALSE(Globals().Geaendert);
    EXPECT_EQ(Globals().AuftragsDatei, QString());
    EXPECT_EQ(m_lastFiles->files(), QStringList{datei});
    EXPECT_EQ(QDir::currentPath(), QDir(m_dir.path()).canonicalPath());
    // An empty order still writes the header, empty Kunde and Hinweis, Verbucht=N, the "Daten:"
    // and "Einstellungen:" markers and the settings lines.
    EXPECT_EQ(testutil::readBytes(datei),
              QByteArray("KVH-Liste Ver 1.0:\r\nKunde=\r\nHinweis=\r\nVerbucht=N\r\nDaten:\r\nEinstellungen:\r\n"
                         "\r\n\r\n1JJ\r\n10,0 %\r\n0\r\n0\r\n"));

    // a bare name lands in the home folder
    ASSERT_TRUE(m_doc->AuftragSpeichern(QStringLiteral("kurz.KVH")));
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("kurz.KVH"))));
}

TEST_F(AuftragTest, FailedSaveKeepsTheOldFile)
{
    // No further file can be opened, so the save fails while the old file
    // exists. (A name too long for the temporary beside it did so once.)
    const QString datei = pfad(QStringLiteral("Offen.KVH"));
    ASSERT_TRUE(testutil::writeBytes(datei, "alter Inhalt"));
    Globals().Geaendert = true;
    {
        // The limit is scoped to this block, so it applies to this one save.
        testutil::OpenFileLimit grenze;
        EXPECT_FALSE(m_doc->AuftragSpeichern(datei));
    }
    EXPECT_EQ(testutil::readBytes(datei), QByteArray("alter Inhalt"));
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_TRUE(m_lastFiles->files().isEmpty());
    const QStringList m = meldungen();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Fehler beim Speichern von ") + datei + QStringLiteral("\r\n")));
    // More text follows the CR LF: the reason for the failure.
    EXPECT_GT(m[0].size(), (QStringLiteral("Fehler beim Speichern von ") + datei + QStringLiteral("\r\n")).size());
}

TEST_F(AuftragTest, FullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const QString datei = pfad(QStringLiteral("Voll.KVH"));
    ASSERT_TRUE(testutil::writeBytes(datei, "alter Inhalt"));
    Globals().Geaendert = true;
    {
        // The save fails under the size limit, yet the old content stays and the changed flag
        // remains set.
        testutil::FileSizeLimit grenze(8);
        EXPECT_FALSE(m_doc->AuftragSpeichern(datei));
    }
    EXPECT_EQ(testutil::readBytes(datei), QByteArray("alter Inhalt"));
    EXPECT_TRUE(Globals().Geaendert);
    const QStringList m = meldungen();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Fehler beim Speichern von ") + datei + QStringLiteral("\r\n")));
}

TEST_F(AuftragTest, MissingHomeFolderIsReported)
{
    // A home folder that does not exist makes the save fail before any file appears, even though
    // the target's own folder exists.
    Globals().HomeVerzeichnis = pfad(QStringLiteral("gibtsnicht/"));
    Globals().Geaendert = true;
    EXPECT_FALSE(m_doc->AuftragSpeichern(pfad(QStringLiteral("x.KVH"))));
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("x.KVH"))));
    EXPECT_TRUE(Globals().Geaendert);
    const QStringList m = meldungen();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Fehler beim Speichern von ")));
}

TEST_F(AuftragTest, CaptionText)
{
    // The caption takes the part after the last '/' or '\', so Windows paths work too; an empty
    // name shows "Unbekannt".
    const struct { const char* name; const char* titel; } faelle[] = {
        {"", "ZORBEL [Unbekannt]"},
        {"/a/b/Auftrag 1.KVH", "ZORBEL [Auftrag 1.KVH]"},
        {"C:\\Auftraege\\M\u00FCller.KVH", "ZORBEL [M\u00FCller.KVH]"},
        {"nur.KVH", "ZORBEL [nur.KVH]"},
    };
    for (const auto& f : faelle) {
        m_doc->TitelSetzen(QString::fromUtf8(f.name));
        EXPECT_EQ(m_doc->Titel, QString::fromUtf8(f.titel));
    }
}

TEST_F(AuftragTest, SaveQuestion)
{
    const QString datei = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("B.KVH"));
    m_doc->AuftragOeffnen(datei);
    const QString frage = QStringLiteral("Soll die Datei ") + datei + QStringLiteral(" gespeichert werden?");

    // unchanged: nothing is asked
    EXPECT_TRUE(m_doc->SpeichernAbfragen());
    EXPECT_TRUE(m_script->requests().isEmpty());

    m_doc->Kunde = QStringLiteral("Neu");
    Globals().Geaendert = true;
    // Cancel stops the action and returns false. No goes on without saving. Yes saves the file and
    // clears the changed flag.
    const struct { int antwort; bool ergebnis; bool gespeichert; } faelle[] = {
        {mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.antwort);
        m_script->clear();
        m_script->pushButton(f.antwort);
        EXPECT_EQ(m_doc->SpeichernAbfragen(), f.ergebnis);
        ASSERT_EQ(m_script->requests().size(), 1);
        const auto& r = m_script->requests()[0];
        EXPECT_EQ(r.text, frage);
        // The question is a confirmation offering Yes, No and Cancel, in that order.
        EXPECT_EQ(r.buttons, (platform::Buttons{mrYes, mrNo, mrCancel}));
        EXPECT_EQ(r.msgType, platform::MsgType::Confirmation);
        const bool neu = testutil::readBytes(datei).contains("Kunde=Neu\r\n");
        EXPECT_EQ(neu, f.gespeichert);
        EXPECT_EQ(Globals().Geaendert, !f.gespeichert);
    }
}

TEST_F(AuftragTest, SaveQuestionOfAnUnnamedOrder)
{
    m_doc->Kunde = QStringLiteral("Ohne Namen");
    Globals().Geaendert = true;
    // The suggested name is "Auftrag " plus today's date in German format plus ".KVH".
    const QString vorschlag = QStringLiteral("Auftrag ") + platform::formatDate(QDate::currentDate())
                              + QStringLiteral(".KVH");

    // Yes, then Cancel in the save dialog: the close does not go on
    m_script->pushButton(mrYes);
    m_script->pushButton(mrCancel);
    EXPECT_FALSE(m_doc->SchliessenErlaubt());
    ASSERT_EQ(m_script->requests().size(), 2);
    const auto& dlg = m_script->requests()[1];
    EXPECT_EQ(dlg.kind, DialogKind::SaveFile);
    EXPECT_EQ(dlg.caption, QStringLiteral("Auftrag speichern"));
    EXPECT_EQ(dlg.value, vorschlag);
    // The dialog opens in the home folder, and the filter lists description and pattern pairs
    // separated by '|'.
    EXPECT_EQ(dlg.folder, m_dir.path() + QLatin1Char('/'));
    EXPECT_EQ(dlg.filter, QStringLiteral("KVH Auftrag|*.KVH|Alle Dateien|*.*"));
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(Globals().AuftragsDatei, QString());

    // Yes and a name without extension
    m_script->clear();
    m_script->pushButton(mrYes);
    // A name without an extension gets ".KVH" appended, and the order takes the new name and
    // caption.
    m_script->pushValue(pfad(QStringLiteral("Kunde")));
    EXPECT_TRUE(m_doc->SchliessenErlaubt());
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("Kunde.KVH")));
    EXPECT_EQ(m_doc->Titel, QStringLiteral("ZORBEL [Kunde.KVH]"));
    EXPECT_TRUE(testutil::readBytes(pfad(QStringLiteral("Kunde.KVH"))).contains("Kunde=Ohne Namen\r\n"));
    EXPECT_FALSE(Globals().Geaendert);

    // a batch run closes without asking
    Globals().Geaendert = true;
    // In batch mode SchliessenErlaubt returns true without any request, even with unsaved changes.
    Globals().Stapelbetrieb = true;
    m_script->clear();
    EXPECT_TRUE(m_doc->SchliessenErlaubt());
    EXPECT_TRUE(m_script->requests().isEmpty());
}

// The suffix used to be added after the dialog closed: "Kunde" silently
// replaced "Kunde.KVH". The dialog adds it now, so that its own overwrite
// question covers the real name; a name that still comes without one is
// asked about before an existing file is replaced.
TEST_F(AuftragTest, SaveAsNeverReplacesAnExistingOrderUnasked)
{
    const QString vorhanden = pfad(QStringLiteral("Kunde.KVH"));
    ASSERT_TRUE(testutil::writeBytes(vorhanden, "alt"));
    m_doc->Kunde = QStringLiteral("Neu");
    struct Fall {
        int antwort;
        bool gespeichert;
    };
    // The dialog is asked for the default suffix "KVH" but returns "Kunde" without one. The
    // document therefore asks its own overwrite question about Kunde.KVH.
    for (const Fall f : {Fall{mrNo, false}, Fall{mrYes, true}}) {
        SCOPED_TRACE(f.gespeichert);
        m_script->clear();
        m_script->pushValue(pfad(QStringLiteral("Kunde")));
        m_script->pushButton(f.antwort);
        EXPECT_EQ(m_doc->DateiSpeichernUnterExecute(), f.gespeichert);
        ASSERT_EQ(m_script->requests().size(), 2);
        EXPECT_EQ(m_script->requests()[0].defaultSuffix, QStringLiteral("KVH"));
        EXPECT_EQ(m_script->requests()[1].text, QStringLiteral("Die Datei ") + vorhanden
                                                    + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"));
        // Only Yes replaces the old "alt" content and names the order Kunde.KVH.
        EXPECT_EQ(testutil::readBytes(vorhanden).startsWith("KVH-Liste"), f.gespeichert);
        EXPECT_EQ(Globals().AuftragsDatei, f.gespeichert ? vorhanden : QString());
    }
    // A name the dialog completed is not asked about twice.
    m_script->clear();
    // With the full name from the dialog, the dialog's request is the only one recorded.
    m_script->pushValue(vorhanden);
    EXPECT_TRUE(m_doc->DateiSpeichernUnterExecute());
    EXPECT_EQ(m_script->requests().size(), 1);
}

// A dot in a typed name is no extension: "Auftrag 12.03" was written
// without ".KVH". Only a name ending in ".KVH", in any case, keeps its own.
TEST_F(AuftragTest, SaveAsAddsTheExtensionToANameWithADot)
{
    // A name ending in ".KVH", in any case, is kept as it is; any other name gets ".KVH" appended.
    // A trailing dot is not doubled, so "Halle 1." becomes "Halle 1.KVH".
    const struct {
        const char* getippt;
        const char* datei;
    } faelle[] = {
        {"Auftrag 12.03", "Auftrag 12.03.KVH"},
        {"Kunde.txt", "Kunde.txt.KVH"},
        {"Halle 1.", "Halle 1.KVH"},
        {"Klein.kvh", "Klein.kvh"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        m_script->clear();
        m_script->pushValue(pfad(QString::fromUtf8(f.getippt)));
        EXPECT_TRUE(m_doc->DateiSpeichernUnterExecute());
        EXPECT_EQ(m_script->requests().size(), 1);
        EXPECT_EQ(Globals().AuftragsDatei, pfad(QString::fromUtf8(f.datei)));
        EXPECT_TRUE(testutil::readBytes(pfad(QString::fromUtf8(f.datei))).startsWith("KVH-Liste"));
    }
    // The typed names themselves are never written.
    EXPECT_FALSE(QFileInfo::exists(pfad(QStringLiteral("Auftrag 12.03"))));
    EXPECT_FALSE(QFileInfo::exists(pfad(QStringLiteral("Kunde.txt"))));
}

// A name without suffix names the existing order whatever the case of its
// extension ("Lager" with "Lager.kvh" there): asked about and replaced,
// never a second file "Lager.KVH" beside it.
TEST_F(AuftragTest, SaveAsWithoutSuffixReplacesTheOrderOfThatName)
{
    const QString vorhanden = pfad(QStringLiteral("Lager.kvh"));
    ASSERT_TRUE(testutil::writeBytes(vorhanden, "alt"));
    // The existing file is matched without regard to case, so after the question the order
    // replaces Lager.kvh.
    m_script->pushValue(pfad(QStringLiteral("Lager")));
    m_script->pushButton(mrYes);
    EXPECT_TRUE(m_doc->DateiSpeichernUnterExecute());
    ASSERT_EQ(m_script->requests().size(), 2);
    EXPECT_EQ(m_script->requests()[1].text, QStringLiteral("Die Datei ") + vorhanden
                                                + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"));
    EXPECT_EQ(Globals().AuftragsDatei, vorhanden);
    EXPECT_TRUE(testutil::readBytes(vorhanden).startsWith("KVH-Liste"));
    EXPECT_FALSE(QFileInfo::exists(pfad(QStringLiteral("Lager.KVH"))));
}

// An order file larger than any order is refused before it is read, and the
// order shown stays; so is a device that never ends.
TEST_F(AuftragTest, AnOversizedOrderFileIsRefusedBeforeReading)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH")));
    const QString vorher = text();
    const QString riesig = pfad(QStringLiteral("Riesig.KVH"));
    {
        QFile f(riesig);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("KVH-Liste Ver 1.0:\r\nKunde=") > 0);
        // Resizing after the header makes a 100 MB file without writing all of it, which exceeds
        // the 64 MB limit named in the message.
        ASSERT_TRUE(f.resize(qint64(100) * 1024 * 1024));
    }
    m_script->clear();
    m_doc->AuftragOeffnen(riesig);
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_EQ(meldungen()[0], QStringLiteral("Die Datei ") + riesig
                                  + QStringLiteral(" ist zu gro\u00DF f\u00FCr einen Auftrag (h\u00F6chstens 64 MB)."));
    // The refusal is an error message. The order shown before keeps its name and its text.
    EXPECT_EQ(m_script->requests()[0].msgType, platform::MsgType::Error);
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("A.KVH")));
    EXPECT_EQ(text(), vorher);
}

// "¶" separates rows only in the oversize line; every other text keeps it,
// and such a file reads and writes back byte for byte, also a second time.
TEST_F(AuftragTest, PilcrowsInTextsRoundTripByteForByte)
{
    const QString p = QStringLiteral("\u00B6");
    // Every %1 becomes "¶", in Kunde, Hinweis, data cells, a plan line and the settings. The
    // oversize line holds two of them, and the order reads two oversize rows from it.
    const QString inhalt = QStringLiteral("KVH-Liste Ver 1.0:\r\n"
                                          "Kunde=M\u00FCller %1 S\u00F6hne\r\n"
                                          "Hinweis=Fach %1\r\n"
                                          "Verbucht=N\r\n"
                                          "Daten:\r\n"
                                          "2|2,500|KVH%10612|Pfette %1 oben|K%1|S|\r\n"
                                          "Optimierung:\r\n"
                                          "1|KVH%10612|0|6000|0|0|4|ART%11|Halle %1\r\n"
                                          "1:2500|1:2500|0:996|\r\n"
                                          "Einstellungen:\r\n"
                                          "KVH0612|1,0 cm|2|J|%1B|||N|%1\r\n"
                                          "7,50 m\r\n"
                                          "1JJ\r\n"
                                          "10,0 %1%\r\n"
                                          "0\r\n"
                                          "0\r\n")
                                .arg(p);
    const QByteArray original = platform::toWin1252(inhalt);
    const QString datei = pfad(QStringLiteral("Pilcrow.KVH"));
    ASSERT_TRUE(testutil::writeBytes(datei, original));
    m_doc->AuftragOeffnen(datei);
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("M\u00FCller %1 S\u00F6hne").arg(p));
    EXPECT_EQ(zellen(m_doc->Grid(), 1), QStringLiteral("2|2,500|KVH%10612|Pfette %1 oben|K%1|S|").arg(p));
    ASSERT_EQ(m_doc->Opt.UebermassGrid.size(), 2u);
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Lagerort, QStringLiteral("Halle %1").arg(p));
    const QString erste = pfad(QStringLiteral("erste.KVH"));
    ASSERT_TRUE(m_doc->AuftragSpeichern(erste));
    EXPECT_EQ(testutil::readBytes(erste), original);

    // A file the writer cannot keep as it is (cells of the oversize line
    // holding "¶") settles with the first write.
    QString schief = inhalt;
    // The first save of this file need not match its bytes. Saving the reopened first copy again
    // must reproduce it exactly, and no message may appear on the way.
    schief.replace(QStringLiteral("KVH0612|1,0 cm"), QStringLiteral("KVH%10612|1,0%1 cm").arg(p));
    ASSERT_TRUE(testutil::writeBytes(datei, platform::toWin1252(schief)));
    m_doc->AuftragOeffnen(datei);
    ASSERT_TRUE(m_doc->AuftragSpeichern(erste));
    m_doc->AuftragOeffnen(erste);
    const QString zweite = pfad(QStringLiteral("zweite.KVH"));
    ASSERT_TRUE(m_doc->AuftragSpeichern(zweite));
    EXPECT_EQ(testutil::readBytes(zweite), testutil::readBytes(erste));
    EXPECT_TRUE(m_script->requests().isEmpty());
}

// Texts Windows-1252 cannot hold used to turn into "?" when saved: they
// keep their UTF-8 bytes in the registry store's form, and a typed text
// that reads like such a value is marked as well. Figures are never marked,
// and a file of an older version with "?" reads as before.
TEST_F(AuftragTest, TextsWindows1252CannotHoldSurviveTheFile)
{
    TMyGridModel& g = m_doc->Grid();
    g.SetRows(1);
    // Columns 4 to 6 hold text that Windows-1252 cannot hold or that starts with "hex:". Quantity,
    // length and material are plain.
    const QStringList zeile{"3", "2,500", "KVH0612", "Łata", "hex:c5,81", "√2", ""};
    for (int c = 1; c <= zeile.size(); ++c)
        g.SetCellText(c, 1, zeile[c - 1]);
    m_doc->Kunde = QStringLiteral("Dvořák");
    m_doc->Hinweis = QStringLiteral("Müller");
    Globals().ImportDatei = QStringLiteral("/daten/Łódź.csv");
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    plan.Daten.Material = QStringLiteral("KVH0612");
    plan.Daten.Lagerort = QStringLiteral("Hala Ł");
    plan.Teile = {{1, 2500, 0}};
    Globals().OptimierungsErgebnisse = {plan};

    const QString datei = pfad(QStringLiteral("Unicode.KVH"));
    ASSERT_TRUE(m_doc->AuftragSpeichern(datei));
    const QString text = platform::fromWin1252(testutil::readBytes(datei));
    // Kunde cannot be held, so it is written as "hex:" followed by its UTF-8 bytes. Hinweis can be
    // held and stays as it is.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nKunde=hex:44,76,6f,c5,99,c3,a1,6b\r\nHinweis=Müller\r\n")));
    // The typed "hex:c5,81" is itself encoded, so reading it back yields the typed text rather
    // than a decoded one.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n3|2,500|KVH0612|hex:c5,81,61,74,61|hex:68,65,78,3a,63,35,2c,38,31|"
                                             "hex:e2,88,9a,32|\r\n")));
    // No text fell back to "?".
    EXPECT_FALSE(text.contains(u'?'));

    m_doc->AuftragNeu();
    ASSERT_TRUE(m_doc->AuftragOeffnen(datei));
    EXPECT_EQ(zellen(g, 1), zeile.join(u'|'));
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Dvořák"));
    EXPECT_EQ(m_doc->Hinweis, QStringLiteral("Müller"));
    EXPECT_EQ(Globals().ImportDatei, QStringLiteral("/daten/Łódź.csv"));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Lagerort, QStringLiteral("Hala Ł"));
    // Undo keeps them too: its snapshots are the same text.
    g.SetCellText(spBemerkung, 1, QStringLiteral("ändern"));
    m_doc->Undo().Snapshot();
    m_doc->Undo().Undo();
    EXPECT_EQ(zellen(g, 1), zeile.join(u'|'));

    // In this file "?" stays a question mark, and the "hex:" cells come back exactly as written.
    const QByteArray alt = platform::toWin1252(QStringLiteral(
        "KVH-Liste Ver 1.0:\r\nKunde=Dvo?ák\r\nDaten:\r\n1|1,000|hex:4b|?ata|hex:zz|||\r\n"));
    ASSERT_TRUE(testutil::writeBytes(datei, alt));
    ASSERT_TRUE(m_doc->AuftragOeffnen(datei));
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Dvo?ák"));
    EXPECT_EQ(zellen(g, 1), QStringLiteral("1|1,000|hex:4b|?ata|hex:zz||"));
}

TEST_F(AuftragTest, SaveAsOfAPostedOrderClearsTheFlag)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH")));
    ASSERT_TRUE(m_doc->BestandGebucht);
    // The save-as dialog suggests the current file A.KVH. The copy is written as not posted, and
    // the order's flag is cleared to match.
    m_script->pushValue(pfad(QStringLiteral("Kopie.KVH")));
    EXPECT_TRUE(m_doc->DateiSpeichernUnterExecute());
    ASSERT_EQ(m_script->requests().size(), 1);
    EXPECT_EQ(m_script->requests()[0].value, pfad(QStringLiteral("A.KVH")));
    EXPECT_FALSE(m_doc->BestandGebucht);
    EXPECT_TRUE(testutil::readBytes(pfad(QStringLiteral("Kopie.KVH"))).contains("\r\nVerbucht=N\r\n"));
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("Kopie.KVH")));
    // The new name is the last entry of the recent list, which is where the latest file goes.
    EXPECT_EQ(m_lastFiles->files().last(), pfad(QStringLiteral("Kopie.KVH")));

    // Save with a name saves without a dialog
    m_script->clear();
    m_doc->Hinweis = QStringLiteral("zweiter Stand");
    EXPECT_TRUE(m_doc->DateiSpeichernExecute());
    EXPECT_TRUE(m_script->requests().isEmpty());
    EXPECT_TRUE(testutil::readBytes(pfad(QStringLiteral("Kopie.KVH"))).contains("Hinweis=zweiter Stand\r\n"));
}

// "Speichern unter" that fails to write used to leave the order renamed to
// the file it did not write, and without the posted flag its stock has.
TEST_F(AuftragTest, AFailedSaveAsKeepsTheNameAndThePostedFlag)
{
    const QString datei = kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH"));
    m_doc->AuftragOeffnen(datei);
    ASSERT_TRUE(m_doc->BestandGebucht);
    const QString titel = m_doc->Titel;
    // A folder that does not exist cannot take the file.
    const QString ziel = pfad(QStringLiteral("fehlt/Kopie.KVH"));
    m_script->pushValue(ziel);
    // The write fails with one message, and name, caption and posted flag stay as they were after
    // opening A.KVH.
    EXPECT_FALSE(m_doc->DateiSpeichernUnterExecute());
    EXPECT_EQ(meldungen().size(), 1);
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    EXPECT_EQ(m_doc->Titel, titel);
    EXPECT_TRUE(m_doc->BestandGebucht);
    EXPECT_FALSE(QFile::exists(ziel));
}

TEST_F(AuftragTest, OpenAndNewCommands)
{
    const QString a = kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH"));
    const QString b = kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("B.KVH"));
    // The open dialog is answered with A.KVH, and its request is the first one recorded.
    m_script->pushValue(a);
    m_doc->DateiOeffnenExecute();
    EXPECT_EQ(Globals().AuftragsDatei, a);
    EXPECT_EQ(m_script->requests()[0].caption, QStringLiteral("Auftrag \u00F6ffnen"));
    EXPECT_EQ(m_script->requests()[0].kind, DialogKind::OpenFile);

    // a modified order: Cancel on the question keeps it
    Globals().Geaendert = true;
    m_script->clear();
    // The open dialog comes first and takes B.KVH. The save question for the changed order follows
    // and gets Cancel, so A.KVH stays.
    m_script->pushValue(b);
    m_script->pushButton(mrCancel);
    m_doc->DateiOeffnenExecute();
    EXPECT_EQ(Globals().AuftragsDatei, a);
    // New with Cancel on the save question also keeps A.KVH and its content.
    m_script->pushButton(mrCancel);
    m_doc->DateiNeuExecute();
    EXPECT_EQ(Globals().AuftragsDatei, a);
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Muster"));

    // Cancel in the open dialog asks nothing more
    m_script->clear();
    // Cancel in the open dialog ends the command before the save question, so only one request is
    // recorded.
    m_script->pushButton(mrCancel);
    m_doc->DateiOeffnenExecute();
    EXPECT_EQ(m_script->requests().size(), 1);

    // No: the other order opens from the recent-files menu
    m_doc->AuftragOeffnen(b);
    Globals().Geaendert = true;
    ASSERT_EQ(m_lastFiles->files(), (QStringList{a, b}));
    m_script->clear();
    m_script->pushButton(mrNo);
    // Menu entry 0 holds A.KVH, the older file. Opening it moves it to the end of the list.
    m_doc->LastFileOeffnen(m_menu[0]);
    EXPECT_EQ(Globals().AuftragsDatei, a);
    EXPECT_EQ(m_lastFiles->files(), (QStringList{b, a}));

    // New after No
    Globals().Geaendert = true;
    // No discards the changes and starts an empty order.
    m_script->pushButton(mrNo);
    m_doc->DateiNeuExecute();
    EXPECT_EQ(Globals().AuftragsDatei, QString());
    EXPECT_EQ(m_doc->Kunde, QString());
}

TEST_F(AuftragTest, UndoRedoAcrossEdits)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH")));
    TUndo& undo = m_doc->Undo();
    TMyGridModel& grid = m_doc->Grid();
    const QString geladen = text();

    grid.SetCellText(spMaterial, 1, QStringLiteral("KVH 80x160"));
    // ErgebnisLoeschen drops the plans before the snapshot, so that state has no plans and is not
    // optimized.
    m_doc->ErgebnisLoeschen();
    undo.Snapshot();
    const QString bearbeitet = text();
    m_doc->Kunde = QStringLiteral("Anderer Kunde");
    undo.Snapshot();
    // Three states now exist: index 0 from opening, and 1 and 2 from the two snapshots.
    EXPECT_EQ(undo.lastIndex(), 2);

    // One Undo goes back to state 1: the edited material stays, but Kunde is the file's again.
    undo.Undo();
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("M\u00FCller & S\u00F6hne GmbH"));
    EXPECT_EQ(grid.GetCellText(spMaterial, 1), QStringLiteral("KVH 80x160"));
    EXPECT_EQ(text(), bearbeitet);
    // Back at state 0, the plans and the optimized status return along with the text.
    undo.Undo();
    EXPECT_EQ(text(), geladen);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 3u);
    EXPECT_TRUE(m_doc->StatusOptimiert);

    undo.Redo();
    EXPECT_EQ(text(), bearbeitet);
    EXPECT_FALSE(m_doc->StatusOptimiert);
    undo.Redo();
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("Anderer Kunde"));
}

// An order whose text spans many pieces: opened from its bytes, saved byte
// for byte, and undone and redone through states of several pieces.
TEST_F(AuftragTest, LargeOrderOpensSavesAndUndoes)
{
    QString datei = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=M\u00FCller\r\nHinweis=\r\nVerbucht=N\r\nDaten:\r\n");
    // Each row varies with r. Row 7000 gets quantity 7000 % 17 + 1 = 14, length 7000 % 12 + 1 = 5
    // shown as "5,250", width 60 + 0·20 = 60, remark "K0", and a price because 7000 is divisible
    // by 5.
    const int zeilen = 8000;
    for (int r = 1; r <= zeilen; ++r)
        datei += QStringLiteral("%1|%2,250|KVH %3x120|Pos %4 \u00E4\u00DF|K%5||%6\r\n")
                     .arg(r % 17 + 1)
                     .arg(r % 12 + 1)
                     .arg(60 + r % 5 * 20)
                     .arg(r)
                     .arg(r % 7)
                     .arg(r % 5 == 0 ? QStringLiteral("412,50 \u20AC") : QString());
    datei += QStringLiteral("Einstellungen:\r\n\r\n\r\n1JJ\r\n10,0 %\r\n0\r\n0\r\n");
    // The text is made longer than four undo pieces, so each state is split into several.
    ASSERT_GT(datei.size(), 4 * AuftragTextTeilZeichen);
    const QString name = pfad(QStringLiteral("gross.KVH"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Windows-1252 writes one byte per character, so the byte count equals the string length.
        ASSERT_EQ(f.write(platform::toWin1252(datei)), datei.size());
    }
    m_doc->AuftragOeffnen(name);
    TMyGridModel& grid = m_doc->Grid();
    ASSERT_EQ(grid.Rows(), zeilen);
    EXPECT_EQ(zellen(grid, 7000), QStringLiteral("14|5,250|KVH 60x120|Pos 7000 \u00E4\u00DF|K0||412,50 \u20AC"));
    EXPECT_EQ(m_doc->Kunde, QStringLiteral("M\u00FCller"));
    const QString geladen = text();
    EXPECT_EQ(geladen, datei);

    // The undo state is the text in pieces of whole lines.
    const QStringList stand = m_doc->Undo().SavedState().LastState;
    // The pieces joined with CR LF, plus a final CR LF, give the whole text back, so every piece
    // ends at a line boundary.
    EXPECT_GT(stand.size(), 3);
    EXPECT_EQ(stand.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), geladen);

    const QString kopie = pfad(QStringLiteral("kopie.KVH"));
    ASSERT_TRUE(m_doc->AuftragSpeichern(kopie));
    EXPECT_EQ(testutil::readBytes(kopie), platform::toWin1252(datei));

    TUndo& undo = m_doc->Undo();
    grid.SetCellText(spBemerkung, 7000, QStringLiteral("ge\u00E4ndert"));
    undo.Snapshot();
    grid.DeleteDisplayRow(1);
    undo.Snapshot();
    const QString ohneErste = text();
    // Two Undos go back past the deletion and past the cell edit to the loaded text.
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(text(), geladen);
    EXPECT_EQ(grid.Rows(), zeilen);
    EXPECT_EQ(grid.GetCellText(spBemerkung, 7000), QStringLiteral("Pos 7000 \u00E4\u00DF"));
    undo.Redo();
    EXPECT_EQ(grid.GetCellText(spBemerkung, 7000), QStringLiteral("ge\u00E4ndert"));
    undo.Redo();
    EXPECT_EQ(text(), ohneErste);
    EXPECT_EQ(grid.Rows(), zeilen - 1);
}

TEST_F(AuftragTest, UndoKeepsThePostedFlag)
{
    m_doc->AuftragOeffnen(kopie(QStringLiteral("MitPlaenen.KVH"), QStringLiteral("A.KVH")));
    TUndo& undo = m_doc->Undo();
    ASSERT_TRUE(m_doc->BestandGebucht);
    // the posting is reversed, then the order is edited
    m_doc->BestandGebucht = false;
    m_doc->Hinweis = QStringLiteral("ge\u00E4ndert");
    // The snapshot stores the flag as false, while state 0 stores it as true. Undo and redo must
    // keep the flag the document has at that moment, not either stored one.
    undo.Snapshot();
    QList<bool> angezeigt;
    m_doc->OnAnzeigen = [&] { angezeigt.append(m_doc->BestandGebucht); };
    undo.Undo();
    // State 0's Hinweis starts with "Äpfel", which shows the undo took place.
    EXPECT_EQ(m_doc->Hinweis.left(5), QStringLiteral("\u00C4pfel"));
    EXPECT_FALSE(m_doc->BestandGebucht);
    // the window never sees the stored flag
    EXPECT_EQ(angezeigt, QList<bool>{false});

    // a posting made after the older state survives redo and undo
    m_doc->BestandGebucht = true;
    undo.Redo();
    EXPECT_EQ(m_doc->Hinweis, QStringLiteral("ge\u00E4ndert"));
    EXPECT_TRUE(m_doc->BestandGebucht);
}

TEST_F(AuftragTest, HooksSeeTheDocumentChange)
{
    int lesen = 0;
    int anzeigen = 0;
    int planAnsicht = 0;
    // The document reads the window's controls through this hook before it saves, so the value set
    // here is what the file holds.
    m_doc->OnSteuerelementeLesen = [&] {
        ++lesen;
        m_doc->Kunde = QStringLiteral("aus dem Fenster");
    };
    m_doc->OnAnzeigen = [&] { ++anzeigen; };
    m_doc->OnErgebnisLoeschen = [&] { ++planAnsicht; };
    auto trace = std::make_shared<QStringList>();
    // Tracing is made active, with a factory whose Spur windows collect the lines in trace.
    SetDebugEnvironment({[] { return true; }, [] { return true; }, [] { return QString(); }});
    SetTraceWindowFactory([trace] { return std::make_unique<Spur>(trace); });
    ResetTrace();
    m_doc->AuftragOeffnen(kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH")));
    EXPECT_GE(anzeigen, 1);
    EXPECT_GE(planAnsicht, 1);
    ASSERT_TRUE(m_doc->AuftragSpeichern(pfad(QStringLiteral("B.KVH"))));
    EXPECT_GE(lesen, 1);
    EXPECT_TRUE(testutil::readBytes(pfad(QStringLiteral("B.KVH"))).contains("Kunde=aus dem Fenster\r\n"));
    // the undo snapshot writes no trace line, the save does
    m_doc->Undo().Snapshot();
    // Of opening, saving and the snapshot, only the save wrote a line.
    EXPECT_EQ(*trace, QStringList{QStringLiteral("Verbucht:N\t")});
    // Clearing the factory and the environment again keeps later tests from tracing.
    SetTraceWindowFactory({});
    SetDebugEnvironment({});
    ResetTrace();
}

} // namespace

namespace {

TEST_F(AuftragTest, WorksOnTheWindowsGridModel)
{
    TMyGridModel fensterGrid;
    // Given a model, the document works on it instead of its own and sets it up with
    // AuftragSpalten columns, their headings and masks.
    TAuftragDokument doc(&fensterGrid);
    EXPECT_EQ(&doc.Grid(), &fensterGrid);
    ASSERT_EQ(fensterGrid.Cols(), AuftragSpalten);
    EXPECT_EQ(fensterGrid.Col(spFestpreis).Heading, QStringLiteral("Festpreis  [\u20AC/m\u00B3]"));
    EXPECT_EQ(fensterGrid.Col(spVolumen).MaskName, QStringLiteral("%0.3f m\u00B3"));
    doc.AuftragOeffnen(kopie(QStringLiteral("Beispiel.KVH"), QStringLiteral("A.KVH")));
    ASSERT_EQ(fensterGrid.Rows(), 1);
    // Opening fills the given model, so a window showing it sees the order's rows.
    EXPECT_EQ(zellen(fensterGrid, 1), QStringLiteral("3|2,350|M1||||"));
}

} // namespace
