// Generated orders against the paper: for orders drawn from fixed seeds
// (several rows per material, fixed prices, several plans of one bar
// length, rows whose pieces lie on two bar lengths, texts with characters
// outside Windows-1252 and long words), every printed order volume is the
// window's total, the calculation's priced columns add up to their sums,
// every label's stock mark agrees with the quantity list and the running
// numbers count per order row and per plan. Every few orders the written
// files themselves are read back: every text of the order stands on paper
// as typed (pdftotext), and every file passes "qpdf --check".

#include "DokumentFixture.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

namespace {

constexpr int Auftraege = 100;
// Every so many orders the files go through pdftotext and qpdf; only then
// are the cutting plans and the cut list written, which hold no total.
constexpr int DateienJeAuftraege = 10;

struct Stoff {
    const char* name;
    const char* anzeige;    // "Sonstiges1" of the demo data
    std::vector<int> stangen;  // mm, lengths of the table Laengen
};

const Stoff stoffe[] = {
    {"KVH0612", "KVH Fichte NSi 6/12 cm", {5000, 6000, 7000, 8000, 12000}},
    {"KVH0614", "KVH Fichte NSi 6/14 cm", {5000, 6000, 9000, 13000}},
    {"KVH0816", "KVH Fichte NSi 8/16 cm", {6000, 7000, 9000, 11000}},
    {"BSH1020", "BSH Fichte GL24h 10/20 cm", {6000, 8000, 12000}},
    {"LÄRCHE1212", "Lärche sibirisch 12/12 cm", {5000, 6000, 8000}},
};

// Words of the neighbouring countries, Windows-1252 and beyond it.
const char* const woerter[] = {
    "Dvořák", "Łódź", "Kraków", "Brno-Střed", "Győr", "Øresund", "Ærø", "Šťastný", "Żebrowski", "Köln",
    "Straße", "Gärtnerei", "Dachstuhl", "Sparren", "Pfette", "€-Preis", "Ãngström", "Œuvre", "naïve",
    "Kehlbalken", "Üxheim", "ŁATA", "Dąbrowa", "Pécs", "ČSN",
};

struct Zeile {
    int Menge = 0;
    int LaengeMm = 0;
    int Stoff = 0;
    QString Bemerkung;
    QString Kennung;
    QString Schnitt;
    QString Festpreis;
};

struct Auftrag {
    QString Kunde;
    QString Hinweis;
    QString Datei;          // name without folder
    std::vector<Zeile> Zeilen;
    TOptimierungsErgebnisse Plaene;
    int Mengenberechnung = 0;
};

class Zufall {
public:
    explicit Zufall(unsigned seed) : m_gen(seed) {}
    int zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(m_gen); }
    bool ja(int prozent) { return zahl(1, 100) <= prozent; }
    QString wort() { return QString::fromUtf8(woerter[zahl(0, int(std::size(woerter)) - 1)]); }
    // A link or article code longer than any column.
    QString langesWort()
    {
        static const QString zeichen = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-/._ěłø");
        QString s = QStringLiteral("https://");
        const int n = zahl(40, 140);
        while (s.size() < n)
            s += zeichen[zahl(0, int(zeichen.size()) - 1)];
        return s;
    }
    QString text(int woerterAnzahl)
    {
        QStringList teile;
        for (int i = 0; i < woerterAnzahl; ++i)
            teile << (ja(15) ? langesWort() : wort());
        return teile.join(u' ');
    }

private:
    std::mt19937 m_gen;
};

