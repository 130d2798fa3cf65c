/*
 * Holds query results in memory as a list of rows and lets callers browse, sort, search and edit
 * them, writing each change back as SQL. Open reads the rows through the connection (Lesen), sorts
 * them by the sorted-fields setting and puts the cursor on the first row, while Close empties
 * every buffer. Edit, Insert and Append switch the state and save the row's old values in m_alt,
 * and SetValue then changes the buffered row. Post writes that row as an INSERT or a guarded
 * UPDATE inside a transaction, and Cancel restores it. Every move goes through Bewegen, which
 * first settles a pending edit and then fires the scroll handlers; TZTable builds its SELECT from
 * a table name and a condition.
 */
#include "Allgemeines/ZDataset.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Key of a float field matched exactly enough to address the stored row.
constexpr double SchreibToleranz = 1e-7;

// Order of two values of one field: nulls first, numbers by value, texts
// ignoring case and then exactly.
int vergleichen(const QVariant& a, const QVariant& b, TFeldTyp typ)
{
    // A null sorts before any value and two nulls are equal; with a null and 5, the result is 0 -
    // 1 = -1.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    // Numeric field types, or two values that IstZahl accepts in any field, compare as doubles, so
    // in a text field "9" sorts before "10".
    if (typ == TFeldTyp::Integer || typ == TFeldTyp::Float || typ == TFeldTyp::Boolean
        || (IstZahl(a) && IstZahl(b))) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (typ == TFeldTyp::Datum) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = a.toString(), y = b.toString();
    // The case-folded comparison decides first, and only equal folded texts fall back to an exact
    // comparison, so the order between two different texts is never a tie.
    const int c = FoldText(x).compare(FoldText(y));
    return c != 0 ? c : x.compare(y);
}

// Equality used to match key values and to find changed fields: two nulls are equal, a null never
// equals a value, floats match within FeldToleranz, integers compare as 64-bit numbers, texts as
// strings, and other types use QVariant's own comparison.
bool gleich(const QVariant& a, const QVariant& b, TFeldTyp typ)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (typ == TFeldTyp::Float)
        return std::fabs(a.toDouble() - b.toDouble()) <= FeldToleranz;
    if (typ == TFeldTyp::Integer)
        return a.toLongLong() == b.toLongLong();
    if (typ == TFeldTyp::Text)
        return a.toString() == b.toString();
    return a == b;
}

