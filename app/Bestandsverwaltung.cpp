/*
 * Keeps the stock lengths of one material in the table Laengen in step with two grids: the record
 * page's length grid, filled from the stored lengths and written back whole, and the stock grid,
 * where receipts, issues and a new stock are typed and booked one row at a time. Both writes check
 * against what the user was shown. The length grid compares its whole stored state with Gezeigt
 * inside the transaction; the stock grid updates only while the stored Bestand still equals the
 * expected one. On a mismatch MeineAenderungSpeichern decides between retrying and dropping.
 * BestandGridEinrichten sets up the stock grid before it is filled, and BestandRechnen keeps
 * columns 4 to 6 consistent before BestandSchreiben books column 6.
 */
#include "app/Bestandsverwaltung.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/OptimisticLock.h"
#include "Allgemeines/ZConnection.h"
#include "app/DataModul.h"
#include "platform/Interaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace bestandspalte;

namespace {

// Table name, also passed to FeldName, FeldTyp and QuoteIdent, which map the logical field names
// to the connection's names for this table.
const QString kLaengen = QStringLiteral("Laengen");

// A cell's whole number; an empty cell is 0, text that is none nullopt.
std::optional<int> zahl(const TMyGridModel& g, int spalte, int zeile)
{
    // Trimmed, so " 5 " reads as 5 and a cell of spaces alone counts as empty, i.e. 0.
    const QString text = g.GetCellText(spalte, zeile).trimmed();
    int n = 0;
    if (text.isEmpty())
        return 0;
    if (!TryStrToInt(text, n))
        return std::nullopt;
    return n;
}

// Refuses a cell that holds no whole number: says so and empties it.
bool keineZahl(TMyGridModel& g, int spalte, int zeile)
{
    // Tests whether the optional holds a value, not the value itself, so a cell holding 0 passes
    // as a number.
    if (zahl(g, spalte, zeile))
        return false;
    // The row's length goes into the message so the user can find the refused row.
    const double laenge = g.GetCellFloat(Laenge, zeile);
    platform::MessageDlg(g.Col(spalte).Heading + QStringLiteral(" „") + g.GetCellText(spalte, zeile).trimmed()
                             + QStringLiteral("“ ist keine ganze Zahl (Länge ") + FormatNumber(laenge, 3)
                             + QStringLiteral(" m); der Bestand wurde nicht geändert."),
                         platform::MsgType::Error, {platform::mrOk});
    // Emptying the cell makes it count as 0 for every later read through zahl.
    g.SetCellText(spalte, zeile, QString());
    return true;
}

// A stock the Bestand field can hold.
bool bestandZuGross(qint64 bestand)
{
    // The sum is computed in qint64 from int cells, so it cannot overflow before this check: for
    // example an old stock of 2147483000 plus a receipt of 1000 gives 2147484000, above the int
    // maximum, and is refused.
    if (bestand >= std::numeric_limits<int>::min() && bestand <= std::numeric_limits<int>::max())
        return false;
    platform::MessageDlg(QStringLiteral("Der neue Bestand ") + QString::number(bestand)
                             + QStringLiteral(" ist zu groß; der Bestand wurde nicht geändert."),
                         platform::MsgType::Error, {platform::mrOk});
    return true;
}

QString spalte(TZConnection& c, const char* name)
{
    // Logical name to the table's field name, quoted for use in SQL text.
    return c.QuoteIdent(c.FeldName(kLaengen, QString::fromLatin1(name)));
}

// The key of one Laengen record is the material plus the length; BedingungGleich returns the
// condition text and its bound values separately.
TSqlBedingung schluessel(TZConnection& c, const QString& material, double laenge)
{
    return BedingungGleich(c, kLaengen, {QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("Laenge")},
                           {material, laenge});
}

// The stored stock of a length; false when there is no record.
bool gespeichert(TZConnection& c, const QString& material, double laenge, QVariant& bestand)
{
    const TSqlBedingung b = schluessel(c, material, laenge);
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                   .arg(spalte(c, "Bestand"), c.QuoteIdent(kLaengen), b.Text),
                               b.Werte);
    // No record: returns false and leaves bestand untouched.
    if (!q.next())
        return false;
    // The value may be null; callers read a null stock as 0.
    bestand = q.value(0);
    return true;
}

