/*
 * Reads the fixed import formats into a TImportErgebnis: BVN 3 and BVN 3+ text files in two-line
 * records, SEMA workbooks row by row, WEB files of "Name_Nummer=Wert" lines, and import
 * definitions, which are turned into a column mapping and handed to ExcelImportieren. Rows are
 * filled by cell index: 0 pieces, 1 length in metres, 2 material, 3 text, 4 key, with WEB also
 * using 5 and SEMA filling 6 with a price. The BVN, SEMA and WEB readers stop at the first bad
 * value, set Fehler and clear the rows, so an error never comes with rows. Quantities pass through
 * mengeGanz, which may add rounding notes to Meldungen, and material names pass through the
 * optional MaterialZuordnen hook.
 */
#include "app/AuftragImport.h"

#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragImportHilfen.h"
#include "app/Einstellungen.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>

// The fixed formats: BVN 3 and BVN 3+, SEMA lists, web orders and import
// definitions that describe another file's columns.

using namespace importhilfen;

namespace {
// The highest position a WEB key may carry. A key with a larger or non-positive number counts as
// one without a number, and only "Hinweis" is read from such keys.
constexpr int MaxWebZeile = 9999;
} // namespace

// --- BVN 3 and BVN 3+ ---------------------------------------------------------------

namespace {

// von and bis are 1-based and inclusive. For example, festesFeld(z, 5, 24) takes the 20 characters
// from index 4 and trims them. A line that ends early gives only what is there.
QString festesFeld(const QString& zeile, int von, int bis)
{
    return zeile.mid(von - 1, bis - von + 1).trimmed();
}

// The letters of a BVN 3+ suffix.
QString suffixBuchstaben(const QString& s)
{
    static const QString umlaute = QStringLiteral("ÄÖÜßäöü");
    QString r;
    // Every character that is not one of these letters is dropped, so a suffix "1x2y" keeps "xy".
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || umlaute.contains(c))
            r += c;
    return r;
}

// Shorter lines are refused before any field is cut, because festesFeld would otherwise yield
// empty fields without any complaint.
constexpr int BvnKopfMindestens = 52;   // the material field begins
constexpr int BvnMassMindestens = 48;   // the length field begins

} // namespace

