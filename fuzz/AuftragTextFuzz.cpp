// Order text (".KVH").
#include "app/AuftragText.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Win1252.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray win1252 = fuzz::bytes(data, size);
    AuftragsDateiFehler(win1252);
    // A row the opening check lets through holds figures an order row can
    // hold, and the check of its line agrees with that of its cells.
    TAuftragInhalt gelesen;
    TTextVorrat vorrat;
    AuftragInhaltAusDatei(win1252, gelesen, true, [&](QStringView zeile) {
        const TAuftragZellen zellen = AuftragZellenAusZeile(zeile, vorrat);
        const QString grund = AuftragZeileFehler(zeile);
        if (grund != AuftragZellenFehler(zellen))
            std::abort();
        if (!grund.isEmpty())
            return;
        const TMengeText menge = MengeLesen(zellen[0]);
        double meter = -1;
        if (!menge.Ganz || menge.Menge < 0 || menge.Menge > MaxMenge || !LaengeLesen(zellen[1], meter).isEmpty()
            || !std::isfinite(meter) || meter < 0 || meter > MaxLaenge)
            std::abort();
    });

    // Order files are read as Windows-1252, as the order document does.
    const QString text = platform::fromWin1252(win1252);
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
