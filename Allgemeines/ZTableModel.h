#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVector>

class EDatabaseError;
class TZTable;

// The rows of a TZTable for a view: one column per field, sorting by a
// column, and edits written back as posts of the table, each guarded by
// the optimistic check of the record. A database error is reported through
// the interaction service and leaves the row as it was stored. While the
// model is shown, change the table's rows only through it (or call
// Aktualisieren afterwards).
class TZTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // KeyFields: positions (0-based) of the fields that find the stored
    // record for the optimistic check.
    TZTableModel(TZTable& table, QList<int> keyFields, QObject* parent = nullptr);

    TZTable& Table() const { return m_table; }

    // A field shown but never edited through the model (a key that other
    // records name); Anfuegen still sets it.
    void SetNurLesen(int feld, bool nurLesen = true);
    bool NurLesen(int feld) const { return m_nurLesen.contains(feld); }

    // Opens the table, or reads its rows again when it is open; false
    // (reported) when the database fails.
    bool Aktualisieren();
    // Appends a record with the values in field order (missing ones stay
    // empty); false (reported) when it cannot be stored.
    bool Anfuegen(const QVector<QVariant>& werte);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Fields sorted after the chosen column (";" separated).
    QString Nachsortierung;
    // When set, database errors are added here instead of being shown.
    QStringList* Fehlersammlung = nullptr;

private:
    bool gueltig(const QModelIndex& index) const;
    void melden(const EDatabaseError& e) const;
    void zeileGeaendert(int row);

    TZTable& m_table;
    QList<int> m_schluessel;
    QList<int> m_nurLesen;
};
