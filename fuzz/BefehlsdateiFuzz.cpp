// Command files of the batch mode.
#include "app/AutomatischerAblauf.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const QList<TStapelBefehl> befehle = StapelBefehleLesen(text);
    if (befehle.size() > text.size() + 1)
        std::abort();
    for (const TStapelBefehl& b : befehle) {
        // A line holds no line break; key, "=" and value make up the line.
        if (b.Zeile.contains(u'\r') || b.Zeile.contains(u'\n'))
            std::abort();
        const qsizetype gleich = b.Zeile.indexOf(u'=');
        const qsizetype laenge = gleich < 0 ? b.Zeile.size() : gleich;
        if (b.Schluessel.size() != laenge || b.Schluessel.contains(u'='))
            std::abort();
        if (gleich >= 0 ? b.Wert != b.Zeile.mid(gleich + 1) : !b.Wert.isEmpty())
            std::abort();
    }
    return 0;
}
