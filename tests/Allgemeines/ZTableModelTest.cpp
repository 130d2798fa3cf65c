#include "Allgemeines/ZTableModel.h"

#include "Allgemeines/OptimisticLock.h"
#include "Allgemeines/ZDataset.h"
#include "support/DbTestServer.h"
#include "platform/Interaction.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

const QString Geaendert = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert");

// The answer "button number i" of a dialog with own captions.
platform::DialogResult antwort(int index)
{
    platform::DialogResult r;
    r.index = index;
    return r;
}

// Columns of table Laengen.
constexpr int Suchbegriff = 0, Laenge = 1, Bestand = 2, Lagerort = 6;

class TableModelTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_alteInteraktion = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        m_zweite = m_db->verbinden();
        laenge(QStringLiteral("KVH0612"), 12.5, 4);
        laenge(QStringLiteral("KVH0612"), 6.0, 9);
        laenge(QStringLiteral("BSH1020"), 8.0, 1);
        m_table = std::make_unique<TZTable>(m_conn.get());
        m_table->SetTableName(QStringLiteral("Laengen"));
        m_table->SetKeyfields(QStringLiteral("KVHSUCHBEGRIFF;Laenge"));
        // As the data module wires its tables: the check runs before every post.
        m_table->BeforePost = [this](TZAbstractRODataset&) { CheckRecordUnchanged(*m_table, {0, 1}); };
        m_model = std::make_unique<TZTableModel>(*m_table, QList<int>{0, 1});
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(m_model->Aktualisieren());
    }
    void TearDown() override
    {
        m_tester.reset();
        m_model.reset();
        platform::setInteraction(std::move(m_alteInteraktion));
    }
    platform::ScriptedInteraction& dialoge()
    {
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    void laenge(const QString& name, double m, int bestand)
    {
        m_conn->Ausfuehren(
            QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?, ?, ?)"),
            {name, m, bestand});
    }
    QVariant gespeichert(const QString& feld, double m)
    {
        QSqlQuery q = m_conn->Ausfuehren(
            QStringLiteral("SELECT \"%1\" FROM \"Laengen\" WHERE \"Laenge\" = ?").arg(feld), {m});
        return q.next() ? q.value(0) : QVariant();
    }
    int anzahl()
    {
        QSqlQuery q = m_conn->Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\""));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The row of the model that shows the length m, or -1.
    int zeile(double m) const
    {
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->index(r, Laenge).data(Qt::EditRole).toDouble() == m)
                return r;
        return -1;
    }
    QModelIndex zelle(double m, int spalte) const { return m_model->index(zeile(m), spalte); }
    QStringList spalte(int s, int role = Qt::DisplayRole) const
    {
        QStringList werte;
        for (int r = 0; r < m_model->rowCount(); ++r)
            werte << m_model->index(r, s).data(role).toString();
        return werte;
    }

    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    std::unique_ptr<TZConnection> m_zweite;
    std::unique_ptr<TZTable> m_table;
    std::unique_ptr<TZTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Conflicts with other workstations: SQLite has none.
using PgTableModelTest = TableModelTest;

TEST_P(TableModelTest, ShowsTheFieldsAndSortsByAColumnKeepingPersistentIndexes)
{
    ASSERT_EQ(m_model->rowCount(), 3);
    ASSERT_EQ(m_model->columnCount(), 7);
    EXPECT_EQ(m_model->headerData(Suchbegriff, Qt::Horizontal).toString(), QStringLiteral("KVHSUCHBEGRIFF"));
    EXPECT_EQ(m_model->headerData(Lagerort, Qt::Horizontal).toString(), QStringLiteral("Lagerort"));
    // Sorted by the key fields; numbers shown with the decimal comma.
    EXPECT_EQ(spalte(Suchbegriff), (QStringList{"BSH1020", "KVH0612", "KVH0612"}));
    EXPECT_EQ(spalte(Laenge), (QStringList{"8", "6", "12,5"}));
    EXPECT_EQ(spalte(Lagerort), (QStringList{"", "", ""}));
    EXPECT_TRUE(m_model->flags(m_model->index(0, Bestand)) & Qt::ItemIsEditable);

    const QPersistentModelIndex neun = zelle(6.0, Bestand);
    m_model->sort(Bestand, Qt::DescendingOrder);
    EXPECT_EQ(spalte(Bestand), (QStringList{"9", "4", "1"}));
    EXPECT_EQ(neun.row(), 0);
    EXPECT_EQ(neun.data().toString(), QStringLiteral("9"));
    m_model->sort(Laenge, Qt::AscendingOrder);
    EXPECT_EQ(spalte(Laenge), (QStringList{"6", "8", "12,5"}));
    EXPECT_EQ(neun.row(), 0);
    m_model->sort(Suchbegriff, Qt::DescendingOrder);
    EXPECT_EQ(spalte(Suchbegriff), (QStringList{"KVH0612", "KVH0612", "BSH1020"}));
    EXPECT_EQ(neun.data().toString(), QStringLiteral("9"));
}

