// RTF label texts: reading, writing back and laying out.
#include "fuzz/FuzzSupport.h"
#include "report/rtf/RichEdit98.h"
#include "report/rtf/Rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RtfLeseErgebnis gelesen = RtfLesen(fuzz::bytes(data, size));
    const QByteArray geschrieben = RtfSchreiben(gelesen.Dokument);
    // The written document must read back with the same plain text, else the process traps.
    const RtfLeseErgebnis wieder = RtfLesen(geschrieben);
    if (!wieder.Ok() || wieder.Dokument.Text() != gelesen.Dokument.Text())
        __builtin_trap();
    TRichEdit98 text;
    // Odd input sizes are laid out at width 120 and even ones at width 0, so both cases are
    // reached.
    text.SetWidth(size % 2 ? 120 : 0);
    text.SetDokument(gelesen.Dokument);
    // Every seventh character position, from 0 up to the text length, is located.
    for (int i = 0; i <= text.TextLength(); i += 7)
        (void)text.PosFromChar(i);
    text.TrimTrailingBlanks();
    // A negative height is reported through a nonzero return.
    return text.TextHeight() < 0 ? 1 : 0;
}
