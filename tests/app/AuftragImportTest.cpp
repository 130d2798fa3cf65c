/*
 * Tests the order import from CSV lists, workbooks, fixed-position BVN files, SEMA workbooks, WEB
 * key files and IMP import definitions, and how a result is applied to an order. Most tests write
 * an input file into a temporary directory, call one import function with the fixture's
 * TImportUmgebung, and compare the rows, flattened by zeilen or gridZeilen, with expected texts.
 * The fixture's environment maps Fichte to KVH, knows three materials, has a price only for KVH
 * and sets a fixed price of 112.22. Its callbacks read the fixture's members at each call, so a
 * test may change them before importing. Dialogs go to a scripted interaction that records every
 * request and answers with the buttons a test pushed beforehand.
 */
#include "app/AuftragImport.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include "support/BiffSchreiber.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include <sys/stat.h>

namespace {

// "Menge|Länge|Material|Bemerkung|Kennung|Schnitt|Festpreis" of each row.
QStringList zeilen(const TImportErgebnis& e)
{
    // Each result row becomes one text of its cells joined by "|", so a whole result compares with
    // one QStringList and a mismatch prints every row; an empty cell shows as nothing between two
    // separators, as in "2|3,000||ohne Material|||".
    QStringList z;
    for (const TAuftragZellen& zellen : e.Zeilen)
        z << QStringList(zellen.begin(), zellen.end()).join(QLatin1Char('|'));
    return z;
}

// Reads the grid the same way zeilen reads a result, rows 1 to Rows() and columns 1 to
// AuftragGespeicherteSpalten, both counted from 1, so an order can be compared with the rows
// imported into it; a grid of no rows gives an empty list.
QStringList gridZeilen(const TMyGridModel& grid)
{
    QStringList z;
    for (int row = 1; row <= grid.Rows(); ++row) {
        QStringList zellen;
        for (int c = 1; c <= AuftragGespeicherteSpalten; ++c)
            zellen << grid.GetCellText(c, row);
        z << zellen.join(QLatin1Char('|'));
    }
    return z;
}

// A mapping text: the first line, then one "Spalte|Einheit" per mapping row
// (start row, Menge, Länge, Breite, Höhe, Material, Bemerkung, Kennung,
// Schnitt, Festpreis, m³).
QString mapping(const QStringList& eintraege, const QString& kopf = QStringLiteral("|N|"))
{
    QString t = kopf;
    for (const QString& e : eintraege)
        t += QStringLiteral("\r\n") + e + QLatin1Char('|');
    return t;
}

// A cell of a test workbook: a text or a number.
using Zelle = std::variant<QString, double>;
using Blatt = std::pair<QString, std::vector<std::vector<Zelle>>>;

bool mappeSchreiben(const QString& pfad, const std::vector<Blatt>& blaetter)
{
    // workbook_new only prepares the workbook in memory and returns null when it cannot; the file
    // on disk is written by workbook_close at the end.
    lxw_workbook* wb = workbook_new(QFile::encodeName(pfad).constData());
    if (!wb)
        return false;
    // Sheets are added in the order of the vector, so a sheet choice such as "#2" in the tests
    // counts from 0 in this order.
    for (const auto& [name, zeilen] : blaetter) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.toUtf8().constData());
        for (size_t r = 0; r < zeilen.size(); ++r)
            for (size_t c = 0; c < zeilen[r].size(); ++c) {
                const Zelle& z = zeilen[r][c];
                // Empty texts are not written, so the cell stays blank in the file instead of
                // holding an empty string; the test rows use this for cells with no value.
                if (const QString* s = std::get_if<QString>(&z)) {
                    if (!s->isEmpty())
                        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s->toUtf8().constData(), nullptr);
                } else {
                    // Numbers go in as numeric cells, so the import sees a number and not a text
                    // such as "2,5"; several tests mix both kinds in one row.
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), std::get<double>(z), nullptr);
                }
            }
    }
    // The file only exists once the workbook is closed, so this result, not workbook_new, says
    // whether writing succeeded; closing also frees wb, which is not used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A line of a fixed-position file: each text placed at its 1-based position.
QString feste(std::initializer_list<std::pair<int, QString>> felder)
{
    // Builds the line field by field: a text at position pos overwrites the characters from pos
    // onward and keeps those after it. For {{1, "P1"}, {52, "KVH"}} the line is "P1", 49 blanks,
    // then "KVH", 54 characters in all.
    QString z;
    for (const auto& [pos, text] : felder) {
        // Pads with blanks to pos - 1 characters so the text lands at its position even while the
        // line is still shorter; a line already long enough is not padded.
        if (z.size() < pos - 1)
            z = z.leftJustified(pos - 1, QLatin1Char(' '));
        z = z.left(pos - 1) + text + z.mid(pos - 1 + text.size());
    }
    return z;
}

// Gives each test an empty temporary directory as home, a scripted interaction instead of real
// dialogs, and an import environment whose material callbacks are answered from the three
// containers at the end of the class.
class AuftragImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before anything else runs, so no test body runs without
        // its temporary directory.
        ASSERT_TRUE(m_dir.isValid());
        // The home directory is set to the temporary directory with a trailing slash, so whatever
        // the code under test places there disappears with m_dir.
        Globals().HomeVerzeichnis = m_dir.path() + QLatin1Char('/');
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // The raw pointer is taken before the unique_ptr is moved away; it stays usable only while
        // the platform holds the object, that is until TearDown puts the previous interaction
        // back.
        ui = scripted.get();
        // setInteraction hands back the interaction it replaces; keeping it in m_previous lets
        // TearDown restore it.
        m_previous = platform::setInteraction(std::move(scripted));
        umgebung.Definition = mapping({"1|", "A|", "B|m", "|", "|", "C|", "D|", "E|", "|", "|", "|"});
        // In the expected rows a material not in bekannt, such as Eiche, carries this price shown
        // as "112,22 €"; a known one such as KVH carries none.
        umgebung.Festpreis = 112.22;
        // Replaces the material text in place when zuordnung has an entry for it, so "Fichte"
        // becomes "KVH"; any other text is left as read.
        umgebung.MaterialZuordnen = [this](QString& m) {
            const auto it = zuordnung.find(m);
            if (it != zuordnung.end())
                m = it->second;
        };
        // The callbacks capture this and look into bekannt, zuordnung and preise at each call, so
        // a test that reassigns bekannt before importing, as the SEMA test does, changes what
        // counts as known.
        umgebung.MaterialVorhanden = [this](const QString& m) { return bekannt.count(m) > 0; };
        umgebung.MaterialAnlegbar = [](const QString&) { return false; };
        // A material without an entry in preise has price 0.0; only KVH has one, 450.5.
        umgebung.MaterialPreis = [this](const QString& m) {
            const auto it = preise.find(m);
            return it == preise.end() ? 0.0 : it->second;
        };
    }
    void TearDown() override
    {
        // Puts the previous interaction back; the scripted one handed back here is destroyed at
        // the end of the statement, and ui must not be used after it.
        platform::setInteraction(std::move(m_previous));
        ResetGlobals();
    }

    QString pfad(const QString& name) const { return m_dir.filePath(name); }
    // Writes the text as Windows-1252 bytes, so umlauts and "°" reach the import as single bytes.
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed write is only
    // recorded and the test goes on to fail on the missing file.
    QString textDatei(const QString& name, const QString& inhalt)
    {
        const QString p = pfad(name);
        EXPECT_TRUE(testutil::writeBytes(p, platform::toWin1252(inhalt)));
        return p;
    }
    QStringList meldungen() const
    {
        // Collects the texts of message requests only; questions, such as whether to save an
        // order, are left out and are checked through ui->requests() where a test needs them.
        QStringList m;
        for (const platform::DialogRequest& r : ui->requests())
            if (r.kind == platform::DialogKind::Message)
                m << r.text;
        return m;
    }

    // Created empty for each test; SetUp checks isValid before using its path.
    QTemporaryDir m_dir;
    // Not owning: the object belongs to the platform's interaction slot from SetUp to TearDown.
    platform::ScriptedInteraction* ui = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    // Tests change Definition, KundenDefinition, DialogAnzahl, ImportOrdner and DateiWaehlen on
    // this object before importing.
    TImportUmgebung umgebung;
    // Read by MaterialZuordnen: the only mapping, Fichte to KVH.
    std::map<QString, QString> zuordnung{{QStringLiteral("Fichte"), QStringLiteral("KVH")}};
    // Read by MaterialVorhanden: the materials the environment counts as known.
    std::set<QString> bekannt{QStringLiteral("KVH"), QStringLiteral("KVH1224"), QStringLiteral("BSH1020")};
    // Read by MaterialPreis: KVH is the only priced material.
    std::map<QString, double> preise{{QStringLiteral("KVH"), 450.5}};
};

// SpaltenNummer turns column letters into a 1-based number: one letter counts its place from A,
// and a first letter of two counts 26 each, so "BA" is 2 × 26 + 1 = 53.
TEST(AuftragImportSpalten, LettersNameColumns)
{
    // Edge cases: the empty text gives -1; lower-case "a" lies 32 places after "A" and gives 33;
    // "ABC" gives 28, the value of "AB", so a third letter is not counted.
    const std::pair<const char*, int> faelle[] = {
        {"", -1}, {"A", 1}, {"Z", 26}, {"AA", 27}, {"AZ", 52}, {"BA", 53}, {"a", 33}, {"ABC", 28}};
    for (const auto& [text, nummer] : faelle)
        EXPECT_EQ(SpaltenNummer(QString::fromLatin1(text)), nummer) << text;
}

// BlattwahlAbschneiden returns the file name without its sheet choice and fills the vector with
// the chosen sheet numbers in the order written.
TEST(AuftragImportSpalten, SheetChoiceIsCutOffWorkbookNames)
{
    struct Fall {
        const char* datei;
        const char* name;
        std::vector<int> blaetter;
    };
    // Only a name ending in .xls or .xlsx, in either case, loses its "#n" parts; for the CSV file
    // "#1" stays part of the name and no sheet is chosen, and a dot in a folder name is not taken
    // as an extension.
    const Fall faelle[] = {
        {"/a/Liste.xls#0#2", "/a/Liste.xls", {0, 2}},
        {"/a/Liste.XLSX#1", "/a/Liste.XLSX", {1}},
        {"/a/Liste.xls", "/a/Liste.xls", {}},
        {"/a/Liste.csv#1", "/a/Liste.csv#1", {}},
        {"/a.b/Liste", "/a.b/Liste", {}},
    };
    for (const Fall& f : faelle) {
        std::vector<int> blaetter;
        EXPECT_EQ(BlattwahlAbschneiden(QString::fromLatin1(f.datei), &blaetter), QString::fromLatin1(f.name)) << f.datei;
        EXPECT_EQ(blaetter, f.blaetter) << f.datei;
    }
}

