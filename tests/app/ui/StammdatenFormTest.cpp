/*
 * Tests the master-data editor TStammdatenForm on a fresh test database: its table page, its
 * record page built from a .ddf form file or generated from the table's fields, the record page's
 * lengths grid, and the stock panel. Each test sets form->Zeigen, which StammdatenBearbeiten calls
 * in place of showing the dialog, so the lambda works on a filled form and returns the dialog
 * result. Checks placed after StammdatenBearbeiten therefore see what closing the editor wrote.
 * Dialogs go to a ScriptedInteraction that consumes queued answers in order and records every
 * request. The last test replays seeded random sessions and compares the database after each step
 * with a model of what should be stored.
 */
#include "app/ui/StammdatenForm.h"

#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ZTableModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "support/DbTestServer.h"
#include "app/Bestandsverwaltung.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "app/ui/MainUnit.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "support/QtMeldungen.h"
#include "support/QtPrinters.h"
#include "support/TexteImFenster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <tuple>
#include <utility>

using namespace platform;

namespace {

// Each test gets a new database holding the materials BSH1224 and KVH0612 and remnant 4. It opens
// the master data, builds a form that looks for form files in the database home, and installs a
// scripted dialog service.
class Stammdaten : public ::testing::Test {
protected:
    // SetUp calls this virtually on the finished fixture, so the StammdatenBeide override picks
    // the backend from the test parameter.
    virtual dbtest::Backend backend() const { return dbtest::Backend::SQLite; }
    void SetUp() override
    {
        auto service = std::make_unique<ScriptedInteraction>();
        // ui is a raw pointer; setInteraction takes ownership, and the pointer stays valid until
        // TearDown installs nullptr.
        ui = service.get();
        setInteraction(std::move(service));
        db = std::make_unique<dbtest::TestDatenbank>(backend(), schemaOrdner());
        conn = db->verbinden();
        // Points the code under test at the test database and its home folder; the trailing slash
        // lets paths be appended directly.
        Globals().Datenbank = db->verbindung();
        Globals().HomeVerzeichnis = db->home() + QLatin1Char('/');
        // Sonstiges1 holds J/N flags: N for BSH1224 and J for KVH0612, which the .ddf test reads
        // back as the checkbox state.
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\", \"Sonstiges1\") VALUES (?,?,?,?)",
            {"BSH1224", "BSH", 12.0, "N"});
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\", \"Sonstiges1\") VALUES (?,?,?,?)",
            {"KVH0612", "KVH", 6.0, "J"});
        // Remnant 4 of KVH0612 with stock 5 and origin A.KVH. The remnant tests count from these:
        // 5 - 3 = 2, and the next IDs are 5 and 6.
        sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\", \"Usprung\") "
            "VALUES (?,?,?,?,?,?)",
            {4, "KVH0612", 2500.0, 5, "N", "A.KVH"});
        // Stops the test at once if the master data cannot be opened; the data sources DSMaterial
        // and DSReste come from there.
        ASSERT_TRUE(StammdatenOeffnen());
        form = std::make_unique<TStammdatenForm>();
        // Form files written by formular() land in the same folder; without one, the record page
        // is generated from the table's fields.
        form->FormularOrdner = db->home();
    }
    void TearDown() override
    {
        // The form goes before the data module it works on, and the connection before the test
        // database it was opened on. ResetGlobals then clears Datenbank and HomeVerzeichnis set in
        // SetUp.
        form.reset();
        DataModule1Freigeben();
        conn.reset();
        db.reset();
        setInteraction(nullptr);
        ResetGlobals();
    }
    // Runs a statement with positional ? parameters on the test connection and discards any
    // result.
    void sql(const char* s, const QVariantList& w = {}) { conn->Ausfuehren(QString::fromUtf8(s), w); }
    // Returns the first column of the first row, or an invalid QVariant when there is no row, so
    // isNull() also holds for a missing record.
    QVariant wert(const char* s)
    {
        QSqlQuery q = conn->Ausfuehren(QString::fromUtf8(s));
        return q.next() ? q.value(0) : QVariant();
    }
    void laengeAnlegen(const char* material, double laenge, int bestand)
    {
        // Writes a stock length, in metres, with its stock straight into Laengen, bypassing the
        // form.
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?,?,?)",
            {QString::fromUtf8(material), laenge, bestand});
    }
    // "length/stock" of the material's stock lengths, shortest first.
    QStringList laengen(const char* material = "BSH1224")
    {
        QStringList l;
        QSqlQuery q = conn->Ausfuehren(QStringLiteral("SELECT \"Laenge\", \"Bestand\" FROM \"Laengen\" WHERE "
                                                      "\"KVHSUCHBEGRIFF\" = ? ORDER BY \"Laenge\""),
                                       {QString::fromLatin1(material)});
        // Values pass through QVariant::toString, so 10.5 reads with a point and whole lengths
        // without decimals (6/4), unlike the grid's 6,000.
        while (q.next())
            l << q.value(0).toString() + "/" + q.value(1).toString();
        return l;
    }
    // The grid column of a field, 0 when the grid has none.
    static int spalte(const TMyGridModel& g, const char* feld)
    {
        // Grid columns count from 1, and field names are compared without case.
        for (int i = 1; i <= g.Cols(); ++i)
            if (g.Col(i).FieldName.compare(QLatin1String(feld), Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    }
    QStringList meldungen() const
    {
        // Holds the text of every recorded request in order, messages and questions alike; a test
        // clears the list with ui->clear() before the step it checks.
        QStringList texte;
        for (const DialogRequest& r : ui->requests())
            texte << r.text;
        return texte;
    }
    // The form shown and active, so that keys reach its focused control.
    static void zeigen(TStammdatenForm& f)
    {
        f.show();
        QApplication::setActiveWindow(&f);
    }
    // Opens the stock panel of the record shown; its grid.
    static TMyGrid* bestandOeffnen(TStammdatenForm& f)
    {
        // Clicks BestandVerwaltenBtn and returns the panel's grid, or nullptr if the form has no
        // child named BestandGrid.
        f.findChild<QPushButton*>(QStringLiteral("BestandVerwaltenBtn"))->click();
        return f.findChild<TMyGrid*>(QStringLiteral("BestandGrid"));
    }
    // A cell of the stock panel's first row typed with the keyboard and left
    // with Return.
    static void bestandEingeben(TMyGrid& grid, int dataCol, const char* text)
    {
        // Each character goes to whichever widget has focus, so the first key opens the cell
        // editor and the rest go into it. Posted events are then delivered, so work the panel does
        // after its editor has closed is finished before the caller checks.
        grid.setFocus();
        grid.SetCurrentDataCell(dataCol, 1);
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // A page chosen by clicking its tab.
    static void seiteKlicken(TStammdatenForm& f, int seite)
    {
        QTabBar* reiter = f.findChild<QTabWidget*>(QStringLiteral("PageControl"))->tabBar();
        // Clicks the centre of the tab so the tab bar's own handling switches the page. Page 0 is
        // the table and page 1 the record page.
        QTest::mouseClick(reiter, Qt::LeftButton, {}, reiter->tabRect(seite).center());
        QCoreApplication::processEvents();
    }
    // A field's text replaced with the keyboard.
    static void tippen(QWidget* feld, const char* text)
    {
        feld->setFocus();
        // Ctrl+A selects the old text so the typed characters replace it instead of being
        // appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    }
    // Keys into a grid cell from the grid itself: the first opens the
    // editor, the last (Tab, Return, Down, ...) leaves it; with
    // Qt::Key_unknown the editor stays open.
    static void zelleTippen(TMyGrid& grid, int dataCol, int dataRow, const char* text, Qt::Key ende)
    {
        grid.setFocus();
        grid.SetCurrentDataCell(dataCol, dataRow);
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
        if (ende != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), ende);
        QCoreApplication::processEvents();
    }
    // The record page's edit of a field, by its name.
    QLineEdit* feld(const char* name)
    {
        // The record page names the edit of field index n Edit<n+1>; a field the table does not
        // have gives nullptr.
        const int n = form->Tabelle()->FindField(QString::fromLatin1(name));
        return n < 0 ? nullptr : steuer<QLineEdit>(QStringLiteral("Edit%1").arg(n + 1).toLatin1().constData());
    }
    void formular(const QString& name, const QByteArray& text)
    {
        // The file is closed and flushed when f leaves scope, so it is complete before the form
        // reads it in StammdatenBearbeiten.
        QFile f(db->home() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    template <typename T>
    T* steuer(const char* name)
    {
        // Searches only below the widget named Datensatz, the record page, so a control of the
        // same name elsewhere in the form is not found. Returns nullptr when no child of type T
        // has that name.
        return form->findChild<QWidget*>(QStringLiteral("Datensatz"))->findChild<T*>(QString::fromLatin1(name));
    }

    ScriptedInteraction* ui = nullptr;
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
    std::unique_ptr<TStammdatenForm> form;
};

// The same cases on both databases.
class StammdatenBeide : public Stammdaten, public ::testing::WithParamInterface<dbtest::Backend> {
protected:
    // Each TEST_P of this suite runs once per backend listed in INSTANTIATE_TEST_SUITE_P.
    dbtest::Backend backend() const override { return GetParam(); }
};

// Clicking the page "Tabelle" threw away everything typed on the record
// page: a new material with its fields and two stock lengths came back
// empty. Leaving the record page writes it, with the checks and messages
// of leaving the record; the lengths grid offers its empty row again.
TEST_P(StammdatenBeide, LeavingTheRecordPageForTheTableWritesIt)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        // SpeedButton4 asks for the new search term; the queued NEU1 answers it, and the new
        // record's Edit1 shows it.
        ui->pushValue(QStringLiteral("NEU1"));
        QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
        auto* grid = steuer<TMyGrid>("LaengenGrid");
        EXPECT_TRUE(feld("Gruppe") && feld("KVHBreite") && grid);
        // Returns rather than dereference a missing control; the EXPECT above has already recorded
        // the failure.
        if (!feld("Gruppe") || !feld("KVHBreite") || !grid)
            return 0;
        EXPECT_EQ(steuer<QLineEdit>("Edit1")->text(), QStringLiteral("NEU1"));
        // Drops the new-record question so later meldungen() checks see only messages from leaving
        // the page.
        ui->clear();
        TMyGridModel& g = grid->Model();
        const int laenge = spalte(g, "Laenge");
        const int bestand = spalte(g, "Bestand");
        // A material without lengths shows one empty row to type into.
        EXPECT_EQ(g.Rows(), 1);
        tippen(feld("Gruppe"), "Leimholz");
        tippen(feld("KVHBreite"), "14");
        // Tab moves from Laenge to Bestand, Down on the last row offers row 2, and Return leaves
        // the last cell, so no cell editor is open when the page is left.
        zelleTippen(*grid, laenge, 1, "5", Qt::Key_Tab);
        zelleTippen(*grid, bestand, 1, "3", Qt::Key_Down);
        zelleTippen(*grid, laenge, 2, "6", Qt::Key_Tab);
        zelleTippen(*grid, bestand, 2, "2", Qt::Key_Return);

        // Clicking the table page stores the fields and both lengths, which come back shortest
        // first as 5/3 and 6/2. The table model's current row shows Leimholz without a reload, and
        // no message is raised.
        seiteKlicken(f, 0);
        EXPECT_EQ(wert("SELECT \"Gruppe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'NEU1'").toString(),
                  QStringLiteral("Leimholz"));
        EXPECT_DOUBLE_EQ(wert("SELECT \"KVHBreite\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'NEU1'").toDouble(), 14.0);
        EXPECT_EQ(laengen("NEU1"), (QStringList{"5/3", "6/2"}));
        const int gruppe = f.Tabelle()->FindField(QStringLiteral("Gruppe"));
        EXPECT_EQ(f.Modell()->data(f.Modell()->index(f.AktuelleZeile(), gruppe)).toString(), QStringLiteral("Leimholz"));
        EXPECT_EQ(meldungen(), QStringList());

        seiteKlicken(f, 1);
        EXPECT_EQ(feld("Gruppe")->text(), QStringLiteral("Leimholz"));
        // Back on the record page, the grid shows exactly the two stored lengths.
        EXPECT_EQ(g.Rows(), 2);

        // A figure that is no number is named, as when leaving the record.
        tippen(feld("KVHHoehe"), "hoch");
        seiteKlicken(f, 0);
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("\"hoch\" ist keine gültige Zahl.")});
        EXPECT_TRUE(wert("SELECT \"KVHHoehe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'NEU1'").isNull());

        // A material without lengths offers the empty row after a round trip too.
        ui->clear();
        // Row 0 is BSH1224, which has no lengths here. After each round trip between the pages the
        // grid again holds one empty row, and nothing is written to Laengen.
        f.ZeileSetzen(0);
        seiteKlicken(f, 1);
        EXPECT_EQ(steuer<QLineEdit>("Edit1")->text(), QStringLiteral("BSH1224"));
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(g.GetCellText(laenge, 1), QString());
        seiteKlicken(f, 0);
        seiteKlicken(f, 1);
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(laengen("BSH1224"), QStringList());
        EXPECT_EQ(meldungen(), QStringList());
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// A stock pasted into "Neuer Bestand" was shown and never booked (7 stayed
// for a pasted 15, without a word). A paste or a deletion in the stock
// panel books each cell as typing it does, or is refused whole; the
// panel's rows are the stored lengths and stay as they are.
TEST_P(StammdatenBeide, WhatIsPastedOrDeletedInTheStockPanelIsBookedOrRefused)
{
    // Stock 7 at 6 m and stock 2 at 8 m; the panel shows them as rows 1 and 2.
    laengeAnlegen("BSH1224", 6.0, 7);
    laengeAnlegen("BSH1224", 8.0, 2);
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        TMyGrid* grid = bestandOeffnen(f);
        using namespace bestandspalte;
        // Puts the text on the clipboard and pastes it with Shift+Insert at the given data cell.
        // The selection is cleared first so the paste starts at that cell, not at a block left by
        // a previous step.
        const auto einfuegen = [grid](int spalte, int zeile, const char* text) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
            grid->setFocus();
            grid->selectionModel()->clearSelection();
            grid->SetCurrentDataCell(spalte, zeile);
            QTest::keyClick(grid, Qt::Key_Insert, Qt::ShiftModifier);
        };
        // Selects a block from (links, oben) to (rechts, unten), or only the current cell when
        // both corners match, then presses Alt+Delete. The steps below expect a single cell to
        // count as a row deletion and a block to clear cells.
        const auto loeschen = [grid](int links, int oben, int rechts, int unten) {
            grid->setFocus();
            TGridSelection sel;
            sel.CurrentCol = links;
            sel.CurrentRow = oben;
            if (rechts > links || unten > oben) {
                sel.BlockLeft = links;
                sel.BlockTop = oben;
                sel.BlockRight = rechts;
                sel.BlockBottom = unten;
            }
            grid->SetSelection(sel);
            QTest::keyClick(grid, Qt::Key_Delete, Qt::AltModifier);
        };
        // This ending is shared by the message for any column that takes no input; the column's
        // quoted name is put in front.
        const QString nichtGeaendert = QStringLiteral(" kann hier nicht geändert werden; nur „Lager +“, „Lager -“ und "
                                                      "„Neuer Bestand“ nehmen Zahlen auf. Der Bestand wurde nicht geändert.");
        // One step: its action, the stored lengths expected afterwards as length/stock, and the
        // exact messages it must raise.
        struct Schritt {
            const char* name;
            std::function<void()> tun;
            QStringList bestand;
            QStringList meldungen;
        };
        // The steps run in order on the same data, so each expected state carries over. 15
        // replaces 7 at 6 m. The row 2<Tab>1 fills Lager + and Lager - at 8 m, booking 2 + 2 = 4
        // and then 4 - 1 = 3 as two messages. Every refused step keeps 6/15 and 8/3.
        const Schritt schritte[] = {
            {"15 pasted into Neuer Bestand", [&] { einfuegen(NeuerBestand, 1, "15"); }, {"6/15", "8/2"},
             {QStringLiteral("BSH1224, Länge 6,000 m: Bestand von 7 auf 15 geändert.")}},
            {"a spreadsheet row into Lager + and Lager -", [&] { einfuegen(Zugang, 2, "2\t1\r\n"); }, {"6/15", "8/3"},
             {QStringLiteral("BSH1224, Länge 8,000 m: Bestand von 2 auf 4 geändert."),
              QStringLiteral("BSH1224, Länge 8,000 m: Bestand von 4 auf 3 geändert.")}},
            {"no whole number", [&] { einfuegen(NeuerBestand, 1, "abc"); }, {"6/15", "8/3"},
             {QStringLiteral("Neuer Bestand „abc“ ist keine ganze Zahl (Länge 6,000 m); der Bestand wurde nicht geändert.")}},
            {"into Alter Bestand", [&] { einfuegen(AlterBestand, 1, "9"); }, {"6/15", "8/3"},
             {QStringLiteral("„Alter Bestand“") + nichtGeaendert}},
            {"past the last length", [&] { einfuegen(Zugang, 2, "1\n1\n"); }, {"6/15", "8/3"},
             {QStringLiteral("Der Text reicht über die letzte Länge hinaus; der Bestand wurde nicht geändert.")}},
            {"receipts, issues and new stocks deleted", [&] { loeschen(Zugang, 1, NeuerBestand, 2); }, {"6/15", "8/3"}, {}},
            {"lengths deleted", [&] { loeschen(Laenge, 1, AlterBestand, 1); }, {"6/15", "8/3"},
             {QStringLiteral("„Länge“") + nichtGeaendert}},
            {"a row deleted", [&] { loeschen(NeuerBestand, 2, NeuerBestand, 2); }, {"6/15", "8/3"},
             {QStringLiteral("Im Bestand werden keine Zeilen gelöscht; der Bestand wurde nicht geändert.")}},
            {"rows inserted and duplicated",
             [&] {
                 // Neither the row-insert key nor the row-duplicate key changes the stored lengths
                 // or the panel's two rows, and neither raises a message.
                 QTest::keyClick(grid, Qt::Key_Insert, Qt::AltModifier);
                 QTest::keyClick(grid, Qt::Key_Insert, Qt::ShiftModifier | Qt::ControlModifier);
             },
             {"6/15", "8/3"}, {}},
            {"typed, undone in the editor and typed again",
             [&] {
                 // Ctrl+Z in the open editor takes back the typed 20, then 4 is typed and Return
                 // books it: 3 becomes 4, with one message.
                 grid->setFocus();
                 grid->SetCurrentDataCell(NeuerBestand, 2);
                 QTest::keyClick(QApplication::focusWidget(), '2');
                 QTest::keyClick(QApplication::focusWidget(), '0');
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
                 QTest::keyClick(QApplication::focusWidget(), '4');
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             },
             {"6/15", "8/4"}, {QStringLiteral("BSH1224, Länge 8,000 m: Bestand von 3 auf 4 geändert.")}},
        };
        for (const Schritt& schritt : schritte) {
            // Names the failing step in the output; the message list is cleared before each
            // action, so only that step's messages are compared.
            SCOPED_TRACE(schritt.name);
            ui->clear();
            schritt.tun();
            QCoreApplication::processEvents();
            EXPECT_EQ(laengen(), schritt.bestand);
            EXPECT_EQ(meldungen(), schritt.meldungen);
            // The panel shows what is stored.
            EXPECT_EQ(grid->Rows(), 2);
            // The panel's length/old-stock pairs, shown with three decimals, must match the stored
            // state, so a refused paste leaves no stray text behind. The replace calls turn 6/ and
            // 8/ into 6,000/ and 8,000/.
            EXPECT_EQ(grid->GetCellText(Laenge, 1) + "/" + grid->GetCellText(AlterBestand, 1) + " "
                          + grid->GetCellText(Laenge, 2) + "/" + grid->GetCellText(AlterBestand, 2),
                      QString(schritt.bestand.join(u' ')).replace(QLatin1String("6/"), QLatin1String("6,000/"))
                          .replace(QLatin1String("8/"), QLatin1String("8,000/")));
        }
        // Nothing is dropped on the panel: it takes no drop at all.
        auto* text = new QLineEdit(QStringLiteral("12"), &f);
        EXPECT_FALSE(grid->AcceptsDrop(text, grid->visualRect(grid->Model().cellIndex(NeuerBestand, 1)).center()));
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, false);
}

