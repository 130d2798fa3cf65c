// Order import from WEB files.
#include "fuzz/ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TImportUmgebung u = fuzz::importUmgebung();
    // Aborts when the WEB import gives a different result after the input's CR LF line ends become
    // LF.
    fuzz::zeilenendenGleich(fuzz::bytes(data, size), QStringLiteral(".WEB"),
                            [&](const QString& datei) { return WEBImportieren(datei, u); });
    return 0;
}