void fehlt(const QString& material, double laenge)
{
    platform::MessageDlg(QStringLiteral("Die Länge ") + FormatNumber(laenge, 3) + QStringLiteral(" m des Materials ")
                             + material + QStringLiteral(" ist nicht vorhanden; der Bestand wurde nicht gebucht."),
                         platform::MsgType::Error, {platform::mrOk});
}

bool istLfd(const QString& name)
{
    // Compared without case, so "LFD" is also treated as the row-number column.
    return name.compare(QLatin1String("Lfd"), Qt::CaseInsensitive) == 0;
}

QString zellText(const QVariant& v, TFeldTyp typ)
{
    // A null field gives an empty text, so a NULL in the table and an empty grid cell compare as
    // equal in a TLaengenStand.
    if (v.isNull())
        return QString();
    // Float fields are formatted by FloatToStrGeneral and all other fields by toString, so the
    // same stored value always gives the same text for the state comparisons.
    if (typ == TFeldTyp::Float)
        return FloatToStrGeneral(v.toDouble());
    return v.toString();
}

// The stored lengths of the material in the grid's columns (Lfd left out).
TLaengenStand gespeicherteLaengen(TZConnection& c, const TMyGridModel& g, const QString& material)
{
    // All records of the material, ordered by length, the same order the grid is filled in.
    const TSqlBedingung b = BedingungGleich(c, kLaengen, {QStringLiteral("KVHSUCHBEGRIFF")}, {material});
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3")
                                   .arg(c.QuoteIdent(kLaengen), b.Text, spalte(c, "Laenge")),
                               b.Werte);
    const QSqlRecord rec = q.record();
    TLaengenStand stand;
    while (q.next()) {
        QStringList zeile;
        // Walks the grid's columns and skips Lfd, exactly as gridLaengen does, so both produce
        // rows of the same shape and can be compared with ==.
        for (int i = 1; i <= g.Cols(); ++i) {
            const QString name = g.Col(i).FieldName;
            if (istLfd(name))
                continue;
            // A grid column that has no field in the result gives an empty text rather than
            // shifting the row.
            const int j = rec.indexOf(name);
            zeile << (j < 0 ? QString() : zellText(q.value(j), c.FeldTyp(kLaengen, name)));
        }
        stand << zeile;
    }
    return stand;
}

// The grid's rows with a non-empty cell, in the same shape.
TLaengenStand gridLaengen(const TMyGridModel& g)
{
    TLaengenStand stand;
    for (int d = 1; d <= g.Rows(); ++d) {
        // Display rows are mapped to data rows, so rows are read in the order they are shown.
        const int r = g.DataRowOf(d);
        QStringList zeile;
        bool leer = true;
        for (int i = 1; i <= g.Cols(); ++i) {
            if (istLfd(g.Col(i).FieldName))
                continue;
            zeile << g.GetCellText(i, r).trimmed();
            // leer stays true only while every non-Lfd cell of the row is empty.
            leer = leer && zeile.back().isEmpty();
        }
        // Blank rows are dropped, so an appended empty row neither counts as a change nor gets
        // written.
        if (!leer)
            stand << zeile;
    }
    return stand;
}

} // namespace

