#include "Allgemeines/ZDataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <dlfcn.h>
#include <sqlite3.h>

namespace {

// Capitals of Windows-1252 folded beside A to Z, and their small letters.
const QString GrossBuchstaben = QStringLiteral(u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ");
const QString KleinBuchstaben = QStringLiteral(u"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ");

// Name of the SQL function that folds a text on an SQLite connection.
const QString SqliteFoldFunktion = QStringLiteral("quorva_fold");

// Key of a float field matched exactly enough to address the stored row.
constexpr double SchreibToleranz = 1e-7;

QString sqlLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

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

TFeldTyp typVon(QMetaType type)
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

// A value in the field's own type; what does not convert stays as it is.
QVariant normalisiert(const QVariant& v, TFeldTyp typ)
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

bool istZahl(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Order of two values of one field: nulls first, numbers by value, texts
// ignoring case and then exactly.
int vergleichen(const QVariant& a, const QVariant& b, TFeldTyp typ)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (typ == TFeldTyp::Integer || typ == TFeldTyp::Float || typ == TFeldTyp::Boolean
        || (istZahl(a) && istZahl(b))) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (typ == TFeldTyp::Datum) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = a.toString(), y = b.toString();
    const int c = FoldText(x).compare(FoldText(y));
    return c != 0 ? c : x.compare(y);
}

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

QStringList feldListe(const QString& fields)
{
    QStringList result;
    for (QString f : fields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (!f.isEmpty())
            result << f;
    }
    return result;
}

} // namespace

EDatabaseError::EDatabaseError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

QString FoldText(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
        else if (u >= 0xC0) {
            const qsizetype i = GrossBuchstaben.indexOf(c);
            if (i >= 0)
                c = KleinBuchstaben.at(i);
        }
    }
    return s;
}

TVerbindungsDaten VerbindungsDatenLesen(const QString& connectionString, const QString& home)
{
    QMap<QString, QString> map;
    for (const QString& part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.front()))
            value = value.mid(1, value.size() - 2);
        map.insert(part.left(eq).trimmed().toLower(), value);
    }
    if (!keyValue(map, {"password", "pwd"}).isEmpty())
        throw EDatabaseError(QStringLiteral(
            "Die Verbindungsangabe enthält ein Passwort. Passwörter werden nicht in den Einstellungen "
            "gespeichert; bitte ~/.pgpass oder PGPASSFILE verwenden."));

    TVerbindungsDaten d;
    const QString provider = keyValue(map, {"provider"}).toLower();
    if (provider.startsWith(QLatin1String("postgres"))) {
        d.Dialekt = TDbDialekt::PostgreSQL;
        d.Server = keyValue(map, {"server", "host", "data source"});
        d.Port = keyValue(map, {"port"}).toInt();
        d.Datenbank = keyValue(map, {"database", "initial catalog", "dbname"});
        d.Benutzer = keyValue(map, {"user id", "user", "uid"});
        d.Optionen = keyValue(map, {"options"});
        return d;
    }
    if (!provider.isEmpty() && !provider.startsWith(QLatin1String("microsoft.jet"))
        && !provider.startsWith(QLatin1String("microsoft.ace")) && !provider.startsWith(QLatin1String("sqlite")))
        throw EDatabaseError(QStringLiteral("Der Datenbank-Provider \"%1\" wird nicht unterstützt.")
                                 .arg(keyValue(map, {"provider"})));
    QString file = keyValue(map, {"data source"});
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Verbindungsangabe nennt keine Datenbankdatei (Data Source)."));
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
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
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: %2")
                                 .arg(path, f.errorString()));
    const QByteArray head = f.read(32);
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        throw EDatabaseError(QStringLiteral(
            "Die Datei \"%1\" ist eine Access-Datenbank. Sie muss zuerst in eine SQLite-Datenbank "
            "umgewandelt werden.").arg(path));
    if (!head.isEmpty() && !head.startsWith(QByteArrayLiteral("SQLite format 3")))
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" ist keine SQLite-Datenbank.").arg(path));
}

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
        if (b >= 'A' && b <= 'Z') {
            s[i] = static_cast<unsigned char>(b + 32);
        } else if (b >= 0xC0 && i + 1 < size) {
            const unsigned char c = s[i + 1];
            if (b == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97) {          // U+00C0..U+00DE without ×
                s[i + 1] = static_cast<unsigned char>(c + 0x20);
            } else if (b == 0xC5 && (c == 0x92 || c == 0xA0 || c == 0xBD)) { // Œ Š Ž
                s[i + 1] = static_cast<unsigned char>(c + 1);
            } else if (b == 0xC5 && c == 0xB8) {                             // Ÿ -> ÿ
                s[i] = 0xC3;
                s[i + 1] = 0xBF;
            }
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
    api.resultText(ctx, ziel, size, SQLITE_TRANSIENT);
}