// Splits at semicolons or commas, trims each name and drops empty ones, so "a; b,,c " gives a, b
// and c.
QStringList feldListe(const QString& fields)
{
    static const QRegularExpression trenner(QStringLiteral("[;,]"));
    QStringList result;
    for (QString f : fields.split(trenner, Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (!f.isEmpty())
            result << f;
    }
    return result;
}

// True when FeldWert gives the value back as it is.
bool schonPassend(const QVariant& v, TFeldTyp typ)
{
    if (v.isNull())
        return false;
    switch (typ) {
    case TFeldTyp::Integer:
        return v.typeId() == QMetaType::LongLong;
    case TFeldTyp::Float:
        return v.typeId() == QMetaType::Double;
    case TFeldTyp::Text:
        return v.typeId() == QMetaType::QString;
    default:
        // Dates, booleans and other types are kept exactly as the driver delivers them.
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TZConnection* connection)
    : Connection(connection)
{
}

TZAbstractRODataset::~TZAbstractRODataset() = default;

// Closes first, so the dataset is inactive afterwards and the new statement only takes effect at
// the next Open.
void TZAbstractRODataset::SetSQL(const QString& sql, const QVariantList& params)
{
    Close();
    m_sql = sql;
    m_params = params;
}

void TZAbstractRODataset::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// An already active dataset is left as it is, so rereading needs Reopen or Refresh.
void TZAbstractRODataset::Open()
{
    if (Active())
        return;
    Lesen();
    m_state = TDataSetState::dsBrowse;
    Sortieren();
    Positionieren(0);
    // Positionieren sets BOF only for an empty result, so it is set here explicitly after opening.
    m_bof = true;
}

// Drops rows, field names, types and saved old values without posting a pending edit, then resets
// the cursor to 0 with both BOF and EOF set.
void TZAbstractRODataset::Close()
{
    m_rows.clear();
    m_felder.clear();
    m_typen.clear();
    m_alt.clear();
    m_cur = 0;
    m_eof = m_bof = true;
    m_modified = false;
    m_state = TDataSetState::dsInactive;
}

void TZAbstractRODataset::Reopen()
{
    Close();
    Open();
}

// Throws when no connection is set. Field names and types are taken from the result record before
// any row is read, and each row becomes a vector with one QVariant per field.
void TZAbstractRODataset::Lesen()
{
    if (!Connection)
        throw EDatabaseError(QStringLiteral("Die Datenmenge hat keine Verbindung."));
    QSqlQuery q = Connection->Ausfuehren(SelectSql(), SelectParams());
    const QSqlRecord rec = q.record();
    m_felder.clear();
    m_typen.clear();
    // m_felder and m_typen stay parallel: index i of each belongs to column i of every row.
    for (int i = 0; i < rec.count(); ++i) {
        m_felder << rec.fieldName(i);
        m_typen << FeldTypVon(rec.field(i).metaType());
    }
    m_rows.clear();
    const int felder = rec.count();
    while (q.next()) {
        QVector<QVariant> row(felder);
        for (int i = 0; i < felder; ++i) {
            // A value the driver already gives in the field's type is kept.
            QVariant v = q.value(i);
            if (!schonPassend(v, m_typen.at(i)))
                v = FeldWert(v, m_typen.at(i));
            row[i] = std::move(v);
        }
        m_rows.append(std::move(row));
    }
}

// Rereads the data and tries to keep the same record current. The key values of the current row
// are saved, the new rows are sorted, and the first row with equal key values becomes current.
// Without a match the old position is kept, clipped to the new row count: old position 7 with 5
// rows left gives row 4.
void TZAbstractRODataset::Refresh()
{
    if (!Active())
        return;
    CheckActive();
    const QList<int> keys = SchluesselIndizes();
    QVector<QVariant> keyValues;
    // An empty old result leaves keyValues empty, so no search is made.
    if (!m_rows.isEmpty())
        for (int k : keys)
            keyValues << m_rows.at(m_cur).at(k);
    const int oldPos = m_cur;
    Lesen();
    Sortieren();
    int pos = -1;
    if (!keyValues.isEmpty())
        for (int r = 0; r < m_rows.size() && pos < 0; ++r) {
            bool ok = true;
            for (int i = 0; i < keys.size() && ok; ++i)
                ok = gleich(m_rows.at(r).at(keys.at(i)), keyValues.at(i), m_typen.at(keys.at(i)));
            if (ok)
                pos = r;
        }
    // With no rows, min gives -1 and Positionieren clamps it to 0.
    Positionieren(pos >= 0 ? pos : std::min(oldPos, int(m_rows.size()) - 1));
}

// Clamps into 0 to row count minus 1 (0 when empty), so an out-of-range index lands on the first
// or last row. BOF and EOF are set here only for an empty dataset.
void TZAbstractRODataset::Positionieren(int index)
{
    m_cur = std::clamp(index, 0, std::max(0, int(m_rows.size()) - 1));
    m_eof = m_rows.isEmpty();
    m_bof = m_rows.isEmpty();
}

void TZAbstractRODataset::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar."));
}

// Leaves edit or insert mode as the platform did before moving: a
// modified record is posted, an unmodified one cancelled.
void TZAbstractRODataset::BrowseModus()
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        m_modified ? Post() : Cancel();
}

// Frame of every move: it requires an active dataset and settles a pending edit while its row is
// still current. It then runs the move between BeforeScroll and AfterScroll and forces both flags
// on an empty dataset, whatever the move set.
void TZAbstractRODataset::Bewegen(const std::function<void()>& bewegung)
{
    CheckActive();
    BrowseModus();
    if (BeforeScroll) BeforeScroll(*this);
    bewegung();
    if (m_rows.isEmpty())
        m_eof = m_bof = true;
    if (AfterScroll) AfterScroll(*this);
}

void TZAbstractRODataset::First()
{
    Bewegen([this] {
        Positionieren(0);
        // Positionieren sets BOF only for empty data, so First sets it explicitly.
        m_bof = true;
    });
}

void TZAbstractRODataset::Last()
{
    Bewegen([this] {
        Positionieren(int(m_rows.size()) - 1);
        // Likewise EOF is set explicitly after moving to the last row.
        m_eof = true;
    });
}

void TZAbstractRODataset::Next()
{
    Bewegen([this] {
        // Moving forward leaves BOF. On the last row the cursor stays and only EOF is set, so
        // calling Next until EOF visits every row once.
        m_bof = false;
        if (m_cur + 1 < m_rows.size())
            ++m_cur;
        else
            m_eof = true;
    });
}

