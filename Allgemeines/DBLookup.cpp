/*
 * Runs small SELECT statements on one lazily created query that every routine shares, against the
 * connection given to SetLookupConnection. Each routine builds its SQL with quoted identifiers and
 * ? placeholders and collects the parameter values alongside. It hands both to setzen, opens the
 * query, and reads the first row or all rows. verbindung throws when no connected connection is
 * set, so every routine fails the same way without one. Because the query is shared, a result
 * stays readable through LookupQuery only until the next routine runs.
 */
#include "Allgemeines/DBLookup.h"

#include "platform/GlobalState.h"

#include <QRegularExpression>

#include <memory>

namespace {

// Not owned here. The query is created on this connection and moved over when SetLookupConnection
// changes it.
TZConnection* g_connection = nullptr;
std::unique_ptr<TZQuery> g_query;

TZConnection& verbindung()
{
    if (!g_connection || !g_connection->Connected())
        throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return *g_connection;
}

// Condition on a folded text column for the modes of the lookup.
TSqlBedingung textBedingung(const TZConnection& c, const QString& col, const QString& value, int mode)
{
    const QString folded = c.FoldExpr(col);
    const QString key = FoldText(value);
    switch (mode) {
    case LookupGleich:
        return {folded + QStringLiteral(" = ?"), {key}};
    case LookupEnthaelt:
        return {(c.Dialekt() == TDbDialekt::PostgreSQL ? QStringLiteral("strpos(%1, ?) > 0")
                                                        : QStringLiteral("instr(%1, ?) > 0")).arg(folded),
                {key}};
    case LookupBeginntMit: {
        // An empty prefix matches every non-null value, which also keeps bis.back() away from an
        // empty string.
        if (key.isEmpty())
            return {col + QStringLiteral(" IS NOT NULL"), {}};
        // A range on the folded text (compared bytewise on both databases),
        // so that the expression index serves it.
        QString bis = key;
        // Example: the folded key "ab" gives the upper bound "ac", so the condition reads folded
        // >= "ab" AND folded < "ac".
        bis.back() = QChar(char16_t(bis.back().unicode() + 1));
        return {folded + QStringLiteral(" >= ? AND ") + folded + QStringLiteral(" < ?"), {key, bis}};
    }
    // Any other mode adds no condition, so DBSelectValues then returns all values of the field.
    default:
        return {};
    }
}

void bedingungAnhaengen(QString& sql, QVariantList& werte, const TSqlBedingung& cond, const TSqlBedingung& extra)
{
    if (!cond.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + cond.Text;
        werte += cond.Werte;
    }
    if (!extra.isEmpty()) {
        // Extra is parenthesised so an OR inside it cannot bind to the mode condition. For
        // example, cond "x = ?" with extra "a OR b" gives " WHERE x = ? AND (a OR b)".
        sql += (cond.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + extra.Text
            + QLatin1Char(')');
        werte += extra.Werte;
    }
}

// Statement into the shared query; an unchanged statement keeps the query
// as it is.
void setzen(const QString& sql, const QVariantList& werte, const QString& table)
{
    TZQuery& q = LookupQuery();
    q.Connection = &verbindung();
    // Both text and parameters must match; a changed value alone still sets the statement anew.
    if (q.SQL() != sql || q.Params() != werte)
        q.SetSQL(sql, werte);
    q.SetUpdateTable(table);
}

QStringList feldNamen(const TZConnection& c, const QString& table, const QString& fields, bool mitSchluessel,
                      const QString& key)
{
    QStringList names;
    // The key goes first, and a repeat of it in fields is dropped by the case-insensitive check
    // below.
    if (mitSchluessel)
        names << key;
    // Pieces are trimmed and empty ones skipped, so "a;;b " yields two names.
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = c.FeldName(table, f.trimmed());
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QString liste(const TZConnection& c, const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << c.QuoteIdent(n);
    return quoted.join(QLatin1Char(','));
}

QVariant werteLesen(const TZQuery& q, const QStringList& names)
{
    // One field yields its plain value, several yield a QVariantList in the order of names.
    if (names.size() == 1)
        return q.FieldByName(names.first());
    QVariantList values;
    for (const QString& n : names)
        values << q.FieldByName(n);
    return values;
}

} // namespace

TZConnection* LookupConnection()
{
    return g_connection;
}

void SetLookupConnection(TZConnection* connection)
{
    // Registered once, on the first call. The reset callback drops the query and forgets the
    // connection.
    static const bool registered = platform::registerGlobalState(QStringLiteral("LookupConnection"), [] {
        g_query.reset();
        g_connection = nullptr;
    });
    Q_UNUSED(registered);
    g_connection = connection;
    // An existing query is closed so no result from the old connection stays readable, then it is
    // moved to the new connection.
    if (g_query) {
        g_query->Close();
        g_query->Connection = connection;
    }
}

TZQuery& LookupQuery()
{
    if (!g_query) {
        // Called first so that the global-state reset is registered before the query exists.
        SetLookupConnection(g_connection);
        g_query = std::make_unique<TZQuery>(g_connection);
    }
    return *g_query;
}

bool DBSelectValues(const QString& Table, const QString& Field, const QString& Value, QStringList* Items,
                    int Mode, int MaxCount, const TSqlBedingung& Extra)
{
    TZConnection& c = verbindung();
    const QString table = c.QuoteIdent(Table);
    const QString col = c.QuoteIdent(c.FeldName(Table, Field));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(col, table);
    QVariantList werte;
    bedingungAnhaengen(sql, werte, textBedingung(c, col, Value, Mode), Extra);
    // Ordering by the folded value groups case variants together; the raw value then fixes the
    // order among them.
    sql += QStringLiteral(" ORDER BY %1, %2").arg(c.FoldExpr(col), col);
    if (MaxCount > 0)
        sql += QStringLiteral(" LIMIT %1").arg(MaxCount);
    setzen(sql, werte, Table);
    TZQuery& q = LookupQuery();
    q.Open();
    // Items is left untouched when there are no rows.
    if (q.IsEmpty())
        return false;
    if (Items) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QVariant v = q.Value(0);
            if (!v.isNull())
                Items->append(v.toString());
        }
    }
    return true;
}

