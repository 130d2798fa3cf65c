/*
 * Reads and writes the master data in DataModule1's tables: it opens the connection, reads a
 * material's stock lengths, creates a missing material from the default sizes, looks up prices and
 * maps foreign material names. It also resolves paths against the configured base folders and the
 * home folder, with the user name put in for "$USER". Finally it sorts the cutting plans in
 * Globals().OptimierungsErgebnisse. The settings for all of this come from
 * StammdatenEinstellungen.
 */
#include "app/VerarbeitungStammdaten.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "platform/ExceptionText.h"
#include "platform/Interaction.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace {

QString alsText(const QVariant& v)
{
    return VarToStrDefault(v, QString());
}

// Adds up only the pieces with Zeile > 0, so remnant pieces (Zeile < 1) do not count as used
// length.
double verbrauchteLaenge(const TOptimierungsErgebnis& e)
{
    double sum = 0;
    for (const TOptimiertesTeil& t : e.Teile)
        if (t.Zeile > 0)
            sum += t.Laenge;
    return sum;
}

// Rounds half away from zero, so 0.5 gives 1 and -0.5 gives -1.
int gerundet(double x)
{
    return int(std::round(x));
}

} // namespace

bool StammdatenOeffnen()
{
    TDataModule1& dm = DataModule1();
    try {
        // A second opening reads the tables from the new connection.
        for (TZTable* t : {&dm.Adressen, &dm.Material, &dm.Reste, &dm.Laengen})
            t->Close();
        // The connection fields are all set before Connect. Laengen is not opened here;
        // GroessentabelleLesen opens it with a filter for each material.
        dm.Connection.Protocol = QStringLiteral("ado");
        dm.Connection.HostName.clear();
        dm.Connection.User.clear();
        dm.Connection.Database = Globals().Datenbank;
        dm.Connection.HomeVerzeichnis = Globals().HomeVerzeichnis;
        dm.Connection.Connect();
        dm.Adressen.Open();
        dm.Material.Open();
        dm.Reste.Open();
        return true;
    } catch (const std::exception& e) {
        // Any std::exception from closing, connecting or opening ends up here, so the caller only
        // sees false.
        platform::MessageDlg(QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\n") + platform::exceptionText(e),
                             platform::MsgType::Error, {platform::mrOk});
    }
    return false;
}

void GroessentabelleLesen(const QString& Material, TGroessentabelle& Tabelle)
{
    Tabelle.clear();
    TDataModule1& dm = DataModule1();
    TZTable& t = dm.Laengen;
    // Restricts Laengen to the rows whose KVHSuchbegriff equals Material before opening it.
    t.SetWhere(BedingungGleich(dm.Connection, t.TableName(), {QStringLiteral("KVHSuchbegriff")}, {Material}));
    t.Open();
    const int artikel = t.FindField(QStringLiteral("ArtikelNummer"));
    const int bestell = t.FindField(QStringLiteral("BestellNummer"));
    for (bool ok = DataSetFirst(t); ok; ok = DataSetNext(t)) {
        // The field holds metres: 6.5 becomes 6500 mm. A missing value gives 0, and the row is
        // skipped by the next test, as is NaN.
        const double laenge = VarToFloatDefault(t.FieldByName(QStringLiteral("Laenge")), 0) * 1000;
        if (!(laenge > 0))
            continue;
        TGroessentabellenEintrag e;
        e.Laenge = laenge;
        e.Bestand = VarToIntDefault(t.FieldByName(QStringLiteral("Bestand")), 0);
        e.Optimieren = true;
        if (artikel >= 0)
            e.ArtikelNummer = alsText(t.Value(artikel));
        // Falls back to BestellNummer when the ArtikelNummer column is missing or its value is
        // empty.
        if (e.ArtikelNummer.isEmpty() && bestell >= 0)
            e.ArtikelNummer = alsText(t.Value(bestell));
        e.Lagerort = alsText(t.FieldByName(QStringLiteral("Lagerort")));
        Tabelle.push_back(e);
    }
}

bool MaterialAnlegbar(const QString& Name)
{
    // True only for a non-empty name, outside batch mode, and with the setting for new materials
    // switched on.
    return !Name.isEmpty() && !Globals().Stapelbetrieb && StammdatenEinstellungen().NeuesMaterialAnlegen();
}