void TZAbstractRODataset::Prior()
{
    Bewegen([this] {
        m_eof = false;
        // Mirror of Next: on the first row the cursor stays and only BOF is set.
        if (m_cur > 0)
            --m_cur;
        else
            m_bof = true;
    });
}

void TZAbstractRODataset::MoveTo(int recNo)
{
    // recNo counts from 1, and because of the clamping, 0 or too large a number lands on the first
    // or last row.
    Bewegen([this, recNo] { Positionieren(recNo - 1); });
}

// Case-insensitive lookup that returns the first matching position, or -1.
int TZAbstractRODataset::FindField(const QString& name) const
{
    for (int i = 0; i < m_felder.size(); ++i)
        if (m_felder.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Positions of the named fields that the dataset has, in the given order.
QList<int> TZAbstractRODataset::VorhandeneFelder(const QStringList& names) const
{
    QList<int> result;
    for (const QString& n : names)
        if (const int i = FindField(n); i >= 0)
            result << i;
    return result;
}

// Like FindField, but an unknown name throws instead of giving -1.
int TZAbstractRODataset::FieldIndex(const QString& name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return i;
}

// An empty dataset or a bad index gives an invalid QVariant instead of throwing.
QVariant TZAbstractRODataset::Value(int index) const
{
    if (m_rows.isEmpty() || index < 0 || index >= m_felder.size())
        return QVariant();
    return m_rows.at(m_cur).at(index);
}

QVariant TZAbstractRODataset::OldValue(int index) const
{
    // The saved values are returned only in edit mode; in insert or browse mode the current value
    // is returned.
    if (m_state == TDataSetState::dsEdit && index >= 0 && index < m_alt.size())
        return m_alt.at(index);
    return Value(index);
}

void TZAbstractRODataset::SetValue(int index, const QVariant& value)
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus"));
    if (index < 0 || index >= m_felder.size())
        throw EDatabaseError(QStringLiteral("Feld nicht gefunden"));
    // The value is converted to the field's type first, so it is compared with the stored cell in
    // the same form.
    const QVariant v = FeldWert(value, m_typen.at(index));
    QVariant& cell = m_rows[m_cur][index];
    // Unchanged means both null, or both non-null and equal. Only a real change sets m_modified,
    // which decides whether Post writes and whether BrowseModus posts or cancels.
    const bool unveraendert = cell.isNull() == v.isNull() && (v.isNull() || cell == v);
    if (!unveraendert) {
        cell = v;
        m_modified = true;
    }
}

QVariant TZAbstractRODataset::RowValue(int row, int index) const
{
    if (row < 0 || row >= m_rows.size() || index < 0 || index >= m_felder.size())
        return QVariant();
    return m_rows.at(row).at(index);
}

QVector<QVariant> TZAbstractRODataset::CurrentRow() const
{
    // With no rows, a vector of nulls with one entry per field is returned.
    return m_rows.isEmpty() ? QVector<QVariant>(m_felder.size()) : m_rows.at(m_cur);
}

// Overwrites the current buffered row directly, without a state check and without setting
// m_modified. Values beyond the field count are ignored, and fields without a value stay
// unchanged.
void TZAbstractRODataset::SetCurrentRow(const QVector<QVariant>& values)
{
    if (m_rows.isEmpty())
        return;
    for (int i = 0; i < values.size() && i < m_felder.size(); ++i)
        m_rows[m_cur][i] = FeldWert(values.at(i), m_typen.at(i));
}

// When the dataset is open, it is resorted at once and moved to row 0 without firing the scroll
// handlers.
void TZAbstractRODataset::SetSortedFields(const QString& fields)
{
    m_sortedFields = fields;
    if (Active()) {
        Sortieren();
        Positionieren(0);
    }
}

// Settles a pending edit first and returns the permutation, where entry n is the former index of
// the row now at n. An inactive dataset only stores the setting and returns an empty list.
QList<int> TZAbstractRODataset::SortBy(const QString& fields)
{
    BrowseModus();
    m_sortedFields = fields;
    if (!Active())
        return {};
    const QList<int> reihenfolge = Sortieren();
    Positionieren(0);
    return reihenfolge;
}

// Sorts m_rows in place by a list such as "Name DESC; Nr". Each entry may end in ASC or DESC, and
// unknown names are skipped. With no usable field the rows stay as they are and the identity
// permutation is returned.
QList<int> TZAbstractRODataset::Sortieren()
{
    static const QRegularExpression richtung(QStringLiteral("\\s+(ASC|DESC)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<int> felder;
    QList<bool> absteigend;
    for (QString f : feldListe(m_sortedFields)) {
        const QRegularExpressionMatch m = richtung.match(f);
        // Sorting is ascending unless the entry ends in DESC, in any case.
        const bool ab = m.hasMatch() && m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (m.hasMatch())
            f = f.left(m.capturedStart()).trimmed();
        if (const int i = FindField(f); i >= 0) {
            felder << i;
            absteigend << ab;
        }
    }
    QList<int> reihenfolge(m_rows.size());
    std::iota(reihenfolge.begin(), reihenfolge.end(), 0);
    if (felder.isEmpty())
        return reihenfolge;
    // Texts are folded once per row, not on every comparison.
    const auto textFeld = [this](int i) {
        const TFeldTyp t = m_typen.at(i);
        return t != TFeldTyp::Integer && t != TFeldTyp::Float && t != TFeldTyp::Boolean && t != TFeldTyp::Datum;
    };
    // So is whether a row's value compares as a text (neither empty nor a
    // number). A field's folded texts share one buffer: a string per row
    // would cost an allocation each.
    struct Gefaltet {
        QString puffer;
        std::vector<std::pair<qsizetype, qsizetype>> stellen;   // start and length per row
        std::vector<char> alsText;
        QStringView text(int row) const
        {
            const auto& [start, laenge] = stellen[size_t(row)];
            return QStringView(puffer.constData() + start, laenge);
        }
    };
    // One entry per sort key. Entries for non-text fields stay empty, which the comparator detects
    // through alsText.empty().
    std::vector<Gefaltet> gefaltet(size_t(felder.size()));
    for (int k = 0; k < felder.size(); ++k) {
        const int i = felder.at(k);
        if (!textFeld(i))
            continue;
        Gefaltet& g = gefaltet[size_t(k)];
        // The first pass adds up the text lengths so the buffer is reserved once; rows "ab", null
        // and "xyz" reserve 5.
        qsizetype gesamt = 0;
        g.alsText.reserve(size_t(m_rows.size()));
        for (const QVector<QVariant>& row : std::as_const(m_rows)) {
            const QVariant& v = row.at(i);
            const bool text = !v.isNull() && !IstZahl(v);
            g.alsText.push_back(text);
            if (text)
                gesamt += v.toString().size();
        }
        g.puffer.reserve(gesamt);
        g.stellen.reserve(size_t(m_rows.size()));
        for (int r = 0; r < m_rows.size(); ++r) {
            const qsizetype start = g.puffer.size();
            if (g.alsText[size_t(r)])
                FoldTextAnhaengen(m_rows.at(r).at(i).toString(), g.puffer);
            // Every row gets an entry, with zero length for nulls and numbers, so stellen can be
            // indexed by row number.
            g.stellen.emplace_back(start, g.puffer.size() - start);
        }
    }
    // stable_sort keeps rows that are equal in every key in their previous order. Keys are tried
    // in sequence, the first one that differs decides, and a descending key turns the test around.
    std::stable_sort(reihenfolge.begin(), reihenfolge.end(), [&](int a, int b) {
        for (int k = 0; k < felder.size(); ++k) {
            const int i = felder.at(k);
            const QVariant& x = m_rows.at(a).at(i);
            const QVariant& y = m_rows.at(b).at(i);
            int c = 0;
            const Gefaltet& g = gefaltet[size_t(k)];
            // Folded texts are used only when both rows hold text. A null or a number on either
            // side goes through vergleichen, which puts nulls first and compares numbers by value.
            if (!g.alsText.empty() && g.alsText[size_t(a)] && g.alsText[size_t(b)]) {
                c = g.text(a).compare(g.text(b));
                if (c == 0)
                    c = x.toString().compare(y.toString());
            } else {
                c = vergleichen(x, y, m_typen.at(i));
            }
            if (c != 0)
                return absteigend.at(k) ? c > 0 : c < 0;
        }
        return false;
    });
    QList<QVector<QVariant>> sortiert;
    sortiert.reserve(m_rows.size());
    // Rows are moved into their new order, because reihenfolge[n] names the old index of new row
    // n.
    for (int alt : reihenfolge)
        sortiert.append(std::move(m_rows[alt]));
    m_rows = std::move(sortiert);
    return reihenfolge;
}

// Unlike VorhandeneFelder, an unknown name throws here.
QList<int> TZAbstractRODataset::FeldIndizes(const QString& keyFields) const
{
    QList<int> result;
    for (const QString& n : feldListe(keyFields))
        result << FieldIndex(n);
    return result;
}

// Throws when the value count differs from the field count. A null or invalid value becomes a null
// key, which searches for null cells. For partial keys and for Text or Sonstiges fields the key
// becomes a string, folded when the search ignores case; other values are kept as given.
QVector<QVariant> TZAbstractRODataset::UmgewandeltWerte(const QVariantList& values, const QList<int>& felder,
                                                       TLocateOptions options) const
{
    if (values.size() != felder.size())
        throw EDatabaseError(QStringLiteral("Die Anzahl der Suchfeldwerte ist nicht korrekt"));
    QVector<QVariant> keys;
    for (int i = 0; i < felder.size(); ++i) {
        const QVariant& v = values.at(i);
        const TFeldTyp typ = m_typen.at(felder.at(i));
        if (v.isNull() || !v.isValid())
            keys << QVariant();
        else if (options.PartialKey || typ == TFeldTyp::Text || typ == TFeldTyp::Sonstiges)
            keys << (options.CaseInsensitive ? FoldText(v.toString()) : v.toString());
        else
            keys << v;
    }
    return keys;
}

// Linear search from the first row for a row whose key fields all match. The first match becomes
// current between the scroll handlers. Without a match the cursor stays where it is and no handler
// fires.
bool TZAbstractRODataset::Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options)
{
    CheckActive();
    BrowseModus();
    const QList<int> felder = FeldIndizes(keyFields);
    const QVector<QVariant> keys = UmgewandeltWerte(values, felder, options);
    m_found = false;
    for (int r = 0; r < m_rows.size() && !m_found; ++r) {
        bool ok = true;
        for (int i = 0; i < felder.size() && ok; ++i) {
            const QVariant& cell = m_rows.at(r).at(felder.at(i));
            const QVariant& key = keys.at(i);
            const TFeldTyp typ = m_typen.at(felder.at(i));
            if (key.isNull()) {
                ok = cell.isNull();
            } else if (cell.isNull()) {
                ok = false;
            } else if (key.typeId() == QMetaType::QString) {
                const QString text = options.CaseInsensitive ? FoldText(cell.toString()) : cell.toString();
                ok = options.PartialKey ? text.startsWith(key.toString()) : text == key.toString();
            } else if (typ == TFeldTyp::Float || key.typeId() == QMetaType::Double) {
                bool conv = false;
                const double k = key.toDouble(&conv);
                ok = conv && std::fabs(cell.toDouble() - k) <= FeldToleranz;
            } else {
                // All remaining types compare as 64-bit integers.
                bool conv = false;
                const qlonglong k = key.toLongLong(&conv);
                ok = conv && cell.toLongLong() == k;
            }
        }
        if (ok) {
            if (BeforeScroll) BeforeScroll(*this);
            Positionieren(r);
            if (AfterScroll) AfterScroll(*this);
            m_found = true;
        }
    }
    return m_found;
}

// True when the row is at or above the key in every key field. A null key requires a null cell,
// and a null cell under a non-null key fails. With partialKey only the cell's first key-length
// characters count, so key "ab" accepts "abc" and "b" but not "aa".
bool CompareFieldsGreaterOrEqual(const QList<int>& felder, const QVector<QVariant>& keys,
                                 const QVector<QVariant>& row, const QList<TFeldTyp>& typen,
                                 bool partialKey, bool caseInsensitive)
{
    for (int i = 0; i < felder.size(); ++i) {
        const QVariant& key = keys.at(i);
        const QVariant& cell = row.at(felder.at(i));
        if (key.isNull()) {
            if (!cell.isNull())
                return false;
            continue;
        }
        if (cell.isNull())
            return false;
        bool ok = false;
        if (partialKey) {
            const QString text = caseInsensitive ? FoldText(cell.toString()) : cell.toString();
            const QString k = key.toString();
            ok = QStringView(text).left(k.size()).compare(k) >= 0;
        } else {
            switch (typen.at(felder.at(i))) {
            case TFeldTyp::Boolean:
            case TFeldTyp::Integer:
                ok = cell.toLongLong() >= key.toLongLong();
                break;
            case TFeldTyp::Datum:
                ok = cell.toDateTime() >= key.toDateTime();
                break;
            case TFeldTyp::Float:
                // FeldToleranz lets a cell just below the key still count as equal.
                ok = cell.toDouble() >= key.toDouble() - FeldToleranz;
                break;
            default: {
                const QString text = caseInsensitive ? FoldText(cell.toString()) : cell.toString();
                ok = text.compare(key.toString()) >= 0;
            }
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

// Unknown field names are dropped, giving -1 when none are left. Returns the 1-based number of the
// first row in the current order that passes CompareFieldsGreaterOrEqual, or -1. Each field is
// tested on its own, so the row found must be at or above every key.
int TZAbstractRODataset::LocateNearestRecord(const QString& keyFields, const QVariantList& values,
                                             TLocateOptions options)
{
    CheckActive();
    const QList<int> felder = VorhandeneFelder(feldListe(keyFields));
    if (felder.isEmpty())
        return -1;
    const QVector<QVariant> keys = UmgewandeltWerte(values, felder, options);
    for (int r = 0; r < m_rows.size(); ++r)
        if (CompareFieldsGreaterOrEqual(felder, keys, m_rows.at(r), m_typen, options.PartialKey,
                                        options.CaseInsensitive))
            return r + 1;
    return -1;
}

// BeforeScroll fires even when nothing is found, AfterScroll only on a hit; without a hit the
// cursor stays where it is.
bool TZAbstractRODataset::LocateNearest(const QString& keyFields, const QVariantList& values,
                                        TLocateOptions options)
{
    BrowseModus();
    if (BeforeScroll) BeforeScroll(*this);
    const int recNo = LocateNearestRecord(keyFields, values, options);
    m_found = recNo > 0;
    if (m_found) {
        Positionieren(recNo - 1);
        if (AfterScroll) AfterScroll(*this);
    }
    return m_found;
}

// ---------------------------------------------------------------------------
// Editing

void TZAbstractRODataset::Edit()
{
    // Calling Edit while already editing or inserting does nothing, and an empty dataset switches
    // to Insert instead. m_alt keeps a copy of the row for Cancel, OldValue and the UPDATE guard.
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht bearbeitet werden."));
    if (m_rows.isEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    m_alt = m_rows.at(m_cur);
    m_modified = false;
    m_state = TDataSetState::dsEdit;
    if (AfterEdit) AfterEdit(*this);
}

void TZAbstractRODataset::Insert()
{
    // Settles any pending edit, then inserts an all-null row before the current one (at 0 when
    // empty) and makes it current. m_insertPos remembers the row for Cancel. BeforeEdit and
    // AfterEdit are not fired here.
    CheckActive();
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht bearbeitet werden."));
    BrowseModus();
    const int pos = m_rows.isEmpty() ? 0 : m_cur;
    m_rows.insert(pos, QVector<QVariant>(m_felder.size()));
    m_alt = m_rows.at(pos);
    m_cur = pos;
    m_eof = m_bof = false;
    m_insertPos = pos;
    m_modified = false;
    m_state = TDataSetState::dsInsert;
}

void TZAbstractRODataset::Append()
{
    // Same as Insert, except that the empty row goes to the end.
    CheckActive();
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht bearbeitet werden."));
    BrowseModus();
    m_rows.append(QVector<QVariant>(m_felder.size()));
    m_cur = int(m_rows.size()) - 1;
    m_alt = m_rows.at(m_cur);
    m_eof = m_bof = false;
    m_insertPos = m_cur;
    m_modified = false;
    m_state = TDataSetState::dsInsert;
}

void TZAbstractRODataset::Cancel()
{
    // In edit mode the saved row is restored. In insert mode the added row is removed and the
    // cursor re-clamped, so it rests on the row that followed it or on the new last row. In browse
    // mode nothing happens.
    if (m_state == TDataSetState::dsEdit) {
        m_rows[m_cur] = m_alt;
    } else if (m_state == TDataSetState::dsInsert) {
        if (m_insertPos >= 0 && m_insertPos < m_rows.size())
            m_rows.removeAt(m_insertPos);
        Positionieren(m_cur);
    } else {
        return;
    }
    m_insertPos = -1;
    m_modified = false;
    m_state = TDataSetState::dsBrowse;
}

void TZAbstractRODataset::Post()
{
    // Only new or modified records are written; an unmodified edit simply returns to browse mode.
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (BeforePost) BeforePost(*this);
    // The handler may have cancelled the edit (the stored record won).
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (m_state == TDataSetState::dsInsert || m_modified) {
        // OnUpdateRecord runs before the transaction starts.
        if (OnUpdateRecord) OnUpdateRecord(*this);
        try {
            // A transaction even for one statement: one that lost its
            // connection runs again, and no change is made twice.
            if (Connection) {
                InTransaktion(*Connection, [this] {
                    Schreiben();
                    if (AfterUpdateRecord)
                        AfterUpdateRecord(*this);
                });
            } else {
                Schreiben();
            }
        } catch (const EDatabaseError& e) {
            // After the handler the error is rethrown. The state stays in edit or insert mode, so
            // the caller can correct the record or cancel.
            if (OnApplyUpdateError) OnApplyUpdateError(*this, e);
            throw;
        }
    }
    m_insertPos = -1;
    m_modified = false;
    m_state = TDataSetState::dsBrowse;
}

// The key is taken from a TZTable's Keyfields first, otherwise from the update table's primary key
// when connected. Names missing from the result are dropped, and without any the whole row serves
// as the key.
QList<int> TZAbstractRODataset::SchluesselIndizes() const
{
    QStringList names;
    if (const auto* table = dynamic_cast<const TZTable*>(this))
        names = feldListe(table->Keyfields());
    if (names.isEmpty() && Connection && Connection->Connected() && !m_updateTable.isEmpty())
        names = Connection->Primaerschluessel(m_updateTable);
    QList<int> result = VorhandeneFelder(names);
    if (result.isEmpty())
        for (int i = 0; i < m_felder.size(); ++i)
            result << i;
    return result;
}

// Chooses the statement by m_state. An insert sends only the non-null fields and leaves the rest
// to the database. An edit sends only the fields that differ from m_alt.
void TZAbstractRODataset::Schreiben()
{
    if (m_updateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht bearbeitet werden."));
    TZConnection& c = *Connection;
    const QString table = c.QuoteIdent(m_updateTable);
    const QVector<QVariant>& row = m_rows.at(m_cur);
    if (m_state == TDataSetState::dsInsert) {
        QStringList cols, marks;
        QVariantList werte;
        for (int i = 0; i < m_felder.size(); ++i) {
            if (row.at(i).isNull())
                continue;
            cols << c.QuoteIdent(m_felder.at(i));
            marks << QStringLiteral("?");
            werte << row.at(i);
        }
        // When every field is null, DEFAULT VALUES keeps the INSERT valid.
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QLatin1Char(',')),
                                                                   marks.join(QLatin1Char(',')));
        c.Ausfuehren(sql, werte);
        return;
    }
    QStringList sets;
    QVariantList werte;
    for (int i = 0; i < m_felder.size(); ++i) {
        // Fields that gleich finds equal are skipped, so a float that moved by less than
        // FeldToleranz is not written.
        if (gleich(row.at(i), m_alt.at(i), m_typen.at(i)) && row.at(i).isNull() == m_alt.at(i).isNull())
            continue;
        sets << c.QuoteIdent(m_felder.at(i)) + QStringLiteral(" = ?");
        werte << (row.at(i).isNull() ? QVariant() : row.at(i));
    }
    if (sets.isEmpty())
        return;
    // The key condition is built from the old values, so a changed key field still finds the
    // stored row. Its parameters follow the SET values in werte, in placeholder order.
    QString where = SchluesselBedingung(m_alt, werte);
    // A change stored by another workstation since the check must not be
    // overwritten: the changed fields must still hold what was read.
    for (int i = 0; i < m_felder.size(); ++i) {
        if (gleich(row.at(i), m_alt.at(i), m_typen.at(i)) && row.at(i).isNull() == m_alt.at(i).isNull())
            continue;
        // Dates and other values do not compare reliably in SQL; the check covers them.
        if (m_typen.at(i) == TFeldTyp::Datum || m_typen.at(i) == TFeldTyp::Sonstiges)
            continue;
        const QString col = c.QuoteIdent(m_felder.at(i));
        const QVariant& alt = m_alt.at(i);
        if (alt.isNull() || (m_typen.at(i) == TFeldTyp::Text && alt.toString().isEmpty())) {
            // The check takes an empty text for no value.
            where += QStringLiteral(" AND (%1 IS NULL").arg(col)
                + (m_typen.at(i) == TFeldTyp::Text ? QStringLiteral(" OR %1 = '')").arg(col) : QStringLiteral(")"));
        } else if (m_typen.at(i) == TFeldTyp::Float) {
            where += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(col);
            // The old float is matched within plus or minus FeldToleranz: old 2.5 becomes BETWEEN
            // 2.5 - FeldToleranz AND 2.5 + FeldToleranz.
            werte << alt.toDouble() - FeldToleranz << alt.toDouble() + FeldToleranz;
        } else {
            where += QStringLiteral(" AND %1 = ?").arg(col);
            werte << alt;
        }
    }
    QSqlQuery q = c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(table, sets.join(QStringLiteral(", ")), where),
                               werte);
    // No affected row means the key or one of the guarded old values no longer matches. The
    // exception leaves Schreiben and, through Post, reaches OnApplyUpdateError.
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(QStringLiteral(
            "Der Datensatz wurde nicht gefunden: er wurde inzwischen von einem anderen Benutzer geändert oder gelöscht."));
}

void TZAbstractRODataset::SetOldValues(const QVector<QVariant>& values)
{
    // Other states and vectors of a different length are ignored.
    if (m_state == TDataSetState::dsEdit && values.size() == m_alt.size())
        m_alt = values;
}

// The stored record by the key values of a row; appends the values.
QString TZAbstractRODataset::SchluesselBedingung(const QVector<QVariant>& row, QVariantList& werte) const
{
    // Joins one condition per key field with AND. A null becomes IS NULL, a float a range of plus
    // or minus SchreibToleranz, and anything else an equality whose placeholder value is appended
    // to werte.
    QStringList where;
    for (int k : SchluesselIndizes()) {
        const QString col = Connection->QuoteIdent(m_felder.at(k));
        const QVariant& v = row.at(k);
        if (v.isNull()) {
            where << col + QStringLiteral(" IS NULL");
        } else if (m_typen.at(k) == TFeldTyp::Float) {
            where << col + QStringLiteral(" BETWEEN ? AND ?");
            werte << v.toDouble() - SchreibToleranz << v.toDouble() + SchreibToleranz;
        } else {
            where << col + QStringLiteral(" = ?");
            werte << v;
        }
    }
    return where.join(QStringLiteral(" AND "));
}

void TZAbstractRODataset::Delete()
{
    Delete({});
}

// In insert mode the new row is only discarded. In edit mode the edit is cancelled first, so the
// key comes from the stored values. The DELETE runs before the buffer changes, so a throwing
// statement leaves the row in place. beforeRemoval receives the index just before the row leaves
// the buffer, and the cursor then stays at that index, clamped.
void TZAbstractRODataset::Delete(const std::function<void(int row)>& beforeRemoval)
{
    CheckActive();
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht bearbeitet werden."));
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::dsEdit)
        Cancel();
    if (m_rows.isEmpty())
        return;
    QVariantList werte;
    const QString where = SchluesselBedingung(m_rows.at(m_cur), werte);
    InTransaktion(*Connection, [&] {
        Connection->Ausfuehren(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(Connection->QuoteIdent(m_updateTable), where), werte);
    });
    if (beforeRemoval)
        beforeRemoval(m_cur);
    m_rows.removeAt(m_cur);
    Positionieren(m_cur);
}

// ---------------------------------------------------------------------------

void TZTable::SetTableName(const QString& name)
{
    // Also sets the update target and clears the condition. SetSQL, called through SqlSetzen,
    // closes the dataset.
    m_tableName = name;
    SetUpdateTable(name);
    m_where = {};
    SqlSetzen();
}

void TZTable::SetWhere(const TSqlBedingung& where)
{
    // The open state is saved because SqlSetzen closes the dataset; reopening afterwards rereads
    // with the new condition. With an unchanged condition, an open dataset stays open without
    // rereading.
    const bool aktiv = Active();
    if (!(where == m_where)) {
        m_where = where;
        SqlSetzen();
    }
    SetActive(aktiv);
}

void TZTable::SetKeyfields(const QString& fields)
{
    // The key fields also become the sort order when none has been set.
    m_keyfields = fields;
    if (SortedFields().isEmpty())
        SetSortedFields(fields);
}

void TZTable::SqlSetzen()
{
    // Without a connection the name is put in double quotes.
    const QString quoted = Connection ? Connection->QuoteIdent(m_tableName)
                                      : QLatin1Char('"') + m_tableName + QLatin1Char('"');
    QString sql = QStringLiteral("SELECT * FROM ") + quoted;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where.Text;
    // The condition's parameters go along with the statement, matching its placeholders.
    SetSQL(sql, m_where.Werte);
}