// A stock typed into a cell of the lengths grid and not left was lost
// when "<" or ">" was clicked (the buttons take no focus from the cell's
// editor). A stock typed there and then booked in the stock panel got the
// question whether to keep "my change" over another user's, who was the
// same user.
TEST_P(StammdatenBeide, AStockTypedOnTheRecordPageIsWrittenAndBookedFrom)
{
    laengeAnlegen("BSH1224", 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        TMyGrid* panel = bestandOeffnen(f);
        auto* grid = steuer<TMyGrid>("LaengenGrid");
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return 0;
        const int bestand = spalte(grid->Model(), "Bestand");
        // 9 stays in the open cell editor; SpeedButton1, which moves to the next record, must
        // still write it, with no message.
        zelleTippen(*grid, bestand, 1, "9", Qt::Key_unknown);
        QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        EXPECT_EQ(laengen(), QStringList{"6/9"});
        EXPECT_EQ(meldungen(), QStringList());

        // SpeedButton2 returns to BSH1224. 5 is typed on the record page and 2 is booked as Lager
        // + in the panel. The booking writes the record page first and starts from the typed 5,
        // giving 5 + 2 = 7 without the other-user question, and both grids show 7.
        QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        zelleTippen(*grid, bestand, 1, "5", Qt::Key_Return);
        bestandEingeben(*panel, bestandspalte::Zugang, "2");
        EXPECT_EQ(laengen(), QStringList{"6/7"});
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("BSH1224, Länge 6,000 m: Bestand von 5 auf 7 geändert.")});
        EXPECT_EQ(panel->GetCellText(bestandspalte::AlterBestand, 1), QStringLiteral("7"));
        EXPECT_EQ(grid->GetCellText(bestand, 1), QStringLiteral("7"));

        // A stock left in its cell of the panel is booked before another
        // record or page is shown.
        ui->clear();
        // 8 is left open in Neuer Bestand and booked by moving records: 7 → 8. Back on BSH1224, 6
        // is left open and booked by the page switch: 8 → 6. Two messages, in that order.
        zelleTippen(*panel, bestandspalte::NeuerBestand, 1, "8", Qt::Key_unknown);
        QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        EXPECT_EQ(laengen(), QStringList{"6/8"});
        QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        zelleTippen(*panel, bestandspalte::NeuerBestand, 1, "6", Qt::Key_unknown);
        seiteKlicken(f, 0);
        EXPECT_EQ(laengen(), QStringList{"6/6"});
        EXPECT_EQ(meldungen(), (QStringList{QStringLiteral("BSH1224, Länge 6,000 m: Bestand von 7 auf 8 geändert."),
                                            QStringLiteral("BSH1224, Länge 6,000 m: Bestand von 8 auf 6 geändert.")}));
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// Runs every StammdatenBeide case on SQLite and on PostgreSQL; the generator names each instance
// after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, StammdatenBeide, ::testing::Values(dbtest::Backend::SQLite, dbtest::Backend::PostgreSQL),
                         [](const auto& info) { return std::string(dbtest::backendName(info.param)); });

