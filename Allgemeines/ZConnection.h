#pragma once

#include <QHash>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QSqlError;

// The connection opened from the ADO-style connection string, conditions
// built for it, and the transaction guard. Every value in a statement is a
// bound parameter; identifiers are quoted by the driver.

// What kind of fault a database error is.
enum class TDbFehlerArt {
    Sonstiges,
    // The server gave up the transaction for another one (a deadlock or a
    // serialization conflict).
    Konflikt,
    // The connection to the server was found closed (a server restart).
    Verbindung,
    // The connection broke while a commit ran: the server may have kept it.
    Ungewiss,
};

// A database error with the system's German text.
class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message, bool wiederholbar = false);
    EDatabaseError(QString message, TDbFehlerArt art, bool wiederholbar);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // Nothing of the transaction was kept: run as a whole again, it may go
    // through (after a conflict with another one, or on a new connection).
    bool Wiederholbar() const { return m_wiederholbar; }
    TDbFehlerArt Art() const { return m_art; }
private:
    QString m_message;
    QByteArray m_utf8;
    bool m_wiederholbar = false;
    TDbFehlerArt m_art = TDbFehlerArt::Sonstiges;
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
// The same appended to ziel.
void FoldTextAnhaengen(QStringView text, QString& ziel);
// The SQL expression of a dialect that folds a text expression like FoldText.
QString FoldExpr(TDbDialekt dialekt, const QString& sqlExpr);

enum class TFeldTyp { Text, Integer, Float, Boolean, Datum, Sonstiges };

// The field type of a column's value type.
TFeldTyp FeldTypVon(QMetaType type);
// A value in the field's own type; what does not convert stays as it is.
QVariant FeldWert(const QVariant& v, TFeldTyp typ);
// True for a value of a number type.
bool IstZahl(const QVariant& v);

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
    // True from Connect to Disconnect, also while a connection that was
    // found closed waits to be opened again by the next statement.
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
    // Throws, and rolls back, when the transaction was given up (below).
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_transaktion; }

private:
    void oeffnen();
    // Ausfuehren; a read that lost its connection runs again once.
    QSqlQuery ausfuehren(const QString& sql, const QVariantList& werte, bool wiederholt);
    // A server connection found closed (PostgreSQL; never SQLite).
    bool verbindungVerloren();
    // Before a statement outside a transaction and before a transaction:
    // a connection found closed is opened again, once; throws when that
    // fails.
    void verbindungSicherstellen();
    void verbindungAbbauen();
    // The error of a failed statement or command; marks a closed
    // connection for opening again.
    EDatabaseError fehler(const QSqlError& e, bool wiederholbar = false);

    QString m_name;
    QSqlDatabase m_db;
    TVerbindungsDaten m_daten;
    bool m_transaktion = false;
    // From Connect to Disconnect.
    bool m_verbunden = false;
    // The connection was found closed: the next statement opens it again.
    bool m_getrennt = false;
    // A deadlock or serialization failure inside a transaction rolls it
    // back at once: statements freed while the error unwinds would meet an
    // aborted transaction. Until its scope ends every statement fails with
    // this error, so that nothing runs outside the transaction.
    std::optional<EDatabaseError> m_aufgegeben;
    // Failed prepared statements of an aborted PostgreSQL transaction: they
    // are freed once the transaction is usable again (see Ausfuehren).
    std::vector<QSqlQuery> m_gescheitert;
    const QSqlRecord& Felder(const QString& table) const;
    mutable QHash<QString, QSqlRecord> m_feldCache; // columns per table, read once
};

// "field = value" for each pair, joined by AND: texts ignoring case,
// numbers within FeldToleranz, a null value as IS NULL. Field names are
// matched against the table's columns ignoring case.
TSqlBedingung BedingungGleich(const TZConnection& connection, const QString& table,
                              const QStringList& fields, const QVariantList& values);

// Counts the runs of one transaction: whether one that failed with e runs
// again. One the server gave up for another runs up to five times, after a
// short random wait; one that found its connection closed runs once more
// on the new connection.
class TTransaktionsVersuche {
public:
    bool NochEinmal(const EDatabaseError& e);

private:
    int m_konflikte = 0;
    int m_verbindungen = 0;
};

// One transaction on a connection for the life of a scope: begun when
// made, rolled back when the scope is left without Commit (an error on
// the way; a failing rollback then stays silent so the first error counts).
class TTransaktion {
public:
    explicit TTransaktion(TZConnection& connection);
    ~TTransaktion();
    TTransaktion(const TTransaktion&) = delete;
    TTransaktion& operator=(const TTransaktion&) = delete;

    void Commit();

private:
    TZConnection& m_connection;
    bool m_offen = true;
};

// Runs the steps as one transaction and hands back what they return.
// Inside a running transaction the steps join it: its commit or rollback
// covers them, and the transaction that began it runs again. A transaction
// that the server gave up or that found its connection closed runs again
// (TTransaktionsVersuche); vorWiederholung first puts back what the steps
// changed besides the database.
template <typename F>
auto InTransaktion(TZConnection& connection, F&& schritte, const std::function<void()>& vorWiederholung = {})
{
    if (connection.InTransaction())
        return schritte();
    TTransaktionsVersuche versuche;
    for (;;) {
        try {
            TTransaktion t(connection);
            if constexpr (std::is_void_v<decltype(schritte())>) {
                schritte();
                t.Commit();
                return;
            } else {
                auto ergebnis = schritte();
                t.Commit();
                return ergebnis;
            }
        } catch (const EDatabaseError& e) {
            if (!versuche.NochEinmal(e))
                throw;
        }
        if (vorWiederholung)
            vorWiederholung();
    }
}
