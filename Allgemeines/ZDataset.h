#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>

// The database layer: a connection opened from the ADO-style connection
// string, and datasets that hold their rows in memory with a cursor, edit
// buffer and key-based writes. Every value in a statement is a bound
// parameter; identifiers are quoted by the driver.

// A database error with the system's German text.
class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
private:
    QString m_message;
    QByteArray m_utf8;
};

enum class TDbDialekt { SQLite, PostgreSQL };

// Tolerance for comparing floating-point field values.
inline constexpr double FeldToleranz = 0.00001;

// What a connection string names.
struct TVerbindungsDaten {
    TDbDialekt Dialekt = TDbDialekt::SQLite;
    QString Datei;        // SQLite: absolute file path
    QString Server;       // PostgreSQL: host name or socket folder
    int Port = 0;
    QString Datenbank;
    QString Benutzer;
    QString Optionen;     // further libpq options, "key=value;..."
};

// Parses "key=value;..." as ADO wrote it. Relative SQLite files are taken
// against Home. Throws EDatabaseError for an unusable string.
TVerbindungsDaten VerbindungsDatenLesen(const QString& connectionString, const QString& home);

// A condition with '?' placeholders and its values in order.
struct TSqlBedingung {
    QString Text;
    QVariantList Werte;
    bool isEmpty() const { return Text.isEmpty(); }
    bool operator==(const TSqlBedingung&) const = default;
};

// Folds a text for comparing ignoring case: A to Z and the other capitals
// of Windows-1252.
QString FoldText(const QString& text);
// The SQL expression of a dialect that folds a text expression like FoldText.
QString FoldExpr(TDbDialekt dialekt, const QString& sqlExpr);

enum class TFeldTyp { Text, Integer, Float, Boolean, Datum, Sonstiges };

class TZConnection {
public:
    TZConnection();
    ~TZConnection();
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    QString Protocol;      // kept as the system sets it
    QString HostName;
    QString User;
    QString Database;      // the connection string
    QString HomeVerzeichnis;

    void Connect();        // throws EDatabaseError
    void Disconnect();
    bool Connected() const;

    TDbDialekt Dialekt() const { return m_daten.Dialekt; }
    QSqlDatabase& Db() { return m_db; }

    QString QuoteIdent(const QString& name) const;
    // The SQL expression that folds a text expression like FoldText.
    QString FoldExpr(const QString& sqlExpr) const;
    // The table's stored column name for a name matched ignoring case;
    // throws when the table has no such field.
    QString FeldName(const QString& table, const QString& field) const;
    QStringList FeldNamen(const QString& table) const;
    TFeldTyp FeldTyp(const QString& table, const QString& field) const;
    // Primary key columns of a table (empty when it has none).
    QStringList Primaerschluessel(const QString& table) const;

    // Runs a statement with bound values; throws EDatabaseError on failure.
    QSqlQuery Ausfuehren(const QString& sql, const QVariantList& werte = {});

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_transaktion; }

private:
    QString m_name;
    QSqlDatabase m_db;
    TVerbindungsDaten m_daten;
    bool m_transaktion = false;
    const QSqlRecord& Felder(const QString& table) const;
    mutable QHash<QString, QSqlRecord> m_feldCache; // columns per table, read once
};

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
    QVector<QVariant> CurrentRow() const;
    // Puts values into the current record without writing them anywhere.
    void SetCurrentRow(const QVector<QVariant>& values);

    const QString& SortedFields() const { return m_sortedFields; }
    void SetSortedFields(const QString& fields);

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

    std::function<void(TZAbstractRODataset&)> BeforePost;
    std::function<void(TZAbstractRODataset&)> BeforeEdit;
    std::function<void(TZAbstractRODataset&)> AfterEdit;
    std::function<void(TZAbstractRODataset&)> BeforeScroll;
    std::function<void(TZAbstractRODataset&)> AfterScroll;
    // Writing a posted record: just before its statement runs, and when it
    // fails (the error is passed on afterwards).
    std::function<void(TZAbstractRODataset&)> OnUpdateRecord;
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
    void Sortieren();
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

// "field = value" for each pair, joined by AND: texts ignoring case,
// numbers within FeldToleranz, a null value as IS NULL. Field names are
// matched against the table's columns ignoring case.
TSqlBedingung BedingungGleich(const TZConnection& connection, const QString& table,
                              const QStringList& fields, const QVariantList& values);
