/*
 * Tests the main window's order logic: parsing help-menu lines, reacting to an edit of the order,
 * reversing a posted order's stock, filling the customer list from a database, and running a
 * command that rolls the order back when it throws. The fixture installs a ScriptedInteraction, so
 * any message is recorded in ui->requests() and no dialog is shown. It also resets the undo stack
 * to one baseline snapshot. TearDown removes the interaction and resets Globals(), because that
 * state is shared by every test in the process.
 */
#include "app/Hauptfenster.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ZDataset.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "support/DbTestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

class Hauptfenster : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into setInteraction; it stays valid
        // until TearDown replaces the interaction with nullptr.
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        // Stock is kept: a posting can be reversed.
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
        // Clearing and then forcing one snapshot gives a fixed baseline, so the first recorded
        // edit lands at undo index 1, as the tests check.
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
        // Grid rows are counted from 1, so on an empty grid Rows() is 0 and the new row is 1.
        const int row = g.Rows() + 1;
        g.SetRows(row);
        g.SetCellText(spMenge, row, menge);
        g.SetCellText(spMaterial, row, material);
    }

    TAuftragDokument auftrag;
    ScriptedInteraction* ui = nullptr;
};

// Settings whose batch log the test reads.
class LogEinstellungen : public TStammdatenEinstellungen {
public:
    explicit LogEinstellungen(QStringList& log) : m_log(log) {}
    void BatchLog(const QString& line) override { m_log << line; }
private:
    // This is only a reference: the QStringList passed in must outlive this settings object.
    QStringList& m_log;
};

// A command of the window that empties the order, types a new one and then fails.
void neuerAuftragDannFehler(TAuftragDokument& auftrag, const std::function<void()>& fehler)
{
    // The function changes the grid, the customer, the undo stack, the file name and the changed
    // flag before calling fehler. A rollback test can then see whether each of them was restored.
    auftrag.AuftragNeu();
    TMyGridModel& g = auftrag.Grid();
    g.SetRows(1);
    g.SetCellText(spMenge, 1, QStringLiteral("9"));
    auftrag.Kunde = QStringLiteral("Schulz");
    auftrag.Undo().Snapshot();
    Globals().AuftragsDatei = QStringLiteral("neu.KVH");
    Globals().Geaendert = true;
    fehler();
}

} // namespace

TEST(OnlineHilfe, LinesBecomeItems)
{
    struct Fall {
        const char* text;
        QList<THilfeEintrag> erwartet;
    };
    // Each case pairs the raw text with the entries expected. Lines that are blank or have no
    // caption give no entry, and a line without "=" gives an empty target.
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
    // The order is not posted: nothing to reverse.
    TAenderungsHooks hooks([](const std::function<void()>&) {
        ADD_FAILURE() << "reversal offered";
        return false;
    });
    hooks.TimerNeustarten = [&] { ++neustarts; };

    AuftragGeaendert(auftrag, hooks);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(neustarts, 1);
    EXPECT_EQ(auftrag.Undo().currentIndex(), 1);
    // A change drops the stored optimisation results and clears StatusOptimiert, since the plans
    // no longer fit the rows.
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
    // Accepting the reversal clears BestandGebucht. AuftragGeaendert then carries on without
    // showing a message.
    TAenderungsHooks hooks([&](const std::function<void()>&) {
        ++zurueck;
        auftrag.BestandGebucht = false;
        return true;
    });
    AuftragGeaendert(auftrag, hooks);
    EXPECT_EQ(zurueck, 1);
    EXPECT_TRUE(ui->requests().isEmpty());
}

