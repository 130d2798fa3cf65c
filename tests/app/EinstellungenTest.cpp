/*
 * Tests TEinstellungen, the settings form that reads and writes a Windows-1252 INI file, together
 * with the module functions around it: password hashes and prompts, start hooks, master-data mode
 * and the per-customer Excel mapping stored in the database. Most tests write an INI with
 * schreiben or EinstellungenSchreiben and read it into a fresh form with EinstellungenLesen. They
 * then compare values, grid columns or raw bytes. The fixture installs a scripted interaction that
 * records dialogs instead of showing them, and it clears command-line parameters and globals
 * around each test. KundeTest adds an SQLite test database set as the lookup connection.
 */
#include "app/Einstellungen.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include "support/QtPrinters.h"
#include "support/DbTestServer.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Ends each row inside a grid value in the tests' own INI texts, as in "x|S1|u|h|9|¶".
const QString kPilcrow = QStringLiteral("¶");

// Joins the lines with CRLF, adds a final CRLF and converts to Windows-1252. For example
// {"[Grundwerte]", "MWST=16,0 %"} becomes "[Grundwerte]\r\nMWST=16,0 %\r\n" as single-byte text.
QByteArray iniBytes(const QStringList& zeilen)
{
    return platform::toWin1252(zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Reads column c for rows 1 to Rows(), passing each row through DataRowOf first, so the list
// follows that mapping rather than raw storage order.
QStringList spalte(const TMyGridModel& g, int c)
{
    QStringList out;
    for (int r = 1; r <= g.Rows(); ++r)
        out.append(g.GetCellText(c, g.DataRowOf(r)));
    return out;
}

// Fills the free settings from row 1 on: key, value.
void freieEinstellungen(TEinstellungen& e, const QList<QPair<QString, QString>>& zeilen)
{
    // The rows are written from 1 without adding any. A fresh SonstigesGrid has 4 rows, and the
    // callers here pass at most 3 pairs.
    TMyGridModel& g = e.Grid(QStringLiteral("SonstigesGrid"));
    for (int r = 1; r <= zeilen.size(); ++r) {
        g.SetCellText(SonstigesSpalte::Key, r, zeilen.at(r - 1).first);
        g.SetCellText(SonstigesSpalte::Daten, r, zeilen.at(r - 1).second);
    }
}

class EinstellungenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Clears the parameters so that a /MDB= parameter set by another test cannot change
        // Globals().Datenbank here.
        SetCmdLineParams({});
        m_alt = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    }
    void TearDown() override
    {
        platform::setInteraction(std::move(m_alt));
        SetCmdLineParams({});
        ResetGlobals();
    }
    platform::ScriptedInteraction& dialoge()
    {
        // The cast holds only between SetUp and TearDown, while the fixture's scripted interaction
        // is the one installed.
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    QString datei(const QString& name = QStringLiteral("ZORBEL.INI")) const { return m_dir.filePath(name); }
    // The write is checked with EXPECT, so the name comes back even if the bytes could not be
    // written, and the test goes on.
    QString schreiben(const QStringList& zeilen)
    {
        const QString name = datei();
        EXPECT_TRUE(testutil::writeBytes(name, iniBytes(zeilen)));
        return name;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::Interaction> m_alt;
};

// Reads a stored fixture file, checks the parsed values, then writes it back. Any change in order,
// format or encoding makes the final byte comparison fail.
TEST_F(EinstellungenTest, FixtureReadsAndWritesBackByteIdentical)
{
    const QByteArray original = testutil::readBytes(testutil::dataPath(QStringLiteral("Einstellungen_ZORBEL.INI")));
    ASSERT_FALSE(original.isEmpty());
    const QString name = datei();
    ASSERT_TRUE(testutil::writeBytes(name, original));
    // An order document must exist because AktuellesAuftragsGrid() supplies the grid that receives
    // the column layout checked below: display column 1 holds data column 2, and column 3 is 210
    // wide.
    Globals().Auftrag = std::make_shared<TAuftragDokument>();

    TEinstellungen e;
    e.EinstellungenLesen(name, AktuellesAuftragsGrid());

    EXPECT_EQ(e.Nachbestellen(), 1);
    EXPECT_FALSE(e.ResteVerwenden());
    EXPECT_DOUBLE_EQ(e.RestAusnutzung(), 60);
    EXPECT_DOUBLE_EQ(e.MindestRestlaenge(), 1.5);
    EXPECT_DOUBLE_EQ(e.AufschlagPRZ(), 12.5);
    EXPECT_EQ(e.Mengenberechnung(), 1);
    EXPECT_EQ(e.KostenLabel(), QStringLiteral("Kosten pro Schnitt"));
    EXPECT_DOUBLE_EQ(e.Zuschnittskosten(), 2.5);
    EXPECT_EQ(e.Stammverzeichnisse(), (QStringList{QStringLiteral("Ablage/Stammdaten"), QStringLiteral("Ablage/Größen alt")}));
    EXPECT_EQ(e.Auftragspfad(), QStringLiteral("Aufträge"));
    EXPECT_TRUE(e.KeineArtikelImportieren());
    EXPECT_EQ(e.FeldFocus(), 3);
    EXPECT_EQ(e.KopierenTasten(), QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(e.Festpreis(), 95);
    EXPECT_EQ(e.SonstigesText(QStringLiteral("schnittplansortieren")), QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(e.SonstigesZahl(QStringLiteral("Zeitbegrenzung"), 4.0), 2.5);
    // The file holds a hash for Passwort. PasswortPasst checks the typed text against it.
    EXPECT_TRUE(PasswortPasst(QStringLiteral("geheim"), e.SonstigesText(QStringLiteral("Passwort"))));
    EXPECT_EQ(e.Materialzuordnung().value(1), (QPair<QString, QString>{QStringLiteral("GL24h 12/24"), QStringLiteral("BSH1224")}));
    EXPECT_EQ(e.EtikettDatei, QStringLiteral("Standard.ETK"));
    EXPECT_EQ(e.ExportFilterIndex, 2);
    EXPECT_EQ(Globals().Datenbank,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Lager.mdb;Mode=ReadWrite;Extended"));
    const TMyGridModel& auftrag = Globals().Auftrag->Grid();
    EXPECT_EQ(auftrag.DisplayColOf(1), 2);
    EXPECT_EQ(auftrag.Col(3).Width, 210);

    // The long macro grid comes back whole: each row keeps its 395 characters.
    const platform::IniFile ini(name);
    // The raw INI value is compared with what MakroText finds for key B8, which shows a stored row
    // as key cell, value cell and pilcrow.
    const QString makroText = ini.readString(QStringLiteral("Grundwerte"), QStringLiteral("MakroBemerkung"));
    EXPECT_GT(makroText.size(), 3000);
    QString text;
    ASSERT_TRUE(e.MakroText(QStringLiteral("MakroBemerkung"), QStringLiteral("B8"), text));
    EXPECT_EQ(text.size(), 395);
    EXPECT_TRUE(makroText.contains(QStringLiteral("B8|") + text + QStringLiteral("|") + kPilcrow));

    ASSERT_TRUE(e.EinstellungenSchreiben(name, nullptr, AktuellesAuftragsGrid()));
    EXPECT_EQ(testutil::readBytes(name), original);
}

// The file holds only Nachbestellen=1. Every other control is cleared rather than set to its fresh
// default: RestAusnutzung is empty, not "50 %", and KostenLabel falls to "Keine Kosten" with
// Zuschnittskosten disabled. Values set before reading are cleared too, yet grids match a fresh
// form cell by cell.
TEST_F(EinstellungenTest, MissingKeysResetControlsButGridsKeepTheirContent)
{
    const TEinstellungen frisch;
    const QString name = schreiben({QStringLiteral("[Grundwerte]"), QStringLiteral("Nachbestellen=1")});
    TEinstellungen e;
    e.SetText(QStringLiteral("ExcelSheetFilter"), QStringLiteral("alt"));
    e.SetChecked(QStringLiteral("KopierenMenge"), true);
    e.EinstellungenLesen(name);

    EXPECT_EQ(e.Nachbestellen(), 1);
    EXPECT_EQ(e.Text(QStringLiteral("RestAusnutzung")), QString());
    EXPECT_DOUBLE_EQ(e.RestAusnutzung(), 0);
    EXPECT_DOUBLE_EQ(e.MWST(), 0);
    EXPECT_EQ(e.State(QStringLiteral("ResteVerwenden")), 0);
    EXPECT_EQ(e.ZuschnittskostenTyp(), 0);
    EXPECT_EQ(e.KostenLabel(), QStringLiteral("Keine Kosten"));
    EXPECT_FALSE(e.Element(QStringLiteral("Zuschnittskosten"))->Enabled);
    EXPECT_DOUBLE_EQ(e.Zuschnittskosten(), 0);
    EXPECT_EQ(e.Mengenberechnung(), 0);
    EXPECT_EQ(e.FeldFocus(), 1);
    EXPECT_EQ(e.KopierenTasten(), QString());
    EXPECT_EQ(e.ImportFilterIndex(), QString());
    EXPECT_EQ(e.ExcelSheetFilter(), QString());
    EXPECT_FALSE(e.Checked(QStringLiteral("KopierenMenge")));
    EXPECT_EQ(e.Stammverzeichnisse(), QStringList());
    EXPECT_EQ(e.ExportFilterIndex, 0);

    for (const char* grid : {"ExcelGrid", "SonstigesGrid", "MakroMaterial", "Materialzuordnung", "Standardgroessen"}) {
        SCOPED_TRACE(grid);
        const TMyGridModel& ist = e.Grid(QLatin1String(grid));
        const TMyGridModel& soll = frisch.Grid(QLatin1String(grid));
        ASSERT_EQ(ist.Rows(), soll.Rows());
        for (int c = 1; c <= soll.Cols(); ++c)
            EXPECT_EQ(spalte(ist, c), spalte(soll, c));
    }
    // The first size keeps the fresh default, so a grid missing from the file does not empty that
    // grid.
    EXPECT_EQ(spalte(e.Grid(QStringLiteral("Standardgroessen")), 2).first(), QStringLiteral("5,0 cm"));
}

// The defaults of a form that never read a file, used as the reference by the other tests.
TEST_F(EinstellungenTest, InitialValuesOfAFreshForm)
{
    const TEinstellungen e;
    EXPECT_EQ(e.Nachbestellen(), 2);
    EXPECT_TRUE(e.ResteVerwenden());
    EXPECT_EQ(e.Text(QStringLiteral("RestAusnutzung")), QStringLiteral("50 %"));
    EXPECT_EQ(e.Text(QStringLiteral("MindestRestlaenge")), QStringLiteral("1,0 m"));
    EXPECT_DOUBLE_EQ(e.MWST(), 19);
    EXPECT_EQ(e.Mengenberechnung(), -1);
    EXPECT_EQ(e.KostenLabel(), QStringLiteral("Kosten pro Std."));
    EXPECT_DOUBLE_EQ(e.Zuschnittskosten(), 10);
    EXPECT_DOUBLE_EQ(e.Festpreis(), 112.22);
    EXPECT_EQ(e.ImportFilterIndex(), QStringLiteral("ImportFilterIndex"));
    EXPECT_EQ(e.KopierenTasten(), QStringLiteral(",,"));
    EXPECT_EQ(e.Grid(QStringLiteral("SonstigesGrid")).Rows(), 4);
    EXPECT_EQ(e.Grid(QStringLiteral("MakroSchnitt")).Rows(), 8);
    // Eight values, one for each row of the Standardgroessen grid.
    EXPECT_EQ(e.Standardgroessen(),
              (QStringList{QStringLiteral("5,0 cm"), QStringLiteral("22,0 mm"), QStringLiteral("123,00 €"),
                           QStringLiteral("33,000 m"), QStringLiteral("44,000 m"), QStringLiteral("55,000 m"),
                           QStringLiteral("66,000 m"), QStringLiteral("77,000 m")}));
}

// Each control maps to one TOptGrundwerte field. AufschlagPRZ keeps its text with the unit, and
// the Mengenberechnung item index 2 becomes the field value 2.
TEST_F(EinstellungenTest, OrderDocumentGetsItsDefaults)
{
    // A fresh form gives what the order document assumes without settings.
    EXPECT_EQ(TEinstellungen().AuftragEinstellungen().OptVorgabe, TOptGrundwerte());

    TEinstellungen e;
    e.SetText(QStringLiteral("Auftragspfad"), QStringLiteral("Aufträge"));
    e.SetState(QStringLiteral("Nachbestellen"), 0);
    e.SetState(QStringLiteral("ResteVerwenden"), 0);
    e.SetState(QStringLiteral("LangeTeileBevorzugen"), 0);
    e.SetText(QStringLiteral("AufschlagPRZ"), QStringLiteral("12,5 %"));
    e.SetItemIndex(QStringLiteral("Mengenberechnung"), 2);
    e.SetState(QStringLiteral("ZuschnittskostenTyp"), 1);
    const TAuftragEinstellungen a = e.AuftragEinstellungen();
    EXPECT_EQ(a.Auftragspfad, QStringLiteral("Aufträge"));
    TOptGrundwerte soll;
    soll.Nachbestellen = 0;
    soll.ResteVerwenden = false;
    soll.LangeTeileBevorzugen = false;
    soll.AufschlagPRZ = QStringLiteral("12,5 %");
    soll.Mengenberechnung = 2;
    soll.ZuschnittskostenTyp = 1;
    EXPECT_EQ(a.OptVorgabe, soll);
}

TEST_F(EinstellungenTest, MappingTextOfTheDefaults)
{
    const TEinstellungen e;
    // The format is a header "|J or N|sheet filter" followed by one "column|unit|" line per grid
    // row, joined by CRLF. The 11 rows default to 1, A, B (unit cm), D to J, and an empty last
    // row.
    const QString soll = QStringLiteral("|N|\r\n1||\r\nA||\r\nB|cm|\r\nD||\r\nE||\r\nF||\r\nG||\r\nH||\r\nI||\r\nJ||\r\n||");
    EXPECT_EQ(e.ExcelImportEinstellungen(), soll);
    EXPECT_EQ(e.ExcelImportKundeEinstellungen(), soll);

    // The general and customer texts are equal here because both pages start from the same
    // defaults.
    const TMyGridModel& g = e.Grid(QStringLiteral("ExcelGrid"));
    ASSERT_EQ(g.Rows(), 11);
    EXPECT_EQ(spalte(g, ExcelSpalte::ColId),
              (QStringList{"0", "1", "2", "-1", "-2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(spalte(g, ExcelSpalte::Bezeichnung).mid(2, 3),
              (QStringList{QStringLiteral("Spalte für Länge [m]"), QStringLiteral("Breite [cm]"),
                           QStringLiteral("Höhe [cm]")}));
    EXPECT_EQ(g.CellValue(ExcelSpalte::Hinweis, 9).toString(), QStringLiteral("z.B. 30°/  \\30° "));
    // Only the length, width and height rows have an editable unit.
    for (int r = 1; r <= 11; ++r)
        EXPECT_EQ(g.CellReadOnly(ExcelSpalte::Einheit, r) == TReadOnlySetting::roOff, r >= 3 && r <= 5) << r;
}

TEST_F(EinstellungenTest, MappingGridHasElevenRowsWhateverTheFileHeld)
{
    // A file with fewer rows (3) and one with more rows (14) both give exactly 11 rows. Missing
    // rows are empty and surplus rows are dropped.
    for (const int zeilen : {3, 14}) {
        SCOPED_TRACE(zeilen);
        QString text;
        for (int r = 1; r <= zeilen; ++r)
            text += QStringLiteral("x|S%1|u|h|9|").arg(r) + kPilcrow;
        const QString name = schreiben({QStringLiteral("[Grundwerte]"), QStringLiteral("ExcelGrid=") + text});
        TEinstellungen e;
        e.EinstellungenLesen(name);
        const TMyGridModel& g = e.Grid(QStringLiteral("ExcelGrid"));
        ASSERT_EQ(g.Rows(), 11);
        const QStringList spalten = spalte(g, ExcelSpalte::Spalte);
        for (int r = 1; r <= 11; ++r)
            EXPECT_EQ(spalten.at(r - 1), r <= zeilen ? QStringLiteral("S%1").arg(r) : QString()) << r;
        // Reading the general grid also fills the customer grid's Spalte column with the same
        // values.
        EXPECT_EQ(spalte(e.Grid(QStringLiteral("ExcelGridKunde")), ExcelSpalte::Spalte), spalten);
        // The rebuild sets labels and kinds, and empties the unit of rows without one.
        EXPECT_EQ(spalte(g, ExcelSpalte::Bezeichnung).first(), QStringLiteral("Excel-Einlesen ab Zeile"));
        EXPECT_EQ(spalte(g, ExcelSpalte::Einheit).at(1), QString());
        // Row 3 keeps the file's "u" only when the file had a third row. Row 2 loses its "u"
        // because its unit is read-only.
        EXPECT_EQ(spalte(g, ExcelSpalte::Einheit).at(2), zeilen >= 3 ? QStringLiteral("u") : QString());
    }
}

// Only the second cell of each file row is taken. The labels stay built in, the extra "x" is
// ignored, rows past the file keep their defaults ("123,00 €" in row 3), and the grid stays at 8
// rows.
TEST_F(EinstellungenTest, StandardgroessenReadsOnlyTheSecondColumn)
{
    const QString name = schreiben({QStringLiteral("[Grundwerte]"),
                                    QStringLiteral("Standardgroessen=Fremd|9,5 cm|x|") + kPilcrow
                                        + QStringLiteral("Anders|3,0 mm|") + kPilcrow});
    TEinstellungen e;
    e.EinstellungenLesen(name);
    const TMyGridModel& g = e.Grid(QStringLiteral("Standardgroessen"));
    EXPECT_EQ(g.Rows(), 8);
    EXPECT_EQ(spalte(g, 1).mid(0, 3), (QStringList{QStringLiteral("Anschnitt"), QStringLiteral("Schnittstärke"),
                                                  QStringLiteral("Preis")}));
    EXPECT_EQ(e.Standardgroessen().mid(0, 3),
              (QStringList{QStringLiteral("9,5 cm"), QStringLiteral("3,0 mm"), QStringLiteral("123,00 €")}));
}

// A line holding the list separator used to come back as two lines.
TEST_F(EinstellungenTest, ListLinesComeBackAsTyped)
{
    // The cases cover a "|" inside a line, backslashes next to "|", a trailing and a leading empty
    // line, a line starting with ":", characters outside the code page, and an empty list.
    const QList<QStringList> listen = {
        {QStringLiteral("a|b"), QStringLiteral("c")},
        {QStringLiteral("Ablage\\|alt\\"), QStringLiteral("\\\\server\\daten|"), QString()},
        {QString(), QStringLiteral(":x"), QStringLiteral("y")},
        {QStringLiteral("C:\\Daten\\Stamm"), QStringLiteral("Größen")},
        {},
    };
    for (const QStringList& liste : listen) {
        SCOPED_TRACE(liste.join(u'/').toStdString());
        TEinstellungen e;
        e.SetLines(QStringLiteral("Stammverzeichnisse"), liste);
        const QString name = datei();
        ASSERT_TRUE(e.EinstellungenSchreiben(name));
        TEinstellungen gelesen;
        gelesen.EinstellungenLesen(name);
        EXPECT_EQ(gelesen.Stammverzeichnisse(), liste);
    }
}

// Files written before keep their meaning: "|" ends a line, "\\" is text.
TEST_F(EinstellungenTest, ListsOfOlderFilesReadAsBefore)
{
    const QString name = schreiben({QStringLiteral("[Grundwerte]"),
                                    QStringLiteral("Stammverzeichnisse=\\\\server\\a|b\\|c")});
    TEinstellungen e;
    e.EinstellungenLesen(name);
    EXPECT_EQ(e.Stammverzeichnisse(),
              (QStringList{QStringLiteral("\\\\server\\a"), QStringLiteral("b\\"), QStringLiteral("c")}));
}

// Grid cells holding the separators "|" or "¶" used to come back cut and as
// an extra row; they are stored as the memo lines are, escaped behind "|:".
TEST_F(EinstellungenTest, GridCellsComeBackAsTyped)
{
    // The texts hold both separators, escapes, a text starting with the mark ":", characters
    // outside the code page, and a text that starts with "hex:" and must stay literal.
    const QStringList texte = {QStringLiteral("Pfette|oben"), QStringLiteral("Absatz¶zwei"), QStringLiteral("|"),
                               QStringLiteral("¶"),           QStringLiteral("a\\|b\\"),     QStringLiteral("\\¶"),
                               QStringLiteral(":x"),          QStringLiteral("Łódź"),        QStringLiteral("hex:c5,81"),
                               QStringLiteral("Größe 30°")};
    for (const char* name : {"MakroMaterial", "MakroBemerkung", "Materialzuordnung", "SonstigesGrid"}) {
        for (int fall = 0; fall < 3; ++fall) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(fall));
            TEinstellungen e;
            TMyGridModel& g = e.Grid(QString::fromLatin1(name));
            // Every text in every cell, an empty first cell with ":x" beside
            // it (the plain form would begin with the mark), plain cells only.
            for (int r = 1; r <= g.Rows(); ++r)
                for (int c = 1; c <= g.Cols(); ++c)
                    g.SetCellText(c, r,
                                  fall == 0   ? texte.at((r * g.Cols() + c) % texte.size())
                                  : fall == 1 ? (r == 1 && c == 1 ? QString() : QStringLiteral(":x"))
                                              : QStringLiteral("z%1.%2").arg(r).arg(c));
            const QString datei = this->datei();
            ASSERT_TRUE(e.EinstellungenSchreiben(datei));
            TEinstellungen gelesen;
            gelesen.EinstellungenLesen(datei);
            const TMyGridModel& h = gelesen.Grid(QString::fromLatin1(name));
            // Equal row counts show that an escaped "¶" adds no row.
            ASSERT_EQ(h.Rows(), g.Rows());
            for (int c = 1; c <= g.Cols(); ++c)
                EXPECT_EQ(spalte(h, c), spalte(g, c)) << c;
        }
    }
    // The second column of the sizes grid is read alone.
    TEinstellungen e;
    // Rows 1 to 3 of the second column get "Pfette|oben", "Absatz¶zwei" and "|", and each must
    // come back whole.
    TMyGridModel& g = e.Grid(QStringLiteral("Standardgroessen"));
    for (int r = 1; r <= 3; ++r)
        g.SetCellText(2, r, texte.at(r - 1));
    ASSERT_TRUE(e.EinstellungenSchreiben(datei()));
    TEinstellungen gelesen;
    gelesen.EinstellungenLesen(datei());
    EXPECT_EQ(gelesen.Standardgroessen(), e.Standardgroessen());
    EXPECT_EQ(gelesen.Standardgroessen().mid(0, 3), texte.mid(0, 3));
}

// Grids of older files keep their meaning: "|" ends a cell, "¶" a row,
// "\" and a value that reads like a marked one are text.
TEST_F(EinstellungenTest, GridsOfOlderFilesReadAsBefore)
{
    const QString name = schreiben({QStringLiteral("[Grundwerte]"),
                                    QStringLiteral("MakroSchnitt=g\\|Geh\\rung|x|") + kPilcrow
                                        + QStringLiteral("hex:41|hex:c5|") + kPilcrow + QStringLiteral("w|")});
    TEinstellungen e;
    e.EinstellungenLesen(name);
    const TMyGridModel& g = e.Grid(QStringLiteral("MakroSchnitt"));
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(spalte(g, 1), (QStringList{QStringLiteral("g\\"), QStringLiteral("hex:41"), QStringLiteral("w")}));
    EXPECT_EQ(spalte(g, 2), (QStringList{QStringLiteral("Geh\\rung"), QStringLiteral("hex:c5"), QString()}));
}

// Paths and texts with characters the settings file's code page lacks
// come back byte for byte; they used to come back with "?".
TEST_F(EinstellungenTest, PathsAndTextsOutsideTheCodePageComeBackWhole)
{
    // Fills paths, a filter, list lines, free settings, a macro row and the label file with
    // characters the code page lacks, and checks each one after a round trip.
    const QString ort = QStringLiteral("/daten/Łódź");
    TEinstellungen e;
    e.SetText(QStringLiteral("Auftragspfad"), ort + QStringLiteral("/Aufträge"));
    e.SetText(QStringLiteral("PDFPfad"), ort + QStringLiteral("/PDF"));
    e.SetText(QStringLiteral("ExcelSheetFilter"), QStringLiteral("Łódź*"));
    e.SetLines(QStringLiteral("Stammverzeichnisse"), {ort, QStringLiteral("Ablage|ł"), QStringLiteral("/alt")});
    freieEinstellungen(e, {{QStringLiteral("REFA_Verzeichnis"), ort + QStringLiteral("/REFA")},
                           {QStringLiteral("RTFEditor"), QStringLiteral("„Schreiber“ %1")}});
    e.Grid(QStringLiteral("MakroBemerkung")).SetCellText(1, 1, QStringLiteral("ż"));
    e.Grid(QStringLiteral("MakroBemerkung")).SetCellText(2, 1, QStringLiteral("Żebro"));
    e.EtikettDatei = QStringLiteral("Łata.ETK");
    const QString name = datei();
    ASSERT_TRUE(e.EinstellungenSchreiben(name));

    TEinstellungen gelesen;
    gelesen.EinstellungenLesen(name);
    // Comparing UTF-8 bytes shows every character, not only the visible text, survived.
    EXPECT_EQ(gelesen.Auftragspfad().toUtf8(), (ort + QStringLiteral("/Aufträge")).toUtf8());
    EXPECT_EQ(gelesen.PDFPfad(), ort + QStringLiteral("/PDF"));
    EXPECT_EQ(gelesen.ExcelSheetFilter(), QStringLiteral("Łódź*"));
    EXPECT_EQ(gelesen.Stammverzeichnisse(), (QStringList{ort, QStringLiteral("Ablage|ł"), QStringLiteral("/alt")}));
    EXPECT_EQ(gelesen.SonstigesText(QStringLiteral("REFA_Verzeichnis")), ort + QStringLiteral("/REFA"));
    EXPECT_EQ(gelesen.SonstigesText(QStringLiteral("RTFEditor")), QStringLiteral("„Schreiber“ %1"));
    QString text;
    ASSERT_TRUE(gelesen.MakroText(QStringLiteral("MakroBemerkung"), QStringLiteral("ż"), text));
    EXPECT_EQ(text, QStringLiteral("Żebro"));
    EXPECT_EQ(gelesen.EtikettDatei, QStringLiteral("Łata.ETK"));
    // What the code page holds stays readable in the file.
    const platform::IniFile ini(name);
    // A marked piece holds no separator, so the list stays in its plain form.
    EXPECT_EQ(ini.readString(QStringLiteral("Grundwerte"), QStringLiteral("Stammverzeichnisse")),
              QStringLiteral("hex:") + QString::fromLatin1(ort.toUtf8().toHex(','))
                  + QStringLiteral("|hex:41,62,6c,61,67,65,7c,c5,82|/alt|"));
    // The quotes in this value exist in the code page, so it is stored unmarked between cell
    // separators.
    EXPECT_TRUE(ini.readString(QStringLiteral("Grundwerte"), QStringLiteral("SonstigesGrid"))
                    .contains(QStringLiteral("|„Schreiber“ %1|")));
}

// Every order of the order grid's columns comes back after a restart.
// Applied in data-column order, a later move shifted columns placed before:
// with more than one column moved most orders came back wrong.
TEST_F(EinstellungenTest, EveryColumnOrderOfTheOrderGridComesBack)
{
    // Tries all 8! display orders of the order grid. Each one saves the layout with '¦' and loads
    // it into a fresh grid, then compares the data column at every display position.
    TMyGridModel vorlage;
    AuftragsGridEinrichten(vorlage);
    const int n = vorlage.Cols();
    ASSERT_EQ(n, 8);
    std::vector<int> reihenfolge(static_cast<size_t>(n));
    std::iota(reihenfolge.begin(), reihenfolge.end(), 1);
    // Orders that come back differently, by the number of columns moved
    // away from their place.
    std::vector<int> alle(static_cast<size_t>(n) + 1, 0), falsch(static_cast<size_t>(n) + 1, 0);
    do {
        TMyGridModel g;
        AuftragsGridEinrichten(g);
        for (int p = 1; p <= n; ++p)
            g.MoveColToDisplay(reihenfolge[size_t(p - 1)], p);
        QString layout;
        SaveColumnLayout(g, layout, u'¦');
        TMyGridModel h;
        AuftragsGridEinrichten(h);
        LoadColumnLayout(h, layout, 3, u'¦');
        int bewegt = 0;
        bool gleich = true;
        for (int p = 1; p <= n; ++p) {
            // A position counts as moved when its data column differs from p. For example, order
            // 2,1,3,…,8 counts 2.
            bewegt += reihenfolge[size_t(p - 1)] != p;
            gleich = gleich && h.DataColOf(p) == reihenfolge[size_t(p - 1)];
        }
        ++alle[size_t(bewegt)];
        falsch[size_t(bewegt)] += !gleich;
    } while (std::next_permutation(reihenfolge.begin(), reihenfolge.end()));
    std::string tabelle = "bewegte Spalten | Reihenfolgen | falsch zurück\n";
    for (int k = 0; k <= n; ++k)
        tabelle += std::to_string(k) + " | " + std::to_string(alle[size_t(k)]) + " | " + std::to_string(falsch[size_t(k)]) + "\n";
    // 40320 is 8!, which proves that the loop visited every order.
    EXPECT_EQ(std::accumulate(alle.begin(), alle.end(), 0), 40320);
    EXPECT_EQ(falsch, std::vector<int>(size_t(n) + 1, 0)) << tabelle;

    // Through the settings file as the program stores the layout.
    for (const std::vector<int>& ordnung : {std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}, std::vector<int>{3, 1, 2, 8, 4, 7, 5, 6}}) {
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        TMyGridModel& g = *AktuellesAuftragsGrid();
        for (int p = 1; p <= n; ++p)
            g.MoveColToDisplay(ordnung[size_t(p - 1)], p);
        TEinstellungen e;
        ASSERT_TRUE(e.EinstellungenSchreiben(datei(), nullptr, &g));
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        e.EinstellungenLesen(datei(), AktuellesAuftragsGrid());
        for (int p = 1; p <= n; ++p)
            EXPECT_EQ(AktuellesAuftragsGrid()->DataColOf(p), ordnung[size_t(p - 1)]) << p;
    }
}

// After the write, a cell is changed, the grid is cut to 2 rows and a state is flipped. Reading
// the file restores "Dach", the 8 rows and LagerortAbfragen.
TEST_F(EinstellungenTest, ReadingAgainThrowsEditsAway)
{
    const QString name = datei();
    TEinstellungen e;
    e.Grid(QStringLiteral("MakroKennung")).SetCellText(1, 1, QStringLiteral("d"));
    e.Grid(QStringLiteral("MakroKennung")).SetCellText(2, 1, QStringLiteral("Dach"));
    e.SetState(QStringLiteral("LagerortAbfragen"), 1);
    ASSERT_TRUE(e.EinstellungenSchreiben(name));

    e.Grid(QStringLiteral("MakroKennung")).SetCellText(2, 1, QStringLiteral("Wand"));
    e.Grid(QStringLiteral("MakroKennung")).SetRows(2);
    e.SetState(QStringLiteral("LagerortAbfragen"), 0);
    e.EinstellungenLesen(name);

    QString text;
    ASSERT_TRUE(e.MakroText(QStringLiteral("MakroKennung"), QStringLiteral("d"), text));
    EXPECT_EQ(text, QStringLiteral("Dach"));
    EXPECT_EQ(e.Grid(QStringLiteral("MakroKennung")).Rows(), 8);
    EXPECT_TRUE(e.LagerortAbfragen());
}

// Keys match without regard to case, and the first matching row wins. A key that is missing gives
// an empty text.
TEST_F(EinstellungenTest, SonstigesTextFindsTheFirstRowIgnoringCase)
{
    TEinstellungen e;
    freieEinstellungen(e, {{QStringLiteral("imp-datei"), QStringLiteral("erste.IMP")},
                           {QStringLiteral("IMP-Datei"), QStringLiteral("zweite.IMP")}});
    EXPECT_EQ(e.SonstigesText(QStringLiteral("IMP-DATEI")), QStringLiteral("erste.IMP"));
    EXPECT_EQ(e.SonstigesText(QStringLiteral("Fehlt")), QString());
}

// "2.5" used to read as 25 and "zwei" as 0.
TEST_F(EinstellungenTest, SonstigesZahlReadsNumbersLikeEveryInput)
{
    // Accepted: comma or dot decimals, dot thousands, a sign, and a unit after a blank. Anything
    // else gives the default 4.0 with one warning, while an empty value gives the default
    // silently.
    struct Fall { const char* text; double soll; bool warnung; };
    const Fall faelle[] = {{"2,5", 2.5, false}, {"2.5", 2.5, false}, {"zwei", 4.0, true}, {"", 4.0, false},
                           {"3 s", 3, false}, {"ca. 3 s", 4.0, true}, {"-1,5", -1.5, false}, {"+7", 7, false},
                           {"1.000,5 Sekunden", 1000.5, false}, {"1.500", 1500, false},
                           // Dots that separate no thousands: "1.2.3" read as 123.
                           {"1.2.3", 4.0, true}, {"2,5.3 s", 4.0, true}, {"NAN", 4.0, true},
                           // A blank inside the figure: "1 500" read as 1.
                           {"1 500", 4.0, true}};
    TEinstellungen e;
    TMyGridModel& g = e.Grid(QStringLiteral("SonstigesGrid"));
    g.SetCellText(SonstigesSpalte::Key, 1, QStringLiteral("Zeitbegrenzung"));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        dialoge().clear();
        g.SetCellText(SonstigesSpalte::Daten, 1, QString::fromUtf8(f.text));
        EXPECT_DOUBLE_EQ(e.SonstigesZahl(QStringLiteral("zeitbegrenzung"), 4.0), f.soll);
        ASSERT_EQ(dialoge().requests().size(), f.warnung ? 1 : 0);
        if (f.warnung) {
            // The message names the key as the caller passed it ("zeitbegrenzung"), not as stored,
            // and it also states the default.
            EXPECT_EQ(dialoge().requests()[0].text,
                      QStringLiteral("Der Wert \"") + QString::fromUtf8(f.text)
                          + QStringLiteral("\" der Einstellung \"zeitbegrenzung\" ist keine Zahl; es gilt 4."));
        }
        // Said once: the value is read on every use.
        EXPECT_DOUBLE_EQ(e.SonstigesZahl(QStringLiteral("zeitbegrenzung"), 4.0), f.soll);
        EXPECT_EQ(dialoge().requests().size(), f.warnung ? 1 : 0);
    }
}

// /MDB=Neu.mdb replaces only the Data Source value, and the key is matched without regard to case.
// A string with no Data Source key stays unchanged. So does "Provider=X;Data Source=alt.db", where
// the value has no closing ";". Without any database entry, the built-in string gets Neu.mdb.
TEST_F(EinstellungenTest, MdbReplacesOnlyTheDataSource)
{
    struct Fall { const char* datei; const char* soll; };
    const Fall faelle[] = {
        {nullptr, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Neu.mdb;Mode=ReadWrite;Extended"},
        {"Provider=X;data source=alt.db;Mode=1", "Provider=X;data source=Neu.mdb;Mode=1"},
        {"Provider=X;Datei=alt.db;Mode=1", "Provider=X;Datei=alt.db;Mode=1"},
        {"Provider=X;Data Source=alt.db", "Provider=X;Data Source=alt.db"},
    };
    SetCmdLineParams({QStringLiteral("/MDB=Neu.mdb")});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.soll);
        QStringList zeilen{QStringLiteral("[Grundwerte]")};
        if (f.datei)
            zeilen << QStringLiteral("[Version]") << QStringLiteral("Datenbank=") + QLatin1String(f.datei);
        TEinstellungen e;
        e.EinstellungenLesen(schreiben(zeilen));
        EXPECT_EQ(Globals().Datenbank, QLatin1String(f.soll));
    }
}

// The [Version] lines stay exactly as found, while the Etikett and RFEA sections are written; with
// nothing set, Filterindex is 0.
TEST_F(EinstellungenTest, WritingNeverTouchesTheVersionSection)
{
    const QString name = schreiben({QStringLiteral("[Version]"), QStringLiteral("Datenbank=Data Source=x;"),
                                    QStringLiteral("Eigenes=bleibt")});
    TEinstellungen e;
    e.EtikettDatei = QStringLiteral("Kiste.ETK");
    ASSERT_TRUE(e.EinstellungenSchreiben(name));
    const platform::IniFile ini(name);
    EXPECT_EQ(ini.readSectionValues(QStringLiteral("Version")),
              (QStringList{QStringLiteral("Datenbank=Data Source=x;"), QStringLiteral("Eigenes=bleibt")}));
    EXPECT_EQ(ini.readString(QStringLiteral("Etikett"), QStringLiteral("Etikett")), QStringLiteral("Kiste.ETK"));
    EXPECT_EQ(ini.readString(QStringLiteral("RFEA"), QStringLiteral("Filterindex")), QStringLiteral("0"));
    // Without an order grid there is no layout to write.
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Layout")));
}

// The target folder does not exist. The form's write returns false with the file name and the
// reason, and the module-level write shows that same text as a single dialog.
TEST_F(EinstellungenTest, AFailedWriteNamesTheFile)
{
    const QString name = m_dir.filePath(QStringLiteral("fehlt/ZORBEL.INI"));
    TEinstellungen e;
    QString fehler;
    EXPECT_FALSE(e.EinstellungenSchreiben(name, &fehler));
    EXPECT_EQ(fehler, QStringLiteral("nach %1 kann nicht geschrieben werden: Datei oder Ordner nicht gefunden").arg(name));

    EinstellungenIni() = name;
    EXPECT_FALSE(EinstellungenSchreiben(AktuellesAuftragsGrid()));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, fehler);
    // Cleared so that later tests do not read or write this file.
    EinstellungenIni().clear();
}

// Written as is, the line break would start a new INI line holding a StammdatenPasswort key. The
// write is refused with the key and section named, and the file's bytes stay the same.
TEST_F(EinstellungenTest, AValueWithALineBreakIsRefusedAndTheFileKept)
{
    const QString name = schreiben({QStringLiteral("[Grundwerte]"), QStringLiteral("Auftragspfad=alt")});
    const QByteArray vorher = testutil::readBytes(name);
    TEinstellungen e;
    e.SetText(QStringLiteral("Auftragspfad"), QStringLiteral("neu\r\nStammdatenPasswort=x"));
    QString fehler;
    EXPECT_FALSE(e.EinstellungenSchreiben(name, &fehler));
    EXPECT_EQ(fehler, QStringLiteral("Der Wert von Auftragspfad in [Grundwerte] enthält einen Zeilenumbruch und "
                                     "wird nicht gespeichert."));
    EXPECT_EQ(testutil::readBytes(name), vorher);
}

// On write, the Passwort key (matched without regard to case) and StammdatenPasswort are replaced
// by salted hashes in the form itself, while IMP-Datei stays plain. The single "Fichte42" in the
// file comes from IMP-Datei.
TEST_F(EinstellungenTest, PasswordsAreStoredAsSaltedHashes)
{
    TEinstellungen e;
    freieEinstellungen(e, {{QStringLiteral("passwort"), QStringLiteral("Fichte42")},
                           {QStringLiteral("StammdatenPasswort"), QStringLiteral("Fichte42")},
                           {QStringLiteral("IMP-Datei"), QStringLiteral("Fichte42")}});
    const QString name = datei();
    ASSERT_TRUE(e.EinstellungenSchreiben(name));

    const QString gespeichert = e.SonstigesText(QStringLiteral("Passwort"));
    const QString stamm = e.SonstigesText(QStringLiteral("StammdatenPasswort"));
    EXPECT_TRUE(gespeichert.startsWith(QLatin1String(PasswortMarker)));
    EXPECT_NE(gespeichert, stamm); // each hash has its own salt
    EXPECT_EQ(e.SonstigesText(QStringLiteral("IMP-Datei")), QStringLiteral("Fichte42"));
    const QByteArray bytes = testutil::readBytes(name);
    EXPECT_EQ(bytes.count("Fichte42"), 1);

    for (const QString& hash : {gespeichert, stamm}) {
        EXPECT_TRUE(PasswortPasst(QStringLiteral("Fichte42"), hash));
        EXPECT_FALSE(PasswortPasst(QStringLiteral("fichte42"), hash));
        EXPECT_FALSE(PasswortPasst(QString(), hash));
    }
    // A hash is not hashed again at the next write.
    ASSERT_TRUE(e.EinstellungenSchreiben(name));
    // A value that already starts with PasswortMarker is taken as a hash, so a second write leaves
    // both the form and the file unchanged.
    EXPECT_EQ(e.SonstigesText(QStringLiteral("Passwort")), gespeichert);
    EXPECT_EQ(testutil::readBytes(name), bytes);

    // A plain value of an older file still matches; a broken hash never does.
    EXPECT_TRUE(PasswortPasst(QStringLiteral("alt"), QStringLiteral("alt")));
    EXPECT_FALSE(PasswortPasst(QStringLiteral("x"), QLatin1String(PasswortMarker) + QStringLiteral("abc")));
}

TEST_F(EinstellungenTest, PasswordLoopAsksUntilRightOrCancel)
{
    // PasswortEingabe asks until the typed text matches the hash and returns false on cancel. An
    // empty hash returns true without asking.
    const QString hash = PasswortHash(QStringLiteral("geheim"), 1000);
    dialoge().pushValue(QStringLiteral("falsch"));
    dialoge().pushValue(QStringLiteral("geheim"));
    EXPECT_TRUE(PasswortEingabe(hash));
    ASSERT_EQ(dialoge().requests().size(), 2);
    EXPECT_EQ(dialoge().requests().at(0).caption, QStringLiteral("Passwort"));
    EXPECT_TRUE(dialoge().requests().at(0).password);

    dialoge().clear();
    dialoge().pushValue(QStringLiteral("falsch"));
    dialoge().pushButton(platform::mrCancel);
    EXPECT_FALSE(PasswortEingabe(hash));
    EXPECT_EQ(dialoge().requests().size(), 2);

    dialoge().clear();
    EXPECT_TRUE(PasswortEingabe(QString()));
    EXPECT_TRUE(dialoge().requests().isEmpty());
}

// The file sets MWST to 7 and stores a hash in its free settings. EinstellungenStammdatenModus
// puts the module form back to initial values, so MWST is 19, but StammdatenPasswort() still
// returns the hash read from the file.
TEST_F(EinstellungenTest, MasterDataStartTakesItsPasswordFromTheFile)
{
    const QString hash = PasswortHash(QStringLiteral("Stamm"), 1000);
    const QString name = schreiben({QStringLiteral("[Grundwerte]"),
                                    QStringLiteral("MWST=7,0 %"),
                                    QStringLiteral("SonstigesGrid=Kennwort|") + hash + QStringLiteral("|StammdatenPasswort|")
                                        + kPilcrow});
    EinstellungenIni() = name;
    EinstellungenLesen(AktuellesAuftragsGrid());
    EXPECT_DOUBLE_EQ(Einstellungen().MWST(), 7);

    EinstellungenStammdatenModus();
    EXPECT_DOUBLE_EQ(Einstellungen().MWST(), 19);
    EXPECT_EQ(Einstellungen().SonstigesText(QStringLiteral("StammdatenPasswort")), QString());
    EXPECT_EQ(Einstellungen().StammdatenPasswort(), hash);

    dialoge().pushValue(QStringLiteral("Stamm"));
    EXPECT_TRUE(PasswortAbfragen(QStringLiteral("StammdatenPasswort")));
    EXPECT_EQ(dialoge().requests().size(), 1);
    dialoge().clear();
    // No answer is queued, so the prompt does not pass.
    EXPECT_FALSE(PasswortAbfragen(QStringLiteral("StammdatenPasswort")));

    // The start of the master-data editor asks it.
    dialoge().clear();
    dialoge().pushValue(QStringLiteral("falsch"));
    dialoge().pushValue(QStringLiteral("Stamm"));
    EXPECT_TRUE(EinstellungenStammdatenStart());
    EXPECT_EQ(dialoge().requests().size(), 2);
    dialoge().clear();
    EXPECT_FALSE(EinstellungenStammdatenStart());

    // Puts the module state back to initial values and reads with no file, so later tests start
    // clean.
    EinstellungenStammdatenModus();
    EinstellungenIni().clear();
    EinstellungenLesen(AktuellesAuftragsGrid());
}

// EinstellungenAnStartBinden connects the start hooks to the module form. Reading sets
// EinstellungenIni, the values and a default database string. Writing stores MWST 7 as "7,0 %".
TEST_F(EinstellungenTest, StartHooksReadAndWriteTheSettingsFile)
{
    const QString name = schreiben({QStringLiteral("[Grundwerte]"), QStringLiteral("MWST=16,0 %")});
    TStartHooks hooks;
    EinstellungenAnStartBinden(hooks);
    hooks.EinstellungenLesen(name);
    EXPECT_EQ(EinstellungenIni(), name);
    EXPECT_DOUBLE_EQ(Einstellungen().MWST(), 16);
    EXPECT_EQ(Globals().Datenbank,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended"));
    Einstellungen().SetWert(QStringLiteral("MWST"), 7);
    EXPECT_TRUE(hooks.EinstellungenSchreiben());
    EXPECT_EQ(platform::IniFile(name).readString(QStringLiteral("Grundwerte"), QStringLiteral("MWST")),
              QStringLiteral("7,0 %"));
    EinstellungenStammdatenModus();
    EinstellungenIni().clear();
}

// A settings file that is there but cannot be read changes nothing and
// says why: the start ends on it (only a missing file means the initial
// values, "Ohne Lagerbestand" would be lost and stock posted).
TEST_F(EinstellungenTest, AnUnreadableFileChangesNothingAndSaysWhy)
{
    // An empty string from the read hook means success. A folder put in place of the file gives a
    // reason, and MWST 16 and the database string set before stay untouched.
    const QString name = schreiben({QStringLiteral("[Grundwerte]"), QStringLiteral("MWST=16,0 %")});
    TStartHooks hooks;
    EinstellungenAnStartBinden(hooks);
    EXPECT_EQ(hooks.EinstellungenLesen(name), QString());
    Globals().Datenbank = QStringLiteral("Provider=PostgreSQL;Server=lager;Database=holz");
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QDir().mkdir(name));
    EXPECT_EQ(hooks.EinstellungenLesen(name), name + QStringLiteral(" ist ein Ordner, keine Datei."));
    EXPECT_DOUBLE_EQ(Einstellungen().MWST(), 16);
    EXPECT_EQ(Globals().Datenbank, QStringLiteral("Provider=PostgreSQL;Server=lager;Database=holz"));
    QString grund;
    // DatenbankAusEinstellungen gives no string and reports the same reason.
    EXPECT_EQ(DatenbankAusEinstellungen(name, &grund), QString());
    EXPECT_EQ(grund, name + QStringLiteral(" ist ein Ordner, keine Datei."));
    EinstellungenStammdatenModus();
    EinstellungenIni().clear();
}

// Empty text returns false. In the header, "J" checks the box and "Blatt*" becomes the filter,
// rows 1 to 4 come from the text, and row 5 keeps its earlier "E".
TEST_F(EinstellungenTest, CustomerMappingFromText)
{
    TEinstellungen e;
    EXPECT_FALSE(e.ExcelImportKundeAusText(QString()));
    const QString text = QStringLiteral("|J|Blatt*\r\n2||\r\nC||\r\nD|mm|\r\nE|mm|");
    ASSERT_TRUE(e.ExcelImportKundeAusText(text));
    EXPECT_TRUE(e.Checked(QStringLiteral("KeineArtikelImportierenKunde")));
    EXPECT_EQ(e.Text(QStringLiteral("ExcelSheetFilterKunde")), QStringLiteral("Blatt*"));
    const QStringList spalten = spalte(e.Grid(QStringLiteral("ExcelGridKunde")), ExcelSpalte::Spalte);
    EXPECT_EQ(spalten.mid(0, 5), (QStringList{"2", "C", "D", "E", "E"}));
    EXPECT_EQ(spalte(e.Grid(QStringLiteral("ExcelGridKunde")), ExcelSpalte::Einheit).mid(0, 4),
              (QStringList{"", "", "mm", "mm"}));
    // The general page stays as it was.
    EXPECT_EQ(spalte(e.Grid(QStringLiteral("ExcelGrid")), ExcelSpalte::Spalte).first(), QStringLiteral("1"));
}

// The demo file uses only CRLF line ends. Its [Grundwerte] keys equal the form's control names in
// order, and a read followed by a write reproduces it byte for byte.
TEST_F(EinstellungenTest, DemoFileHoldsEverySetting)
{
    const QByteArray demo = testutil::readBytes(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/ZORBEL.INI"));
    ASSERT_FALSE(demo.isEmpty());
    EXPECT_EQ(demo.count("\n"), demo.count("\r\n"));
    const QString name = datei();
    ASSERT_TRUE(testutil::writeBytes(name, demo));

    TEinstellungen e;
    QStringList namen;
    for (const auto& element : e.Steuerelemente())
        namen << element->Name;
    EXPECT_EQ(platform::IniFile(name).readSection(QStringLiteral("Grundwerte")), namen);

    e.EinstellungenLesen(name);
    EXPECT_TRUE(Globals().Datenbank.contains(QLatin1String("Data Source=ZORBE.mdb;")));
    EXPECT_DOUBLE_EQ(e.SonstigesZahl(QStringLiteral("Zeitbegrenzung"), 0), 4);
    EXPECT_DOUBLE_EQ(e.RestAusnutzung(), 50);
    EXPECT_DOUBLE_EQ(e.MindestRestlaenge(), 1);
    EXPECT_DOUBLE_EQ(e.MWST(), 19);
    EXPECT_EQ(e.SonstigesText(QStringLiteral("Passwort")), QString());
    ASSERT_TRUE(e.EinstellungenSchreiben(name));
    EXPECT_EQ(testutil::readBytes(name), demo);
}

// EinstellungenFuerStammdatenAnmelden makes the module form the source of
// StammdatenEinstellungen(). The mapping gives one pair, so rows without text add nothing.
TEST_F(EinstellungenTest, MasterDataHelpersReadTheseSettings)
{
    EinstellungenStammdatenModus();
    TEinstellungen& e = Einstellungen();
    e.SetState(QStringLiteral("NeuesMaterialAnlegen"), 1);
    e.SetState(QStringLiteral("AnschnittAnfangUndEnde"), 0);
    e.SetLines(QStringLiteral("Stammverzeichnisse"), {QStringLiteral("a"), QStringLiteral("b")});
    TMyGridModel& z = e.Grid(QStringLiteral("Materialzuordnung"));
    z.SetCellText(1, 2, QStringLiteral("C24 8/16"));
    z.SetCellText(2, 2, QStringLiteral("KVH0816"));
    freieEinstellungen(e, {{QStringLiteral("SchnittplanSortieren"), QStringLiteral("-")}});

    EinstellungenFuerStammdatenAnmelden();
    const TStammdatenEinstellungen& s = StammdatenEinstellungen();
    EXPECT_TRUE(s.NeuesMaterialAnlegen());
    EXPECT_FALSE(s.AnschnittAnfangUndEnde());
    EXPECT_EQ(s.Stammverzeichnisse(), (QStringList{"a", "b"}));
    EXPECT_EQ(s.Standardgroessen(), e.Standardgroessen());
    EXPECT_EQ(s.Materialzuordnung(),
              (QList<QPair<QString, QString>>{{QStringLiteral("C24 8/16"), QStringLiteral("KVH0816")}}));
    EXPECT_EQ(s.SonstigesText(QStringLiteral("schnittplansortieren")), QStringLiteral("-"));
    // Unregistered before the mode reset, so no later test reaches this form through the
    // master-data helpers.
    SetStammdatenEinstellungen(nullptr);
    EinstellungenStammdatenModus();
}

// Customer routines read and write the Adressen table through the lookup connection, so SetUp
// connects an SQLite test database built from the schema.
class KundeTest : public EinstellungenTest {
protected:
    void SetUp() override
    {
        EinstellungenTest::SetUp();
        m_db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner(), true);
        m_conn = m_db->verbinden();
        SetLookupConnection(m_conn.get());
        // The module-wide settings are used by the customer routines.
        EinstellungenStammdatenModus();
    }
    void TearDown() override
    {
        // The lookup connection is cleared before the connection and database are destroyed, so it
        // never points at a freed connection.
        SetLookupConnection(nullptr);
        m_conn.reset();
        m_db.reset();
        EinstellungenTest::TearDown();
    }
    QVariant gespeichert(const QString& kunde)
    {
        // The customer name is bound as a parameter. A missing row gives a null QVariant.
        QSqlQuery q = m_conn->Ausfuehren(QStringLiteral("SELECT \"Excel Import\" FROM \"Adressen\" WHERE \"Suchwort\" = ?"), {kunde});
        return q.next() ? q.value(0) : QVariant();
    }
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
};

TEST_F(KundeTest, StoreAndLoadTheCustomerMapping)
{
    TEinstellungen& e = Einstellungen();
    // Loading fails before anything is stored, and it also fails for an empty name.
    EXPECT_FALSE(ExcelImportKundeLaden(QStringLiteral("KREUZER")));
    EXPECT_FALSE(ExcelImportKundeLaden(QString()));

    e.Grid(QStringLiteral("ExcelGridKunde")).SetCellText(ExcelSpalte::Spalte, 2, QStringLiteral("Z"));
    e.SetText(QStringLiteral("ExcelSheetFilterKunde"), QStringLiteral("Liste"));
    const QString text = e.ExcelImportKundeEinstellungen();
    // Saved under the lowercase name, yet the KREUZER row gets the text, while the WENDEL row
    // stays null.
    ASSERT_TRUE(ExcelImportKundeSpeichern(QStringLiteral("kreuzer")));
    EXPECT_EQ(gespeichert(QStringLiteral("KREUZER")).toString(), text);
    EXPECT_TRUE(gespeichert(QStringLiteral("WENDEL")).isNull());

    e.Grid(QStringLiteral("ExcelGridKunde")).SetCellText(ExcelSpalte::Spalte, 2, QStringLiteral("Q"));
    e.SetText(QStringLiteral("ExcelSheetFilterKunde"), QString());
    // Loading replaces the changed cell and the empty filter with the stored values.
    ASSERT_TRUE(ExcelImportKundeLaden(QStringLiteral("KREUZER")));
    EXPECT_EQ(e.ExcelImportKundeEinstellungen(), text);
}

// Fields of the stored mapping holding "|" or reading like a marked value
// come back as typed; the filter and cells used to be cut at the "|".
// Other texts are stored as they are.
TEST_F(KundeTest, CustomerMappingFieldsComeBackAsTyped)
{
    TEinstellungen& e = Einstellungen();
    TMyGridModel& k = e.Grid(QStringLiteral("ExcelGridKunde"));
    const QStringList spalten = {QStringLiteral("2"), QStringLiteral("A|B"), QStringLiteral("hex:7c"),
                                 QStringLiteral("Łódź"), QStringLiteral("C&\"|\"&D"), QStringLiteral("hex:41")};
    for (int r = 1; r <= spalten.size(); ++r)
        k.SetCellText(ExcelSpalte::Spalte, r, spalten.at(r - 1));
    k.SetCellText(ExcelSpalte::Einheit, 3, QStringLiteral("c|m"));
    e.SetText(QStringLiteral("ExcelSheetFilterKunde"), QStringLiteral("Blatt|2"));
    const QString text = e.ExcelImportKundeEinstellungen();
    ASSERT_TRUE(ExcelImportKundeSpeichern(QStringLiteral("KREUZER")));
    const QString gespeichert = this->gespeichert(QStringLiteral("KREUZER")).toString();
    EXPECT_EQ(gespeichert, text);
    EXPECT_TRUE(gespeichert.startsWith(QStringLiteral("|N|hex:") + QString::fromLatin1(QByteArray("Blatt|2").toHex(','))
                                       + QStringLiteral("\r\n2||\r\nhex:"))) << gespeichert.toStdString();
    EXPECT_TRUE(gespeichert.contains(QStringLiteral("\r\nŁódź||\r\n"))) << gespeichert.toStdString();
    EXPECT_TRUE(gespeichert.contains(QStringLiteral("\r\nhex:41||\r\n"))) << gespeichert.toStdString();

    // The columns and filter are cleared first, so the comparison below can only pass if the
    // loaded values restored them.
    for (int r = 1; r <= k.Rows(); ++r) {
        k.SetCellText(ExcelSpalte::Spalte, r, QString());
        k.SetCellText(ExcelSpalte::Einheit, r, QString());
    }
    e.SetText(QStringLiteral("ExcelSheetFilterKunde"), QString());
    ASSERT_TRUE(ExcelImportKundeLaden(QStringLiteral("KREUZER")));
    EXPECT_EQ(e.Text(QStringLiteral("ExcelSheetFilterKunde")), QStringLiteral("Blatt|2"));
    EXPECT_EQ(spalte(k, ExcelSpalte::Spalte).mid(0, spalten.size()), spalten);
    EXPECT_EQ(k.GetCellText(ExcelSpalte::Einheit, 3), QStringLiteral("c|m"));
    EXPECT_EQ(e.ExcelImportKundeEinstellungen(), text);
}

// An unknown name returns false and shows "Kunde … nicht gefunden!" once. Afterwards no row of
// Adressen holds a mapping.
TEST_F(KundeTest, AnUnknownCustomerIsReportedAndNothingStored)
{
    // A quote in the name is a plain value, not part of the statement.
    for (const QString& kunde : {QStringLiteral("NIEMAND"), QStringLiteral("X\" OR \"1\"=\"1")}) {
        SCOPED_TRACE(kunde.toStdString());
        dialoge().clear();
        EXPECT_FALSE(ExcelImportKundeSpeichern(kunde));
        ASSERT_EQ(dialoge().requests().size(), 1);
        EXPECT_EQ(dialoge().requests().first().text, QStringLiteral("Kunde ") + kunde + QStringLiteral(" nicht gefunden!"));
    }
    QSqlQuery q = m_conn->Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM \"Adressen\" WHERE \"Excel Import\" IS NOT NULL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

} // namespace