TEST_F(Stammdaten, GeneratedRecordPageShowsAndSavesEveryField)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // With no .ddf file the page is generated: field index 1, Gruppe, gets Label2 and Edit2,
        // which show BSH for row 0 (BSH1224).
        auto* label2 = steuer<QLabel>("Label2");
        auto* edit2 = steuer<QLineEdit>("Edit2");
        EXPECT_TRUE(label2 && edit2);
        if (!edit2)
            return 0;
        EXPECT_EQ(label2->text(), QStringLiteral("Gruppe"));
        EXPECT_EQ(edit2->text(), QStringLiteral("BSH"));
        edit2->setText(QStringLiteral("Leimholz"));
        f.ZeileSetzen(1);   // moving on writes the record back
        EXPECT_EQ(edit2->text(), QStringLiteral("KVH"));
        // Row 1 is the last of the two materials, so SpeedButton1 (next record) is disabled.
        EXPECT_FALSE(f.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
        EXPECT_TRUE(f.findChild<QToolButton*>(QStringLiteral("SpeedButton5"))->isEnabled());
        // Searching for b must move from row 1 back to BSH1224 at row 0.
        f.Suchen(QStringLiteral("b"));
        EXPECT_EQ(f.AktuelleZeile(), 0);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    // Leimholz was written when the row changed, and the whole session raised no dialog.
    EXPECT_EQ(wert("SELECT \"Gruppe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toString(),
              QStringLiteral("Leimholz"));
    EXPECT_TRUE(ui->requests().isEmpty());
}

// The generated record page gives each field name the room it needs.
TEST_F(Stammdaten, GeneratedRecordPageShowsWholeFieldNames)
{
    QStringList abgeschnitten;
    form->Zeigen = [&](TStammdatenForm& f) {
        // abgeschnitteneTexte lists texts of the record page that do not fit their widgets; an
        // empty list means every label shows its whole field name.
        abgeschnitten = testutil::abgeschnitteneTexte(*f.findChild<QWidget*>(QStringLiteral("Datensatz")));
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    // Label2 must exist, so the empty list cannot pass merely because the page has no labels.
    ASSERT_NE(steuer<QLabel>("Label2"), nullptr);
    EXPECT_EQ(abgeschnitten, QStringList());
}

// The table page as the program shows it: headings whole with room for the
// sort arrow, cell texts whole, or as their tooltip past the column's limit.
TEST_F(Stammdaten, TableHeadingsAndCellTextsReadWhole)
{
    // Two more remnants, one with a long origin, so the Reste table has cell texts of very
    // different widths to fit.
    sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\", \"Usprung\") "
        "VALUES (?,?,?,?,?,?)",
        {5, "KVH0612", 1870.0, 1, "N", "Auftrag-1041.KVH"});
    sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\", \"Usprung\") "
        "VALUES (?,?,?,?,?,?)",
        {6, "BSH1224", 3120.0, 2, "N", QString::fromUtf8("Nachlieferung Baustelle Mühlenweg 12, Auftrag-1041.KVH")});
    const QFont vorher = QApplication::font();
    // Widths depend on the font, so the program's font is used for the check and the previous one
    // restored at the end.
    QApplication::setFont(ProgrammSchrift());
    // Each data source is opened on the table page (false) and checked on its own; the trace names
    // its table.
    for (TDataSource* quelle : {&DataModule1().DSMaterial, &DataModule1().DSReste, &DataModule1().DSAdressen}) {
        SCOPED_TRACE(quelle->DataSet->TableName().toStdString());
        QStringList abgeschnitten;
        form->Zeigen = [&](TStammdatenForm& f) {
            abgeschnitten = testutil::abgeschnitteneTexte(f);
            return 0;
        };
        form->StammdatenBearbeiten(*quelle, false);
        EXPECT_EQ(abgeschnitten, QStringList());
    }
    QApplication::setFont(vorher);
}

