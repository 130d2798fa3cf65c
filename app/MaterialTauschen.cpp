#include "app/MaterialTauschen.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragZeile.h"

QStringList TauschMaterialien(const TMyGridModel& auftrag)
{
    QStringList materialien;
    for (const TAuftragZeile& z : AuftragZeilenLesen(auftrag)) {
        if (z.Laenge > 0 && !z.Material.isEmpty() && !materialien.contains(z.Material, Qt::CaseInsensitive))
            materialien << z.Material;
    }
    return materialien;
}

int MaterialienTauschen(TMyGridModel& auftrag, const QList<QPair<QString, QString>>& paare)
{
    QList<int> geaendert;
    for (const auto& [alt, neu] : paare) {
        if (alt.isEmpty() || neu.isEmpty())
            continue;
        for (int r = 1; r <= auftrag.Rows(); ++r) {
            if (auftrag.GetCellText(spMaterial, r).compare(alt, Qt::CaseInsensitive) != 0)
                continue;
            auftrag.SetCellText(spMaterial, r, neu);
            if (!geaendert.contains(r))
                geaendert << r;
        }
    }
    return int(geaendert.size());
}
