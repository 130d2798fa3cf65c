/*
 * Imports order rows from spreadsheets and CSV files into a TImportErgebnis, following a
 * column-mapping definition given as text. definitionLesen turns that text into a TDefinition
 * whose TEintrag entries hold column parts. TZeilenLeser reads texts and numbers of each kind from
 * a TZeilenQuelle, which is either a sheet row or a CSV line, and caches parsed figures.
 * TZeilenImport checks each row, builds its cells and appends them to the result; once the whole
 * file is read, unbekannteMaterialien fills in prices for unknown materials. Importieren
 * dispatches by file type, ImportPruefen and ImportMeldungenZeigen report the outcome, and a sheet
 * choice travels appended to the file name as "#n" parts.
 */
#include "app/AuftragImport.h"

#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragImportHilfen.h"
#include "app/AuftragText.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/OptionenBearbeiten.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace {

using namespace importhilfen;

// Rows tried for a heading when heading detection is on, and the number of leading columns scanned
// in each of them.
constexpr int KopfzeileVersuche = 5;
constexpr int KopfzeileSpalten = 30;

// Kinds of the mapping rows and the entry that holds each, in the row
// order of the settings' mapping grid.
enum TArt : int {
    // For the non-negative kinds, the value minus one is the index of the row cell that holds the
    // text, e.g. artBemerkung 4 goes to z[3]; width and height have no cell of their own because
    // they go into the material text.
    artStartzeile = 0, artMenge = 1, artLaenge = 2, artBreite = -1, artHoehe = -2, artMaterial = 3,
    artBemerkung = 4, artKennung = 5, artSchnitt = 6, artFestpreis = 7, artVolumen = 8
};
// Position i here is the index of the kind's entry in TDefinition::Eintraege.
constexpr TArt ArtenInGridFolge[] = {artStartzeile, artMenge, artLaenge, artBreite, artHoehe, artMaterial,
                                     artBemerkung, artKennung, artSchnitt, artFestpreis, artVolumen};

// Linear search for the grid position of a kind, e.g. artBreite gives 3; an unknown kind gives -1.
int eintragDerArt(int art)
{
    for (int i = 0; i < int(std::size(ArtenInGridFolge)); ++i)
        if (ArtenInGridFolge[i] == art)
            return i;
    return -1;
}

// --- Column mapping ---------------------------------------------------------

struct TTeil {
    bool Literal = false;
    QString Text;   // literal
    // One-based column number; -1 when the part's text names no column.
    int Spalte = -1;
};

// One mapping row: the raw column text, its lower-cased unit and the parts, combined according to
// Verknuepfung.
struct TEintrag {
    QString Spalte;
    QString Einheit;
    QChar Verknuepfung;   // '&', '+' or ' '
    std::vector<TTeil> Teile;

    // The first real column, used only to name a cell in messages; -1 when the entry has none.
    int ersteSpalte() const
    {
        for (const TTeil& t : Teile)
            if (!t.Literal && t.Spalte > 0)
                return t.Spalte;
        return -1;
    }
    // 0 when the entry has no column parts; CSV import uses this to know how many fields a line
    // needs.
    int hoechsteSpalte() const
    {
        int h = 0;
        for (const TTeil& t : Teile)
            if (!t.Literal)
                h = std::max(h, t.Spalte);
        return h;
    }
};