TLaengenStand LaengenGridFuellen(TMyGridModel& Grid, const QString& Material)
{
    TZConnection& c = DataModule1().Connection;
    // Columns are built only once; later calls just refill the rows.
    if (Grid.Cols() == 0) {
        // Lfd plus every field of Laengen except the first, which is the material the grid does
        // not show.
        const QStringList felder = QStringList{QStringLiteral("Lfd")} + c.FeldNamen(kLaengen).mid(1);
        Grid.SetCols(int(felder.size()));
        for (int i = 0; i < felder.size(); ++i) {
            Grid.Col(i + 1).FieldName = felder.at(i);
            Grid.Col(i + 1).Heading = felder.at(i);
            // Lfd is numbered by this fill and cannot be edited.
            Grid.Col(i + 1).ReadOnly = istLfd(felder.at(i));
        }
        Grid.NotifyHeaderChanged();
    }
    // Clears all rows so a refill replaces the grid rather than appending to it.
    Grid.SetRows(0);
    const TLaengenStand stand = gespeicherteLaengen(c, Grid, Material);
    for (const QStringList& zeile : stand) {
        const int r = Grid.Rows() + 1;
        Grid.SetRows(r);
        int k = 0;
        for (int i = 1; i <= Grid.Cols(); ++i) {
            if (istLfd(Grid.Col(i).FieldName)) {
                // Lfd holds the row number: 1, 2, 3 and so on.
                Grid.SetCellInt(i, r, r);
                continue;
            }
            // k walks the stored row's texts, which leave out Lfd just as this loop skips it, so
            // the two indexes stay aligned.
            const QString text = zeile.at(k++);
            double x = 0;
            // A mask with '%' is a numeric format: a parsable text is stored as a float so the
            // mask formats it; anything else is kept as plain text.
            if (Grid.Col(i).MaskName.contains(u'%') && TryStrToFloat(text, x))
                Grid.SetCellFloat(i, r, x);
            else
                Grid.SetCellText(i, r, text);
        }
    }
    // Returns the grid as read back rather than the stored texts, so an untouched grid compares
    // equal to it in LaengenGridSchreiben.
    return gridLaengen(Grid);
}