void sqliteFoldEinrichten(QSqlDatabase& db, const QString& name)
{
    const QVariant handle = db.driver()->handle();
    const SqliteApi& api = sqliteApi();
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
    Disconnect();
    m_daten = VerbindungsDatenLesen(Database, HomeVerzeichnis);
    if (m_daten.Dialekt == TDbDialekt::SQLite) {
        sqliteDateiPruefen(m_daten.Datei);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(m_daten.Datei);
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(m_daten.Server);
        if (m_daten.Port > 0)
            m_db.setPort(m_daten.Port);
        m_db.setDatabaseName(m_daten.Datenbank);
        m_db.setUserName(m_daten.Benutzer);
        if (!m_daten.Optionen.isEmpty())
            m_db.setConnectOptions(m_daten.Optionen);
    }
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        Disconnect();
        throw EDatabaseError(QStringLiteral("Die Datenbank kann nicht geöffnet werden: %1").arg(text));
    }
    if (m_daten.Dialekt == TDbDialekt::SQLite) {
        try {
            sqliteFoldEinrichten(m_db, SqliteFoldFunktion);
        } catch (const EDatabaseError&) {
            Disconnect();
            throw;
        }
    }
}

void TZConnection::Disconnect()
{
    m_feldCache.clear();
    m_transaktion = false;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool TZConnection::Connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

QString TZConnection::QuoteIdent(const QString& name) const
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString FoldExpr(TDbDialekt dialekt, const QString& sqlExpr)
{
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
    const auto it = m_feldCache.constFind(table);
    if (it != m_feldCache.constEnd())
        return it.value();
    const QSqlRecord rec = m_db.record(table);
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
    return typVon(rec.field(rec.indexOf(FeldName(table, field))).metaType());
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
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // Statements without values run directly: PostgreSQL cannot prepare DDL.
    bool ok = false;
    if (werte.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& v : werte)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw EDatabaseError(QStringLiteral("Datenbankfehler: %1").arg(q.lastError().text()));
    return q;
}

void TZConnection::StartTransaction()
{
    if (!Connected() || !m_db.transaction())
        throw EDatabaseError(QStringLiteral("Die Transaktion kann nicht begonnen werden: %1")
                                 .arg(m_db.lastError().text()));
    m_transaktion = true;
}

void TZConnection::Commit()
{
    if (!m_db.commit())
        throw EDatabaseError(QStringLiteral("Die Transaktion kann nicht abgeschlossen werden: %1")
                                 .arg(m_db.lastError().text()));
    m_transaktion = false;
}

void TZConnection::Rollback()
{
    m_transaktion = false;
    if (!m_db.rollback())
        throw EDatabaseError(QStringLiteral("Die Transaktion kann nicht zurückgenommen werden: %1")
                                 .arg(m_db.lastError().text()));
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
        if (v.isNull() || !v.isValid()) {
            teile << col + QStringLiteral(" IS NULL");
        } else if (typ == TFeldTyp::Float || (typ != TFeldTyp::Text && typ != TFeldTyp::Integer
                                              && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float))) {
            const double d = v.toDouble();
            teile << col + QStringLiteral(" BETWEEN ? AND ?");
            b.Werte << d - FeldToleranz << d + FeldToleranz;
        } else if (typ == TFeldTyp::Integer || typ == TFeldTyp::Boolean || (typ != TFeldTyp::Text && istZahl(v))) {
            teile << col + QStringLiteral(" = ?");
            b.Werte << (typ == TFeldTyp::Boolean ? v : normalisiert(v, TFeldTyp::Integer));
        } else {
            teile << connection.FoldExpr(col) + QStringLiteral(" = ?");
            b.Werte << FoldText(v.toString());
        }
    }
    b.Text = teile.join(QStringLiteral(" AND "));
    return b;
}

// ---------------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TZConnection* connection)
    : Connection(connection)
{
}

TZAbstractRODataset::~TZAbstractRODataset() = default;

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

void TZAbstractRODataset::Open()
{
    if (Active())
        return;
    Lesen();
    m_state = TDataSetState::dsBrowse;
    Sortieren();
    Positionieren(0);
    m_bof = true;
}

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

void TZAbstractRODataset::Lesen()
{
    if (!Connection)
        throw EDatabaseError(QStringLiteral("Die Datenmenge hat keine Verbindung."));
    QSqlQuery q = Connection->Ausfuehren(SelectSql(), SelectParams());
    const QSqlRecord rec = q.record();
    m_felder.clear();
    m_typen.clear();
    for (int i = 0; i < rec.count(); ++i) {
        m_felder << rec.fieldName(i);
        m_typen << typVon(rec.field(i).metaType());
    }
    m_rows.clear();
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row[i] = normalisiert(q.value(i), m_typen.at(i));
        m_rows.append(std::move(row));
    }
}

void TZAbstractRODataset::Refresh()
{
    if (!Active())
        return;
    CheckActive();
    const QList<int> keys = SchluesselIndizes();
    QVector<QVariant> keyValues;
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
    Positionieren(pos >= 0 ? pos : std::min(oldPos, int(m_rows.size()) - 1));
}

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
        m_bof = true;
    });
}

