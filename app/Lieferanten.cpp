#include "app/Lieferanten.h"

#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImportHilfen.h"
#include "app/Einstellungen.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/OptionenBearbeiten.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

const QString kOrdner = QStringLiteral("Lieferanten");
const QString kEigene = QStringLiteral(" Eigene Stammdaten");

// A file name split at its first "_": supplier and material prefix.
struct TLieferantenDatei {
    QString Name;       // with extension
    QString Lieferant;
    QString Praefix;    // upper case
};

TLieferantenDatei dateiTeile(const QString& name)
{
    const QString basis = QFileInfo(name).completeBaseName();
    const qsizetype strich = basis.indexOf(QLatin1Char('_'));
    TLieferantenDatei d;
    d.Name = name;
    d.Lieferant = strich >= 0 ? basis.left(strich) : basis;
    d.Praefix = strich >= 0 ? basis.mid(strich + 1).toUpper() : QString();
    return d;
}

// The material of an order row in upper case, up to its first character
// that is not a letter.
QString materialPraefix(const QString& material)
{
    const QString gross = material.toUpper();
    qsizetype n = 0;
    while (n < gross.size() && gross.at(n).isLetter())
        ++n;
    return gross.left(n);
}

// The material prefixes of the order rows with at least one piece; the
// quantity is read as the optimization run reads it.
QSet<QString> auftragsPraefixe()
{
    QSet<QString> praefixe;
    if (!Globals().Auftrag)
        return praefixe;
    for (const TAuftragZeile& z : AuftragZeilenLesen(Globals().Auftrag->Grid()))
        if (z.Menge >= 1)
            praefixe.insert(materialPraefix(z.Material));
    return praefixe;
}

QString relativ(const QString& name)
{
    return kOrdner + QLatin1Char('/') + name;
}

// Every file in "Lieferanten" whose extension begins with ".XLS".
QStringList lieferantenDateien()
{
    const QString ordner = platform::findExisting(Globals().HomeVerzeichnis + kOrdner);
    if (ordner.isEmpty())
        return {};
    return platform::matchingEntries(ordner, QStringLiteral("*.XLS*"));
}

// A whole number greater than 0 in a cell (a number or digits).
int ganzzahl(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9)
        return 0;
    return int(d);
}

QString zweistellig(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool laengenZeichen(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(',');
}

bool mitZiffer(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QString mitEinheit(double wert, const char* einheitText)
{
    return FloatToStrGeneral(wert == 0 ? 0.0 : wert) + QLatin1Char(' ') + QLatin1String(einheitText);
}

// A figure of a supplier workbook, read as every number field reads it;
// "" or the reason. A dot that separates thousands is refused: "7.000" is
// 7 m to a sheet written with decimal points and 7000 m to a German one.
QString figurLesen(QStringView text, const QString& feld, double& wert)
{
    wert = 0;
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return feld + QStringLiteral(" fehlt.");
    if (!EindeutigeZahlLesen(t, wert) || !std::isfinite(wert)) {
        wert = 0;
        return importhilfen::keineZahl(feld, t.toString());
    }
    if (t.contains(QLatin1Char('.'))) {
        double komma = 0;
        if (!TryStrToFloat(t.toString().replace(QLatin1Char('.'), QLatin1Char(',')), komma) || komma != wert) {
            const QString grund = feld + QLatin1Char(' ') + importhilfen::inAnfuehrung(t.toString())
                + QStringLiteral(" ist mehrdeutig: der Punkt trennt Tausender oder die Dezimalstellen. "
                                 "Bitte mit Dezimalkomma und ohne Tausenderpunkt schreiben.");
            wert = 0;
            return grund;
        }
    }
    return QString();
}

// The figure of a cell: a number cell as it stands, a text cell as above.
QString zellFigur(const TExcel& x, int spalte, const QString& feld, double& wert)
{
    const QVariant v = x.CellValue(spalte);
    if (v.typeId() == QMetaType::Double) {
        wert = v.toDouble();
        return std::isfinite(wert) ? QString() : importhilfen::keineZahl(feld, x.CellText(spalte));
    }
    return figurLesen(x.CellText(spalte), feld, wert);
}

// "" when a bar of this length in metres can be offered, else the reason:
// as an order row's length, and more than nothing as the grid shows it.
QString stangenLaengeFehler(double meter)
{
    if (QString grund = importhilfen::laengeGerundetFehler(meter); !grund.isEmpty())
        return grund;
    if (!(meter > 0))
        return QStringLiteral("Länge ") + mitEinheit(meter, "m") + QStringLiteral(" ist keine Stangenlänge.");
    return QString();
}

// A length of a cell's text ("13,5", "13.5"); "" or the reason.
QString stangenLaengeLesen(QStringView text, double& meter)
{
    QString grund = figurLesen(text, QStringLiteral("Länge"), meter);
    return grund.isEmpty() ? stangenLaengeFehler(meter) : grund;
}

// The offers of one cross-table cell: lengths, each with an article number
// after "-" up to the next line break (two blanks count as one). A run of
// letters without a digit ("x", "ab") is a word, no length; any other run
// must be a length a bar can have. "" or the reason.
QString angebote(QString text, std::vector<TLieferantenLaenge>& liste)
{
    const QChar umbruch(u'\n');
    text.replace(QStringLiteral("  "), QString(umbruch));
    liste.clear();
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !laengenZeichen(text.at(i)))
            ++i;
        if (i >= text.size())
            break;
        const qsizetype anfang = i;
        while (i < text.size() && laengenZeichen(text.at(i)))
            ++i;
        QString zahl = text.mid(anfang, i - anfang);
        zahl.remove(QLatin1Char('m'));
        TLieferantenLaenge l;
        const bool laenge = mitZiffer(zahl);
        if (laenge) {
            if (QString grund = stangenLaengeLesen(zahl, l.Laenge); !grund.isEmpty())
                return grund;
        }
        if (i < text.size() && text.at(i) == QLatin1Char('-')) {
            ++i;
            qsizetype ende = text.indexOf(umbruch, i);
            if (ende < 0)
                ende = text.size();
            l.ArtikelNummer = text.mid(i, ende - i);
            i = ende;
        }
        if (laenge)
            liste.push_back(l);
    }
    return QString();
}

