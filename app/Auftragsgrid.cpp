/*
 * Carries out the order grid's editing actions on a TMyGridModel. It copies and pastes rows as
 * "|"-separated text, and checks a tab-separated paste on a scratch copy before the grid changes.
 * It cleans cells up after a paste or an edit, duplicates and advances rows, merges equal rows,
 * and maps keys and characters to grid actions and macros. MengeLesen, LaengeLesen and
 * FestpreisLesen decide every figure, so a paste, an edit and a merge refuse the same texts.
 * Pastes and merges check everything first and change the grid only when every line or group
 * passes. Material checks go through the price and known-material callbacks of a
 * TMaterialPruefung.
 */
#include "app/Auftragsgrid.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZDataset.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragText.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/ExceptionText.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

// Clipboard text and lists end lines with CR LF, LF or CR alone.
QStringList Zeilen(const QString& text)
{
    return TextZeilen(text);
}

} // namespace

// Rows go out in display order from the lowest to the highest selected row, skipping unselected
// ones, so the selection {5, 2} gives row 2 and then row 5. Each line is
// quantity|remark|material|length, the order ZeilenEinfuegenText reads back.
QString ZeilenKopierenText(const TMyGridModel& grid, const QList<int>& selectedRows)
{
    if (selectedRows.isEmpty())
        return QString();
    int erste = selectedRows.first();
    int letzte = erste;
    for (int r : selectedRows) {
        erste = std::min(erste, r);
        letzte = std::max(letzte, r);
    }
    QString zeilen;
    for (int r = erste; r <= letzte; ++r) {
        const int row = grid.DataRowOf(r);
        // Positions without a data row are skipped, as are unselected rows inside the span.
        if (row == 0 || !selectedRows.contains(r))
            continue;
        zeilen += grid.GetCellText(spMenge, row) + u'|' + grid.GetCellText(spBemerkung, row) + u'|' +
                  grid.GetCellText(spMaterial, row) + u'|' + grid.GetCellText(spLaenge, row) +
                  QStringLiteral("\r\n");
    }
    if (zeilen.isEmpty())
        return QString();
    // The header line is what ZeilenEinfuegbar and ZeilenEinfuegenText look for to recognise the
    // text.
    return QString::fromUtf16(AuftragsgridKennung) + QStringLiteral("\r\n") + zeilen;
}

bool ZeilenEinfuegbar(const QString& text)
{
    // Only the first line decides; ZeilenEinfuegenText itself reads only the lines after an
    // AuftragsgridKennung line.
    const QString erste = Zeilen(text).first();
    return erste == QString::fromUtf16(AuftragsgridKennung) || erste == QStringLiteral("ZUSATZGRID");
}

int ZeilenEinfuegenText(TMyGridModel& grid, int currentRow, const QString& text, QString* fehler)
{
    if (fehler)
        fehler->clear();
    if (text.isEmpty())
        return 0;
    // The paste starts at the current row when it is inside the grid, and at row 1 otherwise.
    const int erste = currentRow >= 1 && currentRow <= grid.Rows() ? currentRow : 1;
    QStringList zeilen = Zeilen(text);
    // The split leaves an empty piece after the last CR LF.
    if (zeilen.last().isEmpty())
        zeilen.removeLast();
    // Lines before the header are ignored; a text without the header inserts nothing.
    const qsizetype kennung = zeilen.indexOf(QString::fromUtf16(AuftragsgridKennung));
    if (kennung < 0)
        return 0;
    // Fields quantity, remark, material, length; every line is read and
    // checked before the first row goes in.
    struct TEingefuegt {
        QStringList felder;
        qlonglong menge = 0;
    };
    std::vector<TEingefuegt> neu;
    for (qsizetype i = kennung + 1; i < zeilen.size(); ++i) {
        TEingefuegt z;
        z.felder = zeilen[i].split(u'|');
        for (QString& f : z.felder)
            f = AuftragTextBereinigt(f);
        const TMengeText menge = MengeLesen(z.felder.value(0));
        double meter = 0;
        QString grund = menge.Fehler;
        if (grund.isEmpty())
            grund = LaengeLesen(z.felder.value(3), meter);
        if (!grund.isEmpty()) {
            if (fehler)
                *fehler = QStringLiteral("Zeile ") + QString::number(erste + int(neu.size())) + QStringLiteral(": ")
                    + grund + QStringLiteral(" Es wird nichts eingefügt.");
            return 0;
        }
        z.menge = menge.Menge;
        neu.push_back(std::move(z));
    }
    int position = erste;
    for (const TEingefuegt& z : neu) {
        grid.InsertRowAt(position);
        const int row = grid.DataRowOf(position);
        // An empty quantity field leaves the cell empty instead of storing 0.
        if (!z.felder.value(0).trimmed().isEmpty())
            grid.SetCellValue(spMenge, row, z.menge);
        // Field i goes to column spalten[i]; field 0 is set above, so the loop starts at 1 and
        // stops at the fields the line has.
        static const int spalten[4] = {spMenge, spBemerkung, spMaterial, spLaenge};
        for (int i = 1; i < 4 && i < z.felder.size(); ++i)
            grid.SetCellText(spalten[i], row, z.felder[i]);
        ++position;
    }
    // position - 1 is the last row inserted, so only the new rows are cleaned up.
    EingefuegteZeilenAbschliessen(grid, erste, position - 1);
    return int(neu.size());
}

