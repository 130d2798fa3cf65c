/*
 * Runs the main window's "Optimieren" command end to end on the demo database. Rows are set in the
 * order grid's model, and lambdas replace the hooks for the length dialog, the options dialog, the
 * progress display and file opening. Scripted answers meet the message boxes. The fixture's
 * helpers type rows, find actions by object name, read the plan grid and query the stock of
 * KVH0612. gebuchterAuftrag produces an optimized, posted order whose stock can be compared before
 * and after a reversal. The tests check the plans shown, the lock of commands during a run, recent
 * files, the protocol, grid editors, duplication, length choice, the options dialog and how a
 * posted order reacts to a failing run, an edit and an import.
 */
#include "app/ui/DemoFenster.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/ButtonEdit.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyPageControl.h"
#include "support/DbTestServer.h"
#include "support/TestUtil.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/AuftragText.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungStammdaten.h"
#include "app/Laengenauswahl.h"
#include "app/ui/LaengenEingabeForm.h"
#include "app/ui/OptForm.h"
#include "app/ui/ImportDialogUnit.h"
#include "app/ui/StammdatenForm.h"
#include "app/ui/ProgressForm.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// The main window on the demo database: an order typed into the grid and
// "Optimieren" pressed with scripted answers.
class Optimieren : public DemoFenster {
protected:
    void SetUp() override
    {
        DemoFenster::SetUp();
        // The base set-up can fail fatally; returning then keeps the hooks below from touching a
        // window that was never made.
        if (HasFatalFailure())
            return;
        // Takes the place of the modal length dialog: its caption is kept for a check, and 1
        // accepts the lengths as offered.
        form->LaengenEingabeForm()->Zeigen = [this](TLaengenEingabeForm& f) {
            laengenCaption = f.windowTitle();
            return 1;
        };
        // Counts its calls, clears any length limit, sets Nachbestellen to 0 and allows remnants,
        // then returns true so the run goes on.
        form->OptionenDialog = [this](TAuftragDokument& a) {
            ++optionen;
            a.Opt.MaxMaterialLaenge.clear();
            a.Opt.Nachbestellen = 0;
            a.Opt.ResteVerwenden = true;
            return true;
        };
    }
    void tippen(int dataCol, int displayRow, const QString& text)
    {
        TMyGridModel& m = form->QuorvaGrid()->Model();
        // Rows are added first when the display row lies past the end.
        if (m.Rows() < displayRow)
            m.SetRows(displayRow);
        // Display row and data column are 1-based; index() wants 0-based display positions, hence
        // DisplayColOf and the -1. Writing with EditRole goes the editor's way, so the window's
        // reactions to an edit run.
        ASSERT_TRUE(m.setData(m.index(displayRow - 1, m.DisplayColOf(dataCol) - 1), text, Qt::EditRole));
    }
    void zeile(int r, const QString& menge, const QString& laenge, const QString& material)
    {
        tippen(spMenge, r, menge);
        tippen(spLaenge, r, laenge);
        tippen(spMaterial, r, material);
    }
    // Null when no action has that object name.
    QAction* aktion(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    // Column 1 of the plan page holds the plan's text, its lines joined by CR LF.
    QString planText(int row) const { return form->Schnittplaene()->GetCellText(1, row); }
    // "length/stock" of every stock length of KVH0612.
    QStringList bestand() const
    {
        QStringList l;
        auto c = db->verbinden();
        // Ordered by length, so two reads compare item by item.
        QSqlQuery q = c->Ausfuehren(QStringLiteral("SELECT \"Laenge\", \"Bestand\" FROM \"Laengen\" WHERE "
                                                   "\"KVHSUCHBEGRIFF\" = 'KVH0612' ORDER BY \"Laenge\""));
        while (q.next())
            l << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return l;
    }
    // A typed order, optimized from the own stock without remnants and
    // posted; the stock before the posting.
    QStringList gebuchterAuftrag()
    {
        // The settings state is written before the run; the hook below then sets the order's own
        // options for a run from stock without remnants.
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
        form->OptionenDialog = [](TAuftragDokument& a) {
            a.Opt.MaxMaterialLaenge.clear();
            a.Opt.Nachbestellen = 0;
            a.Opt.ResteVerwenden = false;
            return true;
        };
        zeile(1, "2", "2,5", "KVH0612");
        // The order has a name, so the run saves it without a save dialog.
        Globals().AuftragsDatei = dir.filePath("Gebucht.KVH");
        aktion("Optimieren")->trigger();
        EXPECT_FALSE(Globals().OptimierungsErgebnisse.empty());
        // Stock taken after the run but before posting: the state a reversal must bring back.
        const QStringList vorher = bestand();
        ui->clear();
        // Earlier requests are dropped; OK answers the posting's confirmation.
        ui->pushButton(mrOk);
        EXPECT_TRUE(BestandVerbuchen());
        // Posting must change the stock, otherwise later comparisons with vorher prove nothing.
        EXPECT_NE(bestand(), vorher);
        EXPECT_TRUE(form->BestandGebucht()->Checked());
        // Cleared so the calling test sees only its own dialogs.
        ui->clear();
        return vorher;
    }
    QStringList texte() const
    {
        // Texts of every recorded request, messages and questions alike, in the order they were
        // asked.
        QStringList t;
        for (const DialogRequest& r : ui->requests())
            t << r.text;
        return t;
    }

    int optionen = 0;
    QString laengenCaption;
};

} // namespace

