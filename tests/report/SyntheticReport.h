#pragma once

#include "report/RpItems.h"
#include "report/RpPage.h"

#include <memory>

// A page design with title, page header, one detail row per record, a page
// footer with "Seite «SEITE»" and a summary, for tests and benchmarks.
//
// Layout on A4 portrait (1684 high, margins 32): the footer sits at the
// bottom (Top 1652 - 40 = 1612), so bands flow between y 33 and 1612.
// Page 1: title 60 + header 40 from y 33 leave room for 49 rows of 30;
// later pages: header 40 leaves room for 51 rows.
namespace rptest {

struct SyntheticReport {
    std::unique_ptr<TRpPage> Page;
    TRpLayoutPanel* Detail = nullptr;
    TRpText* Row = nullptr;
    int Rows = 0;
};

inline TRpText* AddText(TRpPanel* band, const QString& text, int height)
{
    auto* item = NewControl<TRpText>(band);
    item->Name = band->Name + QStringLiteral("Text");
    item->SetBounds(0, 0, 600, height);
    item->SetFontSize(10);
    item->SetText(text);
    return item;
}

inline TRpLayoutPanel* AddBand(TRpPage* page, const QString& name, TRpBandType type, TAlign align, int top,
                               int height)
{
    auto* band = NewControl<TRpLayoutPanel>(page);
    band->Name = name;
    band->BandType = type;
    band->SetBounds(0, top, page->Width(), height);
    band->SetAlign(align);
    return band;
}

inline SyntheticReport MakeSyntheticReport(int rows)
{
    SyntheticReport r;
    r.Rows = rows;
    r.Page = std::make_unique<TRpPage>();
    TRpPage* page = r.Page.get();
    page->Name = QStringLiteral("Synthetisch");
    AddText(AddBand(page, QStringLiteral("Titel"), btTitle, alTop, 0, 60), QStringLiteral("Bestandsliste"), 60);
    AddText(AddBand(page, QStringLiteral("Kopf"), btPageHeader, alTop, 100, 40), QStringLiteral("Kopfzeile Material"),
            40);
    r.Detail = AddBand(page, QStringLiteral("Detail"), btDetail, alTop, 200, 30);
    r.Row = AddText(r.Detail, QStringLiteral("Zeile «ZEILE»"), 30);
    AddText(AddBand(page, QStringLiteral("Summe"), btSummary, alTop, 300, 50),
            QStringLiteral("Summe: «ANZAHL» Zeilen"), 50);
    AddText(AddBand(page, QStringLiteral("Fuss"), btPageFooter, alBottom, 1600, 40), QStringLiteral("Seite «SEITE»"),
            40);
    page->OnNeedData = [rows](TRpPage*, bool& more, int count) { more = count <= rows; };
    page->OnReplaceVars = [rows, page](TRpControl*, QString& variable) {
        if (variable == QLatin1String("ZEILE"))
            variable = QString::number(page->DetailCount);
        else if (variable == QLatin1String("ANZAHL"))
            variable = QString::number(rows);
    };
    return r;
}

} // namespace rptest