// '&' takes precedence over '+', and plain text is split at spaces: `A&"x"&B` gives column 1, the
// literal x and column 2. '&' and '+' splits keep empty parts, which become columns of -1 and are
// skipped when read.
TEintrag eintragBauen(const QString& spalte, const QString& einheit)
{
    TEintrag e;
    e.Spalte = spalte;
    e.Einheit = einheit.trimmed().toLower();
    QStringList teile;
    if (spalte.contains(QLatin1Char('&'))) {
        e.Verknuepfung = u'&';
        teile = spalte.split(QLatin1Char('&'));
    } else if (spalte.contains(QLatin1Char('+'))) {
        e.Verknuepfung = u'+';
        teile = spalte.split(QLatin1Char('+'));
    } else {
        e.Verknuepfung = u' ';
        teile = spalte.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    for (const QString& roh : std::as_const(teile)) {
        const QString t = roh.trimmed();
        TTeil teil;
        // A part beginning with a quote is literal text, and every quote is removed from it.
        if (t.startsWith(QLatin1Char('"'))) {
            teil.Literal = true;
            teil.Text = QString(t).remove(QLatin1Char('"'));
        } else {
            teil.Spalte = SpaltenNummer(t);
        }
        e.Teile.push_back(std::move(teil));
    }
    return e;
}

struct TDefinition {
    int Einheit = 0;   // 0 metres, 1 centimetres, else millimetres
    bool OhneLaengeUeberspringen = false;
    QString Bereich;
    std::vector<TEintrag> Eintraege;   // entry i + 1

    // Returns nullptr for an unknown kind, for an entry beyond the list, or for an entry with an
    // empty column text, so an unmapped kind counts as absent.
    const TEintrag* eintrag(int art) const
    {
        const int i = eintragDerArt(art);
        if (i < 0 || i >= int(Eintraege.size()) || Eintraege[size_t(i)].Spalte.isEmpty())
            return nullptr;
        return &Eintraege[size_t(i)];
    }
    // Grows the entry list as needed, then replaces the entry at the kind's grid position.
    void setzen(int art, const QString& spalte, const QString& einheit)
    {
        const size_t i = size_t(eintragDerArt(art));
        if (Eintraege.size() <= i)
            Eintraege.resize(i + 1);
        Eintraege[i] = eintragBauen(spalte, einheit);
    }
    // Factor from the entry's unit to millimetres; an empty or unknown unit falls back to the
    // definition's unit. With "cm", a value of 2.5 becomes 25 mm.
    double faktor(const TEintrag& e) const
    {
        if (e.Einheit == QLatin1String("m"))
            return 1000;
        if (e.Einheit == QLatin1String("cm"))
            return 10;
        if (e.Einheit == QLatin1String("mm"))
            return 1;
        return standardFaktor();
    }
    double standardFaktor() const { return Einheit == 0 ? 1000 : Einheit == 1 ? 10 : 1; }
};

// The first line is "unit|J|range"; each later line is "column|unit" and becomes the next entry in
// grid order. Empty text gives defaults: metres, no range, no entries. Each NextToken call takes
// the next '|' field off the line.
TDefinition definitionLesen(const QString& text)
{
    TDefinition d;
    const QStringList zeilen = TextZeilen(text);
    if (zeilen.isEmpty())
        return d;
    QString kopf = zeilen.first();
    d.Einheit = StrToIntTolerant(NextToken(kopf, u'|'), 0);
    d.OhneLaengeUeberspringen = NextToken(kopf, u'|') == QLatin1String("J");
    d.Bereich = MappingFeldLesen(NextToken(kopf, u'|'));
    for (int i = 1; i < zeilen.size(); ++i) {
        QString z = zeilen[i];
        const QString spalte = MappingFeldLesen(NextToken(z, u'|'));
        const QString einheit = MappingFeldLesen(NextToken(z, u'|'));
        d.Eintraege.push_back(eintragBauen(spalte, einheit));
    }
    return d;
}

struct TBereich {
    int Erste = 1;
    int Letzte = -1;   // < Erste: no upper limit
    // Rows are one-based; a range such as "5-" has no upper limit because Letzte stays -1.
    bool enthaelt(int zeile) const { return Letzte < Erste || zeile <= Letzte; }
};

// "5-20" gives rows 5 to 20 and "5" gives row 5 onward. With no start given, the start-row entry's
// column text is read as the row number. The result is at least 1.
TBereich bereichLesen(const TDefinition& d)
{
    TBereich b;
    int erste = 0;
    const qsizetype strich = d.Bereich.indexOf(QLatin1Char('-'));
    if (strich >= 0) {
        erste = StrToIntTolerant(d.Bereich.left(strich), 0);
        b.Letzte = StrToIntTolerant(d.Bereich.mid(strich + 1), -1);
    } else {
        erste = StrToIntTolerant(d.Bereich, 0);
    }
    if (erste == 0 && !d.Eintraege.empty())
        erste = StrToIntTolerant(d.Eintraege.front().Spalte, 0);
    b.Erste = std::max(erste, 1);
    return b;
}

// --- One row of a sheet or CSV line -------------------------------------------

// Cells of the row being read: a sheet row or the fields of a CSV line.
struct TZeilenQuelle {
    virtual ~TZeilenQuelle() = default;
    virtual QString zelle(int spalte) const = 0;
    // The cell's text in place, where the source holds it as text.
    virtual bool feld(int, QStringView&) const { return false; }
    virtual double zahl(int spalte) const = 0;
    virtual bool istTabelle() const = 0;
};

// Reads whatever row the referenced TExcel currently stands on, so that object must outlive this
// one.
struct TBlattZeile final : TZeilenQuelle {
    const TExcel& excel;
    explicit TBlattZeile(const TExcel& e) : excel(e) {}
    QString zelle(int spalte) const override { return excel.CellText(spalte); }
    double zahl(int spalte) const override { return excel.CellFloat(spalte); }
    bool istTabelle() const override { return true; }
};

struct TCsvZeile final : TZeilenQuelle {
    std::vector<QStringView> felder;
    // A CSV file repeats its figures and materials: equal fields share one
    // string.
    mutable TTextVorrat vorrat;
    // Splits at every ';' without quote handling: "a;;b" gives three fields with an empty middle
    // one, and a trailing ';' gives an empty last field. The views point into zeile, which must
    // stay valid until the next call.
    void lesen(QStringView zeile)
    {
        // Fields are short: a plain loop costs less than the general search.
        felder.clear();
        qsizetype pos = 0;
        for (qsizetype i = 0; i < zeile.size(); ++i) {
            if (zeile[i] == u';') {
                felder.push_back(zeile.mid(pos, i - pos));
                pos = i + 1;
            }
        }
        felder.push_back(zeile.mid(pos));
    }
    int anzahl() const { return int(felder.size()); }
    bool feld(int spalte, QStringView& text) const override
    {
        // A column outside the line yields an empty view but still true, so the empty text is
        // looked up like any other.
        text = spalte >= 1 && spalte <= anzahl() ? felder[size_t(spalte - 1)] : QStringView();
        return true;
    }
    QString zelle(int spalte) const override
    {
        return spalte >= 1 && spalte <= anzahl() ? vorrat.teilen(felder[size_t(spalte - 1)]) : QString();
    }
    double zahl(int spalte) const override { return StrToFloatTolerant(zelle(spalte)); }
    bool istTabelle() const override { return false; }
};

// Reads one definition's kinds from any row source. The figure cache lives as long as the reader,
// so repeated texts across rows are parsed once.
class TZeilenLeser {
public:
    TZeilenLeser(const TDefinition& d, const TImportUmgebung& u) : m_def(d), m_umgebung(u) {}

    // Applies the optional mapping callback to a copy; without a callback the text is returned
    // unchanged.
    QString zuordnen(const QString& material) const
    {
        QString m = material;
        if (m_umgebung.MaterialZuordnen)
            m_umgebung.MaterialZuordnen(m);
        return m;
    }

    // '&' concatenates parts, running sheet material cells through materialTeil and CSV material
    // cells through the mapping. '+' keeps a running numeric sum, e.g. cells 2 and 3 give "2" and
    // then "5", and a literal is appended to the sum text. A space join keeps only the last part.
    QString spaltenText(const TZeilenQuelle& q, int art, bool material) const
    {
        const TEintrag* e = m_def.eintrag(art);
        if (!e)
            return QString();
        QString ergebnis;
        for (const TTeil& t : e->Teile) {
            // Parts whose column text named no column are skipped.
            if (!t.Literal && t.Spalte < 0)
                continue;
            if (e->Verknuepfung == u'&') {
                if (t.Literal)
                    ergebnis += t.Text;
                else if (material && q.istTabelle())
                    ergebnis += materialTeil(q.zelle(t.Spalte));
                else
                    ergebnis += material ? zuordnen(q.zelle(t.Spalte)) : q.zelle(t.Spalte);
            } else if (e->Verknuepfung == u'+') {
                if (t.Literal)
                    ergebnis = FloatToStrGeneral(StrToFloatTolerant(ergebnis)) + t.Text;
                else
                    ergebnis = FloatToStrGeneral(StrToFloatTolerant(ergebnis) + q.zahl(t.Spalte));
            } else {
                if (t.Literal)
                    ergebnis = t.Text;
                else
                    ergebnis = material ? zuordnen(q.zelle(t.Spalte)) : q.zelle(t.Spalte);
            }
        }
        return ergebnis;
    }

    // The text a number of a kind is read from: a sum's first part that is
    // no number stands for the whole sum.
    QString zahlText(const TZeilenQuelle& q, int art) const
    {
        const TEintrag* e = m_def.eintrag(art);
        if (e && e->Verknuepfung == u'+')
            for (const TTeil& t : e->Teile)
                if (!t.Literal && t.Spalte > 0 && !zahlLesen(q.zelle(t.Spalte)))
                    return q.zelle(t.Spalte);
        return spaltenText(q, art, false);
    }

    // A number of a kind; nullopt when the text is none.
    std::optional<double> zahl(const TZeilenQuelle& q, int art) const
    {
        // A file repeats its figures: each distinct text is read once. A
        // kind read from one column of a CSV line is found by the field
        // itself.
        const TEintrag* e = m_def.eintrag(art);
        // The fast path applies only to a single column part without joining, and only sources
        // with in-place text, i.e. CSV lines, supply it.
        QStringView feld;
        if (e && e->Verknuepfung != u'&' && e->Verknuepfung != u'+' && e->Teile.size() == 1 && !e->Teile[0].Literal
            && e->Teile[0].Spalte >= 0 && q.feld(e->Teile[0].Spalte, feld)) {
            const auto it = m_zahlen.find(feld);
            if (it != m_zahlen.end())
                return it->second;
        }
        const QString text = zahlText(q, art);
        // Transparent hashing lets a view be looked up without building a QString.
        const auto it = m_zahlen.find(QStringView(text));
        if (it != m_zahlen.end())
            return it->second;
        const std::optional<double> x = zahlLesen(text);
        // The cache stops growing at TTextVorrat::MaxTexte entries; a nullopt result is cached as
        // well, so a bad text is also parsed once.
        if (m_zahlen.size() < TTextVorrat::MaxTexte)
            m_zahlen.emplace(text, x);
        return x;
    }

    // Millimetres.
    std::optional<double> laenge(const TZeilenQuelle& q, int art) const
    {
        const TEintrag* e = m_def.eintrag(art);
        if (!e)
            return 0.0;
        const std::optional<double> x = zahl(q, art);
        if (!x)
            return std::nullopt;
        return *x * m_def.faktor(*e);
    }

    const TDefinition& definition() const { return m_def; }

private:
    // A sheet cell joined into the material: digits and commas are a
    // dimension appended in centimetres.
    QString materialTeil(const QString& zelle) const
    {
        if (!zelle.isEmpty() && AllDigitsOr(zelle, QStringLiteral(","))) {
            const double mm = StrToFloatTolerant(zelle) / 10 * m_def.standardFaktor();
            return zweiStellen(RoundInt64(mm));
        }
        return zuordnen(zelle);
    }

    struct TextHash {
        using is_transparent = void;
        size_t operator()(QStringView v) const noexcept { return TextStreuwert(v); }
    };
    struct TextGleich {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };

    const TDefinition& m_def;
    const TImportUmgebung& m_umgebung;
    mutable std::unordered_map<QString, std::optional<double>, TextHash, TextGleich> m_zahlen;
};

// A material as a row names it and its cross-section in whole cm.
struct TMaterialSchluessel {
    QString Material;
    qint64 Breite = 0;
    qint64 Hoehe = 0;
    bool operator==(const TMaterialSchluessel&) const = default;
};

// Each side is folded in by xor and then multiplication; the final shift mixes high bits into the
// low ones used for buckets.
size_t qHash(const TMaterialSchluessel& k, size_t seed = 0)
{
    // Asked once a row: the cheap text hash, mixed with the sizes.
    std::uint64_t h = TextStreuwert(k.Material) ^ seed;
    for (const qint64 x : {k.Breite, k.Hoehe})
        h = (h ^ std::uint64_t(x)) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
}

// Reads the rows of one sheet or CSV file into the result.
class TZeilenImport {
public:
    TZeilenImport(const QString& datei, const TImportUmgebung& u, TImportErgebnis& e)
        : m_datei(datei), m_umgebung(u), m_ergebnis(e) {}

    // False on an error (in the result).
    // The row's place and a cell's place are asked for only for a message.
    bool zeile(const TZeilenLeser& leser, const TZeilenQuelle& q, int anzahl, const std::function<QString()>& ort,
               const std::function<QString(int art)>& zellOrt)
    {
        const std::optional<double> menge = leser.zahl(q, artMenge);
        if (!menge)
            return fehler(zellOrt(artMenge), keineZahl(QStringLiteral("Menge"), leser.zahlText(q, artMenge)));
        // A row without a quantity is no order row.
        if (*menge == 0)
            return true;
        QString grund;
        // mengeGanz may add messages and sets grund when the quantity cannot be a whole count.
        const std::optional<qint64> stueck = mengeGanz(*menge, anzahl, m_datei, ort, m_ergebnis.Meldungen, grund);
        if (!stueck)
            return fehler(zellOrt(artMenge), grund);
        std::optional<double> laenge = leser.laenge(q, artLaenge);
        if (!laenge)
            return fehler(zellOrt(artLaenge), keineZahl(QStringLiteral("Länge"), leser.zahlText(q, artLaenge)));
        if (const QString l = laengeGerundetFehler(*laenge / 1000); !l.isEmpty())
            return fehler(zellOrt(artLaenge), l);
        // This comes after the length checks, so a malformed length still fails even when rows
        // without length are skipped.
        if (*laenge <= 0 && leser.definition().OhneLaengeUeberspringen)
            return true;
        const std::optional<double> breite = leser.laenge(q, artBreite);
        if (!breite)
            return fehler(zellOrt(artBreite), keineZahl(QStringLiteral("Breite"), leser.zahlText(q, artBreite)));
        const std::optional<double> hoehe = leser.laenge(q, artHoehe);
        if (!hoehe)
            return fehler(zellOrt(artHoehe), keineZahl(QStringLiteral("Höhe"), leser.zahlText(q, artHoehe)));
        // A negative side was dropped from the material unseen.
        if (const QString grund = querschnittFehler(QStringLiteral("Breite"), *breite / 10); !grund.isEmpty())
            return fehler(zellOrt(artBreite), grund);
        if (const QString grund = querschnittFehler(QStringLiteral("Höhe"), *hoehe / 10); !grund.isEmpty())
            return fehler(zellOrt(artHoehe), grund);

        // Cell layout: z[0] the count, z[1] the length in metres, z[2] the material, and the four
        // text kinds at their kind value minus one.
        TAuftragZellen z;
        // The lambda builds the text only the first time a value is seen.
        z[0] = m_mengen.text(*stueck, [&] { return QString::number(*stueck); });
        const double meter = *laenge / 1000;
        z[1] = m_laengen.text(meter, [&] { return laengeText(meter); });
        QString material = leser.spaltenText(q, artMaterial, true);
        for (int art : {artBemerkung, artKennung, artSchnitt, artFestpreis})
            z[size_t(art - 1)] = bereinigt(leser.spaltenText(q, art, false));
        double preis = 0;
        if (const QString grund = FestpreisLesen(z[size_t(artFestpreis - 1)], preis); !grund.isEmpty())
            return fehler(zellOrt(artFestpreis), grund);
        // In sheets, an empty material repeats the last non-empty one, also across sheets, because
        // one import object reads every sheet; CSV lines never inherit it.
        if (q.istTabelle()) {
            if (material.isEmpty())
                material = m_letztesMaterial;
            else
                m_letztesMaterial = material;
        }
        material = leser.zuordnen(material);
        // The material with its cross-section is made once for each
        // distinct material and size.
        TMaterialSchluessel schluessel{material, RoundInt64(*breite / 10), RoundInt64(*hoehe / 10)};
        const auto it = m_materialien.constFind(schluessel);
        if (it != m_materialien.cend()) {
            z[2] = *it;
        } else {
            // Sides under 1 cm add nothing; material "KVH" with 8 and 12 cm gets zweiStellen(8)
            // and zweiStellen(12) appended.
            for (const qint64 cm : {schluessel.Breite, schluessel.Hoehe})
                if (cm >= 1)
                    material += zweiStellen(cm);
            z[2] = bereinigt(material);
            if (m_materialien.size() < qsizetype(TTextVorrat::MaxTexte))
                m_materialien.insert(std::move(schluessel), z[2]);
        }
        m_ergebnis.Zeilen.push_back(z);
        // m_pruefen runs parallel to the rows; sheet rows in batch mode are exempt from the
        // master-data check.
        m_pruefen.push_back(!q.istTabelle() || !m_umgebung.Stapelbetrieb);
        return true;
    }

    // Clears every row so the result holds only the error; returning false lets a caller pass it
    // on in one statement.
    bool fehler(const QString& ort, const QString& grund)
    {
        m_ergebnis.Fehler = fehlerText(m_datei, ort, grund);
        m_ergebnis.Zeilen.clear();
        return false;
    }

    // After the whole file: rows with a material that the master data
    // lacks get the configured price, unless the settings create it; that
    // happens when the rows are applied, not while a file is read that may
    // still fail or be cancelled.
    void unbekannteMaterialien()
    {
        // Each distinct material is asked about once, so a creatable material is added to
        // NeueMaterialien only once.
        QHash<QString, bool> bekannt;
        const QString preis = m_umgebung.Festpreis > 0 ? FormatMoney(m_umgebung.Festpreis) : QString();
        TImportZeilen& zeilen = m_ergebnis.Zeilen;
        for (size_t i = 0; i < zeilen.size(); ++i) {
            if (!m_pruefen[i])
                continue;
            const QString material = zeilen.zelle(i, spMaterial - 1);
            if (material.isEmpty())
                continue;
            auto it = bekannt.constFind(material);
            if (it == bekannt.cend()) {
                // Without a MaterialVorhanden callback every material counts as known.
                bool vorhanden = !m_umgebung.MaterialVorhanden || m_umgebung.MaterialVorhanden(material);
                if (!vorhanden && m_umgebung.MaterialAnlegbar && m_umgebung.MaterialAnlegbar(material)) {
                    m_ergebnis.NeueMaterialien << material;
                    vorhanden = true;
                }
                it = bekannt.insert(material, vorhanden);
            }
            if (*it)
                continue;
            // Only rows without a fixed price of their own get the configured one; a configured
            // price of 0 or below writes an empty text.
            if (StrToFloatTolerant(zeilen.zelle(i, spFestpreis - 1)) == 0)
                zeilen.setzen(i, spFestpreis - 1, preis);
        }
    }

private:
    const QString& m_datei;
    const TImportUmgebung& m_umgebung;
    TImportErgebnis& m_ergebnis;
    QString m_letztesMaterial;
    std::vector<bool> m_pruefen;
    // Texts of the figures, each made once.
    TFormatVorrat<qint64> m_mengen;
    TFormatVorrat<double> m_laengen;
    QHash<TMaterialSchluessel, QString> m_materialien;
};

// --- Header detection ---------------------------------------------------------

bool kopfzeileErkennen(const TExcel& excel, TDefinition& d)
{
    static const QString namen[] = {QStringLiteral("MATERIAL"), QStringLiteral("BREITE"), QStringLiteral("HÖHE"),
                                    QStringLiteral("ANZAHL"),   QStringLiteral("LÄNGE"), QStringLiteral("BEMERKUNG"),
                                    QStringLiteral("KENNUNG")};
    int spalte[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int c = 1; c <= KopfzeileSpalten; ++c) {
        const QString zelle = UpCaseText(excel.CellText(c).trimmed());
        for (int i = 0; i < 7; ++i)
            if (zelle == namen[i])
                spalte[i] = c;
    }
    for (int i = 0; i < 5; ++i)
        if (spalte[i] == 0)
            return false;
    // Column number to letter: 1 gives "A", 5 gives "E".
    const auto buchstabe = [](int c) { return QString(QChar(u'@' + c)); };
    TDefinition neu;
    neu.OhneLaengeUeberspringen = d.OhneLaengeUeberspringen;
    neu.Eintraege.resize(std::size(ArtenInGridFolge));
    // Length is read in metres and the sides in centimetres; the quantity is read through zahl,
    // where no unit applies.
    neu.setzen(artMenge, buchstabe(spalte[3]), QStringLiteral("m"));
    neu.setzen(artLaenge, buchstabe(spalte[4]), QStringLiteral("m"));
    neu.setzen(artBreite, buchstabe(spalte[1]), QStringLiteral("cm"));
    neu.setzen(artHoehe, buchstabe(spalte[2]), QStringLiteral("cm"));
    neu.setzen(artMaterial, buchstabe(spalte[0]), QString());
    if (spalte[5])
        neu.setzen(artBemerkung, buchstabe(spalte[5]), QString());
    if (spalte[6])
        neu.setzen(artKennung, buchstabe(spalte[6]), QString());
    d = std::move(neu);
    return true;
}

// An explicit definition wins, then the customer's, then the general one.
QString definitionWaehlen(const QString& definition, const TImportUmgebung& u)
{
    if (!definition.isEmpty())
        return definition;
    if (!u.KundenDefinition.isEmpty())
        return u.KundenDefinition;
    return u.Definition;
}

// Decided by extension alone, in any letter case.
bool csvDatei(const QString& datei)
{
    return QFileInfo(datei).suffix().toUpper() == QLatin1String("CSV");
}

// Lines before the range start are skipped, reading stops past its end or at the file's end, and
// empty lines are skipped. A line shorter than the highest numeric column is an error only when it
// has a nonzero quantity.
TImportErgebnis csvImportieren(const QString& datei, const TDefinition& d, const TImportUmgebung& u)
{
    TImportErgebnis e;
    TTextZeilen text;
    if (!textDateiLesen(datei, text, e.Fehler))
        return e;
    const TBereich b = bereichLesen(d);
    TZeilenLeser leser(d, u);
    TZeilenImport import(datei, u, e);
    int benoetigt = 0;
    for (int art : {artMenge, artLaenge, artBreite, artHoehe})
        if (const TEintrag* eintrag = d.eintrag(art))
            benoetigt = std::max(benoetigt, eintrag->hoechsteSpalte());
    TCsvZeile q;
    QString puffer;
    e.Zeilen.reserve(text.zeilenSchaetzung());
    QByteArrayView zeile;
    // nr counts every line, empty ones included, so messages give the file's own line numbers.
    for (int nr = 1; b.enthaelt(nr) && text.naechste(zeile); ++nr) {
        if (nr < b.Erste || zeile.isEmpty())
            continue;
        // The fields are views into the line; the cells they give are kept.
        q.lesen(TTextZeilen::text(zeile, puffer));
        const auto ort = [nr] { return zeileOrt(nr); };
        const auto zellOrt = [nr](int) { return zeileOrt(nr); };
        if (q.anzahl() < benoetigt) {
            const std::optional<double> menge = leser.zahl(q, artMenge);
            if (menge && *menge != 0) {
                import.fehler(ort(), QStringLiteral("Die Zeile hat %1 Spalten, erwartet werden mindestens %2.")
                                       .arg(q.anzahl())
                                       .arg(benoetigt));
                return e;
            }
        }
        if (!import.zeile(leser, q, u.DialogAnzahl, ort, zellOrt))
            return e;
    }
    // A read error found after the loop discards every row collected so far.
    if (!text.Fehler().isEmpty()) {
        e.Fehler = text.Fehler();
        e.Zeilen.clear();
        return e;
    }
    import.unbekannteMaterialien();
    return e;
}

} // namespace