TEST_F(Optimieren, TypedOrderEndsWithThePlansOnThePlanPage)
{
    zeile(1, "2", "2,5", "KVH0612");
    zeile(2, "1", "1,5", QStringLiteral("LÄRCHE1212"));
    zeile(3, "3", "4", "KVH0612");
    const QString datei = dir.filePath("Auftrag.KVH");
    // Answers the save dialog that the run shows for an order without a name.
    ui->pushValue(datei, mrOk);
    aktion("Optimieren")->trigger();

    EXPECT_EQ(optionen, 1);
    EXPECT_EQ(laengenCaption, QStringLiteral("Längenauswahl Eigene Stammdaten"));
    // The chosen lengths are written beside the order file, with the extension .LEN.
    EXPECT_TRUE(QFile::exists(dir.filePath("Auftrag.LEN")));
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    ASSERT_FALSE(plaene.empty());
    EXPECT_TRUE(form->Auftrag().StatusOptimiert);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(form->PageControl()->currentWidget(), form->Schnittplaene());
    TMyGridModel& m = form->Schnittplaene()->Model();
    // One grid row per plan.
    ASSERT_EQ(m.Rows(), int(plaene.size()));

    // Each row shows its plan; the colour switches with the material.
    int laerche = 0;
    for (int r = 1; r <= m.Rows(); ++r) {
        // Rows are matched to plans through column 2, which holds the plan's index into
        // OptimierungsErgebnisse.
        const TOptimierungsErgebnis& p = plaene[size_t(m.GetCellInt(2, r))];
        const QStringList zeilen = planText(r).split(QStringLiteral("\r\n"));
        ASSERT_EQ(zeilen.size(), 3) << planText(r).toStdString();
        // Second line: count and bar length in metres. Stangenlaenge is in millimetres, so one
        // plan on a 13000 bar gives "1x " + FormatNumber(13, 3) + " m".
        EXPECT_EQ(zeilen[1], QString::number(p.Anzahl) + "x " + FormatNumber(p.Daten.Stangenlaenge / 1000, 3) + " m");
        const bool gruen = p.Daten.Material.startsWith(QStringLiteral("LÄ"));
        EXPECT_EQ(m.RowColor(r), gruen ? QColor(0xF0, 0xFF, 0xF0) : QColor(0xFF, 0xFF, 0xF0)) << r;
        if (p.Daten.Material.startsWith(QStringLiteral("LÄ"))) {
            ++laerche;
            EXPECT_EQ(zeilen[0], QStringLiteral("R007 LÄRCHE1212"));
        } else {
            EXPECT_EQ(zeilen[0], QStringLiteral("KVH0612"));
        }
    }
    // One larch line was typed, and it yields one larch plan.
    EXPECT_EQ(laerche, 1);
}

