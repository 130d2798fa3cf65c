// Every dialog of the order windows at its default size: no label, check
// box, group title, grid heading or window title is cut off.
#include "Allgemeines/MyGridModel.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/OptionenBearbeiten.h"
#include "app/ui/AuswahlForm.h"
#include "app/ui/EinstellungenForm.h"
#include "app/ui/ImportDialogUnit.h"
#include "app/ui/LaengenEingabeForm.h"
#include "app/ui/MainUnit.h"
#include "app/ui/OptForm.h"
#include "app/ui/ProgressForm.h"
#include "app/ui/StammdatenForm.h"
#include "app/ui/TauschenForm.h"

#include "support/TexteImFenster.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DialogTexte, EveryTextFitsAtTheDefaultSize)
{
    // Globals are reset before and after, so settings left by other tests cannot change the
    // dialogs and none are left behind.
    ResetGlobals();
    const QFont vorher = QApplication::font();
    // Texts are measured in the program's own font, the one they are shown in; the previous
    // application font is saved and restored at the end.
    QApplication::setFont(ProgrammSchrift());
    // The settings dialog is built on this object, and its factory captures it by reference, so it
    // must live until fensterPruefen returns.
    TEinstellungen einstellungen;
    testutil::fensterPruefen({
        {"Hauptfenster", [] { return std::make_unique<TMainForm>(); }},
        {"Materialauswahl", [] { return std::make_unique<TAuswahlForm>(); }},
        {"Einstellungen", [&] { return std::make_unique<TEinstellForm>(einstellungen); }},
        {"Import", [] { return std::make_unique<TImportForm>(); }},
        {"Längenauswahl", [] { return std::make_unique<TLaengenEingabeForm>(); }},
        {"Optionen", [] { return std::make_unique<TOptForm>(); }},
        {"Fortschritt", [] { return std::make_unique<TProgressForm>(); }},
        {"Stammdaten", [] { return std::make_unique<TStammdatenForm>(); }},
        {"Tauschen", [] { return std::make_unique<TTauschenForm>(); }},
        // The input boxes, as wide as their field and buttons, cut longer
        // titles.
        {"Übermaß für alle Zeilen", [] {
             // eingabeFenster takes code that opens an input box and turns it into a window
             // factory like the others, so the box's title is checked too.
             return testutil::eingabeFenster([] {
                 TOptEinstellungen opt;
                 UebermassSpalteAbfragen(opt, ueUebermass);
             });
         }},
        {"Festpreis eingeben", [] {
             return testutil::eingabeFenster([] {
                 TMyGridModel auftrag;
                 TOptEinstellungen opt;
                 MaterialAlsFestpreisAbfragen(auftrag, opt, QStringLiteral("KVH0612"));
             });
         }},
        {"Passwort", [] { return testutil::eingabeFenster([] { PasswortEingabe(QStringLiteral("geheim")); }); }},
    });
    // The font goes back before the final reset, so later tests start with the application's
    // original font.
    QApplication::setFont(vorher);
    ResetGlobals();
}
