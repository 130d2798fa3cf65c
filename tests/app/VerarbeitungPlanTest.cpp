/*
 * Tests the cutting-plan and volume functions of the order document with GoogleTest, in three
 * groups: figures that need no database, the drawing of one plan bar into a QImage together with
 * the labels it reports, and figures that read the material table on SQLite and PostgreSQL.
 * PlanBasis installs a scripted interaction and a fresh order document in the globals, records
 * every total the document shows, and restores the settings grid, interaction and globals
 * afterwards. PlanZeichnung adds a fixed font and image helpers, and PlanDatenbank adds a test
 * database holding four materials. plan() appends to Globals().OptimierungsErgebnisse, so a plan's
 * index is the order of its plan() call within the test.
 */
#include "app/VerarbeitungPlan.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/MyGridModel.h"
#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Auftragsgrid.h"
#include "app/MaterialTauschen.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

// A colour given as $BBGGRR.
QColor bgr(unsigned v)
{
    // The lowest byte becomes red, the middle byte green and the highest byte blue. For example,
    // 0x0080FF gives red 255, green 128 and blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The fields are filled in the order row, remnant id, length. The tests use row 0 for pieces
// outside the order. A nonzero remnant id such as 7 makes the label read "R007".
TOptimiertesTeil teil(int zeile, double laenge, int restId = 0)
{
    return TOptimiertesTeil{zeile, restId, laenge};
}

// Each test gets its own order document and its own interaction, and leaves the settings grid with
// the row count it found.
class PlanBasis : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setInteraction hands back the interaction it replaces. That interaction is kept so
        // TearDown can put it back.
        m_alteInteraktion = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        // A fresh document per test keeps grid rows and callbacks from leaking between tests.
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        // The row count is taken before any stil() call appends a row, so TearDown can cut the
        // grid back to exactly this size.
        m_sonstigeZeilen = sonstiges().Rows();
        // Every total the document shows is appended here. This lets tests check both how often a
        // total was shown and with which text.
        Globals().Auftrag->OnGesamtAnzeigen = [this](const QString& text) { m_anzeigen << text; };
    }
    void TearDown() override
    {
        // Shrinking the grid drops the row stil() appended, so a display style never carries into
        // the next test.
        sonstiges().SetRows(m_sonstigeZeilen);
        platform::setInteraction(std::move(m_alteInteraktion));
        ResetGlobals();
    }
    static TMyGridModel& sonstiges() { return Einstellungen().Grid(QStringLiteral("SonstigesGrid")); }
    // Writes the display style into the single row just past the saved count. Repeated calls reuse
    // that row, so the last call wins. The assertion stops the test if the key already has a value
    // while the grid has not grown, that is, if the value comes from rows the fixture did not add.
    void stil(int s)
    {
        ASSERT_TRUE(Einstellungen().SonstigesText(QStringLiteral("Schnittplan-Darstellung")).isEmpty()
                    || sonstiges().Rows() > m_sonstigeZeilen);
        const int r = m_sonstigeZeilen + 1;
        sonstiges().SetRows(r);
        sonstiges().SetCellText(SonstigesSpalte::Key, r, QStringLiteral("Schnittplan-Darstellung"));
        sonstiges().SetCellText(SonstigesSpalte::Daten, r, QString::number(s));
    }
    static TMyGridModel& grid() { return Globals().Auftrag->Grid(); }
    // Rows are 1-based. The grid only grows, so filling row 2 before row 1 leaves two rows.
    static void zeile(int r, const QString& menge, const QString& laenge, const QString& material,
                      const QString& bemerkung = {})
    {
        if (grid().Rows() < r)
            grid().SetRows(r);
        grid().SetCellText(spMenge, r, menge);
        grid().SetCellText(spLaenge, r, laenge);
        grid().SetCellText(spMaterial, r, material);
        grid().SetCellText(spBemerkung, r, bemerkung);
    }
    // Adds one plan with count 1 and material KVH0612. Only the leading trim and the kerf are set.
    // Trim and kerf default to 0, so in that case pieces start at 0 mm and follow each other
    // without gaps.
    static void plan(double stange, const TOptimierteTeile& teile, double anschnitt = 0, double kerf = 0)
    {
        TOptimierungsErgebnis e;
        e.Anzahl = 1;
        e.Daten.Material = QStringLiteral("KVH0612");
        e.Daten.Stangenlaenge = stange;
        e.Daten.Anschnitt1 = anschnitt;
        e.Daten.Schnittstaerke = kerf;
        e.Teile = teile;
        Globals().OptimierungsErgebnisse.push_back(e);
    }

    QStringList m_anzeigen;
    int m_sonstigeZeilen = 0;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
};

// ---------------------------------------------------------------------------
// Figures without a database.

using PlanZahlen = PlanBasis;

