#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The cutting plans and fixed-price rows of the order condensed per
// material and origin, with one element per bar length. All lengths in mm.

struct TMaterialStatistikLaenge {
    double Stangenlaenge = 0;
    int32_t RestID = 0;             // remnant of the first plan of this length
    double MaterialLaenge = 0;
    int32_t MaterialAnzahl = 0;
    double TeileLaenge = 0;
    int32_t TeileAnzahl = 0;
    double RestLaenge = 0;
    int32_t RestAnzahl = 0;
    QString ArtikelNummer;
    QString Lagerort;
};

struct TMaterialStatistik {
    QString Material;
    double MaterialLaenge = 0;
    int32_t MaterialAnzahl = 0;
    double TeileLaenge = 0;
    int32_t TeileAnzahl = 0;
    double RestLaenge = 0;
    int32_t RestAnzahl = 0;
    bool Festpreis = false;
    std::vector<TMaterialStatistikLaenge> Laengen;
};

using TMaterialStatistiken = std::vector<TMaterialStatistik>;

// Rebuilt by MaterialStatistikBerechnen from the plans and the order grid.
TMaterialStatistiken& MaterialStatistiken();
void MaterialStatistikBerechnen();

// The length a calculation charges, by the order's "Mengenberechnung":
// 0 the parts, 1 parts and waste, 2 the whole material, else 0.
double KalkulationsMenge(double MaterialLaenge, double TeileLaenge, double RestLaenge);
// The same for the "Mengenberechnung" Art.
double KalkulationsMenge(int Art, double MaterialLaenge, double TeileLaenge, double RestLaenge);
