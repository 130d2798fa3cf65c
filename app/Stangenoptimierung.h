#pragma once

#include "Allgemeines/Lib.h"
#include "app/Optimierungstypen.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One order line of the optimizer. Lengths in mm.
struct TOptimierungsAuftragsRecord {
    int Zeile = 0;          // order row as numbered on screen (display position)
    int Anzahl = 0;         // pieces ordered
    double Laenge = 0;      // piece length including oversize
    QString Material;       // compared ignoring case

    bool operator==(const TOptimierungsAuftragsRecord&) const = default;
};

// The order list; pieces are addressed by their index in it.
using TOptimierungsAuftrag = std::vector<TOptimierungsAuftragsRecord>;

// Pieces still to be cut per order-list entry (0 for other materials).
using TBestand = std::vector<int>;

// One cutting pattern for one bar: order-list indices in cutting order and
// the sum of their lengths (kerfs and trims not included).
struct TErgebnis {
    IntegerArray Teile;
    double Summe = 0;

    bool operator==(const TErgebnis&) const = default;
};

// One bar size offered for a material, in the order in which sizes are tried.
struct TGroessenlistenEintrag {
    double Laenge = 0;          // bar length, mm
    int Anzahl = 0;             // bars available; lowered by the bars used
    int RestID = 0;             // remnant record; 0 for new bars
    bool IstRest = false;       // tried first and without trims
    double MinAusnutzung = 0;   // minimum utilisation in percent; 0 = none
    QString ArtikelNummer;
    QString Lagerort;

    bool operator==(const TGroessenlistenEintrag&) const = default;
};

using TGroessenliste = std::vector<TGroessenlistenEintrag>;

// One chosen plan of a material: Anzahl bars cut the same way.
struct TGesamtErgebnisEintrag {
    TMaterialDaten Daten;       // Bestand = bars of the size left after this plan
    int Anzahl = 0;
    TErgebnis Plan;

    bool operator==(const TGesamtErgebnisEintrag&) const = default;
};

using TGesamtErgebnis = std::vector<TGesamtErgebnisEintrag>;

// Length comparisons of the search, each within LaengenToleranz.
// A piece fits when the rest after it is not below 0.
inline bool RestReicht(double RestNachTeil)
{
    return RestNachTeil >= -LaengenToleranz;
}
// The rule of the time limit: a plan covers more than 95 % of the rest.
inline bool MehrAls95Prozent(double Summe, double Rest)
{
    return Summe > Rest * 0.95 + LaengenToleranz;
}
// A plan uses less of the bar than the minimum utilisation in percent.
inline bool UnterMindestAusnutzung(double Summe, double Stangenlaenge, double Prozent)
{
    return Summe < Stangenlaenge * Prozent / 100 - LaengenToleranz;
}

// Counters of the single-bar searches since the last reset.
struct TSuchStatistik {
    std::int64_t Suchen = 0;            // single-bar searches run
    std::int64_t Knoten = 0;            // search levels entered
    std::int64_t LaengsteSucheMs = 0;   // longest single-bar search
    std::int64_t DauerGrenzeMs = 4000;  // searches at least this long are counted below
    std::int64_t SuchenAbGrenze = 0;
};

// Cuts the ordered pieces of one material out of bars: a depth-first search
// per bar and size, a score that chooses the size, and the chosen plan
// repeated as long as stock and pieces allow. Remnants come before new bars.
class TStangenoptimierung {
public:
    using TFilter = std::function<bool(int Index, const IntegerArray& Pfad)>;
    using TAkzeptieren = std::function<bool(const TErgebnis& Plan)>;
    // Stands in for the progress bar: position and maximum.
    using TProgressBar = std::function<void(int Position, int Maximum)>;
    // Stands in for the progress label: the caller shows the caption,
    // repaints and lets pending window messages through.
    using TProgressLabel = std::function<void(const QString& Caption)>;
    using TTrace = std::function<void(const QString& Zeile)>;
    // Milliseconds of a monotonic clock.
    using TUhr = std::function<std::int64_t()>;

    TStangenoptimierung();
    ~TStangenoptimierung();
    TStangenoptimierung(const TStangenoptimierung&) = delete;
    TStangenoptimierung& operator=(const TStangenoptimierung&) = delete;

    TOptimierungsAuftrag Auftrag;
    TMaterialDaten Daten;
    QString Meldung;
    TFilter Filter;
    TAkzeptieren Akzeptieren;
    TProgressBar ProgressBar;
    TProgressLabel ProgressLabel;
    int Zeitlimit = 10;                 // seconds per bar search; negative: 10

    QStringList* Protokoll = nullptr;   // protocol lines are appended when set
    bool AllesVerbrauchtBonus = false;
    bool LangeStangenBonus = false;
    double LangeStangenFaktor = 0;

    TTrace Trace;                       // debug trace lines; none when unset
    TUhr Uhr;                           // a real clock when unset
    TSuchStatistik Statistik;

    void AuftragLeeren();
    // Adds a copy of Rec when its Anzahl is greater than 0. A record with
    // pieces but no valid length is refused with a message in Meldung.
    bool AuftragHinzufuegen(const TOptimierungsAuftragsRecord& Rec);
    bool Optimieren(const QString& Material, TGroessenliste& Groessen, TGesamtErgebnis& Gesamt);
    void BestandFuerMaterial(const QString& Material, TBestand& Bestand) const;
    bool StangeOptimieren(TBestand& Bestand, TErgebnis& Plan);
    // Score of a plan for the bar in Daten.
    double ErgebnisWert(const TErgebnis& Plan) const;
    // Sorts the order list: material, longer piece first, then grid row.
    void AuftragSortieren();

private:
    // The pieces of a run: taken from Bestand once, then lowered by every
    // chosen plan; the searches of a run read them in place.
    void TeileUebernehmen(const TBestand& Bestand);
    bool StangeSuchen(TErgebnis& Plan);
    std::int64_t OffeneTeile() const;
    void OffenerBestand(TBestand& Bestand) const;
    // Cuts the plan as often as the bars of the size in Daten and the
    // pieces allow (at least once) and takes it off the pieces.
    int Wiederholungen(const TErgebnis& Plan);
    void trace(const QString& Zeile) const;
    void protokoll(const QString& Zeile) const;

    struct TSuche;
    std::unique_ptr<TSuche> m_suche;
};
