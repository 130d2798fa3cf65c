/*
 * Checks the material picker dialog and the main window's command for swapping materials. Picker
 * fills a SQLite test database with five KVHBSH rows and gives TAuswahlForm that connection
 * through its Verbindung callback. Each test replaces Zeigen, which then runs in place of the
 * modal dialog. Inside it the test clicks through the lists and returns the dialog result.
 * Tauschen starts a full main window through TProgramm, with a temporary home folder set by a
 * command-line parameter. Both fixtures record dialogs with a ScriptedInteraction and check at the
 * end that none appeared.
 */
#include "app/ui/AuswahlForm.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "app/ui/MainUnit.h"
#include "app/ui/TauschenForm.h"
#include "platform/Interaction.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Picker : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner());
        conn = db->verbinden();
        // Width and height are written as text and converted to numbers before the insert.
        const char* zeilen[][6] = {
            {"KVH0612", "KVH", "Fichte", "NSi", "6", "12"}, {"KVH0614", "KVH", "Fichte", "NSi", "6", "14"},
            {"KVH0812", "KVH", "Fichte", "NSi", "8", "12"}, {"KVH0816", "KVH", "Fichte", "NSi", "8", "16"},
            {"BSH1224", "BSH", "Fichte", "GL24", "12", "24"},
        };
        for (const auto& z : zeilen)
            conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHMaterial\", "
                                            "\"KVHQualitaet\", \"KVHBreite\", \"KVHHoehe\") VALUES (?,?,?,?,?,?)"),
                             {z[0], z[1], z[2], z[3], QString::fromLatin1(z[4]).toDouble(),
                              QString::fromLatin1(z[5]).toDouble()});
        form = std::make_unique<TAuswahlForm>();
        form->Verbindung = [this]() -> TZConnection& { return *conn; };
    }
    void TearDown() override
    {
        form.reset();
        // Clears the lookup connection before the connection it points to is destroyed on the next
        // line.
        SetLookupConnection(nullptr);
        conn.reset();
        db.reset();
        setInteraction(nullptr);
    }
    // Returns the first-column texts of one list level. The tests use level 0 for groups, 3 for
    // widths, 4 for heights and 5 for search terms.
    QStringList texte(int stufe) const
    {
        QStringList l;
        const QTableWidget* t = form->Liste(stufe);
        for (int r = 0; r < t->rowCount(); ++r)
            l << t->item(r, 0)->text();
        return l;
    }

    ScriptedInteraction* ui = nullptr;
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
    std::unique_ptr<TAuswahlForm> form;
};

