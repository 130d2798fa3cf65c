#pragma once

class TMainForm;

// Fills the main window's document slots: the page "Dokumente", the output
// dialog behind "Drucken", the export and its settings dialog, the
// program's own PDF viewer (windows of the document viewer), and the
// printer list of the print layer from the system's print service.
void DokumenteAnbinden(TMainForm& Form);
