/*
 * Collects the order lines, sorts them and cuts one material's pieces out of the offered bar
 * sizes. Optimieren runs in cycles: a first pass tries remnant sizes, and a second pass tries new
 * bars only if no remnant was chosen in that cycle. For each size it fills Daten, lets the
 * single-bar search propose a plan, filters and scores it, and keeps the best. The chosen plan is
 * repeated as stock allows, and its pieces are taken from the counts handed to the search once by
 * TeileUebernehmen. Meldung holds the last failure text; Protokoll and Trace get lines only when
 * set.
 */
#include "app/Stangenoptimierung.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString f3(double x) { return FormatNumber(x, 3, true); }
QString f1(double x) { return FormatNumber(x, 1, true); }

// Sorting key of a length; a NaN sorts last instead of breaking the order.
double laengenSchluessel(double laenge)
{
    // NaN compares unequal to everything and would break the sort's strict weak ordering. Because
    // longer lengths sort first, mapping NaN to minus infinity puts it after every finite length.
    return std::isnan(laenge) ? -std::numeric_limits<double>::infinity() : laenge;
}

} // namespace

void TStangenoptimierung::trace(const QString& Zeile) const
{
    if (Trace)
        Trace(Zeile);
}

void TStangenoptimierung::protokoll(const QString& Zeile) const
{
    if (Protokoll)
        Protokoll->append(Zeile);
}

void TStangenoptimierung::AuftragLeeren()
{
    Auftrag.clear();
    // Back to the 10 seconds per bar search.
    Zeitlimit = 10;
}

bool TStangenoptimierung::AuftragHinzufuegen(const TOptimierungsAuftragsRecord& Rec)
{
    // Lines without pieces are dropped silently and still count as success.
    if (Rec.Anzahl <= 0)
        return true;
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(Rec.Laenge > 0) || !std::isfinite(Rec.Laenge)) {
        Meldung = QStringLiteral("Teil ") + QString::number(Rec.Zeile) + QStringLiteral(" hat keine gültige Länge");
        return false;
    }
    Auftrag.push_back(Rec);
    return true;
}