// Pieces of one material cut from bars: first fit, longest first, on the
// first bar length until half the pieces are placed, the rest on a second
// one; equal bars make one plan.
void schneiden(const Auftrag& a, int stoff, Zufall& z, TOptimierungsErgebnisse& plaene)
{
    struct Stueck {
        int zeile;
        int laenge;
    };
    std::vector<Stueck> stuecke;
    for (size_t i = 0; i < a.Zeilen.size(); ++i) {
        const Zeile& r = a.Zeilen[i];
        if (r.Stoff == stoff && r.Festpreis.isEmpty())
            for (int n = 0; n < r.Menge; ++n)
                stuecke.push_back({int(i) + 1, r.LaengeMm});
    }
    if (stuecke.empty())
        return;
    std::stable_sort(stuecke.begin(), stuecke.end(), [](const Stueck& x, const Stueck& y) { return x.laenge > y.laenge; });
    const std::vector<int>& laengen = stoffe[stoff].stangen;
    const int erste = laengen[size_t(z.zahl(0, int(laengen.size()) - 1))];
    const int zweite = laengen[size_t(z.zahl(0, int(laengen.size()) - 1))];
    const size_t wechsel = z.ja(50) ? stuecke.size() / 2 : stuecke.size();
    constexpr int anschnitt = 10;
    constexpr int schnitt = 4;
    struct Stange {
        int laenge;
        int frei;
        TOptimierteTeile teile;
    };
    std::vector<Stange> stangen;
    for (size_t k = 0; k < stuecke.size(); ++k) {
        const int laenge = std::max(k < wechsel ? erste : zweite, stuecke[k].laenge + 2 * anschnitt);
        auto it = std::find_if(stangen.begin(), stangen.end(), [&](const Stange& s) {
            return s.laenge == laenge && s.frei >= stuecke[k].laenge + schnitt;
        });
        if (it == stangen.end()) {
            stangen.push_back({laenge, laenge - 2 * anschnitt, {}});
            it = stangen.end() - 1;
        }
        it->teile.push_back({stuecke[k].zeile, 0, double(stuecke[k].laenge)});
        it->frei -= stuecke[k].laenge + schnitt;
    }
    for (Stange& s : stangen) {
        if (s.frei >= 800)
            s.teile.push_back({0, 0, double(s.frei - schnitt)});
        auto gleich = std::find_if(plaene.begin(), plaene.end(), [&](const TOptimierungsErgebnis& p) {
            return p.Daten.Material == QString::fromUtf8(stoffe[stoff].name) && p.Daten.Stangenlaenge == s.laenge
                && p.Teile == s.teile;
        });
        if (gleich != plaene.end()) {
            ++gleich->Anzahl;
            continue;
        }
        TOptimierungsErgebnis p = plan(QString::fromUtf8(stoffe[stoff].name), 1, s.laenge, s.teile);
        p.Daten.Anschnitt1 = p.Daten.Anschnitt2 = anschnitt;
        p.Daten.Schnittstaerke = schnitt;
        plaene.push_back(p);
    }
}

Auftrag auftragZiehen(unsigned seed)
{
    Zufall z(seed);
    Auftrag a;
    a.Kunde = z.wort() + u' ' + z.wort();
    // The subject is one line of the page header: words, no long ones.
    a.Hinweis = z.wort() + u' ' + z.wort();
    a.Datei = QStringLiteral("Auftrag %1 %2.KVH").arg(seed).arg(z.wort());
    a.Mengenberechnung = z.zahl(0, 2);
    const int materialien = z.zahl(1, 3);
    std::vector<int> gewaehlt;
    while (int(gewaehlt.size()) < materialien) {
        const int s = z.zahl(0, int(std::size(stoffe)) - 1);
        if (std::find(gewaehlt.begin(), gewaehlt.end(), s) == gewaehlt.end())
            gewaehlt.push_back(s);
    }
    const int zeilen = z.zahl(2, 9);
    for (int i = 0; i < zeilen; ++i) {
        Zeile r;
        r.Stoff = gewaehlt[size_t(i) % gewaehlt.size()];
        r.Menge = z.zahl(1, 6);
        // Lengths in whole millimetres, rounded by the window's three decimals.
        r.LaengeMm = z.ja(30) ? 625 * z.zahl(1, 6) : z.zahl(400, 4800);
        if (z.ja(70))
            r.Bemerkung = z.text(z.zahl(1, 5));
        if (z.ja(40))
            r.Kennung = z.wort().left(5);
        if (z.ja(25))
            r.Schnitt = z.wort().left(5);
        // The first row is always cut: the order has plans.
        if (i > 0 && z.ja(15))
            r.Festpreis = QStringLiteral("%1,%2 €").arg(z.zahl(200, 900)).arg(z.zahl(0, 99), 2, 10, QLatin1Char('0'));
        a.Zeilen.push_back(r);
    }
    for (const int s : gewaehlt)
        schneiden(a, s, z, a.Plaene);
    return a;
}

