/*
 * Lists the order's materials, rewrites material cells pair by pair, and recalculates the changed
 * rows. The row numbers that MaterialienTauschen returns are meant for GetauschteZeilenBerechnen.
 * That function works on the grid of Globals().Auftrag, so the rows must come from that same
 * order's grid.
 */
#include "app/MaterialTauschen.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Auftragsgrid.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"

#include <QHash>

#include <algorithm>
#include <optional>

QStringList TauschMaterialien(const TMyGridModel& auftrag)
{
    QStringList materialien;
    for (const TAuftragZeile& z : AuftragZeilenLesen(auftrag)) {
        if (z.Laenge > 0 && !z.Material.isEmpty() && !materialien.contains(z.Material, Qt::CaseInsensitive))
            materialien << z.Material;
    }
    return materialien;
}

int MaterialienTauschen(TMyGridModel& auftrag, const QList<QPair<QString, QString>>& paare, QList<int>* zeilen)
{
    // Each changed row is kept once even when several pairs hit it. For example, pairs A→B then
    // B→C both change row 3, but it is counted once.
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
    if (zeilen) {
        *zeilen = geaendert;
        std::sort(zeilen->begin(), zeilen->end());
    }
    return int(geaendert.size());
}

void GetauschteZeilenBerechnen(const QList<int>& zeilen, const TMaterialPruefung& pruefung)
{
    const auto& auftrag = Globals().Auftrag;
    if (!auftrag)
        return;
    TMyGridModel& grid = auftrag->Grid();
    // The own price of each new material, none for a name without ":".
    QHash<QString, std::optional<double>> preise;
    for (const int r : zeilen) {
        const QString material = grid.GetCellText(spMaterial, r);
        auto it = preise.constFind(material);
        if (it == preise.cend()) {
            double preis = 0;
            const bool eigen = MaterialPruefen(material, pruefung, preis);
            it = preise.insert(material, eigen ? std::optional<double>(preis) : std::nullopt);
        }
        // A row whose material has no own price keeps its current fixed price.
        if (*it)
            grid.SetCellCurrency(spFestpreis, r, **it);
    }
    {
        // lauf lives only in this block, so it spans every ZeileBerechnen call and ends before
        // GesamtBerechnen computes the total.
        TZeilenRechnung lauf;
        for (const int r : zeilen)
            ZeileBerechnen(r);
    }
    GesamtBerechnen();
}
