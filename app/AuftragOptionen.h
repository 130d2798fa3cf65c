#pragma once

#include <QString>

#include <vector>

// The optimization options of the order as the options dialog holds them,
// kept as plain values so that the order document can store and restore
// them without the dialog. Texts are kept as the dialog shows them.

// One row of the oversize grid.
struct TUebermassZeile {
    QString Material;
    QString Uebermass;  // for example "12,0 cm"
    QString LG;         // number of stock lengths
    QString Rest;       // "J" or "N"

    bool operator==(const TUebermassZeile&) const = default;
};

// Defaults of a new order, taken from the settings (initial values of the
// settings form).
struct TOptGrundwerte {
    int Nachbestellen = 2;          // 0 unchecked, 1 checked, 2 grayed
    bool ResteVerwenden = true;
    bool LangeTeileBevorzugen = true;
    QString AufschlagPRZ = QStringLiteral("10,0 %");
    int Mengenberechnung = -1;      // item index, -1 when none is selected
    int ZuschnittskostenTyp = 2;    // 0, 1 or 2

    bool operator==(const TOptGrundwerte&) const = default;
};

struct TOptEinstellungen {
    std::vector<TUebermassZeile> UebermassGrid;
    QString MaxMaterialLaenge = QStringLiteral("12,00 m");  // empty for 0
    int Nachbestellen = 0;
    bool ResteVerwenden = false;
    bool LangeTeileBevorzugen = false;
    QString AufschlagPRZ = QStringLiteral("10,0 %");
    int Mengenberechnung = 0;
    int ZuschnittskostenTyp = 0;

    // As a click on "Reste verwenden": the Rest cell of every row follows.
    void ResteVerwendenSetzen(bool value);

    bool operator==(const TOptEinstellungen&) const = default;
};

// Resets the options to the defaults; also empties the order's import file.
void Grundeinstellung(TOptEinstellungen& opt, const TOptGrundwerte& vorgabe);

// Appends the six option lines (each ended by CR LF) to text.
void OptEinstellungenAlsText(const TOptEinstellungen& opt, QString& text);
// Reads the six option lines off the front of text. A missing or unknown
// third letter of line 3 takes langeTeileVorgabe.
void OptEinstellungenAusText(TOptEinstellungen& opt, QString& text, bool langeTeileVorgabe);

// Settings the order document reads (stand-ins for the settings form).
struct TAuftragEinstellungen {
    QString Auftragspfad;           // configured order folder
    TOptGrundwerte OptVorgabe;      // defaults of a new order's options
};
