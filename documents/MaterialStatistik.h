#pragma once

#include "documents/DokumentZeilen.h"

// The statistics of the current order (see TMaterialStatistik).

// Rebuilt by MaterialStatistikBerechnen from the plans and the order grid.
TMaterialStatistiken& MaterialStatistiken();
void MaterialStatistikBerechnen();

// The length a calculation charges by the order's "Mengenberechnung".
double KalkulationsMenge(double MaterialLaenge, double TeileLaenge, double RestLaenge);
