// The order list: the rows of the order grid, with material and group sums
// on request.

#include "documents/Dokumente.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString datenWert(const QString& daten, int spalte)
{
    const QString name = QString::number(spalte) + QLatin1Char('=');
    for (const QString& zeile : daten.split(CrLf))
        if (zeile.startsWith(name))
            return zeile.mid(name.size());
    return QString();
}

// The grid's default alignment prints left.
TAlignment ausrichtung(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return taRightJustify;
    if (a & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

void SpaltenAusGrid(TRpGrid* grid, const TMyGridModel* auftrag)
{
    TPDF_Form& form = PDF_Form();
    grid->Clear();
    if (form.Definitionsmodus()) {
        form.SpaltenSetzen(grid, auftrag);
        return;
    }
    std::vector<TRpItem*> vorlagen;
    for (int c = 1; c <= grid->Cols(); ++c)
        vorlagen.push_back(grid->Column(c));
    for (int i = 1; i <= int(vorlagen.size()); ++i) {
        TRpItem* item = vorlagen[size_t(i - 1)];
        const int d = auftrag && i <= auftrag->Cols() ? auftrag->DataColOf(i) : 0;
        if (d <= 0 || !auftrag->Col(d).Visible) {
            item->Printable = false;
            continue;
        }
        item->Printable = true;
        if (auto* text = dynamic_cast<TRpText*>(item)) {
            text->SetText(auftrag->Col(d).Heading);
            text->Alignment = ausrichtung(auftrag->Col(d).Alignment);
        }
        item->SetWidth(int(RoundInt64(auftrag->Col(d).Width * 1.6)));
    }
}

void ZeileAusDefinition(TRpGrid* grid, int auftragsZeile, int gridZeile, const QString& daten,
                        const TMyGridModel* auftrag, const std::vector<TFeldDefinition>& zeilen)
{
    int k = 0;
    for (const TFeldDefinition& f : zeilen) {
        ++k;
        QString wert;
        if (f.Spalte == 0)
            wert = auftragsZeile == 0 ? QString() : QString::number(auftragsZeile);
        else if (f.Spalte > 0 && auftrag)
            wert = auftragzeilen::Text(f.Spalte, auftragzeilen::DatenZeile(auftragsZeile));
        else if (f.Spalte != -2)
            wert = datenWert(daten, f.Spalte);
        if (f.Nachkommastellen >= 0 && !wert.isEmpty()
            && KeepChars(wert, QStringLiteral("0123456789-,.")).size() == wert.size())
            wert = FormatNumber(StrToFloatTolerant(wert), f.Nachkommastellen, true);
        if (auftrag && f.Spalte == spMaterial)
            PDF_Form().MaterialAnzeigeName(wert);
        grid->SetCell(k, gridZeile, wert);
    }
}

QString gruppeAusName(const QString& m)
{
    if (m.contains(QLatin1String("KVH"), Qt::CaseInsensitive))
        return QStringLiteral("KVH");
    if (m.contains(QLatin1String("BSH"), Qt::CaseInsensitive))
        return QStringLiteral("BSH");
    return m.mid(2, 3);
}

} // namespace

void GruppeAddieren(std::vector<TSummenEintrag>& Summen, const QString& Name, bool Gruppe, double Laenge,
                    double Volumen)
{
    // A material and a group of the same name are two sums.
    for (TSummenEintrag& e : Summen) {
        if (e.Gruppe == Gruppe && e.Name == Name) {
            e.Laenge += Laenge;
            e.Volumen += Volumen;
            return;
        }
    }
    Summen.push_back(TSummenEintrag{Name, Laenge, Volumen, Gruppe});
}

bool AuftragslisteDrucken(int Modus, const QString& Marker)
{
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Marker, QStringLiteral("Auftragsliste"), QStringLiteral("AuftragsListe1"), page))
        return false;

    if (form.AbschnittsWert(QStringLiteral("Adresse")).toUpper() == QLatin1String("N"))
        static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AdressLayoutPanel")))->Printable = false;
    QString dateiname = form.AbschnittsWert(QStringLiteral("Dateiname")).toUpper();
    if (dateiname.isEmpty())
        dateiname = QStringLiteral("O");
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AufPfadnameOBEN")))->Printable =
        dateiname.contains(QLatin1Char('O'));
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AufPfadnameUNTEN")))->Printable =
        dateiname.contains(QLatin1Char('U'));

    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("AUF_Grid")));
    const TMyGridModel* auftrag = auftragzeilen::Grid();
    SpaltenAusGrid(grid, auftrag);

    const bool definition = form.Definitionsmodus();
    const std::vector<TFeldDefinition> zeilen = form.Spaltenzeilen(auftrag);
    bool summen = false;
    for (const TFeldDefinition& f : zeilen)
        summen = summen || f.Spalte == -3 || f.Spalte == -4;

    std::vector<TSummenEintrag> eintraege;
    const int anzahl = auftragzeilen::Anzahl();
    for (int r = 1; r <= anzahl; ++r) {
        const int z = auftragzeilen::DatenZeile(r);
        double laenge = 0;
        double volumen = 0;
        if (summen) {
            QString m = auftragzeilen::Text(spMaterial, z);
            const TMaterialSatz& satz = form.Material(m);
            QString gruppe;
            if (satz.Gefunden) {
                gruppe = satz.KVHMaterial;
                if (!satz.Anzeigename.isEmpty())
                    m = satz.Anzeigename;
            } else {
                gruppe = gruppeAusName(m);
            }
            laenge = auftragzeilen::Zahl(spMenge, z) * auftragzeilen::Zahl(spLaenge, z);
            volumen = laenge * satz.Querschnitt;
            GruppeAddieren(eintraege, m, false, laenge, volumen);
            GruppeAddieren(eintraege, gruppe, true, laenge, volumen);
        }
        if (definition) {
            ZeileAusDefinition(grid, r, r,
                               QStringLiteral("-3=") + FloatToStrGeneral(laenge) + CrLf + QStringLiteral("-4=")
                                   + FloatToStrGeneral(volumen),
                               auftrag, zeilen);
        } else {
            for (int i = 1; i <= grid->Cols(); ++i) {
                const int d = auftrag && i <= auftrag->Cols() ? auftrag->DataColOf(i) : 0;
                QString wert = d > 0 ? auftragzeilen::Text(d, z) : QString();
                if (d == spMaterial)
                    form.MaterialAnzeigeName(wert);
                grid->SetCell(i, r, wert);
            }
        }
    }

    if (summen) {
        int zeile = anzahl;
        const QString trenner = QStringLiteral("-3=") + QString(15, QLatin1Char('=')) + CrLf + QStringLiteral("-4=")
            + QString(15, QLatin1Char('='));
        int geschrieben = 0;
        double summeL = 0;
        double summeV = 0;
        for (const bool gruppen : {false, true}) {
            ZeileAusDefinition(grid, 0, ++zeile, trenner, nullptr, zeilen);
            for (const TSummenEintrag& e : eintraege) {
                if (e.Gruppe != gruppen)
                    continue;
                ZeileAusDefinition(grid, 0, ++zeile,
                                   QStringLiteral("3=") + e.Name + CrLf + QStringLiteral("-3=")
                                       + FloatToStrGeneral(e.Laenge) + CrLf + QStringLiteral("-4=")
                                       + FloatToStrGeneral(e.Volumen),
                                   nullptr, zeilen);
                ++geschrieben;
                if (gruppen) {
                    summeL += e.Laenge;
                    summeV += e.Volumen;
                }
            }
        }
        if (geschrieben > 1) {
            ZeileAusDefinition(grid, 0, ++zeile, trenner, nullptr, zeilen);
            ZeileAusDefinition(grid, 0, ++zeile,
                               QStringLiteral("3=SUMME") + CrLf + QStringLiteral("-3=") + FloatToStrGeneral(summeL)
                                   + CrLf + QStringLiteral("-4=") + FloatToStrGeneral(summeV),
                               nullptr, zeilen);
        }
    }
    return form.SeiteDrucken(page, true);
}
