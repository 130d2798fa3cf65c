/*
 * Shows a TZTable's rows to Qt views and turns view edits into dataset calls. Cells are read with
 * RowValue, which leaves the cursor where it is. setData, removeRows and Anfuegen first move the
 * cursor with MoveTo, then call Edit, Delete or Append and Post, and wrap each change in the
 * matching Qt begin/end notifications so attached views stay in step. sort gets the old row of
 * each new row from SortBy and uses it to move the persistent indexes. An EDatabaseError is
 * caught, the dataset is cancelled where an edit was open, and the message goes to Fehlersammlung
 * when that is set, otherwise to an error dialog.
 */
#include "Allgemeines/ZTableModel.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/OptimisticLock.h"
#include "Allgemeines/ZDataset.h"
#include "platform/Interaction.h"

#include <QDateTime>

namespace {

// Keeps the table's own before-post check from asking a second time.
class CheckLaeuft {
public:
    // Saves the current flag and sets it while the guard lives; the destructor puts the saved
    // value back even when Post throws, so nested guards unwind to the right state.
    CheckLaeuft() : m_vorher(OptimisticLockBusy()) { OptimisticLockBusy() = true; }
    ~CheckLaeuft() { OptimisticLockBusy() = m_vorher; }
    CheckLaeuft(const CheckLaeuft&) = delete;
    CheckLaeuft& operator=(const CheckLaeuft&) = delete;

private:
    bool m_vorher;
};

// A typed-in text as a value of a number field (German decimal comma);
// an invalid QVariant when it is no number.
QVariant zahlAusText(const QString& text, TFeldTyp typ)
{
    // Surrounding blanks are ignored. An empty text becomes a null Double variant, which is still
    // valid, so clearing a number cell stores null instead of raising an error.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::Double));
    // Integer fields take only what TryStrToInt accepts; anything else yields an invalid QVariant,
    // which setData reports.
    if (typ == TFeldTyp::Integer) {
        int i = 0;
        return TryStrToInt(t, i) ? QVariant(qlonglong(i)) : QVariant();
    }
    double d = 0;
    return TryStrToFloat(t, d) ? QVariant(d) : QVariant();
}

} // namespace

