// The cutting-plan document and the cut list.

#include "documents/Dokumente.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MemGridUnit.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <QCollator>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QColor bgr(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Draws the plan named by the row's own cell, so that a repeated print
// pass or a changed row order never draws the wrong plan.
void PrintSchnittplanImage(TRpImage* image, TRpGrid* grid, bool schwarzWeiss, const QString& bemerkung1,
                           const QString& bemerkung2)
{
    const int row = grid->CurrentRow();
    bool ok = false;
    const int index = grid->GetCell(2, row).toInt(&ok);
    if (row < 1 || !ok || index < 0 || index >= int(Globals().OptimierungsErgebnisse.size())) {
        image->ClearPicture();
        return;
    }
    QImage bitmap(std::max(image->Width(), 1), std::max(image->Height(), 1), QImage::Format_RGB32);
    TColor farbe = grid->GetRowColor(row);
    if (farbe == clNone)
        farbe = clWhite;
    bitmap.fill(bgr(farbe));
    QPainter painter(&bitmap);
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    SchnittplanZeichnen(index, painter, bitmap.rect(), bgr(farbe), bemerkung1, bemerkung2, schwarzWeiss);
    painter.end();
    image->SetPicture(TRpPicture::FromImage(bitmap));
}

} // namespace

bool SchnittplaeneDrucken(int Modus, const QString& Marker, bool SchwarzWeiss)
{
    if (!PlaeneVorhanden())
        return false;
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Marker, QStringLiteral("Schnittplan"), QStringLiteral("Schnittplan"), page))
        return false;
    form.SchriftenSkalieren(page, false);
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("SP_PfadUnten")))->Printable =
        form.AbschnittsWert(QStringLiteral("Dateiname")).toUpper().contains(QLatin1Char('U'));

    const QString kopf = form.SchnittplanKopf;
    const QString fuss = form.SchnittplanFuss;
    page->OnBeforePrintPage = [kopf, fuss](TRpPage* sender, TRpCanvas*) {
        KopfbildLaden(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("SchnittplanKopfzeile"))), kopf);
        LadeFussbild(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("SchnittplanFusszeile"))), fuss);
    };

    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("SP_Grid")));
    auto* image = static_cast<TRpImage*>(page->FindControl(QStringLiteral("SchnittplanImage")));
    const QString bemerkung1 = form.AbschnittsWert(QStringLiteral("Bemerkung1"));
    const QString bemerkung2 = form.AbschnittsWert(QStringLiteral("Bemerkung2"));
    image->BeforePrint = [grid, SchwarzWeiss, bemerkung1, bemerkung2](TRpImage* sender) {
        PrintSchnittplanImage(sender, grid, SchwarzWeiss, bemerkung1, bemerkung2);
    };

    grid->Clear();
    Globals().MaxStangenlaenge = 0;
    int gruppe = 0;
    QString vorher;
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    for (int i = 0; i < int(plaene.size()); ++i) {
        const TOptimierungsErgebnis& p = plaene[size_t(i)];
        const TMaterialDaten& d = p.Daten;
        QString name = d.Material;
        form.MaterialAnzeigeName(name);
        if (d.RestID > 0)
            name = RestIDText(d.RestID) + QLatin1Char(' ') + name;
        const QString zeile2 = QString::number(p.Anzahl) + QStringLiteral("x ")
            + FormatNumber(d.Stangenlaenge / 1000, 3, true, QStringLiteral("m"));
        const QString zeile3 = FormatNumber(d.Anschnitt1 + d.Anschnitt2, 1) + QStringLiteral(" | ")
            + FormatNumber(Uebermass(p.Teile) / 10, 1) + QStringLiteral(" | ")
            + FormatNumber(Ausnutzung(i), 1, true, QStringLiteral("%"));
        grid->SetCell(1, i + 1, name + CrLf + zeile2 + CrLf + zeile3);
        Globals().MaxStangenlaenge = std::max(Globals().MaxStangenlaenge, d.Stangenlaenge);
        grid->SetCell(2, i + 1, QString::number(i));
        if (i == 0 || d.Material != vorher)
            ++gruppe;
        vorher = d.Material;
        TColor farbe = 0xFFFFFF;
        if (!SchwarzWeiss)
            farbe = gruppe % 2 == 1 ? 0xF0FFF0 : 0xF0FFFF;
        grid->SetRowColor(i + 1, farbe);
    }
    return form.SeiteDrucken(page, Modus >= 0);
}

QString ZuschnitteText(int Plan)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    if (Plan < 0 || Plan >= int(plaene.size()))
        return QString();
    struct Eintrag {
        QString Zeile;
        QString Laenge;
        int Anzahl = 0;
    };
    std::vector<Eintrag> eintraege;
    for (const TOptimiertesTeil& teil : plaene[size_t(Plan)].Teile) {
        const QString zeile = teil.Zeile != 0 ? QString::number(teil.Zeile) : QStringLiteral("R");
        const QString laenge = FormatNumber(teil.Laenge, 1, true);
        auto it = std::find_if(eintraege.begin(), eintraege.end(),
                               [&](const Eintrag& e) { return e.Zeile == zeile && e.Laenge == laenge; });
        if (it != eintraege.end())
            ++it->Anzahl;
        else
            eintraege.push_back(Eintrag{zeile, laenge, 1});
    }
    QStringList teile;
    for (const Eintrag& e : eintraege) {
        QString t = QLatin1Char('[') + e.Zeile + QLatin1Char(']');
        if (e.Anzahl != 1)
            t += QString::number(e.Anzahl) + QLatin1Char('*');
        teile << t + e.Laenge;
    }
    return teile.join(QStringLiteral("  "));
}