// Choosing KVH shows widths 6 and 8, and only the terms of the first width (KVH0612). Choosing
// width 8 offers heights 12 and 16, and the search edit follows the current term. Row 1 of the
// heights is 16, so the accepted result is KVH0816.
TEST_F(Picker, GroupThenWidthLeavesOnlyMatchingSearchTerms)
{
    QString gewaehlt;
    form->Zeigen = [&](TAuswahlForm& f) {
        EXPECT_EQ(texte(0), (QStringList{"BSH", "KVH"}));
        f.Liste(0)->setCurrentCell(1, 0);   // KVH, as a click does
        EXPECT_EQ(texte(5), (QStringList{"KVH0612"}));
        EXPECT_EQ(texte(3), (QStringList{"6", "8"}));
        f.Liste(3)->setCurrentCell(1, 0);   // width 8
        EXPECT_EQ(texte(4), (QStringList{"12", "16"}));
        EXPECT_EQ(texte(5), (QStringList{"KVH0812"}));
        EXPECT_EQ(f.Suchbegriff()->text(), QStringLiteral("KVH0812"));
        f.Liste(4)->setCurrentCell(1, 0);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(form->MaterialAuswaehlen(gewaehlt));
    EXPECT_EQ(gewaehlt, QStringLiteral("KVH0816"));
    EXPECT_TRUE(ui->requests().isEmpty());
}

// The dialog opens on the given term regardless of case: kvh0614 selects the KVH group (row 1) and
// shows KVH0614. A typed term takes effect only through SuchbegriffExit. When accepted, the edit
// text is returned as typed, even if unknown. When rejected, the call returns false and leaves the
// argument unchanged.
TEST_F(Picker, OpensOnTheTermAndFollowsATypedOne)
{
    QString begriff = QStringLiteral("kvh0614");
    form->Zeigen = [&](TAuswahlForm& f) {
        EXPECT_EQ(f.Liste(0)->currentRow(), 1);
        EXPECT_EQ(f.Suchbegriff()->text(), QStringLiteral("KVH0614"));
        // A typed term: leaving the edit positions the lists on it.
        f.Suchbegriff()->setText(QStringLiteral("BSH1224"));
        f.SuchbegriffExit();
        EXPECT_EQ(f.Liste(0)->currentRow(), 0);
        EXPECT_EQ(texte(5), (QStringList{"BSH1224"}));
        // An unknown term moves nothing and keeps the text.
        f.Suchbegriff()->setText(QStringLiteral("gibt's nicht"));
        f.SuchbegriffExit();
        EXPECT_EQ(f.Liste(0)->currentRow(), 0);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(form->MaterialAuswaehlen(begriff));
    EXPECT_EQ(begriff, QStringLiteral("gibt's nicht"));
    EXPECT_TRUE(ui->requests().isEmpty());

    form->Zeigen = [](TAuswahlForm&) { return int(QDialog::Rejected); };
    QString bleibt = QStringLiteral("KVH0612");
    EXPECT_FALSE(form->MaterialAuswaehlen(bleibt));
    EXPECT_EQ(bleibt, QStringLiteral("KVH0612"));
}

// The main window's swap command on an order of 50 rows.
class Tauschen : public ::testing::Test {
protected:
    // The form fills hooks first, and three of them are then replaced with stubs that report
    // success or, for the automatic run, false. ProgrammStart must succeed. ui->clear() drops any
    // dialogs from start-up, so tests count only their own.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        SetCmdLineParams({"/HOME=" + dir.path()});
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        form->StartHooksSetzen(hooks);
        hooks.StammdatenOeffnen = [] { return true; };
        hooks.EinstellungenSchreiben = [] { return true; };
        hooks.AutomatischerAblauf = [](const QString&, const QStringList&) { return false; };
        programm = std::make_unique<TProgramm>(form->Auftrag(), hooks);
        form->SetProgramm(programm.get());
        ASSERT_TRUE(programm->ProgrammStart());
        ui->clear();
    }
    // The form is destroyed before the program it was given as a raw pointer. The working
    // directory, command line and globals are then reset for the next test.
    void TearDown() override
    {
        form.reset();
        programm.reset();
        QDir::setCurrent(oldCwd);
        SetCmdLineParams({});
        setInteraction(nullptr);
        ResetGlobals();
    }
    // Reads the material column of the main grid; data rows start at 1.
    QStringList materialien() const
    {
        QStringList l;
        const TMyGridModel& m = form->QuorvaGrid()->Model();
        for (int r = 1; r <= m.Rows(); ++r)
            l << m.GetCellText(spMaterial, r);
        return l;
    }

    QTemporaryDir dir;
    QString oldCwd;
    ScriptedInteraction* ui = nullptr;
    TStartHooks hooks;
    std::unique_ptr<TProgramm> programm;
    std::unique_ptr<TMainForm> form;
};

// 50 rows cycle through three materials, and a snapshot marks the undo state beforehand. The swap
// dialog lists each material once, in the order it first appears. Row 1 is edited directly, row 2
// goes through the picker stub (BSH1428), and row 3 is left alone. All 50 rows change in one undo
// step, and one undo brings every row back.
TEST_F(Tauschen, TwoMaterialsIn50RowsAreOneUndoStep)
{
    TMyGridModel& m = form->QuorvaGrid()->Model();
    const QStringList sorten{"KVH0612", "BSH1224", "KVH0814"};
    m.SetRows(50);
    for (int r = 1; r <= 50; ++r) {
        m.SetCellText(spMenge, r, QStringLiteral("2"));
        m.SetCellText(spLaenge, r, QStringLiteral("3,5"));
        m.SetCellText(spMaterial, r, sorten.at((r - 1) % 3));
    }
    form->Auftrag().Undo().Snapshot();
    const QStringList vorher = materialien();
    const int stand = form->Auftrag().Undo().currentIndex();
    Globals().Geaendert = false;

    QStringList links;
    form->TauschenForm()->MaterialWaehlen = [](QString& s) {
        s = QStringLiteral("BSH1428");
        return true;
    };
    form->TauschenForm()->Zeigen = [&](TTauschenForm& f) {
        TMyGridModel& g = f.Grid()->Model();
        for (int r = 1; r <= g.Rows(); ++r)
            links << g.GetCellText(1, r);
        g.SetCellText(2, 1, QStringLiteral("KVH0816"));   // KVH0612
        // The cell button of the second row asks the picker.
        QString text = g.GetCellText(2, 2);
        EXPECT_TRUE(f.Grid()->OnButtonClick(f.Grid(), 2, 2, text));
        g.SetCellText(2, 2, text);                        // BSH1224
        return int(QDialog::Accepted);
    };
    // Triggered through the named QAction, the same way a menu click would start it.
    form->findChild<QAction*>(QStringLiteral("MaterialTauschen"))->trigger();

    EXPECT_EQ(links, sorten);
    const QStringList nachher = materialien();
    for (int r = 0; r < 50; ++r) {
        const QString erwartet = r % 3 == 0 ? QStringLiteral("KVH0816")
                               : r % 3 == 1 ? QStringLiteral("BSH1428")
                                            : QStringLiteral("KVH0814");
        ASSERT_EQ(nachher.at(r), erwartet) << r;
    }
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), stand + 1);
    form->UndoAction()->trigger();
    EXPECT_EQ(materialien(), vorher);
    EXPECT_TRUE(ui->requests().isEmpty());

    // Cancel changes nothing.
    form->TauschenForm()->Zeigen = [](TTauschenForm& f) {
        f.Grid()->Model().SetCellText(2, 1, QStringLiteral("X"));
        return int(QDialog::Rejected);
    };
    Globals().Geaendert = false;
    form->MaterialTauschenExecute();
    EXPECT_EQ(materialien(), vorher);
    EXPECT_FALSE(Globals().Geaendert);
}