QStringList LaengenGridSchreiben(TMyGridModel& Grid, const QString& Material, TLaengenStand& Gezeigt)
{
    // Read in the same shape as Gezeigt; an unchanged grid or a missing material writes nothing
    // and reports no fault.
    const TLaengenStand neu = gridLaengen(Grid);
    if (neu == Gezeigt || Material.isEmpty())
        return {};
    TZConnection& c = DataModule1().Connection;
    // Field names and values of every row; a bad cell stops the write.
    QStringList felder{c.FeldName(kLaengen, QStringLiteral("KVHSUCHBEGRIFF"))};
    QList<TFeldTyp> typen;
    for (int i = 1; i <= Grid.Cols(); ++i) {
        if (istLfd(Grid.Col(i).FieldName))
            continue;
        felder << c.FeldName(kLaengen, Grid.Col(i).FieldName);
        typen << c.FeldTyp(kLaengen, Grid.Col(i).FieldName);
    }
    // felder[0] is the material, which the grid rows lack, hence the -1. For example, felder =
    // [material, Laenge, Bestand] gives index 1 and laengeFeld 0. A missing Laenge field gives -2,
    // which counts as no length column.
    const int laengeFeld = int(felder.indexOf(c.FeldName(kLaengen, QStringLiteral("Laenge")))) - 1;
    // The lengths the user was shown: a row of another length is a new one.
    QList<double> gezeigteLaengen;
    for (const QStringList& zeile : Gezeigt) {
        double x = 0;
        // Only the shown rows whose length text parses as a number contribute.
        if (laengeFeld >= 0 && laengeFeld < zeile.size() && TryStrToFloat(zeile.at(laengeFeld), x))
            gezeigteLaengen << x;
    }
    QStringList fehler;
    QList<QVariantList> zeilen;
    QList<double> laengen;
    for (qsizetype z = 0; z < neu.size(); ++z) {
        const QString zeile = QStringLiteral("Länge Zeile %1: ").arg(z + 1);
        QVariantList werte{Material};
        for (qsizetype k = 0; k < neu[z].size(); ++k) {
            const QString& text = neu[z][k];
            double x = 0;
            // An empty cell becomes a null value.
            if (text.isEmpty()) {
                werte << QVariant();
            } else if (typen[k] == TFeldTyp::Float || typen[k] == TFeldTyp::Integer) {
                // Refused: text that does not parse, a fraction such as 2.5 in an Integer field,
                // or a magnitude above 2e9.
                if (!TryStrToFloat(text, x) || (typen[k] == TFeldTyp::Integer && x != std::floor(x))
                    || std::fabs(x) > 2e9) {
                    fehler << zeile + QStringLiteral("„") + text + QStringLiteral("“ ist keine gültige Zahl (")
                                  + felder[k + 1] + QStringLiteral(").");
                    // The faulty value is not appended, so werte comes up short and the row is
                    // dropped below. The loop still checks the row's other cells, so every fault
                    // is reported.
                    continue;
                }
                werte << (typen[k] == TFeldTyp::Integer ? QVariant(qlonglong(x)) : QVariant(x));
            } else {
                werte << text;
            }
        }
        // Rows with a refused cell are left out; their faults are already in fehler.
        if (werte.size() != felder.size())
            continue;
        // +1 skips the material at werte[0]. A null length reads as 0 here.
        const double laenge = laengeFeld >= 0 ? werte[laengeFeld + 1].toDouble() : 0;
        // !(laenge > 0) also refuses 0, which an empty length cell gives.
        if (laengeFeld >= 0 && !(laenge > 0))
            fehler << zeile + QStringLiteral("Die Länge muss größer als 0 sein.");
        else if (laengen.contains(laenge))
            fehler << zeile + QStringLiteral("Die Länge ") + FormatNumber(laenge, 3)
                          + QStringLiteral(" m ist doppelt.");
        laengen << laenge;
        zeilen << werte;
    }
    // Any fault stops the write before the database is touched.
    if (!fehler.isEmpty())
        return fehler;

    // One statement per row: the empty cells of a new length are left to
    // the table's defaults ("Optimieren" 'J', "Bestand" 0), as for a length
    // added any other way; a length shown before keeps what it held.
    QStringList einfuegen;
    QList<QVariantList> einfuegenWerte;
    for (const QVariantList& werte : zeilen) {
        // A row is new when no shown length lies within FeldToleranz of it.
        const double laenge = laengeFeld >= 0 ? werte[laengeFeld + 1].toDouble() : 0;
        const bool neueLaenge = std::none_of(gezeigteLaengen.cbegin(), gezeigteLaengen.cend(),
                                             [&](double x) { return std::fabs(x - laenge) <= FeldToleranz; });
        QStringList spalten, marken;
        QVariantList gesetzt;
        for (qsizetype k = 0; k < felder.size(); ++k) {
            // Nulls are omitted only for new lengths; a shown length writes its nulls explicitly,
            // so an emptied cell is stored as NULL.
            if (neueLaenge && werte[k].isNull())
                continue;
            spalten << c.QuoteIdent(felder[k]);
            marken << QStringLiteral("?");
            gesetzt << werte[k];
        }
        // Placeholders only; the values travel separately in einfuegenWerte, index for index.
        einfuegen << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(c.QuoteIdent(kLaengen), spalten.join(u','), marken.join(u','));
        einfuegenWerte << gesetzt;
    }

    const TSqlBedingung b = BedingungGleich(c, kLaengen, {QStringLiteral("KVHSUCHBEGRIFF")}, {Material});
    const QString tabelle = c.QuoteIdent(kLaengen);
    // The lengths the write replaces: those shown, or those stored when the
    // user keeps his change over another workstation's.
    TLaengenStand erwartet = Gezeigt;
    for (;;) {
        // The check runs before each attempt. A stored state other than erwartet means another
        // change, and the user is asked.
        const TLaengenStand gespeichert = gespeicherteLaengen(c, Grid, Material);
        if (gespeichert != erwartet) {
            if (!MeineAenderungSpeichern()) {
                // The grid shows what is stored, as the record does.
                Gezeigt = LaengenGridFuellen(Grid, Material);
                return {};
            }
            // Kept: the stored state the user has now seen becomes the one the write must still
            // find.
            erwartet = gespeichert;
        }
        // Written only while the stored lengths are still those: a change
        // stored since the check (or while the question waited) is asked
        // about again, never overwritten unseen. Touching the rows first
        // keeps them until the commit.
        const bool geschrieben = InTransaktion(c, [&] {
            const QString name = c.QuoteIdent(c.FeldName(kLaengen, QStringLiteral("KVHSUCHBEGRIFF")));
            c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3").arg(tabelle, name, b.Text), b.Werte);
            // Re-read inside the transaction; any difference returns false, so the loop checks and
            // asks again.
            if (gespeicherteLaengen(c, Grid, Material) != erwartet)
                return false;
            // All lengths of the material are deleted and the grid rows inserted, so rows removed
            // in the grid disappear from the table.
            c.Ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabelle, b.Text), b.Werte);
            for (qsizetype i = 0; i < einfuegen.size(); ++i)
                c.Ausfuehren(einfuegen.at(i), einfuegenWerte.at(i));
            return true;
        });
        if (geschrieben)
            break;
    }
    // Gezeigt becomes the stored rows as read after the commit.
    Gezeigt = gespeicherteLaengen(c, Grid, Material);
    return {};
}