// Checks a paste without touching the grid: columns, their display order and the affected rows are
// copied into probe, the text is pasted there, and each probe row is read as the order would read
// it.
QString GridEinfuegenFehler(const TMyGridModel& grid, const QString& text, const TGridSelection& sel)
{
    // A text without a tab goes into the current cell only.
    const bool block = text.contains(u'\t');
    // Empty text, or a single value with no row under the cursor, leaves nothing to check.
    if (text.isEmpty() || (!block && grid.DataRowOf(sel.CurrentRow) == 0))
        return QString();
    const int erste = sel.CurrentRow > 0 ? sel.CurrentRow : 1;
    TMyGridModel probe;
    probe.SetCols(grid.Cols());
    for (int c = 1; c <= grid.Cols(); ++c)
        probe.Col(c) = grid.Col(c);
    for (int d = 1; d <= grid.Cols(); ++d)
        probe.MoveColToDisplay(grid.DataColOf(d), d);
    // One row per CR in the text, capped at the last grid row; from row 3, two CRs cover rows 3 to
    // 5.
    const int bis = std::min(grid.Rows(), erste + int(text.count(u'\r')));
    probe.SetRows(std::max(0, bis - erste + 1));
    for (int r = erste; r <= bis; ++r)
        for (int c = 1; c <= grid.Cols(); ++c)
            probe.SetCellValue(c, probe.DataRowOf(r - erste + 1), grid.CellValue(c, grid.DataRowOf(r)));
    TGridSelection probeSel;
    probeSel.CurrentCol = sel.CurrentCol;
    // Probe row 1 stands for grid row erste, so a fault in probe row r is reported as grid row
    // erste + r - 1.
    probeSel.CurrentRow = 1;
    probe.PasteText(text, probeSel);
    for (int r = 1; r <= probe.Rows(); ++r) {
        const int row = probe.DataRowOf(r);
        double meter = 0;
        double preis = 0;
        QString grund = MengeLesen(probe.GetCellText(spMenge, row)).Fehler;
        if (grund.isEmpty())
            grund = LaengeLesen(probe.GetCellText(spLaenge, row), meter);
        // The price is read only when the cell has text, since an empty price is no fault.
        if (grund.isEmpty() && !probe.GetCellText(spFestpreis, row).isEmpty())
            grund = FestpreisLesen(probe.GetCellText(spFestpreis, row), preis);
        if (!grund.isEmpty())
            return QStringLiteral("Zeile ") + QString::number(erste + r - 1) + QStringLiteral(": ") + grund
                + QStringLiteral(" Es wird nichts eingefügt.");
    }
    return QString();
}