TEST_F(AuftragImport, CsvRowsWithMultiplierRangeAndMaterialRules)
{
    const QString csv = textDatei(QStringLiteral("liste.CSV"),
                                  QStringLiteral("Menge;Länge;Material;Bemerkung;Kennung\r\n"
                                                 "2;2,5;Fichte;Pfette|oben¶;1.2A\r\n"
                                                 "\r\n"
                                                 "1;3;;ohne Material;\r\n"
                                                 "0;4;KVH;Menge 0;\r\n"
                                                 "3;1.2;Eiche;;\r\n"
                                                 "2,5;1;KVH1224;halb;\n"
                                                 "4;;KVH;ohne Länge\r\n"));
    // With DialogAnzahl 2 every quantity in the expected rows is twice the file's: "2" gives "4",
    // and "4" without a length gives "8".
    umgebung.DialogAnzahl = 2;
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C|", "D|", "E|", "|", "|", "|"});
    TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    // The heading lies before the start row and the row with quantity 0 is
    // no row; separators of the order file are gone from the texts; an
    // unknown material gets the price.
    EXPECT_EQ(zeilen(e), (QStringList{
                             QStringLiteral("4|2,500|KVH|Pfetteoben¶|1.2A||"),
                             QStringLiteral("2|3,000||ohne Material|||"),
                             QStringLiteral("6|1,200|Eiche||||112,22 €"),
                             QStringLiteral("6|1,000|KVH1224|halb|||"),
                             QStringLiteral("8||KVH|ohne Länge|||"),
                         }));
    EXPECT_EQ(e.Meldungen, QStringList{QStringLiteral("Datei ") + csv + QStringLiteral(", Zeile 7: Menge 2,5 auf 3 gerundet.")});

    // "Ignoriere Zeilen ohne Länge" and the range 3-5: lines 3 to 5 exactly.
    umgebung.Definition = mapping({"1|", "A|", "B|m", "|", "|", "C|", "D|", "E|", "|", "|", "|"}, QStringLiteral("|J|3-5"));
    umgebung.DialogAnzahl = 1;
    e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    EXPECT_EQ(zeilen(e), QStringList{QStringLiteral("1|3,000||ohne Material|||")});
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C|", "D|", "E|", "|", "|", "|"}, QStringLiteral("|J|"));
    e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    EXPECT_EQ(e.Zeilen.size(), 4u);
}

// Rows that repeat a material, size or figure read as rows that do not:
// each row gets its own material with its own cross-section (none of them
// known, so each gets the price).
TEST_F(AuftragImport, RepeatedFiguresAndSizesKeepTheirRows)
{
    const QString csv = textDatei(QStringLiteral("wiederholt.csv"), QStringLiteral("2;2,5;KVH;8;12\r\n"
                                                                                 "2;2,5;KVH;8;16\n"
                                                                                 "2;2,5;KVH;8;12\r\n"
                                                                                 "1;2,5;KVH;8,04;12\r\n"
                                                                                 "5;0,5;KVH;0;12\r\n"
                                                                                 "2;2,5;BSH;8;12\r\n"
                                                                                 "\r\n\r\n"));
    // Width in D and height in E, both in centimetres, are appended to the material as two-digit
    // numbers: 8 and 12 give "KVH0812", 8,04 also gives "0812", and a width of 0 adds only the
    // height, "KVH12".
    umgebung.Definition = mapping({"1|", "A|", "B|m", "D|cm", "E|cm", "C|", "|", "|", "|", "|", "|"});
    const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    EXPECT_EQ(zeilen(e), (QStringList{
                             QStringLiteral("2|2,500|KVH0812||||112,22 €"),
                             QStringLiteral("2|2,500|KVH0816||||112,22 €"),
                             QStringLiteral("2|2,500|KVH0812||||112,22 €"),
                             QStringLiteral("1|2,500|KVH0812||||112,22 €"),
                             QStringLiteral("5|0,500|KVH12||||112,22 €"),
                             QStringLiteral("2|2,500|BSH0812||||112,22 €"),
                         }));
}

// A fraction that rounds to 0 pieces fails the file: it is neither a row of
// 0 pieces nor a row that silently disappears.
TEST_F(AuftragImport, QuantityRoundingToNothingIsAnError)
{
    const QString csv = textDatei(QStringLiteral("bruch.CSV"), QStringLiteral("2;2,5;KVH\r\n"
                                                                           "0,222;3;KVH\r\n"));
    umgebung.Definition = mapping({"1|", "A|", "B|m", "|", "|", "C|", "|", "|", "|", "|", "|"});
    const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    EXPECT_TRUE(e.Zeilen.empty());
    // Only the end and the line number are checked, since the message begins with the file's path
    // in the temporary directory.
    EXPECT_TRUE(e.Fehler.endsWith(QStringLiteral("Menge 0,222 ergibt gerundet 0 Stück."))) << e.Fehler.toStdString();
    EXPECT_TRUE(e.Fehler.contains(QStringLiteral("Zeile 2"))) << e.Fehler.toStdString();
}