// Rows 1 to 6 get six colours, and the cycle repeats from 7, so row 7 matches row 1 and row 12
// matches row 6. Row 0 and negative rows get 0xC0C0C0.
TEST_F(PlanZahlen, TeilFarbeFollowsTheRowModuloSix)
{
    const struct {
        int zeile;
        unsigned farbe;
    } faelle[] = {
        {1, 0xC8FFC8}, {2, 0xC8FFFF}, {3, 0xFFC8C8}, {4, 0xFFC8FF}, {5, 0xFFFFC8}, {6, 0xC8C8FF},
        {7, 0xC8FFC8}, {12, 0xC8C8FF}, {0, 0xC0C0C0}, {-3, 0xC0C0C0},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(TeilFarbe(f.zeile), bgr(f.farbe)) << f.zeile;
}

// After a colon the name gives millimetres, so "60x120" is 0.06 × 0.12 = 0.0072 m². Without a
// colon, four digits give two centimetre sizes, so "1020" is 0.1 × 0.2 = 0.02 m². Anything else
// gives 0.
TEST_F(PlanZahlen, QuerschnittAusNameReadsMillimetresOrCentimetres)
{
    const struct {
        const char* name;
        double m2;
    } faelle[] = {
        {"BSH:60x120", 0.0072},
        {"BSH:60*120", 0.0072},
        {"BSH:60X120", 0},        // only the lower-case x separates
        {"A:100x200:x", 0.02},
        {"A:", 0},
        {"KVH0612", 0.0072},
        {"KVH 1020", 0.02},
        {"KVH612", 0},            // "H612" has three digits
        {"06-12", 0},
        {"612", 0},
        {"", 0},
    };
    for (const auto& f : faelle)
        EXPECT_NEAR(QuerschnittAusName(QString::fromUtf8(f.name)), f.m2, 1e-12) << f.name;
}

// Only pieces with a row above 0 count. Plan 0 uses 2350 + 1000 = 3350 mm of 6000, about 55.8 %,
// and the 500 mm remnant is left out. A stock length of 0 gives 0 % instead of a division, and
// indexes 3 and -1 lie outside the three plans.
TEST_F(PlanZahlen, UtilisationAndUsedLengthCountOnlyOrderPieces)
{
    plan(6000, {teil(1, 2350), teil(2, 1000), teil(0, 500, 7)});
    plan(0, {teil(1, 2350)});
    plan(4000, {teil(0, 3990)});
    EXPECT_DOUBLE_EQ(GenutzteLaenge(0), 3350);
    EXPECT_DOUBLE_EQ(Ausnutzung(0), 3350.0 / 6000 * 100);
    EXPECT_DOUBLE_EQ(GenutzteLaenge(1), 2350);
    EXPECT_DOUBLE_EQ(Ausnutzung(1), 0);
    EXPECT_DOUBLE_EQ(GenutzteLaenge(2), 0);
    EXPECT_DOUBLE_EQ(Ausnutzung(2), 0);
    EXPECT_DOUBLE_EQ(Ausnutzung(3), 0);
    EXPECT_DOUBLE_EQ(GenutzteLaenge(-1), 0);
}

// Row 1 asks for "2,340" m, which is 2340 mm, so a 2350 mm piece is 10 mm over. A leading remnant
// is skipped. In the second call the first order piece is from row 2: 1020 mm against 1 m gives
// 20. With no order piece the result is 0.
TEST_F(PlanZahlen, UebermassComparesTheFirstOrderPieceWithItsRow)
{
    zeile(1, "2", "2,340", "KVH0612");
    zeile(2, "1", "1", "KVH0612");
    EXPECT_DOUBLE_EQ(Uebermass({teil(0, 300), teil(1, 2350), teil(2, 1200)}), 10);
    EXPECT_DOUBLE_EQ(Uebermass({teil(2, 1020), teil(1, 2350)}), 20);
    EXPECT_DOUBLE_EQ(Uebermass({teil(0, 300, 4)}), 0);
    EXPECT_DOUBLE_EQ(Uebermass({}), 0);
}

// A leading number picks the column, and text after it is ignored. Column 1 is the quantity, 3 the
// material and 4 the remark. An empty spec, 0 or a non-number give the row number. -1 and the
// unknown column 99 give an empty text.
TEST_F(PlanZahlen, ZellTextPicksRowNumberNothingOrAColumn)
{
    zeile(1, "2", "2,340", "KVH0612", "Pfette");
    zeile(2, "1", "1", "BSH1020", "Sparren links");
    const struct {
        int zeile;
        const char* spec;
        const char* text;
    } faelle[] = {
        {2, "0", "2"}, {2, "", "2"}, {1, "abc", "1"}, {1, "-1", ""}, {2, "4 Bemerkung", "Sparren links"},
        {1, "3", "KVH0612"}, {2, " 1 Menge", "1"}, {1, "99", ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(ZellText(f.zeile, QString::fromUtf8(f.spec)), QString::fromUtf8(f.text)) << f.spec;
}

// Besides emptying the plan list and the optimised flag, the document's OnErgebnisLoeschen
// callback must fire exactly once.
TEST_F(PlanZahlen, ErgebnisLoeschenDropsThePlansAndTheOptimizedState)
{
    plan(6000, {teil(1, 2350)});
    Globals().Auftrag->StatusOptimiert = true;
    int geleert = 0;
    Globals().Auftrag->OnErgebnisLoeschen = [&] { ++geleert; };
    ErgebnisLoeschen();
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(Globals().Auftrag->StatusOptimiert);
    EXPECT_EQ(geleert, 1);
}

// An empty grid gives an empty total, not "0,000 m³". Cells keep the float and display it with
// three decimals, a decimal comma and dot thousands: 0.0544 + 1234.5 shows as "1.234,554 m³". Each
// call shows its total, including the empty one.
TEST_F(PlanZahlen, GesamtBerechnenSumsTheShownVolumes)
{
    EXPECT_EQ(GesamtBerechnen(), QString());
    grid().SetRows(3);
    grid().SetCellFloat(spVolumen, 1, 0.0544);
    grid().SetCellFloat(spVolumen, 3, 1234.5);
    EXPECT_EQ(grid().GetCellText(spVolumen, 1), QStringLiteral("0,054 m³"));
    EXPECT_EQ(GesamtBerechnen(), QStringLiteral("1.234,554 m³"));
    EXPECT_EQ(m_anzeigen, QStringList({QString(), QStringLiteral("1.234,554 m³")}));
}

// ---------------------------------------------------------------------------
// The drawing.

class PlanZeichnung : public PlanBasis {
protected:
    // The bar is scaled onto Breite - 4 = 500 pixels. With a longest stock of 10000 mm, x(5000) =
    // 10 + 250 = 260.
    static constexpr int Links = 10, Oben = 30, Breite = 504, Hoehe = 64;

    // All widths the tests compare come from this font, which zeichnen also sets on the painter.
    // Rows 1 to 3 carry the remarks Bem1 to Bem3 that the label tests read back.
    void SetUp() override
    {
        PlanBasis::SetUp();
        m_font = QFont(QStringLiteral("DejaVu Sans"));
        m_font.setPointSize(8);
        for (int r = 1; r <= 3; ++r)
            zeile(r, "1", "1", "KVH0612", QStringLiteral("Bem%1").arg(r));
    }
    // The image is 20 pixels wider and taller than the drawing rectangle, so anything painted
    // outside it is visible. m_labels is emptied first so it describes only this drawing.
    QImage zeichnen(int index, const QColor& farbe, bool sw = false, const QString& t1 = {}, const QString& t2 = {})
    {
        QImage bild(Links + Breite + 20, Oben + Hoehe + 20, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        p.setFont(m_font);
        m_labels.clear();
        SchnittplanZeichnen(index, p, QRect(Links, Oben, Breite, Hoehe), farbe, t1, t2, sw, &m_labels);
        return bild;
    }
    // Pixel position of a length in mm on a 500-pixel scale.
    static int x(double mm) { return Links + int(std::lround(mm * (Breite - 4) / Globals().MaxStangenlaenge)); }
    int breite(const QString& text) const { return QFontMetrics(m_font).horizontalAdvance(text); }
    // Images go to the test output folder for inspection. A failed save fails the test.
    static void speichern(const QImage& bild, const QString& name)
    {
        QDir().mkpath(testutil::outputDir());
        EXPECT_TRUE(bild.save(QDir(testutil::outputDir()).filePath(name)));
    }

    QFont m_font;
    std::vector<TPlanBeschriftung> m_labels;
};

// With no longest stock length there is no scale. Only the rectangle is filled with the given
// colour, and no labels are reported.
TEST_F(PlanZeichnung, WithoutScaleOnlyTheBackgroundIsFilled)
{
    plan(5000, {teil(1, 2000)});
    Globals().MaxStangenlaenge = 0;
    const QColor farbe(10, 20, 30);
    const QImage bild = zeichnen(0, farbe);
    for (int y = 0; y < bild.height(); ++y) {
        for (int xx = 0; xx < bild.width(); ++xx) {
            const bool innen = xx >= Links && xx < Links + Breite && y >= Oben && y < Oben + Hoehe;
            ASSERT_EQ(bild.pixelColor(xx, y), innen ? farbe : QColor(Qt::white)) << xx << "," << y;
        }
    }
    EXPECT_TRUE(m_labels.empty());
}

// The bar runs from Links to x(5000) = 260 with a black outline. Inside, rows Oben+1 to Oben+20
// contain no black but some 0xC0C0C0 hatching. Everything from Oben+22 down stays in the
// background colour.
TEST_F(PlanZeichnung, APlanWithoutPiecesShowsTheHatchedBarAndNoLabel)
{
    plan(5000, {});
    Globals().MaxStangenlaenge = 10000;
    const QColor farbe(Qt::white);
    const QImage bild = zeichnen(0, farbe);
    speichern(bild, QStringLiteral("Schnittplan-leer.png"));
    const int rechts = x(5000);
    // Outline of the bar, and nothing drawn to its right.
    EXPECT_EQ(bild.pixelColor(Links, Oben + 10), QColor(Qt::black));
    EXPECT_EQ(bild.pixelColor(rechts - 1, Oben + 10), QColor(Qt::black));
    EXPECT_EQ(bild.pixelColor(rechts + 2, Oben + 10), farbe);
    int silber = 0;
    for (int y = Oben + 1; y < Oben + 21; ++y) {
        for (int xx = Links + 1; xx < rechts - 1; ++xx) {
            const QColor c = bild.pixelColor(xx, y);
            ASSERT_NE(c, QColor(Qt::black)) << xx << "," << y;
            silber += c == bgr(0xC0C0C0);
        }
    }
    EXPECT_GT(silber, 0);
    for (int y = Oben + 22; y < Oben + Hoehe; ++y)
        for (int xx = Links; xx < Links + Breite; ++xx)
            ASSERT_EQ(bild.pixelColor(xx, y), farbe) << xx << "," << y;
    EXPECT_TRUE(m_labels.empty());
}

TEST_F(PlanZeichnung, PiecesAreFilledWithTheirRowColourOrWhite)
{
    // Trim 100 mm, kerf 50 mm.
    plan(10000, {teil(1, 2000), teil(2, 3000), teil(0, 1500)}, 100, 50);
    // With trim 100 and kerf 50 the pieces span 100–2100, 2150–5150 and 5200–6700 mm. Each is
    // checked 3 pixels inside both ends and for a black edge at its start.
    Globals().MaxStangenlaenge = 10000;
    const struct {
        double von, bis;
        QColor farbe;
    } teile[] = {{100, 2100, TeilFarbe(1)}, {2150, 5150, TeilFarbe(2)}, {5200, 6700, bgr(0xC0C0C0)}};
    // In black-and-white mode every piece is filled white instead of its row colour.
    for (bool sw : {false, true}) {
        const QImage bild = zeichnen(0, QColor(Qt::white), sw);
        if (!sw)
            speichern(bild, QStringLiteral("Schnittplan-farbig.png"));
        for (const auto& t : teile) {
            const QColor soll = sw ? QColor(Qt::white) : t.farbe;
            EXPECT_EQ(bild.pixelColor(x(t.von) + 3, Oben + 20), soll) << t.von << " sw " << sw;
            EXPECT_EQ(bild.pixelColor(x(t.bis) - 3, Oben + 20), soll) << t.bis << " sw " << sw;
            EXPECT_EQ(bild.pixelColor(x(t.von), Oben + 20), QColor(Qt::black)) << t.von;
        }
        // The trim before the first piece shows the bar's outline.
        EXPECT_EQ(bild.pixelColor(Links, Oben + 20), QColor(Qt::black));
        // The labels write black text on the bar.
        bool schwarz = false;
        // Scans the top seven pixel rows inside piece 1 for black label text.
        for (int xx = x(100) + 2; xx < x(2100) - 2 && !schwarz; ++xx)
            for (int y = Oben + 1; y < Oben + 8 && !schwarz; ++y)
                schwarz = bild.pixelColor(xx, y) == QColor(Qt::black);
        EXPECT_TRUE(schwarz);
        ASSERT_EQ(m_labels.size(), 3u);
    }
}

// A 400 mm piece is 20 pixels wide, narrower than "9,999". A 2350 mm piece rounds from 117.5 to
// 118 pixels, which is wide enough. These asserts keep the cases valid if the font changes.
TEST_F(PlanZeichnung, EqualNeighbouringPiecesShareOneLabelByStyle)
{
    Globals().MaxStangenlaenge = 10000;
    plan(10000, {teil(1, 2350), teil(1, 2350), teil(1, 2350)});
    plan(10000, {teil(1, 2350), teil(2, 2350), teil(1, 2350)});
    plan(10000, {teil(1, 400), teil(1, 400), teil(1, 400), teil(2, 2350)});
    const int breite9 = breite(QStringLiteral("9,999"));
    ASSERT_LT(x(400) - x(0), breite9);
    ASSERT_GE(x(2350) - x(0), breite9);

    // Per label: pieces, width in mm, text on the bar, name above it.
    const struct {
        int stil;
        int plan;
        std::vector<int> anzahlen;
        std::vector<double> mm;
        QStringList texte;
        QStringList oben;
    } faelle[] = {
        {0, 0, {3}, {7050}, {"1=2,350"}, {""}},
        {1, 0, {3}, {7050}, {"1=2,350"}, {""}},
        {2, 0, {3}, {7050}, {"1=3x2,350"}, {""}},
        {3, 0, {1, 1, 1}, {2350, 2350, 2350}, {"2,350", "2,350", "2,350"}, {" 1 ", " 1 ", " 1 "}},
        {0, 1, {1, 1, 1}, {2350, 2350, 2350}, {"1=2,350", "2=2,350", "1=2,350"}, {"", "", ""}},
        {2, 1, {1, 1, 1}, {2350, 2350, 2350}, {"1=2,350", "2=2,350", "1=2,350"}, {"", "", ""}},
        {3, 2, {3, 1}, {1200, 2350}, {"*", "2,350"}, {" 1 ", " 2 "}},
    };
    // Styles 0 to 2 merge equal neighbouring pieces into one label spanning 3 × 2350 = 7050 mm,
    // and style 2 writes the count as "3x". Style 3 labels each piece and puts the row number
    // above it, and merges only the three narrow 400 mm pieces. Pieces from different rows are
    // never merged.
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << "Stil " << f.stil << " Plan " << f.plan);
        stil(f.stil);
        zeichnen(f.plan, QColor(Qt::white));
        ASSERT_EQ(m_labels.size(), f.anzahlen.size());
        double von = 0;
        for (size_t i = 0; i < m_labels.size(); ++i) {
            const TPlanBeschriftung& b = m_labels[i];
            EXPECT_EQ(b.Anzahl, f.anzahlen[i]);
            // Without trim or kerf, label edges are the running sum of the expected widths, scaled
            // by x().
            EXPECT_EQ(b.L, x(von));
            EXPECT_EQ(b.R, x(von + f.mm[i]));
            von += f.mm[i];
            // "*" marks a text that depends on the font width. That case is checked after the
            // loop.
            if (f.texte[int(i)] != QLatin1String("*")) {
                EXPECT_EQ(b.Text, f.texte[int(i)]);
            }
            EXPECT_EQ(b.Oben, f.oben[int(i)]);
        }
    }
    // Style 3, three narrow pieces: "3x0,400" when it fits, else the row
    // number over ",40".
    stil(3);
    zeichnen(2, QColor(Qt::white));
    const TPlanBeschriftung& b = m_labels[0];
    // The fallback is taken only when "3x0,400" is not narrower than the 1200 mm label.
    if (breite(QStringLiteral("3x0,400")) < b.R - b.L) {
        EXPECT_EQ(b.Text, QStringLiteral("3x0,400"));
    } else {
        EXPECT_EQ(b.Text, QStringLiteral("1"));
        EXPECT_EQ(b.Zweiter, QStringLiteral(",40"));
    }
}

TEST_F(PlanZeichnung, RemnantsAndNarrowPiecesGetShortLabels)
{
    Globals().MaxStangenlaenge = 10000;
    // Wide pieces: every label fits.
    plan(10000, {teil(2, 2350), teil(0, 3000), teil(0, 2500, 7)});
    // Narrow pieces: the texts do not fit.
    plan(10000, {teil(2, 350), teil(0, 300), teil(0, 320, 7), teil(1, 1350)});
    // Data row 1 is shown as the second row: plans name the rows shown.
    grid().MoveRowToDisplay(1, 2);
    // Data row 1 now shows as row 2. Plan pieces name the shown row, so a piece of row 2 takes its
    // cell texts from data row 1.
    ASSERT_EQ(grid().DisplayRowOf(1), 2);
    ASSERT_EQ(grid().DisplayRowOf(2), 1);

    // t1 "0" puts the row number in the first extra line, and t2 "4 Bemerkung" puts the remark in
    // the second. Remnants get no extra lines.
    zeichnen(0, QColor(Qt::white), false, QStringLiteral("0"), QStringLiteral("4 Bemerkung"));
    ASSERT_EQ(m_labels.size(), 3u);
    EXPECT_EQ(m_labels[0].Text, QStringLiteral("2=2,350"));
    EXPECT_EQ(m_labels[0].Zweiter, QString());
    EXPECT_EQ(m_labels[0].Zeilen, QStringList({QStringLiteral("2"), QStringLiteral("Bem1")}));
    EXPECT_EQ(m_labels[1].Text, QStringLiteral("Rest=3,000"));
    EXPECT_EQ(m_labels[2].Text, QStringLiteral("R007=2,500"));
    EXPECT_TRUE(m_labels[1].Zeilen.isEmpty());

    // At 18 pixels the 350 mm piece shows its row number with ",35" as a second text. The stored
    // remnant shrinks to "R007", while the unnamed remnant keeps "Rest=0,300". t1 "-1" leaves the
    // first extra line empty.
    const QImage bild = zeichnen(1, QColor(Qt::white), false, QStringLiteral("-1"), QStringLiteral("4"));
    speichern(bild, QStringLiteral("Schnittplan-schmal.png"));
    ASSERT_EQ(m_labels.size(), 4u);
    ASSERT_LE(m_labels[0].R - m_labels[0].L, breite(QStringLiteral("2=0,350")));
    EXPECT_EQ(m_labels[0].Text, QStringLiteral("2"));
    EXPECT_EQ(m_labels[0].Zweiter, QStringLiteral(",35"));
    EXPECT_EQ(m_labels[0].Zeilen, QStringList({QString(), QStringLiteral("Bem1")}));
    EXPECT_EQ(m_labels[1].Text, QStringLiteral("Rest=0,300"));
    EXPECT_EQ(m_labels[2].Text, QStringLiteral("R007"));
    EXPECT_EQ(m_labels[3].Text, QStringLiteral("1=1,350"));
    EXPECT_EQ(m_labels[3].Zeilen, QStringList({QString(), QStringLiteral("Bem2")}));
}

// Each 150 mm end remnant is 8 pixels wide, narrower than its label. The red image is 40 pixels
// wider than the rectangle, and every pixel outside the rectangle must stay red.
TEST_F(PlanZeichnung, LabelsAtTheEndsStayInsideTheDrawing)
{
    Globals().MaxStangenlaenge = 10000;
    // A narrow remnant at each end: its centred label would reach past the edge.
    plan(10000, {teil(0, 150), teil(1, 9550), teil(0, 150)});
    QImage bild(Links + Breite + 40, Oben + Hoehe + 20, QImage::Format_RGB32);
    bild.fill(Qt::red);
    QPainter p(&bild);
    p.setFont(m_font);
    SchnittplanZeichnen(0, p, QRect(Links, Oben, Breite, Hoehe), QColor(Qt::white), {}, {}, false, &m_labels);
    p.end();
    ASSERT_EQ(m_labels.size(), 3u);
    EXPECT_EQ(m_labels[2].Text, QStringLiteral("Rest=0,150"));
    ASSERT_GT(breite(m_labels[2].Text), m_labels[2].R - m_labels[2].L);
    int ausserhalb = 0;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (!QRect(Links, Oben, Breite, Hoehe).contains(x, y) && bild.pixelColor(x, y) != QColor(Qt::red))
                ++ausserhalb;
    EXPECT_EQ(ausserhalb, 0);
}

// The drawing rectangle starts at x 0 here, so x() does not apply. The 20 mm piece is lround(1.0)
// = 1 pixel wide, and even a 6 pt "1" is wider than 2 pixels. Its row label would start left of
// the image, so only the label " 2 " of the second piece remains, starting at pixel 1.
TEST_F(PlanZeichnung, StyleThreeDropsALabelThatWouldStartLeftOfTheImage)
{
    Globals().MaxStangenlaenge = 10000;
    plan(10000, {teil(1, 20), teil(2, 2350)});
    stil(3);
    QImage bild(Breite, Hoehe, QImage::Format_RGB32);
    QPainter p(&bild);
    p.setFont(m_font);
    SchnittplanZeichnen(0, p, QRect(0, 20, Breite, Hoehe - 20), QColor(Qt::white), {}, {}, false, &m_labels);
    p.end();
    const int schmal = int(std::lround(20 * (Breite - 4) / 10000.0));
    QFont klein = m_font;
    klein.setPointSize(6);
    ASSERT_GT(QFontMetrics(klein).horizontalAdvance(QStringLiteral("1")), schmal + 1);
    ASSERT_EQ(m_labels.size(), 1u);
    EXPECT_EQ(m_labels[0].Oben, QStringLiteral(" 2 "));
    EXPECT_EQ(m_labels[0].L, schmal);
}

// ---------------------------------------------------------------------------
// Figures from the material table, on SQLite and PostgreSQL.

class PlanDatenbank : public PlanBasis, public ::testing::WithParamInterface<Backend> {
protected:
    // Every test gets its own database for the backend in use. Sizes are in centimetres: KVH0612
    // is 6 × 12 with price 465.5, BSH2020 is 20 × 20, VOL has a Volmen of 0.5, and LEER has
    // everything 0. The rows are inserted before the master data is opened.
    void SetUp() override
    {
        PlanBasis::SetUp();
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
        material("KVH0612", 6, 12, 0, 465.5);
        material("BSH2020", 20, 20, 0, 0);
        material("VOL", 6, 12, 0.5, 0);
        material("LEER", 0, 0, 0, 0);
        ASSERT_TRUE(StammdatenOeffnen());
    }
    // Teardown runs in reverse order of setup: the data module, then the connection, then the
    // database, and the base fixture last.
    void TearDown() override
    {
        DataModule1Freigeben();
        m_conn.reset();
        m_db.reset();
        PlanBasis::TearDown();
    }
    void material(const char* name, double breite, double hoehe, double volmen, double preis)
    {
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"KVHBreite\", \"KVHHoehe\", "
                                          "\"Volmen\", \"Preis\") VALUES (?, ?, ?, ?, ?)"),
                           {QString::fromUtf8(name), breite, hoehe, volmen, preis});
    }

    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
};