TEST_F(Optimieren, CommandsAreDisabledWhileTheRunGoesAndACloseWaits)
{
    zeile(1, "2", "2,5", "KVH0612");
    Globals().AuftragsDatei = dir.filePath("Auftrag.KVH");
    bool gesehen = false;
    form->OptimierenVorbereiten = [&](TOptimierenHooks& h) {
        // The original display is kept and called first, so the progress form is up when the
        // checks run.
        const auto zeigen = h.ProgressZeigen;
        h.ProgressZeigen = [&, zeigen](const QString& material) {
            zeigen(material);
            gesehen = true;
            EXPECT_TRUE(form->OptimierungLaeuft());
            EXPECT_TRUE(form->ProgressForm()->isVisible());
            EXPECT_EQ(form->ProgressForm()->windowTitle(), QStringLiteral("Optimierung läuft..."));
            EXPECT_EQ(form->ProgressForm()->Material->text(), QStringLiteral("KVH0612"));
            // The listed commands, which could change or replace the order, are off while the run
            // goes.
            for (const char* name : {"Optimieren", "DateiNeu", "DateiOeffnen", "DateiSpeichern", "Undo", "Setup"})
                EXPECT_FALSE(aktion(name)->isEnabled()) << name;
            EXPECT_FALSE(form->QuorvaGrid()->isEnabled());
            EXPECT_FALSE(form->menuBar()->isEnabled());
            // A second press and a close do nothing now.
            aktion("Optimieren")->trigger();
            // close() returns false; the close is noted and carried out after the run.
            EXPECT_FALSE(form->close());
            EXPECT_FALSE(form->Geschlossen());
        };
    };
    // Enabled states before the run; afterwards the commands must return to these states, not
    // simply to enabled.
    const bool neuVorher = aktion("DateiNeu")->isEnabled();
    const bool undoVorher = aktion("Undo")->isEnabled();
    form->show();
    aktion("Optimieren")->trigger();
    EXPECT_TRUE(gesehen);
    EXPECT_FALSE(form->OptimierungLaeuft());
    EXPECT_FALSE(form->ProgressForm()->isVisible());
    EXPECT_EQ(aktion("DateiNeu")->isEnabled(), neuVorher);
    EXPECT_EQ(aktion("Undo")->isEnabled(), undoVorher);
    EXPECT_TRUE(form->QuorvaGrid()->isEnabled());
    // The close asked for during the run follows it (the order is changed: No).
    ui->pushButton(mrNo);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Geschlossen());
}

// A new order is saved under a name inside the run: its recent-file
// entries appear during the lock and are usable afterwards.
TEST_F(Optimieren, RecentFilesAddedDuringTheRunStayUsable)
{
    for (const char* name : {"LastFiles1", "DropDownLastfiles1"})
        ASSERT_FALSE(aktion(name)->isVisible()) << name;
    zeile(1, "2", "2,5", "KVH0612");
    // The run's save dialog gets this name, which puts the file into the recent list while the
    // commands are locked.
    ui->pushValue(dir.filePath("Neu.KVH"), mrOk);
    aktion("Optimieren")->trigger();
    ASSERT_EQ(Globals().AuftragsDatei, dir.filePath("Neu.KVH"));
    for (const char* name : {"LastFiles1", "DropDownLastfiles1"}) {
        EXPECT_TRUE(aktion(name)->isVisible()) << name;
        EXPECT_TRUE(aktion(name)->isEnabled()) << name;
    }
    // The entry shows the name without its folder or extension.
    EXPECT_TRUE(aktion("LastFiles1")->text().endsWith(QStringLiteral("Neu")));
    // Exactly one entry was added.
    EXPECT_FALSE(aktion("LastFiles2")->isVisible());
}

