/*
 * Builds the page "Dokumente" into the main window and points the form's document hooks at the
 * output dialog, the export, its settings dialog and the report shell's PDF opening. The view
 * fills the page edge to edge. A tab change does not produce the document directly but goes
 * through Form.Befehl. The own PDF display is tied to the main form through a QPointer, so it
 * reports false once that form is gone instead of opening a window on it.
 */
#include "documents/ui/DokumenteAnbinden.h"

#include "app/ui/MainUnit.h"
#include "documents/ExportUnit.h"
#include "documents/ui/DokumentAnsicht.h"
#include "documents/ui/DruckForm.h"
#include "documents/ui/ExportForm.h"
#include "documents/ui/PdfFenster.h"
#include "report/RpReport.h"

#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

void DokumenteAnbinden(TMainForm& Form)
{
    QWidget* seite = Form.DokumenteSeite();
    auto* spalte = new QVBoxLayout(seite);
    spalte->setContentsMargins(0, 0, 0, 0);
    auto* ansicht = new TDokumentAnsicht(seite);
    spalte->addWidget(ansicht);
    // Form is captured by reference, so the main form must outlive the tab bar, which the page's
    // child widgets do.
    QObject::connect(ansicht->DocumentControl(), &QTabBar::currentChanged, ansicht,
                     [&Form, ansicht](int) { Form.Befehl([ansicht] { ansicht->DokumentAnzeigen(); }); });

    TDokumentHooks& hooks = Form.DokumentHooks;
    hooks.DokumenteZeigen = [ansicht] { ansicht->DokumentAnzeigen(); };
    hooks.Drucken = [&Form] { DokumenteAusgeben(&Form); };
    hooks.Exportieren = [] { AuftragExportieren(false); };
    hooks.ExportEinstellungen = [&Form] { ExportEinstellungenZeigen(&Form); };
    hooks.PdfOeffnen = [](const QString& datei) { CreateDefaultRpShell()->OpenDocument(datei); };
    // PDF files that no outside viewer shows open in a window of the
    // document viewer.
    SetEigenePdfAnzeige([fenster = QPointer<QWidget>(&Form)](const QString& datei) {
        // False also when no window could be made, which lets the caller fall back to something
        // else.
        return fenster && PdfFensterZeigen(datei, fenster) != nullptr;
    });
}