void unlesbar(const QString& datei)
{
    FehlerMelden(QStringLiteral("Die Lieferantendatei ") + datei
                 + QStringLiteral(" kann nicht gelesen werden; sie wird übergangen."));
}

// "Zelle D4"
QString zellName(int spalte, int zeile)
{
    return QStringLiteral("Zelle ") + importhilfen::spaltenBuchstabe(spalte) + QString::number(zeile);
}

// "Blatt „Materialdaten“, Zelle D4"
QString blattZelle(const QString& blatt, int spalte, int zeile)
{
    return QStringLiteral("Blatt ") + importhilfen::inAnfuehrung(blatt) + QStringLiteral(", ") + zellName(spalte, zeile);
}

// Trim, kerf and oversize of a Materialdaten row: the value and the cell it
// stands in (the first record's, when the row leaves it empty).
struct TZuschlag {
    double Wert = 0;      // mm
    int Spalte = 0;
    int Zeile = 0;
};

struct TMaterialdatenZeile {
    TLieferantenMaterial Material;
    TZuschlag Zuschlaege[3];   // as kZuschlaege
    std::vector<std::pair<int, int>> LaengenZellen;   // column and row of each length
};

// The columns of trim, kerf and oversize.
struct TZuschlagSpalte {
    int Spalte;
    const char* Feld;
    const char* Einheit;
    double Faktor;        // mm per unit
    double Anteil;        // times the value counts in a bar: the trim at both ends
    double TLieferantenMaterial::*Ziel;
};
constexpr TZuschlagSpalte kZuschlaege[] = {
    {4, "Anschnitt", "cm", 10, 2, &TLieferantenMaterial::Anschnitt},
    {5, "Schnitt", "mm", 1, 1, &TLieferantenMaterial::Schnittstaerke},
    {6, "Zugabe", "cm", 10, 1, &TLieferantenMaterial::Uebermass},
};

} // namespace

int LieferantenMaterialSuchen(const QString& Material, const TLieferantenStammdaten& Daten)
{
    const QString gross = Material.toUpper();
    for (std::size_t i = 0; i < Daten.size(); ++i)
        if (Daten[i].Material.toUpper() == gross)
            return int(i);
    return -1;
}

int LieferantenMaterialSuchen(const QString& Material, bool Anlegen, TLieferantenStammdaten& Daten)
{
    const int i = LieferantenMaterialSuchen(Material, std::as_const(Daten));
    if (i >= 0 || !Anlegen)
        return i;
    TLieferantenMaterial m;
    m.Material = Material.toUpper();
    Daten.push_back(m);
    return int(Daten.size()) - 1;
}