// Volume is quantity × length in metres × cross-section, for example 3 × 2.5 × 0.0072 = 0.054 m³.
// The material lookup ignores case. An unknown, empty or zero-size material, or a zero, negative
// or empty quantity or length, empties the cell.
TEST_P(PlanDatenbank, ZeileBerechnenFillsOrEmptiesTheVolume)
{
    const struct {
        const char* menge;
        const char* laenge;
        const char* material;
        const char* volumen;
    } faelle[] = {
        {"3", "2,5", "KVH0612", "0,054 m³"},
        {"1", "2,5", "kvh0612", "0,018 m³"},
        {"2", "4", "BSH2020", "0,320 m³"},
        {"3", "2,5", "FEHLT0612", ""},
        {"0", "2,5", "KVH0612", ""},
        {"3", "", "KVH0612", ""},
        {"-1", "2,5", "KVH0612", ""},
        {"3", "2,5", "", ""},
        {"3", "2,5", "LEER", ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.material);
        zeile(1, QString::fromUtf8(f.menge), QString::fromUtf8(f.laenge), QString::fromUtf8(f.material));
        // The preset differs from every expected result, so each case changes the cell and shows
        // the total exactly once.
        grid().SetCellText(spVolumen, 1, QStringLiteral("9,999 m³"));
        m_anzeigen.clear();
        ZeileBerechnen(1);
        EXPECT_EQ(grid().GetCellText(spVolumen, 1), QString::fromUtf8(f.volumen));
        // The cell changed, so the total is shown anew.
        const QString summe = QString::fromUtf8(f.volumen);
        EXPECT_EQ(m_anzeigen, QStringList({summe}));
    }
}

