/*
 * Tests the step-by-step material choice over the KVHBSH table, run against SQLite and PostgreSQL,
 * and the order-grid helpers that list and swap materials. The fixture installs a scripted
 * interaction, opens a test database from the schema folder and hands its connection to the lookup
 * functions. It then inserts seven materials in two groups. Tests read each level's list through
 * liste and move a level's current row with Waehlen, after which the levels to its right follow.
 */
#include "app/Materialauswahl.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/MyGridModel.h"
#include "support/DbTestServer.h"
#include "app/AuftragZeile.h"
#include "app/MaterialTauschen.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

class AuswahlTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        auto d = std::make_unique<platform::ScriptedInteraction>();
        dialoge = d.get();
        alt = platform::setInteraction(std::move(d));
        db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        conn = db->verbinden();
        // The lookup functions are given this raw pointer, so TearDown clears it before the
        // connection is destroyed.
        SetLookupConnection(conn.get());
        // Two groups; KVH has two qualities, widths 6 and 8.
        material("KVH0612", "KVH", "Fichte", "NSi", 6, 12);
        material("KVH0614", "KVH", "Fichte", "NSi", 6, 14);
        material("KVH0812", "KVH", "Fichte", "NSi", 8, 12);
        material("KVH0816", "KVH", "Fichte", "NSi", 8, 16);
        material("KVH0812SI", "KVH", "Fichte", "Si", 8, 12);
        material("BSH1224", "BSH", "Fichte", "GL24", 12, 24);
        material("BSH1428", "BSH", "Fichte", "GL24", 14, 28);
    }
    void TearDown() override
    {
        SetLookupConnection(nullptr);
        conn.reset();
        db.reset();
        platform::setInteraction(std::move(alt));
    }
    void material(const QString& begriff, const QString& gruppe, const QString& mat, const QString& qual, double b,
                  double h)
    {
        // Values are bound as parameters, so a name holding a double quote such as Probe"1 goes in
        // unchanged.
        conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHMaterial\", "
                                        "\"KVHQualitaet\", \"KVHBreite\", \"KVHHoehe\") VALUES (?,?,?,?,?,?)"),
                         {begriff, gruppe, mat, qual, b, h});
    }
    QStringList liste(const TMaterialAuswahl& a, int stufe)
    {
        QStringList l;
        for (int r = 0; r < a.Anzahl(stufe); ++r)
            l << a.Text(stufe, r);
        return l;
    }
    // Returns -1 when the text is not in that level's list.
    int zeileVon(const TMaterialAuswahl& a, int stufe, const QString& text)
    {
        return int(liste(a, stufe).indexOf(text));
    }

    platform::ScriptedInteraction* dialoge = nullptr;
    std::unique_ptr<platform::Interaction> alt;
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
};

TEST_P(AuswahlTest, ListsNarrowFromLeftToRight)
{
    TMaterialAuswahl a(*conn);
    a.Oeffnen();
    EXPECT_EQ(liste(a, TMaterialAuswahl::Gruppe), (QStringList{"BSH", "KVH"}));
    // The first group is current: its search terms only.
    EXPECT_EQ(liste(a, TMaterialAuswahl::Suchbegriff), (QStringList{"BSH1224"}));

    a.Waehlen(TMaterialAuswahl::Gruppe, zeileVon(a, TMaterialAuswahl::Gruppe, "KVH"));
    EXPECT_EQ(liste(a, TMaterialAuswahl::Qualitaet), (QStringList{"NSi", "Si"}));
    // Choosing KVH refills the qualities and widths from that group's rows.
    EXPECT_EQ(liste(a, TMaterialAuswahl::Breite), (QStringList{"6", "8"}));
    a.Waehlen(TMaterialAuswahl::Breite, zeileVon(a, TMaterialAuswahl::Breite, "8"));
    EXPECT_EQ(liste(a, TMaterialAuswahl::Hoehe), (QStringList{"12", "16"}));
    // With width 8 current, the heights 12 and 16 remain, and the search term follows the current
    // height 12.
    EXPECT_EQ(liste(a, TMaterialAuswahl::Suchbegriff), (QStringList{"KVH0812"}));
    // Row 1 of the heights is 16, giving KVH0816.
    a.Waehlen(TMaterialAuswahl::Hoehe, 1);
    EXPECT_EQ(a.AktuellerSuchbegriff(), QStringLiteral("KVH0816"));
}