void BestandGridEinrichten(TMyGridModel& Grid)
{
    Grid.SetRows(0);
    // Six columns, addressed through the bestandspalte constants.
    Grid.SetCols(6);
    const struct {
        int spalte;
        const char16_t* titel;
        bool nurLesen;
    } spalten[] = {{Laenge, u"Länge", true},        {AlterBestand, u"Alter Bestand", true},
                   {Gesperrt, u"Gesperrt", true},   {Zugang, u"Lager +", false},
                   {Abgang, u"Lager -", false},     {NeuerBestand, u"Neuer Bestand", false}};
    for (const auto& s : spalten) {
        TMyGridColumn& col = Grid.Col(s.spalte);
        col.Heading = QString::fromUtf16(s.titel);
        col.ReadOnly = s.nurLesen;
        // Width applies to all six columns; per-column settings follow.
        col.Width = 90;
    }
    // The length is shown with three decimals.
    Grid.Col(Laenge).MaskName = QStringLiteral("%0.3f");
    // Gesperrt is shown as a check box.
    Grid.Col(Gesperrt).ControlType = TControlType::ctCheck;
    Grid.Col(Abgang).Color = QColor(0xFF, 0xC0, 0xC0);
    Grid.Col(NeuerBestand).HasFont = true;
    Grid.Col(NeuerBestand).Font.setBold(true);
    Grid.NotifyHeaderChanged();
}

namespace {

// Length, stock and Optimieren of every stock length of the material, by length.
QSqlQuery bestaende(const QString& Material)
{
    TZConnection& c = DataModule1().Connection;
    const TSqlBedingung b = BedingungGleich(c, kLaengen, {QStringLiteral("KVHSUCHBEGRIFF")}, {Material});
    // The columns come back in the order length, stock, Optimieren; callers read them by position
    // 0, 1 and 2.
    return c.Ausfuehren(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 ORDER BY %1")
                            .arg(spalte(c, "Laenge"), spalte(c, "Bestand"), spalte(c, "Optimieren"),
                                 c.QuoteIdent(kLaengen), b.Text),
                        b.Werte);
}

} // namespace

void BestandAltAktualisieren(TMyGridModel& Grid, const QString& Material)
{
    QSqlQuery q = bestaende(Material);
    // Each stored record updates every row whose length lies within FeldToleranz of it. Rows
    // without a record keep their old stock, and typed cells stay as they are.
    while (q.next())
        for (int r = 1; r <= Grid.Rows(); ++r)
            if (std::fabs(Grid.GetCellFloat(Laenge, r) - q.value(0).toDouble()) <= FeldToleranz)
                Grid.SetCellInt(AlterBestand, r, q.value(1).toLongLong());
}

void BestandGridFuellen(TMyGridModel& Grid, const QString& Material)
{
    // Cleared first, so the grid holds exactly the stored records of the material.
    Grid.SetRows(0);
    QSqlQuery q = bestaende(Material);
    while (q.next()) {
        const int r = Grid.Rows() + 1;
        Grid.SetRows(r);
        const double laenge = q.value(0).toDouble();
        Log(laenge);
        Grid.SetCellFloat(Laenge, r, laenge);
        Grid.SetCellInt(AlterBestand, r, q.value(1).toLongLong());
        // The Optimieren value goes through JNToBool into the Gesperrt check box.
        Grid.SetCellChecked(Gesperrt, r, JNToBool(q.value(2).toString()));
    }
}

