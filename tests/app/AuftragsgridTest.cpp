/*
 * Tests the order-grid helpers against a TMyGridModel that is filled row by row. The helpers copy
 * selected rows to clipboard text and paste them back, duplicate and append rows, and check and
 * normalise a cell when editing ends. They refuse pastes and merges whose figures no order row can
 * hold, expand macros, map keys and characters to actions, and load selection lists. Messages go
 * to a ScriptedInteraction installed with platform::setInteraction, which each such test removes
 * at its end. Rows are read by display row through DataRowOf.
 */
#include "app/Auftragsgrid.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh grid with AuftragSpalten columns and no rows; the case tables in later
// tests call SetRows(0) to start each case again.
class Auftragsgrid : public ::testing::Test {
protected:
    // The columns must exist before zeile() writes cells into them.
    void SetUp() override { grid.SetCols(AuftragSpalten); }
    // Menge, Laenge, Material, Bemerkung, Kennung, Schnitt, Festpreis.
    void zeile(const QStringList& texte)
    {
        // Appends one row after the last: on the empty grid the first call writes row 1, the next
        // row 2.
        const int row = grid.Rows() + 1;
        grid.SetRows(row);
        // Columns are 1-based, so texte[0] lands in column 1 (the quantity); columns past the list
        // are left as the grid makes them.
        for (int c = 0; c < texte.size(); ++c)
            grid.SetCellText(c + 1, row, texte[c]);
    }
    // Maps the displayed row to its data row, so checks follow the order the user sees after
    // inserts and merges.
    QString text(int col, int displayRow) const { return grid.GetCellText(col, grid.DataRowOf(displayRow)); }
    TMyGridModel grid;
};

// Copy writes a marker line, then one line per selected row as quantity|remark|material|length,
// which is columns 1, 4, 3, 2 and not their grid order.
TEST_F(Auftragsgrid, KopierenSchreibtAusgewaehlteZeilenInFesterFeldfolge)
{
    zeile({"2", "4,5", "KVH 6/12", "Dach"});
    zeile({"1", "3", "BSH 8/16", "Wand"});
    zeile({"7", "1,25", "KVH 8/8", ""});
    // The selection {3, 1} comes out as row 1 then row 3, so rows follow grid order; row 3's empty
    // remark leaves an empty field between the bars, and every line ends with CRLF.
    EXPECT_EQ(ZeilenKopierenText(grid, {3, 1}),
              QStringLiteral("QUORVAGRID\r\n2|Dach|KVH 6/12|4,5\r\n7||KVH 8/8|1,25\r\n"));
    // No selection, or only a row past the end, gives an empty text without even the marker line.
    EXPECT_EQ(ZeilenKopierenText(grid, {}), QString());
    EXPECT_EQ(ZeilenKopierenText(grid, {9}), QString());
}

// Pasting puts the copied rows before the current row in their copied order, with each field back
// in its own column.
TEST_F(Auftragsgrid, EinfuegenStelltKopierteZeilenInReihenfolgeVorDieAktuelle)
{
    zeile({"2", "4,5", "KVH 6/12", "Dach"});
    zeile({"1", "3", "BSH 8/16", "Wand"});
    const QString kopie = ZeilenKopierenText(grid, {1, 2});
    // A line before the marker does not stop the paste; the return value counts inserted rows,
    // here the two copied ones.
    EXPECT_EQ(ZeilenEinfuegenText(grid, 2, QStringLiteral("alt\r\n") + kopie), 2);
    ASSERT_EQ(grid.Rows(), 4);
    const QStringList materialien = {text(3, 1), text(3, 2), text(3, 3), text(3, 4)};
    // Original row 1 stays first and original row 2 is pushed down to row 4; the two pasted rows
    // sit between them.
    EXPECT_EQ(materialien, QStringList({"KVH 6/12", "KVH 6/12", "BSH 8/16", "BSH 8/16"}));
    // Pasted row 3 is the copy of "BSH 8/16", with quantity, length and remark in columns 1, 2 and
    // 4.
    EXPECT_EQ(text(1, 3), QStringLiteral("1"));
    EXPECT_EQ(text(2, 3), QStringLiteral("3"));
    EXPECT_EQ(text(4, 3), QStringLiteral("Wand"));
}

// Copied rows whose lines end with CR alone (as some programs put them on
// the clipboard) were one line, and nothing was pasted.
TEST_F(Auftragsgrid, EinfuegenLiestZeilenMitCrAlsZeilenende)
{
    // Lines ending in CR alone are split like CRLF lines, so both rows of this text are pasted
    // into the empty grid.
    const int eingefuegt = ZeilenEinfuegenText(grid, 1, QStringLiteral("QUORVAGRID\r2|Dach|KVH 6/12|4,5\r7||KVH 8/8|1,25\r"));
    EXPECT_EQ(eingefuegt, 2);
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ((QStringList{text(3, 1), text(3, 2)}), (QStringList{"KVH 6/12", "KVH 8/8"}));
    EXPECT_EQ(text(1, 2), QStringLiteral("7"));
}

