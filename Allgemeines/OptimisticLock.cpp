/*
 * Guards the post of an edited record against a change another user stored meanwhile. The edited
 * values are first compared with those read when the edit began; only if something was edited is
 * the stored row read again by the old key values and compared with those old values. On a
 * conflict the user keeps the change, which rewrites the old values so the post goes ahead, or
 * drops it. A global busy flag, held by LockBusyGuard during the read and the question, makes a
 * check started meanwhile pass at once.
 */
#include "Allgemeines/OptimisticLock.h"

#include "Allgemeines/ZDataset.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

const QString TextGeaendert = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert");
const QString TextGeloescht = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer gelöscht");
const QString Speichern = QStringLiteral("Meine Änderung speichern");
const QString Verwerfen = QStringLiteral("Meine Änderung verwerfen");

// Typed comparison: numbers within the field tolerance, so that a value
// never counts as changed because of its formatting.
bool gleicherWert(const QVariant& a, const QVariant& b, TFeldTyp typ)
{
    // Null matches only null or an empty text: null against "" is equal, null against 0 is not, as
    // 0 reads as "0".
    if (a.isNull() || b.isNull()) {
        const auto leer = [](const QVariant& v) { return v.isNull() || v.toString().isEmpty(); };
        return leer(a) && leer(b);
    }
    switch (typ) {
    case TFeldTyp::Float:
        return std::fabs(a.toDouble() - b.toDouble()) <= FeldToleranz;
    case TFeldTyp::Integer:
    case TFeldTyp::Boolean:
        // Booleans compare as integers, so true and 1 are the same value.
        return a.toLongLong() == b.toLongLong();
    case TFeldTyp::Datum:
        return a.toDateTime() == b.toDateTime();
    default:
        return a.toString() == b.toString();
    }
}

// Raises the busy flag for its lifetime; the destructor lowers it on every way out of the check, a
// thrown exception included.
class LockBusyGuard {
public:
    LockBusyGuard() { OptimisticLockBusy() = true; }
    ~LockBusyGuard() { OptimisticLockBusy() = false; }
    LockBusyGuard(const LockBusyGuard&) = delete;
    LockBusyGuard& operator=(const LockBusyGuard&) = delete;
};

int fragen(const QString& text, const QStringList& buttons)
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::CustomButtons;
    r.msgType = platform::MsgType::Warning;
    r.text = text;
    r.items = buttons;
    return platform::interaction().ask(r).index;
}

} // namespace

bool& OptimisticLockBusy()
{
    static bool busy = false;
    // Registered once, on the first call; the callback clears the flag when the platform resets
    // its global state.
    static const bool registered = platform::registerGlobalState(QStringLiteral("OptimisticLockBusy"), [] { busy = false; });
    Q_UNUSED(registered);
    return busy;
}

bool CheckRecordUnchanged(TZTable& Table, const QList<int>& KeyFields)
{
    if (Table.State() != TDataSetState::dsEdit || !Table.Modified() || OptimisticLockBusy())
        return true;
    bool geaendert = false;
    // Stops at the first field that differs; with none, nothing was edited and no read is needed.
    for (int i = 0; i < Table.FieldCount() && !geaendert; ++i)
        geaendert = !gleicherWert(Table.Value(i), Table.OldValue(i), Table.FieldType(i));
    if (!geaendert)
        return true;

    const LockBusyGuard guard;
    TZConnection& c = *Table.Connection;
    QStringList felder;
    QVariantList werte;
    for (int k : KeyFields) {
        felder << Table.FieldName(k);
        werte << Table.OldValue(k);
    }
    // Built from the old key values, so a key changed by this edit still finds the stored row.
    const TSqlBedingung cond = BedingungGleich(c, Table.TableName(), felder, werte);
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT * FROM %1 WHERE %2")
                                   .arg(c.QuoteIdent(Table.TableName()), cond.Text),
                               cond.Werte);
    if (!q.next()) {
        DatensatzGeloeschtMelden();
        Table.Cancel();
        Table.Refresh();
        return false;
    }
    const QSqlRecord rec = q.record();
    QVector<QVariant> gespeichert(Table.FieldCount());
    bool anders = false;
    for (int i = 0; i < Table.FieldCount(); ++i) {
        // A field the query does not return takes its old value and so never counts as changed.
        const int j = rec.indexOf(Table.FieldName(i));
        gespeichert[i] = j >= 0 ? q.value(j) : Table.OldValue(i);
        if (!gleicherWert(gespeichert[i], Table.OldValue(i), Table.FieldType(i)))
            anders = true;
    }
    if (!anders)
        return true;
    if (MeineAenderungSpeichern()) {
        // The user's fields are written over what was shown to them; the
        // write still refuses a change stored after this check.
        QVector<QVariant> alt(Table.FieldCount());
        // A field the user edited gets the stored value as its old value, so the post compares
        // against the row as stored now; fields left alone keep the old value.
        for (int i = 0; i < Table.FieldCount(); ++i)
            alt[i] = gleicherWert(Table.Value(i), Table.OldValue(i), Table.FieldType(i)) ? Table.OldValue(i)
                                                                                         : gespeichert[i];
        Table.SetOldValues(alt);
        return true;
    }
    Table.Cancel();
    // Shows the other user's values in place of the dropped edit.
    Table.SetCurrentRow(gespeichert);
    return false;
}

bool MeineAenderungSpeichern()
{
    // Index 1 is Verwerfen; any other index keeps the change.
    return fragen(TextGeaendert, {Speichern, Verwerfen}) != 1;
}

void DatensatzGeloeschtMelden()
{
    fragen(TextGeloescht, {Verwerfen});
}
