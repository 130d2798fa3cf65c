#include "app/Lieferanten.h"

#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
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

// The offers of one cross-table cell: lengths, each with an article number
// after "-" up to the next line break (two blanks count as one).
std::vector<TLieferantenLaenge> angebote(QString text)
{
    const QChar umbruch(u'\n');
    text.replace(QStringLiteral("  "), QString(umbruch));
    std::vector<TLieferantenLaenge> liste;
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
        l.Laenge = StrToFloatTolerant(zahl, 0);
        if (i < text.size() && text.at(i) == QLatin1Char('-')) {
            ++i;
            qsizetype ende = text.indexOf(umbruch, i);
            if (ende < 0)
                ende = text.size();
            l.ArtikelNummer = text.mid(i, ende - i);
            i = ende;
        }
        liste.push_back(l);
    }
    return liste;
}

void unlesbar(const QString& datei)
{
    FehlerMelden(QStringLiteral("Die Lieferantendatei ") + datei
                 + QStringLiteral(" kann nicht gelesen werden; sie wird übergangen."));
}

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
        if (Lieferant == LieferantInline) {
            gelesen = MaterialdatenLesen(pfad, Daten);
        } else {
            const QString basis = QFileInfo(pfad).completeBaseName();
            gelesen = LieferantenTabelleLesen(pfad, basis.mid(Lieferant.size() + 1).toUpper(), Daten);
        }
        if (!gelesen)
            unlesbar(datei);
    }
    return true;
}

bool LieferantenTabelleLesen(const QString& Datei, const QString& Praefix, TLieferantenStammdaten& Daten)
{
    TExcel x;
    if (!x.Open(Datei) || !x.SelectSheetByIndex(0))
        return false;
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
    int spalten[31] = {};
    for (int c = 1; c <= 30; ++c)
        spalten[c] = std::max(ganzzahl(x.CellValue(c)), 0);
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
        for (++c; c <= 30; ++c) {
            if (spalten[c] <= 0)
                continue;
            for (const TLieferantenLaenge& l : angebote(x.CellText(c))) {
                if (!(l.Laenge > 0))
                    continue;
                const int i = LieferantenMaterialSuchen(Praefix + zweistellig(zeilenWert) + zweistellig(spalten[c]),
                                                        true, Daten);
                Daten[size_t(i)].Laengen.push_back(l);
            }
        }
    }
    return true;
}

bool LaengenZelleLesen(const QString& Text, TLieferantenLaenge& Laenge)
{
    QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(QLatin1Char('*'), QLatin1Char('x'));
    Laenge = TLieferantenLaenge{};
    const qsizetype x = t.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x >= 0) {
        Laenge.Anzahl = int(StrToFloatTolerant(t.left(x).trimmed(), 0));
        Laenge.Laenge = StrToFloatTolerant(t.mid(x + 1).trimmed(), 0);
    } else {
        Laenge.Laenge = StrToFloatTolerant(t, 0);
    }
    return true;
}

bool MaterialdatenLesen(const QString& Datei, TLieferantenStammdaten& Daten)
{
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
    QString name;
    int erster = -1;
    for (bool ok = x.First(); ok && !x.Eof(); ok = x.Next()) {
        if (x.CurrentRow() < 4 || x.RowEmpty())
            continue;
        if (!x.CellText(1).isEmpty())
            name = x.CellText(1);
        QString material = name;
        MaterialZuordnen(material);
        for (int c : {2, 3}) {
            const int cm = int(std::lround(x.CellFloat(c)));
            if (cm > 0)
                material += zweistellig(cm);
        }
        TLieferantenMaterial m;
        m.Material = material;
        const TLieferantenMaterial* vorlage = erster >= 0 ? &Daten[size_t(erster)] : nullptr;
        m.Anschnitt = x.CellText(4).isEmpty() ? (vorlage ? vorlage->Anschnitt : 0) : x.CellFloat(4) * 10;
        m.Schnittstaerke = x.CellText(5).isEmpty() ? (vorlage ? vorlage->Schnittstaerke : 0) : x.CellFloat(5);
        m.Uebermass = x.CellText(6).isEmpty() ? (vorlage ? vorlage->Uebermass : 0) : x.CellFloat(6) * 10;
        for (int c = 7; c <= 27; ++c) {
            TLieferantenLaenge l;
            if (LaengenZelleLesen(x.CellText(c), l) && l.Laenge > 0)
                m.Laengen.push_back(l);
        }
        if (m.Laengen.empty() && vorlage)
            m.Laengen = vorlage->Laengen;
        Daten.push_back(m);
        if (erster < 0)
            erster = int(Daten.size()) - 1;
    }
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