// Text without the exact upper-case marker is never pasted into the order grid, and the grid keeps
// its one row.
TEST_F(Auftragsgrid, EinfuegenOhneKennungFuegtNichtsEin)
{
    zeile({"2", "4,5", "KVH 6/12"});
    struct Fall {
        const char* text;
        bool einfuegbar;
    };
    const Fall faelle[] = {
        {"", false},
        {"ZUSATZGRID\r\n1|a|b|2\r\n", true},
        {"1|a|b|2\r\n", false},
        {"quorvagrid\r\n1|a|b|2\r\n", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        // ZeilenEinfuegbar accepts the "ZUSATZGRID" marker as well, yet ZeilenEinfuegenText still
        // inserts nothing from it here; the marker check is case-sensitive.
        EXPECT_EQ(ZeilenEinfuegbar(QString::fromUtf8(f.text)), f.einfuegbar);
        EXPECT_EQ(ZeilenEinfuegenText(grid, 1, QString::fromUtf8(f.text)), 0);
        EXPECT_EQ(grid.Rows(), 1);
    }
    // The marker line alone, ended by LF, already counts as pasteable.
    EXPECT_TRUE(ZeilenEinfuegbar(QStringLiteral("QUORVAGRID\n")));
}

// Duplicating with a copy puts the copy below the row and returns its row; without a copy an empty
// row goes above it.
TEST_F(Auftragsgrid, DuplizierenMitUndOhneKopie)
{
    zeile({"2", "4,5", "KVH 6/12"});
    zeile({"1", "3", "BSH 8/16"});
    // From row 2 of 2, the copy becomes row 3 with the same material.
    EXPECT_EQ(ZeileDuplizieren(grid, 2, true), 3);
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(text(3, 2), QStringLiteral("BSH 8/16"));
    EXPECT_EQ(text(3, 3), QStringLiteral("BSH 8/16"));
    // The empty row takes row 1's place and is returned as 1; the old row 1 moves down to 2.
    EXPECT_EQ(ZeileDuplizieren(grid, 1, false), 1);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(text(3, 1), QString());
    EXPECT_EQ(text(3, 2), QStringLiteral("KVH 6/12"));
}

// ZeileWeiter moves to the next row, and appends only from the last row. With a copy, the new row
// repeats the last one; without, it is empty. Row 0 returns 0 and adds nothing.
TEST_F(Auftragsgrid, ReturnMitStrgOderUmschaltHaengtNurAmEndeAn)
{
    struct Fall {
        int zeile;
        bool kopie;
        int ziel;
        int zeilenDanach;
        const char* materialDerNeuen;
    };
    const Fall faelle[] = {
        {1, true, 2, 2, "BSH 8/16"},  {1, false, 2, 2, "BSH 8/16"}, {2, true, 3, 3, "BSH 8/16"},
        {2, false, 3, 3, ""},          {0, true, 0, 2, nullptr},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.zeile << " " << f.kopie);
        // Cases that append change the grid, so each case rebuilds the same two rows.
        grid.SetRows(0);
        zeile({"2", "4,5", "KVH 6/12"});
        zeile({"1", "3", "BSH 8/16"});
        EXPECT_EQ(ZeileWeiter(grid, f.zeile, f.kopie), f.ziel);
        EXPECT_EQ(grid.Rows(), f.zeilenDanach);
        // A null material marks a case with no row to check.
        if (f.materialDerNeuen) {
            EXPECT_EQ(text(3, f.ziel), QString::fromUtf8(f.materialDerNeuen));
        }
    }
}

// On leaving a cell, the quantity text is read as a number and the material is checked with the
// callbacks in TMaterialPruefung.
TEST_F(Auftragsgrid, EditEndeLiestMengeUndPrueftMaterial)
{
    auto service = std::make_unique<platform::ScriptedInteraction>();
    // Keeps a raw pointer before ownership moves to platform, so the recorded requests can be read
    // afterwards.
    platform::ScriptedInteraction* ui = service.get();
    platform::setInteraction(std::move(service));
    TMaterialPruefung pruefung;
    // Names with a colon have a price here: Preis reports 250 for them and returns true; all
    // others return false.
    pruefung.Preis = [](const QString& name, double& preis) {
        preis = 250;
        return name.contains(u':');
    };
    pruefung.Bekannt = [](const QString& name) { return name == QStringLiteral("KVH 6/12"); };
    zeile({" 3,0 ", "4,5", "KVH 6/12"});
    // " 3,0 " with blanks and a decimal comma is stored as the number 3.
    ZellEditEnde(grid, 1, 1, pruefung);
    EXPECT_DOUBLE_EQ(grid.GetCellFloat(1, 1), 3.0);
    ZellEditEnde(grid, 3, 1, pruefung);
    EXPECT_TRUE(ui->requests().isEmpty());
    // A known material shows no message and leaves the fixed-price column 7 empty.
    EXPECT_EQ(grid.GetCellText(7, 1), QString());

    grid.SetCellText(3, 1, QStringLiteral("Eiche:60x120"));
    ZellEditEnde(grid, 3, 1, pruefung);
    EXPECT_TRUE(ui->requests().isEmpty());
    // A priced material shows no message and writes its price 250 into column 7.
    EXPECT_DOUBLE_EQ(grid.GetCellFloat(7, 1), 250.0);

    grid.SetCellText(3, 1, QStringLiteral("KVH 9/99"));
    ZellEditEnde(grid, 3, 1, pruefung);
    // A material that is neither priced nor known gives exactly one message, and the typed text
    // stays in the cell.
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text, QStringLiteral("Material KVH 9/99 nicht gefunden"));
    EXPECT_EQ(grid.GetCellText(3, 1), QStringLiteral("KVH 9/99"));
    // Removes the scripted service so later tests do not record into it.
    platform::setInteraction(nullptr);
}