TImportErgebnis BVNImportieren(const QString& Datei, QChar Variante, const TImportUmgebung& umgebung)
{
    TImportErgebnis e;
    QStringList zeilen;
    if (!textDateiLesen(Datei, zeilen, e.Fehler))
        return e;
    const auto fehler = [&](int nr, const QString& grund) {
        e.Fehler = fehlerText(Datei, zeileOrt(nr), grund);
        e.Zeilen.clear();
        return e;
    };
    const auto zuKurz = [&](int nr, const QString& zeile, int mindestens) {
        return fehler(nr, QStringLiteral("Die Zeile ist zu kurz (%1 Zeichen, erwartet werden mindestens %2).")
                              .arg(zeile.size())
                              .arg(mindestens));
    };
    // textDateiLesen refuses a file without text and drops trailing empty lines, so a first line
    // exists. Its columns 5–24 become the order's remark, and the remark is marked as set even
    // when it is empty.
    e.Hinweis = bereinigt(festesFeld(zeilen.first(), 5, 24));
    e.HinweisGesetzt = true;
    QString letzterSchluessel;
    bool erster = true;
    // The loop moves one line at a time. The second line of a record is passed over only because
    // it begins with the same six characters as its header line, and so is any further line with
    // that key.
    for (int i = 1; i < zeilen.size(); ++i) {
        const QString& kopf = zeilen[i];
        if (kopf.trimmed().isEmpty())
            continue;
        const QString schluessel = kopf.left(6);
        if (!erster && schluessel == letzterSchluessel)
            continue;
        erster = false;
        letzterSchluessel = schluessel;
        // The 1-based number of the header line, used in messages. The record's second line is nr
        // + 1.
        const int nr = i + 1;
        if (i + 1 >= zeilen.size())
            return fehler(nr, QStringLiteral("Dem Datensatz fehlt seine zweite Zeile."));
        if (kopf.size() < BvnKopfMindestens)
            return zuKurz(nr, kopf, BvnKopfMindestens);
        const QString& mass = zeilen[i + 1];
        if (mass.size() < BvnMassMindestens)
            return zuKurz(nr + 1, mass, BvnMassMindestens);

        QString material = festesFeld(kopf, 52, 54);
        if (Variante == u'+') {
            // For BVN 3+, the letters in columns 63–66 are appended after a '-'. For example,
            // material "ABC" with "1x2y" there becomes "ABC-xy".
            const QString buchstaben = suffixBuchstaben(kopf.mid(62, 4));
            if (!buchstaben.isEmpty())
                material += QLatin1Char('-') + buchstaben;
        }
        if (umgebung.MaterialZuordnen)
            umgebung.MaterialZuordnen(material);
        const QString mengeText = festesFeld(mass, 18, 23);
        const std::optional<double> menge = zahlLesen(mengeText);
        // zahlLesen reads empty text as 0, so the empty check makes a missing quantity an error
        // instead of a row of 0.
        if (!menge || mengeText.isEmpty())
            return fehler(nr + 1, keineZahl(QStringLiteral("Menge"), mengeText));
        // Width and height are optional: an empty field counts as 0 and adds nothing to the name.
        // For example, 1200 tenths of a millimetre gives 12 cm and appends "12", 500 gives "05",
        // and 50 gives 0 cm by integer division and appends nothing.
        for (const auto& [von, bis, name] : {std::tuple{34, 39, QStringLiteral("Breite")},
                                             std::tuple{42, 47, QStringLiteral("Höhe")}}) {
            const QString t = festesFeld(mass, von, bis);
            int zehntel = 0;
            if (!t.isEmpty() && !TryStrToInt(t, zehntel))
                return fehler(nr + 1, keineZahl(name, t));
            if (const QString grund = querschnittFehler(name, zehntel / 100.0); !grund.isEmpty())
                return fehler(nr + 1, grund);
            // tenths of a millimetre to whole centimetres
            const int cm = zehntel / 100;
            if (cm > 0)
                material += zweiStellen(cm);
        }
        // Unlike width and height, the length must be present. It is in tenths of a millimetre, so
        // 25000 gives 2.5 m.
        const QString laengeFeld = festesFeld(mass, 48, 55);
        double zehntel = 0;
        if (laengeFeld.isEmpty() || !TryStrToFloat(laengeFeld, zehntel))
            return fehler(nr + 1, keineZahl(QStringLiteral("Länge"), laengeFeld));
        QString grund;
        // BVN ignores the dialog's multiplier (1). The location text is built only when a rounding
        // note is written.
        const std::optional<qint64> stueck = mengeGanz(*menge, 1, Datei, [&] { return zeileOrt(nr + 1); }, e.Meldungen, grund);
        if (!stueck)
            return fehler(nr + 1, grund);
        // This refuses a length that would show as 0.000 m once formatted.
        if (grund = laengeGerundetFehler(zehntel / 10000); !grund.isEmpty())
            return fehler(nr + 1, grund);

        TAuftragZellen z;
        z[0] = QString::number(*stueck);
        z[1] = laengeText(zehntel / 10000);
        z[2] = bereinigt(material);
        z[3] = bereinigt(festesFeld(kopf, 8, 27));
        z[4] = bereinigt(schluessel.trimmed());
        e.Zeilen.push_back(z);
    }
    return e;
}

// --- SEMA ---------------------------------------------------------------------------