QString LaengenDateiName()
{
    QString datei = Globals().AuftragsDatei;
    if (datei.isEmpty())
        return {};
    datei = QFileInfo(datei).path() == QStringLiteral(".") && !datei.contains(QLatin1Char('/'))
                    && !datei.contains(QLatin1Char('\\'))
                ? JoinPath(PfadAufloesen(Einstellungen().Auftragspfad()), datei)
                : platform::toNativeSeparators(datei);
    // An existing file of that name in another letter case is the order's.
    return platform::withExtensionKeepingCase(datei, QStringLiteral(".LEN"));
}

QString LaengenDateiLieferant(bool& vorhanden)
{
    vorhanden = false;
    const QString datei = LaengenDateiName();
    if (datei.isEmpty() || !QFile::exists(datei))
        return {};
    QString text;
    try {
        text = LoadFileToString(datei);
    } catch (const std::exception&) {
        return {};
    }
    if (text.isEmpty())
        return {};
    vorhanden = true;
    return platform::fromStoredText(NextLine(text));
}

void LieferantAuswaehlen(const QString& Lieferant, QString& Ergebnis, StringArray& Dateien)
{
    Dateien.clear();
    std::vector<TLieferantenDatei> dateien;
    for (const QString& name : lieferantenDateien())
        dateien.push_back(dateiTeile(name));
    const QSet<QString> praefixe = auftragsPraefixe();
    for (std::size_t i = dateien.size(); i-- > 0;)
        if (!praefixe.contains(dateien[i].Praefix))
            dateien.erase(dateien.begin() + std::ptrdiff_t(i));
    if (dateien.empty()) {
        Ergebnis.clear();
        return;
    }
    QStringList namen{kEigene};
    for (const TLieferantenDatei& d : dateien)
        if (!namen.contains(d.Lieferant))
            namen << d.Lieferant;
    std::stable_sort(namen.begin(), namen.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    const auto dateienDes = [&](const QString& l) {
        for (const TLieferantenDatei& d : dateien)
            if (d.Lieferant.toUpper() == l.toUpper())
                Dateien.push_back(relativ(d.Name));
    };
    bool mitLen = false;
    const QString letzter = LaengenDateiLieferant(mitLen);
    if (mitLen) {
        const QString anzeige = letzter.isEmpty() ? kEigene.trimmed() : letzter;
        if (platform::MessageDlg(QStringLiteral("Soll das Lager \"") + anzeige
                                     + QStringLiteral("\" erneut verwendet werden?"),
                                 platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo})
            == platform::mrYes) {
            Ergebnis = letzter;
            dateienDes(letzter);
            return;
        }
    }
    const QString vorwahl = mitLen ? letzter : Lieferant;
    int index = vorwahl.isEmpty() ? 0 : int(namen.indexOf(vorwahl));
    if (index < 0)
        index = 0;
    const int wahl = ChoiceDialog(index, namen, QStringLiteral("Lieferant auswählen"));
    if (wahl < 0) {
        Ergebnis = LieferantAbbruch;
        return;
    }
    if (wahl == 0) {
        Ergebnis.clear();
        return;
    }
    Ergebnis = namen.at(wahl);
    dateienDes(Ergebnis);
}

bool LieferantenStammdatenLesen(const QString& Lieferant, TLieferantenStammdaten& Daten, const StringArray& Dateien)
{
    Daten.clear();
    for (const QString& datei : Dateien) {
        const QString pfad = platform::existingOrSame(platform::resolvePath(Globals().HomeVerzeichnis, datei));
        bool gelesen = false;
        QString fehler;
        if (Lieferant == LieferantInline) {
            gelesen = MaterialdatenLesen(pfad, Daten, &fehler);
        } else {
            const QString basis = QFileInfo(pfad).completeBaseName();
            gelesen = LieferantenTabelleLesen(pfad, basis.mid(Lieferant.size() + 1).toUpper(), Daten, &fehler);
        }
        // A figure no bar can have stops the run: cutting without the
        // file's lengths would cut from other bars than the supplier's.
        if (!fehler.isEmpty()) {
            FehlerMelden(fehler);
            Daten.clear();
            return false;
        }
        if (!gelesen)
            unlesbar(datei);
    }
    return true;
}