// A typed negative or absurd quantity or length is refused: the message
// names the row, the cell is emptied, the other cells stay.
TEST_F(Auftragsgrid, EditEndeVerweigertNegativeUndUnsinnigeZahlen)
{
    auto service = std::make_unique<platform::ScriptedInteraction>();
    platform::ScriptedInteraction* ui = service.get();
    platform::setInteraction(std::move(service));
    struct Fall {
        int spalte;
        const char* eingabe;
        const char* meldung;   // "" when accepted
    };
    // Limits are inclusive: a quantity of 999999 and a length of 10000 m pass, while one more
    // digit is refused. A dot is a thousands separator only in groups of three after the first
    // digits, so "1.000" is accepted and "1.2.3" is not.
    const Fall faelle[] = {
        {spMenge, "-2", "Zeile 2: Menge -2 ist negativ."},
        {spMenge, "1000000", "Zeile 2: Menge 1000000 ist zu groß (höchstens 999999)."},
        {spMenge, "999999", ""},
        {spLaenge, "-4,5", "Zeile 2: Länge -4,5 m ist negativ."},
        {spLaenge, "20000", "Zeile 2: Länge 20000 m ist zu groß (höchstens 10000 m)."},
        {spLaenge, "10000", ""},
        // Only whole pieces, and only numbers.
        {spMenge, "2,5", "Zeile 2: Menge 2,5 ist keine ganze Zahl."},
        {spMenge, "abc", "Zeile 2: Menge „abc“ ist keine Zahl."},
        {spMenge, "3x", "Zeile 2: Menge „3x“ ist keine Zahl."},
        {spMenge, "1.000", ""},
        {spLaenge, "2,5x", "Zeile 2: Länge „2,5x“ ist keine Zahl."},
        {spLaenge, "inf", "Zeile 2: Länge „inf“ ist keine Zahl."},
        {spLaenge, "NaN", "Zeile 2: Länge „NaN“ ist keine Zahl."},
        {spLaenge, "1e999", "Zeile 2: Länge „1e999“ ist keine Zahl."},
        // Dots that separate no thousands: read as 123, 2,53 and 15.
        {spLaenge, "1.2.3", "Zeile 2: Länge „1.2.3“ ist keine Zahl."},
        {spLaenge, "2,5.3", "Zeile 2: Länge „2,5.3“ ist keine Zahl."},
        {spMenge, "1..5", "Zeile 2: Menge „1..5“ ist keine Zahl."},
        {spLaenge, "1.234,5", ""},
    };
    // Messages name the displayed row, and every case edits row 2, so each expected message begins
    // with "Zeile 2".
    zeile({"1", "2", "KVH 6/12"});
    zeile({"3", "4,5", "KVH 8/8", "Pfette"});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        ui->clear();
        // Both figures are reset each time, because a refused case empties its cell and would
        // otherwise affect the next one.
        grid.SetCellText(spMenge, 2, QStringLiteral("3"));
        grid.SetCellText(spLaenge, 2, QStringLiteral("4,5"));
        grid.SetCellText(f.spalte, 2, QString::fromUtf8(f.eingabe));
        // An empty TMaterialPruefung is enough, since only figure columns are edited here.
        ZellEditEnde(grid, f.spalte, 2, {});
        if (*f.meldung) {
            ASSERT_EQ(ui->requests().size(), 1);
            EXPECT_EQ(ui->requests()[0].text, QString::fromUtf8(f.meldung));
            EXPECT_EQ(grid.GetCellText(f.spalte, 2), QString());
        } else {
            EXPECT_TRUE(ui->requests().isEmpty());
            // An accepted input must hold the value StrToFloatTolerant reads from it, e.g. 1234.5
            // for "1.234,5".
            EXPECT_DOUBLE_EQ(grid.GetCellFloat(f.spalte, 2), StrToFloatTolerant(QString::fromUtf8(f.eingabe)));
        }
        // spMenge + spLaenge - f.spalte gives the other figure column, which must keep its reset
        // text.
        EXPECT_EQ(grid.GetCellText(spMenge + spLaenge - f.spalte, 2), f.spalte == spMenge ? QStringLiteral("4,5") : QStringLiteral("3"));
        EXPECT_EQ(text(4, 2), QStringLiteral("Pfette"));
    }
    platform::setInteraction(nullptr);
}

// Texts of the order file cannot hold "|", CR or LF: a typed or pasted one
// is dropped where it enters the grid; "¶" is text like any other.
TEST_F(Auftragsgrid, EditEndeUndEinfuegenEntfernenTrennzeichen)
{
    // The remark holds a bar, a CRLF and a pilcrow; only the bar, CR and LF are removed when
    // editing ends.
    zeile({"1", "2", "KVH 6/12", QStringLiteral("Pfette|links\r\n¶")});
    ZellEditEnde(grid, 4, 1, {});
    EXPECT_EQ(grid.GetCellText(4, 1), QStringLiteral("Pfettelinks¶"));

    // In pasted fields the pilcrow is ordinary text, and it survives in both the remark and the
    // material.
    const QString kopie = QStringLiteral("QUORVAGRID\r\n2|Dach¶links|KVH¶ 6/12|4,5\r\n");
    EXPECT_EQ(ZeilenEinfuegenText(grid, 1, kopie), 1);
    EXPECT_EQ(text(4, 1), QStringLiteral("Dach¶links"));
    EXPECT_EQ(text(3, 1), QStringLiteral("KVH¶ 6/12"));
}