QString laengeText(int mm)
{
    return FormatNumber(mm / 1000.0, 3, false);
}

// A figure as the documents print it ("1.234,567"), as a number.
double zahl(const QString& text)
{
    QString t = text;
    t.remove(QStringLiteral("m³"));
    return StrToFloatTolerant(t.trimmed());
}

QString ohneLeerraum(QString text)
{
    static const QRegularExpression leer(QStringLiteral("\\s"));
    return text.remove(leer);
}

TRpGrid* grid(const QString& seite, const QString& name)
{
    TRpPage* page = PDF_Form().Seite(seite);
    return page ? dynamic_cast<TRpGrid*>(page->FindControl(name)) : nullptr;
}

// pdftotext and qpdf --check for every file at once; the texts by file.
std::map<QString, QString> dateienLesen(const QStringList& dateien, QStringList& fehler)
{
    std::vector<std::unique_ptr<QProcess>> texte;
    std::vector<std::unique_ptr<QProcess>> pruefungen;
    for (const QString& d : dateien) {
        texte.push_back(std::make_unique<QProcess>());
        texte.back()->start(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), d,
                             QStringLiteral("-")});
        pruefungen.push_back(std::make_unique<QProcess>());
        pruefungen.back()->setProcessChannelMode(QProcess::MergedChannels);
        pruefungen.back()->start(QStringLiteral("qpdf"), {QStringLiteral("--check"), d});
    }
    std::map<QString, QString> ergebnis;
    for (qsizetype i = 0; i < dateien.size(); ++i) {
        texte[size_t(i)]->waitForFinished(60000);
        ergebnis[dateien[i]] = QString::fromUtf8(texte[size_t(i)]->readAllStandardOutput());
        QProcess& q = *pruefungen[size_t(i)];
        q.waitForFinished(60000);
        const QString ausgabe = QString::fromUtf8(q.readAll());
        if (q.exitCode() != 0 || !ausgabe.contains(QStringLiteral("No syntax or stream encoding errors")))
            fehler << QStringLiteral("qpdf --check %1: %2").arg(dateien[i], ausgabe.trimmed());
    }
    return ergebnis;
}

