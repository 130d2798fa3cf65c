#pragma once

#include "documents/DokumentZeilen.h"

#include <QString>

#include <vector>

class TPDF_Form;
class TRpGrid;
class TRpPage;

// The steps every list document takes before and after its rows: the
// page prepared and scaled, head and foot pictures, the grid's columns;
// then the rows laid out into the grid.

struct TSeitenStart {
    QString Seitenname;
    QString Abschnitt;              // section of "PDF.INI"
    QString Dateiname;              // part of the file name; empty: the page name
    QString Gridname;               // empty: the columns are left to the document
    bool Skalieren = true;          // fonts by the font size of "PDF.INI"
    int AusblendenAb = 0;           // without column lines: columns from here on are not printed (0 none)
    // Head and foot picture controls, loaded from the paths of the form as
    // the page prints, so that a picture too large to read fails the
    // document like its other errors.
    QString KopfBild, FussBild;
    QString TPDF_Form::*KopfPfad = nullptr;
    QString TPDF_Form::*FussPfad = nullptr;
};

struct TDokumentSeite {
    TRpPage* Page = nullptr;
    TRpGrid* Grid = nullptr;
    bool Definition = false;                // the section has column lines
    std::vector<TFeldDefinition> Felder;    // the column lines
};

// False when the run cannot go on (the error was shown).
bool SeiteBeginnen(int Modus, const QString& Marker, const TSeitenStart& Start, TDokumentSeite& Seite);

// The cells of the rows as they are, from row 1; a separator fills every
// column.
void ZellenSetzen(TRpGrid* Grid, const TDruckZeilen& Zeilen);
// The same under the column lines of the page through them, else with
// the first DirektSpalten cells.
void ZeilenSetzen(const TDokumentSeite& Seite, const TDruckZeilen& Zeilen, int DirektSpalten);

// The fixed-price rows of the current order, in the order the grid shows.
std::vector<TFestpreisZeile> FestpreisZeilen();
// The window's volume of one piece of every order row, by its number on
// screen.
TStueckVolumen StueckVolumen();
// Material master data through the form's cache of the run.
TMaterialSuche MaterialSuche();