bool MaterialAnlegen(const QString& Name)
{
    const TStammdatenEinstellungen& s = StammdatenEinstellungen();
    if (!MaterialAnlegbar(Name))
        return false;
    TDataModule1& dm = DataModule1();
    TZTable& m = dm.Material;
    // If the material is already found, nothing is written and the result is false.
    if (LocateByValues(m, {Name}))
        return false;

    const QStringList standard = s.Standardgroessen();
    // Takes 1-based rows of Standardgroessen. Row 1 is the trim cut, 2 the kerf, 3 the price, and
    // rows 4 and up are stock lengths. A missing row gives 0.
    const auto zahl = [&](int row) {
        return row - 1 < standard.size() ? StrToFloatTolerant(standard.at(row - 1), 0) : 0.0;
    };
    m.Insert();
    m.SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), Name);
    m.SetFieldByName(QStringLiteral("Gruppe"), RemoveChars(Name, QStringLiteral("0123456789")));
    m.SetFieldByName(QStringLiteral("KVHQualitaet"), QStringLiteral("-"));
    // For "KVH0612" the last four characters are all digits, so the width is 6, the height 12 and
    // KVHMaterial "KVH". Otherwise width and height are 0.
    const QString ziffern = KeepChars(Name.right(4), QStringLiteral("0123456789"));
    if (ziffern.size() == 4) {
        m.SetFieldByName(QStringLiteral("KVHBREITE"), ziffern.left(2).toInt());
        m.SetFieldByName(QStringLiteral("KVHHOEHE"), ziffern.right(2).toInt());
        m.SetFieldByName(QStringLiteral("KVHMaterial"), Name.left(Name.size() - 4));
    } else {
        m.SetFieldByName(QStringLiteral("KVHBREITE"), 0);
        m.SetFieldByName(QStringLiteral("KVHHOEHE"), 0);
        m.SetFieldByName(QStringLiteral("KVHMaterial"), Name);
    }
    m.SetFieldByName(QStringLiteral("Anschnitt1"), zahl(1));
    if (s.AnschnittAnfangUndEnde())
        m.SetFieldByName(QStringLiteral("Anschnitt2"), zahl(1));
    m.SetFieldByName(QStringLiteral("Schnittstaerke"), zahl(2));
    m.SetFieldByName(QStringLiteral("Preis"), zahl(3));
    try {
        m.Post();
    } catch (const EDatabaseError&) {
        m.Cancel();
        throw;
    }

    TZTable& l = dm.Laengen;
    for (int row = 4; row <= standard.size(); ++row) {
        const double laenge = zahl(row);
        if (!(laenge > 0))
            continue;
        // A length that fails to save is cancelled and skipped. The material still counts as
        // created.
        try {
            l.Open();
            l.Insert();
            l.SetFieldByName(QStringLiteral("KVHSuchbegriff"), Name);
            l.SetFieldByName(QStringLiteral("Laenge"), laenge);
            l.Post();
        } catch (const EDatabaseError&) {
            l.Cancel();
        }
    }
    return true;
}

bool MaterialPreis(const QString& Name, double& Preis)
{
    Preis = 0;
    // Only the part before the first ":" is the key, so "KVH0612:60x120" looks up "KVH0612".
    const qsizetype doppelpunkt = Name.indexOf(QLatin1Char(':'));
    if (doppelpunkt < 0)
        return false;
    QVariant wert;
    try {
        DBLookupKey(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), Name.left(doppelpunkt),
                    QStringLiteral("Preis"), LookupGleich, {}, wert);
    } catch (const EDatabaseError&) {
        // A database error gives true with a price of 0, just like a material that is not found.
        return true;
    }
    if (!wert.isNull())
        Preis = RoundDecimals(VarToFloatDefault(wert), 4);
    return true;
}

void MaterialZuordnen(QString& Name)
{
    // The first entry whose foreign name matches exactly wins. A name with no mapping is left
    // unchanged.
    for (const auto& [fremd, eigen] : StammdatenEinstellungen().Materialzuordnung())
        if (fremd == Name) {
            Name = eigen;
            return;
        }
}