class ZufallsAuftraege : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        // The order list with its sums; the remark last, so that its lines
        // stand alone in the extracted text.
        pdfIni(QStringLiteral("[AuftragsListe1]\n0=Nr:40\n1=Menge:50\n2=Länge:70\n3=Material:300\n5=Kennung:90\n"
                              "6=Schnitt:90\n7=Festpreis:100\n-3=lfm:80:R:3\n-4=m³:80:R:3\n4=Bemerkung:200\n"));
        TEtikettFormat f = etikettenFormat(QStringLiteral("3"), 0, 1, "<M> <ML>\\par <P> <E>");
        f.MitFestpreisTeilen = true;
        Etikettenformat() = f;
    }

    // Fills the window with the order as typed: rows, volumes, total.
    QString fensterFuellen(const Auftrag& a)
    {
        auto dok = std::make_shared<TAuftragDokument>();
        dok->Kunde = a.Kunde;
        dok->Hinweis = a.Hinweis;
        dok->Opt.Mengenberechnung = a.Mengenberechnung;
        dok->Opt.ZuschnittskostenTyp = 0;
        TMyGridModel& g = dok->Grid();
        g.SetRows(int(a.Zeilen.size()));
        for (size_t i = 0; i < a.Zeilen.size(); ++i) {
            const Zeile& r = a.Zeilen[i];
            const int row = int(i) + 1;
            g.SetCellText(spMenge, row, QString::number(r.Menge));
            g.SetCellText(spLaenge, row, laengeText(r.LaengeMm));
            g.SetCellText(spMaterial, row, QString::fromUtf8(stoffe[r.Stoff].name));
            g.SetCellText(spBemerkung, row, r.Bemerkung);
            g.SetCellText(spKennung, row, r.Kennung);
            g.SetCellText(spSchnitt, row, r.Schnitt);
            g.SetCellText(spFestpreis, row, r.Festpreis);
        }
        Globals().Auftrag = dok;
        Globals().AuftragsDatei = home() + u'/' + a.Datei;
        Globals().OptimierungsErgebnisse = a.Plaene;
        for (int row = 1; row <= g.Rows(); ++row)
            ZeileBerechnen(row);
        return GesamtBerechnen();
    }

    // Each document's printed order volume against the window's; the
    // calculation's priced columns against their sums.
    void summenPruefen(const QString& fenster, QStringList& fehler)
    {
        const double w = zahl(fenster);
        const auto gleich = [&](const QString& was, const QString& gedruckt) {
            if (std::abs(zahl(gedruckt) - w) > 1e-9)
                fehler << QStringLiteral("%1: %2 statt %3").arg(was, gedruckt, fenster);
        };
        if (const TRpGrid* s = grid(QStringLiteral("Statistik"), QStringLiteral("Statistik_Grid")))
            gleich(QStringLiteral("Statistik"), s->GetCell(4, s->RowCount()));
        TRpPage* menge = PDF_Form().Seite(QStringLiteral("Mengenliste"));
        const auto* summe = menge ? dynamic_cast<const TRpText*>(menge->FindControl(QStringLiteral("mengenlisteSummaryText")))
                                  : nullptr;
        if (summe)
            gleich(QStringLiteral("Mengenliste"), summe->Text().section(QStringLiteral("Auftrag:"), 1).section(QStringLiteral("Lager:"), 0, 0));
        if (const TRpGrid* l = grid(QStringLiteral("Auftragsliste"), QStringLiteral("AUF_Grid")))
            gleich(QStringLiteral("Auftragsliste"), l->GetCell(9, l->RowCount()));
    }

    void kalkulationPruefen(const QString& art, const Auftrag& a, const QString& fenster, QStringList& fehler)
    {
        const TRpGrid* k = art.isEmpty() ? grid(QStringLiteral("Kalkulation"), QStringLiteral("KALK_Grid"))
                                         : grid(QStringLiteral("KundenPreisliste"), QStringLiteral("Preisliste_Grid"));
        if (!k) {
            fehler << QStringLiteral("Kalkulation %1 ohne Tabelle").arg(art);
            return;
        }
        int summe = 0;
        for (int r = 1; r <= k->RowCount(); ++r)
            if (k->GetCell(1, r) == QLatin1String("SUMME"))
                summe = r;
        if (summe == 0) {
            fehler << QStringLiteral("Kalkulation %1 ohne SUMME").arg(art);
            return;
        }
        // The rows of materials and fixed prices (the subtotals have no name).
        for (const int spalte : {4, 5}) {
            double zeilen = 0;
            for (int r = 1; r < summe; ++r)
                if (!k->GetCell(1, r).isEmpty() && !k->GetCell(1, r).startsWith(u'-'))
                    zeilen += zahl(k->GetCell(spalte, r));
            if (std::abs(zeilen - zahl(k->GetCell(spalte, summe))) > 1e-6)
                fehler << QStringLiteral("Kalkulation %1, Spalte %2: Zeilen %3, SUMME %4")
                              .arg(art)
                              .arg(spalte)
                              .arg(zeilen)
                              .arg(k->GetCell(spalte, summe));
        }
        if (a.Mengenberechnung == 0 && std::abs(zahl(k->GetCell(5, summe)) - zahl(fenster)) > 1e-9)
            fehler << QStringLiteral("Kalkulation %1: %2 statt %3").arg(art, k->GetCell(5, summe), fenster);
    }

    // The labels of the bars against the quantity list's stock and
    // "Dispo"; the running numbers per plan and per order row.
    void etikettenPruefen(const Auftrag& a, QStringList& fehler)
    {
        const TRpGrid* menge = grid(QStringLiteral("Mengenliste"), QStringLiteral("MENGE_Grid"));
        if (!menge) {
            fehler << QStringLiteral("Mengenliste ohne Tabelle");
            return;
        }
        // Per row name of the quantity list: the labels "L" and "P".
        std::map<QString, std::pair<int, int>> marken;
        std::map<std::pair<QChar, int>, std::vector<int>> nummern;
        const TEtikettenBogen& bogen = Etikettenbogen();
        for (int r = 1; r <= bogen.EtikettenTabelle.Rows(); ++r) {
            for (int n = 1; n <= bogen.Horizontal; ++n) {
                TEtikett e;
                if (!bogen.Etikett(r, n, e))
                    continue;
                nummern[{e.Art, e.Index}].push_back(e.LfdNr);
                if (e.Art != u'M')
                    continue;
                const TOptimierungsErgebnis& p = a.Plaene[size_t(e.Index)];
                const QString name = PlatzhalterWert(QStringLiteral("3"), e) + u' '
                    + FormatNumber(p.Daten.Stangenlaenge / 1000, 2, false, QStringLiteral("m"));
                const QString mark = PlatzhalterWert(QStringLiteral("P"), e);
                (mark == QLatin1String("P") ? marken[name].second : marken[name].first) += 1;
            }
        }
        for (int r = 1; r <= menge->RowCount(); ++r) {
            const QString name = menge->GetCell(1, r);
            if (name.endsWith(u'-'))
                continue;
            const auto it = marken.find(name);
            const int l = it == marken.end() ? 0 : it->second.first;
            const int p = it == marken.end() ? 0 : it->second.second;
            // Fixed-price entries have no bars.
            const bool festpreis = menge->GetCell(2, r).isEmpty() && it == marken.end();
            if (festpreis)
                continue;
            const int anzahl = menge->GetCell(4, r).toInt();
            const int dispo = menge->GetCell(6, r).toInt();
            if (l + p != anzahl || p != dispo)
                fehler << QStringLiteral("Etiketten %1: %2 L, %3 P; Mengenliste %4 Stangen, Dispo %5")
                              .arg(name)
                              .arg(l)
                              .arg(p)
                              .arg(anzahl)
                              .arg(dispo);
        }
        for (const auto& [schluessel, liste] : nummern) {
            std::vector<int> soll(liste.size());
            std::iota(soll.begin(), soll.end(), 1);
            if (liste != soll)
                fehler << QStringLiteral("Etiketten %1 %2: laufende Nummern nicht 1..%3")
                              .arg(schluessel.first)
                              .arg(schluessel.second)
                              .arg(liste.size());
        }
    }

    // The written files: every text of the order as typed, the totals on
    // paper, every file sound.
    void papierPruefen(const Auftrag& a, const QString& fenster, const QStringList& dateien, QStringList& fehler)
    {
        const std::map<QString, QString> texte = dateienLesen(dateien, fehler);
        const auto text = [&](const QString& ende) {
            for (const auto& [datei, t] : texte)
                if (datei.endsWith(ende))
                    return t;
            return QString();
        };
        const QString liste = ohneLeerraum(text(QStringLiteral("_Auftragsliste.PDF")));
        QStringList soll{a.Kunde, a.Hinweis};
        for (const Zeile& r : a.Zeilen)
            soll << r.Bemerkung << r.Kennung << r.Schnitt;
        for (const QString& t : soll)
            if (!t.isEmpty() && !liste.contains(ohneLeerraum(t)))
                fehler << QStringLiteral("Auftragsliste ohne \"%1\"").arg(t);
        const QString dateiname = ohneLeerraum(QFileInfo(a.Datei).completeBaseName());
        for (const QString& ende : {QStringLiteral("_Statistik.PDF"), QStringLiteral("_Schnittplan.PDF"),
                                    QStringLiteral("_Mengenliste.PDF"), QStringLiteral("_Kalkulation.PDF")}) {
            const QString t = ohneLeerraum(text(ende));
            if (!t.contains(ohneLeerraum(a.Kunde)) || !t.contains(dateiname))
                fehler << QStringLiteral("%1 ohne Kunde \"%2\" oder Datei \"%3\"").arg(ende, a.Kunde, a.Datei);
        }
        // The totals on paper: the line of the quantity list's sum, the
        // sum lines of the order list and the calculations, the line after
        // the statistics' separator.
        const QString zahlText = fenster.section(u' ', 0, 0);
        const auto zeileMit = [&](const QString& ende, const QString& teil, bool danach) {
            const QStringList zeilen = text(ende).split(u'\n');
            for (qsizetype i = 0; i < zeilen.size(); ++i) {
                if (!zeilen[i].contains(teil))
                    continue;
                qsizetype j = i + (danach ? 1 : 0);
                while (danach && j < zeilen.size() && zeilen[j].trimmed().isEmpty())
                    ++j;
                return zeilen.value(j).simplified();
            }
            return QString();
        };
        const auto aufPapier = [&](const QString& ende, const QString& teil, bool danach, const QString& soll) {
            const QString zeile = zeileMit(ende, teil, danach);
            if (!zeile.split(u' ').contains(soll))
                fehler << QStringLiteral("%1 auf Papier: \"%2\" ohne %3").arg(ende, zeile, soll);
        };
        aufPapier(QStringLiteral("_Mengenliste.PDF"), QStringLiteral("GESAMTSUMME"), false, zahlText);
        aufPapier(QStringLiteral("_Statistik.PDF"), QString(21, u'-'), true, zahlText);
        aufPapier(QStringLiteral("_Auftragsliste.PDF"), QStringLiteral("SUMME"), false, zahlText);
        if (a.Mengenberechnung == 0)
            for (const QString& ende : {QStringLiteral("_Kalkulation.PDF"), QStringLiteral("_VK.PDF"), QStringLiteral("_OP.PDF")})
                aufPapier(ende, QStringLiteral("SUMME"), false, zahlText);
    }
};

