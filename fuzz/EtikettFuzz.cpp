// Label formats (".ETK").
#include "documents/EtikettFormat.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TEtikettFormat format;
    EtikettAusInhalt(fuzz::bytes(data, size), format);
    TEtikettFormat again;
    // The format read from arbitrary bytes is written as file content and read once more, without
    // checking the result.
    EtikettAusInhalt(EtikettDateiInhalt(format), again);
    return 0;
}