TEST_F(Stammdaten, RecordFormFromTheDdfFile)
{
    // The file has a label, an edit with fixed geometry, a checkbox and a combobox bound by name
    // to Sonstiges1 and Gruppe, an image, and a lengths grid. Edit5 shows field index 4, here
    // KVHBreite, and the image Bild is expected not to be built.
    formular(QStringLiteral("form_kvhbsh.ddf"), R"(object Form1: TForm1
  ClientHeight = 200
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 90
    Height = 13
    Caption = 'Breite'
  end
  object Edit5: TEdit
    Left = 120
    Top = 8
    Width = 80
    Height = 21
  end
  object Sonstiges1: TCheckBox
    Left = 8
    Top = 40
    Width = 90
    Height = 17
    Caption = 'Sonstiges'
  end
  object Gruppe: TComboBox
    Left = 120
    Top = 64
    Width = 120
    Height = 21
    Items.Strings = (
      'GRUPPENAUSWAHL')
  end
  object Bild: TImage
    Left = 0
  end
  object LaengenGrid: TMyGrid
    Left = 8
    Top = 100
    Width = 300
    Height = 100
  end
end
)");
    // Stored under lower-case bsh1224; the grid below still shows it for BSH1224.
    laengeAnlegen("bsh1224", 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        auto* breite = steuer<QLineEdit>("Edit5");
        auto* box = steuer<QCheckBox>("Sonstiges1");
        auto* gruppe = steuer<QComboBox>("Gruppe");
        EXPECT_TRUE(breite && box && gruppe);
        EXPECT_EQ(steuer<QWidget>("Bild"), nullptr);
        if (!breite || !box || !gruppe)
            return 0;
        EXPECT_EQ(steuer<QLabel>("Label1")->text(), QStringLiteral("Breite"));
        // The geometry is used as written in the file: Left 120, Top 8, Width 80, Height 21.
        EXPECT_EQ(breite->geometry(), QRect(120, 8, 80, 21));
        EXPECT_EQ(breite->text(), QStringLiteral("12"));
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(gruppe->currentText(), QStringLiteral("BSH"));
        const auto liste = [gruppe] {
            QStringList l;
            for (int i = 0; i < gruppe->count(); ++i)
                l << gruppe->itemText(i);
            return l;
        };
        // The list is read when it drops down: a group added meanwhile is there.
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\") VALUES (?,?)", {"ZZZ", "LAERCHE"});
        EXPECT_EQ(liste(), QStringList{"GRUPPENAUSWAHL"});
        gruppe->showPopup();
        gruppe->hidePopup();
        EXPECT_EQ(liste(), (QStringList{"BSH", "KVH", "LAERCHE"}));
        EXPECT_EQ(gruppe->currentText(), QStringLiteral("BSH"));
        auto* laengen = steuer<TMyGrid>("LaengenGrid");
        EXPECT_TRUE(laengen && laengen->Rows() == 1);
        // The lengths grid starts with the running number Lfd in column 1; column 3 holds the
        // stock 4.
        if (laengen && laengen->Rows() == 1) {
            EXPECT_EQ(laengen->Model().Col(1).FieldName, QStringLiteral("Lfd"));
            EXPECT_EQ(laengen->GetCellText(1, 1), QStringLiteral("1"));
            EXPECT_EQ(laengen->GetCellText(3, 1), QStringLiteral("4"));
        }
        // The checked box and width 14 are written when moving to row 1. The box stays checked
        // because KVH0612's Sonstiges1 is J.
        box->setChecked(true);
        breite->setText(QStringLiteral("14"));
        f.ZeileSetzen(1);
        EXPECT_TRUE(box->isChecked());
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    EXPECT_EQ(wert("SELECT \"Sonstiges1\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toString(),
              QStringLiteral("J"));
    EXPECT_DOUBLE_EQ(wert("SELECT \"KVHBreite\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toDouble(), 14.0);
}

TEST_F(Stammdaten, ABrokenFormIsReportedAndThePageStaysEmpty)
{
    formular(QStringLiteral("Form_KVHBSH.DDF"), "object Form1: TForm1\n  object Edit1: TEdit\n    Left = 8\n");
    form->Zeigen = [&](TStammdatenForm&) {
        // The page gets no child widgets at all, not even the controls parsed before the fault.
        EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("Datensatz"))->findChildren<QWidget*>().isEmpty());
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    // Exactly one message: the path as written, CRLF, then the line and the fault.
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests().front().text, QStringLiteral("Fehler im Formular ") + db->home()
                                               + QStringLiteral("/Form_KVHBSH.DDF\r\nZeile 4: \"end\" fehlt."));
}

TEST_F(Stammdaten, RemnantCommandsWriteTheirOwnFields)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // "Gesperrt eingeben" writes the field Gesperrt, not the seventh column.
        ui->pushValue(QStringLiteral("J"));
        f.GesperrtEingeben();
        // -3 on a count of 5 gives 2; "abc" asks again; *7 sets 7.
        ui->pushValue(QStringLiteral("-3"));
        f.ZugangAbgangEingeben();
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 2);
        // abc is not accepted, so the form asks again and takes *7 from the same queue; the four
        // requests are for J, -3, abc and *7.
        ui->pushValue(QStringLiteral("abc"));
        ui->pushValue(QStringLiteral("*7"));
        f.ZugangAbgangEingeben();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
    EXPECT_EQ(wert("SELECT \"Gesperrt\" FROM \"Rest\" WHERE \"ID\" = 4").toString(), QStringLiteral("J"));
    // Usprung keeping A.KVH shows that the J went only to Gesperrt.
    EXPECT_EQ(wert("SELECT \"Usprung\" FROM \"Rest\" WHERE \"ID\" = 4").toString(), QStringLiteral("A.KVH"));
    EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 7);
    EXPECT_EQ(ui->requests().size(), 4);
}

// "Zugang / Abgang eingeben" read a typo by its leading digits ("+1O"
// added 1, "*1O" set 1): it asks again.
TEST_F(Stammdaten, ReceiptOfARemnantWithATypoAsksAgain)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // Each typo is refused and asked again, so only +2 is applied: 5 + 2 = 7, after three
        // requests.
        ui->pushValue(QStringLiteral("+1O"));
        ui->pushValue(QStringLiteral("*1O"));
        ui->pushValue(QStringLiteral("+2"));
        f.ZugangAbgangEingeben();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
    EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 7);
    EXPECT_EQ(ui->requests().size(), 3);
}

// Postings and their reversal name a remnant by its ID: it could be
// edited in the table and on the record page.
TEST_F(Stammdaten, ARemnantsIDIsReadOnly)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        TZTableModel* m = f.Modell();
        // Column 0 of Rest is the ID: not editable in the table, while column 1 is.
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
        auto* id = steuer<QLineEdit>("Edit1");
        EXPECT_TRUE(id && id->isReadOnly());
        // setText still changes a read-only edit; the write-back must ignore it, so no remnant 99
        // appears and remnant 4 remains.
        if (id)
            id->setText(QStringLiteral("99"));
        f.ZeileSetzen(0);   // writes the record page back
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, true);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"Rest\" WHERE \"ID\" = 99").toInt(), 0);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 1);

    // Other tables keep their first field editable.
    form->Zeigen = [&](TStammdatenForm& f) {
        EXPECT_TRUE(f.Modell()->flags(f.Modell()->index(0, 0)) & Qt::ItemIsEditable);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, false);
}

TEST_F(Stammdaten, InsertingARemnantTakesTheNextID)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // The inserted remnant goes to row 1 and takes ID 5, the next after 4.
        f.DatensatzEinfuegen();
        EXPECT_EQ(f.AktuelleZeile(), 1);
        f.ZeileSetzen(0);
        f.DatensatzDuplizieren();   // asks nothing, gets ID 6
        EXPECT_EQ(f.AktuelleZeile(), 2);
        ui->pushButton(mrOk);   // no answer: "Abbrechen" of the question
        f.DatensatzLoeschen(true);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
    // ID 5 still exists, and the duplicate 6 copied Usprung A.KVH from remnant 4, so the delete
    // removed neither. Its question is the only request.
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"Rest\" WHERE \"ID\" = 5").toInt(), 1);
    EXPECT_EQ(wert("SELECT \"Usprung\" FROM \"Rest\" WHERE \"ID\" = 6").toString(), QStringLiteral("A.KVH"));
    EXPECT_EQ(ui->requests().size(), 1);
}

TEST_F(Stammdaten, DuplicatingAMaterialAsksForTheNewSearchTerm)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // The new search term is asked with the caption Zeile duplizieren and the current BSH1224
        // as default; the copy keeps the group BSH.
        ui->pushValue(QStringLiteral("BSH1428"));
        f.DatensatzDuplizieren();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, false);
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests().front().caption, QStringLiteral("Zeile duplizieren"));
    EXPECT_EQ(ui->requests().front().value, QStringLiteral("BSH1224"));
    EXPECT_EQ(wert("SELECT \"Gruppe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1428'").toString(),
              QStringLiteral("BSH"));
}

