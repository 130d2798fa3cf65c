// Bar-length choices (".LEN").
#include "Allgemeines/MyGridModel.h"
#include "app/Laengenauswahl.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Win1252.h"

namespace {

// Fixed master data of two materials with two lengths each, built on first use and returned by
// const reference.
const TLieferantenStammdaten& stammdaten()
{
    static const TLieferantenStammdaten daten = [] {
        TLieferantenStammdaten d(2);
        d[0].Material = QStringLiteral("KVH0612");
        d[0].Laengen = {{5.0, 0, QStringLiteral("A5"), true}, {13.0, 3, QStringLiteral("A13"), true}};
        d[1].Material = QStringLiteral("BSH1020");
        d[1].Laengen = {{12.0, 0, QString(), true}, {7.5, 99999, QString(), true}};
        return d;
    }();
    return daten;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file is read as Windows-1252; its first line names the supplier.
    const QString text = platform::fromWin1252(fuzz::bytes(data, size));
    // The supplier is the first line with CR removed; for example "KVH\r\nrest" gives "KVH", the
    // same as with an LF line end.
    const QString lieferant = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    // "Eiche" has no entry in the master data.
    const QStringList materialien{QStringLiteral("KVH0612"), QStringLiteral("BSH1020"), QStringLiteral("Eiche")};
    TMyGridModel grid;
    LaengenGridEinrichten(grid);
    LaengenGridFuellen(grid, stammdaten(), materialien);
    LaengenDateiAnwenden(grid, text, lieferant);
    // The grid, as changed by the file, is taken over into a copy, so the shared master data stay
    // unchanged for later inputs.
    TLieferantenStammdaten daten = stammdaten();
    LaengenUebernehmen(grid, daten);
    TMyGridModel wieder;
    LaengenGridEinrichten(wieder);
    LaengenGridFuellen(wieder, daten, materialien);
    // Round trip: the text written from the first grid is applied to a grid filled from the
    // taken-over data.
    LaengenDateiAnwenden(wieder, LaengenDateiText(grid, lieferant), lieferant);
    return 0;
}
