/*
 * Six cascading read-only lists over table KVHBSH. List s selects the distinct values of fields
 * 0..s, filtered by the current row of list s-1. Moving a list's cursor reloads every list to its
 * right, and Oeffnen loads all six from the first. SuchbegriffPositionieren looks up a search term
 * and positions the lists left to right, so each move has reloaded the lists to its right before
 * the next one is searched.
 */
#include "app/Materialauswahl.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "platform/Interaction.h"

namespace {

const QString kTabelle = QStringLiteral("KVHBSH");

// A NULL value gives empty text. Float fields are formatted with FloatToStrGeneral, all others
// with toString.
QString stufenText(const QVariant& v, TFeldTyp typ)
{
    if (v.isNull())
        return QString();
    if (typ == TFeldTyp::Float)
        return FloatToStrGeneral(v.toDouble());
    return v.toString();
}

} // namespace

// The order defines the levels: entry i is the key column of list i and the i-th column of every
// query from level i on.
const std::array<const char*, TMaterialAuswahl::Stufen>& TMaterialAuswahl::Felder()
{
    static const std::array<const char*, Stufen> felder{"Gruppe",    "KVHMaterial", "KVHQualitaet",
                                                       "KVHBreite", "KVHHoehe",    "KVHSUCHBEGRIFF"};
    return felder;
}

TMaterialAuswahl::TMaterialAuswahl(TZConnection& connection) : m_connection(connection)
{
    for (TZQuery& q : m_listen) {
        q.Connection = &m_connection;
        q.ReadOnly = true;
    }
}

void TMaterialAuswahl::Oeffnen()
{
    for (TZQuery& q : m_listen)
        q.Close();
    rechtsLesen(-1);
}

// For example, stufe 2 selects Gruppe, KVHMaterial and KVHQualitaet, each mapped by FeldName and
// quoted.
void TMaterialAuswahl::lesen(int stufe)
{
    TZQuery& q = m_listen[size_t(stufe)];
    QStringList spalten;
    for (int i = 0; i <= stufe; ++i)
        spalten << m_connection.QuoteIdent(m_connection.FeldName(kTabelle, QString::fromLatin1(Felder()[size_t(i)])));
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(spalten.join(QLatin1Char(',')),
                                                                    m_connection.QuoteIdent(kTabelle));
    QVariantList werte;
    if (stufe > 0) {
        const TZQuery& links = m_listen[size_t(stufe - 1)];
        // An empty left list empties this one, and through rechtsLesen every list further right as
        // well.
        if (links.IsEmpty()) {
            // Nothing on the left: nothing to show.
            sql += QStringLiteral(" WHERE 1=0");
        } else {
            QStringList felder;
            for (int i = 0; i < stufe; ++i) {
                felder << QString::fromLatin1(Felder()[size_t(i)]);
                // The left list holds columns 0..stufe-1, so its current row gives the whole
                // prefix to filter by.
                werte << links.Value(i);
            }
            // Exact values of the list on the left: a NULL group matches
            // NULL, and two groups that differ only in case stay apart.
            QStringList teile;
            QVariantList gebunden;
            // NULL values are tested with IS NULL and not bound, so werte ends up holding only the
            // placeholder values in order. For example, (A, NULL) gives "c0 = ? AND c1 IS NULL"
            // with [A] bound.
            for (int i = 0; i < stufe; ++i) {
                if (werte.at(i).isNull()) {
                    teile << spalten.at(i) + QStringLiteral(" IS NULL");
                } else {
                    teile << spalten.at(i) + QStringLiteral(" = ?");
                    gebunden << werte.at(i);
                }
            }
            sql += QStringLiteral(" WHERE ") + teile.join(QStringLiteral(" AND "));
            werte = gebunden;
        }
    }
    sql += QStringLiteral(" ORDER BY ") + spalten.join(QLatin1Char(','));
    q.SetSQL(sql, werte);
    q.Open();
    if (stufe == Suchbegriff) {
        Log(QStringLiteral("Open"));
        Log(QStringLiteral("REFRESH"));
    }
}