TImportErgebnis SEMAImportieren(const QString& Datei, const TImportUmgebung& umgebung)
{
    TImportErgebnis e;
    std::vector<int> wahl;
    // A sheet choice such as "#0#2" is cut off into wahl, and mappeOeffnen fills wahl with every
    // sheet when it is empty.
    const QString datei = BlattwahlAbschneiden(Datei, &wahl);
    TExcel excel;
    StringArray namen;
    if (!mappeOeffnen(excel, datei, wahl, namen, e.Fehler))
        return e;
    // Without a MaterialVorhanden hook, every material counts as known.
    const auto bekannt = [&](const QString& m) { return !umgebung.MaterialVorhanden || umgebung.MaterialVorhanden(m); };
    const int anzahl = std::max(umgebung.DialogAnzahl, 1);
    for (int n : wahl) {
        // Sheet numbers that are out of range or cannot be selected are skipped without a message.
        if (n < 0 || n >= namen.size() || !excel.SelectSheet(namen[n]))
            continue;
        const QString& name = namen[n];
        while (excel.Next()) {
            if (excel.RowEmpty())
                continue;
            const int row = excel.CurrentRow();
            const auto zelle = [&](int spalte) {
                return QStringLiteral("Blatt ") + inAnfuehrung(name) + QStringLiteral(", Zelle ")
                    + spaltenBuchstabe(spalte) + QString::number(row);
            };
            // Indexed by column: 1 is the quantity, 4 the width, 5 the height and 6 the length,
            // all in metres; slots 0, 2 and 3 stay empty. An empty cell reads as 0.
            std::optional<double> werte[7];
            for (int spalte : {1, 4, 5, 6}) {
                werte[spalte] = zahlLesen(excel.CellText(spalte));
                if (!werte[spalte]) {
                    static const QString namenDerSpalten[7] = {{}, QStringLiteral("Menge"), {}, {},
                                                               QStringLiteral("Breite"), QStringLiteral("Höhe"),
                                                               QStringLiteral("Länge")};
                    e.Fehler = fehlerText(datei, zelle(spalte), keineZahl(namenDerSpalten[spalte], excel.CellText(spalte)));
                    e.Zeilen.clear();
                    return e;
                }
            }
            // A row with quantity 0 is skipped only after all four numbers were checked, so a bad
            // number in such a row still fails the import.
            if (*werte[1] == 0)
                continue;
            const auto zeileFehler = [&](int spalte, const QString& grund) {
                e.Fehler = fehlerText(datei, zelle(spalte), grund);
                e.Zeilen.clear();
                return e;
            };
            QString grund;
            const std::optional<qint64> stueck = mengeGanz(*werte[1], anzahl, datei, [&] { return zelle(1); }, e.Meldungen, grund);
            if (!stueck)
                return zeileFehler(1, grund);
            if (grund = laengeGerundetFehler(*werte[6]); !grund.isEmpty())
                return zeileFehler(6, grund);
            for (const int spalte : {4, 5})
                if (grund = querschnittFehler(spalte == 4 ? QStringLiteral("Breite") : QStringLiteral("Höhe"),
                                              *werte[spalte] * 100);
                    !grund.isEmpty())
                    return zeileFehler(spalte, grund);
            // Width and height converted to centimetres.
            double a = *werte[4] * 100;
            double b = *werte[5] * 100;
            TAuftragZellen z;
            z[0] = QString::number(*stueck);
            z[1] = laengeText(*werte[6]);
            z[3] = bereinigt(excel.CellText(2));
            QString basisName = excel.CellText(3);
            if (umgebung.MaterialZuordnen)
                umgebung.MaterialZuordnen(basisName);
            const auto mm = [](double cm) { return QString::number(RoundInt64(cm * 10)); };
            QString material;
            if (bekannt(basisName)) {
                // A known base gets the height first, in millimetres. For example, base "X" with a
                // width of 0.12 m and a height of 0.08 m gives "X:80*120". A price of 0 leaves
                // cell 6 empty.
                material = basisName + QLatin1Char(':') + mm(b) + QLatin1Char('*') + mm(a);
                const double preis = umgebung.MaterialPreis ? umgebung.MaterialPreis(basisName) : 0;
                z[6] = preis != 0 ? FormatMoney(preis) : QString();
            } else {
                // For an unknown base, the larger side comes first as two-digit centimetres: 0.12
                // m by 0.08 m tries "X1208", then "X0812". If neither is known, the name falls
                // back to "X:80*120" with the smaller side first. A side of 0 is left out of the
                // two-digit names.
                if (a < b)
                    std::swap(a, b);
                const auto name2 = [&](double x, double y) {
                    QString m = basisName;
                    if (x > 0)
                        m += zweiStellen(RoundInt64(x));
                    if (y > 0)
                        m += zweiStellen(RoundInt64(y));
                    return m;
                };
                material = name2(a, b);
                if (!bekannt(material)) {
                    material = name2(b, a);
                    if (!bekannt(material))
                        material = basisName + QLatin1Char(':') + mm(b) + QLatin1Char('*') + mm(a);
                }
            }
            z[2] = bereinigt(material);
            e.Zeilen.push_back(z);
        }
        excel.CloseSheet();
    }
    excel.Close();
    return e;
}