void EingefuegteZeilenAbschliessen(TMyGridModel& grid, int ersteZeile, int letzteZeile)
{
    for (int r = std::max(ersteZeile, 1); r <= std::min(letzteZeile, grid.Rows()); ++r) {
        const int row = grid.DataRowOf(r);
        // Columns 1 to 7 are cleaned with AuftragTextBereinigt, and a cell is written only when
        // that changes its text.
        for (int c = spMenge; c <= AuftragGespeicherteSpalten; ++c) {
            const QString text = grid.GetCellText(c, row);
            if (const QString sauber = AuftragTextBereinigt(text); sauber != text)
                grid.SetCellText(c, row, sauber);
        }
        // The figures in the form typed ones get; one that no row can hold
        // was refused before the paste and stays as it is.
        if (const QString menge = grid.GetCellText(spMenge, row); !menge.isEmpty())
            if (const TMengeText m = MengeLesen(menge); m.Fehler.isEmpty())
                grid.SetCellValue(spMenge, row, m.Menge);
        // The length is stored as a float only when it reads without a reason.
        double meter = 0;
        if (const QString laenge = grid.GetCellText(spLaenge, row); !laenge.isEmpty())
            if (LaengeLesen(laenge, meter).isEmpty())
                grid.SetCellFloat(spLaenge, row, meter);
        // The missing-price text stays as text instead of being stored as the marker's number.
        double preis = 0;
        if (const QString festpreis = grid.GetCellText(spFestpreis, row); !festpreis.isEmpty())
            if (FestpreisLesen(festpreis, preis).isEmpty() && preis != MoneyMissingMarker)
                grid.SetCellFloat(spFestpreis, row, preis);
        // The volume is the row's own: whatever the paste put there goes.
        if (grid.Cols() >= spVolumen)
            grid.SetCellText(spVolumen, row, QString());
    }
}

// With kopie the row is duplicated and the copy below becomes current; without it, an empty row is
// inserted at this position, which stays current. A position without a data row returns unchanged.
int ZeileDuplizieren(TMyGridModel& grid, int displayRow, bool kopie)
{
    if (grid.DataRowOf(displayRow) == 0)
        return displayRow;
    if (kopie) {
        grid.DuplicateRow(displayRow);
        return displayRow + 1;
    }
    grid.InsertRowAt(displayRow);
    return displayRow;
}

// Moves to the next row, adding one (a copy or an empty row) only at the last row; from row 5 of 5
// with kopie, row 5 is duplicated and 6 is returned. Out-of-range rows give 0.
int ZeileWeiter(TMyGridModel& grid, int displayRow, bool kopie)
{
    if (displayRow < 1 || displayRow > grid.Rows())
        return 0;
    if (displayRow == grid.Rows()) {
        if (kopie)
            grid.DuplicateRow(displayRow);
        else
            grid.InsertRowAt(displayRow + 1);
    }
    return displayRow + 1;
}

TMaterialPruefung MaterialPruefungAusDatenbank()
{
    TMaterialPruefung p;
    p.Preis = [](const QString& name, double& preis) { return MaterialPreis(name, preis); };
    p.Bekannt = [](const QString& name) {
        // Without a connected lookup connection every material counts as known, so no warning
        // appears.
        const TZConnection* verbindung = LookupConnection();
        if (!verbindung || !verbindung->Connected())
            return true;
        return DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), name, nullptr,
                              LookupGleich, 0);
    };
    return p;
}

bool MaterialPruefen(const QString& material, const TMaterialPruefung& pruefung, double& preis)
{
    preis = 0;
    // A found price ends the check with true, so a priced material never draws the warning.
    if (pruefung.Preis && pruefung.Preis(material, preis))
        return true;
    // The warning appears only when Bekannt reports the material unknown; the result is false
    // either way.
    if (pruefung.Bekannt && !pruefung.Bekannt(material))
        platform::MessageDlg(QStringLiteral("Material ") + material + QStringLiteral(" nicht gefunden"),
                             platform::MsgType::Warning, {platform::mrOk});
    return false;
}