bool DBOpenSql(const QString& Sql, const QVariantList& Params)
{
    // Free SQL gets an empty update table.
    setzen(Sql, Params, QString());
    TZQuery& q = LookupQuery();
    q.Open();
    return !q.IsEmpty();
}

void DBLookupWhere(const QString& Table, const QString& Fields, const TSqlBedingung& Where,
                   const QString& OrderBy, QVariant& Values)
{
    // Values is cleared before anything can throw, so every early exit leaves it null.
    Values = QVariant();
    TZConnection& c = verbindung();
    const QStringList names = feldNamen(c, Table, Fields, false, {});
    // With no fields, every column is selected, but Values then stays null because there are no
    // names to read.
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(names.isEmpty() ? QStringLiteral("*") : liste(c, names), c.QuoteIdent(Table));
    QVariantList werte;
    bedingungAnhaengen(sql, werte, Where, {});
    static const QRegularExpression trenner(QStringLiteral("[;,]"));
    QStringList order;
    // Example: "Name DESC;Nr" gives the quoted database name of Name followed by DESC, then Nr. An
    // ASC suffix is only removed.
    for (const QString& part : OrderBy.split(trenner, Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        QString richtung;
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            name.chop(5);
            richtung = QStringLiteral(" DESC");
        } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            name.chop(4);
        }
        order << c.QuoteIdent(c.FeldName(Table, name.trimmed())) + richtung;
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    setzen(sql, werte, Table);
    TZQuery& q = LookupQuery();
    // Closing first forces a fresh Open even when setzen left the statement unchanged.
    q.Close();
    q.Open();
    if (!q.IsEmpty() && !names.isEmpty())
        Values = werteLesen(q, names);
}

void DBLookupKey(const QString& Table, const QString& KeyField, const QVariant& KeyValue,
                 const QString& ResultFields, int Mode, const TSqlBedingung& Extra, QVariant& Values)
{
    Values = QVariant();
    TZConnection& c = verbindung();
    const QString key = c.FeldName(Table, KeyField);
    const QString k = c.QuoteIdent(key);
    // "*" selects every column but reports only the key.
    const bool alle = ResultFields.trimmed() == QLatin1String("*");
    const QStringList names = alle ? QStringList{key} : feldNamen(c, Table, ResultFields, true, key);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(alle ? QStringLiteral("*") : liste(c, names),
                                                          c.QuoteIdent(Table));
    // Only the two text modes fold the key; mode 0 and any unknown mode go through
    // BedingungGleich.
    const TSqlBedingung cond = Mode == LookupEnthaelt || Mode == LookupBeginntMit
        ? textBedingung(c, k, KeyValue.toString(), Mode)
        : BedingungGleich(c, Table, {key}, {KeyValue});
    QVariantList werte;
    bedingungAnhaengen(sql, werte, cond, Extra);
    // Ordering by the key fixes which of several matching rows comes first.
    sql += QStringLiteral(" ORDER BY ") + k;
    setzen(sql, werte, Table);
    TZQuery& q = LookupQuery();
    q.Close();
    q.Open();
    if (q.IsEmpty())
        return;
    if (alle) {
        Values = q.FieldByName(key);
        return;
    }
    // Names are rebuilt without the key, so the key is returned only when ResultFields itself
    // names it.
    Values = werteLesen(q, feldNamen(c, Table, ResultFields, false, {}));
}