TEST_F(Optimieren, CtrlHeldWritesTheProtocol)
{
    zeile(1, "2", "2,5", "KVH0612");
    Globals().AuftragsDatei = dir.filePath("Auftrag.KVH");
    // Ctrl reads as held during the run.
    form->StrgGedrueckt = [] { return true; };
    QStringList geoeffnet;
    form->OptimierenVorbereiten = [&](TOptimierenHooks& h) {
        // The protocol's path is handed to this hook instead of being opened.
        h.DateiOeffnen = [&](const QString& d) { geoeffnet << d; };
    };
    aktion("Optimieren")->trigger();
    // The protocol lies in the home folder, its name appended directly to the folder path.
    EXPECT_EQ(geoeffnet, QStringList{Globals().HomeVerzeichnis + "Optimierung.TXT"});
    EXPECT_TRUE(QFile::exists(Globals().HomeVerzeichnis + "Optimierung.TXT"));
}

// The grid gaps of the order: the material button, the pick lists and the
// marking of the current row; duplicated rows change the order.
TEST_F(Optimieren, OrderGridButtonsPickListsAndRowColour)
{
    TMyGrid* grid = form->QuorvaGrid();
    zeile(1, "2", "2,5", "KVH0612");
    zeile(2, "1", "3", "KVH0614");
    form->show();
    QStringList gefragt;
    form->MaterialAuswaehlen = [&](QString& suchbegriff) {
        gefragt << suchbegriff;
        suchbegriff = QStringLiteral("KVH0816");
        return true;
    };
    grid->setCurrentIndex(grid->Model().cellIndex(spMaterial, 1));
    // Opening the editor of row 1's material cell creates the button editor as a child of the
    // grid.
    grid->edit(grid->currentIndex());
    auto* knopf = grid->findChild<TButtonEdit*>();
    ASSERT_NE(knopf, nullptr);
    knopf->setText(QStringLiteral("KVH08"));
    // The button runs the picker with the editor's text as the search term.
    knopf->Button()->click();
    EXPECT_EQ(gefragt, QStringList{QStringLiteral("KVH08")});
    EXPECT_EQ(grid->GetCellText(spMaterial, 1), QStringLiteral("KVH0816"));
    // The end of the edit ran: the volume of the new material.
    EXPECT_EQ(grid->GetCellText(8, 1), QStringLiteral("0,064 m³"));

    // bemerkungen.txt in the home folder feeds the remark pick list, one item per line.
    ASSERT_TRUE(SaveStringToFile(Globals().HomeVerzeichnis + "bemerkungen.txt",
                                 QStringLiteral("gehobelt\r\nmit Fase\r\n")));
    grid->setCurrentIndex(grid->Model().cellIndex(spBemerkung, 2));
    grid->edit(grid->currentIndex());
    auto* liste = grid->findChild<QComboBox*>();
    ASSERT_NE(liste, nullptr);
    // Opening the list fills it; the two lines of the file give two items.
    liste->showPopup();
    EXPECT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->itemText(1), QStringLiteral("mit Fase"));
    liste->hidePopup();

    // The current row is pale green, the row left is plain again.
    EXPECT_EQ(grid->Model().RowColor(2), QColor(0xF0, 0xFF, 0xF0));
    EXPECT_FALSE(grid->Model().RowColor(1).isValid());
}

TEST_F(Optimieren, DuplicatedRowsDropThePlans)
{
    zeile(1, "2", "2,5", "KVH0612");
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    // Both kinds of duplication are run, with kopie true and false, each starting with a plan and
    // an unmodified order.
    for (const bool kopie : {true, false}) {
        Globals().OptimierungsErgebnisse = {plan};
        Globals().Geaendert = false;
        // Row 1 is made current, so it is the row duplicated.
        form->QuorvaGrid()->setCurrentIndex(form->QuorvaGrid()->Model().cellIndex(1, 1));
        form->ZeileDuplizieren(kopie);
        EXPECT_TRUE(Globals().Geaendert) << kopie;
        EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty()) << kopie;
    }
    // One row plus two duplicates.
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 3);
}