void ZellEditEnde(TMyGridModel& grid, int dataCol, int dataRow, const TMaterialPruefung& pruefung)
{
    // The row height is recalculated before the empty check, so clearing a cell can also shrink
    // the row.
    grid.SetRowHeight(dataRow, CalcRowHeight(grid, dataRow, {spMaterial, spBemerkung}));
    QString text = grid.GetCellText(dataCol, dataRow);
    if (text.isEmpty())
        return;
    const QString sauber = AuftragTextBereinigt(text);
    if (sauber != text) {
        grid.SetCellText(dataCol, dataRow, sauber);
        text = sauber;
    }
    if (dataCol == spMenge || dataCol == spLaenge) {
        // A figure that is no number, a fraction of a piece, a negative or
        // absurd one is refused; the row keeps no part of it.
        double meter = 0;
        // For a length the default TMengeText is unused; only meter matters.
        const TMengeText menge = dataCol == spMenge ? MengeLesen(text) : TMengeText{};
        const QString grund = dataCol == spMenge ? menge.Fehler : LaengeLesen(text, meter);
        if (!grund.isEmpty()) {
            // The cell is emptied before the message, so the refused figure never stays in the
            // row.
            grid.SetCellText(dataCol, dataRow, QString());
            platform::MessageDlg(QStringLiteral("Zeile ") + QString::number(grid.DisplayRowOf(dataRow))
                                     + QStringLiteral(": ") + grund,
                                 platform::MsgType::Error, {platform::mrOk});
            return;
        }
        // The figure read is what the cell holds.
        if (dataCol == spMenge)
            grid.SetCellValue(spMenge, dataRow, menge.Menge);
        else
            grid.SetCellFloat(spLaenge, dataRow, meter);
    } else if (dataCol == spMaterial) {
        double preis = 0;
        // A priced material fills the fixed-price column, and any text there keeps the row out of
        // Optimierbar.
        if (MaterialPruefen(text, pruefung, preis))
            grid.SetCellCurrency(spFestpreis, dataRow, preis);
    } else if (dataCol == spFestpreis) {
        // A price that is no number is refused: read as 0 it would take
        // the row out of the optimization at a price of nothing.
        double preis = 0;
        if (const QString grund = FestpreisLesen(text, preis); !grund.isEmpty()) {
            grid.SetCellText(spFestpreis, dataRow, QString());
            platform::MessageDlg(QStringLiteral("Zeile ") + QString::number(grid.DisplayRowOf(dataRow))
                                     + QStringLiteral(": ") + grund,
                                 platform::MsgType::Error, {platform::mrOk});
        } else if (preis != MoneyMissingMarker) {
            grid.SetCellFloat(spFestpreis, dataRow, preis);
        }
    }
}

// Searches in data column order; a row with no text gives 1.
int ErsteGefuellteSpalte(const TMyGridModel& grid, int dataRow)
{
    for (int c = 1; c <= grid.Cols(); ++c)
        if (!grid.GetCellText(c, dataRow).isEmpty())
            return c;
    return 1;
}