// Row 2 is 1000 × 12 × 0.04 = 480 m³. Row 3's cell stays empty, so it shows nothing. Raising row 2
// to 5000 gives 2400. Then row 1 loses its material and row 2 its quantity, giving 2400 and then
// an empty total.
TEST_P(PlanDatenbank, TheTotalFollowsTheRowsAndOnlyChangesShowIt)
{
    zeile(1, "3", "2,5", "KVH0612");
    zeile(2, "1000", "12", "BSH2020");
    zeile(3, "1", "1", "FEHLT");
    for (int r = 1; r <= 3; ++r)
        ZeileBerechnen(r);
    EXPECT_EQ(m_anzeigen, QStringList({QStringLiteral("0,054 m³"), QStringLiteral("480,054 m³")}));
    // An unchanged row shows nothing anew.
    m_anzeigen.clear();
    ZeileBerechnen(1);
    EXPECT_TRUE(m_anzeigen.isEmpty());
    zeile(2, "5000", "12", "BSH2020");
    ZeileBerechnen(2);
    EXPECT_EQ(m_anzeigen, QStringList({QStringLiteral("2.400,054 m³")}));
    zeile(1, "3", "2,5", "FEHLT");
    zeile(2, "", "12", "BSH2020");
    m_anzeigen.clear();
    ZeileBerechnen(1);
    ZeileBerechnen(2);
    EXPECT_EQ(m_anzeigen, QStringList({QStringLiteral("2.400,000 m³"), QString()}));
}