// --- Public helpers -------------------------------------------------------------

QString ImportFilter()
{
    // Alternating description and pattern, separated by '|'.
    return QStringLiteral("Excel-Dateien|*.XLS;*.XLSX;*.CSV|BVN 3|*.BVN|BVN 3+|*.BVN|SEMA|*.XLS;*.XLSX|Sonstige|*.IMP|"
                          "WEB-Datei|*.WEB|Alle Dateien|*.*");
}

// Each character's code minus 64, so upper-case letters map A to 1. "AB" gives 26 * 1 + 2 = 28;
// only the first two characters count, and empty text gives -1.
int SpaltenNummer(const QString& S)
{
    if (S.isEmpty())
        return -1;
    if (S.size() == 1)
        return S[0].unicode() - 64;
    return 26 * (S[0].unicode() - 64) + (S[1].unicode() - 64);
}

// "Mappe.xlsx#0#2" returns "Mappe.xlsx" with sheets {0, 2}. Only .XLS or .XLSX in the name, in any
// case and followed by '#', starts a choice; otherwise the name is returned whole with an empty
// list. A non-numeric part becomes -1.
QString BlattwahlAbschneiden(const QString& Datei, std::vector<int>* Blaetter)
{
    if (Blaetter)
        Blaetter->clear();
    const QString name = ExtractFileName(Datei);
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt < 0)
        return Datei;
    const QString endung = name.mid(punkt).toUpper();
    qsizetype raute = -1;
    if (endung.startsWith(QLatin1String(".XLS#")))
        raute = punkt + 4;
    else if (endung.startsWith(QLatin1String(".XLSX#")))
        raute = punkt + 5;
    else
        return Datei;
    // Moves the '#' position from the bare name into the full path; for ".XLS#" the '#' sits at
    // the dot plus 4.
    raute += Datei.size() - name.size();
    if (Blaetter) {
        const QStringList nummern = Datei.mid(raute + 1).split(QLatin1Char('#'), Qt::SkipEmptyParts);
        for (const QString& n : nummern)
            Blaetter->push_back(StrToIntTolerant(n, -1));
    }
    return Datei.left(raute);
}