TEST_P(TableModelTest, WritesAnEditToTheDatabase)
{
    QSignalSpy geaendert(m_model.get(), &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m_model->setData(zelle(12.5, Bestand), 7));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.5).toInt(), 7);
    EXPECT_EQ(zelle(12.5, Bestand).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(geaendert.size(), 1);

    // Typed texts: the decimal comma, and a key field that finds its record.
    EXPECT_TRUE(m_model->setData(zelle(12.5, Laenge), QStringLiteral("12,75")));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.75).toInt(), 7);
    EXPECT_TRUE(m_model->setData(zelle(8.0, Lagerort), QStringLiteral("Halle 2")));
    EXPECT_EQ(gespeichert(QStringLiteral("Lagerort"), 8.0).toString(), QStringLiteral("Halle 2"));
    EXPECT_TRUE(dialoge().requests().isEmpty());

    // Not a number: refused with a message, nothing written.
    EXPECT_FALSE(m_model->setData(zelle(6.0, Bestand), QStringLiteral("viele")));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, QStringLiteral("\"viele\" ist keine gültige Zahl."));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 6.0).toInt(), 9);
    EXPECT_EQ(m_table->State(), TDataSetState::dsBrowse);
}

TEST_P(TableModelTest, TheOptimisticCheckAsksOnceAndTheAnswerDecides)
{
    const QString update = QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ? WHERE \"Laenge\" = ?");

    // Keep mine: written over the other user's value, one question only.
    m_zweite->Ausfuehren(update, {2, 12.5});
    dialoge().push(antwort(0));
    EXPECT_TRUE(m_model->setData(zelle(12.5, Bestand), 3));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, Geaendert);
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.5).toInt(), 3);
    dialoge().clear();

    // Drop mine: the row shows what the other user stored.
    m_zweite->Ausfuehren(update, {5, 6.0});
    dialoge().push(antwort(1));
    EXPECT_FALSE(m_model->setData(zelle(6.0, Bestand), 8));
    EXPECT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 6.0).toInt(), 5);
    EXPECT_EQ(zelle(6.0, Bestand).data().toString(), QStringLiteral("5"));
    EXPECT_FALSE(OptimisticLockBusy());
    dialoge().clear();

    // Deleted meanwhile: the rows are read again without it.
    m_zweite->Ausfuehren(QStringLiteral("DELETE FROM \"Laengen\" WHERE \"Laenge\" = ?"), {8.0});
    EXPECT_FALSE(m_model->setData(zelle(8.0, Bestand), 4));
    EXPECT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(zeile(8.0), -1);
    EXPECT_EQ(anzahl(), 2);
}

TEST_P(TableModelTest, AFailedWriteIsReportedAndTheRowKeepsTheStoredValues)
{
    // The key of another record: the database refuses it.
    EXPECT_FALSE(m_model->setData(zelle(12.5, Laenge), 6.0));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().msgType, platform::MsgType::Error);
    // In German, the server's own text only after it.
    EXPECT_TRUE(dialoge().requests().first().text.startsWith(
        QStringLiteral("Datenbankfehler: Ein Datensatz mit diesem Schlüssel ist schon vorhanden.\r\nMeldung der "
                       "Datenbank: ")))
        << dialoge().requests().first().text.toStdString();
    EXPECT_EQ(spalte(Laenge), (QStringList{"8", "6", "12,5"}));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.5).toInt(), 4);
    EXPECT_EQ(m_table->State(), TDataSetState::dsBrowse);

    // The table is usable afterwards.
    EXPECT_TRUE(m_model->setData(zelle(12.5, Bestand), 1));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.5).toInt(), 1);
}