// With the own master data only the lengths checked in the dialog are cut,
// and a special length typed there is used.
TEST_F(Optimieren, OwnMasterDataRunUsesOnlyTheCheckedLengths)
{
    zeile(1, "2", "2,0", "KVH0612");
    Globals().AuftragsDatei = dir.filePath("Auftrag.KVH");
    form->OptionenDialog = [](TAuftragDokument& a) {
        a.Opt.MaxMaterialLaenge.clear();
        a.Opt.Nachbestellen = 0;
        a.Opt.ResteVerwenden = false;
        return true;
    };
    QString sonder;
    form->LaengenEingabeForm()->Zeigen = [&](TLaengenEingabeForm& f) {
        TMyGridModel& g = f.Grid->Model();
        // Walks the length grid. The row with no length is the free row for a special length and
        // receives sonder. Any other row is ticked only when no special length is given and its
        // length reads "7,00 m".
        for (int r = 1; r <= g.Rows(); ++r) {
            const QString text = g.GetCellText(laengenspalte::Laenge, r);
            if (text.isEmpty())
                g.SetCellText(laengenspalte::Laenge, r, sonder);
            else
                g.SetCellChecked(laengenspalte::Verwenden, r, sonder.isEmpty() && text == QStringLiteral("7,00 m"));
        }
        return 1;
    };
    // Bar lengths of the plans, in millimetres.
    const auto stangen = [] {
        QList<double> l;
        for (const TOptimierungsErgebnis& e : Globals().OptimierungsErgebnisse)
            l << e.Daten.Stangenlaenge;
        return l;
    };
    aktion("Optimieren")->trigger();
    // Only 7 m is ticked: one plan on a 7000 mm bar.
    EXPECT_EQ(stangen(), QList<double>{7000});
    sonder = QStringLiteral("4,2");
    aktion("Optimieren")->trigger();
    // With "4,2" typed and all stock lengths unticked, the plan uses a 4200 mm bar.
    EXPECT_EQ(stangen(), QList<double>{4200});
}

// The options dialog the run shows opens the master-data editor on the
// row's material.
TEST_F(Optimieren, MaterialStammdatenOfTheRunsOptionsDialogOpensTheEditor)
{
    zeile(1, "2", "2,5", "KVH0612");
    Globals().AuftragsDatei = dir.filePath("Auftrag.KVH");
    // No hook, so the real TOptForm runs modally inside the command.
    form->OptionenDialog = nullptr;
    QStringList geoeffnet;
    // Records table and key of each opening; returning 0 closes the editor at once.
    StammdatenForm().Zeigen = [&](TStammdatenForm& f) {
        geoeffnet << f.Tabelle()->TableName() + QLatin1Char(':')
                         + f.Tabelle()->FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString();
        return 0;
    };
    bool gezeigt = false;
    // Waits for the dialog the run shows, works its popup and closes it.
    std::function<void()> bedienen = [&] {
        auto* dialog = qobject_cast<TOptForm*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, form.get(), bedienen);
            return;
        }
        gezeigt = true;
        const TMyGridModel& m = dialog->UebermassGrid->Model();
        // First row's material cell becomes current, so the popup refers to that material.
        dialog->UebermassGrid->setCurrentIndex(m.index(0, m.DisplayColOf(ueMaterial) - 1));
        // PopupVorbereiten decides which items the popup shows for the current cell.
        dialog->PopupVorbereiten();
        EXPECT_TRUE(dialog->MaterialStammdatenItem->isVisible());
        dialog->MaterialStammdatenItem->trigger();
        // A material typed into a new row is created and opened as well.
        TMyGridModel& g = dialog->UebermassGrid->Model();
        g.SetRows(2);
        g.SetCellText(ueMaterial, 2, QStringLiteral("NEU0816"));
        dialog->UebermassGrid->setCurrentIndex(g.index(g.DisplayRowOf(2) - 1, g.DisplayColOf(ueMaterial) - 1));
        dialog->PopupVorbereiten();
        EXPECT_TRUE(dialog->MaterialNeuItem->isVisible());
        dialog->MaterialNeuItem->trigger();
        // OK lets the run go on with the dialog's options.
        dialog->OKButton->click();
    };
    // Queued before the trigger, because trigger() does not return until the dialog closes.
    QTimer::singleShot(0, form.get(), bedienen);
    aktion("Optimieren")->trigger();
    // Reset, since StammdatenForm() outlives this test and the lambda refers to its locals.
    StammdatenForm().Zeigen = nullptr;
    EXPECT_TRUE(gezeigt);
    // The existing row's material first, then the new one, both in table KVHBSH.
    EXPECT_EQ(geoeffnet, (QStringList{QStringLiteral("KVHBSH:KVH0612"), QStringLiteral("KVHBSH:NEU0816")}));
    EXPECT_FALSE(Globals().OptimierungsErgebnisse.empty());
}

