// Order import from SEMA workbooks.
#include "fuzz/ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TImportUmgebung u = fuzz::importUmgebung();
    const QByteArray daten = fuzz::bytes(data, size);
    // The workbook kinds are told apart by their content, not the name.
    const QString datei = fuzz::tempFile(daten, daten.startsWith("PK") ? QStringLiteral(".XLSX") : QStringLiteral(".XLS"));
    if (datei.isEmpty())
        return 0;
    // Nothing of one import is left for the next.
    const TImportErgebnis erstes = SEMAImportieren(datei, u);
    if (!fuzz::gleich(erstes, SEMAImportieren(datei, u)))
        std::abort();
    return 0;
}