int GleicheTeileZusammenfassen(TMyGridModel& grid, QString* fehler)
{
    if (fehler)
        fehler->clear();
    // Every group is checked before a row changes: a merge that would give
    // a row more pieces than it can hold is refused whole.
    struct TGruppe {
        int erste = 0;         // display row that keeps the sum
        int zeilen = 0;
        qlonglong summe = 0;
        int falsch = 0;        // first row whose quantity is no whole number
        QString grund;
    };
    QHash<QString, TGruppe> gruppen;
    // Keys and quantities are indexed by display row, with slot 0 unused.
    std::vector<QString> schluessel(size_t(grid.Rows()) + 1);
    std::vector<qlonglong> mengen(size_t(grid.Rows()) + 1);
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int row = grid.DataRowOf(r);
        QString& k = schluessel[size_t(r)];
        // The key joins columns 2 to 7 with "|", so rows differing only in quantity or volume
        // share a group.
        for (int c = spLaenge; c <= spFestpreis; ++c)
            k += grid.GetCellText(c, row) + u'|';
        const TMengeText menge = MengeLesen(grid.GetCellText(spMenge, row));
        TGruppe& g = gruppen[k];
        // g.zeilen counts the group's rows, and the first one seen is the row that keeps the sum.
        if (g.zeilen++ == 0)
            g.erste = r;
        if (menge.Fehler.isEmpty()) {
            g.summe += menge.Menge;
            mengen[size_t(r)] = menge.Menge;
        } else if (g.falsch == 0) {
            g.falsch = r;
            g.grund = menge.Fehler;
        }
    }
    for (int r = 1; r <= grid.Rows(); ++r) {
        const TGruppe& g = gruppen[schluessel[size_t(r)]];
        // Each group is judged once, at its first row; groups of one row never merge.
        if (g.erste != r || g.zeilen < 2)
            continue;
        QString grund;
        if (g.falsch > 0)
            grund = QStringLiteral("Zeile ") + QString::number(g.falsch) + QStringLiteral(": ") + g.grund;
        else if (g.summe > MaxMenge)
            grund = QStringLiteral("Zeile ") + QString::number(r) + QStringLiteral(": ") + MengeFehler(double(g.summe));
        if (!grund.isEmpty()) {
            if (fehler)
                *fehler = grund + QStringLiteral(" Gleiche Teile werden nicht zusammengefasst.");
            return 0;
        }
    }

    // gleich compares the same columns the key joins, on data rows.
    const auto gleich = [&grid](int a, int b) {
        for (int c = spLaenge; c <= spFestpreis; ++c)
            if (grid.GetCellText(c, a) != grid.GetCellText(c, b))
                return false;
        return true;
    };
    int geloescht = 0;
    // Going from the bottom up, each row is added to the first equal row above and then deleted;
    // rows above r keep their display numbers, so the mengen indices stay valid. Rows 1, 3 and 4
    // holding 2, 5 and 1 pieces end as row 1 with 8.
    for (int r = grid.Rows(); r >= 2; --r) {
        const int row = grid.DataRowOf(r);
        for (int oben = 1; oben < r; ++oben) {
            const int erste = grid.DataRowOf(oben);
            if (!gleich(erste, row))
                continue;
            mengen[size_t(oben)] += mengen[size_t(r)];
            grid.SetCellValue(spMenge, erste, mengen[size_t(oben)]);
            grid.DeleteDisplayRow(r);
            ++geloescht;
            break;
        }
    }
    return geloescht;
}

// Only the material, remark, ID and cut columns have a macro table; the others give "".
QString MakroGrid(int dataCol)
{
    switch (dataCol) {
    case spMaterial:
        return QStringLiteral("MakroMaterial");
    case spBemerkung:
        return QStringLiteral("MakroBemerkung");
    case spKennung:
        return QStringLiteral("MakroKennung");
    case spSchnitt:
        return QStringLiteral("MakroSchnitt");
    default:
        return QString();
    }
}

bool MakroErsetzung(int dataCol, const QString& zellText, QChar zeichen, const TMakroSuche& suche, QString& ersatz)
{
    const QString grid = MakroGrid(dataCol);
    if (grid.isEmpty() || !suche)
        return false;
    // The search key is the cell text plus the character just typed.
    return suche(grid, zellText + zeichen, ersatz);
}

TGridZeichen GridZeichenAktion(QChar zeichen, const QString& kopierenTasten)
{
    // The setting holds one character; a longer text (",," by default) matches no key.
    if (kopierenTasten.size() == 1 && zeichen == kopierenTasten.front())
        return TGridZeichen::DuplizierenKopie;
    switch (zeichen.unicode()) {
    // Ctrl+D and Ctrl+E arrive as characters 4 and 5, set that way by GridTastenAktion; 13 is a
    // carriage return.
    case 4:
        return TGridZeichen::DuplizierenKopie;
    case 5:
        return TGridZeichen::DuplizierenLeer;
    case 13:
        return TGridZeichen::ZeilenNeuLesen;
    default:
        return TGridZeichen::Keins;
    }
}