TEST_F(ZufallsAuftraege, PaperSaysWhatTheWindowSays)
{
    // The first failing orders in full, the seeds of the others.
    int fehlerhaft = 0;
    QStringList weitere;
    for (int nummer = 0; nummer < Auftraege; ++nummer) {
        const unsigned seed = 5400u + unsigned(nummer);
        const Auftrag a = auftragZiehen(seed);
        QStringList fehler;
        const QString fenster = fensterFuellen(a);
        const TDokumentVorgaben vorgaben = DokumentVorgabenAusEinstellungen();
        const bool papier = nummer % DateienJeAuftraege == 0;
        QStringList dateien;
        for (int d = 0; d < DokumentAnzahl; ++d) {
            if ((d == 2 || d == 3) && !papier)
                continue;
            if (!DokumentDrucken(d, 0, QStringLiteral("$"), vorgaben)) {
                fehler << QStringLiteral("%1 nicht geschrieben").arg(DokumentName(d));
                continue;
            }
            dateien << PDF_Form().Dateiname();
            if (d >= 5)
                kalkulationPruefen(d == 5 ? QString() : d == 6 ? QStringLiteral("VK") : QStringLiteral("OP"), a, fenster,
                                   fehler);
        }
        summenPruefen(fenster, fehler);
        if (EtikettenDrucken(0, QStringLiteral("A"), true))
            dateien << PDF_Form().Dateiname();
        else
            fehler << QStringLiteral("Etiketten nicht geschrieben");
        etikettenPruefen(a, fehler);
        if (papier)
            papierPruefen(a, fenster, dateien, fehler);
        if (fehler.isEmpty())
            continue;
        if (++fehlerhaft <= 3)
            ADD_FAILURE() << "seed " << seed << " (order " << nummer << ", window " << fenster.toStdString()
                          << "):\n  " << fehler.join(QStringLiteral("\n  ")).toStdString();
        else
            weitere << QString::number(seed);
    }
    EXPECT_EQ(weitere.join(u' ').toStdString(), "") << "further seeds that failed";
}

} // namespace