// A run looks each material up once and leaves the total to its end.
TEST_P(PlanDatenbank, ARunLooksUpEachMaterialOnceAndShowsNoTotal)
{
    zeile(1, "3", "2,5", "KVH0612");
    zeile(2, "1", "2,5", "KVH0612");
    zeile(3, "1", "2,5", "KVH0612");
    {
        // While the run object lives, looked-up materials are reused and no total is shown. The
        // nested run changes neither behaviour.
        TZeilenRechnung lauf;
        ZeileBerechnen(1);
        // Gone from the table after the first lookup: the run keeps what
        // it read, an inner run adds nothing.
        m_conn->Ausfuehren(QStringLiteral("DELETE FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612'"));
        TZeilenRechnung innen;
        ZeileBerechnen(2);
    }
    EXPECT_EQ(grid().GetCellText(spVolumen, 1), QStringLiteral("0,054 m³"));
    EXPECT_EQ(grid().GetCellText(spVolumen, 2), QStringLiteral("0,018 m³"));
    EXPECT_TRUE(m_anzeigen.isEmpty());
    // After the run a lookup asks the table again.
    ZeileBerechnen(3);
    EXPECT_EQ(grid().GetCellText(spVolumen, 3), QString());
    ZeileBerechnen(2);
    EXPECT_EQ(grid().GetCellText(spVolumen, 2), QString());
    EXPECT_EQ(m_anzeigen, QStringList({QStringLiteral("0,054 m³")}));
}