// A declined reversal used to drop the plans of a posted order and leave
// "Bestand gebucht" set: the posting could no longer be reversed. The edit
// is taken back instead; rows, plans and flags stay together, also for Undo.
TEST_F(Hauptfenster, EditOfAPostedOrderIsTakenBackWhenTheReversalIsDeclined)
{
    zeile("2", "KVH 60x120");
    zeile("1", "BSH 100x200");
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    plan.Teile = {{1, 0, 2500}, {2, 0, 1000}};
    Globals().OptimierungsErgebnisse = {plan};
    auftrag.StatusOptimiert = true;
    auftrag.Kunde = QStringLiteral("Meier");
    auftrag.Undo().Snapshot();
    auftrag.BestandGebucht = true;
    Globals().Geaendert = false;
    int gefragt = 0;
    TAenderungsHooks hooks([&](const std::function<void()>&) {
        ++gefragt;
        return false;
    });
    // Each rejected edit must leave the undo index here, because the edit is undone rather than
    // recorded.
    const int undoVorher = auftrag.Undo().currentIndex();

    // The helper applies one kind of grid edit and notifies the window, then checks that rows,
    // display order, plans, flags, customer and undo index are back to their values before the
    // edit. It also checks that exactly one message explained why.
    const auto geaendert = [&](const std::function<void(TMyGridModel&)>& aenderung) {
        ui->clear();
        aenderung(auftrag.Grid());
        AuftragGeaendert(auftrag, hooks);
        const TMyGridModel& g = auftrag.Grid();
        ASSERT_EQ(g.Rows(), 2);
        EXPECT_EQ(g.GetCellText(spMenge, g.DataRowOf(1)), QStringLiteral("2"));
        EXPECT_EQ(g.GetCellText(spMaterial, g.DataRowOf(2)), QStringLiteral("BSH 100x200"));
        EXPECT_EQ(Globals().OptimierungsErgebnisse, TOptimierungsErgebnisse{plan});
        EXPECT_TRUE(auftrag.StatusOptimiert);
        EXPECT_TRUE(auftrag.BestandGebucht);
        EXPECT_FALSE(Globals().Geaendert);
        EXPECT_EQ(auftrag.Kunde, QStringLiteral("Meier"));
        EXPECT_EQ(auftrag.Undo().currentIndex(), undoVorher);
        ASSERT_EQ(ui->requests().size(), 1);
        EXPECT_TRUE(ui->requests()[0].text.startsWith(QStringLiteral("Der Bestand dieses Auftrags ist gebucht. Der Auftrag bleibt")));
    };
    // There are four edit kinds: changing a cell, inserting a row, deleting a row and moving a
    // row. Each one asks through the hook once, so gefragt ends at 4.
    geaendert([](TMyGridModel& g) { g.SetCellText(spMenge, g.DataRowOf(1), QStringLiteral("5")); });
    geaendert([](TMyGridModel& g) { g.InsertRowAt(1); });
    geaendert([](TMyGridModel& g) { g.DeleteDisplayRow(2); });
    geaendert([](TMyGridModel& g) { g.MoveRowToDisplay(g.DataRowOf(2), 1); });
    EXPECT_EQ(gefragt, 4);

    // Undo and redo are edits too: refused while the order stays posted.
    ui->clear();
    // Undo and redo go through BuchungAufheben. With the reversal declined it returns false and
    // shows one message.
    EXPECT_FALSE(BuchungAufheben(auftrag, [&] { return hooks.BestandZurueckbuchen({}); }));
    EXPECT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(gefragt, 5);
    hooks.BestandZurueckbuchen = [&](const std::function<void()>&) {
        auftrag.BestandGebucht = false;
        return true;
    };
    EXPECT_TRUE(BuchungAufheben(auftrag, [&] { return hooks.BestandZurueckbuchen({}); }));
    auftrag.BestandGebucht = false;
    // When the order is not posted, no callback is needed and the call succeeds.
    EXPECT_TRUE(BuchungAufheben(auftrag, nullptr));
}

TEST(KundenListe, WithoutDatabaseIsEmpty)
{
    QStringList namen{QStringLiteral("alt")};
    KundenListeFuellen(namen, QStringLiteral("M"));
    // With no lookup connection the list is still cleared, so stale names such as "alt" disappear.
    EXPECT_TRUE(namen.isEmpty());
}

TEST(KundenListe, OffersUpToThirtyNamesBeginningWithTheText)
{
    dbtest::TestDatenbank db(dbtest::Backend::SQLite, schemaOrdner());
    QString skript;
    for (int i = 1; i <= 35; ++i)
        skript += QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\") VALUES ('Meier%1');\n").arg(i, 2, 10, QChar(u'0'));
    skript += QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\") VALUES ('Müller');\n"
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
    // "sch" finds "Schulz", so the prefix match ignores case. "mü" likewise finds "Müller" with
    // its non-ASCII letter.
    KundenListeFuellen(namen, QStringLiteral("sch"));
    EXPECT_EQ(namen, QStringList{"Schulz"});
    KundenListeFuellen(namen, QStringLiteral("mü"));
    EXPECT_EQ(namen, QStringList{QStringLiteral("Müller")});
    KundenListeFuellen(namen, QString());
    // An empty text matches every name, but the list is capped at KundenListeMax and starts with
    // Meier01.
    ASSERT_EQ(namen.size(), KundenListeMax);
    EXPECT_EQ(namen.first(), "Meier01");
    KundenListeFuellen(namen, QStringLiteral("x"));
    EXPECT_TRUE(namen.isEmpty());
    // The connection is detached before verbindung is destroyed at the end of the scope.
    SetLookupConnection(nullptr);
}