// Bundles the settings and master-data callbacks; the readers above reach master data only through
// this environment.
TImportUmgebung ImportUmgebungAusEinstellungen(const QString& kunde)
{
    const TEinstellungen& s = Einstellungen();
    TImportUmgebung u;
    u.Definition = s.ExcelImportEinstellungen();
    u.KundenDefinition = KundenImportDefinition(kunde);
    u.ImportOrdner = PfadAufloesen(s.ImportPfad());
    u.KeineArtikelImportieren = s.KeineArtikelImportieren();
    u.Festpreis = s.Festpreis();
    u.Stapelbetrieb = Globals().Stapelbetrieb;
    u.MaterialZuordnen = [](QString& m) { MaterialZuordnen(m); };
    u.MaterialVorhanden = [](const QString& m) {
        // Without the master data every material counts as known, as when typing.
        return !DataModule1().Material.Active() || MaterialVorhanden(m);
    };
    u.MaterialAnlegbar = [](const QString& m) { return MaterialAnlegbar(m); };
    // The price stays 0 unless MaterialPreis sets it; the material is looked up with ':' appended.
    u.MaterialPreis = [](const QString& m) {
        double preis = 0;
        MaterialPreis(m + QLatin1Char(':'), preis);
        return preis;
    };
    // Returns false on cancel or an empty answer, and changes datei only on OK.
    u.DateiWaehlen = [](QString& datei) {
        platform::DialogRequest r;
        r.kind = platform::DialogKind::OpenFile;
        r.caption = QStringLiteral("Datei importieren");
        r.value = datei;
        r.folder = QFileInfo(datei).path();
        const platform::DialogResult antwort = platform::interaction().ask(r);
        if (antwort.button != platform::mrOk || antwort.value.isEmpty())
            return false;
        datei = antwort.value;
        return true;
    };
    return u;
}

