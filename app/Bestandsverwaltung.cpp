#include "app/Bestandsverwaltung.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/OptimisticLock.h"
#include "Allgemeines/ZConnection.h"
#include "app/DataModul.h"
#include "platform/Interaction.h"

#include <QSqlQuery>

using namespace bestandspalte;

namespace {

const QString kLaengen = QStringLiteral("Laengen");

int zahl(const TMyGridModel& g, int spalte, int zeile)
{
    int n = 0;
    return TryStrToInt(g.GetCellText(spalte, zeile).trimmed(), n) ? n : 0;
}

QString spalte(TZConnection& c, const char* name)
{
    return c.QuoteIdent(c.FeldName(kLaengen, QString::fromLatin1(name)));
}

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
    if (!q.next())
        return false;
    bestand = q.value(0);
    return true;
}

} // namespace

void BestandGridEinrichten(TMyGridModel& Grid)
{
    Grid.SetRows(0);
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
        col.Width = 90;
    }
    Grid.Col(Laenge).MaskName = QStringLiteral("%0.3f");
    Grid.Col(Gesperrt).ControlType = TControlType::ctCheck;
    Grid.Col(Abgang).Color = QColor(0xFF, 0xC0, 0xC0);
    Grid.Col(NeuerBestand).HasFont = true;
    Grid.Col(NeuerBestand).Font.setBold(true);
    Grid.NotifyHeaderChanged();
}

void BestandGridFuellen(TMyGridModel& Grid, const QString& Material)
{
    Grid.SetRows(0);
    TZConnection& c = DataModule1().Connection;
    const TSqlBedingung b = BedingungGleich(c, kLaengen, {QStringLiteral("KVHSUCHBEGRIFF")}, {Material});
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 ORDER BY %1")
                                   .arg(spalte(c, "Laenge"), spalte(c, "Bestand"), spalte(c, "Optimieren"),
                                        c.QuoteIdent(kLaengen), b.Text),
                               b.Werte);
    while (q.next()) {
        const int r = Grid.Rows() + 1;
        Grid.SetRows(r);
        const double laenge = q.value(0).toDouble();
        Log(laenge);
        Grid.SetCellFloat(Laenge, r, laenge);
        Grid.SetCellInt(AlterBestand, r, q.value(1).toLongLong());
        Grid.SetCellChecked(Gesperrt, r, JNToBool(q.value(2).toString()));
    }
}

void BestandRechnen(TMyGridModel& Grid, int Spalte, int Zeile)
{
    const int alt = zahl(Grid, AlterBestand, Zeile);
    if (Spalte == Zugang || Spalte == Abgang) {
        Grid.SetCellInt(NeuerBestand, Zeile, alt + zahl(Grid, Zugang, Zeile) - zahl(Grid, Abgang, Zeile));
    } else if (Spalte == NeuerBestand) {
        const int neu = zahl(Grid, NeuerBestand, Zeile);
        if (alt < neu) {
            Grid.SetCellInt(Zugang, Zeile, neu - alt);
            Grid.SetCellText(Abgang, Zeile, QString());
        } else {
            Grid.SetCellInt(Abgang, Zeile, alt - neu);
            Grid.SetCellText(Zugang, Zeile, QString());
        }
    }
}

TBestandGeschrieben BestandSchreiben(TMyGridModel& Grid, const QString& Material, int Zeile)
{
    TZConnection& c = DataModule1().Connection;
    const double laenge = Grid.GetCellFloat(Laenge, Zeile);
    const int alt = zahl(Grid, AlterBestand, Zeile);
    const int neu = zahl(Grid, NeuerBestand, Zeile);
    const TSqlBedingung b = schluessel(c, Material, laenge);
    const QString tabelle = c.QuoteIdent(kLaengen);
    const QString bestand = spalte(c, "Bestand");

    // Written only while the stored stock is still the one the row shows.
    const int geschrieben = InTransaktion(c, [&] {
        QSqlQuery q = c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND %2 = ?")
                                       .arg(tabelle, bestand, b.Text),
                                   QVariantList{neu} + b.Werte + QVariantList{alt});
        return q.numRowsAffected();
    });
    if (geschrieben <= 0) {
        QVariant stand;
        if (!gespeichert(c, Material, laenge, stand))
            return TBestandGeschrieben::Fehlt;
        // A stock the row does not show: the user decides. (An empty
        // stored stock reads as 0 and counts as unchanged.)
        if (!stand.isNull() && stand.toInt() != alt && !MeineAenderungSpeichern()) {
            Grid.SetCellInt(AlterBestand, Zeile, stand.toLongLong());
            Grid.SetCellText(Zugang, Zeile, QString());
            Grid.SetCellText(Abgang, Zeile, QString());
            Grid.SetCellText(NeuerBestand, Zeile, QString());
            return TBestandGeschrieben::Verworfen;
        }
        InTransaktion(c, [&] {
            c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(tabelle, bestand, b.Text),
                         QVariantList{neu} + b.Werte);
        });
    }
    QVariant stand;
    gespeichert(c, Material, laenge, stand);
    platform::ShowMessage(QString::number(neu) + QStringLiteral("\r\n") + stand.toString());
    Grid.SetCellInt(AlterBestand, Zeile, stand.toLongLong());
    Grid.SetCellText(Zugang, Zeile, QString());
    Grid.SetCellText(Abgang, Zeile, QString());
    return TBestandGeschrieben::Geschrieben;
}
