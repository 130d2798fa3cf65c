/*
 * Checks that SchnittplanZeilen turns the global optimization results into one row per plan, each
 * with a three-line text, a background colour and its position as index. It also checks that
 * Globals().MaxStangenlaenge ends up as the longest bar, or 0 when there are no plans.
 */
#include "app/Schnittplanseite.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"

#include <gtest/gtest.h>

namespace {

// Trims are fixed at 10 and 5, which the expected texts show as 15,0.
TOptimierungsErgebnis plan(const char* material, int restID, int anzahl, double stange, std::vector<TOptimiertesTeil> teile)
{
    TOptimierungsErgebnis p;
    p.Anzahl = anzahl;
    p.Daten.Material = QString::fromUtf8(material);
    p.Daten.RestID = restID;
    p.Daten.Stangenlaenge = stange;
    p.Daten.Anschnitt1 = 10;
    p.Daten.Anschnitt2 = 5;
    p.Teile = std::move(teile);
    return p;
}

class Schnittplanseite : public ::testing::Test {
protected:
    // Each test gets a fresh order document whose two rows hold lengths written with a decimal
    // comma.
    void SetUp() override
    {
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        TMyGridModel& g = Globals().Auftrag->Grid();
        g.SetRows(2);
        g.SetCellText(spLaenge, 1, QStringLiteral("2,5"));
        g.SetCellText(spLaenge, 2, QStringLiteral("1"));
    }
    // Resetting the globals keeps plans and the order document from leaking into other tests.
    void TearDown() override { ResetGlobals(); }
};

} // namespace

TEST_F(Schnittplanseite, RowsShowThePlansAndSwitchColourWithTheMaterial)
{
    // Row 1 is cut 20 mm longer than ordered (oversize 2 cm).
    Globals().OptimierungsErgebnisse = {
        plan("KVH0612", 0, 3, 5000, {{1, 0, 2520}, {1, 0, 2400}}),
        plan("KVH0612", 0, 1, 6000, {{2, 0, 1000}, {0, 0, 4900}}),
        plan("BSH1020", 7, 2, 2000, {{2, 0, 1000}}),
        plan("KVH0612", 0, 1, 3000, {{2, 0, 1000}}),
    };
    const std::vector<TSchnittplanZeile> z = SchnittplanZeilen();
    ASSERT_EQ(z.size(), 4u);
    // The usage 98,4 % is (2520 + 2400) / 5000.
    EXPECT_EQ(z[0].Text, QStringLiteral("KVH0612\r\n3x 5,000 m\r\n15,0 | 2,0 | 98,4 %"));
    EXPECT_EQ(z[1].Text, QStringLiteral("KVH0612\r\n1x 6,000 m\r\n15,0 | 0,0 | 16,7 %"));
    // RestID 7 appears as the prefix R007.
    EXPECT_EQ(z[2].Text, QStringLiteral("R007 BSH1020\r\n2x 2,000 m\r\n15,0 | 0,0 | 50,0 %"));
    const QColor elfenbein(0xFF, 0xFF, 0xF0), gruen(0xF0, 0xFF, 0xF0);
    EXPECT_EQ(z[0].Farbe, elfenbein);
    EXPECT_EQ(z[1].Farbe, elfenbein);
    // The colour switches whenever the material differs from the row before, so the fourth row
    // goes back to ivory.
    EXPECT_EQ(z[2].Farbe, gruen);
    EXPECT_EQ(z[3].Farbe, elfenbein);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(z[size_t(i)].Index, i);
    EXPECT_EQ(Globals().MaxStangenlaenge, 6000);
}

TEST_F(Schnittplanseite, NoPlansGiveNoRows)
{
    // Presetting 999 shows the value is reset, not just left alone.
    Globals().MaxStangenlaenge = 999;
    EXPECT_TRUE(SchnittplanZeilen().empty());
    EXPECT_EQ(Globals().MaxStangenlaenge, 0);
}