bool LieferantenTabelleLesen(const QString& Datei, const QString& Praefix, TLieferantenStammdaten& Daten,
                             QString* Fehler)
{
    if (Fehler)
        Fehler->clear();
    TExcel x;
    if (!x.Open(Datei) || !x.SelectSheetByIndex(0))
        return false;
    StringArray blaetter;
    x.GetSheetNames(blaetter);
    bool ok = x.First();
    const auto kopfzeile = [&x] {
        for (int c = 1; c <= 10; ++c)
            if (ganzzahl(x.CellValue(c)) > 0)
                return true;
        return false;
    };
    while (ok && !x.Eof() && !kopfzeile())
        ok = x.Next();
    if (!ok || x.Eof())
        return true;
    const auto abgewiesen = [&](int spalte, const QString& grund) {
        if (Fehler)
            *Fehler = importhilfen::fehlerText(Datei, blattZelle(blaetter.value(0), spalte, x.CurrentRow()), grund);
        return false;
    };
    // The sizes of the heading and of each row name the material: a
    // negative one made names such as "KVH-612".
    const auto negativ = [](int mass) { return QStringLiteral("Maß ") + QString::number(mass) + QStringLiteral(" ist negativ."); };
    int spalten[31] = {};
    for (int c = 1; c <= 30; ++c) {
        spalten[c] = ganzzahl(x.CellValue(c));
        if (spalten[c] < 0)
            return abgewiesen(c, negativ(spalten[c]));
    }
    // Read whole before anything is added: a refused cell adds nothing.
    TLieferantenStammdaten neu = Daten;
    std::vector<TLieferantenLaenge> liste;
    for (ok = x.Next(); ok && !x.Eof(); ok = x.Next()) {
        int zeilenWert = 0;
        int c = 1;
        for (; c <= 30; ++c) {
            zeilenWert = ganzzahl(x.CellValue(c));
            if (zeilenWert != 0)
                break;
        }
        if (zeilenWert == 0)
            continue;
        if (zeilenWert < 0)
            return abgewiesen(c, negativ(zeilenWert));
        for (++c; c <= 30; ++c) {
            if (spalten[c] <= 0)
                continue;
            if (const QString grund = angebote(x.CellText(c), liste); !grund.isEmpty())
                return abgewiesen(c, grund);
            for (const TLieferantenLaenge& l : liste) {
                const int i = LieferantenMaterialSuchen(Praefix + zweistellig(zeilenWert) + zweistellig(spalten[c]),
                                                        true, neu);
                neu[size_t(i)].Laengen.push_back(l);
            }
        }
    }
    Daten = std::move(neu);
    return true;
}

QString LaengenZelleLesen(const QString& Text, TLieferantenLaenge& Laenge)
{
    Laenge = TLieferantenLaenge{};
    QString t = Text.trimmed();
    t.replace(QLatin1Char('*'), QLatin1Char('x'));
    const qsizetype x = t.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0)
        return stangenLaengeLesen(t, Laenge.Laenge);
    double anzahl = 0;
    if (QString grund = figurLesen(t.left(x), QStringLiteral("Anzahl"), anzahl); !grund.isEmpty())
        return grund;
    const QString text = QStringLiteral("Anzahl ") + FloatToStrGeneral(anzahl);
    if (anzahl != std::floor(anzahl))
        return text + QStringLiteral(" ist keine ganze Zahl.");
    // "0x13" offers no bar; read as 0 it was a length without limit.
    if (anzahl < 1)
        return text + QStringLiteral(" bietet keine Stange an (mindestens 1).");
    if (anzahl > double(MaxMenge))
        return text + QStringLiteral(" ist zu groß (höchstens ") + QString::number(MaxMenge) + QStringLiteral(").");
    Laenge.Anzahl = int(anzahl);
    return stangenLaengeLesen(t.mid(x + 1), Laenge.Laenge);
}