TEST_F(Tauschen, AMacroThatBeginsWithItsOwnKeyExpandsOnce)
{
    // "k" expands to "kvh0612": put in whole, it is not read as typed keys
    // that would find the macro "k" again.
    TMyGridModel& makros = Einstellungen().Grid(QStringLiteral("MakroMaterial"));
    ASSERT_GE(makros.Rows(), 1);
    makros.SetCellText(1, makros.DataRowOf(1), QStringLiteral("k"));
    makros.SetCellText(2, makros.DataRowOf(1), QStringLiteral("kvh0612"));
    TTauschenForm* f = form->TauschenForm();
    TMyGridModel& g = f->Grid()->Model();
    g.SetRows(1);
    g.SetCellText(1, 1, QStringLiteral("A"));
    f->Grid()->SetCurrentDataCell(2, 1);
    EXPECT_TRUE(f->ZeichenGetippt(QLatin1Char('k')));
    EXPECT_EQ(g.GetCellText(2, 1), QStringLiteral("kvh0612"));
    // 'x' is not a macro, so the keystroke is not handled and the expanded text stays unchanged.
    EXPECT_FALSE(f->ZeichenGetippt(QLatin1Char('x')));
    EXPECT_EQ(g.GetCellText(2, 1), QStringLiteral("kvh0612"));
}

} // namespace