// The record page's stock lengths are added, changed and removed; bad
// cells and a change by another user keep the stored lengths.
TEST_F(Stammdaten, StockLengthsOfTheRecordPageAreAddedAndRemoved)
{
    // This form holds only the lengths grid.
    formular(QStringLiteral("Form_KVHBSH.DDF"), "object F: TForm\n  object LaengenGrid: TMyGrid\n    Width = 300\n"
                                                "    Height = 100\n  end\nend\n");
    laengeAnlegen("BSH1224", 6.0, 4);
    laengeAnlegen("BSH1224", 8.0, 2);
    form->Zeigen = [&](TStammdatenForm& f) {
        auto* grid = steuer<TMyGrid>("LaengenGrid");
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return 0;
        TMyGridModel& g = grid->Model();
        const int laenge = spalte(g, "Laenge");
        const int bestand = spalte(g, "Bestand");
        EXPECT_EQ(g.Rows(), 2);
        EXPECT_TRUE(laenge > 0 && bestand > 0);
        // 8 m removed, 10,5 m added.
        g.DeleteDisplayRow(2);
        g.SetRows(2);
        g.SetCellText(laenge, 2, QStringLiteral("10,5"));
        g.SetCellText(bestand, 2, QStringLiteral("3"));
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen(), (QStringList{"6/4", "10.5/3"}));
        EXPECT_TRUE(ui->requests().isEmpty());

        // A bad length and a doubled one: one message, nothing written.
        f.ZeileSetzen(0);
        EXPECT_EQ(g.Rows(), 2);
        g.SetRows(4);
        g.SetCellText(laenge, 3, QStringLiteral("abc"));
        g.SetCellText(laenge, 4, QStringLiteral("6"));
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen(), (QStringList{"6/4", "10.5/3"}));
        EXPECT_EQ(ui->requests().size(), 1);
        if (!ui->requests().isEmpty()) {
            EXPECT_TRUE(ui->requests().front().text.contains(QStringLiteral("„abc“"))) << ui->requests().front().text.toStdString();
            EXPECT_TRUE(ui->requests().front().text.contains(QStringLiteral("ist doppelt")));
        }

        // Another user books meanwhile: "No" keeps the stored lengths.
        ui->clear();
        f.ZeileSetzen(0);
        // Another user sets the stock at 6 m to 9 before the write-back that would change row 2's
        // stock to 1. The queued No (index 1) keeps what is stored, so 6/9 stays and 10,5 keeps 3.
        sql("UPDATE \"Laengen\" SET \"Bestand\" = 9 WHERE \"Laenge\" = 6");
        g.SetCellText(bestand, 2, QStringLiteral("1"));
        platform::DialogResult nein;
        nein.index = 1;
        nein.button = mrNo;
        ui->push(nein);
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen(), (QStringList{"6/9", "10.5/3"}));
        EXPECT_EQ(ui->requests().size(), 1);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// "Bestand verwalten" on the record page showed nothing: the panel lived on
// the page "Tabelle" and stayed empty there until another row was clicked.
// It stands below both pages now. A cell of it typed with the keyboard:
// a typo is refused, a number is booked and named.
TEST_F(Stammdaten, TheStockPanelShowsTheCurrentMaterialOnBothPages)
{
    laengeAnlegen("BSH1224", 8.0, 2);
    laengeAnlegen("BSH1224", 6.0, 4);
    laengeAnlegen("KVH0612", 5.0, 7);
    // Each panel row as length/old stock, from columns 1 and 2.
    const auto bestaende = [](const TMyGrid& g) {
        QStringList l;
        for (int r = 1; r <= g.Rows(); ++r)
            l << g.GetCellText(1, r) + QLatin1Char('/') + g.GetCellText(2, r);
        return l;
    };
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        auto* panel = f.findChild<QWidget*>(QStringLiteral("BestandPanel"));
        auto* seiten = f.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        TMyGrid* grid = bestandOeffnen(f);
        // The panel stays visible on both pages and follows the current record; row 1 (KVH0612)
        // shows only its 5 m length.
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("Suchbegriff"))->text(), QStringLiteral("BSH1224"));
        EXPECT_EQ(bestaende(*grid), (QStringList{"6,000/4", "8,000/2"}));
        seiten->setCurrentIndex(0);
        EXPECT_TRUE(panel->isVisible());
        f.ZeileSetzen(1);
        EXPECT_EQ(bestaende(*grid), QStringList{"5,000/7"});
        seiten->setCurrentIndex(1);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(bestaende(*grid), QStringList{"5,000/7"});

        // "Neuer Bestand" typed with the keyboard and left with Return.
        ui->clear();
        // Column 6 is Neuer Bestand; 1O is not a whole number, so the stock stays 7 and one
        // message is raised.
        bestandEingeben(*grid, 6, "1O");
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612'").toInt(), 7);
        EXPECT_EQ(ui->requests().size(), 1);
        if (!ui->requests().isEmpty()) {
            EXPECT_EQ(ui->requests().front().text, QStringLiteral("Neuer Bestand „1O“ ist keine ganze Zahl (Länge 5,000 m); "
                                                                   "der Bestand wurde nicht geändert."));
        }
        ui->clear();
        // 9 books 7 → 9 with one message naming it, and the panel shows 5,000/9 afterwards.
        bestandEingeben(*grid, 6, "9");
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612'").toInt(), 9);
        EXPECT_EQ(ui->requests().size(), 1);
        if (!ui->requests().isEmpty()) {
            EXPECT_EQ(ui->requests().front().text, QStringLiteral("KVH0612, Länge 5,000 m: Bestand von 7 auf 9 geändert."));
        }
        EXPECT_EQ(bestaende(*grid), QStringList{"5,000/9"});
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// The demo has no record forms, and nothing could add a stock length: the
// generated record page of the materials holds the lengths grid.
TEST_F(Stammdaten, TheGeneratedRecordPageAddsAndRemovesStockLengths)
{
    laengeAnlegen("BSH1224", 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        f.show();
        auto* grid = steuer<TMyGrid>("LaengenGrid");
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return 0;
        TMyGridModel& g = grid->Model();
        const int laenge = spalte(g, "Laenge");
        const int bestand = spalte(g, "Bestand");
        EXPECT_TRUE(laenge > 0 && bestand > 0);
        EXPECT_EQ(g.Rows(), 1);
        // Down on the last row offers an empty one for the new length.
        grid->setFocus();
        grid->SetCurrentDataCell(laenge, 1);
        // Down on the only row offers row 2; 8,5 with stock 3 is stored on moving to row 1.
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(g.Rows(), 2);
        g.SetCellText(laenge, 2, QStringLiteral("8,5"));
        g.SetCellText(bestand, 2, QStringLiteral("3"));
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen(), (QStringList{"6/4", "8.5/3"}));
        f.ZeileSetzen(0);
        EXPECT_EQ(g.Rows(), 2);
        // Removing display row 1 (6 m) and moving again deletes that length from Laengen.
        g.DeleteDisplayRow(1);
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen(), QStringList{"8.5/3"});
        EXPECT_TRUE(ui->requests().isEmpty());
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// Renaming a material on the record page left its lengths under the old
// name; with a stock edit besides, a false "changed by another user"
// question came and the lengths were stored under both names.
TEST_F(Stammdaten, RenamingAMaterialOnTheRecordPageKeepsItsStockLengths)
{
    // This form holds Edit1, the search term, and the lengths grid.
    formular(QStringLiteral("Form_KVHBSH.DDF"), "object F: TForm\n  object Edit1: TEdit\n    Width = 100\n"
                                                "    Height = 21\n  end\n  object LaengenGrid: TMyGrid\n    Top = 30\n"
                                                "    Width = 300\n    Height = 100\n  end\nend\n");
    laengeAnlegen("BSH1224", 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        auto* name = steuer<QLineEdit>("Edit1");
        auto* grid = steuer<TMyGrid>("LaengenGrid");
        EXPECT_TRUE(name && grid);
        if (!name || !grid)
            return 0;
        EXPECT_EQ(name->text(), QStringLiteral("BSH1224"));
        // The write-back moves the lengths to the new name; none remain under the old one.
        name->setText(QStringLiteral("BSH1224N"));
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen("BSH1224N"), QStringList{"6/4"});
        EXPECT_EQ(laengen("BSH1224"), QStringList());

        f.ZeileSetzen(0);
        EXPECT_EQ(name->text(), QStringLiteral("BSH1224N"));
        TMyGridModel& g = grid->Model();
        const int bestand = spalte(g, "Bestand");
        EXPECT_EQ(g.Rows(), 1);
        // A rename and a stock edit in one write-back store 6/9 under BSH1224X only, without a
        // question about another user.
        name->setText(QStringLiteral("BSH1224X"));
        g.SetCellText(bestand, 1, QStringLiteral("9"));
        f.ZeileSetzen(1);
        EXPECT_EQ(laengen("BSH1224X"), QStringList{"6/9"});
        EXPECT_EQ(laengen("BSH1224N"), QStringList());
        EXPECT_TRUE(ui->requests().isEmpty());
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
}

// A booking in the stock panel writes the record page first: a rename
// typed there took the lengths along, and the booking then looked for them
// under the old name ("ist nicht vorhanden") until another row was shown.
TEST_F(Stammdaten, ABookingAfterARenameOnTheRecordPageFindsTheLengths)
{
    laengeAnlegen("BSH1224", 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        auto* name = steuer<QLineEdit>("Edit1");
        TMyGrid* grid = bestandOeffnen(f);
        EXPECT_TRUE(name && grid);
        if (!name || !grid)
            return 0;
        EXPECT_EQ(grid->Rows(), 1);
        // The rename is typed but not written. Booking Lager + 5 in panel column 4 writes the
        // record first, so 4 + 5 = 9 is booked under BSH1224N, and Suchbegriff shows the new name.
        name->setText(QStringLiteral("BSH1224N"));
        bestandEingeben(*grid, 4, "5");
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("BSH1224N, Länge 6,000 m: Bestand von 4 auf 9 geändert.")});
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("Suchbegriff"))->text(), QStringLiteral("BSH1224N"));
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    // After closing, Laengen holds a single row, under the new name and with 9.
    EXPECT_EQ(wert("SELECT \"KVHSUCHBEGRIFF\" || '/' || \"Bestand\" FROM \"Laengen\"").toString(),
              QStringLiteral("BSH1224N/9"));
}