// A BVN record or WEB row with quantity 0 failed the whole file with
// "Menge 0 ergibt gerundet 0 Stück."; 0 is kept as 0 there now, and only a
// fraction that rounds to nothing is an error.
TEST_F(AuftragImport, AQuantityOfZeroIsKeptByBvnAndWeb)
{
    // A BVN file of a heading line and one record of two lines: key and material on the first,
    // quantity at position 18 and length at 48 on the second, where 25000 reads as 2,500 m.
    const auto bvn = [&](const char* menge) {
        return textDatei(QStringLiteral("null.BVN"),
                         QStringLiteral("KOPF\r\n") + feste({{1, QStringLiteral("P1")}, {52, QStringLiteral("KVH")}})
                             + QStringLiteral("\r\n")
                             + feste({{1, QStringLiteral("P1")}, {18, QString::fromUtf8(menge)}, {48, QStringLiteral("25000")}})
                             + QStringLiteral("\r\n"));
    };
    // A WEB file for position 1; the length is written with a dot, "2.5", and comes out as
    // "2,500".
    const auto web = [&](const char* menge) {
        return textDatei(QStringLiteral("null.WEB"), QStringLiteral("Anzahl_1=") + QString::fromUtf8(menge)
                                                        + QStringLiteral("\r\nLaenge_1=2.5\r\nMaterial_1=KVH\r\n"));
    };
    // Each case writes its file only when its lambda runs, so the cases do not overwrite each
    // other's input before use; fehler holds the expected end of the message.
    const struct {
        const char* fall;
        std::function<TImportErgebnis()> importieren;
        QStringList zeilen;
        QString fehler;   // the end of the message; empty: none
    } faelle[] = {
        {"BVN 0", [&] { return BVNImportieren(bvn("0"), QLatin1Char(' '), umgebung); }, {"0|2,500|KVH||P1||"}, {}},
        {"WEB 0", [&] { return WEBImportieren(web("0"), umgebung); }, {"0|2,500|KVH||||"}, {}},
        {"BVN 0,3", [&] { return BVNImportieren(bvn("0,3"), QLatin1Char(' '), umgebung); }, {},
         QStringLiteral("Zeile 3: Menge 0,3 ergibt gerundet 0 Stück.")},
        {"WEB 0.3", [&] { return WEBImportieren(web("0.3"), umgebung); }, {},
         QStringLiteral("Zeile 1: Menge 0,3 ergibt gerundet 0 Stück.")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const TImportErgebnis e = f.importieren();
        EXPECT_EQ(zeilen(e), f.zeilen);
        if (f.fehler.isEmpty()) {
            EXPECT_EQ(e.Fehler, QString());
        } else {
            EXPECT_TRUE(e.Fehler.endsWith(f.fehler)) << e.Fehler.toStdString();
        }
    }
}

TEST_F(AuftragImport, ColumnExpressionsAndUnits)
{
    // One line with A=2, B=3, C=12, D=Fichte, E=80, F=120, G=x and H=0; each case reads it with
    // another mapping.
    const QString csv = textDatei(QStringLiteral("ausdruck.csv"), QStringLiteral("2;3;12;Fichte;80;120;x;0\r\n"));
    struct Fall {
        const char* name;
        QStringList eintraege;
        const char* zeile;
    };
    // Traces: A+B is 2 + 3 = 5; C in cm gives 12 cm = 0,120 m; "A B" uses only B, 3, and C without
    // a unit counts as metres, 12,000; E and F in mm are 8 and 12 cm, giving KVH0812, which is
    // unknown and so priced; H is 0, so nothing is appended.
    const Fall faelle[] = {
        {"A+B adds", {"1|", "A+B|", "C|cm", "|", "|", "D|", "|", "|", "|", "|", "|"}, "5|0,120|KVH||||"},
        {"& joins a literal", {"1|", "A|", "C|mm", "|", "|", "D|", "C&\"x\"|", "|", "|", "|", "|"}, "2|0,012|KVH|12x|||"},
        {"blank: the last part counts", {"1|", "A B|", "C|", "|", "|", "D|", "|", "|", "|", "|", "|"}, "3|12,000|KVH||||"},
        {"Breite and Höhe append centimetres", {"1|", "A|", "C|", "E|mm", "F|mm", "D|", "|", "|", "|", "|", "|"}, "2|12,000|KVH0812||||112,22 €"},
        {"width 0 appends nothing", {"1|", "A|", "C|", "H|cm", "|", "D|", "|", "|", "|", "|", "|"}, "2|12,000|KVH||||"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        umgebung.Definition = mapping(f.eintraege);
        const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
        ASSERT_EQ(e.Fehler, QString());
        EXPECT_EQ(zeilen(e), QStringList{QString::fromUtf8(f.zeile)});
    }
}

// A mapping field holding "|" (a literal of a column expression, a sheet
// filter) reaches the import as typed in the settings; it used to be cut
// there, and the literal went.
TEST_F(AuftragImport, MappingFieldsWithSeparatorsReachTheImportAsTyped)
{
    const QString csv = textDatei(QStringLiteral("trenner.csv"), QStringLiteral("x\r\n2;3;Pfette;KVH\r\n"));
    // The settings hold the mapping as a grid named "ExcelGrid"; ExcelImportEinstellungen turns it
    // into the definition text the import reads.
    TEinstellungen e;
    TMyGridModel& g = e.Grid(QStringLiteral("ExcelGrid"));
    const QStringList spalten = {QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("B"), QString(), QString(),
                                 QStringLiteral("D"), QStringLiteral("C&\" | oben\""), QString(), QString(), QString(), QString()};
    // The grid must already have one row per mapping entry, eleven here, since the loop only fills
    // existing rows.
    ASSERT_EQ(g.Rows(), spalten.size());
    for (int r = 1; r <= g.Rows(); ++r)
        g.SetCellText(ExcelSpalte::Spalte, r, spalten.at(r - 1));
    // Row 3 is the length row, given in metres.
    g.SetCellText(ExcelSpalte::Einheit, 3, QStringLiteral("m"));
    umgebung.Definition = e.ExcelImportEinstellungen();
    const TImportErgebnis ergebnis = ExcelImportieren(csv, QString(), 1, false, umgebung);
    ASSERT_EQ(ergebnis.Fehler, QString());
    ASSERT_EQ(ergebnis.Zeilen.size(), 1u);
    // An order cell holds no "|"; the rest of the literal stays.
    EXPECT_EQ(ergebnis.Zeilen[0][3], QStringLiteral("Pfette  oben"));
    EXPECT_EQ(zeilen(ergebnis), QStringList{QStringLiteral("2|3,000|KVH|Pfette  oben|||")});
}

TEST_F(AuftragImport, CustomerMappingComesBeforeTheGeneralOne)
{
    const QString csv = textDatei(QStringLiteral("kunde.csv"), QStringLiteral("KVH;7;2\r\n"));
    // The general mapping reads C as quantity and B as length, the customer mapping the other way
    // round, so for "KVH;7;2" the customer one gives 7 pieces of 2 m.
    umgebung.Definition = mapping({"1|", "C|", "B|", "|", "|", "A|", "|", "|", "|", "|", "|"});
    umgebung.KundenDefinition = mapping({"1|", "B|", "C|", "|", "|", "A|", "|", "|", "|", "|", "|"});
    EXPECT_EQ(zeilen(ExcelImportieren(csv, QString(), 1, false, umgebung)), QStringList{QStringLiteral("7|2,000|KVH||||")});
    // With KundenDefinition empty the general mapping applies: 2 pieces of 7 m.
    umgebung.KundenDefinition.clear();
    EXPECT_EQ(zeilen(ExcelImportieren(csv, QString(), 1, false, umgebung)), QStringList{QStringLiteral("2|7,000|KVH||||")});
}

TEST_F(AuftragImport, WorkbookSheetsRowsAndDimensions)
{
    const QString xlsx = pfad(QStringLiteral("mappe.xlsx"));
    // Three sheets, each with a heading line first; the second data row of "Eins" leaves material
    // and sizes blank.
    ASSERT_TRUE(mappeSchreiben(xlsx, {
        {QStringLiteral("Eins"), {{QStringLiteral("Anzahl"), QStringLiteral("Länge")},
                                  {2.0, 2.5, QStringLiteral("Fichte"), QStringLiteral("0,12"), QStringLiteral("0,24"), QStringLiteral("a")},
                                  {1.0, 3.0, QString(), QString(), QString(), QStringLiteral("b")}}},
        {QStringLiteral("Zwei"), {{QStringLiteral("x")}, {4.0, 1.0, QStringLiteral("BSH"), QStringLiteral("0,1"), QStringLiteral("0,2"), QStringLiteral("c")}}},
        {QStringLiteral("Drei"), {{QStringLiteral("x")}, {5.0, 6.0, QStringLiteral("KVH"), QString(), QString(), QStringLiteral("d")}}},
    }));
    // Material A&B&C: the name through the mapping, then the two cells as dimensions.
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C&D&E|", "F|", "|", "|", "|", "|"});
    // With 3 as the third argument each quantity is tripled, 2 to 6, 1 to 3, 4 to 12 and 5 to 15,
    // and all sheets are read in order. The blank row of "Eins" comes out with KVH1224, the
    // material of the row above it.
    TImportErgebnis e = ExcelImportieren(xlsx, QString(), 3, false, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    EXPECT_EQ(zeilen(e), (QStringList{
                             QStringLiteral("6|2,500|KVH1224|a|||"),
                             QStringLiteral("3|3,000|KVH1224|b|||"),
                             QStringLiteral("12|1,000|BSH1020|c|||"),
                             QStringLiteral("15|6,000|KVH|d|||"),
                         }));
    // Only sheet 2, counted from 0, is read, and with 1 in place of 3 its quantity stays 5.
    e = ExcelImportieren(xlsx + QStringLiteral("#2"), QString(), 1, false, umgebung);
    EXPECT_EQ(zeilen(e), QStringList{QStringLiteral("5|6,000|KVH|d|||")});
    // Sheet 7 does not exist and causes no error; sheet 0 still gives its two rows.
    e = ExcelImportieren(xlsx + QStringLiteral("#7#0"), QString(), 1, false, umgebung);
    EXPECT_EQ(e.Zeilen.size(), 2u);
}

TEST_F(AuftragImport, HeaderRowFoundOnAnySheet)
{
    const QString xlsx = pfad(QStringLiteral("kopf.xlsx"));
    ASSERT_TRUE(mappeSchreiben(xlsx, {
        {QStringLiteral("Deckblatt"), {{QStringLiteral("Angebot 17")}, {3.0, 4.0}}},
        {QStringLiteral("Liste"), {{QStringLiteral("Auftrag")},
                                   {},
                                   {QStringLiteral("Bemerkung"), QStringLiteral("material"), QStringLiteral("Breite"),
                                    QStringLiteral("Höhe"), QStringLiteral("Anzahl"), QStringLiteral("Länge")},
                                   {QStringLiteral("Pfette"), QStringLiteral("KVH"), 10.0, 20.0, 2.0, 4.5},
                                   {QString(), QStringLiteral("BSH"), 10.0, 20.0, 1.0, 3.0}}},
    }));
    // The last argument true makes the import look for a heading row on every sheet: "Deckblatt"
    // has none, "Liste" has one in its third line, and the columns, though in another order, are
    // found, "material" in lower case too.
    TImportErgebnis e = ExcelImportieren(xlsx, QString(), 1, true, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    // KVH1020 is not in bekannt and carries the fixed price; BSH1020 is known and carries none.
    EXPECT_EQ(zeilen(e), (QStringList{QStringLiteral("2|4,500|KVH1020|Pfette|||112,22 €"),
                                      QStringLiteral("1|3,000|BSH1020||||")}));
    EXPECT_EQ(e.Meldungen, QStringList());

    // Without a heading anywhere the user hears so and the general mapping reads.
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C|", "|", "|", "|", "|", "|"});
    const QString ohne = pfad(QStringLiteral("ohne.xlsx"));
    ASSERT_TRUE(mappeSchreiben(ohne, {{QStringLiteral("T"), {{QStringLiteral("Menge")}, {2.0, 1.5, QStringLiteral("KVH")}}}}));
    e = ExcelImportieren(ohne, QString(), 1, true, umgebung);
    // The missing heading is a message, not an error, and the rows are still read.
    EXPECT_EQ(e.Meldungen, QStringList{QStringLiteral("Kopfzeile in der EXCEL_Tabelle nicht gefunden!")});
    EXPECT_EQ(zeilen(e), QStringList{QStringLiteral("2|1,500|KVH||||")});

    // Where the general mapping then meets a text as quantity, the message
    // says both.
    umgebung.Definition = mapping({"1|", "A|", "B|m", "|", "|", "C|", "|", "|", "|", "|", "|"});
    // Start row 1 now reads the heading word "Menge" in A1 as a quantity, so the file fails; the
    // heading message and the error are joined by CRLF and no rows come back.
    e = ExcelImportieren(ohne, QString(), 1, true, umgebung);
    EXPECT_EQ(e.Fehler, QStringLiteral("Kopfzeile in der EXCEL_Tabelle nicht gefunden!\r\nFehler beim Einlesen der Datei ")
                            + ohne + QStringLiteral(", Blatt „T“, Zelle A1: Menge „Menge“ ist keine Zahl."));
    EXPECT_TRUE(e.Zeilen.empty());
}

TEST_F(AuftragImport, BvnFixedPositions)
{
    // The heading line carries "BVN3" and, from position 5, the text that becomes the result's
    // Hinweis.
    const QString kopf = feste({{1, QStringLiteral("BVN3")}, {5, QStringLiteral("Halle Nord")}});
    // A record is two lines with the same key: remark at 8, material at 52 and a suffix at 63 on
    // the first, then quantity at 18, width at 34, height at 42 and length at 48.
    const auto paar = [](const char* key, const char* bem, const char* mat, const char* suffix, const char* menge,
                         const char* breite, const char* hoehe, const char* laenge) {
        return feste({{1, QString::fromUtf8(key)}, {8, QString::fromUtf8(bem)}, {52, QString::fromUtf8(mat)},
                      {63, QString::fromUtf8(suffix)}})
            + QStringLiteral("\r\n")
            + feste({{1, QString::fromUtf8(key)}, {18, QString::fromUtf8(menge)}, {34, QString::fromUtf8(breite)},
                     {42, QString::fromUtf8(hoehe)}, {48, QString::fromUtf8(laenge)}});
    };
    // Sides count 100 per centimetre and lengths 10000 per metre: 1250 and 2400 give "1224", 45000
    // gives 4,500. The quantity "     4" with leading blanks reads as 4. The P2 record ends with
    // LF alone, and P3 has blank sizes and a blank suffix.
    const QString inhalt = kopf + QStringLiteral("\r\n") + paar("P1", "Sparren", "KVH", "12AB", "     4", "  1250", "  2400", "   45000")
        + QStringLiteral("\r\n") + paar("P2", "Latte", "Fic", "ä-x", "2", "80", "400", "12500") + QStringLiteral("\n")
        + paar("P3", "Rest|Stück", "KVH", "    ", "1", "", "", "10000") + QStringLiteral("\r\n");
    const QString bvn = textDatei(QStringLiteral("auftrag.BVN"), inhalt);
    struct Fall {
        QChar variante;
        QStringList zeilen;
    };
    // With ' ' the suffix is not used; with '+' its letters follow the material behind a dash,
    // "12AB" giving "-AB" and "ä-x" giving "-äx", while P3's blank suffix adds nothing. The "|" in
    // P3's remark is removed in both.
    const Fall faelle[] = {
        {QLatin1Char(' '), {QStringLiteral("4|4,500|KVH1224|Sparren|P1||"), QStringLiteral("2|1,250|Fic04|Latte|P2||"),
                            QStringLiteral("1|1,000|KVH|RestStück|P3||")}},
        {QLatin1Char('+'), {QStringLiteral("4|4,500|KVH-AB1224|Sparren|P1||"), QStringLiteral("2|1,250|Fic-äx04|Latte|P2||"),
                            QStringLiteral("1|1,000|KVH|RestStück|P3||")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.variante.toLatin1());
        const TImportErgebnis e = BVNImportieren(bvn, f.variante, umgebung);
        ASSERT_EQ(e.Fehler, QString());
        EXPECT_EQ(zeilen(e), f.zeilen);
        // The Hinweis comes from the heading line and is flagged as set.
        EXPECT_TRUE(e.HinweisGesetzt);
        EXPECT_EQ(e.Hinweis, QStringLiteral("Halle Nord"));
    }
}

TEST_F(AuftragImport, SemaSidesAndKnownMaterials)
{
    const QString xlsx = pfad(QStringLiteral("sema.xlsx"));
    // A SEMA sheet: a heading row, then quantity, text, material, two sides in metres and the
    // length; the row of quantity 0 gives no row.
    ASSERT_TRUE(mappeSchreiben(xlsx, {{QStringLiteral("S"), {
        {QStringLiteral("Stück"), QStringLiteral("Text"), QStringLiteral("Mat"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("L")},
        {2.0, QStringLiteral("bekannt"), QStringLiteral("KVH"), 0.12, 0.24, 3.5},
        {1.0, QStringLiteral("erst groß"), QStringLiteral("BSH"), 0.10, 0.20, 2.0},
        {1.0, QStringLiteral("dann klein"), QStringLiteral("LAT"), 0.12, 0.24, 1.0},
        {0.0, QStringLiteral("Menge 0"), QStringLiteral("KVH"), 0.1, 0.1, 1.0},
    }}}));
    // Known: KVH alone, BSH only as BSH2010, LAT only as LAT1224.
    bekannt = {QStringLiteral("KVH"), QStringLiteral("BSH2010"), QStringLiteral("LAT1224")};
    umgebung.DialogAnzahl = 2;
    const TImportErgebnis e = SEMAImportieren(xlsx, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    // KVH with 0,12 and 0,24 m is known neither as KVH1224 nor as KVH2412, so it is named by its
    // sides in millimetres, larger first, and gets KVH's price 450,50 €; BSH takes the known
    // BSH2010, larger side first, LAT the known LAT1224, smaller first. DialogAnzahl 2 doubles
    // each quantity.
    EXPECT_EQ(zeilen(e), (QStringList{
                             QStringLiteral("4|3,500|KVH:240*120|bekannt|||450,50 €"),
                             QStringLiteral("2|2,000|BSH2010|erst groß|||"),
                             QStringLiteral("2|1,000|LAT1224|dann klein|||"),
                         }));
    bekannt.clear();
    // With nothing known and "#0" after the file name, LAT is named by its sides in the order
    // 120*240.
    const TImportErgebnis f = SEMAImportieren(xlsx + QStringLiteral("#0"), umgebung);
    EXPECT_EQ(zeilen(f)[2], QStringLiteral("2|1,000|LAT:120*240|dann klein|||"));
}

TEST_F(AuftragImport, WebKeysFillNumberedRows)
{
    // Keys end in "_" and a position number. Positions 2 and 1 come out of order; a line without
    // "=", a key in lower case and position 12345 give no row in the expected result.
    const QString web = textDatei(QStringLiteral("bestellung.WEB"),
                                  QStringLiteral("Material_2=X\r\nAnzahl_2=3\r\nLaenge_1=2.5\r\nMaterial_1=KVH1224\r\n"
                                                 "Hinweis=Lieferung Montag\r\nMaterial_12345=Y\r\nmaterial_3=klein\r\n"
                                                 "Schnitte_2=30°\r\nohne Gleich\r\nBemerkung_1=a|b\r\nAnzahl_1=1\r\n"));
    umgebung.DialogAnzahl = 2;
    const TImportErgebnis e = WEBImportieren(web, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    // Position 1: 1 × 2 = 2 pieces of 2,5 m with remark "a|b" losing its "|"; position 2: 3 × 2 =
    // 6 pieces without a length and "30°" in the Schnitt column.
    EXPECT_EQ(zeilen(e), (QStringList{QStringLiteral("2|2,500|KVH1224|ab|||"), QStringLiteral("6||X|||30°|")}));
    EXPECT_TRUE(e.HinweisGesetzt);
    EXPECT_EQ(e.Hinweis, QStringLiteral("Lieferung Montag"));

    // Rows land after the rows the order has.
    TAuftragDokument auftrag;
    // An order with one row holding only a material.
    auftrag.Grid().SetRows(1);
    auftrag.Grid().SetCellText(spMaterial, 1, QStringLiteral("alt"));
    // The existing row stays first and the imported rows follow it; the result's Hinweis is copied
    // to the order.
    ASSERT_TRUE(ImportAnwenden(auftrag, web, e));
    EXPECT_EQ(gridZeilen(auftrag.Grid()), (QStringList{QStringLiteral("||alt||||"), QStringLiteral("2|2,500|KVH1224|ab|||"),
                                                       QStringLiteral("6||X|||30°|")}));
    EXPECT_EQ(auftrag.Hinweis, QStringLiteral("Lieferung Montag"));
}

TEST_F(AuftragImport, ImportDefinitionDescribesAnotherFile)
{
    // Datei in the definition is a bare name, looked up in umgebung.ImportOrdner.
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("import"))));
    textDatei(QStringLiteral("import/daten.csv"), QStringLiteral("Kopf\r\nKVH;1250;3;Pfette\r\n"));
    // Länge=mm reads 1250 as 1,250 m, and the fields number the CSV columns from 1. Feld5 names
    // Menge a second time beyond the four columns of the data line, yet the quantity is 3 × 2 = 6.
    const QString imp = textDatei(QStringLiteral("def.IMP"),
                                  QStringLiteral("[System]\r\nDatei=daten.csv\r\nLänge=mm\r\n"
                                                 "[Felder]\r\nFeld1=Material\r\nFeld2=länge\r\nFeld3=Menge\r\nFeld4=Bemerkung\r\n"
                                                 "Feld5=Menge\r\n"));
    umgebung.ImportOrdner = pfad(QStringLiteral("import"));
    umgebung.DialogAnzahl = 2;
    TImportErgebnis e = IMPImportieren(imp, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    EXPECT_EQ(zeilen(e), QStringList{QStringLiteral("6|1,250|KVH|Pfette|||")});
    // The order name is the described file's base name with the extension KVH.
    EXPECT_EQ(e.AuftragsName, QStringLiteral("daten.KVH"));

    // A pattern asks for the file; Cancel imports nothing and says nothing.
    const QString stern = textDatei(QStringLiteral("stern.IMP"), QStringLiteral("[System]\r\nDatei=*.csv\r\n"));
    int gefragt = 0;
    // A pattern in Datei is passed to DateiWaehlen joined to the import folder; the lambda counts
    // the calls and answers false.
    umgebung.DateiWaehlen = [&](QString& datei) {
        ++gefragt;
        EXPECT_EQ(datei, pfad(QStringLiteral("import")) + QStringLiteral("/*.csv"));
        return false;
    };
    e = IMPImportieren(stern, umgebung);
    EXPECT_EQ(gefragt, 1);
    // Abgebrochen is set, ImportPruefen refuses the result, and no message is shown.
    EXPECT_TRUE(e.Abgebrochen);
    EXPECT_FALSE(ImportPruefen(stern, e));
    EXPECT_EQ(meldungen(), QStringList());

    const QString leer = textDatei(QStringLiteral("leer.IMP"), QStringLiteral("[System]\r\nStartzeile=3\r\n"));
    // A definition without a Datei entry is refused as not in order.
    EXPECT_EQ(IMPImportieren(leer, umgebung).Fehler, QStringLiteral("Import-Definition ") + leer + QStringLiteral(" ist nicht in Ordnung"));
    const QString fehlt = pfad(QStringLiteral("fehlt.IMP"));
    // A definition file that does not exist gives the not-found message with its path on a second
    // line.
    EXPECT_EQ(IMPImportieren(fehlt, umgebung).Fehler, QStringLiteral("Import-Datei nicht gefunden:\r\n") + fehlt);
}

// Files whose lines end with CR alone (old Macs) were read as one line.
TEST_F(AuftragImport, LinesEndedByCrAloneAreLines)
{
    umgebung.Definition = mapping({"1|", "A|", "B|m", "|", "|", "C|", "D|", "|", "|", "|", "|"});
    const QString pc = textDatei(QStringLiteral("pc.csv"), QStringLiteral("2;2,5;KVH;a\r\n1;3;KVH1224;b\r\n"));
    // The same two lines as pc.csv, each ended by CR alone, the last one included.
    const QString mac = textDatei(QStringLiteral("mac.csv"), QStringLiteral("2;2,5;KVH;a\r1;3;KVH1224;b\r"));
    const TImportErgebnis erwartet = ExcelImportieren(pc, QString(), 1, false, umgebung);
    ASSERT_EQ(erwartet.Fehler, QString());
    ASSERT_EQ(erwartet.Zeilen.size(), 2u);
    const TImportErgebnis e = ExcelImportieren(mac, QString(), 1, false, umgebung);
    EXPECT_EQ(e.Fehler, QString());
    EXPECT_EQ(zeilen(e), zeilen(erwartet));

    // An import definition too.
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("import"))));
    // The described file and the definition itself both end their lines with CR alone; the line
    // "Kopf" gives no row.
    textDatei(QStringLiteral("import/daten.csv"), QStringLiteral("Kopf\rKVH;1250;3;Pfette\r"));
    const QString imp = textDatei(QStringLiteral("def.IMP"),
                                  QStringLiteral("[System]\rDatei=daten.csv\rLänge=mm\r"
                                                 "[Felder]\rFeld1=Material\rFeld2=länge\rFeld3=Menge\rFeld4=Bemerkung\r"));
    umgebung.ImportOrdner = pfad(QStringLiteral("import"));
    const TImportErgebnis i = IMPImportieren(imp, umgebung);
    ASSERT_EQ(i.Fehler, QString());
    EXPECT_EQ(zeilen(i), QStringList{QStringLiteral("3|1,250|KVH|Pfette|||")});
}

// Bad input: each file gives its German message, naming file, place and
// reason, and the order stays exactly as it was.
TEST_F(AuftragImport, BadInputLeavesTheOrderUntouched)
{
    // A complete BVN record of quantity 1 and length 1 m, used as the valid first record in
    // several cases.
    const QString ok = feste({{1, QStringLiteral("P1")}, {52, QStringLiteral("KVH")}}) + QStringLiteral("\r\n")
        + feste({{1, QStringLiteral("P1")}, {18, QStringLiteral("1")}, {48, QStringLiteral("10000")}});
    const QString xlsx = pfad(QStringLiteral("zahl.xlsx"));
    // The second row holds the text "zwei" as its length, which is cell B2.
    ASSERT_TRUE(mappeSchreiben(xlsx, {{QStringLiteral("Daten"), {{1.0, 2.0, QStringLiteral("KVH")},
                                                                  {2.0, QStringLiteral("zwei"), QStringLiteral("KVH")}}}}));
    struct Fall {
        const char* name;
        QString datei;
        QByteArray inhalt;   // written when datei is not the workbook
        int typ;
        QString meldung;     // after "Fehler beim Einlesen der Datei <datei>"
    };
    const auto w = [](const QString& s) { return platform::toWin1252(s); };
    // Line numbers count every line of the file, the BVN heading included; a file of only line
    // ends counts as empty just as one of no bytes does, and the first failing line is the one
    // named.
    const Fall faelle[] = {
        {"empty CSV", pfad(QStringLiteral("leer.csv")), QByteArray(), itExcel, QStringLiteral(": Die Datei ist leer.")},
        {"empty BVN", pfad(QStringLiteral("leer.bvn")), QByteArray("\r\n\r\n"), itBVN3, QStringLiteral(": Die Datei ist leer.")},
        {"binary CSV", pfad(QStringLiteral("bin.csv")), QByteArray("1;2\0\x01\x02", 6), itExcel,
         QStringLiteral(": Die Datei ist keine Textdatei.")},
        {"binary WEB", pfad(QStringLiteral("bin.web")), QByteArray("\x7F" "ELF\0\0", 6), itWEB,
         QStringLiteral(": Die Datei ist keine Textdatei.")},
        {"binary workbook", pfad(QStringLiteral("bin.xlsx")), QByteArray("PK\x03\x04kaputt"), itExcel,
         QStringLiteral(": Die Datei ist keine lesbare Excel-Tabelle.")},
        {"wrong column count", pfad(QStringLiteral("spalten.csv")), w(QStringLiteral("2;1;KVH\r\n3\r\n")), itExcel,
         QStringLiteral(", Zeile 2: Die Zeile hat 1 Spalten, erwartet werden mindestens 2.")},
        {"CSV length no number", pfad(QStringLiteral("laenge.csv")), w(QStringLiteral("2;1;KVH\r\n3;abc;KVH\r\n")), itExcel,
         QStringLiteral(", Zeile 2: Länge „abc“ ist keine Zahl.")},
        {"workbook length no number", xlsx, QByteArray(), itExcel,
         QStringLiteral(", Blatt „Daten“, Zelle B2: Länge „zwei“ ist keine Zahl.")},
        {"WEB quantity no number", pfad(QStringLiteral("menge.web")), w(QStringLiteral("Anzahl_1=2\r\nAnzahl_2=viele\r\n")), itWEB,
         QStringLiteral(", Zeile 2: Anzahl „viele“ ist keine Zahl.")},
        {"WEB length no number", pfad(QStringLiteral("laenge.web")), w(QStringLiteral("Laenge_1=2.5m\r\n")), itWEB,
         QStringLiteral(", Zeile 1: Laenge „2.5m“ ist keine Zahl.")},
        {"BVN line too short", pfad(QStringLiteral("kurz.bvn")), w(QStringLiteral("KOPF\r\n") + ok + QStringLiteral("\r\nP2 kurz\r\nP2\r\n")),
         itBVN3, QStringLiteral(", Zeile 4: Die Zeile ist zu kurz (7 Zeichen, erwartet werden mindestens 52).")},
        {"BVN length no number", pfad(QStringLiteral("zahl.bvn")),
         w(QStringLiteral("KOPF\r\n") + feste({{1, QStringLiteral("P1")}, {52, QStringLiteral("KVH")}}) + QStringLiteral("\r\n")
           + feste({{1, QStringLiteral("P1")}, {18, QStringLiteral("1")}, {48, QStringLiteral("1O000")}})),
         itBVN3Plus, QStringLiteral(", Zeile 3: Länge „1O000“ ist keine Zahl.")},
        {"BVN record cut off", pfad(QStringLiteral("ende.bvn")), w(QStringLiteral("KOPF\r\n") + ok + QStringLiteral("\r\nP2\r\n")),
         itBVN3, QStringLiteral(", Zeile 4: Dem Datensatz fehlt seine zweite Zeile.")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The workbook is written once above; every other case writes its bytes now.
        if (f.datei != xlsx) {
            ASSERT_TRUE(testutil::writeBytes(f.datei, f.inhalt));
        }
        // A fresh order with one row and a Hinweis, so that a change by the failed import would
        // show.
        TAuftragDokument auftrag;
        auftrag.Grid().SetRows(1);
        auftrag.Grid().SetCellText(spMenge, 1, QStringLiteral("5"));
        auftrag.Hinweis = QStringLiteral("vorher");
        const QStringList vorher = gridZeilen(auftrag.Grid());
        // Clears the recorded requests so that only this case's messages are compared.
        ui->clear();
        TImportData data;
        data.Datei = f.datei;
        data.Typ = f.typ;
        // Importieren chooses the reader from Typ.
        const TImportErgebnis e = Importieren(data, umgebung);
        EXPECT_EQ(e.Fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + f.datei + f.meldung);
        // A result with Fehler is not applied: ImportAnwenden returns false and shows the error as
        // its only message.
        EXPECT_FALSE(ImportAnwenden(auftrag, f.datei, e));
        EXPECT_EQ(meldungen(), QStringList{e.Fehler});
        EXPECT_EQ(gridZeilen(auftrag.Grid()), vorher);
        EXPECT_EQ(auftrag.Hinweis, QStringLiteral("vorher"));
    }
    // A path that does not exist fails before any reading with the not-found message; the
    // aggregate gives Datei, Typ, the multiplier 1 and false.
    EXPECT_EQ(Importieren(TImportData{pfad(QStringLiteral("nicht.da")), itExcel, 1, false}, umgebung).Fehler,
              QStringLiteral("Import-Datei nicht gefunden:\r\n") + pfad(QStringLiteral("nicht.da")));
}

// A folder or FIFO given as the file of an import was "nicht gefunden";
// it is named as what it is, and a FIFO is not opened (that would wait
// for a writer).
TEST_F(AuftragImport, AFolderOrFifoIsNoImportFile)
{
    const QString fifo = pfad(QStringLiteral("rohr.csv"));
    // The FIFO is created once and serves five cases, one per import type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* name;
        int typ;
        bool fifo;
    } faelle[] = {
        {"ordner.csv", itExcel, false}, {"ordner.xlsx", itExcel, false}, {"ordner.txt", itBVN3, false},
        {"ordner.xls", itSEMA, false},  {"ordner.IMP", itIMP, false},     {"ordner.WEB", itWEB, false},
        {"rohr.csv", itExcel, true},    {"rohr.csv", itBVN3, true},       {"rohr.csv", itIMP, true},
        {"rohr.csv", itWEB, true},      {"rohr.csv", itSEMA, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.typ));
        const QString datei = pfad(QString::fromLatin1(f.name));
        // Each folder name belongs to one case; the check keeps mkdir from failing should the
        // folder already be there.
        if (!f.fifo && !QFileInfo::exists(datei)) {
            ASSERT_TRUE(QDir().mkdir(datei));
        }
        // The message depends only on what kind of path it is, not on the import type.
        const QString was = f.fifo ? QStringLiteral(" ist eine benannte Pipe (FIFO), keine Datei.")
                                   : QStringLiteral(" ist ein Ordner, keine Datei.");
        EXPECT_EQ(Importieren(TImportData{datei, f.typ, 1, false}, umgebung).Fehler,
                  QStringLiteral("Die Import-Datei kann nicht gelesen werden: ") + datei + was);
    }
}

// Every number field of every format: a text, a negative figure or a
// quantity an order cannot hold fails the whole import with file, place and
// reason.
TEST_F(AuftragImport, EveryNumberFieldOfEveryFormatIsChecked)
{
    // Menge, Länge [m], Breite [cm], Höhe [cm], Material
    umgebung.Definition = mapping({"1|", "A|", "B|m", "C|cm", "D|cm", "E|", "|", "|", "|", "|", "|"});
    const auto w = [](const QString& s) { return platform::toWin1252(s); };
    // A BVN file whose quantity, width, height and length are given as texts, so each case can put
    // a bad value in one field.
    const auto bvn = [&](const char* menge, const char* breite, const char* hoehe, const char* laenge) {
        return w(QStringLiteral("KOPF\r\n") + feste({{1, QStringLiteral("P1")}, {52, QStringLiteral("KVH")}})
                 + QStringLiteral("\r\n")
                 + feste({{1, QStringLiteral("P1")}, {18, QString::fromUtf8(menge)}, {34, QString::fromUtf8(breite)},
                          {42, QString::fromUtf8(hoehe)}, {48, QString::fromUtf8(laenge)}}));
    };
    // A workbook: the SEMA heading row first, then one data row.
    const auto mappe = [&](const char* name, bool sema, std::vector<Zelle> zeile) {
        // For SEMA the heading "Stück" makes the data row the second, so its errors name row 2,
        // while plain workbooks name row 1.
        const QString p = pfad(QString::fromUtf8(name));
        std::vector<std::vector<Zelle>> zeilen;
        if (sema)
            zeilen.push_back({QStringLiteral("Stück")});
        zeilen.push_back(std::move(zeile));
        EXPECT_TRUE(mappeSchreiben(p, {{QStringLiteral("S"), zeilen}}));
        return p;
    };
    const QString kvh = QStringLiteral("KVH");
    const QString impCsv = textDatei(QStringLiteral("imp.csv"), QStringLiteral("Kopf\r\nKVH;x1\r\n"));
    // Its third column, read as length in mm, is 0,4 mm = 0,0004 m.
    const QString nullCsv = textDatei(QStringLiteral("null.csv"), QStringLiteral("Kopf\r\nKVH;2;0,4\r\n"));
    const QString preisCsv = textDatei(QStringLiteral("preis.csv"), QStringLiteral("Kopf\r\nKVH;2;450\r\nKVH;3;abc\r\n"));
    struct Fall {
        const char* name;
        QString datei;
        QByteArray inhalt;   // written unless empty
        int typ;
        int anzahl;          // the dialog's multiplier
        QString meldung;     // after "Fehler beim Einlesen der Datei <datei>"
        QString gemeldet;    // the file named, when not datei
    };
    // Limits checked below: quantities up to 999999, also after multiplying by the dialog count,
    // so 5000 × 300 = 1500000 fails; lengths up to 10000 m and not rounding to 0,000 m; sides up
    // to 1000000 cm; nothing negative.
    const Fall faelle[] = {
        {"CSV Menge", pfad(QStringLiteral("m.csv")), w(QStringLiteral("2;1;10;12;KVH\r\nzwei;abc;;;KVH0816\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 2: Menge „zwei“ ist keine Zahl."), {}},
        {"CSV Länge", pfad(QStringLiteral("l.csv")), w(QStringLiteral("2;abc;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Länge „abc“ ist keine Zahl."), {}},
        {"CSV Breite", pfad(QStringLiteral("b.csv")), w(QStringLiteral("2;1;x;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Breite „x“ ist keine Zahl."), {}},
        {"CSV Höhe", pfad(QStringLiteral("h.csv")), w(QStringLiteral("2;1;10;y;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Höhe „y“ ist keine Zahl."), {}},
        {"CSV Menge negativ", pfad(QStringLiteral("mn.csv")), w(QStringLiteral("-2;1;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Menge -2 ist negativ."), {}},
        {"CSV Länge negativ", pfad(QStringLiteral("ln.csv")), w(QStringLiteral("2;-1,5;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Länge -1,5 m ist negativ."), {}},
        // Dots that separate no thousands were dropped: "1.2.3" read as 123.
        {"CSV Länge mit Punkten", pfad(QStringLiteral("lp.csv")), w(QStringLiteral("2;1,5;10;12;KVH\r\n2;1.2.3;10;12;KVH\r\n")),
         itExcel, 1, QStringLiteral(", Zeile 2: Länge „1.2.3“ ist keine Zahl."), {}},
        {"CSV Menge mit Punkten", pfad(QStringLiteral("mp.csv")), w(QStringLiteral("1..5;1;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Menge „1..5“ ist keine Zahl."), {}},
        {"CSV Länge absurd", pfad(QStringLiteral("lg.csv")), w(QStringLiteral("2;25000;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Länge 25000 m ist zu groß (höchstens 10000 m)."), {}},
        {"CSV Menge zu groß", pfad(QStringLiteral("mg.csv")), w(QStringLiteral("3000000000;1;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Menge 3000000000 ist zu groß (höchstens 999999)."), {}},
        {"CSV Menge mal Anzahl", pfad(QStringLiteral("mm.csv")), w(QStringLiteral("5000;1;10;12;KVH\r\n")), itExcel, 300,
         QStringLiteral(", Zeile 1: Menge 5000 × 300 = 1500000 ist zu groß (höchstens 999999)."), {}},
        {"Mappe Menge", mappe("m.xlsx", false, {QStringLiteral("zwei"), 1.0, 10.0, 12.0, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle A1: Menge „zwei“ ist keine Zahl."), {}},
        {"Mappe Breite", mappe("b.xlsx", false, {2.0, 1.0, QStringLiteral("x"), 12.0, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle C1: Breite „x“ ist keine Zahl."), {}},
        {"Mappe Höhe", mappe("h.xlsx", false, {2.0, 1.0, 10.0, QStringLiteral("y"), kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle D1: Höhe „y“ ist keine Zahl."), {}},
        {"Mappe Menge negativ", mappe("mn.xlsx", false, {-2.0, 1.0, 10.0, 12.0, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle A1: Menge -2 ist negativ."), {}},
        {"Mappe Länge negativ", mappe("ln.xlsx", false, {2.0, -3.0, 10.0, 12.0, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle B1: Länge -3 m ist negativ."), {}},
        {"Mappe Menge mal Anzahl", mappe("mm.xlsx", false, {5000.0, 1.0, 10.0, 12.0, kvh}), {}, itExcel, 300,
         QStringLiteral(", Blatt „S“, Zelle A1: Menge 5000 × 300 = 1500000 ist zu groß (höchstens 999999)."), {}},
        {"BVN Menge", pfad(QStringLiteral("m.bvn")), bvn("zwei", "", "", "10000"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Menge „zwei“ ist keine Zahl."), {}},
        {"BVN Breite", pfad(QStringLiteral("b.bvn")), bvn("2", "x", "", "10000"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Breite „x“ ist keine Zahl."), {}},
        {"BVN Höhe", pfad(QStringLiteral("h.bvn")), bvn("2", "", "y", "10000"), itBVN3Plus, 1,
         QStringLiteral(", Zeile 3: Höhe „y“ ist keine Zahl."), {}},
        {"BVN Menge negativ", pfad(QStringLiteral("mn.bvn")), bvn("-2", "", "", "10000"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Menge -2 ist negativ."), {}},
        {"BVN Länge negativ", pfad(QStringLiteral("ln.bvn")), bvn("2", "", "", "-10000"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Länge -1 m ist negativ."), {}},
        {"SEMA Menge", mappe("m.sema.xlsx", true, {QStringLiteral("zwei"), kvh, kvh, 0.1, 0.2, 3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle A2: Menge „zwei“ ist keine Zahl."), {}},
        {"SEMA Breite", mappe("b.sema.xlsx", true, {2.0, kvh, kvh, QStringLiteral("x"), 0.2, 3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle D2: Breite „x“ ist keine Zahl."), {}},
        {"SEMA Höhe", mappe("h.sema.xlsx", true, {2.0, kvh, kvh, 0.1, QStringLiteral("y"), 3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle E2: Höhe „y“ ist keine Zahl."), {}},
        {"SEMA Länge", mappe("l.sema.xlsx", true, {2.0, kvh, kvh, 0.1, 0.2, QStringLiteral("lang")}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle F2: Länge „lang“ ist keine Zahl."), {}},
        {"SEMA Menge negativ", mappe("mn.sema.xlsx", true, {-2.0, kvh, kvh, 0.1, 0.2, 3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle A2: Menge -2 ist negativ."), {}},
        {"SEMA Länge negativ", mappe("ln.sema.xlsx", true, {2.0, kvh, kvh, 0.1, 0.2, -3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle F2: Länge -3 m ist negativ."), {}},
        {"SEMA Menge mal Anzahl", mappe("mm.sema.xlsx", true, {5000.0, kvh, kvh, 0.1, 0.2, 3.0}), {}, itSEMA, 300,
         QStringLiteral(", Blatt „S“, Zelle A2: Menge 5000 × 300 = 1500000 ist zu groß (höchstens 999999)."), {}},
        {"WEB Anzahl leer", pfad(QStringLiteral("leer.web")), w(QStringLiteral("Material_1=KVH\r\nAnzahl_1=\r\n")), itWEB, 1,
         QStringLiteral(", Zeile 2: Anzahl „“ ist keine Zahl."), {}},
        {"WEB ohne Anzahl", pfad(QStringLiteral("ohne.web")),
         w(QStringLiteral("Anzahl_1=2\r\nHinweis=x\r\nMaterial_2=KVH\r\nLaenge_2=2\r\n")), itWEB, 1,
         QStringLiteral(", Zeile 3: Position 2 hat keine Anzahl."), {}},
        {"WEB Anzahl negativ", pfad(QStringLiteral("mn.web")), w(QStringLiteral("Anzahl_1=-2\r\n")), itWEB, 1,
         QStringLiteral(", Zeile 1: Menge -2 ist negativ."), {}},
        {"WEB Laenge negativ", pfad(QStringLiteral("ln.web")), w(QStringLiteral("Anzahl_1=2\r\nLaenge_1=-2.5\r\n")), itWEB, 1,
         QStringLiteral(", Zeile 2: Länge -2,5 m ist negativ."), {}},
        {"WEB Anzahl zu groß", pfad(QStringLiteral("mg.web")), w(QStringLiteral("Anzahl_1=3000000000\r\n")), itWEB, 1,
         QStringLiteral(", Zeile 1: Menge 3000000000 ist zu groß (höchstens 999999)."), {}},
        {"WEB Anzahl mal Anzahl", pfad(QStringLiteral("mm.web")), w(QStringLiteral("Anzahl_1=5000\r\n")), itWEB, 300,
         QStringLiteral(", Zeile 1: Menge 5000 × 300 = 1500000 ist zu groß (höchstens 999999)."), {}},
        {"IMP Menge der beschriebenen Datei", pfad(QStringLiteral("def.imp")),
         w(QStringLiteral("[System]\r\nDatei=") + impCsv + QStringLiteral("\r\n[Felder]\r\nFeld1=Material\r\nFeld2=Menge\r\n")),
         itIMP, 1, QStringLiteral(", Zeile 2: Menge „x1“ ist keine Zahl."), impCsv},
        // A length that shows as 0,000 m was taken and read back as none
        // after a save; refused as a negative one is, in every format.
        {"CSV Länge rundet auf 0", pfad(QStringLiteral("l0.csv")), w(QStringLiteral("2;0,0004;10;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Länge 0,0004 m ergibt gerundet 0,000 m."), {}},
        {"Mappe Länge rundet auf 0", mappe("l0.xlsx", false, {2.0, 0.0004, 10.0, 12.0, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle B1: Länge 0,0004 m ergibt gerundet 0,000 m."), {}},
        {"BVN Länge rundet auf 0", pfad(QStringLiteral("l0.bvn")), bvn("2", "", "", "4"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Länge 0,0004 m ergibt gerundet 0,000 m."), {}},
        {"SEMA Länge rundet auf 0", mappe("l0.sema.xlsx", true, {2.0, kvh, kvh, 0.1, 0.2, 0.0004}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle F2: Länge 0,0004 m ergibt gerundet 0,000 m."), {}},
        {"WEB Laenge rundet auf 0", pfad(QStringLiteral("l0.web")), w(QStringLiteral("Anzahl_1=2\r\nLaenge_1=0.0004\r\n")),
         itWEB, 1, QStringLiteral(", Zeile 2: Länge 0,0004 m ergibt gerundet 0,000 m."), {}},
        {"IMP Länge rundet auf 0", pfad(QStringLiteral("l0.imp")),
         w(QStringLiteral("[System]\r\nDatei=") + nullCsv
           + QStringLiteral("\r\nLänge=mm\r\n[Felder]\r\nFeld1=Material\r\nFeld2=Menge\r\nFeld3=Länge\r\n")),
         itIMP, 1, QStringLiteral(", Zeile 2: Länge 0,0004 m ergibt gerundet 0,000 m."), nullCsv},
        // A negative side was dropped from the material unseen; a huge one
        // made a name of nineteen digits.
        {"CSV Breite negativ", pfad(QStringLiteral("bn.csv")), w(QStringLiteral("2;1;-8;12;KVH\r\n")), itExcel, 1,
         QStringLiteral(", Zeile 1: Breite -8 cm ist negativ."), {}},
        {"Mappe Höhe zu groß", mappe("hg.xlsx", false, {2.0, 1.0, 10.0, 1e300, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle D1: Höhe 1E300 cm ist zu groß (höchstens 1000000 cm)."), {}},
        {"Mappe Höhe jenseits", mappe("hj.xlsx", false, {2.0, 1.0, 10.0, 1e308, kvh}), {}, itExcel, 1,
         QStringLiteral(", Blatt „S“, Zelle D1: Höhe ist zu groß (höchstens 1000000 cm)."), {}},
        {"BVN Breite negativ", pfad(QStringLiteral("bn.bvn")), bvn("2", "-1250", "", "10000"), itBVN3, 1,
         QStringLiteral(", Zeile 3: Breite -12,5 cm ist negativ."), {}},
        {"SEMA Höhe negativ", mappe("hn.sema.xlsx", true, {2.0, kvh, kvh, 0.1, -0.2, 3.0}), {}, itSEMA, 1,
         QStringLiteral(", Blatt „S“, Zelle E2: Höhe -20 cm ist negativ."), {}},
        // A fixed price that is no price kept its row out of the run unseen.
        {"IMP Festpreis", pfad(QStringLiteral("preis.imp")),
         w(QStringLiteral("[System]\r\nDatei=") + preisCsv
           + QStringLiteral("\r\n[Felder]\r\nFeld1=Material\r\nFeld2=Menge\r\nFeld3=Festpreis\r\n")),
         itIMP, 1, QStringLiteral(", Zeile 3: Festpreis „abc“ ist keine Zahl."), preisCsv},
    };
    // Workbook files are written by mappe while the table is built, so only cases with bytes write
    // here.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (!f.inhalt.isEmpty()) {
            ASSERT_TRUE(testutil::writeBytes(f.datei, f.inhalt));
        }
        TAuftragDokument auftrag;
        auftrag.Grid().SetRows(1);
        auftrag.Grid().SetCellText(spMenge, 1, QStringLiteral("5"));
        const QStringList vorher = gridZeilen(auftrag.Grid());
        ui->clear();
        // Each case fails as a whole: no rows come back and the order keeps its single row.
        const TImportErgebnis e = Importieren(TImportData{f.datei, f.typ, f.anzahl, true}, umgebung);
        // IMP cases name the described CSV, not the definition file.
        EXPECT_EQ(e.Fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + (f.gemeldet.isEmpty() ? f.datei : f.gemeldet)
                                + f.meldung);
        EXPECT_TRUE(e.Zeilen.empty());
        EXPECT_FALSE(ImportAnwenden(auftrag, f.datei, e));
        EXPECT_EQ(gridZeilen(auftrag.Grid()), vorher);
    }
}

// The largest quantity an order row holds passes, times the multiplier too,
// and reads back the same after save and reopen.
TEST_F(AuftragImport, LargestQuantityPassesAndReadsBack)
{
    // With multiplier 3, 333333 × 3 = 999999, exactly the largest quantity, which passes.
    const QString csv = textDatei(QStringLiteral("gross.csv"), QStringLiteral("333333;2;KVH\r\n"));
    const TImportErgebnis e = Importieren(TImportData{csv, itExcel, 3, false}, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    EXPECT_EQ(zeilen(e), QStringList{QStringLiteral("999999|2,000|KVH||||")});
    TAuftragDokument auftrag;
    ASSERT_TRUE(ImportAnwenden(auftrag, csv, e));
    // Saved and reopened so that 999999 is checked through the order file as well.
    const QString datei = pfad(QStringLiteral("gross.KVH"));
    ASSERT_TRUE(auftrag.AuftragSpeichern(datei));
    TAuftragDokument wieder;
    wieder.AuftragOeffnen(datei);
    EXPECT_EQ(gridZeilen(wieder.Grid()), QStringList{QStringLiteral("999999|2,000|KVH||||")});
}

TEST_F(AuftragImport, FileWithoutRowsSaysSo)
{
    const QString csv = textDatei(QStringLiteral("kopf.csv"), QStringLiteral("Menge;Länge\r\n"));
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C|", "|", "|", "|", "|", "|"});
    TAuftragDokument auftrag;
    const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    EXPECT_FALSE(ImportAnwenden(auftrag, csv, e));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("In der Datei ") + csv + QStringLiteral(" wurden keine Auftragszeilen gefunden.")});
    EXPECT_EQ(auftrag.Grid().Rows(), 0);
}

TEST_F(AuftragImport, LargeCsvImportsWhole)
{
    // 200000 lines of about 24 bytes each; the quantity cycles through 1 to 7 and the remark
    // numbers the line.
    constexpr int n = 200000;
    QByteArray inhalt;
    inhalt.reserve(n * 24);
    for (int i = 1; i <= n; ++i)
        inhalt += QByteArray::number(i % 7 + 1) + ";2,5;KVH1224;Pos " + QByteArray::number(i) + "\r\n";
    const QString csv = pfad(QStringLiteral("gross.csv"));
    ASSERT_TRUE(testutil::writeBytes(csv, inhalt));
    const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
    ASSERT_EQ(e.Fehler, QString());
    ASSERT_EQ(e.Zeilen.size(), size_t(n));
    EXPECT_EQ(zeilen(e).last(), QStringLiteral("4|2,500|KVH1224|Pos 200000|||"));
    TAuftragDokument auftrag;
    ASSERT_TRUE(ImportAnwenden(auftrag, csv, e));
    EXPECT_EQ(auftrag.Grid().Rows(), n);
}

// A CSV file is read a piece at a time: a line end split between two
// pieces, a line longer than a piece and remarks of every length come out
// as the file holds them, with each kind of line end.
TEST_F(AuftragImport, LinesAcrossThePiecesOfALargeFileReadWhole)
{
    // One piece is 1 MiB, 1048576 bytes.
    constexpr qsizetype stueck = qsizetype(1) << 20;
    const QByteArray kopf1 = "1;2;KVH;";
    // The first line has stueck - 1 bytes, so its ending starts at the last byte of the first
    // piece: with CRLF the CR and the LF fall into different pieces.
    const QByteArray erste = kopf1 + QByteArray(stueck - kopf1.size() - 1, 'a');   // its CR ends the first piece
    // The third line's remark of 1,5 MiB is longer than a whole piece.
    const QList<QByteArray> zeilenText = {erste, "2;3;KVH;" + QByteArray(40000, 'b'),
                                          "3;1;KVH;" + QByteArray(stueck + stueck / 2, 'c'), "4;1;KVH;Ende"};
    const QStringList bemerkungen = {QString(erste.size() - kopf1.size(), u'a'), QString(40000, u'b'),
                                     QString(stueck + stueck / 2, u'c'), QStringLiteral("Ende")};
    // Each line end in turn: CRLF, LF, and CR alone; the last line has no ending.
    for (const QByteArray& ende : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(ende.toHex().toStdString());
        const QString csv = pfad(QStringLiteral("stuecke.csv"));
        ASSERT_TRUE(testutil::writeBytes(csv, zeilenText.join(ende)));
        const TImportErgebnis e = ExcelImportieren(csv, QString(), 1, false, umgebung);
        ASSERT_EQ(e.Fehler, QString());
        ASSERT_EQ(e.Zeilen.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(e.Zeilen.zelle(i, 0), QString::number(i + 1));
            // EXPECT_TRUE with == keeps a failure from printing remarks of a megabyte; only the
            // row index is printed.
            EXPECT_TRUE(e.Zeilen.zelle(i, 3) == bemerkungen[qsizetype(i)]) << i;
        }
    }
}

// An ".XLS" file opened as an order: every sheet is searched for the
// heading, only the rows below it become order rows, and a file without any
// heading says so and leaves the order as it was.
TEST_F(AuftragImport, XlsOpenedAsAnOrderFindsItsHeading)
{
    // The heading row at a given file row, counted from 0, with the heading words in a fixed
    // column order.
    const auto kopf = [](int row) {
        std::vector<BiffZelle> z;
        int c = 0;
        for (const char* name : {"Anzahl", "Länge", "Material", "Breite", "Höhe", "Bemerkung"})
            z.push_back({row, c++, QString::fromUtf8(name)});
        return z;
    };
    // Appends one data row: quantity, length, material, width 10, height 20 and a remark
    // containing a "|" that the import removes.
    const auto daten = [](std::vector<BiffZelle> z, int row, double menge, double laenge, const char* material) {
        z.push_back({row, 0, menge});
        z.push_back({row, 1, laenge});
        z.push_back({row, 2, QString::fromUtf8(material)});
        z.push_back({row, 3, 10.0});
        z.push_back({row, 4, 20.0});
        z.push_back({row, 5, QStringLiteral("Pos|%1").arg(row)});
        return z;
    };
    // Liste: heading in row 2, data rows 3 and 4; the cover sheet has a text and a number but no
    // heading.
    const BiffBlatt liste{QStringLiteral("Liste"), daten(daten(kopf(2), 3, 2, 4.5, "KVH"), 4, 1, 3, "BSH")};
    const BiffBlatt deckblatt{QStringLiteral("Deckblatt"), {{0, 0, QStringLiteral("Angebot")}, {1, 0, 7.0}}};
    struct Fall {
        const char* name;
        std::vector<BiffBlatt> blaetter;
    };
    const Fall faelle[] = {
        {"the only sheet holds the data", {liste}},
        {"a sheet after a cover sheet", {deckblatt, liste}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString xls = pfad(QStringLiteral("Bestellung.XLS"));
        ASSERT_TRUE(testutil::writeBytes(xls, BiffSchreiber::mappe(f.blaetter)));
        TAuftragDokument auftrag;
        ui->clear();
        // Opening a .XLS file as an order imports it, and the order file becomes the .XLS path.
        auftrag.AuftragOeffnen(xls);
        EXPECT_EQ(meldungen(), QStringList());
        EXPECT_EQ(gridZeilen(auftrag.Grid()), (QStringList{QStringLiteral("2|4,500|KVH1020|Pos3|||"),
                                                           QStringLiteral("1|3,000|BSH1020|Pos4|||")}));
        EXPECT_EQ(Globals().AuftragsDatei, xls);
    }

    const QString ohne = pfad(QStringLiteral("ohne.xls"));
    // A workbook with one text cell and no heading.
    ASSERT_TRUE(testutil::writeBytes(ohne, BiffSchreiber::mappe({{QStringLiteral("Text"), {{0, 0, QStringLiteral("Angebot")}}}})));
    TAuftragDokument auftrag;
    auftrag.Grid().SetRows(1);
    auftrag.Grid().SetCellText(spMaterial, 1, QStringLiteral("vorher"));
    ui->clear();
    auftrag.AuftragOeffnen(ohne);
    // Without a heading the general mapping reads the text as a quantity.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Kopfzeile in der EXCEL_Tabelle nicht gefunden!\r\n"
                                                      "Fehler beim Einlesen der Datei ")
                                       + ohne + QStringLiteral(", Blatt „Text“, Zelle A1: Menge „Angebot“ ist keine Zahl.")});
    // The failed import leaves the order's row as it was.
    EXPECT_EQ(gridZeilen(auftrag.Grid()), QStringList{QStringLiteral("||vorher||||")});
}

// Importing into a new order used to discard a changed order without a
// question; "Abbrechen" leaves everything as it was.
TEST_F(AuftragImport, ImportIntoANewOrderAsksToSaveAChangedOrder)
{
    // A CSV with a heading line and one row whose material Fichte maps to KVH.
    const QString csv = textDatei(QStringLiteral("neu.CSV"), QStringLiteral("Menge;Länge;Material\r\n"
                                                                          "2;2,5;Fichte\r\n"));
    TAuftragDokument auftrag;
    auftrag.Grid().SetRows(1);
    auftrag.Grid().SetCellText(spMaterial, 1, QStringLiteral("vorher"));
    auftrag.Kunde = QStringLiteral("Meier");
    Globals().AuftragsDatei = pfad(QStringLiteral("Alt.KVH"));
    // The open order counts as changed, so importing into a new order asks first.
    Globals().Geaendert = true;
    TImportData data;
    data.Datei = csv;
    data.Typ = itExcel;
    // The rows start below the heading.
    umgebung.Definition = mapping({"2|", "A|", "B|m", "|", "|", "C|", "D|", "E|", "|", "|", "|"});

    // Cancel is pushed before the call; the one question is the save prompt for Alt.KVH, and
    // nothing changes.
    ui->pushButton(platform::mrCancel);
    EXPECT_FALSE(AuftragImportieren(auftrag, data, umgebung, nullptr));
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text,
              QStringLiteral("Soll die Datei ") + pfad(QStringLiteral("Alt.KVH")) + QStringLiteral(" gespeichert werden?"));
    EXPECT_EQ(gridZeilen(auftrag.Grid()), QStringList{QStringLiteral("||vorher||||")});
    EXPECT_EQ(Globals().AuftragsDatei, pfad(QStringLiteral("Alt.KVH")));
    EXPECT_TRUE(Globals().Geaendert);

    // "Nein": the new order replaces it, with the customer kept.
    ui->clear();
    // No: nothing is saved, the imported row replaces the order, the customer stays, and the order
    // is named after the CSV with extension KVH, as a bare name.
    ui->pushButton(platform::mrNo);
    EXPECT_TRUE(AuftragImportieren(auftrag, data, umgebung, nullptr));
    EXPECT_EQ(ui->requests().size(), 1);
    ASSERT_EQ(gridZeilen(auftrag.Grid()).size(), 1);
    EXPECT_TRUE(gridZeilen(auftrag.Grid())[0].startsWith(QStringLiteral("2|2,500|")));
    EXPECT_EQ(auftrag.Kunde, QStringLiteral("Meier"));
    EXPECT_EQ(Globals().AuftragsDatei, QStringLiteral("neu.KVH"));

    // Adding to the order, or an unchanged order, asks nothing.
    ui->clear();
    // Hinzufuegen adds to the open order, so nothing is asked; after that, with Geaendert false, a
    // new order is made without a question either. The check below covers both calls.
    data.Hinzufuegen = true;
    EXPECT_TRUE(AuftragImportieren(auftrag, data, umgebung, nullptr));
    Globals().Geaendert = false;
    data.Hinzufuegen = false;
    EXPECT_TRUE(AuftragImportieren(auftrag, data, umgebung, nullptr));
    EXPECT_TRUE(ui->requests().isEmpty());
}

// An import used to name the order after its file, and the first save then
// replaced an existing order of that name without a question. Where such a
// file exists (in any case) the order stays unnamed, so "Speichern" asks.
TEST_F(AuftragImport, AnImportNeverNamesTheOrderAfterAnExistingFile)
{
    const QString web = textDatei(QStringLiteral("Kunde.WEB"), QStringLiteral("Anzahl_1=2\r\nLaenge_1=1.5\r\nMaterial_1=KVH\r\n"));
    // Startzeile=1 makes "3;2,5" a row.
    const QString imp = textDatei(QStringLiteral("def.IMP"), QStringLiteral("[System]\r\nDatei=daten.csv\r\nStartzeile=1\r\n"
                                                                          "[Felder]\r\nFeld1=Menge\r\nFeld2=Länge\r\n"));
    textDatei(QStringLiteral("daten.csv"), QStringLiteral("3;2,5\r\n"));
    struct Fall {
        const char* name;
        QString datei;
        int typ;
        const char* vorhanden;   // an order file there before; "" for none
        QString auftragsDatei;
    };
    const Fall faelle[] = {
        {"WEB ohne Auftrag", web, itWEB, "", QStringLiteral("Kunde.KVH")},
        {"WEB mit Auftrag", web, itWEB, "Kunde.KVH", QString()},
        {"WEB mit Auftrag anderer Schreibung", web, itWEB, "KUNDE.kvh", QString()},
        {"Import-Definition ohne Auftrag", imp, itIMP, "", QStringLiteral("daten.KVH")},
        {"Import-Definition mit Auftrag", imp, itIMP, "daten.KVH", QString()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case starts with none of the three possible order files present.
        for (const QString& alt : {QStringLiteral("Kunde.KVH"), QStringLiteral("KUNDE.kvh"), QStringLiteral("daten.KVH")})
            QFile::remove(pfad(alt));
        const QByteArray wichtig = "KVH-Liste Ver 1.0:\r\nKunde=Wichtig\r\n";
        // An empty vorhanden means no file; otherwise a file with these bytes is placed, and the
        // test later checks that it is left byte for byte.
        if (*f.vorhanden) {
            ASSERT_TRUE(testutil::writeBytes(pfad(QString::fromUtf8(f.vorhanden)), wichtig));
        }
        TAuftragDokument auftrag;
        Globals().AuftragsDatei = pfad(QStringLiteral("Alt.KVH"));
        Globals().Geaendert = false;
        TImportData data;
        data.Datei = f.datei;
        data.Typ = f.typ;
        ui->clear();
        ASSERT_TRUE(AuftragImportieren(auftrag, data, umgebung, nullptr));
        // The order is named only when no order file of that name exists, "KUNDE.kvh" counting as
        // the same as "Kunde.KVH"; otherwise the name is empty.
        EXPECT_EQ(Globals().AuftragsDatei, f.auftragsDatei);
        EXPECT_EQ(auftrag.Titel, QStringLiteral("ZORBEL [") + (f.auftragsDatei.isEmpty() ? QStringLiteral("Unbekannt")
                                                                                          : f.auftragsDatei) + u']');
        // "Speichern" of an unnamed order asks for the name first.
        ui->pushButton(platform::mrCancel);
        // With Cancel pushed, saving a named order writes without asking and returns true; an
        // unnamed order asks once, gets Cancel and returns false.
        EXPECT_EQ(auftrag.DateiSpeichernExecute(), !f.auftragsDatei.isEmpty());
        EXPECT_EQ(ui->requests().size(), f.auftragsDatei.isEmpty() ? 1 : 0);
        if (*f.vorhanden) {
            EXPECT_EQ(testutil::readBytes(pfad(QString::fromUtf8(f.vorhanden))), wichtig);
        } else {
            // The named order was written under its name in the temporary directory, starting with
            // the order file's first line.
            EXPECT_TRUE(testutil::readBytes(pfad(f.auftragsDatei)).startsWith("KVH-Liste Ver 1.0:\r\n"));
        }
    }
}

} // namespace