namespace {

// Trim, kerf or oversize of a row; an empty cell takes the first record's.
// "" or the reason; ort names the cell.
QString zuschlagLesen(const TExcel& x, const TZuschlagSpalte& s, const TZuschlag* vorlage, TZuschlag& z,
                      const QString& blatt, QString& ort)
{
    z = TZuschlag{};
    if (x.CellText(s.Spalte).isEmpty()) {
        if (vorlage)
            z = *vorlage;
        return QString();
    }
    z.Spalte = s.Spalte;
    z.Zeile = x.CurrentRow();
    ort = blattZelle(blatt, s.Spalte, z.Zeile);
    const QString feld = QString::fromUtf8(s.Feld);
    double wert = 0;
    if (QString grund = zellFigur(x, s.Spalte, feld, wert); !grund.isEmpty())
        return grund;
    // A negative trim, kerf or oversize gives room no bar has: pieces cut
    // shorter than ordered, more than a bar holds, remnants that do not exist.
    if (wert < 0)
        return feld + QLatin1Char(' ') + mitEinheit(wert, s.Einheit) + QStringLiteral(" ist negativ.");
    z.Wert = wert * s.Faktor;
    return QString();
}

// Trims at both ends, kerf and oversize each stay within a tenth of the
// shortest bar of the record. "" or the reason; ort names the cell.
QString zuschlaegePruefen(const TMaterialdatenZeile& z, const QString& blatt, QString& ort)
{
    const std::vector<TLieferantenLaenge>& laengen = z.Material.Laengen;
    if (laengen.empty())
        return QString();
    size_t k = 0;
    for (size_t i = 1; i < laengen.size(); ++i)
        if (laengen[i].Laenge < laengen[k].Laenge)
            k = i;
    const double grenze = laengen[k].Laenge * 1000 / 10;   // mm
    for (size_t i = 0; i < std::size(kZuschlaege); ++i) {
        const TZuschlagSpalte& s = kZuschlaege[i];
        const TZuschlag& zuschlag = z.Zuschlaege[i];
        if (zuschlag.Wert * s.Anteil <= grenze)
            continue;
        ort = blattZelle(blatt, zuschlag.Spalte, zuschlag.Zeile);
        return QString::fromUtf8(s.Feld) + QLatin1Char(' ') + mitEinheit(zuschlag.Wert / s.Faktor, s.Einheit)
            + QStringLiteral(" ist zu groß für die Stange von ") + importhilfen::laengeText(laengen[k].Laenge)
            + QStringLiteral(" m (") + zellName(z.LaengenZellen[k].first, z.LaengenZellen[k].second)
            + QStringLiteral("); höchstens ") + mitEinheit(grenze / s.Anteil / s.Faktor, s.Einheit)
            + (s.Anteil > 1 ? QStringLiteral(", ein Zehntel der Stange für beide Enden.")
                            : QStringLiteral(", ein Zehntel der Stange."));
    }
    return QString();
}

} // namespace

bool MaterialdatenLesen(const QString& Datei, TLieferantenStammdaten& Daten, QString* Fehler)
{
    if (Fehler)
        Fehler->clear();
    TExcel x;
    if (!x.Open(Datei))
        return false;
    StringArray blaetter;
    x.GetSheetNames(blaetter);
    const auto blatt = std::find_if(blaetter.cbegin(), blaetter.cend(), [](const QString& n) {
        return n.compare(QStringLiteral("Materialdaten"), Qt::CaseInsensitive) == 0;
    });
    if (blatt == blaetter.cend() || !x.SelectSheet(*blatt))
        return true;
    const QString& name0 = *blatt;
    QString ort;
    const auto abgewiesen = [&](const QString& grund) {
        if (Fehler)
            *Fehler = importhilfen::fehlerText(Datei, ort, grund);
        return false;
    };
    // Read whole before anything is added: a refused cell adds nothing.
    std::vector<TMaterialdatenZeile> zeilen;
    QString name;
    for (bool ok = x.First(); ok && !x.Eof(); ok = x.Next()) {
        if (x.CurrentRow() < 4 || x.RowEmpty())
            continue;
        const int row = x.CurrentRow();
        if (!x.CellText(1).isEmpty())
            name = x.CellText(1);
        QString material = name;
        MaterialZuordnen(material);
        for (int c : {2, 3}) {
            if (x.CellText(c).isEmpty())
                continue;
            const QString feld = c == 2 ? QStringLiteral("Breite") : QStringLiteral("Höhe");
            ort = blattZelle(name0, c, row);
            double cm = 0;
            if (QString grund = zellFigur(x, c, feld, cm); !grund.isEmpty())
                return abgewiesen(grund);
            if (QString grund = importhilfen::querschnittFehler(feld, cm); !grund.isEmpty())
                return abgewiesen(grund);
            const qint64 gerundet = RoundInt64(cm);
            if (gerundet > 0)
                material += importhilfen::zweiStellen(gerundet);
        }
        const TMaterialdatenZeile* vorlage = zeilen.empty() ? nullptr : &zeilen.front();
        TMaterialdatenZeile z;
        z.Material.Material = material;
        for (size_t i = 0; i < std::size(kZuschlaege); ++i) {
            if (QString grund = zuschlagLesen(x, kZuschlaege[i], vorlage ? &vorlage->Zuschlaege[i] : nullptr,
                                              z.Zuschlaege[i], name0, ort);
                !grund.isEmpty())
                return abgewiesen(grund);
            z.Material.*kZuschlaege[i].Ziel = z.Zuschlaege[i].Wert;
        }
        for (int c = 7; c <= 27; ++c) {
            const QVariant v = x.CellValue(c);
            if (x.CellText(c).isEmpty())
                continue;
            ort = blattZelle(name0, c, row);
            TLieferantenLaenge l;
            QString grund;
            if (v.typeId() == QMetaType::Double) {
                grund = zellFigur(x, c, QStringLiteral("Länge"), l.Laenge);
                if (grund.isEmpty())
                    grund = stangenLaengeFehler(l.Laenge);
            } else {
                grund = LaengenZelleLesen(x.CellText(c), l);
            }
            if (!grund.isEmpty())
                return abgewiesen(grund);
            z.Material.Laengen.push_back(l);
            z.LaengenZellen.emplace_back(c, row);
        }
        if (z.Material.Laengen.empty() && vorlage) {
            z.Material.Laengen = vorlage->Material.Laengen;
            z.LaengenZellen = vorlage->LaengenZellen;
        }
        if (QString grund = zuschlaegePruefen(z, name0, ort); !grund.isEmpty())
            return abgewiesen(grund);
        zeilen.push_back(std::move(z));
    }
    for (TMaterialdatenZeile& z : zeilen)
        Daten.push_back(std::move(z.Material));
    return true;
}

