#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TOptimierungsErgebnis;

// The order documents. Modus below 0 is a preview for the main window's
// document view, 0 or more an output run; Marker "$" keeps the orientation
// of the output settings, anything else sets portrait. Each routine writes
// one PDF file (see TPDF_Form) into the PDF folder handed over
// (TPDFPfadVorgabe; DokumentDrucken hands over its Vorgaben's) and answers
// whether it was written.

bool AuftragslisteDrucken(int Modus, const QString& Marker);
bool SchnittplaeneDrucken(int Modus, const QString& Marker, bool SchwarzWeiss);
bool SchnittlisteDrucken(int Modus, const QString& Marker);
bool StatistikDrucken(int Modus, const QString& Marker);
bool MengenlisteDrucken(int Modus, const QString& Marker);
// The settings the documents use, handed in by their caller.
struct TDokumentVorgaben {
    double Zuschnittskosten = 0;    // rate of the cutting costs
    double MWSt = 0;                // VAT in percent
    QString MWStText;               // VAT as the settings hold it, for its label
    QString PDFPfad;                // the configured PDF folder ("" the home folder)

    bool operator==(const TDokumentVorgaben&) const = default;
};
// The values of the program's settings.
TDokumentVorgaben DokumentVorgabenAusEinstellungen();

// Art empty: internal calculation; "VK" or "OP": customer price list.
bool KalkulationDrucken(int Modus, const QString& Marker, const QString& Art, const TDokumentVorgaben& Vorgaben);

// Hands the configured PDF folder to the document runs of its lifetime;
// afterwards the value before holds again. A run that was handed none is
// refused, so that no entry writes into the home folder by forgetting it.
class TPDFPfadVorgabe {
public:
    explicit TPDFPfadVorgabe(const QString& PDFPfad);
    ~TPDFPfadVorgabe();
    TPDFPfadVorgabe(const TPDFPfadVorgabe&) = delete;
    TPDFPfadVorgabe& operator=(const TPDFPfadVorgabe&) = delete;

private:
    std::optional<QString> m_vorher;
};

// The eight documents by number, in the order of the output dialog and the
// document view: 0 order list, 1 statistics, 2 cutting plans, 3 cut list,
// 4 quantity list, 5 calculation, 6 "VK", 7 "OP". False for another number.
inline constexpr int DokumentAnzahl = 8;
QString DokumentName(int Nummer);
// The file goes into the PDF folder of Vorgaben.
bool DokumentDrucken(int Nummer, int Modus, const QString& Marker, const TDokumentVorgaben& Vorgaben,
                     bool SchwarzWeiss = false);
// True for the documents made from the cutting plans (all but the order
// list and the cut list).
bool DokumentBrauchtPlaene(int Nummer);

// Writes every document of the current order (order list, statistics,
// cutting plans, cut list, quantity list, calculation, "VK", "OP") as an
// output run; the files of the plan documents only when the order holds
// plans. Returns the absolute names of the files written.
QStringList AlleDokumenteSchreiben(const TDokumentVorgaben& Vorgaben, bool SchwarzWeiss = false);

// Order list helpers.
struct TSummenEintrag {
    QString Name;
    double Laenge = 0;
    double Volumen = 0;
    bool Gruppe = false;
};
// Adds to the first entry of that name (exact case) or appends one.
void GruppeAddieren(std::vector<TSummenEintrag>& Summen, const QString& Name, bool Gruppe, double Laenge,
                    double Volumen);

// Cut list: the pieces of a plan merged by order row and length,
// "[3]2*2.500,0  [5]1.200,0  [R]850,0".
QString ZuschnitteText(int Plan);

// Stock per material and bar length of the plans, kept until the next
// rebuild (the quantity list and the labels read it).
struct TLagerCacheEintrag {
    QString Schluessel;     // material "|" bar length in mm
    int Bestand = 0;
};
void LagerCacheAufbauen();
// The cache index, or -1 with Bestand unchanged.
int LagerCacheSuchen(const QString& Material, double Stangenlaenge, int& Bestand);
// Stock of the plan's bar length in table Laengen (0 when none).
int LaengenBestand(const TOptimierungsErgebnis& Plan);

// Cutting costs of one calculation row (money) at the settings' rate Satz.
double Zuschnittskosten(int TeileAnzahl, const QString& Material, double Satz);