TEST_P(AuswahlTest, PositioningFollowsTheSearchTerm)
{
    TMaterialAuswahl a(*conn);
    a.Oeffnen();
    // The lookup ignores case and moves every level to the record, here to quality Si rather than
    // the first quality NSi.
    a.SuchbegriffPositionieren(QStringLiteral("kvh0812si"));
    EXPECT_EQ(a.Text(TMaterialAuswahl::Gruppe, a.Zeile(TMaterialAuswahl::Gruppe)), QStringLiteral("KVH"));
    EXPECT_EQ(a.Text(TMaterialAuswahl::Qualitaet, a.Zeile(TMaterialAuswahl::Qualitaet)), QStringLiteral("Si"));
    EXPECT_EQ(a.AktuellerSuchbegriff(), QStringLiteral("KVH0812SI"));
    EXPECT_TRUE(dialoge->requests().isEmpty());

    // An unknown term (a quote and SQL in it included) moves nothing and says nothing.
    TMaterialAuswahl b(*conn);
    b.Oeffnen();
    // The text is taken as a plain term: nothing matches, the first group stays current and no
    // message is shown.
    b.SuchbegriffPositionieren(QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(b.Zeile(TMaterialAuswahl::Gruppe), 0);
    EXPECT_EQ(b.AktuellerSuchbegriff(), QStringLiteral("BSH1224"));
    EXPECT_TRUE(dialoge->requests().isEmpty());
}

TEST_P(AuswahlTest, AGroupTheListDoesNotHoldIsNamed)
{
    // Another workstation moves the material to a new group after the
    // lists were read: the lookup finds the record, the group list does not.
    material("Probe\"1", "KVH ", "Fichte", "NSi", 6, 12);
    TMaterialAuswahl a(*conn);
    a.Oeffnen();
    conn->Ausfuehren(QStringLiteral("UPDATE \"KVHBSH\" SET \"Gruppe\" = ? WHERE \"KVHSUCHBEGRIFF\" = ?"),
                     {QStringLiteral("Neu"), QStringLiteral("Probe\"1")});
    a.SuchbegriffPositionieren(QStringLiteral("Probe\"1"));
    ASSERT_GE(dialoge->requests().size(), 1);
    // The message names the group the record has now, which the group list read before the change
    // lacks.
    EXPECT_EQ(dialoge->requests().front().text, QStringLiteral("Gruppe Neu Nicht gefunden"));
    // The material and quality lists still stand on the first group's rows.
    EXPECT_EQ(a.Text(TMaterialAuswahl::Gruppe, a.Zeile(TMaterialAuswahl::Gruppe)), QStringLiteral("BSH"));
}

// Names each instantiation after its backend in the test output.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, AuswahlTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

// An order grid of n rows cycling through the given materials.
void auftragFuellen(TMyGridModel& g, int n, const QStringList& materialien)
{
    // Sets the order columns before the rows, so spMenge, spLaenge and spMaterial exist when they
    // are written.
    g.SetCols(AuftragSpalten);
    g.SetRows(n);
    for (int r = 1; r <= n; ++r) {
        g.SetCellText(spMenge, r, QStringLiteral("1"));
        g.SetCellText(spLaenge, r, QStringLiteral("2,5"));
        g.SetCellText(spMaterial, r, materialien.at((r - 1) % materialien.size()));
    }
}

TEST(MaterialTauschen, ListsEachMaterialOnceOfRowsWithLength)
{
    TMyGridModel g;
    // Rows 1 to 6 get KVH0612, kvh0612 and BSH1224 twice over. Row 3 then loses its length, row 5
    // its material, and row 6 gets length 0. That leaves only KVH0612 rows, listed once under the
    // first spelling.
    auftragFuellen(g, 6, {"KVH0612", "kvh0612", "BSH1224"});
    g.SetCellText(spLaenge, 3, QString());       // no length: not listed
    g.SetCellText(spMaterial, 5, QString());     // no material
    g.SetCellText(spLaenge, 6, QStringLiteral("0"));
    EXPECT_EQ(TauschMaterialien(g), (QStringList{"KVH0612"}));
    // A positive length on row 6 brings BSH1224 in, after KVH0612 in row order.
    g.SetCellText(spLaenge, 6, QStringLiteral("3"));
    EXPECT_EQ(TauschMaterialien(g), (QStringList{"KVH0612", "BSH1224"}));
}

TEST(MaterialTauschen, SwapsInOrderAndSkipsEmptyTargets)
{
    struct Fall {
        const char* name;
        QList<QPair<QString, QString>> paare;
        QStringList erwartet;   // materials of rows 1..3
        int geaendert;
    };
    // Pairs apply in order, matching ignores case, and geaendert counts rows whose material
    // changed. In the second case rows 1 and 2 go A to B to C while row 3 is already C, so the
    // count is 2. In the third the empty target is skipped, and only row 3 changes from C to A.
    const QList<Fall> faelle{
        {"A for B", {{"a", "B"}}, {"B", "B", "C"}, 2},
        {"A for B then B for C", {{"A", "B"}, {"B", "C"}}, {"C", "C", "C"}, 2},
        {"empty target", {{"A", ""}, {"C", "A"}}, {"A", "A", "A"}, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TMyGridModel g;
        auftragFuellen(g, 3, {"A", "a", "C"});
        // Row 2 comes out of the cycle as "a" and is set to "A", so the case "a" for B must match
        // both rows by ignoring case.
        g.SetCellText(spMaterial, 2, QStringLiteral("A"));
        EXPECT_EQ(MaterialienTauschen(g, f.paare), f.geaendert);
        EXPECT_EQ((QStringList{g.GetCellText(spMaterial, 1), g.GetCellText(spMaterial, 2), g.GetCellText(spMaterial, 3)}),
                  f.erwartet);
    }
}

} // namespace
