// Order import from BVN 3 and BVN 3+ files.
#include "fuzz/ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TImportUmgebung u = fuzz::importUmgebung();
    // Each input is imported twice, as variant '3' and as '+', and each import must give the same
    // result with CR LF and with LF line ends.
    for (const QChar variante : {QChar(u'3'), QChar(u'+')})
        fuzz::zeilenendenGleich(fuzz::bytes(data, size), QStringLiteral(".BVN"),
                                [&](const QString& datei) { return BVNImportieren(datei, variante, u); });
    return 0;
}