// Pasted rows obey the limits of typed ones: one line an order row cannot
// hold refuses the whole paste, naming the row it would have become, and
// nothing changes. A saved order therefore always opens again.
TEST_F(Auftragsgrid, EinfuegenVerweigertZeilenDieKeinAuftragHaltenKann)
{
    struct Fall {
        const char* zeilen;
        const char* fehler;   // "" when inserted
    };
    const Fall faelle[] = {
        {"5000000|x|KVH0612|3,000", "Zeile 2: Menge 5000000 ist zu groß (höchstens 999999). Es wird nichts eingefügt."},
        {"1|a|KVH0612|3,000\r\n-2|b|KVH0612|1", "Zeile 3: Menge -2 ist negativ. Es wird nichts eingefügt."},
        {"2,5|a|KVH0612|1", "Zeile 2: Menge 2,5 ist keine ganze Zahl. Es wird nichts eingefügt."},
        {"zwei|a|KVH0612|1", "Zeile 2: Menge „zwei“ ist keine Zahl. Es wird nichts eingefügt."},
        {"1|a|KVH0612|inf", "Zeile 2: Länge „inf“ ist keine Zahl. Es wird nichts eingefügt."},
        {"1|a|KVH0612|2,5x", "Zeile 2: Länge „2,5x“ ist keine Zahl. Es wird nichts eingefügt."},
        {"1|a|KVH0612|-1", "Zeile 2: Länge -1 m ist negativ. Es wird nichts eingefügt."},
        {"1|a|KVH0612|1.2.3", "Zeile 2: Länge „1.2.3“ ist keine Zahl. Es wird nichts eingefügt."},
        {"1..5|a|KVH0612|1", "Zeile 2: Menge „1..5“ ist keine Zahl. Es wird nichts eingefügt."},
        {"999999|a|KVH0612|10000\r\n|b||", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.zeilen);
        grid.SetRows(0);
        zeile({"2", "4,5", "KVH 6/12"});
        zeile({"1", "3", "BSH 8/16"});
        // The error text starts as "alt", which proves the paste overwrites it, and clears it to
        // empty on success.
        QString fehler = QStringLiteral("alt");
        // Pasting before row 2 makes the first pasted line row 2 and the next row 3; this is why
        // the second case names "Zeile 3".
        const int eingefuegt = ZeilenEinfuegenText(grid, 2, QStringLiteral("QUORVAGRID\r\n") + QString::fromUtf8(f.zeilen)
                                                                + QStringLiteral("\r\n"), &fehler);
        EXPECT_EQ(fehler, QString::fromUtf8(f.fehler));
        if (*f.fehler) {
            EXPECT_EQ(eingefuegt, 0);
            ASSERT_EQ(grid.Rows(), 2);
            EXPECT_EQ(text(3, 2), QStringLiteral("BSH 8/16"));
        } else {
            EXPECT_EQ(eingefuegt, 2);
            ASSERT_EQ(grid.Rows(), 4);
            // The quantity is stored as an integer value, 999999 as qlonglong.
            EXPECT_EQ(grid.CellValue(spMenge, grid.DataRowOf(2)), QVariant(qlonglong(999999)));
            // This grid has not been set up with AuftragsGridEinrichten, and the pasted length
            // keeps its text "10000".
            EXPECT_EQ(text(2, 2), QStringLiteral("10000"));
            // A line with empty quantity, material and length is accepted as a row.
            EXPECT_EQ(text(1, 3), QString());
            EXPECT_EQ(text(4, 3), QStringLiteral("b"));
        }
    }
}