namespace {

void SchnittlisteBeforePrintPage(TRpPage* page)
{
    TPDF_Form& form = PDF_Form();
    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("SchnitteGrid")));
    grid->Clear();
    if (auto* liste = page->FindControl(QStringLiteral("ZuschnittsListe")))
        liste->SetWidth(page->ClientRect().width() - liste->Left());

    TMemGrid tabelle({QStringLiteral("Sort"), QStringLiteral("Material"), QStringLiteral("Anzahl+Länge"),
                      QStringLiteral("A_Schnitt"), QStringLiteral("Zuschnitte"), QStringLiteral("RestID")});
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    const int n = int(plaene.size());
    tabelle.SetRows(n);
    for (int i = 0; i < n; ++i) {
        const TMaterialDaten& d = plaene[size_t(i)].Daten;
        const int r = i + 1;
        tabelle.SetString(QStringLiteral("Sort"), r,
                          d.Material + QChar(0)
                              + QString::number(RoundInt64(d.Stangenlaenge)).rightJustified(5, QLatin1Char('0')));
        tabelle.SetString(QStringLiteral("Material"), r, d.Material);
        tabelle.SetString(QStringLiteral("Anzahl+Länge"), r,
                          QString::number(plaene[size_t(i)].Anzahl) + QStringLiteral(" * ")
                              + FormatNumber(d.Stangenlaenge / 1000, 3, true));
        tabelle.SetString(QStringLiteral("A_Schnitt"), r,
                          FloatToStrGeneral(d.Anschnitt1) + QStringLiteral(" _ ")
                              + FormatNumber(d.Schnittstaerke, 1, true));
        tabelle.SetString(QStringLiteral("RestID"), r, d.RestID != 0 ? QString::number(d.RestID) : QString());
        tabelle.SetString(QStringLiteral("Zuschnitte"), r, ZuschnitteText(i));
    }

    // By material ignoring case, then by bar length as a number; equal
    // keys keep the order of the plans.
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> folge(static_cast<size_t>(n));
    std::iota(folge.begin(), folge.end(), 0);
    std::stable_sort(folge.begin(), folge.end(), [&](int a, int b) {
        const TMaterialDaten& x = plaene[size_t(a)].Daten;
        const TMaterialDaten& y = plaene[size_t(b)].Daten;
        const int c = collator.compare(x.Material, y.Material);
        if (c != 0)
            return c < 0;
        return RoundInt64(x.Stangenlaenge) < RoundInt64(y.Stangenlaenge);
    });

    const bool definition = form.Definitionsmodus();
    const std::vector<TFeldDefinition> zeilen = form.Spaltenzeilen();
    for (int k = 0; k < n; ++k) {
        const int r = folge[size_t(k)] + 1;
        const int zeile = k + 1;
        QString name = tabelle.AsString(QStringLiteral("Material"), r);
        form.MaterialAnzeigeName(name);
        const QString rest = tabelle.AsString(QStringLiteral("RestID"), r);
        if (!rest.isEmpty())
            name = QLatin1Char('R') + rest + QLatin1Char(':') + name;
        const QString werte[] = {name, tabelle.AsString(QStringLiteral("Anzahl+Länge"), r),
                                 tabelle.AsString(QStringLiteral("A_Schnitt"), r),
                                 tabelle.AsString(QStringLiteral("Zuschnitte"), r), rest};
        if (!definition) {
            for (int c = 0; c < 4; ++c)
                grid->SetCell(c + 1, zeile, werte[c]);
            continue;
        }
        int c = 0;
        for (const TFeldDefinition& f : zeilen) {
            QString wert;
            if (f.Spalte == 0)
                wert = QString::number(zeile);
            else if (f.Spalte >= 1 && f.Spalte <= 5)
                wert = werte[f.Spalte - 1];
            if (f.Nachkommastellen >= 0)
                wert = FormatNumber(StrToFloatTolerant(wert), f.Nachkommastellen, true);
            grid->SetCell(++c, zeile, wert);
        }
    }
}

} // namespace

bool SchnittlisteDrucken(int Modus, const QString& Marker)
{
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Marker, QStringLiteral("Schnittliste"), QStringLiteral("Schnittliste"), page))
        return false;
    if (form.Definitionsmodus())
        form.SpaltenSetzen(static_cast<TRpGrid*>(page->FindControl(QStringLiteral("SchnitteGrid"))), nullptr);
    page->OnBeforePrintPage = [](TRpPage* sender, TRpCanvas*) { SchnittlisteBeforePrintPage(sender); };
    return form.SeiteDrucken(page, true);
}
