// Every dialog of the documents and labels at its default size: no label,
// check box, group title, grid heading or window title is cut off.
#include "app/Globals.h"
#include "app/ui/MainUnit.h"
#include "documents/EtikettFormat.h"
#include "documents/ui/DruckForm.h"
#include "documents/ui/EtikettBearbeitenUnit.h"
#include "documents/ui/EtikettenEingabeForm.h"
#include "documents/ui/EtikettenForm.h"
#include "documents/ui/ExportForm.h"
#include "documents/ui/RTF_Editor.h"
#include "documents/ui/etikettendef.h"

#include "support/TexteImFenster.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DialogTexte, EveryTextFitsAtTheDefaultSize)
{
    ResetGlobals();
    const QFont vorher = QApplication::font();
    QApplication::setFont(ProgrammSchrift());
    testutil::fensterPruefen({
        {"Drucken", [] { return std::make_unique<TDruckForm>(); }},
        {"Etikettentext", [] { return std::make_unique<TEtikettenTextForm>(); }},
        {"Etiketten-Eingabe", [] { return std::make_unique<TEtikettenEingabeForm>(); }},
        {"Etiketten", [] { return std::make_unique<TEtikettenForm>(); }},
        {"Export", [] { return std::make_unique<TExportForm>(); }},
        {"Etikettenformat", [] { return std::make_unique<Tfo_etikettendef>(); }},
        // The input boxes: the title "Etikett speichern" was cut.
        {"Etikett speichern", [] {
             return testutil::eingabeFenster([] {
                 QString name = QStringLiteral("Vorlage.etk");
                 TEtikettFormat format;
                 EtikettSpeichern(name, true, format);
             });
         }},
        {"Tabelle einfügen", [] { return testutil::eingabeFenster([] { TRTFEditor().TabelleEinfuegen(); }); }},
        {"Zeilenabstand", [] { return testutil::eingabeFenster([] { TRTFEditor().Zeilenabstand(); }); }},
    });
    QApplication::setFont(vorher);
    ResetGlobals();
}
