// Plans name order rows by the number the user sees: in the window, in the
// cut list, on the labels and in the saved file, whatever edits came before
// or after the optimization.
#include "app/ui/DemoFenster.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Auftragsgrid.h"
#include "app/ui/LaengenEingabeForm.h"
#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

using namespace platform;

namespace {

// One order row as the four texts typed into the grid, with lengths in metres written with a
// decimal comma.
struct Zeile {
    const char* menge;
    const char* laenge;
    const char* material;
    const char* bemerkung;
};

// Lengths differ by far more than any oversize: a length names its row.
const Zeile kAuftrag[] = {
    {"2", "2,5", "KVH0612", "Pfette"},
    {"1", "3", "LÄRCHE1212", "Träger"},
    {"3", "4", "KVH0612", "Sparren"},
    {"1", "1,2", "KVH0612", "Riegel"},
};

// Fixture whose cases start from the four rows of kAuftrag, edit them through the main form, run
// the optimization through the window's action and compare plans, cut list and labels with the
// grid, which the plans name by 1-based display row.
class PlanZeilen : public DemoFenster {
protected:
    void SetUp() override
    {
        DemoFenster::SetUp();
        // Stops when the base SetUp failed fatally, since everything below uses its form.
        if (HasFatalFailure())
            return;
        // Answers the length entry form with 1 without showing it, so a run needs no user.
        form->LaengenEingabeForm()->Zeigen = [](TLaengenEingabeForm&) { return 1; };
        // Clears the stored material length limit, reordering and leftover use before each run, so
        // the plans come from the typed rows alone; returning true lets the run go on.
        form->OptionenDialog = [](TAuftragDokument& a) {
            a.Opt.MaxMaterialLaenge.clear();
            a.Opt.Nachbestellen = 0;
            a.Opt.ResteVerwenden = false;
            return true;
        };
        // Labels one across and eight down, sorted by setting 1, with a text holding only the <E>
        // placeholder.
        TEtikettFormat f;
        f.ET_horizontal = QStringLiteral("1");
        f.ET_vertikal = QStringLiteral("8");
        f.Etiketten_sortierung = 1;
        f.Etiketten_text = "{\\rtf1\\ansi\\f0 <E>\\par}";
        Etikettenformat() = f;
    }

    TMyGridModel& grid() { return form->QuorvaGrid()->Model(); }
    // Types a row as an edit does: displayRow is 1-based and DisplayColOf gives a 1-based display
    // column, hence both minus 1. A failed ASSERT leaves only this helper, not the test.
    void tippen(int displayRow, const Zeile& z)
    {
        TMyGridModel& m = grid();
        // Grows the grid when needed and never shrinks it.
        if (m.Rows() < displayRow)
            m.SetRows(displayRow);
        const std::pair<int, const char*> zellen[] = {
            {spMenge, z.menge}, {spLaenge, z.laenge}, {spMaterial, z.material}, {spBemerkung, z.bemerkung}};
        for (const auto& [spalte, text] : zellen)
            ASSERT_TRUE(m.setData(m.index(displayRow - 1, m.DisplayColOf(spalte) - 1), QString::fromUtf8(text),
                                  Qt::EditRole));
    }
    void neuerAuftrag()
    {
        // Cleared first, so AuftragNeu meets an unchanged order.
        Globals().Geaendert = false;
        form->Auftrag().AuftragNeu();
        // Empties the grid before typing, so each case starts with exactly rows 1 to 4.
        grid().SetRows(0);
        for (int r = 1; r <= int(std::size(kAuftrag)); ++r)
            tippen(r, kAuftrag[r - 1]);
        // The later save and reopen use this file inside the test folder.
        Globals().AuftragsDatei = dir.filePath("Auftrag.KVH");
    }
    void optimieren()
    {
        // Cleared so the failure message counts only the requests made during this run.
        ui->clear();
        form->findChild<QAction*>(QStringLiteral("Optimieren"))->trigger();
        ASSERT_FALSE(Globals().OptimierungsErgebnisse.empty()) << ui->requests().size();
    }

