#include "documents/MaterialStatistik.h"

#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/DokumentSeite.h"
#include "documents/Dokumente.h"

TMaterialStatistiken& MaterialStatistiken()
{
    static TMaterialStatistiken statistik;
    return statistik;
}

void MaterialStatistikBerechnen()
{
    MaterialStatistiken() = MaterialStatistikAus(Globals().OptimierungsErgebnisse, FestpreisZeilen());
}

std::vector<TFestpreisZeile> FestpreisZeilen()
{
    std::vector<TFestpreisZeile> zeilen;
    for (int z = 1; z <= auftragzeilen::Anzahl(); ++z) {
        const double preis = auftragzeilen::Zahl(spFestpreis, z);
        if (preis != 0)
            zeilen.push_back({auftragzeilen::Text(spMaterial, z), auftragzeilen::Zahl(spMenge, z),
                              auftragzeilen::Zahl(spLaenge, z), preis});
    }
    return zeilen;
}

TMaterialSuche MaterialSuche()
{
    return [](const QString& name) -> const TMaterialSatz& { return PDF_Form().Material(name); };
}

double KalkulationsMenge(int Art, double MaterialLaenge, double TeileLaenge, double RestLaenge)
{
    switch (Art) {
    case 0:
        return TeileLaenge;
    case 1:
        return TeileLaenge + (MaterialLaenge - TeileLaenge - RestLaenge);
    case 2:
        return MaterialLaenge;
    default:
        return 0;
    }
}

double KalkulationsMenge(double MaterialLaenge, double TeileLaenge, double RestLaenge)
{
    const auto& auftrag = Globals().Auftrag;
    return KalkulationsMenge(auftrag ? auftrag->Opt.Mengenberechnung : -1, MaterialLaenge, TeileLaenge, RestLaenge);
}

bool StatistikDrucken(int Modus, const QString& Marker)
{
    if (!PlaeneVorhanden())
        return false;
    TSeitenStart start;
    start.Seitenname = start.Abschnitt = QStringLiteral("Statistik");
    start.Gridname = QStringLiteral("Statistik_Grid");
    start.AusblendenAb = 7;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    MaterialStatistikBerechnen();
    ZeilenSetzen(seite, StatistikZeilen(MaterialStatistiken(), MaterialSuche()), 6);
    return PDF_Form().SeiteDrucken(seite.Page, Modus >= 0);
}