// Opening and undoing compute every row and show the total once at the
// end, not once per row.
TEST_P(PlanDatenbank, OpeningAndUndoShowTheTotalOnceForAllRows)
{
    TAuftragDokument& dok = *Globals().Auftrag;
    // Opening and undo reach the volume code only through these callbacks, which are wired here to
    // the free functions.
    dok.OnZeileBerechnen = [](int row) { ZeileBerechnen(row); };
    dok.OnGesamtBerechnen = [] { GesamtBerechnen(); };
    QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=Muster\r\nHinweis=\r\nVerbucht=N\r\nDaten:\r\n");
    // Odd rows use KVH0612 and even rows use a missing material. Row 49 gives 49 × 2.5 × 0.0072 =
    // 0.882 m³, and the odd quantities sum to 625, so the total is 625 × 0.018 = 11.25 m³.
    for (int r = 1; r <= 50; ++r)
        text += QStringLiteral("%1|2,5|%2||||\r\n").arg(r).arg(r % 2 ? QStringLiteral("KVH0612") : QStringLiteral("FEHLT"));
    text += QStringLiteral("Einstellungen:\r\n\r\n\r\n1JJ\r\n10,0 %\r\n0\r\n0\r\n");
    const QString datei = m_db->home() + QStringLiteral("/gross.KVH");
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toLatin1());
    f.close();

    dok.AuftragOeffnen(datei);
    ASSERT_EQ(grid().Rows(), 50);
    EXPECT_EQ(grid().GetCellText(spVolumen, 49), QStringLiteral("0,882 m³"));
    EXPECT_EQ(grid().GetCellText(spVolumen, 50), QString());
    // 0.018 m³ times 1 + 3 + ... + 49
    const QString summe = QStringLiteral("11,250 m³");
    ASSERT_FALSE(m_anzeigen.isEmpty());
    EXPECT_EQ(m_anzeigen.last(), summe);
    EXPECT_LE(m_anzeigen.size(), 2) << m_anzeigen.join(QLatin1Char('|')).toStdString();

    grid().SetCellText(spMenge, 1, QStringLiteral("2"));
    ZeileBerechnen(1);
    // Undo reverts the quantity change, so row 1 returns to 0,018 and the total to 11,250.
    dok.Undo().Snapshot();
    m_anzeigen.clear();
    dok.Undo().Undo();
    EXPECT_EQ(grid().GetCellText(spVolumen, 1), QStringLiteral("0,018 m³"));
    ASSERT_FALSE(m_anzeigen.isEmpty());
    EXPECT_EQ(m_anzeigen.last(), summe);
    EXPECT_LE(m_anzeigen.size(), 2) << m_anzeigen.join(QLatin1Char('|')).toStdString();
}

