#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TMyGridModel;
struct TGridSelection;

// Editing logic of the order grid that runs without a window. Rows are
// display rows (1-based), columns data columns.

// First line of the order grid's clipboard text.
inline constexpr char16_t AuftragsgridKennung[] = u"QUORVAGRID";

// One line per selected display row, from the first to the last: quantity,
// remark, material, length separated by "|" and ended by CR LF, after the
// line "QUORVAGRID"; an empty text when no row is selected.
QString ZeilenKopierenText(const TMyGridModel& grid, const QList<int>& selectedRows);
// True when the text's first line is "QUORVAGRID" or "ZUSATZGRID".
bool ZeilenEinfuegbar(const QString& text);
// Inserts one row at the current display row for every line after the first
// "QUORVAGRID" (fields quantity, remark, material, length); the rows keep
// the text's order above the current row and end as pasted ones
// (EingefuegteZeilenAbschliessen). Returns the count of rows. A
// line whose quantity or length an order row cannot hold refuses the whole
// paste: nothing is inserted, and fehler names the row it would have been.
int ZeilenEinfuegenText(TMyGridModel& grid, int currentRow, const QString& text, QString* fehler = nullptr);
// The same for the grid's own paste of clipboard text at sel (as
// TMyGridModel::PasteText pastes it): the reason naming the row, "" when
// every row it reaches can hold its figures. Tried on a copy of those rows.
QString GridEinfuegenFehler(const TMyGridModel& grid, const QString& text, const TGridSelection& sel);
// Pasted display rows ersteZeile to letzteZeile end as typed cells end:
// no cell keeps "|" or a line break, quantity, length and fixed price take
// the form of their columns, and the volume cell is emptied for the row's
// calculation. Runs after both pastes; their figures were checked before.
void EingefuegteZeilenAbschliessen(TMyGridModel& grid, int ersteZeile, int letzteZeile);

// Inserts a row at the display position of displayRow; with kopie it gets
// the cells of that row. Returns the display row that becomes current: the
// original row (now below its copy) with kopie, else the new empty row.
int ZeileDuplizieren(TMyGridModel& grid, int displayRow, bool kopie);

// Ctrl+Return (kopie) and Shift+Return: on the last display row a copy of
// it or an empty row is inserted; returns the next display row (0 when
// there is none).
int ZeileWeiter(TMyGridModel& grid, int displayRow, bool kopie);

// How the end of an edit checks a material: its own price (a name with
// ":") and whether the material table has it.
struct TMaterialPruefung {
    std::function<bool(const QString& name, double& preis)> Preis;
    std::function<bool(const QString& name)> Bekannt;
};
// Price and table lookup of the order; a missing database knows every material.
TMaterialPruefung MaterialPruefungAusDatenbank();
// The check of a typed material: true with its own price for a name with
// ":"; else false, with the warning "Material ... nicht gefunden" when the
// table lacks it.
bool MaterialPruefen(const QString& material, const TMaterialPruefung& pruefung, double& preis);
// The end of a cell edit before the row's volume: row height for columns 3
// and 4, the quantity, the length and the fixed price read (MengeLesen,
// LaengeLesen, FestpreisLesen), one that is no number, no whole quantity,
// negative or absurd refused (the cell emptied, the row named), a
// material's own price into column 7 or "Material ... nicht gefunden" (the
// text stays).
void ZellEditEnde(TMyGridModel& grid, int dataCol, int dataRow, const TMaterialPruefung& pruefung);

// The first data column whose cell in dataRow is not empty, 1 when none.
int ErsteGefuellteSpalte(const TMyGridModel& grid, int dataRow);

// Rows equal in the texts of columns 2 to 7 become the first row of the
// group with the summed quantity; the others are deleted. Returns the count
// of deleted rows. A sum an order row cannot hold refuses the whole merge:
// nothing changes, and fehler names the row.
int GleicheTeileZusammenfassen(TMyGridModel& grid, QString* fehler = nullptr);

// The macro grid of a data column ("MakroMaterial" for 3 ... "MakroSchnitt"
// for 6), empty for other columns.
QString MakroGrid(int dataCol);
// Looks up the macro whose abbreviation is the cell text followed by the
// typed character; true and the replacement when one exists.
using TMakroSuche = std::function<bool(const QString& grid, const QString& makro, QString& text)>;
bool MakroErsetzung(int dataCol, const QString& zellText, QChar zeichen, const TMakroSuche& suche, QString& ersatz);

// What a typed character does in the order grid; kopierenTasten counts only
// when it is a single character.
enum class TGridZeichen { Keins, DuplizierenKopie, DuplizierenLeer, ZeilenNeuLesen };
TGridZeichen GridZeichenAktion(QChar zeichen, const QString& kopierenTasten);

// What a key does in the order grid or in its open cell editor.
enum class TGridTaste {
    Keine,            // the key goes on to the grid or the editor
    ZeileWeiterKopie, // Ctrl+Return: on to the next row; on the last one a copy of it is appended
    ZeileWeiterLeer,  // Shift+Return: on to the next row; on the last one an empty row is appended
    GridBefehl,       // Ctrl+Del, Ins, Shift+Up/Down of the grid, while no cell is edited
    DuplizierenKopie, // the copy key or Ctrl+D
    DuplizierenLeer,  // Ctrl+E
    ZeilenNeuLesen,   // Return: an open cell editor is committed as with Tab; goes on; the rows are re-read
    Makro,            // a printable character in a macro column: the macro lookup
};
// A key pressed in the order grid and the cell it meets.
struct TGridTastenDruck {
    int Taste = 0;                      // Qt::Key
    Qt::KeyboardModifiers Modifiers;
    QString Text;                       // what the key types
    bool EditorOffen = false;           // a cell editor of the grid has the focus
    int DataCol = 0;                    // the current cell
    int DataRow = 0;
};
// The decision of the grid's key handling; kopierenTasten as for GridZeichenAktion.
TGridTaste GridTastenAktion(const TGridTastenDruck& druck, const QString& kopierenTasten);

// The pick-list file of a column ("Bemerkungen.TXT" for 4, "Kennungen.TXT"
// for 5, "Schnitte.TXT" for 6) in the home folder, empty for other columns.
QString AuswahlListeDatei(const QString& homeVerzeichnis, int dataCol);
// The lines of a pick-list file; none when it is missing.
QStringList AuswahlListeLaden(const QString& datei);

// Marks the current row of the order grid pale green; the row left keeps
// the grid's default colour again (data rows; 0 for none).
void ZeilenWechselFarbe(TMyGridModel& Grid, int AltZeile, int NeuZeile);

// The pick list of a column of the order grid: the lines of
// "Bemerkungen.TXT", "Kennungen.TXT" or "Schnitte.TXT" in the home folder
// for columns 4, 5 and 6; empty when the file is missing.
void AuswahlListeLaden(QStringList& Items, int DataCol);