// --- Spreadsheets and CSV ---------------------------------------------------------

TImportErgebnis ExcelImportieren(const QString& Datei, const QString& Definition, int Anzahl, bool Kopfzeile,
                                 const TImportUmgebung& umgebung)
{
    // The sheet numbers come from the "#n" parts of the name; a CSV file ignores them.
    std::vector<int> wahl;
    const QString datei = BlattwahlAbschneiden(Datei, &wahl);
    const TDefinition basis = definitionLesen(definitionWaehlen(Definition, umgebung));
    if (csvDatei(datei))
        return csvImportieren(datei, basis, umgebung);

    TImportErgebnis e;
    TExcel excel;
    StringArray namen;
    // mappeOeffnen receives the chosen sheet numbers and fills the sheet names, or sets the error.
    if (!mappeOeffnen(excel, datei, wahl, namen, e.Fehler))
        return e;
    const QString ohneKopfzeile = QStringLiteral("Kopfzeile in der EXCEL_Tabelle nicht gefunden!");

    // Every chosen sheet with the definition it is read with and the row
    // its data start at (0: by the definition's range).
    struct TBlatt {
        int Nummer;
        TDefinition Def;
        int Start = 0;
    };
    std::vector<TBlatt> blaetter;
    for (int n : wahl) {
        // Invalid numbers and sheets that cannot be selected are dropped without a message.
        if (n < 0 || n >= namen.size() || !excel.SelectSheet(namen[n]))
            continue;
        TBlatt b{n, basis};
        if (Kopfzeile) {
            // Tries the current row and up to four following ones; the data start at the row after
            // the heading.
            for (int versuch = 0; versuch < KopfzeileVersuche; ++versuch) {
                if (kopfzeileErkennen(excel, b.Def)) {
                    b.Start = excel.CurrentRow() + 1;
                    break;
                }
                if (!excel.Next())
                    break;
            }
        }
        // The sheet is closed here and selected again for reading, so detection and reading are
        // separate passes.
        excel.CloseSheet();
        blaetter.push_back(std::move(b));
    }
    if (Kopfzeile) {
        // Only the sheets with a heading hold the order; without any the
        // general mapping reads every sheet.
        const bool gefunden = std::any_of(blaetter.begin(), blaetter.end(), [](const TBlatt& b) { return b.Start > 0; });
        if (gefunden)
            std::erase_if(blaetter, [](const TBlatt& b) { return b.Start == 0; });
        else
            e.Meldungen << ohneKopfzeile;
    }

    TZeilenImport import(datei, umgebung, e);
    for (const TBlatt& b : blaetter) {
        const QString& name = namen[b.Nummer];
        if (!excel.SelectSheet(name))
            continue;
        // After a heading, rows are read to the end without limit; otherwise the definition's
        // range applies.
        const TBereich bereich = b.Start > 0 ? TBereich{b.Start, -1} : bereichLesen(b.Def);
        TZeilenLeser leser(b.Def, umgebung);
        TBlattZeile q(excel);
        bool weiter = true;
        // Next is called Erste - 1 times; Erste 3 moves two rows on.
        for (int i = 1; i < bereich.Erste && weiter; ++i)
            weiter = excel.Next();
        // Empty rows are skipped but still count toward the range.
        while (weiter && bereich.enthaelt(excel.CurrentRow())) {
            if (!excel.RowEmpty()) {
                const int row = excel.CurrentRow();
                // Both place texts are built only when a message needs them.
                const auto ort = [&] {
                    return QStringLiteral("Blatt ") + inAnfuehrung(name) + QStringLiteral(", ") + zeileOrt(row);
                };
                const auto zellOrt = [&](int art) {
                    const TEintrag* eintrag = b.Def.eintrag(art);
                    const int spalte = eintrag ? eintrag->ersteSpalte() : -1;
                    if (spalte < 1)
                        return ort();
                    return QStringLiteral("Blatt ") + inAnfuehrung(name) + QStringLiteral(", Zelle ")
                        + spaltenBuchstabe(spalte) + QString::number(row);
                };
                if (!import.zeile(leser, q, Anzahl, ort, zellOrt)) {
                    excel.Close();
                    // When no heading was found, the error is prefixed with that notice, since the
                    // general mapping was used instead.
                    if (e.Meldungen.contains(ohneKopfzeile))
                        e.Fehler = ohneKopfzeile + kCrLf + e.Fehler;
                    return e;
                }
            }
            weiter = excel.Next();
        }
        excel.CloseSheet();
    }
    excel.Close();
    import.unbekannteMaterialien();
    return e;
}

