/*
 * Holds the program's single database connection and four live tables (addresses, materials,
 * remnants, stock lengths), created on first use by DataModule1 and wired in the constructor to
 * event handlers. Before a post, each table runs CheckRecordUnchanged on its key columns; most
 * material events only write a trace. After a material record is stored, its search term is
 * checked for a duplicate that differs only in case, and on a rename the term is carried over to
 * the material's stock lengths and remnants. For its lifetime the connection also serves as the
 * lookup connection.
 */
#include "app/DataModul.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/OptimisticLock.h"
#include "app/StammdatenEinstellungen.h"
#include "platform/GlobalState.h"

#include <QSqlQuery>

namespace {

// Owns the single instance; reset through the global-state registration or DataModule1Freigeben.
std::unique_ptr<TDataModule1> g_modul;

void tabelleEinrichten(TZTable& table, TZConnection* connection, const QString& name, const QString& sorted)
{
    table.Connection = connection;
    table.SetTableName(name);
    table.SetSortedFields(sorted);
    // Live tables can be edited and posted, which the BeforePost handlers below guard.
    table.SetRequestLive(true);
}

} // namespace

TDataModule1::TDataModule1()
{
    tabelleEinrichten(Adressen, &Connection, QStringLiteral("Adressen"), QStringLiteral("Suchwort"));
    tabelleEinrichten(Material, &Connection, QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"));
    tabelleEinrichten(Reste, &Connection, QStringLiteral("Rest"), QStringLiteral("ID"));
    Reste.SetKeyfields(QStringLiteral("ID"));
    // Stock lengths are sorted by material, then by length.
    tabelleEinrichten(Laengen, &Connection, QStringLiteral("Laengen"), QStringLiteral("KVHSUCHBEGRIFF;Laenge"));

    Material.BeforePost = [this](TZAbstractRODataset& d) { MaterialBeforePost(d); };
    Material.BeforeEdit = [this](TZAbstractRODataset& d) { MaterialBeforeEdit(d); };
    Material.AfterEdit = [this](TZAbstractRODataset& d) { MaterialAfterEdit(d); };
    Material.OnUpdateRecord = [this](TZAbstractRODataset& d) { MaterialUpdateRecord(d); };
    Material.AfterUpdateRecord = [this](TZAbstractRODataset& d) { MaterialAfterUpdateRecord(d); };
    Material.OnApplyUpdateError = [this](TZAbstractRODataset& d, const EDatabaseError& e) {
        MaterialApplyUpdateError(d, e);
    };
    Laengen.BeforePost = [this](TZAbstractRODataset& d) { LaengenBeforePost(d); };
    Reste.BeforePost = [this](TZAbstractRODataset& d) { ResteBeforePost(d); };
    Adressen.BeforePost = [this](TZAbstractRODataset& d) { AdressenBeforePost(d); };
    // Runs after the handlers are wired; it makes this connection the lookup connection.
    DataModuleCreate();
}

TDataModule1::~TDataModule1()
{
    // Clears the lookup connection only while it is still this one.
    if (LookupConnection() == &Connection)
        SetLookupConnection(nullptr);
}

void TDataModule1::DataModuleCreate()
{
    SetLookupConnection(&Connection);
}

// The handlers ignore the check's answer: after "verwerfen" the table has
// left edit mode, so the post stores nothing.
void TDataModule1::MaterialBeforePost(TZAbstractRODataset&)
{
    StammdatenEinstellungen().Trace(QStringLiteral("BEFORE POST"));
    // {0} names the key columns the check compares; Laengen uses {0, 1}, material and length.
    CheckRecordUnchanged(Material, {0});
}

void TDataModule1::LaengenBeforePost(TZAbstractRODataset&)
{
    CheckRecordUnchanged(Laengen, {0, 1});
}

void TDataModule1::ResteBeforePost(TZAbstractRODataset&)
{
    CheckRecordUnchanged(Reste, {0});
}

void TDataModule1::AdressenBeforePost(TZAbstractRODataset&)
{
    CheckRecordUnchanged(Adressen, {0});
}

void TDataModule1::MaterialBeforeEdit(TZAbstractRODataset&)
{
    StammdatenEinstellungen().Trace(QStringLiteral("Before EDIT"));
}

void TDataModule1::MaterialAfterEdit(TZAbstractRODataset&)
{
    StammdatenEinstellungen().Trace(QStringLiteral("AFTER Edit"));
}

void TDataModule1::MaterialUpdateRecord(TZAbstractRODataset&)
{
    StammdatenEinstellungen().Trace(QStringLiteral("Update Record"));
}

void TDataModule1::MaterialAfterUpdateRecord(TZAbstractRODataset& DataSet)
{
    const int feld = DataSet.FindField(QStringLiteral("KVHSUCHBEGRIFF"));
    const bool einfuegen = DataSet.State() == TDataSetState::dsInsert;
    // Only an inserted or edited record with a search-term field is checked.
    if (feld < 0 || (!einfuegen && DataSet.State() != TDataSetState::dsEdit))
        return;
    const QString alt = einfuegen ? QString() : DataSet.OldValue(feld).toString();
    const QString neu = DataSet.Value(feld).toString();
    // An edit that keeps the name needs neither the duplicate check nor a rename.
    if (!einfuegen && alt == neu)
        return;
    // Every lookup finds a material by its search term ignoring case: a
    // second material of that name in another case would share its stock
    // lengths and remnants, and a posting would change both.
    const QString material = QStringLiteral("KVHBSH");
    const QString spalte = Connection.QuoteIdent(Connection.FeldName(material, QStringLiteral("KVHSUCHBEGRIFF")));
    const TSqlBedingung gleich = BedingungGleich(Connection, material, {QStringLiteral("KVHSUCHBEGRIFF")}, {neu});
    QSqlQuery q = Connection.Ausfuehren(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                            .arg(spalte, Connection.QuoteIdent(material), gleich.Text),
                                        gleich.Werte);
    QString anderes;
    int gefunden = 0;
    // The stored record itself also matches, so more than one hit means a second material.
    while (q.next()) {
        ++gefunden;
        // Keeps the other spelling for the message; if all hits are spelled alike, the new name is
        // used.
        if (q.value(0).toString() != neu)
            anderes = q.value(0).toString();
    }
    // Releases the query's result before the updates below run on the connection.
    q.finish();
    if (gefunden > 1)
        throw EDatabaseError(QStringLiteral("Das Material ") + (anderes.isEmpty() ? neu : anderes)
                             + QStringLiteral(" ist bereits vorhanden; „") + neu
                             + QStringLiteral("“ unterscheidet sich davon nur in der Groß- und Kleinschreibung."));
    // A new material, or one that had no name before, has nothing stored under an old name.
    if (einfuegen || alt.isEmpty())
        return;
    // Stock lengths and remnants name their material by its search term:
    // left under the old name they would no longer reach the optimizer.
    const auto umbenennen = [&](const QString& tabelle, const QString& feld) {
        const TSqlBedingung b = BedingungGleich(Connection, tabelle, {feld}, {alt});
        Connection.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                  .arg(Connection.QuoteIdent(tabelle),
                                       Connection.QuoteIdent(Connection.FeldName(tabelle, feld)), b.Text),
                              QVariantList{neu} + b.Werte);
    };
    // Each table names the material in its own field: Laengen in KVHSUCHBEGRIFF, Rest in
    // Restmaterial.
    umbenennen(QStringLiteral("Laengen"), QStringLiteral("KVHSUCHBEGRIFF"));
    umbenennen(QStringLiteral("Rest"), QStringLiteral("Restmaterial"));
}

void TDataModule1::MaterialApplyUpdateError(TZAbstractRODataset&, const EDatabaseError&)
{
    StammdatenEinstellungen().Trace(QStringLiteral("Apply Update"));
}

TDataModule1& DataModule1()
{
    // Registered once, so clearing the global state also drops the module.
    static const bool registered = platform::registerGlobalState(QStringLiteral("DataModule1"), [] { g_modul.reset(); });
    Q_UNUSED(registered);
    // Created on first use, and again after a release.
    if (!g_modul)
        g_modul = std::make_unique<TDataModule1>();
    return *g_modul;
}

void DataModule1Freigeben()
{
    g_modul.reset();
}