// The grid's own paste of cells is tried on a copy of the rows it reaches;
// a cell no order row can hold refuses it, naming the row.
TEST_F(Auftragsgrid, ZellenEinfuegenWirdVorherGeprueft)
{
    zeile({"2", "4,5", "KVH 6/12"});
    zeile({"1", "3", "BSH 8/16"});
    struct Fall {
        int spalte;
        int zeile;
        const char* text;
        const char* fehler;
    };
    // GridEinfuegenFehler tries the cell text from the current cell without changing the grid. A
    // tab moves one column right. A CR alone moves on to the next row and overwrites it. CRLF
    // lines become new rows above the current one.
    const Fall faelle[] = {
        {1, 1, "7", ""},
        {1, 2, "2,5", "Zeile 2: Menge 2,5 ist keine ganze Zahl. Es wird nichts eingefügt."},
        {2, 1, "inf", "Zeile 1: Länge „inf“ ist keine Zahl. Es wird nichts eingefügt."},
        // Across columns and rows: the second line overwrites row 2.
        {1, 1, "3\t1,5\r5000000\t2", "Zeile 2: Menge 5000000 ist zu groß (höchstens 999999). Es wird nichts eingefügt."},
        // With line feeds the lines are new rows above the current one.
        {1, 2, "3\t1,5\r\n4\t-2\r\n", "Zeile 3: Länge -2 m ist negativ. Es wird nichts eingefügt."},
        {1, 2, "3\t1,5\r\n4\t2\r\n", ""},
        // Past the last row the grid grows.
        {1, 2, "3\t1,5\r5\tx", "Zeile 3: Länge „x“ ist keine Zahl. Es wird nichts eingefügt."},
        // Columns moved by the user are columns as shown.
        {3, 1, "KVH\t2,5x", ""},
        // A fixed price is a number too.
        {7, 1, "12x", "Zeile 1: Festpreis „12x“ ist keine Zahl. Es wird nichts eingefügt."},
        {6, 2, "gerade\t95 €", ""},
        {1, 1, "3\t2,5.3", "Zeile 1: Länge „2,5.3“ ist keine Zahl. Es wird nichts eingefügt."},
        {7, 1, "1.2.3 €", "Zeile 1: Festpreis „1.2.3 €“ ist keine Zahl. Es wird nichts eingefügt."},
        // A price below nothing is no price either.
        {7, 2, "-5", "Zeile 2: Festpreis -5,00 € ist negativ. Es wird nichts eingefügt."},
    };
    // Only the current cell is set in the selection; the paste is checked from there.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        TGridSelection sel;
        sel.CurrentCol = f.spalte;
        sel.CurrentRow = f.zeile;
        EXPECT_EQ(GridEinfuegenFehler(grid, QString::fromUtf8(f.text), sel), QString::fromUtf8(f.fehler));
    }
    // After every case the grid still has its two rows and row 2's quantity is 1, so the checks
    // left the grid unchanged.
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(text(1, 2), QStringLiteral("1"));
    // Moves the length column to the fourth display position. Displayed column 2 is then the
    // material, so the third field pasted from there reaches the length.
    grid.MoveColToDisplay(spLaenge, 4);  // display order: 1, 3, 4, 2
    TGridSelection sel;
    sel.CurrentCol = 2;
    sel.CurrentRow = 1;
    EXPECT_EQ(GridEinfuegenFehler(grid, QStringLiteral("KVH\tDach\t2,5x"), sel),
              QStringLiteral("Zeile 1: Länge „2,5x“ ist keine Zahl. Es wird nichts eingefügt."));
}

// A typed fixed price that is no number is refused as a figure is: read as
// 0 it took the row out of the optimization at no price.
TEST_F(Auftragsgrid, EditEndeVerweigertFestpreisOhneZahl)
{
    auto service = std::make_unique<platform::ScriptedInteraction>();
    platform::ScriptedInteraction* ui = service.get();
    platform::setInteraction(std::move(service));
    struct Fall {
        const char* eingabe;
        const char* ergebnis;  // the message, or the cell when accepted
    };
    const Fall faelle[] = {
        {"abc", "Zeile 1: Festpreis „abc“ ist keine Zahl."},
        {"12x", "Zeile 1: Festpreis „12x“ ist keine Zahl."},
        {"120€", "120"},
        {"1.234,50 €", "1234,5"},
        // A price below nothing is no price either.
        {"-5", "Zeile 1: Festpreis -5,00 € ist negativ."},
    };
    zeile({"1", "2", "KVH 6/12"});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        ui->clear();
        grid.SetCellText(spFestpreis, 1, QString::fromUtf8(f.eingabe));
        ZellEditEnde(grid, spFestpreis, 1, {});
        // Expected results starting with "Zeile" are messages; all others are the cell text after
        // acceptance.
        if (QString::fromUtf8(f.ergebnis).startsWith(QStringLiteral("Zeile"))) {
            ASSERT_EQ(ui->requests().size(), 1);
            EXPECT_EQ(ui->requests()[0].text, QString::fromUtf8(f.ergebnis));
            EXPECT_EQ(grid.GetCellText(spFestpreis, 1), QString());
        } else {
            EXPECT_TRUE(ui->requests().isEmpty());
            EXPECT_EQ(grid.GetCellText(spFestpreis, 1), QString::fromUtf8(f.ergebnis));
        }
        // Editing the price leaves the row's quantity as it was.
        EXPECT_EQ(grid.GetCellText(spMenge, 1), QStringLiteral("1"));
    }
    platform::setInteraction(nullptr);
}

// Pasted rows end as typed cells end: no separator or line break in a
// text, the figures in the form of their columns, and no volume but the
// one the row's calculation gives it. Rows outside the range stay as they are.
TEST_F(Auftragsgrid, EingefuegteZeilenEndenWieGetippte)
{
    // Sets the grid up before the rows are written; the finished length "3,000" and price "120,00
    // €" below follow from that setup.
    AuftragsGridEinrichten(grid);
    zeile({"2", "4,5", "KVH|0612", "a|b"});
    zeile({" 5 Stk", "3", "KVH0612", "Pfette|links\r\noben", "K\n1", "gerade", "120€", "8"});
    zeile({"1.000", "1.2", "BSH2020", "", "", "", "---,-- €", "abc"});
    zeile({"7", "2", "KVH|0612", "", "", "", "95"});
    // Finishes only rows 2 and 3: rows 1 and 4 keep their bars and unformatted figures.
    EingefuegteZeilenAbschliessen(grid, 2, 3);
    struct Erwartet {
        int zeile;
        QStringList zellen;   // columns 1 to 8
    };
    const Erwartet erwartet[] = {
        {1, {"2", "4,5", "KVH|0612", "a|b", "", "", "", ""}},
        {2, {"5", "3,000", "KVH0612", "Pfettelinksoben", "K1", "gerade", "120,00 €", ""}},
        {3, {"1000", "1,200", "BSH2020", "", "", "", "---,-- €", ""}},
        {4, {"7", "2", "KVH|0612", "", "", "", "95", ""}},
    };
    for (const Erwartet& e : erwartet) {
        SCOPED_TRACE(e.zeile);
        QStringList zellen;
        for (int c = 1; c <= AuftragSpalten; ++c)
            zellen << text(c, e.zeile);
        EXPECT_EQ(zellen, e.zellen);
    }
    // The finished quantity is stored as the integer 5, not as the text " 5 Stk".
    EXPECT_EQ(grid.CellValue(spMenge, grid.DataRowOf(2)), QVariant(qlonglong(5)));

    // "Kopierte Zeilen einfügen" ends its rows the same way.
    EXPECT_EQ(ZeilenEinfuegenText(grid, 1, QStringLiteral("QUORVAGRID\r\n3|Dach|KVH0612|2\r\n")), 1);
    // The row pasted before row 1 has its length finished to "2,000", while the old row, now row
    // 2, keeps "4,5".
    EXPECT_EQ(text(spLaenge, 1), QStringLiteral("2,000"));
    EXPECT_EQ(text(spLaenge, 2), QStringLiteral("4,5"));
}