TImportErgebnis Importieren(const TImportData& data, const TImportUmgebung& umgebung)
{
    TImportUmgebung u = umgebung;
    // The count is held to 1 through 999 before any reader sees it.
    u.DialogAnzahl = std::clamp(data.Anzahl, 1, 999);
    switch (data.Typ) {
    case itBVN3:
        return BVNImportieren(data.Datei, QLatin1Char(' '), u);
    case itBVN3Plus:
        return BVNImportieren(data.Datei, QLatin1Char('+'), u);
    case itSEMA:
        return SEMAImportieren(data.Datei, u);
    case itIMP:
        return IMPImportieren(data.Datei, u);
    case itWEB:
        return WEBImportieren(data.Datei, u);
    default:
        // Any other type is read as a spreadsheet or CSV with the default definition and without
        // heading detection.
        return ExcelImportieren(data.Datei, QString(), u.DialogAnzahl, false, u);
    }
}

// --- Applying ------------------------------------------------------------------------------

bool ImportPruefen(const QString& Datei, const TImportErgebnis& ergebnis)
{
    // A cancelled import fails silently, an error is shown, and an empty result without a hint
    // shows the messages plus a notice.
    if (ergebnis.Abgebrochen)
        return false;
    if (!ergebnis.Fehler.isEmpty()) {
        FehlerMelden(ergebnis.Fehler);
        return false;
    }
    if (ergebnis.Zeilen.empty() && !ergebnis.HinweisGesetzt) {
        QStringList m = ergebnis.Meldungen;
        m << QStringLiteral("In der Datei ") + BlattwahlAbschneiden(Datei)
                + QStringLiteral(" wurden keine Auftragszeilen gefunden.");
        FehlerMelden(m.join(kCrLf));
        return false;
    }
    return true;
}