    // Every piece of every plan names the row that shows its length and
    // material, in the plans, in the cut list and on the labels.
    void pruefen(const std::string& wo)
    {
        SCOPED_TRACE(wo);
        const TMyGridModel& g = grid();
        // A copy of the results, taken before the labels below are generated.
        const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
        // Plans give lengths in mm and the grid in m, hence the factor 1000. The 100 mm tolerance
        // is far below the smallest gap between typed lengths, 0.8 m against 1.2 m being 400 mm: a
        // 4000 mm piece fits row "4" only, the next length, 3 m, being 1000 mm off.
        const auto passt = [&](int position, double mm, const QString& material) {
            const TAuftragZeile z = AuftragZeileAnPosition(g, position);
            EXPECT_LT(std::fabs(z.Laenge * 1000 - mm), 100) << "row " << position << " shows " << z.Laenge;
            EXPECT_EQ(z.Material, material) << "row " << position;
        };
        int teile = 0;
        for (size_t i = 0; i < plaene.size(); ++i) {
            const TOptimierungsErgebnis& p = plaene[i];
            for (const TOptimiertesTeil& t : p.Teile) {
                // Pieces with Zeile 0 name no row; they are neither checked nor counted.
                if (t.Zeile == 0)
                    continue;
                ++teile;
                passt(t.Zeile, t.Laenge, p.Daten.Material);
            }
            // Cut list: "[3]2*4.000,0  [R]850,0"
            static const QRegularExpression eintrag(QStringLiteral("\\[(\\d+)\\](?:\\d+\\*)?([0-9.,]+)"));
            // The pattern takes the row number in brackets, skips an optional count such as "2*"
            // and reads the length with dots and commas through StrToFloatTolerant: "[3]2*4.000,0"
            // gives row 3 and 4000 mm, while "[R]850,0" does not match because R is no digit.
            const QString liste = ZuschnitteText(int(i));
            int gefunden = 0;
            for (const QRegularExpressionMatch& m : eintrag.globalMatch(liste)) {
                passt(m.captured(1).toInt(), StrToFloatTolerant(m.captured(2)), p.Daten.Material);
                ++gefunden;
            }
            // Each plan's list must name at least one row, so a list without row numbers fails.
            EXPECT_GT(gefunden, 0) << liste.toStdString();
        }
        // Keeps an empty set of plans from passing unchecked.
        EXPECT_GT(teile, 0);

        // Labels of the pieces: number, length and remark of their row.
        EtikettenErzeugen(0);
        const TEtikettenBogen& bogen = Etikettenbogen();
        int etiketten = 0;
        TEtikett e;
        // Column 1 of each label table row holds a label; only labels of Art 'A' are piece labels,
        // and only those are checked.
        for (int r = 1; r <= bogen.EtikettenTabelle.Rows(); ++r) {
            if (!bogen.Etikett(r, 1, e) || e.Art != u'A')
                continue;
            ++etiketten;
            const TAuftragZeile z = AuftragZeileAnPosition(g, e.Index);
            // Placeholder "0" must show the row number, "2" the row's length in m and "4" its
            // remark.
            EXPECT_EQ(PlatzhalterWert(QStringLiteral("0"), e), QString::number(e.Index));
            EXPECT_LT(std::fabs(StrToFloatTolerant(PlatzhalterWert(QStringLiteral("2"), e)) - z.Laenge), 1e-6);
            EXPECT_EQ(PlatzhalterWert(QStringLiteral("4"), e), z.Bemerkung);
            const QStringList schnitt = EtikettSchnittlisteZeilen(e);
            // Each piece label carries exactly one cut-list line, which ends in its row number in
            // brackets.
            ASSERT_EQ(schnitt.size(), 1);
            EXPECT_TRUE(schnitt[0].endsWith(QStringLiteral(" [%1]").arg(e.Index))) << schnitt[0].toStdString();
        }
        // A plan is cut Anzahl times, so each of its row pieces yields Anzahl labels: a plan with
        // two such pieces and Anzahl 3 needs six.
        int stuecke = 0;
        for (const TOptimierungsErgebnis& p : plaene)
            for (const TOptimiertesTeil& t : p.Teile)
                stuecke += t.Zeile != 0 ? p.Anzahl : 0;
        EXPECT_EQ(etiketten, stuecke);
        // Each piece's label shows the length of the piece.
        std::vector<double> laengen;
        // Piece lengths in the order plan, repetition, piece, which is the order the labels must
        // follow; the loop below pairs the n-th piece label with the n-th length.
        for (const TOptimierungsErgebnis& p : plaene)
            for (int s = 0; s < p.Anzahl; ++s)
                for (const TOptimiertesTeil& t : p.Teile)
                    if (t.Zeile != 0)
                        laengen.push_back(t.Laenge);
        size_t n = 0;
        // Stops at the last collected length, so further label rows are not compared.
        for (int r = 1; r <= bogen.EtikettenTabelle.Rows() && n < laengen.size(); ++r)
            if (bogen.Etikett(r, 1, e) && e.Art == u'A') {
                EXPECT_LT(std::fabs(StrToFloatTolerant(PlatzhalterWert(QStringLiteral("2"), e)) * 1000 - laengen[n++]),
                          100);
            }
    }

};

using Schritt = std::function<void(TMainForm&)>;

// Returns a step that inserts a row at a 1-based display position and fills it by data row;
// EndCellEdit on the length ends the edit as typing would. The row texts are captured by value, so
// the step can run later.
Schritt einfuegen(int position, Zeile z)
{
    return [=](TMainForm& f) {
        f.QuorvaGrid()->Model().InsertRowAt(position);
        TMyGridModel& m = f.QuorvaGrid()->Model();
        const int row = m.DataRowOf(position);
        m.SetCellText(spMenge, row, QString::fromUtf8(z.menge));
        m.SetCellText(spLaenge, row, QString::fromUtf8(z.laenge));
        m.SetCellText(spMaterial, row, QString::fromUtf8(z.material));
        m.SetCellText(spBemerkung, row, QString::fromUtf8(z.bemerkung));
        m.EndCellEdit(spLaenge, row);
    };
}

// Makes column 1 of the row shown at position current, then duplicates that row through the form.
Schritt duplizieren(int position)
{
    return [=](TMainForm& f) {
        f.QuorvaGrid()->setCurrentIndex(f.QuorvaGrid()->Model().cellIndex(1, f.QuorvaGrid()->Model().DataRowOf(position)));
        f.ZeileDuplizieren(true);
    };
}

// Copies the rows shown at the given positions as text to the system clipboard, makes the target
// row current and pastes there.
Schritt kopierenNach(QList<int> positionen, int ziel)
{
    return [=](TMainForm& f) {
        TMyGridModel& m = f.QuorvaGrid()->Model();
        QGuiApplication::clipboard()->setText(ZeilenKopierenText(m, positionen));
        f.QuorvaGrid()->setCurrentIndex(m.cellIndex(1, m.DataRowOf(ziel)));
        f.ZeilenEinfuegen();
    };
}

Schritt loeschen(int position)
{
    return [=](TMainForm& f) { f.QuorvaGrid()->Model().DeleteDisplayRow(position); };
}

// Moves the data row shown at von to display position nach directly in the model, then tells the
// form the order changed.
Schritt verschieben(int von, int nach)
{
    return [=](TMainForm& f) {
        TMyGridModel& m = f.QuorvaGrid()->Model();
        m.MoveRowToDisplay(m.DataRowOf(von), nach);
        f.AuftragGeaendert();
    };
}

Schritt rueckgaengig()
{
    return [](TMainForm& f) { f.UndoExecute(); };
}

Schritt zusammenfassen()
{
    return [](TMainForm& f) { f.GleicheTeileZusammenfassen(); };
}

} // namespace