// Merged rows obey the limits too: a sum above the largest quantity
// refuses the whole merge and names the row that would hold it.
TEST_F(Auftragsgrid, ZusammenfassenVerweigertZuGrosseSummen)
{
    zeile({"600000", "3", "KVH 6/12"});
    zeile({"1", "4,5", "KVH 8/8"});
    zeile({"2", "4,5", "KVH 8/8"});
    zeile({"600000", "3", "KVH 6/12"});
    QString fehler;
    EXPECT_EQ(GleicheTeileZusammenfassen(grid, &fehler), 0);
    EXPECT_EQ(fehler, QStringLiteral("Zeile 1: Menge 1200000 ist zu groß (höchstens 999999). "
                                     "Gleiche Teile werden nicht zusammengefasst."));
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(QStringList({text(1, 1), text(1, 2), text(1, 3), text(1, 4)}),
              QStringList({"600000", "1", "2", "600000"}));

    // At the limit the rows are merged.
    grid.SetCellText(spMenge, grid.DataRowOf(4), QStringLiteral("399999"));
    // With 600000 + 399999 = 999999 at the limit, both pairs merge; the return value counts the 2
    // rows removed, leaving 2 rows.
    EXPECT_EQ(GleicheTeileZusammenfassen(grid, &fehler), 2);
    EXPECT_EQ(fehler, QString());
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(text(1, 1), QStringLiteral("999999"));
    EXPECT_EQ(text(1, 2), QStringLiteral("3"));
}

// Returns the first column with text in a row, and column 1 for an empty row: 3 for a row holding
// only material.
TEST_F(Auftragsgrid, ErsteGefuellteSpalte)
{
    zeile({"", "", "KVH 6/12"});
    zeile({});
    zeile({"3"});
    EXPECT_EQ(ErsteGefuellteSpalte(grid, 1), 3);
    EXPECT_EQ(ErsteGefuellteSpalte(grid, 2), 1);
    EXPECT_EQ(ErsteGefuellteSpalte(grid, 3), 1);
}

// Rows merge only when all their other cells match exactly. The lower-case "dach" and the fixed
// price 100 each keep a row apart. Rows 1, 3 and 5 sum to 1+2+3 = 6 in the first one's place, and
// the order of the rest is kept.
TEST_F(Auftragsgrid, ZusammenfassenSummiertGleicheZeilen)
{
    zeile({"1", "4,5", "KVH 6/12", "Dach", "A", "", ""});
    zeile({"5", "4,5", "KVH 6/12", "dach", "A", "", ""});
    zeile({"2", "4,5", "KVH 6/12", "Dach", "A", "", ""});
    zeile({"4", "4,5", "KVH 6/12", "Dach", "A", "", "100"});
    zeile({"3", "4,5", "KVH 6/12", "Dach", "A", "", ""});
    EXPECT_EQ(GleicheTeileZusammenfassen(grid), 2);
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_DOUBLE_EQ(grid.GetCellFloat(1, grid.DataRowOf(1)), 6.0);
    EXPECT_EQ(text(4, 1), QStringLiteral("Dach"));
    EXPECT_DOUBLE_EQ(grid.GetCellFloat(1, grid.DataRowOf(2)), 5.0);
    EXPECT_DOUBLE_EQ(grid.GetCellFloat(1, grid.DataRowOf(3)), 4.0);
    // Once no equal rows are left, a second call merges nothing and returns 0.
    EXPECT_EQ(GleicheTeileZusammenfassen(grid), 0);
}

TEST_F(Auftragsgrid, MakroErsetztNurExakteAbkuerzungDerSpalte)
{
    // This lookup knows only "ab" in the remark's macro group, where it expands to "Abbund".
    const TMakroSuche suche = [](const QString& g, const QString& makro, QString& text) {
        if (g == QStringLiteral("MakroBemerkung") && makro == QStringLiteral("ab")) {
            text = QStringLiteral("Abbund");
            return true;
        }
        return false;
    };
    struct Fall {
        int spalte;
        const char* zelle;
        char zeichen;
        bool ersetzt;
    };
    // Only the whole cell text plus the typed character counts: "a"+'b' is "ab" and expands.
    // "A"+'b', "b" and "xab" do not match, and columns 3 and 1 look in other groups or none.
    const Fall faelle[] = {{4, "a", 'b', true}, {4, "A", 'b', false}, {4, "", 'b', false},
                           {3, "a", 'b', false}, {1, "a", 'b', false}, {4, "xa", 'b', false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.spalte << " " << f.zelle);
        QString ersatz;
        EXPECT_EQ(MakroErsetzung(f.spalte, QString::fromUtf8(f.zelle), QChar(f.zeichen), suche, ersatz), f.ersetzt);
        EXPECT_EQ(ersatz, f.ersetzt ? QStringLiteral("Abbund") : QString());
    }
    // Column 6 has the macro group MakroSchnitt, and column 7 has none.
    EXPECT_EQ(MakroGrid(6), QStringLiteral("MakroSchnitt"));
    EXPECT_EQ(MakroGrid(7), QString());
}