// A swap recomputes the swapped rows and the total as typing the material
// does, and warns once about each new material the table lacks.
TEST_P(PlanDatenbank, SwappedRowsGetTheirVolumesPricesAndWarnings)
{
    // Ownership passes to setInteraction, and the raw pointer stays for reading the recorded
    // requests. meldungen clears them, so each case sees only its own warnings.
    auto* script = new platform::ScriptedInteraction;
    auto vorher = platform::setInteraction(std::unique_ptr<platform::Interaction>(script));
    const auto meldungen = [script] {
        QStringList m;
        for (const auto& r : script->requests())
            m.append(r.text);
        script->clear();
        return m;
    };
    const struct {
        const char* neu;
        const char* volumen;        // rows 1 and 3
        const char* festpreis;      // row 1
        const char* summe;
        QStringList warnungen;
    } faelle[] = {
        {"KVH0612", "0,054 m³", "", "0,208 m³", {}},
        {"BSH2020", "0,300 m³", "", "0,700 m³", {}},
        {"FEHLT", "", "", "0,100 m³", {QStringLiteral("Material FEHLT nicht gefunden")}},
        {"KVH0612:60x120", "", "465,50 €", "0,100 m³", {}},
    };
    // "ALT" and "alt" both match the swap, so rows 1 and 3 change. Row 2 stays at 5 × 0.5 × 0.04 =
    // 0.1 m³. For BSH2020 each swapped row is 3 × 2.5 × 0.04 = 0.3, giving a total of 0.7. The
    // missing material warns once for two rows.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.neu);
        zeile(1, "3", "2,5", "ALT");
        zeile(2, "5", "0,5", "BSH2020");
        zeile(3, "3", "2,5", "alt");
        // The fixed price is cleared before each case, so only the swap to a name with a
        // cross-section can set it.
        grid().SetCellText(spFestpreis, 1, QString());
        for (int r = 1; r <= 3; ++r)
            ZeileBerechnen(r);
        m_anzeigen.clear();
        QList<int> zeilen;
        ASSERT_EQ(MaterialienTauschen(grid(), {{QStringLiteral("alt"), QString::fromUtf8(f.neu)}}, &zeilen), 2);
        EXPECT_EQ(zeilen, QList<int>({1, 3}));
        GetauschteZeilenBerechnen(zeilen, MaterialPruefungAusDatenbank());
        for (const int r : {1, 3})
            EXPECT_EQ(grid().GetCellText(spVolumen, r), QString::fromUtf8(f.volumen)) << r;
        EXPECT_EQ(grid().GetCellText(spFestpreis, 1), QString::fromUtf8(f.festpreis));
        EXPECT_EQ(grid().GetCellText(spVolumen, 2), QStringLiteral("0,100 m³"));
        EXPECT_EQ(m_anzeigen, QStringList({QString::fromUtf8(f.summe)}));
        EXPECT_EQ(meldungen(), f.warnungen);
    }
    platform::setInteraction(std::move(vorher));
}