TZTableModel::TZTableModel(TZTable& table, QList<int> keyFields, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_schluessel(std::move(keyFields))
{
}

bool TZTableModel::gueltig(const QModelIndex& index) const
{
    // Rejects indexes of other models, indexes outside the current row and column counts, and any
    // index with a parent, since the model is flat.
    return index.isValid() && checkIndex(index, CheckIndexOption::ParentIsInvalid);
}

void TZTableModel::melden(const EDatabaseError& e) const
{
    if (Fehlersammlung) {
        *Fehlersammlung << e.Message();
        return;
    }
    platform::MessageDlg(e.Message(), platform::MsgType::Error, {platform::mrOk});
}

void TZTableModel::zeileGeaendert(int row)
{
    // With no columns, index(row, -1) would be invalid, so nothing is signalled.
    if (columnCount() > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TZTableModel::Aktualisieren()
{
    // The reset surrounds the read because Refresh or Open can change the row count, the fields
    // and their order. endResetModel also runs after a failure, so a view is never left inside a
    // reset.
    beginResetModel();
    bool ok = true;
    try {
        if (m_table.Active())
            m_table.Refresh();
        else
            m_table.Open();
    } catch (const EDatabaseError& e) {
        ok = false;
        melden(e);
    }
    endResetModel();
    return ok;
}

bool TZTableModel::Anfuegen(const QVector<QVariant>& werte)
{
    if (m_table.ReadOnly || !m_table.Active())
        return false;
    // The insert is announced at index RecordCount, the position the appended record is expected
    // to take; with 5 rows that is row 5.
    const int row = m_table.RecordCount();
    beginInsertRows({}, row, row);
    try {
        m_table.Append();
        m_table.SetCurrentRow(werte);
        m_table.Post();
    } catch (const EDatabaseError& e) {
        // The announced insert is completed first and then withdrawn as a removal around Cancel,
        // so every begin call stays paired with its end while Cancel drops the unposted row.
        endInsertRows();
        beginRemoveRows({}, row, row);
        m_table.Cancel();
        endRemoveRows();
        melden(e);
        return false;
    }
    endInsertRows();
    return true;
}

int TZTableModel::rowCount(const QModelIndex& parent) const
{
    // A closed table or a child index gives zero rows, so a view stays empty until Aktualisieren
    // opens the table.
    return parent.isValid() || !m_table.Active() ? 0 : m_table.RecordCount();
}

int TZTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_table.Active() ? 0 : m_table.FieldCount();
}

QVariant TZTableModel::data(const QModelIndex& index, int role) const
{
    if (!gueltig(index))
        return {};
    const TFeldTyp typ = m_table.FieldType(index.column());
    const QVariant v = m_table.RowValue(index.row(), index.column());
    switch (role) {
    case Qt::EditRole:
        return v;
    // A null value shows as an empty text, Float uses FloatToStrGeneral, Datum shows
    // day.month.year with two-digit day and month, and every other type uses toString.
    case Qt::DisplayRole:
        if (v.isNull())
            return QString();
        if (typ == TFeldTyp::Float)
            return FloatToStrGeneral(v.toDouble());
        if (typ == TFeldTyp::Datum)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
        return v.toString();
    case Qt::ToolTipRole:
        // A text longer than its column reads whole here.
        if (typ == TFeldTyp::Text && !v.isNull() && !v.toString().isEmpty())
            return v.toString();
        return {};
    case Qt::TextAlignmentRole:
        if (typ == TFeldTyp::Float || typ == TFeldTyp::Integer)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant TZTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return m_table.FieldName(section);
}

Qt::ItemFlags TZTableModel::flags(const QModelIndex& index) const
{
    if (!gueltig(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell can be edited only when the table is writable and its field is not marked NurLesen.
    if (!m_table.ReadOnly && !NurLesen(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void TZTableModel::SetNurLesen(int feld, bool nurLesen)
{
    // removeAll runs first, so each field is listed at most once however often it is set.
    m_nurLesen.removeAll(feld);
    if (nurLesen)
        m_nurLesen.append(feld);
}

bool TZTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || m_table.ReadOnly
        || !gueltig(index) || NurLesen(index.column()))
        return false;
    const int row = index.row();
    const TFeldTyp typ = m_table.FieldType(index.column());
    QVariant wert = value;
    // Only text typed into a number cell is converted; values of other types pass through
    // unchanged.
    if ((typ == TFeldTyp::Float || typ == TFeldTyp::Integer) && value.typeId() == QMetaType::QString) {
        wert = zahlAusText(value.toString(), typ);
        // A text that is not a number is reported the same way melden reports errors, and the
        // dataset is not touched.
        if (!wert.isValid()) {
            const QString text = QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(value.toString());
            if (Fehlersammlung)
                *Fehlersammlung << text;
            else
                platform::MessageDlg(text, platform::MsgType::Error, {platform::mrOk});
            return false;
        }
    }
    try {
        // MoveTo counts from 1, so view row 0 is record 1.
        m_table.MoveTo(row + 1);
        m_table.Edit();
        m_table.SetValue(index.column(), wert);
        // When SetValue leaves the record unmodified, the edit is cancelled and the call counts as
        // success without any write.
        if (!m_table.Modified()) {
            m_table.Cancel();
            return true;
        }
        if (!CheckRecordUnchanged(m_table, m_schluessel)) {
            // The stored record won: the row holds its values, or the
            // table was read again because it is gone.
            beginResetModel();
            endResetModel();
            return false;
        }
        // The guard lives until the end of the try block and so covers only Post; it is destroyed
        // before the catch block runs.
        const CheckLaeuft laeuft;
        m_table.Post();
    } catch (const EDatabaseError& e) {
        // Cancel drops the edit buffer, and dataChanged then repaints the row with its stored
        // values.
        m_table.Cancel();
        zeileGeaendert(row);
        melden(e);
        return false;
    }
    zeileGeaendert(row);
    return true;
}

bool TZTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || m_table.ReadOnly || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    try {
        // Rows are deleted from last to first so those not yet deleted keep their numbers:
        // removing rows 2 to 4 deletes 4, then 3, then 2.
        for (int r = row + count - 1; r >= row; --r) {
            m_table.MoveTo(r + 1);
            // beginRemoveRows runs inside Delete only once the stored record is gone, so a failed
            // delete announces nothing. Rows removed before a failure stay removed, and the call
            // returns false.
            m_table.Delete([this](int weg) { beginRemoveRows({}, weg, weg); });
            endRemoveRows();
        }
    } catch (const EDatabaseError& e) {
        melden(e);
        return false;
    }
    return true;
}

void TZTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // Column "Name" sorted descending, with Nachsortierung "Ort", gives "Name DESC;Ort".
    QString feld = m_table.FieldName(column) + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString());
    if (!Nachsortierung.isEmpty())
        feld += QLatin1Char(';') + Nachsortierung;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are taken before sorting, while they still point at the old rows.
    const QModelIndexList alt = persistentIndexList();
    QList<int> reihenfolge;
    try {
        reihenfolge = m_table.SortBy(feld);
    } catch (const EDatabaseError& e) {
        // The layout change is still closed so that it pairs with layoutAboutToBeChanged; the
        // persistent indexes stay as they were.
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        melden(e);
        return;
    }
    // Inverts SortBy's old-row-per-new-row list: {2,0,1} becomes {1,2,0}, so old row 2 is now row
    // 0.
    QList<int> neueZeile(reihenfolge.size());
    for (int neu = 0; neu < reihenfolge.size(); ++neu)
        neueZeile[reihenfolge.at(neu)] = neu;
    QModelIndexList neu;
    neu.reserve(alt.size());
    for (const QModelIndex& i : alt)
        neu << (i.row() < neueZeile.size() ? index(neueZeile.at(i.row()), i.column()) : QModelIndex());
    changePersistentIndexList(alt, neu);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
