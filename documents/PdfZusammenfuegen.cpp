/*
 * Joins the pages of the given PDF files into one new document held in memory. Each file is opened
 * with qpdf and its pages are added to an initially empty target. The target is then written to a
 * buffer, which is copied into the returned QByteArray.
 */
#include "documents/PdfZusammenfuegen.h"

#include <QFile>

// qpdf without its old smart pointer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

namespace pdfseiten {

QByteArray zusammenfuegen(const QStringList& dateien)
{
    QPDF ziel;
    ziel.emptyPDF();
    QPDFPageDocumentHelper seiten(ziel);
    // The inputs must live until the target is written.
    std::vector<std::unique_ptr<QPDF>> quellen;
    for (const QString& datei : dateien) {
        auto quelle = std::make_unique<QPDF>();
        quelle->setSuppressWarnings(true);
        quelle->processFile(QFile::encodeName(datei).constData());
        for (QPDFPageObjectHelper& seite : QPDFPageDocumentHelper(*quelle).getAllPages())
            seiten.addPage(seite, false);
        quellen.push_back(std::move(quelle));
    }
    QPDFWriter writer(ziel);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> puffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(puffer->getBuffer()), qsizetype(puffer->getSize()));
}

} // namespace pdfseiten