TEST_P(TableModelTest, RemovesAndAppendsRecords)
{
    EXPECT_TRUE(m_model->removeRows(0, 2));
    EXPECT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(spalte(Laenge), QStringList{"12,5"});
    EXPECT_EQ(anzahl(), 1);

    EXPECT_TRUE(m_model->Anfuegen({QStringLiteral("KVH1020"), 4.0, 2}));
    EXPECT_EQ(spalte(Suchbegriff), (QStringList{"KVH0612", "KVH1020"}));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 4.0).toInt(), 2);

    // A record that is there already: reported, no row added.
    EXPECT_FALSE(m_model->Anfuegen({QStringLiteral("KVH1020"), 4.0, 5}));
    EXPECT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(anzahl(), 2);
    EXPECT_EQ(m_table->State(), TDataSetState::dsBrowse);

    // Rows read again show what another workstation added.
    laenge(QStringLiteral("BSH0816"), 10.0, 3);
    EXPECT_TRUE(m_model->Aktualisieren());
    EXPECT_EQ(m_model->rowCount(), 3);
}

TEST_P(TableModelTest, AReadOnlyTableIsNotEdited)
{
    m_table->ReadOnly = true;
    EXPECT_FALSE(m_model->flags(m_model->index(0, Bestand)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m_model->setData(m_model->index(0, Bestand), 5));
    EXPECT_FALSE(m_model->removeRows(0, 1));
    EXPECT_FALSE(m_model->Anfuegen({QStringLiteral("KVH1020"), 4.0, 2}));
    EXPECT_EQ(anzahl(), 3);
    EXPECT_EQ(m_model->rowCount(), 3);
}

// A key other records name is shown but never edited; appending sets it.
TEST_P(TableModelTest, AReadOnlyFieldIsShownButNotEdited)
{
    m_model->SetNurLesen(Suchbegriff);
    const QModelIndex i = m_model->index(0, Suchbegriff);
    const QString vorher = i.data().toString();
    EXPECT_FALSE(m_model->flags(i) & Qt::ItemIsEditable);
    EXPECT_TRUE(m_model->flags(i) & Qt::ItemIsSelectable);
    EXPECT_TRUE(m_model->flags(m_model->index(0, Bestand)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m_model->setData(i, QStringLiteral("ANDERS")));
    EXPECT_EQ(i.data().toString(), vorher);
    QSqlQuery q = m_conn->Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = 'ANDERS'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(m_model->Anfuegen({QStringLiteral("KVH1020"), 4.0, 2}));
    EXPECT_EQ(anzahl(), 4);
    m_model->SetNurLesen(Suchbegriff, false);
    EXPECT_TRUE(m_model->flags(i) & Qt::ItemIsEditable);
}

// A write of the master-data editor that the server gives up for another
// workstation's (a deadlock, a serialization failure) runs again; one that
// never goes through is said in German. It used to show the server's
// English text at the first conflict.
TEST_P(PgTableModelTest, AWriteGivenUpForAnotherWorkstationRunsAgain)
{
    dbtest::konfliktEinrichten(*m_conn, QStringLiteral("Laengen"), QStringLiteral("n % 10 <> 0"),
                               QStringLiteral("40P01"));
    // The tenth try goes through; the first four of the editor's write fail.
    m_conn->Ausfuehren(QStringLiteral("SELECT setval('versuche', 5)"));
    EXPECT_TRUE(m_model->setData(zelle(12.5, Bestand), 3));
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 12.5).toInt(), 3);
    EXPECT_TRUE(dialoge().requests().isEmpty());

    // Five tries that all meet a conflict: nothing is written, and why is
    // said in German.
    m_conn->Ausfuehren(QStringLiteral("SELECT setval('versuche', 11)"));
    EXPECT_FALSE(m_model->setData(zelle(6.0, Bestand), 1));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_TRUE(dialoge().requests().first().text.startsWith(
        QStringLiteral("Datenbankfehler: Eine andere Arbeitsstation hat zur selben Zeit dieselben Daten geändert.\r\n")))
        << dialoge().requests().first().text.toStdString();
    EXPECT_EQ(gespeichert(QStringLiteral("Bestand"), 6.0).toInt(), 9);
    EXPECT_EQ(zelle(6.0, Bestand).data().toString(), QStringLiteral("9"));
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, PgTableModelTest, ::testing::Values(Backend::PostgreSQL), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, TableModelTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

} // namespace