QString BenutzerName()
{
    // Order of sources: the configured option, then the passwd entry of the real user id, then the
    // USER environment variable.
    const QString option = StammdatenEinstellungen().BenutzerOption();
    if (!option.isEmpty())
        return option;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString PfadAufloesen(const QString& Pfad)
{
    const QStringList zeilen = StammdatenEinstellungen().Stammverzeichnisse();
    QString basis = zeilen.isEmpty() ? QString() : zeilen.last();
    // The base is the first non-empty entry that exists as a folder, with backslashes turned into
    // slashes for the check. If none exists, the last entry is used.
    for (const QString& z : zeilen)
        if (!z.isEmpty() && QFileInfo(QString(z).replace(QLatin1Char('\\'), QLatin1Char('/'))).isDir()) {
            basis = z;
            break;
        }
    QString pfad = Pfad;
    if (!basis.isEmpty() && IsRelativePath(pfad))
        pfad = JoinPath(basis, pfad);
    const QString home = Globals().HomeVerzeichnis;
    QString result;
    // An empty path resolves to the home folder.
    if (pfad.isEmpty()) {
        result = home;
    } else {
        // Callers open relative paths against the home folder.
        if (IsRelativePath(pfad) && !home.isEmpty())
            QDir::setCurrent(home);
        result = pfad;
    }
    if (result.contains(QLatin1String("$USER"), Qt::CaseInsensitive)) {
        // "$USER" is replaced without regard to case, and the folder is created with all its
        // parents. A failure is only shown; the path is returned anyway.
        result.replace(QLatin1String("$USER"), BenutzerName(), Qt::CaseInsensitive);
        const QString ordner = QString(result).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!QFileInfo(ordner).isDir() && !QDir().mkpath(ordner))
            platform::MessageDlg(QStringLiteral("Das Verzeichnis ") + result + QStringLiteral("\r\nKann nicht angelegt werden!"),
                                 platform::MsgType::Error, {platform::mrOk});
    }
    return result;
}

QString ImportDateiPfad(const QString& Ordner, const QString& Datei)
{
    // An empty part or an absolute Datei is returned unchanged.
    if (Datei.isEmpty() || Ordner.isEmpty())
        return Datei;
    if (!IsRelativePath(Datei))
        return Datei;
    // A relative folder is rooted at the home folder: "import" and "a.csv" give home/import/a.csv.
    const QString ordner = IsRelativePath(Ordner) ? JoinPath(Globals().HomeVerzeichnis, Ordner) : Ordner;
    return JoinPath(ordner, Datei);
}

QString RestIDText(int ID)
{
    if (ID <= 0)
        return QString();
    // The number is padded to at least three digits and never cut: 7 gives "R007", 1234 gives
    // "R1234".
    return QLatin1Char('R') + QString::number(ID).rightJustified(3, QLatin1Char('0'));
}

void MaterialListeFuellen(QObject*, QStringList& Items, const QString& Text)
{
    DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), Text, &Items, LookupBeginntMit, 30);
}

void ErgebnisSortieren()
{
    // An empty setting leaves the order unchanged. "-" sorts bar lengths in descending order, and
    // any other value sorts them ascending.
    const QString setting = StammdatenEinstellungen().SonstigesText(QStringLiteral("SchnittplanSortieren"));
    if (setting.isEmpty())
        return;
    const int richtung = setting == QLatin1String("-") ? -1 : 1;
    TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Returns a sign like a compare function. Plans are ordered by material in German collation,
    // then by rounded bar length in the chosen direction, then by count descending, then by used
    // length descending. A length difference of 0.4 mm rounds to 0 and counts as equal.
    const auto compare = [&](int i, int j) {
        const TOptimierungsErgebnis& a = plaene.at(size_t(i));
        const TOptimierungsErgebnis& b = plaene.at(size_t(j));
        if (const int c = collator.compare(a.Daten.Material, b.Daten.Material); c != 0)
            return c;
        if (const int d = gerundet(a.Daten.Stangenlaenge - b.Daten.Stangenlaenge) * richtung; d != 0)
            return d;
        if (a.Anzahl != b.Anzahl)
            return b.Anzahl - a.Anzahl;
        return gerundet(verbrauchteLaenge(b) - verbrauchteLaenge(a));
    };
    const auto exchange = [&](int i, int j) { std::swap(plaene.at(size_t(i)), plaene.at(size_t(j))); };
    // Sorts by index over the whole list. An empty list passes -1 as the upper bound.
    QuickSort(compare, exchange, 0, int(plaene.size()) - 1);
}