// --- WEB ------------------------------------------------------------------------------

TImportErgebnis WEBImportieren(const QString& Datei, const TImportUmgebung& umgebung)
{
    TImportErgebnis e;
    QStringList zeilen;
    if (!textDateiLesen(Datei, zeilen, e.Fehler))
        return e;
    const int anzahl = std::max(umgebung.DialogAnzahl, 1);
    const auto zeileFehler = [&](int nr, const QString& grund) {
        e.Fehler = fehlerText(Datei, zeileOrt(nr), grund);
        e.Zeilen.clear();
        return e;
    };
    // The first line of each row, and whether it has a quantity.
    std::vector<int> ersteZeile;
    std::vector<bool> mitAnzahl;
    for (int i = 0; i < zeilen.size(); ++i) {
        const QString& zeile = zeilen[i];
        // The key ends at the first '=' and the position number follows the first '_'. A number
        // longer than four characters counts as no number.
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        const QString key = gleich < 0 ? zeile : zeile.left(gleich);
        const QString wert = gleich < 0 ? QString() : zeile.mid(gleich + 1);
        const qsizetype strich = key.indexOf(QLatin1Char('_'));
        const QString name = strich < 0 ? key : key.left(strich);
        const QString nummer = strich < 0 ? QString() : key.mid(strich + 1);
        const int row = !nummer.isEmpty() && nummer.size() <= 4 ? StrToIntTolerant(nummer, -1) : -1;
        // Lines without a valid position only carry the remark, and the last "Hinweis" line wins.
        if (row <= 0 || row > MaxWebZeile) {
            if (name == QLatin1String("Hinweis")) {
                e.Hinweis = bereinigt(wert);
                e.HinweisGesetzt = true;
            }
            continue;
        }
        static const QString felder[] = {QStringLiteral("Anzahl"),    QStringLiteral("Laenge"),
                                         QStringLiteral("Material"),  QStringLiteral("Bemerkung"),
                                         QStringLiteral("Kennung"),   QStringLiteral("Schnitte")};
        // The index in felder is the cell column, from Anzahl (0) to Schnitte (5). Unknown names
        // are ignored.
        const int spalte = int(std::find(std::begin(felder), std::end(felder), name) - std::begin(felder));
        if (spalte >= int(std::size(felder)))
            continue;
        QString inhalt = wert;
        if (spalte == 0) {
            const std::optional<double> menge = zahlLesen(wert);
            if (!menge || wert.trimmed().isEmpty())
                return zeileFehler(i + 1, keineZahl(QStringLiteral("Anzahl"), wert));
            QString grund;
            // Only WEB quantities are multiplied by the dialog's multiplier here.
            const std::optional<qint64> stueck = mengeGanz(*menge, anzahl, Datei, [&] { return zeileOrt(i + 1); }, e.Meldungen, grund);
            if (!stueck)
                return zeileFehler(i + 1, grund);
            inhalt = QString::number(*stueck);
        } else if (spalte == 1) {
            inhalt.replace(QLatin1Char('.'), QLatin1Char(','));
            double x = 0;
            // An empty length stays 0, and laengeText shows it as empty text.
            if (!inhalt.trimmed().isEmpty() && !TryStrToFloat(inhalt.trimmed(), x))
                return zeileFehler(i + 1, keineZahl(QStringLiteral("Laenge"), wert));
            if (const QString grund = laengeGerundetFehler(x); !grund.isEmpty())
                return zeileFehler(i + 1, grund);
            inhalt = laengeText(x);
        }
        // Rows grow to the highest position seen, in any order. Keys for positions 1 and 3 alone
        // make three rows, and row 2 stays empty with no error because it has no first line.
        if (e.Zeilen.size() < size_t(row)) {
            e.Zeilen.resize(size_t(row));
            ersteZeile.resize(size_t(row), 0);
            mitAnzahl.resize(size_t(row), false);
        }
        // The first line of a position is kept for the missing-quantity message. A field that is
        // given again overwrites the earlier value.
        if (ersteZeile[size_t(row - 1)] == 0)
            ersteZeile[size_t(row - 1)] = i + 1;
        if (spalte == 0)
            mitAnzahl[size_t(row - 1)] = true;
        e.Zeilen.setzen(size_t(row - 1), size_t(spalte), bereinigt(inhalt));
    }
    // A row is ordered by its quantity: one without is incomplete.
    for (size_t r = 0; r < e.Zeilen.size(); ++r)
        if (ersteZeile[r] > 0 && !mitAnzahl[r])
            return zeileFehler(ersteZeile[r], QStringLiteral("Position %1 hat keine Anzahl.").arg(r + 1));
    return e;
}