// The booking follows a rename, but not into another record: when the
// record was deleted meanwhile, its row shows another material, and the
// panel's length must not be booked there. The panel is filled anew after
// its cell editor has closed (filled inside the editor's commit, the view
// lost the editor: "commitData called with an editor that does not belong
// to this view").
TEST_F(Stammdaten, ABookingAfterTheRecordWasDeletedBooksNothingElsewhere)
{
    // Collects Qt's own log messages while it lives, for the check at the end.
    const testutil::QtMeldungen qt;
    for (const char* material : {"BSH1224", "KVH0612"})
        laengeAnlegen(material, 6.0, 4);
    form->Zeigen = [&](TStammdatenForm& f) {
        zeigen(f);
        f.ZeileSetzen(0);
        auto* gruppe = steuer<QLineEdit>("Edit2");
        TMyGrid* grid = bestandOeffnen(f);
        EXPECT_TRUE(gruppe && grid);
        if (!gruppe || !grid)
            return 0;
        // A pending Gruppe change, and the record deleted in the database. The booking writes the
        // record first, finds it gone, reports that once, and shows the material now in the row,
        // KVH0612, without booking.
        gruppe->setText(QStringLiteral("Leimholz"));
        sql("DELETE FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'");
        bestandEingeben(*grid, 4, "5");
        EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer gelöscht")});
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("Suchbegriff"))->text(), QStringLiteral("KVH0612"));
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    QStringList bestand;
    QSqlQuery q = conn->Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Bestand\" FROM \"Laengen\" ORDER BY 1"));
    while (q.next())
        bestand << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    // Both materials keep stock 4; nothing was booked on KVH0612.
    EXPECT_EQ(bestand, (QStringList{"BSH1224/4", "KVH0612/4"}));
    EXPECT_EQ(qt.liste().filter(QStringLiteral("does not belong")), QStringList());
}

// The record page went on writing its other fields after the stored
// record had won: with "Meine Änderung verwerfen" the next field put back
// what another workstation had just changed, and a record deleted by
// another workstation had the page's texts written into the record that
// took its row. A dropped record is shown as stored now, and nothing of
// the page is written over it; the next write-back has nothing to write.
TEST_F(Stammdaten, ADroppedRecordIsShownAndNothingIsWrittenOverIt)
{
    // Stored materials as search term/group/material, ordered by search term.
    const auto materialien = [this] {
        QStringList l;
        QSqlQuery q = conn->Ausfuehren(QStringLiteral(
            "SELECT \"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHMaterial\" FROM \"KVHBSH\" ORDER BY 1"));
        while (q.next())
            l << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('/')
                    + q.value(2).toString();
        return l;
    };
    const struct {
        const char* fall;
        const char* anderer;   // what the other workstation does meanwhile
        QStringList danach;
        QString gezeigt;       // "Gruppe/KVHMaterial" on the page afterwards
    } faelle[] = {
        {"changed", "UPDATE \"KVHBSH\" SET \"KVHMaterial\" = 'Neu' WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'",
         {"BSH1224/BSH/Neu", "KVH0612/KVH/"}, QStringLiteral("BSH/Neu")},
        {"deleted", "DELETE FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'", {"KVH0612/KVH/"},
         QStringLiteral("KVH/")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // Each case starts again from BSH1224 with group BSH and material Alt.
        sql("DELETE FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'");
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHMaterial\") VALUES (?,?,?)",
            {"BSH1224", "BSH", "Alt"});
        ui->clear();
        form->Zeigen = [&](TStammdatenForm& form) {
            form.ZeileSetzen(0);
            auto* gruppe = steuer<QLineEdit>("Edit2");
            auto* material = steuer<QLineEdit>("Edit3");
            EXPECT_TRUE(gruppe && material);
            if (!gruppe || !material)
                return 0;
            EXPECT_EQ(material->text(), QStringLiteral("Alt"));
            gruppe->setText(QStringLiteral("Leimholz"));
            // The other workstation acts after Leimholz is typed. Inserting writes the page first
            // and meets that change; the queued index 1 answers the question, and the queued
            // Cancel ends the insert.
            sql(f.anderer);
            DialogResult verwerfen;
            verwerfen.index = 1;
            ui->push(verwerfen);
            // A cancelled insert shows no other record afterwards.
            ui->pushValue(QString(), mrCancel);
            form.DatensatzEinfuegen();
            EXPECT_EQ(materialien(), f.danach);
            // The page shows what is stored: BSH/Neu when changed, and KVH/ when the row now holds
            // KVH0612.
            EXPECT_EQ(gruppe->text() + QLatin1Char('/') + material->text(), f.gezeigt);
            ui->clear();
            // Moving away and back writes nothing and asks nothing, because the dropped edits are
            // gone.
            form.ZeileSetzen(1);
            form.ZeileSetzen(0);
            EXPECT_EQ(materialien(), f.danach);
            EXPECT_TRUE(ui->requests().isEmpty());
            return 0;
        };
        form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    }
}

// Return moves on instead of closing; remnants sort with their secondary
// keys; faults of the write-back come in one message; a failed duplicate
// says "Fehler: ".
TEST_F(Stammdaten, EditorDetails)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        f.show();
        auto* erstes = steuer<QLineEdit>("Edit1");
        EXPECT_NE(erstes, nullptr);
        if (!erstes)
            return 0;
        erstes->setFocus();
        QKeyEvent taste(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return in a record edit moves focus to the next edit, and the dialog stays open.
        QApplication::sendEvent(erstes, &taste);
        EXPECT_EQ(f.focusWidget(), steuer<QLineEdit>("Edit2"));
        EXPECT_TRUE(f.isVisible());

        // Two numbers that are none: one message naming both.
        const int breite = f.Tabelle()->FindField(QStringLiteral("KVHBreite"));
        const int hoehe = f.Tabelle()->FindField(QStringLiteral("KVHHoehe"));
        steuer<QLineEdit>(QStringLiteral("Edit%1").arg(breite + 1).toLatin1().constData())->setText("breit");
        steuer<QLineEdit>(QStringLiteral("Edit%1").arg(hoehe + 1).toLatin1().constData())->setText("hoch");
        ui->clear();
        f.ZeileSetzen(1);
        EXPECT_EQ(ui->requests().size(), 1);
        if (!ui->requests().isEmpty()) {
            EXPECT_TRUE(ui->requests().front().text.contains(QStringLiteral("breit")));
            EXPECT_TRUE(ui->requests().front().text.contains(QStringLiteral("hoch")));
        }

        // A duplicate under an existing search term fails with "Fehler: ".
        f.ZeileSetzen(0);
        ui->clear();
        // KVH0612 already exists: request 0 asks for the term, and request 1 reports the failure
        // starting with "Fehler: ".
        ui->pushValue(QStringLiteral("KVH0612"));
        f.DatensatzDuplizieren();
        EXPECT_EQ(ui->requests().size(), 2);
        if (ui->requests().size() == 2) {
            EXPECT_TRUE(ui->requests()[1].text.startsWith(QStringLiteral("Fehler: "))) << ui->requests()[1].text.toStdString();
        }
        f.hide();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);

    sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\") VALUES (?,?,?,?,?)",
        {6, "KVH0612", 1200.0, 5, "N"});
    sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\") VALUES (?,?,?,?,?)",
        {5, "BSH1224", 3000.0, 5, "N"});
    form->Zeigen = [&](TStammdatenForm& f) {
        const int bestand = f.Tabelle()->FindField(QStringLiteral("Bestand"));
        // All three remnants have stock 5, so the order comes from further keys. The expected 5,
        // 6, 4 matches material first (BSH1224 before KVH0612), then length (1200 before 2500).
        f.Modell()->sort(bestand, Qt::AscendingOrder);
        QStringList ids;
        for (int r = 0; r < f.Modell()->rowCount(); ++r)
            ids << f.Modell()->data(f.Modell()->index(r, 0)).toString();
        EXPECT_EQ(ids, (QStringList{"5", "6", "4"}));
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
}


} // namespace