void TStangenoptimierung::AuftragSortieren()
{
    // The collator compares each distinct material once; the sort then
    // compares ranks, which costs the same whatever the number of rows.
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    QHash<QString, int> rang;
    for (const TOptimierungsAuftragsRecord& r : Auftrag)
        rang.insert(r.Material, 0);
    // The hash yields the materials in no defined order; the stable sort below puts them in German
    // collation order.
    QStringList materialien = rang.keys();
    std::stable_sort(materialien.begin(), materialien.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    int r = 0;
    for (qsizetype i = 0; i < materialien.size(); ++i) {
        // Strings the collator treats as equal share one rank, so their rows are sorted together
        // by length.
        if (i > 0 && collator.compare(materialien[i - 1], materialien[i]) != 0)
            ++r;
        rang[materialien[i]] = r;
    }
    std::vector<std::pair<int, std::size_t>> reihe;
    reihe.reserve(Auftrag.size());
    for (std::size_t i = 0; i < Auftrag.size(); ++i)
        reihe.emplace_back(rang.value(Auftrag[i].Material), i);
    std::stable_sort(reihe.begin(), reihe.end(), [this](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        const TOptimierungsAuftragsRecord& a = Auftrag[x.second];
        const TOptimierungsAuftragsRecord& b = Auftrag[y.second];
        const double la = laengenSchluessel(a.Laenge);
        const double lb = laengenSchluessel(b.Laenge);
        // Longer pieces come first within a material, e.g. 2400 before 1800; equal lengths keep
        // grid-row order.
        if (la != lb)
            return la > lb;
        return a.Zeile < b.Zeile;
    });
    TOptimierungsAuftrag sortiert;
    sortiert.reserve(Auftrag.size());
    for (const auto& x : reihe)
        sortiert.push_back(std::move(Auftrag[x.second]));
    // Auftrag indices change here, so any TBestand built earlier no longer matches the list.
    Auftrag = std::move(sortiert);
}

void TStangenoptimierung::BestandFuerMaterial(const QString& Material, TBestand& Bestand) const
{
    Bestand.assign(Auftrag.size(), 0);
    for (std::size_t i = 0; i < Auftrag.size(); ++i) {
        // Unlike the sort, this match ignores case.
        if (Auftrag[i].Material.compare(Material, Qt::CaseInsensitive) == 0)
            Bestand[i] = Auftrag[i].Anzahl;
    }
}


double TStangenoptimierung::ErgebnisWert(const TErgebnis& Plan) const
{
    if (Plan.Teile.empty())
        return 0;
    // Example with a 6000 mm bar and pieces of 3500 and 2000: 5500/6000 gives 91.67. The 3500
    // piece is 58.3 % of the bar and adds 20, and the 2000 piece at 33.3 % adds nothing, so the
    // score is 111.67. A 1000 piece (16.7 %) would subtract 20. Stangenlaenge must be above 0.
    double wert = Plan.Summe / Daten.Stangenlaenge * 100;
    for (const int t : Plan.Teile) {
        const double anteil = Auftrag[std::size_t(t)].Laenge / Daten.Stangenlaenge * 100;
        if (anteil > 50)
            wert = wert + 20;
        if (anteil < 20)
            wert = wert - 20;
    }
    // Never below 1, so an empty plan (0) always scores lower than any plan with pieces.
    return wert < 1 ? 1 : wert;
}

bool TStangenoptimierung::Optimieren(const QString& Material, TGroessenliste& Groessen, TGesamtErgebnis& Gesamt)
{
    // Sorting comes first so that the indices in rest match the list the search reads.
    AuftragSortieren();
    TBestand rest;
    BestandFuerMaterial(Material, rest);
    Meldung.clear();
    // Kept here because each size tried overwrites Daten, and remnants set the trims to 0.
    const double anschnitt1 = Daten.Anschnitt1;
    const double anschnitt2 = Daten.Anschnitt2;

    protokoll(QString(39, u'-'));
    for (const TGroessenlistenEintrag& g : Groessen) {
        protokoll(QStringLiteral("Material=") + Material + QStringLiteral("  ") + f3(g.Laenge / 1000)
                  + QStringLiteral("m  Bestand=") + QString::number(g.Anzahl));
    }

    const auto restlaengeText = [&] {
        double summe = 0;
        for (std::size_t i = 0; i < Auftrag.size(); ++i)
            summe += rest[i] * Auftrag[i].Laenge;
        return QStringLiteral("\r\nEs müssen noch ") + FormatNumber(summe / 1000, 1, false)
               + QStringLiteral(" m  optimiert werden");
    };

    // A piece without a valid length would make the search meaningless.
    for (std::size_t i = 0; i < Auftrag.size(); ++i) {
        if (rest[i] > 0 && !(Auftrag[i].Laenge > 0 && std::isfinite(Auftrag[i].Laenge))) {
            Meldung = QStringLiteral("Teil ") + QString::number(Auftrag[i].Zeile)
                      + QStringLiteral(" hat keine gültige Länge");
            // Zeroed so that the NaN or infinite length does not enter the sum.
            rest[i] = 0;  // its length cannot be summed
            Meldung += restlaengeText();
            return false;
        }
    }
    // From here on the pieces left are counted by the search.
    TeileUebernehmen(rest);

    for (;;) {
        bool gefundenImZyklus = false;
        bool neueStangen = true;
        // Pass 1 takes remnants only; pass 2 takes new bars and is skipped once a remnant was
        // chosen in this cycle.
        for (int durchgang = 1; durchgang <= 2; ++durchgang) {
            if (durchgang == 2 && !neueStangen)
                break;
            const bool reste = durchgang == 1;
            double besterWert = 0;
            int gewaehlt = -1;
            TErgebnis besterPlan;
            TMaterialDaten besteDaten;
            for (std::size_t i = 0; i < Groessen.size(); ++i) {
                const TGroessenlistenEintrag& g = Groessen[i];
                if (g.Anzahl <= 0 || g.IstRest != reste)
                    continue;
                if (!(g.Laenge > 0) || !std::isfinite(g.Laenge)) {
                    Meldung = QStringLiteral("Ungültige Stangenlänge ") + FormatNumber(g.Laenge, -3, false)
                              + QStringLiteral(" mm");
                    // The message stays set and the other sizes are still tried.
                    continue;
                }
                Daten.Stangenlaenge = g.Laenge;
                Daten.Bestand = g.Anzahl;
                Daten.ArtikelNummer = g.ArtikelNummer;
                Daten.Lagerort = g.Lagerort;
                Daten.Material = Material;
                Daten.RestID = g.RestID;
                // Remnants are cut without the start and end trims.
                Daten.Anschnitt1 = reste ? 0 : anschnitt1;
                Daten.Anschnitt2 = reste ? 0 : anschnitt2;
                if (ProgressLabel) {
                    ProgressLabel(Material + QStringLiteral("  (") + FormatNumber(g.Laenge / 1000, 2, true)
                                  + QStringLiteral(")   Plan ") + QString::number(Gesamt.size() + 1));
                }
                TErgebnis plan;
                if (!StangeSuchen(plan))
                    continue;
                const double sl = Daten.Stangenlaenge;
                // An empty plan is never accepted, so each chosen plan removes at least one piece
                // and the outer loop progresses.
                const bool akzeptabel = !plan.Teile.empty()
                                        && (g.MinAusnutzung == 0 || !UnterMindestAusnutzung(plan.Summe, sl, g.MinAusnutzung))
                                        && (!Akzeptieren || Akzeptieren(plan));
                const QString zeile = QStringLiteral("Länge=") + f3(sl / 1000) + QStringLiteral("m   Rest=")
                                      + f3((sl - plan.Summe) / 1000) + QStringLiteral("m Ausnutzung=")
                                      + f1(plan.Summe / sl * 100) + QStringLiteral("%");
                if (!akzeptabel) {
                    protokoll(QStringLiteral("NICHT VERWENDET: ") + zeile);
                    continue;
                }
                protokoll(zeile);
                // Example: a 6000 mm bar filled to 5700 scores 95. It gets +10 if the plan takes
                // every open piece; otherwise, with LangeStangenFaktor 2, it gets 6 m × 2 = +12.
                double wert = plan.Summe / sl * 100;
                if (AllesVerbrauchtBonus && OffeneTeile() == std::int64_t(plan.Teile.size()))
                    wert = wert + 10;
                else if (LangeStangenBonus)
                    wert = wert + sl / 1000 * LangeStangenFaktor;
                // With >=, a later size wins a tie.
                if (wert >= besterWert) {
                    besterWert = wert;
                    gewaehlt = int(i);
                    besterPlan = std::move(plan);
                    // Snapshot, because the next size tried overwrites Daten.
                    besteDaten = Daten;
                }
            }
            if (gewaehlt >= 0) {
                Daten = besteDaten;
                // Lowers Daten.Bestand through its reference by the bars used and takes the pieces
                // off the search's counts.
                const int anzahl = Wiederholungen(besterPlan);
                Gesamt.push_back(TGesamtErgebnisEintrag{Daten, anzahl, besterPlan});
                Groessen[std::size_t(gewaehlt)].Anzahl = Daten.Bestand;
                if (reste)
                    neueStangen = false;
                gefundenImZyklus = true;
                protokoll(QStringLiteral("BESTES ERGEBNIS: ") + Material + QStringLiteral(" ")
                          + f3(Daten.Stangenlaenge / 1000) + QStringLiteral("m"));
                protokoll(QString());
            }
        }
        if (!gefundenImZyklus) {
            if (Meldung.isEmpty())
                Meldung = QStringLiteral("Keine Optimierung gefunden!");
            // Copies the pieces still open back into rest for the length text.
            OffenerBestand(rest);
            Meldung += restlaengeText();
            return false;
        }
        // Otherwise another cycle runs with the stock and pieces left.
        if (OffeneTeile() == 0)
            return true;
    }
}