TEST_P(PlanDatenbank, QuerschnittPrefersVolmenThenTheSizesThenTheName)
{
    TZTable& tabelle = DataModule1().Material;
    const struct {
        const char* satz;
        const char* name;
        double m2;
    } faelle[] = {
        {"VOL", "VOL", 0.5},
        {"KVH0612", "KVH0612", 0.0072},
        {"BSH2020", "BSH:60x120", 0.04},
        {"LEER", "LEER:100x100", 0.01},
        {"LEER", "LEER1020", 0.02},
        {"LEER", "LEER", 0},
    };
    for (const auto& f : faelle) {
        ASSERT_TRUE(LocateByValues(tabelle, {QString::fromUtf8(f.satz)})) << f.satz;
        // Volmen wins when set. Otherwise the table sizes apply, so BSH2020 gives 0.04 despite
        // "60x120" in the name. With both at zero, the name is parsed.
        EXPECT_NEAR(Querschnitt(QString::fromUtf8(f.name)), f.m2, 1e-12) << f.name;
    }
}

TEST_P(PlanDatenbank, MaterialPreisNeedsTheCrossSectionInTheName)
{
    const struct {
        const char* name;
        bool ergebnis;
        double preis;
    } faelle[] = {
        {"KVH0612:60x120", true, 465.5},
        {"kvh0612:60x120", true, 465.5},
        {"BSH2020:200x200", true, 0},
        {"FEHLT:60x120", true, 0},
        {"KVH0612", false, 0},
        {"", false, 0},
    };
    // A name without a colon part returns false. The price is still set to 0, overwriting the -1
    // preset. A missing base material returns true with 0, and the base name matches regardless of
    // case.
    for (const auto& f : faelle) {
        double preis = -1;
        EXPECT_EQ(MaterialPreis(QString::fromUtf8(f.name), preis), f.ergebnis) << f.name;
        EXPECT_DOUBLE_EQ(preis, f.preis) << f.name;
    }
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

// Every PlanDatenbank test runs once on SQLite and once on PostgreSQL, with test names that carry
// the backend name.
INSTANTIATE_TEST_SUITE_P(Backends, PlanDatenbank, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
