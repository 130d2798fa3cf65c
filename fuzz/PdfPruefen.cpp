/*
 * Loads a PDF from memory with qpdf and decodes every stream; it returns the first warning or
 * exception text, or an empty string when qpdf finds nothing.
 */
#include "fuzz/PdfPruefen.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>

namespace fuzz {

std::string pdfFehler(const std::string& pdf)
{
    try {
        QPDF doc;
        // Only the printing of warnings is suppressed; they are still collected and read below.
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("written.pdf", pdf.data(), pdf.size());
        for (QPDFObjectHandle& objekt : doc.getAllObjects())
            if (objekt.isStream())
                objekt.getStreamData(qpdf_dl_generalized);
        if (doc.anyWarnings())
            return doc.getWarnings().front().what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

} // namespace fuzz