// Each case: a fresh order, the steps before, a run and a check; with later steps, those steps, a
// check of any plans left, a second run and a check; last a save, reopen and check.
TEST_F(PlanZeilen, EveryPieceNamesTheRowShowingItsLengthAndMaterial)
{
    // A fifth row whose 0.8 m stays 400 mm from the nearest typed length, 1.2 m.
    const Zeile kopfband{"4", "0,8", "KVH0612", "Kopfband"};
    struct Fall {
        const char* name;
        std::vector<Schritt> vorher;   // before the first optimization
        std::vector<Schritt> nachher;  // after it, then optimized again
    };
    const Fall faelle[] = {
        {"duplicate the first row", {duplizieren(1)}, {}},
        {"insert at the top", {einfuegen(1, kopfband)}, {}},
        {"paste two rows at the top", {kopierenNach({3, 4}, 1)}, {}},
        {"delete, then move the last row up", {loeschen(2), verschieben(3, 1)}, {}},
        {"duplicate, insert, undo", {duplizieren(1), einfuegen(2, kopfband), rueckgaengig()}, {}},
        {"duplicate and merge", {duplizieren(3), zusammenfassen()}, {}},
        {"edits after the run", {}, {duplizieren(2), einfuegen(1, kopfband), verschieben(5, 2)}},
        {"undo after the run", {duplizieren(1)}, {einfuegen(3, kopfband), rueckgaengig()}},
        {"paste and delete after the run", {verschieben(4, 1)}, {kopierenNach({1, 2}, 2), loeschen(5)}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Resets grid and order, so no case sees rows of the one before.
        neuerAuftrag();
        for (const Schritt& s : fall.vorher)
            s(*form);
        optimieren();
        pruefen("after the run");
        if (!fall.nachher.empty()) {
            for (const Schritt& s : fall.nachher)
                s(*form);
            // Edits drop the plans; an undo may bring back consistent ones.
            if (!Globals().OptimierungsErgebnisse.empty())
                pruefen("after the edits");
            // Plans dropped by the edits come back from this run.
            optimieren();
            pruefen("after the second run");
        }

        // Saved and opened again: the file numbers rows as the window does.
        ASSERT_TRUE(form->Auftrag().AuftragSpeichern(Globals().AuftragsDatei));
        // Row count before reopening; the reopened grid may show at most one row fewer.
        const int zeilen = grid().Rows();
        form->Auftrag().AuftragOeffnen(Globals().AuftragsDatei);
        // The reopened file must bring its plans back for the check below.
        ASSERT_FALSE(Globals().OptimierungsErgebnisse.empty());
        EXPECT_GE(grid().Rows(), zeilen - 1);
        pruefen("after save and reopen");
    }
}