TEST_F(Hauptfenster, FailedCommandIsReportedAndLeavesTheOrderAsItWas)
{
    zeile("2", "KVH 60x120");
    zeile("5", "BSH 100x200");
    auftrag.Grid().MoveRowToDisplay(2, 1);
    auftrag.Kunde = QStringLiteral("Meier");
    auftrag.Hinweis = QStringLiteral("Abholung");
    auftrag.BestandGebucht = true;
    auftrag.Undo().Snapshot();
    TOptimierungsErgebnis plan;
    plan.Anzahl = 2;
    plan.Daten.Material = QStringLiteral("KVH 60x120");
    plan.Daten.Stangenlaenge = 13000.5;
    plan.Teile = {{1, 0, 6000.25}, {0, 0, 6999}};
    Globals().OptimierungsErgebnisse = {plan};
    auftrag.StatusOptimiert = true;
    Globals().AuftragsDatei = QStringLiteral("/auftraege/a.KVH");
    Globals().Geaendert = false;
    QString vorher;
    // The order serialised as text serves as the snapshot that each failed command must reproduce
    // exactly.
    auftrag.AuftragZuText(vorher, true);
    const int undoStand = auftrag.Undo().currentIndex();
    int angezeigt = 0;
    auftrag.OnAnzeigen = [&] { ++angezeigt; };

    struct Fall {
        const char* name;
        std::function<void()> fehler;
        QString meldung;
    };
    // The three cases are a database error, a standard exception and a thrown int. The int has no
    // message of its own and is reported as "Unbekannter Fehler".
    const Fall faelle[] = {
        {"Datenbank", [] { throw EDatabaseError(QStringLiteral("Die Tabelle \"KVHBSH\" wurde nicht gefunden.")); },
         QStringLiteral("Die Tabelle \"KVHBSH\" wurde nicht gefunden.")},
        {"Laufzeit", [] { throw std::runtime_error("Datei gesperrt: Bäume.KVH"); },
         QStringLiteral("Datei gesperrt: Bäume.KVH")},
        {"Unbekannt", [] { throw 42; }, QStringLiteral("Unbekannter Fehler")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->clear();
        EXPECT_FALSE(BefehlAusfuehren(&auftrag, [&] {
            neuerAuftragDannFehler(auftrag, [&] {
                // The counter is reset just before the throw, so angezeigt == 1 afterwards means
                // the restore refreshed the display exactly once.
                angezeigt = 0;
                f.fehler();
            });
        }));
        ASSERT_EQ(ui->requests().size(), 1);
        EXPECT_EQ(ui->requests()[0].text, f.meldung);

        QString nachher;
        auftrag.AuftragZuText(nachher, true);
        EXPECT_EQ(nachher, vorher);
        EXPECT_EQ(auftrag.Grid().GetCellText(spMaterial, auftrag.Grid().DataRowOf(1)), QStringLiteral("BSH 100x200"));
        EXPECT_EQ(Globals().OptimierungsErgebnisse, TOptimierungsErgebnisse{plan});
        EXPECT_TRUE(auftrag.StatusOptimiert);
        EXPECT_EQ(Globals().AuftragsDatei, QStringLiteral("/auftraege/a.KVH"));
        EXPECT_FALSE(Globals().Geaendert);
        EXPECT_EQ(auftrag.Undo().currentIndex(), undoStand);
        EXPECT_TRUE(auftrag.Undo().canUndo());
        EXPECT_EQ(angezeigt, 1);
    }

    // A command that runs through keeps what it did and reports nothing.
    ui->clear();
    // Without a throw, BefehlAusfuehren returns true and keeps the new customer and file name.
    EXPECT_TRUE(BefehlAusfuehren(&auftrag, [&] { neuerAuftragDannFehler(auftrag, [] {}); }));
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_EQ(auftrag.Kunde, QStringLiteral("Schulz"));
    EXPECT_EQ(Globals().AuftragsDatei, QStringLiteral("neu.KVH"));
}

TEST_F(Hauptfenster, FailedCommandOfABatchRunIsLoggedAndFlagged)
{
    QStringList log;
    SetStammdatenEinstellungen(std::make_unique<LogEinstellungen>(log));
    // In batch mode the error goes to the settings' BatchLog with a "FEHLER: " prefix instead of a
    // dialog.
    Globals().Stapelbetrieb = true;
    zeile("1", "KVH 60x120");

    const bool ok = BefehlAusfuehren(&auftrag, [&] {
        neuerAuftragDannFehler(auftrag, [] { throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank.")); });
    });
    // The settings are detached right after the run, so nothing keeps the reference to the local
    // log.
    SetStammdatenEinstellungen(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, QStringList{QStringLiteral("FEHLER: Keine Verbindung zur Datenbank.")});
    EXPECT_TRUE(ui->requests().isEmpty());
    // The rollback restores the single row that existed before AuftragNeu emptied the order.
    EXPECT_EQ(auftrag.Grid().Rows(), 1);
    EXPECT_EQ(auftrag.Grid().GetCellText(spMaterial, 1), QStringLiteral("KVH 60x120"));
}