TGridTaste GridTastenAktion(const TGridTastenDruck& druck, const QString& kopierenTasten)
{
    // Only Shift, Ctrl and Alt count, so other modifiers, such as the one on keypad keys, do not
    // change the match.
    const Qt::KeyboardModifiers mods = druck.Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool enter = druck.Taste == Qt::Key_Return || druck.Taste == Qt::Key_Enter;
    // Ctrl+Enter and Shift+Enter are checked first and work even with a cell editor open.
    if (enter && mods == Qt::ControlModifier)
        return TGridTaste::ZeileWeiterKopie;
    if (enter && mods == Qt::ShiftModifier)
        return TGridTaste::ZeileWeiterLeer;
    // Grid key commands apply only while no cell editor is open.
    if (!druck.EditorOffen && IsGridKeyCommand(druck.Taste, mods))
        return TGridTaste::GridBefehl;

    QChar zeichen = druck.Text.isEmpty() ? QChar() : druck.Text.front();
    // Ctrl+D and Ctrl+E become control characters so GridZeichenAktion can handle them like typed
    // ones.
    if (mods == Qt::ControlModifier && druck.Taste == Qt::Key_D)
        zeichen = QChar(4);
    else if (mods == Qt::ControlModifier && druck.Taste == Qt::Key_E)
        zeichen = QChar(5);
    switch (GridZeichenAktion(zeichen, kopierenTasten)) {
    case TGridZeichen::DuplizierenKopie:
        return TGridTaste::DuplizierenKopie;
    case TGridZeichen::DuplizierenLeer:
        return TGridTaste::DuplizierenLeer;
    case TGridZeichen::ZeilenNeuLesen:
        return TGridTaste::ZeilenNeuLesen;
    case TGridZeichen::Keins:
        break;
    }
    // What is left is a printable character in a data row of a column with a macro table, which
    // triggers a macro lookup.
    if (zeichen.isNull() || !zeichen.isPrint() || druck.DataRow < 1 || MakroGrid(druck.DataCol).isEmpty())
        return TGridTaste::Keine;
    return TGridTaste::Makro;
}

QString AuswahlListeDatei(const QString& homeVerzeichnis, int dataCol)
{
    static const char* const namen[3] = {"Bemerkungen", "Kennungen", "Schnitte"};
    // Columns 4 to 6 map to the list files, so column 5 gives Kennungen.TXT in the home directory.
    if (dataCol < 4 || dataCol > 6)
        return QString();
    return QDir(homeVerzeichnis).filePath(QString::fromLatin1(namen[dataCol - 4]) + QStringLiteral(".TXT"));
}

QStringList AuswahlListeLaden(const QString& datei)
{
    if (datei.isEmpty() || !QFileInfo(datei).isFile())
        return {};
    QStringList zeilen = Zeilen(LoadFileToString(datei));
    // The split leaves an empty piece after a final line break, which is dropped.
    if (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast();
    return zeilen;
}

void ZeilenWechselFarbe(TMyGridModel& Grid, int AltZeile, int NeuZeile)
{
    // The old row loses its colour only if it still lies inside the grid; the new one turns light
    // green.
    if (AltZeile >= 1 && AltZeile <= Grid.Rows())
        Grid.SetRowColor(AltZeile, QColor());
    if (NeuZeile > 0)
        Grid.SetRowColor(NeuZeile, QColor(0xF0, 0xFF, 0xF0));
}

void AuswahlListeLaden(QStringList& Items, int DataCol)
{
    Items.clear();
    static const char16_t* const namen[] = {u"Bemerkungen.TXT", u"Kennungen.TXT", u"Schnitte.TXT"};
    // Only the remark, ID and cut columns have lists; any other column leaves Items empty.
    if (DataCol < spBemerkung || DataCol > spSchnitt)
        return;
    const QString datei = platform::findExisting(Globals().HomeVerzeichnis
                                                 + QString::fromUtf16(namen[DataCol - spBemerkung]));
    if (datei.isEmpty())
        return;
    QString text;
    // A file that cannot be loaded is reported in a message and leaves Items empty.
    try {
        text = LoadFileToString(datei);
    } catch (const std::exception& e) {
        platform::MessageDlg(platform::exceptionText(e), platform::MsgType::Error, {platform::mrOk});
        return;
    }
    Items = Zeilen(text);
    if (!Items.isEmpty() && Items.last().isEmpty())
        Items.removeLast();
}
