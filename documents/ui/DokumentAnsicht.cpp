/*
 * Shows the documents as a tab bar above an embedded PDF view. DokumentAnzeigen empties the file
 * list and prints the selected tab's document in preview mode. It then loads the written file into
 * the view and reports a missing or unreadable file.
 */
#include "documents/ui/DokumentAnsicht.h"

#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"
#include "platform/Interaction.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QTabBar>
#include <QVBoxLayout>

TDokumentAnsicht::TDokumentAnsicht(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DokumentAnsicht"));
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("DocumentControl"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPointSize(16);
    m_tabs->setFont(schrift);
    QPalette blau = m_tabs->palette();
    blau.setColor(QPalette::WindowText, Qt::blue);
    blau.setColor(QPalette::ButtonText, Qt::blue);
    m_tabs->setPalette(blau);
    m_tabs->setMinimumHeight(29);
    // The tab order gives the document number: currentIndex() is passed to DokumentDrucken, so
    // Auftragsliste is 0 and Kalkulation OP is 7.
    for (const char16_t* name : {u"Auftragsliste", u"Statistik", u"Schnittpläne", u"Schnittliste", u"Mengenliste",
                                 u"Kalkulation intern", u"Kalkulation VK", u"Kalkulation OP"})
        m_tabs->addTab(QString::fromUtf16(name));
    spalte->addWidget(m_tabs);

    m_dokument = new QPdfDocument(this);
    m_browser = new QPdfView(this);
    m_browser->setObjectName(QStringLiteral("Browser"));
    // All pages are shown one below the other in a single scrolling view.
    m_browser->setPageMode(QPdfView::PageMode::MultiPage);
    m_browser->setDocument(m_dokument);
    spalte->addWidget(m_browser, 1);
}

TDokumentAnsicht::~TDokumentAnsicht() = default;

void TDokumentAnsicht::DokumentAnzeigen()
{
    // The view lets go of the last file before the document is written again.
    m_dokument->close();
    TPDFAusgabe& ausgabe = PDFAusgabe();
    ausgabe.Zuruecksetzen(false);
    // Mode −1 is the preview run; the default values come from the saved settings at the time of
    // the click.
    DokumentDrucken(m_tabs->currentIndex(), -1, QStringLiteral("$"), DokumentVorgabenAusEinstellungen());
    // An empty list means no file was written, for example when the run was refused, and the view
    // stays empty.
    if (ausgabe.PDFDateiListe.isEmpty())
        return;
    // The file as written, not the list entry: names may hold quotes.
    const QString datei = PDF_Form().Dateiname();
    // A missing file or a load error closes the document again, so the view never keeps a
    // half-loaded file.
    if (!QFileInfo::exists(datei) || m_dokument->load(datei) != QPdfDocument::Error::None) {
        m_dokument->close();
        platform::ShowMessage(QStringLiteral("PDF-Dokument nicht vorhanden:\r\n") + datei);
    }
}