void TMaterialAuswahl::rechtsLesen(int stufe)
{
    // With -1, as from Oeffnen, all six lists are reloaded.
    for (int s = stufe + 1; s < Stufen; ++s)
        lesen(s);
}

int TMaterialAuswahl::Anzahl(int stufe) const
{
    const TZQuery& q = m_listen.at(size_t(stufe));
    // A closed query counts as empty.
    return q.Active() ? q.RecordCount() : 0;
}

QString TMaterialAuswahl::Text(int stufe, int zeile) const
{
    const TZQuery& q = m_listen.at(size_t(stufe));
    if (zeile < 0 || zeile >= Anzahl(stufe))
        return QString();
    return stufenText(q.RowValue(zeile, stufe), q.FieldType(stufe));
}

int TMaterialAuswahl::Zeile(int stufe) const
{
    const TZQuery& q = m_listen.at(size_t(stufe));
    // RecNo is 1-based; the result is 0-based, or -1 for an empty list.
    return Anzahl(stufe) > 0 ? q.RecNo() - 1 : -1;
}

void TMaterialAuswahl::Waehlen(int stufe, int zeile)
{
    // Choosing the current row again does nothing, so the lists to the right are not reloaded.
    if (zeile < 0 || zeile >= Anzahl(stufe) || zeile == Zeile(stufe))
        return;
    m_listen[size_t(stufe)].MoveTo(zeile + 1);
    if (stufe == Suchbegriff)
        Log(QStringLiteral("SCROLL"), AktuellerSuchbegriff());
    rechtsLesen(stufe);
}

QString TMaterialAuswahl::AktuellerSuchbegriff() const
{
    return Text(Suchbegriff, Zeile(Suchbegriff));
}

bool TMaterialAuswahl::positionieren(int stufe, const QVariantList& werte)
{
    TZQuery& q = m_listen[size_t(stufe)];
    const int vorher = Zeile(stufe);
    // The lists to the right are reloaded only when the cursor actually moved.
    const bool gefunden = !q.IsEmpty() && LocateByValues(q, werte);
    if (Zeile(stufe) != vorher)
        rechtsLesen(stufe);
    return gefunden;
}

void TMaterialAuswahl::SuchbegriffPositionieren(const QString& suchbegriff)
{
    if (!Offen())
        return;
    QVariant werte;
    QStringList felder;
    for (const char* f : Felder())
        felder << QString::fromLatin1(f);
    DBLookupKey(kTabelle, QStringLiteral("KVHSUCHBEGRIFF"), suchbegriff, felder.join(QLatin1Char(';')),
                LookupGleich, {}, werte);
    if (werte.isNull())
        return;
    const QVariantList satz = werte.toList();
    // A record with fewer than six values leaves every list where it is.
    if (satz.size() < Stufen)
        return;
    // bis(s) gives the first s+1 values, which is the full key of list s.
    const auto bis = [&satz](int stufe) { return satz.mid(0, stufe + 1); };
    const auto melden = [&satz](const QString& was, int stufe) {
        platform::ShowMessage(was + satz.at(stufe).toString() + QStringLiteral(" Nicht gefunden"));
    };
    // The order matters, since each positioning reloads the lists to its right. Misses in the
    // first three levels are reported; from Breite on they pass silently.
    if (!positionieren(Gruppe, bis(Gruppe)))
        melden(QStringLiteral("Gruppe "), Gruppe);
    if (!positionieren(Material, bis(Material)))
        melden(QStringLiteral("Material "), Material);
    if (!positionieren(Qualitaet, bis(Qualitaet)))
        melden(QStringLiteral("Qualitaet "), Qualitaet);
    for (int s = Breite; s < Stufen; ++s)
        positionieren(s, bis(s));
}