// --- Import definitions -----------------------------------------------------------------

TImportErgebnis IMPImportieren(const QString& Definitionsdatei, const TImportUmgebung& umgebung)
{
    TImportErgebnis e;
    const QString system = QStringLiteral("System");
    // The definition file itself must exist and be a readable file before it is parsed.
    e.Fehler = importhilfen::importDateiFehler(Definitionsdatei);
    if (!e.Fehler.isEmpty())
        return e;
    const platform::IniFile ini(Definitionsdatei);
    QString datei = ini.readString(system, QStringLiteral("Datei")).trimmed();
    if (datei.isEmpty()) {
        // An empty "Datei" means a faulty definition if the file was readable; otherwise the INI
        // reader's own error is given.
        e.Fehler = ini.isReadable()
            ? QStringLiteral("Import-Definition ") + Definitionsdatei + QStringLiteral(" ist nicht in Ordnung")
            : ini.errorString();
        return e;
    }
    if (IsRelativePath(datei) && !umgebung.ImportOrdner.isEmpty())
        datei = JoinPath(umgebung.ImportOrdner, datei);
    // A name with '*' needs the picker. Without one, or on Cancel, the import ends as cancelled,
    // with no error.
    if (datei.contains(QLatin1Char('*'))) {
        if (!umgebung.DateiWaehlen || !umgebung.DateiWaehlen(datei)) {
            e.Abgebrochen = true;
            return e;
        }
    }

    static const QString felder[] = {QStringLiteral("Menge"),    QStringLiteral("Länge"), QStringLiteral("Breite"),
                                     QStringLiteral("Höhe"), QStringLiteral("Material"),  QStringLiteral("Bemerkung"),
                                     QStringLiteral("Kennung"),  QStringLiteral("Schnitt"),   QStringLiteral("Festpreis")};
    QString spalte[std::size(felder)];
    // "FeldN" in [Felder] names the field in column N: 1 gives 'A' and 20 gives 'T'. Counting down
    // makes the lowest N win when a field is named twice.
    for (int n = 20; n >= 1; --n) {
        const QString name = ini.readString(QStringLiteral("Felder"), QStringLiteral("Feld") + QString::number(n)).trimmed();
        for (size_t f = 0; f < std::size(felder); ++f)
            if (TextEquals(name, felder[f]))
                spalte[f] = QString(QChar(u'@' + n));
    }
    // Builds the mapping text for ExcelImportieren: a first line from KeineArtikelImportieren,
    // then the start row (2 by default), one "column|mapping|" line for each field in felder
    // order, and a closing "||". An unnamed field has an empty column.
    QString def = QLatin1Char('|') + QString(BoolToJN(umgebung.KeineArtikelImportieren)) + QLatin1Char('|') + kCrLf;
    def += QString::number(ini.readInteger(system, QStringLiteral("Startzeile"), 2)) + QStringLiteral("||");
    for (size_t f = 0; f < std::size(felder); ++f)
        def += kCrLf + spalte[f] + QLatin1Char('|') + MappingFeld(ini.readString(system, felder[f]).trimmed()) + QLatin1Char('|');
    def += kCrLf + QStringLiteral("||");

    // The whole result, errors included, is ExcelImportieren's. On success, the order takes the
    // data file's name with ".KVH".
    e = ExcelImportieren(datei, def, 1, false, umgebung);
    if (e.Fehler.isEmpty())
        e.AuftragsName = ExtractFileNameNoExt(datei) + QStringLiteral(".KVH");
    return e;
}

