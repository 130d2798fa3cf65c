/*
 * Wraps a Qt SQL connection to SQLite or PostgreSQL with German error texts, reconnection and
 * transaction handling. VerbindungsDatenLesen turns a connection string into TVerbindungsDaten.
 * TZConnection opens the connection; for SQLite it first checks the file and afterwards installs a
 * case-folding SQL function. Ausfuehren runs statements and maps driver errors to EDatabaseError
 * kinds. Outside a transaction it reopens a lost connection; inside one it marks the transaction
 * as given up, so later statements and Commit rethrow the same error. TTransaktion begins on
 * construction and rolls back on destruction unless committed, and TTransaktionsVersuche decides
 * whether a failed transaction runs again.
 */
#include "Allgemeines/ZConnection.h"

#include "platform/Paths.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <dlfcn.h>
#include <sqlite3.h>

namespace {

// A deadlock or serialization failure: the server gave up the transaction
// for another one, and the same transaction run again may go through.
bool wiederholbarerFehler(TDbDialekt dialekt, const QSqlError& fehler)
{
    // SQLite errors never count; only the two PostgreSQL codes below do.
    if (dialekt != TDbDialekt::PostgreSQL)
        return false;
    const QString code = fehler.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

const QString VerbindungUnterbrochen = QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen.");

// What a PostgreSQL error code (SQLSTATE) means for the user: a whole
// code, else its class (the first two characters).
QString pgFehlerSatz(const QString& code)
{
    static const struct {
        const char* code;
        const char* satz;
    } saetze[] = {
        {"40P01", "Eine andere Arbeitsstation hat zur selben Zeit dieselben Daten geändert."},
        {"40001", "Eine andere Arbeitsstation hat zur selben Zeit dieselben Daten geändert."},
        {"23505", "Ein Datensatz mit diesem Schlüssel ist schon vorhanden."},
        {"23503", "Der Datensatz hängt mit einem anderen zusammen, der fehlt oder ihn noch braucht."},
        {"23502", "Ein Feld, das einen Wert braucht, ist leer."},
        {"23514", "Ein Wert verletzt eine Regel der Datenbank."},
        {"22001", "Ein Text ist zu lang für sein Feld."},
        {"22003", "Eine Zahl ist zu groß für ihr Feld."},
        {"22P02", "Ein Wert hat nicht die Form, die sein Feld verlangt."},
        {"42501", "Der Datenbankbenutzer hat dafür keine Berechtigung."},
        {"42P01", "Eine Tabelle fehlt in der Datenbank."},
        {"42703", "Ein Feld fehlt in der Datenbank."},
        {"25P02", "Die Transaktion wurde nach einem früheren Fehler abgebrochen."},
        {"53100", "Der Datenträger des Datenbank-Servers ist voll."},
        {"57014", "Die Anweisung wurde abgebrochen."},
        {"3D000", "Die Datenbank ist auf dem Server nicht vorhanden."},
        {"08", "Die Verbindung zur Datenbank ist unterbrochen."},
        {"57", "Die Verbindung zur Datenbank ist unterbrochen."},
        {"22", "Ein Wert passt nicht in sein Feld."},
        {"23", "Die Änderung verletzt eine Regel der Datenbank."},
        {"28", "Die Anmeldung an der Datenbank ist gescheitert."},
        {"42", "Die Anweisung an die Datenbank ist fehlerhaft."},
        {"53", "Dem Datenbank-Server fehlen Mittel (Speicher, Platz oder Verbindungen)."},
    };
    // Codes are tried in table order, so a whole code listed above wins over its class: 23505
    // gives the key text, while 23999 gives the class 23 text.
    if (code.isEmpty())
        return QString();
    for (const auto& s : saetze)
        if (code.startsWith(QLatin1String(s.code)))
            return QString::fromUtf8(s.satz);
    return QString();
}

// What an SQLite result code (the extended one carries the primary one in
// its low byte) means for the user.
QString sqliteFehlerSatz(const QString& code)
{
    bool ok = false;
    const int erweitert = code.toInt(&ok);
    // A code that is not a number gives no text, and fehlerText then uses its default sentence.
    if (!ok)
        return QString();
    switch (erweitert) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE: return QStringLiteral("Ein Datensatz mit diesem Schlüssel ist schon vorhanden.");
    case SQLITE_CONSTRAINT_NOTNULL: return QStringLiteral("Ein Feld, das einen Wert braucht, ist leer.");
    default: break;
    }
    // Every extended code keeps its primary code in the low byte, so all kinds of SQLITE_IOERR get
    // the same text.
    switch (erweitert & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("Die Datenbank ist von einer anderen Arbeitsstation gesperrt.");
    case SQLITE_READONLY: return QStringLiteral("Die Datenbank ist schreibgeschützt.");
    case SQLITE_IOERR: return QStringLiteral("Die Datenbankdatei kann nicht gelesen oder geschrieben werden.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("Die Datenbankdatei ist beschädigt.");
    case SQLITE_FULL: return QStringLiteral("Der Datenträger der Datenbank ist voll.");
    case SQLITE_CANTOPEN: return QStringLiteral("Die Datenbankdatei kann nicht geöffnet werden.");
    case SQLITE_CONSTRAINT: return QStringLiteral("Die Änderung verletzt eine Regel der Datenbank.");
    case SQLITE_TOOBIG: return QStringLiteral("Ein Wert ist zu groß für die Datenbank.");
    case SQLITE_ERROR: return QStringLiteral("Die Anweisung an die Datenbank ist fehlerhaft.");
    default: return QString();
    }
}

// The driver's own text of an error, on one line.
QString treiberText(const QSqlError& fehler)
{
    // The database's text is preferred, with Qt's combined text as the fallback; simplified()
    // joins a multi-line message into one line.
    QString text = fehler.databaseText().simplified();
    if (text.isEmpty())
        text = fehler.text().simplified();
    return text;
}

// The German text of an error: what it means, then the driver's own text.
QString fehlerText(TDbDialekt dialekt, const QSqlError& fehler, const QString& einleitung = QString(),
                   const QString& vorgabe = QStringLiteral("Die Datenbank meldet einen Fehler."))
{
    // Example: a PostgreSQL error 23505 without an introduction gives "Datenbankfehler: " plus the
    // key sentence, then a second line with the driver's text.
    QString satz = dialekt == TDbDialekt::PostgreSQL ? pgFehlerSatz(fehler.nativeErrorCode())
                                                     : sqliteFehlerSatz(fehler.nativeErrorCode());
    if (satz.isEmpty())
        satz = vorgabe;
    QString text = einleitung.isEmpty() ? QStringLiteral("Datenbankfehler: ") + satz : einleitung + u' ' + satz;
    const QString treiber = treiberText(fehler);
    if (!treiber.isEmpty())
        text += QStringLiteral("\r\nMeldung der Datenbank: ") + treiber;
    return text;
}

// A connection that broke, with what came of it and the driver's text.
QString verbindungsText(const QSqlError& fehler, const QString& zusatz = QString())
{
    QString text = VerbindungUnterbrochen + zusatz;
    if (const QString treiber = treiberText(fehler); !treiber.isEmpty())
        text += QStringLiteral("\r\nMeldung der Datenbank: ") + treiber;
    return text;
}

// An error code that says the server ended the session or the connection.
bool verbindungsCode(const QSqlError& fehler)
{
    const QString code = fehler.nativeErrorCode();
    // Class 08 counts, and so do three codes of class 57; 57014, a cancelled statement, does not.
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
        || code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

// The client library under the PostgreSQL driver, reached at run time as
// SQLite's is: only whether a connection is still there is asked of it.
struct PgApi {
    int (*consumeInput)(void*) = nullptr;
    int (*status)(const void*) = nullptr;

    bool vollstaendig() const { return consumeInput && status; }
};

// libpq's CONNECTION_BAD.
constexpr int PgVerbindungKaputt = 1;

const PgApi& pgApi()
{
    // Loaded once per process. A missing library or symbol leaves the pointers null, and
    // vollstaendig then makes pgVerbindungWeg answer false.
    static const PgApi api = [] {
        PgApi a;
        void* lib = dlopen("libpq.so.5", RTLD_LAZY);
        if (!lib)
            return a;
        a.consumeInput = reinterpret_cast<int (*)(void*)>(dlsym(lib, "PQconsumeInput"));
        a.status = reinterpret_cast<int (*)(const void*)>(dlsym(lib, "PQstatus"));
        return a;
    }();
    return api;
}

// True when the PostgreSQL connection is gone: a server that went away
// left its last message and then the end of the stream, which the second
// read sees. Reads only what has arrived; never waits.
bool pgVerbindungWeg(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by its struct.
    const bool pgconn = qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0;
    // The QVariant holds the connection pointer itself; a handle of any other type gives null.
    void* pg = handle.isValid() && pgconn
        ? *static_cast<void* const*>(handle.constData())
        : nullptr;
    const PgApi& api = pgApi();
    if (!pg || !api.vollstaendig())
        return false;
    // The loop stops as soon as the status is bad; a live connection gets two reads and stays
    // good.
    for (int i = 0; i < 2 && api.status(pg) != PgVerbindungKaputt; ++i)
        api.consumeInput(pg);
    return api.status(pg) == PgVerbindungKaputt;
}

// A statement that only reads: run again on a new connection, it cannot
// change anything twice.
bool nurLesend(const QString& sql)
{
    // Only a leading SELECT counts. A WITH query, or a SELECT after a comment, is treated as a
    // change and is not run again.
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// Capitals of Windows-1252 folded beside A to Z, and their small letters.
const QString GrossBuchstaben = QStringLiteral(u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ");
// Both strings must keep the same length and order, because gefaltet and translate map by
// position.
const QString KleinBuchstaben = QStringLiteral(u"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ");

// How long an SQLite statement waits for a lock held by another process.
constexpr int SqliteWarteMs = 30000;

// Name of the SQL function that folds a text on an SQLite connection.
const QString SqliteFoldFunktion = QStringLiteral("quorva_fold");

// Doubles single quotes: it's becomes 'it''s'.
QString sqlLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Keys are looked up in lower case, as VerbindungsDatenLesen stores them; the first key present
// wins, so "server" beats "host".
QString keyValue(const QMap<QString, QString>& map, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const auto it = map.find(QString::fromLatin1(k).toLower());
        if (it != map.end())
            return it.value();
    }
    return {};
}

// A file name looked up ignoring case when the exact one does not exist.
QString dateiOhneGrossKlein(const QString& path)
{
    // The folder is scanned only when the exact name is missing. The first entry that matches
    // without regard to case wins; with no match, the path comes back unchanged.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return path;
}

} // namespace

TFeldTyp FeldTypVon(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
        return TFeldTyp::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return TFeldTyp::Float;
    case QMetaType::Bool:
        return TFeldTyp::Boolean;
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime:
        return TFeldTyp::Datum;
    case QMetaType::QString:
        return TFeldTyp::Text;
    default:
        return TFeldTyp::Sonstiges;
    }
}

// Null or invalid gives a null QVariant. For Integer, a text such as "2.6" is no whole number, so
// it is read as a double and rounded to 3. A value that reads as neither comes back unchanged.
QVariant FeldWert(const QVariant& v, TFeldTyp typ)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    bool ok = false;
    switch (typ) {
    case TFeldTyp::Integer: {
        const qlonglong i = v.toLongLong(&ok);
        if (ok)
            return i;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(qlonglong(std::llround(d))) : v;
    }
    case TFeldTyp::Float: {
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    case TFeldTyp::Text:
        return v.toString();
    default:
        return v;
    }
}

// Bool and Char are not numbers here, although FeldTypVon counts Char as Integer.
bool IstZahl(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A retryable error counts as a conflict; any other counts as Sonstiges.
EDatabaseError::EDatabaseError(QString message, bool wiederholbar)
    : EDatabaseError(std::move(message), wiederholbar ? TDbFehlerArt::Konflikt : TDbFehlerArt::Sonstiges,
                     wiederholbar)
{
}

EDatabaseError::EDatabaseError(QString message, TDbFehlerArt art, bool wiederholbar)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_wiederholbar(wiederholbar), m_art(art)
{
}

namespace {

QChar gefaltet(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII capitals are shifted directly; characters from U+00C0 up are looked up in
    // GrossBuchstaben, which also holds Š, Œ, Ž and Ÿ.
    if (u >= u'A' && u <= u'Z')
        return QChar(char16_t(u + 32));
    if (u >= 0xC0) {
        const qsizetype i = GrossBuchstaben.indexOf(c);
        if (i >= 0)
            return KleinBuchstaben.at(i);
    }
    return c;
}

} // namespace

// Example: "ÄRGER" becomes "ärger"; ß has no capital in the table and stays as it is.
QString FoldText(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        c = gefaltet(c);
    return s;
}

void FoldTextAnhaengen(QStringView text, QString& ziel)
{
    const qsizetype alt = ziel.size();
    // Grows the target once and writes in place, mapping each character to exactly one character.
    ziel.resize(alt + text.size());
    QChar* p = ziel.data() + alt;
    for (const QChar c : text)
        *p++ = gefaltet(c);
}

TVerbindungsDaten VerbindungsDatenLesen(const QString& connectionString, const QString& home)
{
    QMap<QString, QString> map;
    // A part without '=' is skipped, and a repeated key keeps its last value. The split ignores
    // quotes, so a quoted value cannot contain ';'.
    for (const QString& part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString value = part.mid(eq + 1).trimmed();
        // Strips one pair of matching outer quotes: 'a b' becomes a b.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.front()))
            value = value.mid(1, value.size() - 2);
        map.insert(part.left(eq).trimmed().toLower(), value);
    }
    // Also inside a value such as the driver options ("Options=password=...").
    static const QRegularExpression passwort(QStringLiteral("(password|passwd|pwd)\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    // The check runs before the provider is read, so it rejects PostgreSQL and SQLite strings
    // alike.
    if (connectionString.contains(passwort))
        throw EDatabaseError(QStringLiteral(
            "Die Verbindungsangabe enthält ein Passwort. Passwörter werden nicht in den Einstellungen "
            "gespeichert; bitte ~/.pgpass oder PGPASSFILE verwenden."));

    TVerbindungsDaten d;
    const QString provider = keyValue(map, {"provider"}).toLower();
    // Any provider starting with "postgres" selects PostgreSQL. Port stays 0 when it is absent or
    // not a number, and oeffnen then leaves the driver's default.
    if (provider.startsWith(QLatin1String("postgres"))) {
        d.Dialekt = TDbDialekt::PostgreSQL;
        d.Server = keyValue(map, {"server", "host", "data source"});
        d.Port = keyValue(map, {"port"}).toInt();
        d.Datenbank = keyValue(map, {"database", "initial catalog", "dbname"});
        d.Benutzer = keyValue(map, {"user id", "user", "uid"});
        d.Optionen = keyValue(map, {"options"});
        return d;
    }
    // An empty provider, or one of Jet, ACE or SQLite, opens an SQLite file.
    if (!provider.isEmpty() && !provider.startsWith(QLatin1String("microsoft.jet"))
        && !provider.startsWith(QLatin1String("microsoft.ace")) && !provider.startsWith(QLatin1String("sqlite")))
        throw EDatabaseError(QStringLiteral("Der Datenbank-Provider \"%1\" wird nicht unterstützt.")
                                 .arg(keyValue(map, {"provider"})));
    QString file = keyValue(map, {"data source"});
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Verbindungsangabe nennt keine Datenbankdatei (Data Source)."));
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash or a drive letter such as "C:" counts as absolute. A path like "daten/a.db"
    // is put below home, or below the current folder when home is empty.
    const bool absolut = file.startsWith(QLatin1Char('/')) || (file.size() > 1 && file.at(1) == QLatin1Char(':'));
    if (!absolut)
        file = QDir(home.isEmpty() ? QDir::currentPath() : home).filePath(file);
    d.Datei = dateiOhneGrossKlein(QDir::cleanPath(file));
    return d;
}

namespace {

void sqliteDateiPruefen(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        throw EDatabaseError(QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(path));
    // A folder or FIFO is named as such; opening a FIFO would wait for a writer.
    QString grund = platform::keineDateiGrund(path);
    // errno is reset so that dateiGrund sees only the error of this open.
    errno = 0;
    if (grund.isEmpty() && !f.open(QIODevice::ReadOnly))
        grund = platform::dateiGrund(f, errno);
    if (!grund.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: %2").arg(path, grund));
    // The first 32 bytes decide: an empty file passes, while a file with any other header is
    // refused.
    const QByteArray head = f.read(32);
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        throw EDatabaseError(QStringLiteral(
            "Die Datei \"%1\" ist eine Access-Datenbank. Sie muss zuerst in eine SQLite-Datenbank "
            "umgewandelt werden.").arg(path));
    if (!head.isEmpty() && !head.startsWith(QByteArrayLiteral("SQLite format 3")))
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" ist keine SQLite-Datenbank.").arg(path));
}

// Gives each TZConnection a distinct name in Qt's connection list: quorva_db_1, quorva_db_2 and so
// on.
std::atomic<int> verbindungsZaehler{0};

// The SQLite library that the Qt driver uses, reached at run time so that
// the program needs no link of its own against it.
struct SqliteApi {
    decltype(&sqlite3_create_function_v2) createFunction = nullptr;
    decltype(&sqlite3_value_type) valueType = nullptr;
    decltype(&sqlite3_value_text) valueText = nullptr;
    decltype(&sqlite3_value_bytes) valueBytes = nullptr;
    decltype(&sqlite3_result_null) resultNull = nullptr;
    decltype(&sqlite3_result_text) resultText = nullptr;

    bool vollstaendig() const
    {
        return createFunction && valueType && valueText && valueBytes && resultNull && resultText;
    }
};

const SqliteApi& sqliteApi()
{
    static const SqliteApi api = [] {
        SqliteApi a;
        // RTLD_NOLOAD finds the library only if it is already loaded; otherwise the pointers stay
        // null.
        void* lib = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            return a;
        const auto holen = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        };
        holen(a.createFunction, "sqlite3_create_function_v2");
        holen(a.valueType, "sqlite3_value_type");
        holen(a.valueText, "sqlite3_value_text");
        holen(a.valueBytes, "sqlite3_value_bytes");
        holen(a.resultNull, "sqlite3_result_null");
        holen(a.resultText, "sqlite3_result_text");
        return a;
    }();
    return api;
}

// Folds UTF-8 in place as FoldText does; every folded letter keeps its
// length in bytes.
void foldUtf8(char* text, int size)
{
    auto* s = reinterpret_cast<unsigned char*>(text);
    for (int i = 0; i < size; ++i) {
        const unsigned char b = s[i];
        // Works bytewise on UTF-8. ASCII capitals add 32, and a byte of 0xC0 or above is handled
        // together with the next byte, and both are skipped together.
        if (b >= 'A' && b <= 'Z') {
            s[i] = static_cast<unsigned char>(b + 32);
        } else if (b >= 0xC0 && i + 1 < size) {
            const unsigned char c = s[i + 1];
            // Example: Ä is C3 84 and becomes C3 A4, which is ä.
            if (b == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97) {          // U+00C0..U+00DE without ×
                s[i + 1] = static_cast<unsigned char>(c + 0x20);
            } else if (b == 0xC5 && (c == 0x92 || c == 0xA0 || c == 0xBD)) { // Œ Š Ž
                s[i + 1] = static_cast<unsigned char>(c + 1);
            } else if (b == 0xC5 && c == 0xB8) {                             // Ÿ -> ÿ
                s[i] = 0xC3;
                s[i + 1] = 0xBF;
            }
            // Skips the second byte after any lead byte. In longer sequences the remaining bytes
            // are below 0xC0 and outside A to Z, so they stay unchanged.
            ++i;
        }
    }
}

// The SQL function that folds one text.
void sqliteFold(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const SqliteApi& api = sqliteApi();
    if (argc != 1 || api.valueType(argv[0]) == SQLITE_NULL) {
        api.resultNull(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(api.valueText(argv[0]));
    const int size = api.valueBytes(argv[0]);
    if (!text) {
        api.resultNull(ctx);
        return;
    }
    // Texts up to 256 bytes are folded in a stack buffer and longer ones in a heap copy;
    // SQLITE_TRANSIENT makes SQLite copy the result before the buffer goes away.
    char puffer[256];
    std::string lang;
    char* ziel = puffer;
    if (size > int(sizeof puffer)) {
        lang.assign(text, size_t(size));
        ziel = lang.data();
    } else {
        std::memcpy(puffer, text, size_t(size));
    }
    foldUtf8(ziel, size);
    // The result has the input's byte length, since foldUtf8 never changes lengths.
    api.resultText(ctx, ziel, size, SQLITE_TRANSIENT);
}

void sqliteFoldEinrichten(QSqlDatabase& db, const QString& name)
{
    const QVariant handle = db.driver()->handle();
    const SqliteApi& api = sqliteApi();
    // The QSQLITE driver's handle carries the sqlite3 pointer. If it or any symbol is missing, the
    // function cannot be registered and opening is refused.
    sqlite3* h = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3* const*>(handle.constData())
        : nullptr;
    if (!h || !api.vollstaendig()
        || api.createFunction(h, name.toUtf8().constData(), 1,
                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, sqliteFold,
                              nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral(
            "Die Datenbank kann nicht geöffnet werden: Der Textvergleich ohne Groß- und Kleinschreibung "
            "lässt sich für SQLite nicht einrichten."));
}

} // namespace

TZConnection::TZConnection()
    : m_name(QStringLiteral("quorva_db_%1").arg(++verbindungsZaehler))
{
}

TZConnection::~TZConnection()
{
    Disconnect();
}

void TZConnection::Connect()
{
    // Any earlier connection is torn down first, so Connect can be called again to switch
    // databases.
    Disconnect();
    // Database and HomeVerzeichnis are read afresh each time, and a bad string throws before
    // anything is opened.
    m_daten = VerbindungsDatenLesen(Database, HomeVerzeichnis);
    if (m_daten.Dialekt == TDbDialekt::SQLite)
        sqliteDateiPruefen(m_daten.Datei);
    oeffnen();
}

void TZConnection::oeffnen()
{
    if (m_daten.Dialekt == TDbDialekt::SQLite) {
        // Each TZConnection registers under its own m_name, so several can be open at once.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(m_daten.Datei);
        // A writer waits for another workstation's write instead of failing.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteWarteMs));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(m_daten.Server);
        if (m_daten.Port > 0)
            m_db.setPort(m_daten.Port);
        m_db.setDatabaseName(m_daten.Datenbank);
        m_db.setUserName(m_daten.Benutzer);
        // PostgreSQL options go to the driver as they are; a password among them was already
        // refused by VerbindungsDatenLesen.
        if (!m_daten.Optionen.isEmpty())
            m_db.setConnectOptions(m_daten.Optionen);
    }
    // Numeric columns come back as double.
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        // Without a code of the server the client did not reach it.
        const QString text = fehlerText(m_daten.Dialekt, m_db.lastError(),
                                        QStringLiteral("Die Datenbank kann nicht geöffnet werden:"),
                                        m_daten.Dialekt == TDbDialekt::PostgreSQL
                                            ? QStringLiteral("Der Datenbank-Server ist nicht erreichbar.")
                                            : QStringLiteral("Die Datenbank meldet einen Fehler."));
        verbindungAbbauen();
        // m_getrennt is cleared after the teardown. A failed open leaves the object disconnected
        // rather than lost, so Ausfuehren reports no connection instead of reconnecting.
        m_getrennt = false;
        throw EDatabaseError(text);
    }
    if (m_daten.Dialekt == TDbDialekt::SQLite) {
        try {
            sqliteFoldEinrichten(m_db, SqliteFoldFunktion);
        } catch (const EDatabaseError&) {
            // Disconnect removes the connection that was just opened before the error is passed
            // on.
            Disconnect();
            throw;
        }
    }
    m_verbunden = true;
}

void TZConnection::Disconnect()
{
    m_feldCache.clear();
    // When failed prepared statements are held, the transaction is rolled back first, so that
    // clearing them in verbindungAbbauen can free them.
    if (!m_gescheitert.empty() && m_transaktion)
        m_db.rollback();
    m_transaktion = false;
    m_aufgegeben.reset();
    verbindungAbbauen();
    m_getrennt = false;
    m_verbunden = false;
}

void TZConnection::verbindungAbbauen()
{
    if (m_db.isValid()) {
        m_db.close();
        // The handle is dropped before removeDatabase, which expects no copy of the connection to
        // remain in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Freed once their driver is gone: a dead connection cannot free them
    // (the driver would say so on standard error), and a new one never
    // had them.
    m_gescheitert.clear();
    // Marks the connection lost; Disconnect and a successful reopen clear the mark again.
    m_getrennt = true;
}

bool TZConnection::verbindungVerloren()
{
    // m_getrennt covers a teardown by this object. For PostgreSQL the socket is probed as well;
    // for SQLite only the flag counts.
    return m_getrennt || (m_daten.Dialekt == TDbDialekt::PostgreSQL && pgVerbindungWeg(m_db));
}

void TZConnection::verbindungSicherstellen()
{
    if (!verbindungVerloren())
        return;
    verbindungAbbauen();
    try {
        oeffnen();
    } catch (const EDatabaseError& e) {
        // Stays marked lost, so the next statement tries to reopen again.
        m_getrennt = true;
        throw EDatabaseError(VerbindungUnterbrochen + QStringLiteral(" Sie kann nicht wiederhergestellt werden.\r\n")
                                 + e.Message(),
                             TDbFehlerArt::Verbindung, false);
    }
    m_getrennt = false;
}

EDatabaseError TZConnection::fehler(const QSqlError& e, bool wiederholbar)
{
    // Either sign of a broken connection tears it down here and gives a retryable Verbindung
    // error; anything else gets its German text.
    if (verbindungVerloren() || verbindungsCode(e)) {
        verbindungAbbauen();
        return EDatabaseError(verbindungsText(e), TDbFehlerArt::Verbindung, true);
    }
    return EDatabaseError(fehlerText(m_daten.Dialekt, e), wiederholbar);
}

bool TZConnection::Connected() const
{
    // Not the driver's open state: it ends with the server's connection.
    return m_verbunden;
}

QString TZConnection::QuoteIdent(const QString& name) const
{
    // Doubles inner quotes: a"b becomes "a""b".
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString FoldExpr(TDbDialekt dialekt, const QString& sqlExpr)
{
    // On PostgreSQL, translate first replaces the listed capitals by position, then lower runs
    // under the C collation. On SQLite the function registered when opening is called.
    if (dialekt == TDbDialekt::PostgreSQL)
        return QStringLiteral("lower(translate(%1, %2, %3) COLLATE \"C\")")
            .arg(sqlExpr, sqlLiteral(GrossBuchstaben), sqlLiteral(KleinBuchstaben));
    return SqliteFoldFunktion + QLatin1Char('(') + sqlExpr + QLatin1Char(')');
}

QString TZConnection::FoldExpr(const QString& sqlExpr) const
{
    return ::FoldExpr(m_daten.Dialekt, sqlExpr);
}

const QSqlRecord& TZConnection::Felder(const QString& table) const
{
    // Cached per table name exactly as written, so "A" and "a" are two entries; Disconnect empties
    // the cache.
    const auto it = m_feldCache.constFind(table);
    if (it != m_feldCache.constEnd())
        return it.value();
    const QSqlRecord rec = m_db.record(table);
    // A connection that is gone knows no table; the next statement opens
    // it again.
    if (rec.isEmpty() && (m_getrennt || pgVerbindungWeg(m_db)))
        throw EDatabaseError(VerbindungUnterbrochen, TDbFehlerArt::Verbindung, true);
    // An empty record counts as an unknown table and is never cached, so a later call asks the
    // driver again.
    if (rec.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Tabelle \"%1\" wurde nicht gefunden.").arg(table));
    return m_feldCache.insert(table, rec).value();
}

QStringList TZConnection::FeldNamen(const QString& table) const
{
    const QSqlRecord& rec = Felder(table);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

TFeldTyp TZConnection::FeldTyp(const QString& table, const QString& field) const
{
    const QSqlRecord& rec = Felder(table);
    // FeldName matches without regard to case and throws for an unknown field, so indexOf gets the
    // stored spelling.
    return FeldTypVon(rec.field(rec.indexOf(FeldName(table, field))).metaType());
}

QString TZConnection::FeldName(const QString& table, const QString& field) const
{
    for (const QString& n : FeldNamen(table))
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return n;
    throw EDatabaseError(QStringLiteral("Feld \"%1\" in Tabelle \"%2\" nicht gefunden.").arg(field, table));
}

QStringList TZConnection::Primaerschluessel(const QString& table) const
{
    QStringList names;
    const QSqlIndex index = m_db.primaryIndex(table);
    for (int i = 0; i < index.count(); ++i)
        names << index.fieldName(i);
    return names;
}

QSqlQuery TZConnection::Ausfuehren(const QString& sql, const QVariantList& werte)
{
    return ausfuehren(sql, werte, false);
}

QSqlQuery TZConnection::ausfuehren(const QString& sql, const QVariantList& werte, bool wiederholt)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    // A given-up transaction rethrows its first error for every statement until Rollback.
    if (m_aufgegeben)
        throw *m_aufgegeben;
    // Inside a transaction a closed connection fails the statement, and
    // the whole transaction runs again.
    if (!m_transaktion)
        verbindungSicherstellen();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // Statements without values run directly: PostgreSQL cannot prepare DDL.
    bool ok = false;
    if (werte.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        // Values are bound by position to the '?' placeholders, in order.
        for (const QVariant& v : werte)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        // One error decides both the text and, for PostgreSQL deadlocks and serialization
        // failures, whether it is retryable.
        const EDatabaseError e = fehler(q.lastError(), wiederholbarerFehler(m_daten.Dialekt, q.lastError()));
        if (e.Art() == TDbFehlerArt::Verbindung) {
            if (m_transaktion) {
                // Rolled back with the connection: every later statement
                // of the transaction fails the same way.
                m_aufgegeben.emplace(e);
                throw e;
            }
            // Lost while this statement ran: a read runs again on a new
            // connection; a change may or may not have been made.
            if (nurLesend(sql) && !wiederholt)
                return ausfuehren(sql, werte, true);
            throw EDatabaseError(verbindungsText(q.lastError(), QStringLiteral(" Ob die Änderung gespeichert wurde, "
                                                                               "ist nicht sicher.")),
                                 TDbFehlerArt::Ungewiss, false);
        }
        // A retryable error inside a transaction rolls the transaction back here and gives it up,
        // so the caller's TTransaktionsVersuche can run it again.
        if (m_transaktion && e.Wiederholbar()) {
            m_aufgegeben.emplace(e);
            // Rolled back before any statement is freed: the failed one
            // here and those of the callers as the error unwinds.
            m_db.rollback();
            m_gescheitert.clear();
            throw e;
        }
        // PostgreSQL frees a prepared statement with a command of its own,
        // which an aborted transaction refuses ("Unable to free statement"):
        // it is kept until a savepoint or the transaction is rolled back.
        if (!werte.isEmpty() && m_transaktion && m_daten.Dialekt == TDbDialekt::PostgreSQL)
            m_gescheitert.push_back(std::move(q));
        throw e;
    }
    // A successful statement releases the failed ones held so far.
    m_gescheitert.clear();
    return q;
}

void TZConnection::StartTransaction()
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    verbindungSicherstellen();
    // SQLite takes the write lock at once: a read transaction that writes
    // later could not wait for it and would fail with "database is locked".
    if (m_daten.Dialekt == TDbDialekt::SQLite) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw EDatabaseError(fehlerText(m_daten.Dialekt, q.lastError(),
                                            QStringLiteral("Die Transaktion kann nicht begonnen werden:")));
        m_transaktion = true;
        return;
    }
    if (!m_db.transaction()) {
        const QSqlError e = m_db.lastError();
        // Nothing was begun: on a closed connection it runs again.
        const EDatabaseError f = fehler(e);
        if (f.Art() == TDbFehlerArt::Verbindung)
            throw f;
        throw EDatabaseError(fehlerText(m_daten.Dialekt, e, QStringLiteral("Die Transaktion kann nicht begonnen werden:")));
    }
    m_transaktion = true;
}

void TZConnection::Commit()
{
    if (m_aufgegeben)
        throw *m_aufgegeben;
    if (m_db.commit()) {
        m_gescheitert.clear();
        m_transaktion = false;
        return;
    }
    const QSqlError e = m_db.lastError();
    const EDatabaseError f = fehler(e, wiederholbarerFehler(m_daten.Dialekt, e));
    if (f.Art() == TDbFehlerArt::Verbindung) {
        // The server may have taken the commit before the connection broke.
        m_transaktion = false;
        throw EDatabaseError(verbindungsText(e, QStringLiteral(" Sie brach beim Abschließen der Änderungen ab: ob sie "
                                                               "gespeichert wurden, ist nicht sicher.")),
                             TDbFehlerArt::Ungewiss, false);
    }
    m_gescheitert.clear();
    // Keeps the kind and retry flag of the mapped error, so a serialization failure at commit can
    // still be retried.
    throw EDatabaseError(fehlerText(m_daten.Dialekt, e, QStringLiteral("Die Transaktion kann nicht abgeschlossen werden:")),
                         f.Art(), f.Wiederholbar());
}

void TZConnection::Rollback()
{
    // Cleared first, so a rollback that throws still leaves no transaction marked open.
    m_transaktion = false;
    if (m_aufgegeben) {
        // Rolled back when it was given up.
        m_aufgegeben.reset();
        return;
    }
    // A torn-down connection has nothing left to roll back on this side.
    if (m_getrennt)
        return;
    const bool ok = m_db.rollback();
    if (!ok) {
        const QSqlError e = m_db.lastError();
        // The server rolled it back when the connection ended.
        if (fehler(e).Art() == TDbFehlerArt::Verbindung)
            return;
        m_gescheitert.clear();
        throw EDatabaseError(fehlerText(m_daten.Dialekt, e, QStringLiteral("Die Transaktion kann nicht zurückgenommen werden:")));
    }
    m_gescheitert.clear();
}

bool TTransaktionsVersuche::NochEinmal(const EDatabaseError& e)
{
    if (!e.Wiederholbar())
        return false;
    if (e.Art() == TDbFehlerArt::Verbindung)
        return ++m_verbindungen <= 1;
    if (++m_konflikte >= 5)
        return false;
    // Two workstations that blocked each other do not meet again at once.
    QThread::msleep(QRandomGenerator::global()->bounded(20u, 120u) * unsigned(m_konflikte));
    return true;
}

TSqlBedingung BedingungGleich(const TZConnection& connection, const QString& table,
                              const QStringList& fields, const QVariantList& values)
{
    if (fields.size() != values.size())
        throw EDatabaseError(QStringLiteral("Die Anzahl der Suchfeldwerte ist nicht korrekt"));
    TSqlBedingung b;
    QStringList teile;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString col = connection.QuoteIdent(connection.FeldName(table, fields.at(i)));
        const TFeldTyp typ = connection.FeldTyp(table, fields.at(i));
        const QVariant& v = values.at(i);
        // Null is matched with IS NULL, never with = NULL.
        if (v.isNull() || !v.isValid()) {
            teile << col + QStringLiteral(" IS NULL");
        } else if (typ == TFeldTyp::Float || (typ != TFeldTyp::Text && typ != TFeldTyp::Integer
                                              && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float))) {
            const double d = v.toDouble();
            teile << col + QStringLiteral(" BETWEEN ? AND ?");
            b.Werte << d - FeldToleranz << d + FeldToleranz;
        } else if (typ == TFeldTyp::Integer || typ == TFeldTyp::Boolean || (typ != TFeldTyp::Text && IstZahl(v))) {
            teile << col + QStringLiteral(" = ?");
            b.Werte << (typ == TFeldTyp::Boolean ? v : FeldWert(v, TFeldTyp::Integer));
        } else {
            // Texts are folded on both sides, so "MÜLLER" finds "müller".
            teile << connection.FoldExpr(col) + QStringLiteral(" = ?");
            b.Werte << FoldText(v.toString());
        }
    }
    // Placeholders follow the fields in order, with two for a tolerance match, and Werte must be
    // bound in that same order.
    b.Text = teile.join(QStringLiteral(" AND "));
    return b;
}

// The transaction starts in the constructor; if StartTransaction throws, no object exists and no
// rollback follows.
TTransaktion::TTransaktion(TZConnection& connection)
    : m_connection(connection)
{
    m_connection.StartTransaction();
}

TTransaktion::~TTransaktion()
{
    if (!m_offen)
        return;
    // Errors of the rollback are swallowed, because a destructor must not throw, above all while
    // another exception unwinds.
    try {
        m_connection.Rollback();
    } catch (const EDatabaseError&) {
    }
}

void TTransaktion::Commit()
{
    // m_offen is cleared only after a successful commit; a failing Commit leaves it set, and the
    // destructor then calls Rollback.
    m_connection.Commit();
    m_offen = false;
}