QList<QStringList> BestandBlock(const QString& Text)
{
    // A text ending in a line break yields a trailing empty line, which is removed. A single empty
    // line is kept, so an empty text gives one row with one empty field.
    QStringList zeilen = TextZeilen(Text);
    if (zeilen.size() > 1 && zeilen.back().isEmpty())
        zeilen.removeLast();
    QList<QStringList> block;
    for (const QString& zeile : zeilen)
        block << zeile.split(u'\t');
    // The grid's own copy of a block ends every cell with a TAB.
    for (QStringList& zeile : block)
        if (zeile.size() > 1 && zeile.back().isEmpty())
            zeile.removeLast();
    // Example: "5\t3\t\r\n" gives the lines ["5\t3\t", ""], then ["5\t3\t"], then fields ["5",
    // "3", ""], then ["5", "3"].
    return block;
}

QList<TBestandZelle> BestandZellen(const TMyGridModel& Grid, const QList<QStringList>& Block, int DisplaySpalte,
                                   int DisplayZeile, QString& Fehler)
{
    Fehler.clear();
    QList<TBestandZelle> zellen;
    // Without a valid start cell, nothing is filled and Fehler stays empty.
    if (DisplaySpalte < 1 || DisplayZeile < 1)
        return zellen;
    for (qsizetype j = 0; j < Block.size(); ++j) {
        // Display rows are mapped to data rows; 0 means the block reaches past the last row shown.
        const int zeile = Grid.DataRowOf(DisplayZeile + int(j));
        if (zeile == 0) {
            Fehler = QStringLiteral("Der Text reicht über die letzte Länge hinaus; der Bestand wurde nicht geändert.");
            return {};
        }
        for (qsizetype i = 0; i < Block[j].size(); ++i) {
            // Display columns are mapped the same way; 0 means the block reaches past the last
            // column.
            const int spalte = Grid.DataColOf(DisplaySpalte + int(i));
            if (spalte == 0) {
                Fehler = QStringLiteral("Der Text reicht über die letzte Spalte hinaus; der Bestand wurde nicht geändert.");
                return {};
            }
            // One cell outside the three editable columns refuses the whole block.
            if (spalte != Zugang && spalte != Abgang && spalte != NeuerBestand) {
                Fehler = QStringLiteral("„") + Grid.Col(spalte).Heading
                         + QStringLiteral("“ kann hier nicht geändert werden; nur „Lager +“, „Lager -“ und „Neuer "
                                          "Bestand“ nehmen Zahlen auf. Der Bestand wurde nicht geändert.");
                return {};
            }
            // Only collected here; the caller applies each text as if it were typed.
            zellen << TBestandZelle{spalte, zeile, Block[j][i]};
        }
    }
    return zellen;
}

bool BestandRechnen(TMyGridModel& Grid, int Spalte, int Zeile)
{
    // Edits of the other columns need no follow-up calculation.
    if (Spalte != Zugang && Spalte != Abgang && Spalte != NeuerBestand)
        return true;
    // The edited column is checked first so its own fault is the one reported. The first faulty
    // cell is emptied and stops the calculation.
    for (int spalte : {Spalte, AlterBestand, Zugang, Abgang, NeuerBestand})
        if (keineZahl(Grid, spalte, Zeile))
            return false;
    // Dereferencing is safe: all five cells were just checked.
    const qint64 alt = *zahl(Grid, AlterBestand, Zeile);
    if (Spalte == Zugang || Spalte == Abgang) {
        // Example: an old stock of 10, a receipt of 5 and an issue of 3 give a new stock of 12.
        const qint64 neu = alt + *zahl(Grid, Zugang, Zeile) - *zahl(Grid, Abgang, Zeile);
        if (bestandZuGross(neu))
            return false;
        Grid.SetCellInt(NeuerBestand, Zeile, neu);
        return true;
    }
    // An empty new stock is no new stock.
    if (Grid.GetCellText(NeuerBestand, Zeile).trimmed().isEmpty())
        return true;
    const qint64 neu = *zahl(Grid, NeuerBestand, Zeile);
    // Old stock 10 and new stock 14 give a receipt of 4 and no issue. A new stock of 7 gives an
    // issue of 3; an equal stock gives an issue of 0.
    if (alt < neu) {
        Grid.SetCellInt(Zugang, Zeile, neu - alt);
        Grid.SetCellText(Abgang, Zeile, QString());
    } else {
        Grid.SetCellInt(Abgang, Zeile, alt - neu);
        Grid.SetCellText(Zugang, Zeile, QString());
    }
    return true;
}