// A command of the dialog that fails inside its exec() loop is reported as
// the window's commands are; the dialog stays open and answers the next one.
TEST_F(Stammdaten, AFailingButtonIsReportedAndTheDialogStaysUsable)
{
    // The print hook throws; the form must catch the error inside exec() and show its text as one
    // Message request.
    form->StammdatenDrucken = [] { throw std::runtime_error("Der Drucker \"Lager\" ist nicht bereit."); };
    int zeileDanach = -1;
    bool offenDanach = false;
    form->Zeigen = [&](TStammdatenForm& f) {
        // The zero-delay timer runs inside the exec() loop started below: it prints, notes whether
        // the dialog is still visible, moves to the next record, and rejects to end exec().
        QTimer::singleShot(0, &f, [&] {
            f.ZeileSetzen(0);
            f.findChild<QPushButton*>(QStringLiteral("DruckenButton"))->click();
            offenDanach = f.isVisible();
            f.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
            zeileDanach = f.AktuelleZeile();
            f.reject();
        });
        return f.exec();
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, false);
    EXPECT_TRUE(offenDanach);
    // Row 1 after next from row 0 shows the dialog still answers commands after the failure.
    EXPECT_EQ(zeileDanach, 1);
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests().front().kind, DialogKind::Message);
    EXPECT_EQ(ui->requests().front().text, QStringLiteral("Der Drucker \"Lager\" ist nicht bereit."));
}

namespace {

// What the generated sessions below compare: per material its group, its
// width and its stock per length, as stored.
QStringList gespeicherterStand(TZConnection& c)
{
    // One line per search term: group/width, then " length:stock" for each length in ascending
    // order. QString::number prints 12.0 as 12, and NULL gives an empty width. QMap keeps the
    // lines sorted by search term.
    QMap<QString, QString> zeilen;
    QSqlQuery m = c.Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\" FROM \"KVHBSH\""));
    while (m.next())
        zeilen[m.value(0).toString()] = m.value(1).toString() + QLatin1Char('/')
                                        + (m.value(2).isNull() ? QString() : QString::number(m.value(2).toDouble()));
    QSqlQuery l = c.Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\" FROM \"Laengen\" "
                                              "ORDER BY \"KVHSUCHBEGRIFF\", \"Laenge\""));
    while (l.next())
        zeilen[l.value(0).toString()] += QStringLiteral(" %1:%2").arg(l.value(1).toDouble()).arg(l.value(2).toInt());
    QStringList stand;
    for (auto i = zeilen.cbegin(); i != zeilen.cend(); ++i)
        stand << i.key() + QLatin1Char(' ') + i.value();
    return stand;
}

// The same state as the test expects it.
struct TErwartet {
    // Expected group and width by search term, and expected stock by search term and length.
    QMap<QString, QString> gruppe, breite;
    QMap<QString, QMap<double, int>> bestand;

    // Taken from the database at the start of each seed, so later seeds build on what earlier ones
    // stored.
    static TErwartet aus(TZConnection& c)
    {
        TErwartet e;
        QSqlQuery m = c.Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\" FROM \"KVHBSH\""));
        while (m.next()) {
            e.gruppe[m.value(0).toString()] = m.value(1).toString();
            e.breite[m.value(0).toString()] = m.value(2).isNull() ? QString() : QString::number(m.value(2).toDouble());
        }
        QSqlQuery l = c.Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\" FROM \"Laengen\""));
        while (l.next())
            e.bestand[l.value(0).toString()][l.value(1).toDouble()] = l.value(2).toInt();
        return e;
    }
    // Uses the same format and key order as gespeicherterStand, so the two lists compare line by
    // line; lengths come out ascending through the QMap<double, int>.
    QStringList stand() const
    {
        QStringList s;
        for (auto i = gruppe.cbegin(); i != gruppe.cend(); ++i) {
            QString zeile = i.key() + QLatin1Char(' ') + i.value() + QLatin1Char('/') + breite.value(i.key());
            const QMap<double, int> b = bestand.value(i.key());
            for (auto j = b.cbegin(); j != b.cend(); ++j)
                zeile += QStringLiteral(" %1:%2").arg(j.key()).arg(j.value());
            s << zeile;
        }
        return s;
    }
};

} // namespace

