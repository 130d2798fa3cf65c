/*
 * Shows PDF files in separate top-level viewer windows and reuses one window per file and owner.
 * PdfFensterZeigen first turns the path into an absolute one and looks through PdfFenster() for a
 * window showing that path with the same parent. If it finds none, it creates a new window. It
 * then calls Laden and shows and raises the window only if loading worked. Each window holds one
 * QPdfDocument, which its QPdfView displays page after page at full width.
 */
#include "documents/ui/PdfFenster.h"

#include "platform/Interaction.h"

#include <QApplication>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

TPdfFenster::TPdfFenster(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PdfFenster"));
    // Closing a window deletes it, so PdfFenster() lists only the windows that are still open.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    m_dokument = new QPdfDocument(this);
    m_browser = new QPdfView(this);
    m_browser->setObjectName(QStringLiteral("Browser"));
    m_browser->setPageMode(QPdfView::PageMode::MultiPage);
    m_browser->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_browser->setDocument(m_dokument);
    spalte->addWidget(m_browser);
    resize(900, 1000);
}

TPdfFenster::~TPdfFenster() = default;

bool TPdfFenster::Laden(const QString& datei)
{
    // The earlier document is closed first, so a failed reload leaves the window empty rather than
    // showing the old file.
    m_dokument->close();
    // The absolute path is stored even when loading fails; PdfFensterZeigen matches windows
    // against this value.
    m_datei = QFileInfo(datei).absoluteFilePath();
    setWindowTitle(QFileInfo(datei).fileName());
    if (QFileInfo(datei).isFile() && m_dokument->load(datei) == QPdfDocument::Error::None)
        return true;
    m_dokument->close();
    platform::ShowMessage(QStringLiteral("PDF-Dokument nicht vorhanden:\r\n") + datei);
    return false;
}

QList<TPdfFenster*> PdfFenster()
{
    QList<TPdfFenster*> fenster;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TPdfFenster*>(w))
            fenster << f;
    return fenster;
}

TPdfFenster* PdfFensterZeigen(const QString& datei, QWidget* eltern)
{
    const QString pfad = QFileInfo(datei).absoluteFilePath();
    TPdfFenster* fenster = nullptr;
    // A window must match both the path and the owner; if several match, the last one in the list
    // is used.
    for (TPdfFenster* f : PdfFenster())
        if (f->Datei() == pfad && f->parentWidget() == eltern)
            fenster = f;
    const bool neu = !fenster;
    if (neu)
        fenster = new TPdfFenster(eltern);
    // A window created just now is deleted when loading fails; a window that already existed stays
    // open, with its document closed.
    if (!fenster->Laden(pfad)) {
        if (neu)
            delete fenster;
        return nullptr;
    }
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
    return fenster;
}
