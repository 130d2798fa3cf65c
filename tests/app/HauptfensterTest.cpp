#include "app/Hauptfenster.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "platform/Interaction.h"
#include "DbTestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Hauptfenster : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        auftrag.Undo().Clear();
        auftrag.Undo().ForceSnapshot();
    }
    void TearDown() override
    {
        setInteraction(nullptr);
        ResetGlobals();
    }
    void zeile(const QString& menge, const QString& material)
    {
        TMyGridModel& g = auftrag.Grid();
        const int row = g.Rows() + 1;
        g.SetRows(row);
        g.SetCellText(spMenge, row, menge);
        g.SetCellText(spMaterial, row, material);
    }

    TAuftragDokument auftrag;
    ScriptedInteraction* ui = nullptr;
};

} // namespace

TEST(OnlineHilfe, LinesBecomeItems)
{
    struct Fall {
        const char* text;
        QList<THilfeEintrag> erwartet;
    };
    const Fall faelle[] = {
        {"", {}},
        {"Handbuch = https://example.org/handbuch \r\n", {{"Handbuch", "https://example.org/handbuch"}}},
        // without "=" the item opens nothing; without a caption there is none
        {"Nur Text\r\n=ziel.pdf\r\n  \r\nA=\r\n", {{"Nur Text", ""}, {"A", ""}}},
        // only the first "=" separates
        {"Formel=a=b.pdf\nZweite=z.pdf", {{"Formel", "a=b.pdf"}, {"Zweite", "z.pdf"}}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(OnlineHilfeEintraege(QString::fromUtf8(f.text)), f.erwartet) << f.text;
}

TEST_F(Hauptfenster, EditNotificationMarksSnapshotsAndDropsPlans)
{
    zeile("2", "KVH 60x120");
    Globals().OptimierungsErgebnisse.resize(1);
    auftrag.StatusOptimiert = true;
    int neustarts = 0;
    TAenderungsHooks hooks;
    hooks.TimerNeustarten = [&] { ++neustarts; };

    AuftragGeaendert(auftrag, hooks);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(neustarts, 1);
    EXPECT_EQ(auftrag.Undo().currentIndex(), 1);
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(auftrag.StatusOptimiert);
    EXPECT_TRUE(ui->requests().isEmpty());

    // Nothing changed since: no second entry.
    AuftragGeaendert(auftrag, hooks);
    EXPECT_EQ(auftrag.Undo().currentIndex(), 1);
    EXPECT_EQ(neustarts, 2);
}

TEST_F(Hauptfenster, EditOfAPostedOrderOffersTheReversal)
{
    auftrag.BestandGebucht = true;
    zeile("1", "BSH 100x200");
    int zurueck = 0;
    TAenderungsHooks hooks;
    hooks.BestandZurueckbuchen = [&] { ++zurueck; };
    AuftragGeaendert(auftrag, hooks);
    EXPECT_EQ(zurueck, 1);

    // Without the posting part the user is told, not left guessing.
    AuftragGeaendert(auftrag, TAenderungsHooks{});
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_TRUE(ui->requests()[0].text.contains(QStringLiteral("noch nicht vorhanden")));
    EXPECT_TRUE(auftrag.BestandGebucht);
}

TEST(KundenListe, WithoutDatabaseIsEmpty)
{
    QStringList namen{QStringLiteral("alt")};
    KundenListeFuellen(namen, QStringLiteral("M"));
    EXPECT_TRUE(namen.isEmpty());
}

TEST(KundenListe, OffersUpToThirtyNamesBeginningWithTheText)
{
    dbtest::TestDatenbank db(dbtest::Backend::SQLite, schemaOrdner());
    QString skript;
    for (int i = 1; i <= 35; ++i)
        skript += QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\") VALUES ('Meier%1');\n").arg(i, 2, 10, QChar(u'0'));
    skript += QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\") VALUES ('M\u00FCller');\n"
                             "INSERT INTO \"Adressen\" (\"Suchwort\") VALUES ('Schulz');\n");
    QTemporaryDir tmp;
    const QString datei = tmp.filePath("adressen.sql");
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(skript.toUtf8());
    f.close();
    auto verbindung = db.verbinden();
    dbtest::skriptAusfuehren(*verbindung, datei);
    SetLookupConnection(verbindung.get());

    QStringList namen;
    KundenListeFuellen(namen, QStringLiteral("sch"));
    EXPECT_EQ(namen, QStringList{"Schulz"});
    KundenListeFuellen(namen, QStringLiteral("m\u00FC"));
    EXPECT_EQ(namen, QStringList{QStringLiteral("M\u00FCller")});
    KundenListeFuellen(namen, QString());
    ASSERT_EQ(namen.size(), KundenListeMax);
    EXPECT_EQ(namen.first(), "Meier01");
    KundenListeFuellen(namen, QStringLiteral("x"));
    EXPECT_TRUE(namen.isEmpty());
    SetLookupConnection(nullptr);
}