void TZAbstractRODataset::Last()
{
    Bewegen([this] {
        Positionieren(int(m_rows.size()) - 1);
        m_eof = true;
    });
}

void TZAbstractRODataset::Next()
{
    Bewegen([this] {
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
        if (m_cur > 0)
            --m_cur;
        else
            m_bof = true;
    });
}

void TZAbstractRODataset::MoveTo(int recNo)
{
    Bewegen([this, recNo] { Positionieren(recNo - 1); });
}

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

int TZAbstractRODataset::FieldIndex(const QString& name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return i;
}

QVariant TZAbstractRODataset::Value(int index) const
{
    if (m_rows.isEmpty() || index < 0 || index >= m_felder.size())
        return QVariant();
    return m_rows.at(m_cur).at(index);
}

QVariant TZAbstractRODataset::OldValue(int index) const
{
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
    const QVariant v = normalisiert(value, m_typen.at(index));
    QVariant& cell = m_rows[m_cur][index];
    const bool unveraendert = cell.isNull() == v.isNull() && (v.isNull() || cell == v);
    if (!unveraendert) {
        cell = v;
        m_modified = true;
    }
}

QVector<QVariant> TZAbstractRODataset::CurrentRow() const
{
    return m_rows.isEmpty() ? QVector<QVariant>(m_felder.size()) : m_rows.at(m_cur);
}

void TZAbstractRODataset::SetCurrentRow(const QVector<QVariant>& values)
{
    if (m_rows.isEmpty())
        return;
    for (int i = 0; i < values.size() && i < m_felder.size(); ++i)
        m_rows[m_cur][i] = normalisiert(values.at(i), m_typen.at(i));
}

void TZAbstractRODataset::SetSortedFields(const QString& fields)
{
    m_sortedFields = fields;
    if (Active()) {
        Sortieren();
        Positionieren(0);
    }
}

void TZAbstractRODataset::Sortieren()
{
    const QList<int> idx = VorhandeneFelder(feldListe(m_sortedFields));
    if (idx.isEmpty())
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        for (int i : idx) {
            const int c = vergleichen(a.at(i), b.at(i), m_typen.at(i));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

QList<int> TZAbstractRODataset::FeldIndizes(const QString& keyFields) const
{
    QList<int> result;
    for (const QString& n : feldListe(keyFields))
        result << FieldIndex(n);
    return result;
}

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
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (BeforePost) BeforePost(*this);
    // The handler may have cancelled the edit (the stored record won).
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (m_state == TDataSetState::dsInsert || m_modified) {
        if (OnUpdateRecord) OnUpdateRecord(*this);
        try {
            Schreiben();
        } catch (const EDatabaseError& e) {
            if (OnApplyUpdateError) OnApplyUpdateError(*this, e);
            throw;
        }
    }
    m_insertPos = -1;
    m_modified = false;
    m_state = TDataSetState::dsBrowse;
}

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
        if (gleich(row.at(i), m_alt.at(i), m_typen.at(i)) && row.at(i).isNull() == m_alt.at(i).isNull())
            continue;
        sets << c.QuoteIdent(m_felder.at(i)) + QStringLiteral(" = ?");
        werte << (row.at(i).isNull() ? QVariant() : row.at(i));
    }
    if (sets.isEmpty())
        return;
    const QString where = SchluesselBedingung(m_alt, werte);
    QSqlQuery q = c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(table, sets.join(QStringLiteral(", ")), where),
                               werte);
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(QStringLiteral(
            "Der Datensatz wurde nicht gefunden: er wurde inzwischen von einem anderen Benutzer geändert oder gelöscht."));
}

// The stored record by the key values of a row; appends the values.
QString TZAbstractRODataset::SchluesselBedingung(const QVector<QVariant>& row, QVariantList& werte) const
{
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
    Connection->Ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Connection->QuoteIdent(m_updateTable), where),
                           werte);
    m_rows.removeAt(m_cur);
    Positionieren(m_cur);
}

// ---------------------------------------------------------------------------

void TZTable::SetTableName(const QString& name)
{
    m_tableName = name;
    SetUpdateTable(name);
    m_where = {};
    SqlSetzen();
}

void TZTable::SetWhere(const TSqlBedingung& where)
{
    const bool aktiv = Active();
    if (!(where == m_where)) {
        m_where = where;
        SqlSetzen();
    }
    SetActive(aktiv);
}

void TZTable::SetKeyfields(const QString& fields)
{
    m_keyfields = fields;
    if (SortedFields().isEmpty())
        SetSortedFields(fields);
}

void TZTable::SqlSetzen()
{
    const QString quoted = Connection ? Connection->QuoteIdent(m_tableName)
                                      : QLatin1Char('"') + m_tableName + QLatin1Char('"');
    QString sql = QStringLiteral("SELECT * FROM ") + quoted;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where.Text;
    SetSQL(sql, m_where.Werte);
}