// Generated editing sessions of the master-data editor with fixed seeds:
// typing on the record page (fields and stock lengths, a cell editor also
// left open), typing in the table, bookings typed, pasted and deleted in
// the stock panel, page switches, moving between records and closing.
// After every step each value typed and left is stored, or the user was
// told why not (a figure that is no number) or asked (a stock that moved).
TEST_P(StammdatenBeide, GeneratedEditingKeepsWhatWasTyped)
{
    // A third material with two lengths, so moves between records pass over more than two rows.
    sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\") VALUES (?,?,?)", {"KVH0816", "KVH", 8.0});
    for (const auto& [material, laenge, bestand] : {std::tuple{"BSH1224", 6.0, 4}, std::tuple{"BSH1224", 8.0, 2},
                                                    std::tuple{"KVH0612", 5.0, 7}, std::tuple{"KVH0816", 4.0, 1},
                                                    std::tuple{"KVH0816", 6.0, 3}})
        laengeAnlegen(material, laenge, bestand);
    const QStringList gruppen{"Fichte", "Tanne", "Leimholz", "Kiefer", "Douglasie"};
    const QString frage = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer");
    // Three fixed seeds of 160 steps each make every run the same sequence.
    constexpr int SchritteJeSeed = 160;
    int buchungen = 0;
    for (const unsigned seed : {11u, 23u, 47u}) {
        std::mt19937 zufall(seed);
        // Draws uniformly from 0 to n - 1.
        const auto wahl = [&zufall](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(zufall)); };
        TErwartet erwartet = TErwartet::aus(*conn);
        int schritt = 0;
        QStringList verlauf;   // the last steps, for the failure message
        // Each round opens the editor once. The inner loop runs steps until a drawn close or the
        // step budget, and the outer loop reopens the editor while steps remain and nothing has
        // failed.
        while (schritt < SchritteJeSeed && !HasFailure()) {
            // What the record page holds that is not written yet.
            QMap<QString, QString> felder;
            QMap<double, int> laengenOffen;
            QString offenBei;
            QStringList* offeneMeldungen = nullptr;
            // Applies the pending record-page edits to the model as the write-back should. Gruppe
            // is taken as typed, and KVHBreite is stored when it parses as an integer; otherwise a
            // message naming the text is expected. Typed stocks replace the stock of their length,
            // and the pending edits are then cleared.
            const auto datensatzGeschrieben = [&](QStringList& erwarteteMeldungen) {
                for (auto i = felder.cbegin(); i != felder.cend(); ++i) {
                    bool zahl = true;
                    i.value().toInt(&zahl);
                    if (i.key() == QLatin1String("Gruppe"))
                        erwartet.gruppe[offenBei] = i.value();
                    else if (zahl)
                        erwartet.breite[offenBei] = QString::number(i.value().toInt());
                    else
                        erwarteteMeldungen << QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(i.value());
                }
                for (auto i = laengenOffen.cbegin(); i != laengenOffen.cend(); ++i)
                    erwartet.bestand[offenBei][i.key()] = i.value();
                felder.clear();
                laengenOffen.clear();
            };
            form->Zeigen = [&](TStammdatenForm& f) {
                zeigen(f);
                TMyGrid* panel = bestandOeffnen(f);
                auto* tabelle = f.findChild<QTableView*>(QStringLiteral("DBGrid"));
                const auto material = [&f] { return f.Modell()->data(f.Modell()->index(f.AktuelleZeile(), 0)).toString(); };
                const auto seite = [&f] { return f.findChild<QTabWidget*>(QStringLiteral("PageControl"))->currentIndex(); };
                // A step whose effect comes with the next one: its messages
                // are expected then.
                bool aufgeschoben = false;
                QStringList erwarteteMeldungen;
                while (schritt < SchritteJeSeed) {
                    ++schritt;
                    ui->clear();
                    // Reads and resets aufgeschoben in one step: the messages of a deferred step
                    // are kept for this one, during which its booking happens.
                    const bool vorigerOffen = std::exchange(aufgeschoben, false);
                    if (!vorigerOffen)
                        erwarteteMeldungen.clear();
                    QString was;
                    // art chooses the kind of step by range: below 3 close, then record field,
                    // lengths grid, page switch, record move, table cell, panel booking. A kind
                    // that does not fit the current page falls through to the next range that
                    // does.
                    const int art = wahl(100);
                    auto* laengenGrid = steuer<TMyGrid>("LaengenGrid");
                    if (art < 3) {
                        // Closing writes the page; a deferred booking's messages go to the outer
                        // list, which is checked after StammdatenBearbeiten returns.
                        if (vorigerOffen)
                            *offeneMeldungen << erwarteteMeldungen;
                        f.hide();
                        return 0;   // closing writes the record page
                    }
                    if (art < 25 && seite() == 1) {
                        const bool gruppe = wahl(2) == 0;
                        // Either a group from the list or a width from 1 to 30; one time in six
                        // the width gets an x in front and is then no number.
                        const QString text = gruppe ? gruppen.at(wahl(int(gruppen.size())))
                                                    : (wahl(6) == 0 ? QStringLiteral("x") : QString())
                                                          + QString::number(1 + wahl(30));
                        was = QStringLiteral("record field ") + (gruppe ? "Gruppe" : "KVHBreite") + " = " + text;
                        tippen(feld(gruppe ? "Gruppe" : "KVHBreite"), text.toLatin1().constData());
                        felder[gruppe ? QStringLiteral("Gruppe") : QStringLiteral("KVHBreite")] = text;
                        offenBei = material();
                    } else if (art < 42 && seite() == 1 && laengenGrid) {
                        TMyGridModel& g = laengenGrid->Model();
                        const int zeile = 1 + wahl(g.Rows());
                        const double laenge = g.GetCellFloat(spalte(g, "Laenge"), zeile);
                        const int neu = wahl(40);
                        const Qt::Key ende = std::array{Qt::Key_Return, Qt::Key_Tab, Qt::Key_unknown}[wahl(3)];
                        was = QStringLiteral("stock length %1 = %2 (end key %3)").arg(laenge).arg(neu).arg(int(ende));
                        laengenGrid->setFocus();
                        laengenGrid->SetCurrentDataCell(spalte(g, "Bestand"), zeile);
                        for (const QChar c : QString::number(neu))
                            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                        if (ende != Qt::Key_unknown)
                            QTest::keyClick(QApplication::focusWidget(), ende);
                        // The typed stock is recorded for the row's length; with Key_unknown the
                        // editor stays open, and the write-back must still pick the value up.
                        laengenOffen[laenge] = neu;
                        offenBei = material();
                    } else if (art < 55) {
                        was = QStringLiteral("page %1 clicked").arg(1 - seite());
                        // Leaving the record page writes it, so the pending edits go into the
                        // model first.
                        if (seite() == 1)
                            datensatzGeschrieben(erwarteteMeldungen);
                        seiteKlicken(f, 1 - seite());
                    } else if (art < 65) {
                        // Goes forward when a next row exists and either the coin says so or the
                        // current row is the first; otherwise goes back.
                        const bool vor = f.AktuelleZeile() + 1 < f.Modell()->rowCount() && (wahl(2) == 0 || f.AktuelleZeile() == 0);
                        was = vor ? QStringLiteral("next record") : QStringLiteral("previous record");
                        if (seite() == 1)
                            datensatzGeschrieben(erwarteteMeldungen);
                        QTest::mouseClick(f.findChild<QToolButton*>(vor ? QStringLiteral("SpeedButton1")
                                                                         : QStringLiteral("SpeedButton2")),
                                          Qt::LeftButton);
                    } else if (art < 72 && seite() == 0) {
                        const QString text = gruppen.at(wahl(int(gruppen.size())));
                        was = QStringLiteral("table cell Gruppe = ") + text;
                        tabelle->setFocus();
                        tabelle->setCurrentIndex(
                            f.Modell()->index(f.AktuelleZeile(), f.Tabelle()->FindField(QStringLiteral("Gruppe"))));
                        QTest::keyClick(tabelle, Qt::Key_F2);
                        tippen(QApplication::focusWidget(), text.toLatin1().constData());
                        QTest::keyClick(QApplication::focusWidget(), wahl(2) == 0 ? Qt::Key_Return : Qt::Key_Tab);
                        // A table cell is stored once Return or Tab leaves it, so the model is
                        // updated at once.
                        erwartet.gruppe[material()] = text;
                    } else if (panel->Rows() > 0) {
                        using namespace bestandspalte;
                        // A stock left open in its cell is booked first.
                        panel->setFocus();
                        const int zeile = 1 + wahl(panel->Rows());
                        const double laenge = panel->GetCellFloat(Laenge, zeile);
                        // Each way writes what the record page holds first;
                        // a stock typed there for the length is the one booked from.
                        const int alt = seite() == 1 && laengenOffen.contains(laenge)
                                            ? laengenOffen.value(laenge)
                                            : panel->GetCellInt(AlterBestand, zeile);
                        const int zahl = wahl(30);
                        const int weise = wahl(4);
                        if (seite() == 1)
                            datensatzGeschrieben(erwarteteMeldungen);
                        int neu = alt;
                        panel->selectionModel()->clearSelection();
                        if (weise == 0) {
                            // Left in its cell, it is booked when the next step
                            // leaves the cell or the record.
                            const bool offen = wahl(2) == 0;
                            was = QStringLiteral("Neuer Bestand %1 = %2 typed%3").arg(laenge).arg(zahl).arg(offen ? " and left open" : "");
                            panel->SetCurrentDataCell(NeuerBestand, zeile);
                            for (const QChar c : QString::number(zahl))
                                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                            if (offen)
                                aufgeschoben = true;
                            else
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                            neu = zahl;
                        } else if (weise == 1) {
                            was = QStringLiteral("Neuer Bestand %1 = %2 pasted").arg(laenge).arg(zahl);
                            QGuiApplication::clipboard()->setText(QString::number(zahl));
                            panel->SetCurrentDataCell(NeuerBestand, zeile);
                            QTest::keyClick(panel, Qt::Key_Insert, Qt::ShiftModifier);
                            neu = zahl;
                        } else if (weise == 2) {
                            // Lager - never exceeds the stock after Lager +, so the result never
                            // drops below 0. For example, alt 3, zahl 0 and wahl(5) giving 4 gives
                            // min(4, 3) = 3 and neu 0.
                            const int abgang = std::min(wahl(5), alt + zahl);
                            was = QStringLiteral("Lager + %1 and Lager - %2 of %3 pasted").arg(zahl).arg(abgang).arg(laenge);
                            QGuiApplication::clipboard()->setText(QStringLiteral("%1\t%2\r\n").arg(zahl).arg(abgang));
                            panel->SetCurrentDataCell(Zugang, zeile);
                            QTest::keyClick(panel, Qt::Key_Insert, Qt::ShiftModifier);
                            neu = alt + zahl - abgang;
                        } else {
                            was = QStringLiteral("Lager + to Neuer Bestand of %1 deleted").arg(laenge);
                            TGridSelection sel;
                            sel.CurrentCol = sel.BlockLeft = Zugang;
                            // The selection takes display rows, so the data row is mapped with
                            // DisplayRowOf.
                            sel.CurrentRow = sel.BlockTop = sel.BlockBottom = panel->Model().DisplayRowOf(zeile);
                            sel.BlockRight = NeuerBestand;
                            panel->SetSelection(sel);
                            QTest::keyClick(panel, Qt::Key_Delete, Qt::AltModifier);
                        }
                        // Only a real change counts as a booking and enters the model; clearing
                        // cells, or booking the same stock, leaves neu equal to alt.
                        if (neu != alt) {
                            ++buchungen;
                            erwartet.bestand[material()][laenge] = neu;
                        }
                    } else {
                        // With an empty panel the step is drawn again without counting.
                        --schritt;
                        continue;
                    }
                    QCoreApplication::sendPostedEvents();
                    QCoreApplication::processEvents();
                    verlauf << QStringLiteral("%1: %2").arg(schritt).arg(was);
                    // Keeps the last six steps for the failure trace.
                    if (verlauf.size() > 6)
                        verlauf.removeFirst();
                    // A deferred step is checked together with the next one, once its cell has
                    // been left and its booking done.
                    if (aufgeschoben)
                        continue;
                    SCOPED_TRACE(QStringLiteral("seed %1, step %2: %3\n  before: %4")
                                     .arg(seed)
                                     .arg(schritt)
                                     .arg(was, verlauf.mid(0, verlauf.size() - 1).join(QStringLiteral("; ")))
                                     .toStdString());
                    // One user edits: no question may claim that another
                    // user changed what he typed himself.
                    EXPECT_FALSE(std::any_of(ui->requests().cbegin(), ui->requests().cend(),
                                             [&](const DialogRequest& r) { return r.text.startsWith(frage); }));
                    for (const QString& m : erwarteteMeldungen)
                        EXPECT_TRUE(std::any_of(ui->requests().cbegin(), ui->requests().cend(),
                                                [&](const DialogRequest& r) { return r.text.contains(m); }))
                            << m.toStdString();
                    // The whole stored state must equal the model after every step; after a
                    // failure the session stops, so later steps do not pile up errors.
                    EXPECT_EQ(gespeicherterStand(*conn), erwartet.stand());
                    if (HasFailure())
                        break;
                }
                ui->clear();
                if (aufgeschoben)
                    *offeneMeldungen << erwarteteMeldungen;
                f.hide();
                return 0;
            };
            // Each opening starts at random on the table or on the record page.
            const bool datensatzSeite = wahl(2) == 0;
            ui->clear();
            QStringList erwarteteMeldungen;
            // Lets the form lambda append deferred messages to this list, which lives only while
            // StammdatenBearbeiten runs; the pointer is reset afterwards.
            offeneMeldungen = &erwarteteMeldungen;
            form->StammdatenBearbeiten(DataModule1().DSMaterial, datensatzSeite);
            offeneMeldungen = nullptr;
            SCOPED_TRACE(QStringLiteral("seed %1, step %2: editor closed").arg(seed).arg(schritt).toStdString());
            // Closing wrote the record page, so its pending edits enter the model, and messages
            // and stored state are checked once more.
            datensatzGeschrieben(erwarteteMeldungen);
            EXPECT_FALSE(std::any_of(ui->requests().cbegin(), ui->requests().cend(),
                                     [&](const DialogRequest& r) { return r.text.startsWith(frage); }));
            for (const QString& m : erwarteteMeldungen)
                EXPECT_TRUE(std::any_of(ui->requests().cbegin(), ui->requests().cend(),
                                        [&](const DialogRequest& r) { return r.text.contains(m); }))
                    << m.toStdString();
            EXPECT_EQ(gespeicherterStand(*conn), erwartet.stand());
        }
    }
    // The sessions did book.
    EXPECT_GT(buchungen, 60);
}