bool EigeneLaengenUebernehmen(const QString& Material, TLieferantenStammdaten& Daten)
{
    if (!MaterialVorhanden(Material))
        return false;
    TGroessentabelle tabelle;
    GroessentabelleLesen(Material, tabelle);
    if (tabelle.empty())
        return false;
    TLieferantenMaterial& m = Daten[size_t(LieferantenMaterialSuchen(Material, true, Daten))];
    for (const TGroessentabellenEintrag& e : tabelle)
        if (e.Laenge > 0)
            m.Laengen.push_back(TLieferantenLaenge{e.Laenge / 1000, e.Bestand, e.ArtikelNummer,
                                                   e.Optimieren && e.Bestand >= 1});
    return true;
}

void LieferantenLaengenEinmischen(const QString& Material, TGroessentabelle& Tabelle,
                                  const TLieferantenStammdaten& Daten, const QString& Lieferant)
{
    const int i = LieferantenMaterialSuchen(Material, Daten);
    if (i < 0)
        return;
    // Own lengths keep their stock, article and place, and are used only
    // when checked; a supplier's lengths replace the table's.
    const bool eigene = Lieferant.isEmpty();
    std::vector<bool> gewaehlt(Tabelle.size(), !eigene);
    for (TGroessentabellenEintrag& e : Tabelle)
        e.Optimieren = e.Optimieren && eigene;
    for (const TLieferantenLaenge& l : Daten[size_t(i)].Laengen) {
        if (!(l.Laenge > 0))
            continue;
        auto e = std::find_if(Tabelle.begin(), Tabelle.end(), [&](const TGroessentabellenEintrag& g) {
            return std::fabs(g.Laenge - l.Laenge * 1000) <= 0.00001;
        });
        if (e != Tabelle.end() && eigene) {
            if (l.Verwenden)
                gewaehlt[size_t(e - Tabelle.begin())] = true;
            continue;
        }
        if (e == Tabelle.end()) {
            if (eigene && !l.Verwenden)
                continue;
            Tabelle.push_back(TGroessentabellenEintrag{l.Laenge * 1000, 0, false, QString(), QString()});
            gewaehlt.push_back(true);
            e = Tabelle.end() - 1;
        }
        e->ArtikelNummer = l.ArtikelNummer;
        e->Lagerort = Lieferant;
        // A length without a count is offered without limit.
        e->Bestand = l.Anzahl > 0 ? l.Anzahl : SonderAnzahl;
        e->Optimieren = l.Verwenden;
    }
    for (std::size_t n = 0; n < Tabelle.size(); ++n)
        Tabelle[n].Optimieren = Tabelle[n].Optimieren && gewaehlt[n];
}
