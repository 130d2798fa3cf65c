#pragma once

#include "Allgemeines/ZConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// Datasets that hold their rows in memory with a cursor, edit buffer and
// key-based writes.

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TLocateOptions {
    bool CaseInsensitive = true;
    bool PartialKey = false;
};

class TZAbstractRODataset {
public:
    explicit TZAbstractRODataset(TZConnection* connection = nullptr);
    virtual ~TZAbstractRODataset();
    TZAbstractRODataset(const TZAbstractRODataset&) = delete;
    TZAbstractRODataset& operator=(const TZAbstractRODataset&) = delete;

    TZConnection* Connection = nullptr;
    bool ReadOnly = false;
    bool RequestLive() const { return !ReadOnly; }
    void SetRequestLive(bool live) { ReadOnly = !live; }

    // Statement and values; setting them closes the dataset.
    const QString& SQL() const { return m_sql; }
    const QVariantList& Params() const { return m_params; }
    void SetSQL(const QString& sql, const QVariantList& params = {});
    // Table that edits are written to.
    QString UpdateTable() const { return m_updateTable; }
    void SetUpdateTable(const QString& table) { m_updateTable = table; }

    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    // Reads the rows again and keeps the cursor on the same key when it can.
    void Refresh();

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_rows.isEmpty() ? 0 : m_cur + 1; }
    void MoveTo(int recNo);
    bool Found() const { return m_found; }

    int FieldCount() const { return int(m_felder.size()); }
    const QString& FieldName(int index) const { return m_felder.at(index); }
    TFeldTyp FieldType(int index) const { return m_typen.at(index); }
    int FindField(const QString& name) const;
    int FieldIndex(const QString& name) const;  // throws for an unknown field
    QVariant Value(int index) const;
    QVariant OldValue(int index) const;
    QVariant FieldByName(const QString& name) const { return Value(FieldIndex(name)); }
    void SetValue(int index, const QVariant& value);
    void SetFieldByName(const QString& name, const QVariant& value) { SetValue(FieldIndex(name), value); }
    // The value of a field in a row (0-based) without moving the cursor.
    QVariant RowValue(int row, int index) const;
    QVector<QVariant> CurrentRow() const;
    // Puts values into the current record without writing them anywhere.
    void SetCurrentRow(const QVector<QVariant>& values);
    // In edit mode: the values the edit is taken to start from. The write
    // stores the fields that differ from them, and finds the record only
    // while those fields still hold them.
    void SetOldValues(const QVector<QVariant>& values);

    const QString& SortedFields() const { return m_sortedFields; }
    // Fields separated by ";", each may end in " DESC" (or " ASC").
    void SetSortedFields(const QString& fields);
    // Leaves edit mode, sorts like SetSortedFields and answers, for each
    // row in the new order, its row number before (0-based).
    QList<int> SortBy(const QString& fields);

    bool Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options);
    bool LocateNearest(const QString& keyFields, const QVariantList& values, TLocateOptions options);
    int LocateNearestRecord(const QString& keyFields, const QVariantList& values, TLocateOptions options);

    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // As Delete; beforeRemoval(row) runs once the stored record is gone,
    // just before its row leaves the dataset.
    void Delete(const std::function<void(int row)>& beforeRemoval);

    std::function<void(TZAbstractRODataset&)> BeforePost;
    std::function<void(TZAbstractRODataset&)> BeforeEdit;
    std::function<void(TZAbstractRODataset&)> AfterEdit;
    std::function<void(TZAbstractRODataset&)> BeforeScroll;
    std::function<void(TZAbstractRODataset&)> AfterScroll;
    // Writing a posted record: just before its statement runs, and when it
    // fails (the error is passed on afterwards).
    std::function<void(TZAbstractRODataset&)> OnUpdateRecord;
    // Right after the statement of a posted record, in one transaction with
    // it (an error undoes the write too); the edit's old values are still there.
    std::function<void(TZAbstractRODataset&)> AfterUpdateRecord;
    std::function<void(TZAbstractRODataset&, const EDatabaseError&)> OnApplyUpdateError;

protected:
    virtual QString SelectSql() const { return m_sql; }
    virtual QVariantList SelectParams() const { return m_params; }
    void Reopen();

private:
    QList<int> FeldIndizes(const QString& keyFields) const;
    QList<int> VorhandeneFelder(const QStringList& names) const;
    QList<int> SchluesselIndizes() const;
    void Lesen();
    void CheckActive() const;
    void BrowseModus();
    void Bewegen(const std::function<void()>& bewegung);
    QString SchluesselBedingung(const QVector<QVariant>& row, QVariantList& werte) const;
    void Positionieren(int index);
    QList<int> Sortieren();
    void Schreiben();
    QVector<QVariant> UmgewandeltWerte(const QVariantList& values, const QList<int>& felder,
                                       TLocateOptions options) const;

    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    QString m_sortedFields;
    QStringList m_felder;
    QList<TFeldTyp> m_typen;
    QList<QVector<QVariant>> m_rows;
    QVector<QVariant> m_alt;      // the record as it was when the edit began
    int m_cur = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_found = false;
    bool m_modified = false;
    TDataSetState m_state = TDataSetState::dsInactive;
    int m_insertPos = -1;
};

class TZQuery : public TZAbstractRODataset {
public:
    using TZAbstractRODataset::TZAbstractRODataset;
};

class TZTable : public TZAbstractRODataset {
public:
    using TZAbstractRODataset::TZAbstractRODataset;

    const QString& TableName() const { return m_tableName; }
    // Writes the plain select without a condition, as the platform did.
    void SetTableName(const QString& name);
    const TSqlBedingung& Where() const { return m_where; }
    void SetWhere(const TSqlBedingung& where);
    const QString& Keyfields() const { return m_keyfields; }
    void SetKeyfields(const QString& fields);

private:
    void SqlSetzen();
    QString m_tableName;
    TSqlBedingung m_where;
    QString m_keyfields;
};

// The nearest-match test of one row: passes when every key field is
// greater than or equal to its key (per field, not lexicographic). Keys of
// a case-insensitive search are already folded.
bool CompareFieldsGreaterOrEqual(const QList<int>& felder, const QVector<QVariant>& keys,
                                 const QVector<QVariant>& row, const QList<TFeldTyp>& typen,
                                 bool partialKey, bool caseInsensitive);