TBestandGeschrieben BestandSchreiben(TMyGridModel& Grid, const QString& Material, int Zeile)
{
    // A faulty cell is emptied with a message, and nothing is booked.
    if (keineZahl(Grid, AlterBestand, Zeile) || keineZahl(Grid, NeuerBestand, Zeile))
        return TBestandGeschrieben::Unveraendert;
    // Nothing typed, or the stock the row shows: nothing to book.
    const int alt = *zahl(Grid, AlterBestand, Zeile);
    if (Grid.GetCellText(NeuerBestand, Zeile).trimmed().isEmpty() || *zahl(Grid, NeuerBestand, Zeile) == alt)
        return TBestandGeschrieben::Unveraendert;
    const int neu = *zahl(Grid, NeuerBestand, Zeile);
    TZConnection& c = DataModule1().Connection;
    const double laenge = Grid.GetCellFloat(Laenge, Zeile);
    const TSqlBedingung b = schluessel(c, Material, laenge);
    const QString tabelle = c.QuoteIdent(kLaengen);
    const QString bestand = spalte(c, "Bestand");

    // Written only while the stored stock is still the one the row shows
    // (an empty one reads as 0), or the one the user was asked about: a
    // change stored while the question waited is asked about again, never
    // overwritten unseen.
    int erwartet = alt;
    // Counts failed writes where the stored stock still reads as expected.
    int stilleVersuche = 0;
    for (;;) {
        const int geschrieben = InTransaktion(c, [&] {
            // COALESCE lets an empty stored stock match an expected 0; the update hits the row
            // only while the stored stock equals erwartet.
            QSqlQuery q = c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND COALESCE(%2, 0) = ?")
                                           .arg(tabelle, bestand, b.Text),
                                       QVariantList{neu} + b.Werte + QVariantList{erwartet});
            return q.numRowsAffected();
        });
        // One affected row means the booking went through.
        if (geschrieben > 0)
            break;
        QVariant stand;
        // The record is gone: nothing can be booked.
        if (!gespeichert(c, Material, laenge, stand)) {
            fehlt(Material, laenge);
            return TBestandGeschrieben::Fehlt;
        }
        const int jetzt = stand.isNull() ? 0 : stand.toInt();
        // Changed and changed back meanwhile: tried again, then asked.
        if (jetzt == erwartet && ++stilleVersuche < 3)
            continue;
        // A stock the row does not show: the user decides.
        if (!MeineAenderungSpeichern()) {
            // Dropped: the row shows the stored stock, and all typed cells are cleared.
            Grid.SetCellInt(AlterBestand, Zeile, jetzt);
            Grid.SetCellText(Zugang, Zeile, QString());
            Grid.SetCellText(Abgang, Zeile, QString());
            Grid.SetCellText(NeuerBestand, Zeile, QString());
            return TBestandGeschrieben::Verworfen;
        }
        // Kept: the next write must find the stock the user has just seen.
        erwartet = jetzt;
    }
    QVariant stand;
    // Read back after the commit for the message and the row.
    if (!gespeichert(c, Material, laenge, stand)) {
        fehlt(Material, laenge);
        return TBestandGeschrieben::Fehlt;
    }
    // erwartet is the stock the booking replaced.
    platform::ShowMessage(Material + QStringLiteral(", Länge ") + FormatNumber(laenge, 3) + QStringLiteral(" m: Bestand von ")
                          + QString::number(erwartet) + QStringLiteral(" auf ") + stand.toString() + QStringLiteral(" geändert."));
    // The booked stock becomes the row's old stock, and receipt and issue are cleared.
    Grid.SetCellInt(AlterBestand, Zeile, stand.toLongLong());
    Grid.SetCellText(Zugang, Zeile, QString());
    Grid.SetCellText(Abgang, Zeile, QString());
    return TBestandGeschrieben::Geschrieben;
}
