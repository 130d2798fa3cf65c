// German numbers, dates and times as typed or imported.
#include "Allgemeines/Lib.h"
#include "Allgemeines/RealEdit.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    double d = 0.0;
    int i = 0;
    TryStrToFloat(text, d);
    TryStrToInt(text, i);
    StrToFloatTolerant(text);
    StrToDateTimeValue(text, d);
    return 0;
}