void ImportMeldungenZeigen(const TImportErgebnis& ergebnis)
{
    if (ergebnis.Meldungen.isEmpty())
        return;
    // With 25 messages, 20 are shown followed by "... und 5 weitere."; in batch mode each line
    // goes to the log instead of a dialog.
    constexpr int MaxMeldungen = 20;
    QStringList m = ergebnis.Meldungen.mid(0, MaxMeldungen);
    if (ergebnis.Meldungen.size() > MaxMeldungen)
        m << QStringLiteral("... und %1 weitere.").arg(ergebnis.Meldungen.size() - MaxMeldungen);
    if (Globals().Stapelbetrieb)
        for (const QString& zeile : std::as_const(m))
            StammdatenEinstellungen().BatchLog(zeile);
    else
        platform::MessageDlg(m.join(kCrLf), platform::MsgType::Information, {platform::mrOk});
}

QString ExcelBlaetterWaehlen(const QString& Datei, const QString& Filter)
{
    // Only XLS and XLSX files with more than one sheet get a choice; everything else, including a
    // file that fails to open, is returned unchanged.
    const QString endung = QFileInfo(Datei).suffix().toUpper();
    if (endung != QLatin1String("XLS") && endung != QLatin1String("XLSX"))
        return Datei;
    StringArray namen;
    {
        // The workbook is closed when this block ends, before any dialog opens.
        TExcel excel;
        if (!excel.Open(Datei))
            return Datei;
        excel.GetSheetNames(namen);
    }
    if (namen.size() <= 1)
        return Datei;
    // A filter beginning with '#' is taken as a ready-made sheet choice.
    if (Filter.startsWith(QLatin1Char('#')))
        return Datei + Filter;
    QStringList eintraege;
    std::vector<int> nummern;
    for (int n = 0; n < namen.size(); ++n)
        if (Filter.isEmpty() || StartsText(Filter, namen[n])) {
            eintraege << QLatin1Char('#') + QString::number(n) + QLatin1Char('.') + namen[n];
            nummern.push_back(n);
        }
    TIndexSet gewaehlt;
    // No matching sheets or a cancelled dialog returns the plain file name.
    if (eintraege.isEmpty() || !CheckListDialog(gewaehlt, eintraege, QStringLiteral("Zeichenblatt auswählen")))
        return Datei;
    QString ergebnis = Datei;
    // gewaehlt is indexed by listed entry and nummern maps each entry back to its sheet, so
    // ticking sheets 1 and 3 gives "Datei#1#3".
    for (size_t i = 0; i < nummern.size() && i < gewaehlt.size(); ++i)
        if (gewaehlt[i])
            ergebnis += QLatin1Char('#') + QString::number(nummern[i]);
    return ergebnis;
}
