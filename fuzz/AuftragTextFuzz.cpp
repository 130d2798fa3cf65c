// Order text (".KVH").
#include "app/AuftragText.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Win1252.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Order files are read as Windows-1252, as the order document does.
    const QString text = platform::fromWin1252(fuzz::bytes(data, size));
    for (const bool langeTeile : {false, true}) {
        TAuftragInhalt inhalt;
        AuftragInhaltAusText(text, inhalt, langeTeile);
        // What was read is written so that it reads back the same.
        const QString geschrieben = AuftragInhaltAlsText(inhalt);
        TAuftragInhalt wieder;
        AuftragInhaltAusText(geschrieben, wieder, langeTeile);
        if (AuftragInhaltAlsText(wieder) != geschrieben)
            std::abort();
    }
    return 0;
}