// Macros expand at each keystroke: in the demo settings no macro of a
// column begins another one (it could never be typed), and the README
// lists them as they are.
TEST_F(Auftragsgrid, DemoMakrosSindAlleTippbar)
{
    // Reads the demo settings and README from the source tree, so this test depends on both files.
    const platform::IniFile ini(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/ZORBEL.INI"));
    QString readme = QString::fromUtf8(testutil::readBytes(QStringLiteral(QUORVA_SOURCE_DIR "/README.md")));
    // Joins README lines continued by two spaces, so the macro list can be matched as one line.
    readme.replace(QStringLiteral("\n  "), QStringLiteral(" "));
    // Pairs each settings key with the label the README uses for its list.
    const std::pair<const char*, const char*> tabellen[] = {
        {"MakroMaterial", "material"}, {"MakroBemerkung", "remark"}, {"MakroKennung", "mark"}, {"MakroSchnitt", "cut"}};
    QStringList liste;
    for (const auto& [schluessel, name] : tabellen) {
        SCOPED_TRACE(schluessel);
        QStringList makros;
        // Entries are separated by pilcrows; the macro is the part before the first bar, and
        // entries with nothing there are skipped.
        for (const QString& eintrag : ini.readString(QStringLiteral("Grundwerte"), QString::fromLatin1(schluessel))
                                          .split(QChar(u'¶'), Qt::SkipEmptyParts)) {
            const QString makro = eintrag.section(QLatin1Char('|'), 0, 0);
            if (!makro.isEmpty())
                makros << makro;
        }
        ASSERT_FALSE(makros.isEmpty());
        QString ersatz;
        for (const QString& makro : makros) {
            // every letter before the last expands nothing
            const auto suche = [&](const QString&, const QString& getippt, QString& text) {
                if (!makros.contains(getippt))
                    return false;
                text = getippt;
                return true;
            };
            // Each prefix is typed as its leading letters plus one more: for "abc" this tries "a",
            // then "" plus 'a' ... i.e. "a" and "ab", and never the full macro.
            for (qsizetype n = 1; n < makro.size(); ++n)
                EXPECT_FALSE(MakroErsetzung(spMaterial, makro.left(n - 1), makro[n - 1], suche, ersatz)) << makro.toStdString();
        }
        QStringList inBackticks;
        for (const QString& m : makros)
            inBackticks << QLatin1Char('`') + m + QLatin1Char('`');
        liste << QString::fromLatin1(name) + QStringLiteral(": ") + inBackticks.join(QStringLiteral(", "));
    }
    // The README must list the groups in this order, as "input macros (material: `m1`, `m2`;
    // remark: …)".
    EXPECT_TRUE(readme.contains(QStringLiteral("input macros (") + liste.join(QStringLiteral("; ")) + QLatin1Char(')')))
        << liste.join(QStringLiteral("; ")).toStdString();
}

TEST_F(Auftragsgrid, ZeichenAktionen)
{
    struct Fall {
        char16_t zeichen;
        const char* kopierenTasten;
        TGridZeichen aktion;
    };
    // '+' is a copy key only if the setting is "+". Codes 4 and 5 duplicate with or without a copy
    // whatever the setting. 13 rereads rows unless the setting is "\r", which makes it the copy
    // key. A two-character setting such as ",," makes no key a copy key.
    const Fall faelle[] = {
        {u'+', "+", TGridZeichen::DuplizierenKopie}, {u'+', "", TGridZeichen::Keins},
        {4, "", TGridZeichen::DuplizierenKopie},     {5, "", TGridZeichen::DuplizierenLeer},
        {13, "", TGridZeichen::ZeilenNeuLesen},      {u'a', "+", TGridZeichen::Keins},
        {u',', ",,", TGridZeichen::Keins},           {13, "\r", TGridZeichen::DuplizierenKopie},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(int(f.zeichen));
        EXPECT_EQ(GridZeichenAktion(QChar(f.zeichen), QString::fromUtf8(f.kopierenTasten)), f.aktion);
    }
}

// The grid's key handling as a table: key, modifiers, typed text, open
// editor and current cell against what the window then does.
TEST_F(Auftragsgrid, TastenAktionen)
{
    constexpr Qt::KeyboardModifiers ohne = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers strg = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers umsch = Qt::ShiftModifier;
    struct Fall {
        const char* titel;
        int taste;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool editor;
        int spalte;
        int zeile;
        const char* kopierenTasten;
        TGridTaste aktion;
    };
    const Fall faelle[] = {
        {"Ctrl+Return", Qt::Key_Return, strg, "\r", false, 1, 1, ",,", TGridTaste::ZeileWeiterKopie},
        {"Ctrl+Enter in the editor", Qt::Key_Enter, strg | Qt::KeypadModifier, "\r", true, 3, 1, ",,",
         TGridTaste::ZeileWeiterKopie},
        {"Shift+Return", Qt::Key_Return, umsch, "\r", true, 3, 2, ",,", TGridTaste::ZeileWeiterLeer},
        {"Ctrl+Shift+Return goes on as Return", Qt::Key_Return, strg | umsch, "\r", false, 1, 1, ",,",
         TGridTaste::ZeilenNeuLesen},
        {"Return", Qt::Key_Return, ohne, "\r", false, 1, 1, ",,", TGridTaste::ZeilenNeuLesen},
        {"Return as the copy key", Qt::Key_Return, ohne, "\r", false, 1, 1, "\r", TGridTaste::DuplizierenKopie},
        {"Ctrl+Del", Qt::Key_Delete, strg, "", false, 1, 1, ",,", TGridTaste::GridBefehl},
        {"Ins", Qt::Key_Insert, ohne, "", false, 1, 1, ",,", TGridTaste::GridBefehl},
        {"Shift+Up", Qt::Key_Up, umsch, "", false, 1, 2, ",,", TGridTaste::GridBefehl},
        {"Shift+Down", Qt::Key_Down, umsch, "", false, 1, 2, ",,", TGridTaste::GridBefehl},
        {"Ctrl+Del while editing", Qt::Key_Delete, strg, "", true, 1, 1, ",,", TGridTaste::Keine},
        {"Ins while editing", Qt::Key_Insert, ohne, "", true, 1, 1, ",,", TGridTaste::Keine},
        {"Del", Qt::Key_Delete, ohne, "", false, 1, 1, ",,", TGridTaste::Keine},
        {"Ctrl+D", Qt::Key_D, strg, "\x04", true, 3, 1, ",,", TGridTaste::DuplizierenKopie},
        {"Ctrl+D without text", Qt::Key_D, strg, "", false, 1, 1, ",,", TGridTaste::DuplizierenKopie},
        {"Ctrl+E", Qt::Key_E, strg, "", false, 1, 1, ",,", TGridTaste::DuplizierenLeer},
        {"the copy key", Qt::Key_Plus, ohne, "+", true, 3, 1, "+", TGridTaste::DuplizierenKopie},
        {"a copy setting of two characters", Qt::Key_Comma, ohne, ",", true, 3, 1, ",,", TGridTaste::Makro},
        {"a letter in the material", Qt::Key_K, ohne, "k", true, 3, 1, ",,", TGridTaste::Makro},
        {"a letter in the remark", Qt::Key_P, ohne, "p", false, 4, 1, ",,", TGridTaste::Makro},
        {"a letter in the mark", Qt::Key_D, ohne, "d", false, 5, 1, ",,", TGridTaste::Makro},
        {"a digit in the cut", Qt::Key_4, ohne, "4", true, 6, 3, ",,", TGridTaste::Makro},
        {"an umlaut in the material", Qt::Key_Adiaeresis, ohne, "ä", true, 3, 1, ",,", TGridTaste::Makro},
        {"a digit in the quantity", Qt::Key_8, ohne, "8", true, 1, 1, ",,", TGridTaste::Keine},
        {"a digit in the length", Qt::Key_3, ohne, "3", true, 2, 1, ",,", TGridTaste::Keine},
        {"a letter on no row", Qt::Key_K, ohne, "k", false, 3, 0, ",,", TGridTaste::Keine},
        {"Tab", Qt::Key_Tab, ohne, "\t", true, 3, 1, ",,", TGridTaste::Keine},
        {"Escape", Qt::Key_Escape, ohne, "\x1b", true, 3, 1, ",,", TGridTaste::Keine},
        {"an arrow", Qt::Key_Down, ohne, "", false, 3, 1, ",,", TGridTaste::Keine},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.titel);
        // The fields follow the aggregate order: key, modifiers, text, editor open, column, row.
        const TGridTastenDruck druck{f.taste, f.mods, QString::fromUtf8(f.text), f.editor, f.spalte, f.zeile};
        EXPECT_EQ(GridTastenAktion(druck, QString::fromUtf8(f.kopierenTasten)), f.aktion);
    }
}

// Each column has its own list file in the given directory: 5 gives Kennungen.TXT and 6 gives
// Schnitte.TXT. Column 3 has no list file and gives an empty name.
TEST_F(Auftragsgrid, AuswahlListeAusDateiDesHeimverzeichnisses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile datei(QDir(dir.path()).filePath(QStringLiteral("Kennungen.TXT")));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    // The file is written in Windows-1252 with CRLF endings, and loading must read the umlaut and
    // the two lines back.
    datei.write(platform::toWin1252(QStringLiteral("Grün\r\nRot\r\n")));
    datei.close();
    EXPECT_EQ(AuswahlListeLaden(AuswahlListeDatei(dir.path(), 5)), QStringList({QStringLiteral("Grün"), "Rot"}));
    // Column 4's list file does not exist in this directory, and loading it gives an empty list.
    EXPECT_EQ(AuswahlListeLaden(AuswahlListeDatei(dir.path(), 4)), QStringList());
    EXPECT_EQ(AuswahlListeDatei(dir.path(), 3), QString());
    EXPECT_TRUE(AuswahlListeDatei(dir.path(), 6).endsWith(QStringLiteral("/Schnitte.TXT")));
}

} // namespace