// A run that failed after its reversal put "Bestand gebucht" back, and the
// next edit reversed a second time.
TEST_F(Optimieren, ARunThatFailsAfterItsReversalLeavesTheOrderUnposted)
{
    const QStringList vorher = gebuchterAuftrag();
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    form->OptimierenVorbereiten = [](TOptimierenHooks& h) {
        // The run fails at its first progress display, which comes after the reversal question.
        h.ProgressZeigen = [](const QString&) {
            throw EDatabaseError(QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen."));
        };
    };
    // OK accepts the reversal.
    ui->pushButton(mrOk);
    aktion("Optimieren")->trigger();
    EXPECT_EQ(texte(), (QStringList{QStringLiteral("Soll der Lagerbestand zurückgebucht werden"),
                                    QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen.")}));
    // The reversal took effect: the stock is back and the order is not posted, while the old plans
    // stay.
    EXPECT_EQ(bestand(), vorher);
    EXPECT_FALSE(form->BestandGebucht()->Checked());
    EXPECT_FALSE(form->Auftrag().BestandGebucht);
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);

    // The next edit has nothing to reverse.
    ui->clear();
    zeile(1, "3", "2,5", "KVH0612");
    // No question, because the order is no longer posted.
    EXPECT_EQ(texte(), QStringList());
    EXPECT_EQ(bestand(), vorher);
}

// An edit typed into a posted order whose reversal is accepted saved the
// new rows with the old plans: reopened, the order showed "Optimiert" and
// counted pieces that were not there.
TEST_F(Optimieren, AnEditTypedIntoAPostedOrderIsSavedWithoutTheOldPlans)
{
    const QStringList vorher = gebuchterAuftrag();
    TMyGrid* grid = form->QuorvaGrid();
    form->show();
    // Keys reach the focused widget only in the active window.
    QApplication::setActiveWindow(form.get());
    form->PageControl()->setCurrentIndex(0);
    grid->setFocus();
    grid->SetCurrentDataCell(spMenge, 1);
    // OK answers the reversal question that the edit raises.
    ui->pushButton(mrOk);
    QTest::keyClick(QApplication::focusWidget(), '5');
    // "5" opens the quantity's cell editor; Tab commits it, which starts the reversal.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Lets the work queued after the edit finish.
    QCoreApplication::processEvents();
    EXPECT_EQ(texte(), QStringList{QStringLiteral("Soll der Lagerbestand zurückgebucht werden")});
    EXPECT_EQ(bestand(), vorher);
    EXPECT_FALSE(form->BestandGebucht()->Checked());
    EXPECT_FALSE(form->StatusOptimiert()->Checked());
    const QString menge = grid->GetCellText(spMenge, 1);
    EXPECT_EQ(menge, QStringLiteral("5"));
    TAuftragInhalt datei;
    // The order file is read back and parsed as the program does; it holds the new quantity, no
    // plans and no posted flag.
    AuftragInhaltAusText(fromWin1252(testutil::readBytes(dir.filePath("Gebucht.KVH"))), datei, false);
    ASSERT_EQ(datei.Zeilen.size(), 1u);
    EXPECT_EQ(datei.Zeilen.front()[0], menge);
    EXPECT_TRUE(datei.Plaene.empty());
    EXPECT_FALSE(datei.BestandGebucht);
}

// "Daten zum Auftrag hinzufügen" into a posted order dropped its plans and
// renamed it before the reversal was asked, which then failed for want of
// plans. Asked first, declined, the order stays as it was; accepted, the
// reversal runs on it as it was.
TEST_F(Optimieren, AnImportIntoAPostedOrderAsksForTheReversalFirst)
{
    const QStringList vorher = gebuchterAuftrag();
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    const QString name = Globals().AuftragsDatei;
    const QString web = dir.filePath("Nachtrag.WEB");
    // One piece line, four pieces of 1.5 m KVH0612, and a remark.
    ASSERT_TRUE(testutil::writeBytes(web, "Anzahl_1=4\r\nLaenge_1=1.5\r\nMaterial_1=KVH0612\r\nHinweis=Nachtrag\r\n"));
    // The dialog as the user fills it, then the answer to the reversal.
    int antwort = mrCancel;
    // Queues the file answer, runs the file choice and sets "add to order". It then drops the file
    // request, so texte() shows only what follows, and queues the answer to the reversal question.
    form->ImportForm()->Zeigen = [&](TImportForm& f) {
        DialogResult r;
        r.button = mrOk;
        r.value = web;
        r.filterIndex = itWEB;
        ui->push(r);
        f.DateiWaehlen();
        f.findChild<QRadioButton*>(QStringLiteral("AuftragHinzufuegen"))->setChecked(true);
        ui->clear();
        ui->pushButton(antwort);
        return int(mrOk);
    };
    // The type is the one last used: no settings file is written.
    Einstellungen().SetText(QStringLiteral("ImportFilterIndex"), QString::number(itWEB));
    aktion("Import")->trigger();
    // Declined: first the question, then the refusal.
    EXPECT_EQ(texte(), (QStringList{QStringLiteral("Soll der Lagerbestand zurückgebucht werden"),
                                    QStringLiteral("Der Bestand dieses Auftrags ist gebucht. Der Auftrag bleibt, wie er "
                                                   "war: ändern lässt er sich erst, wenn der Bestand zurückgebucht ist.")}))
        << texte().join(QLatin1Char('\n')).toStdString();
    // Nothing of the import arrived, and the stock stays posted.
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(form->QuorvaGrid()->GetCellText(spMenge, 1), QStringLiteral("2"));
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    EXPECT_EQ(Globals().AuftragsDatei, name);
    EXPECT_EQ(form->Hinweis()->text(), QString());
    EXPECT_TRUE(form->BestandGebucht()->Checked());
    EXPECT_NE(bestand(), vorher);

    // Accepted this time.
    antwort = mrOk;
    aktion("Import")->trigger();
    EXPECT_EQ(texte(), QStringList{QStringLiteral("Soll der Lagerbestand zurückgebucht werden")});
    EXPECT_EQ(bestand(), vorher);
    EXPECT_FALSE(form->BestandGebucht()->Checked());
    // The imported line is appended as row 2.
    EXPECT_EQ(form->QuorvaGrid()->GetCellText(spMenge, 2), QStringLiteral("4"));
    EXPECT_EQ(form->Hinweis()->text(), QStringLiteral("Nachtrag"));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    TAuftragInhalt alt;
    // The file under the old name holds the order as reversed before the import: its plans, its
    // one row and no posted flag.
    AuftragInhaltAusText(fromWin1252(testutil::readBytes(name)), alt, false);
    EXPECT_EQ(alt.Plaene.size(), plaene.size());
    EXPECT_EQ(alt.Zeilen.size(), 1u);
    EXPECT_FALSE(alt.BestandGebucht);
}
