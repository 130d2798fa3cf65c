// Command-line options (one per line) and database connection strings.
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZConnection.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    // Each input line becomes one command-line parameter; the known switch names are then looked
    // up as values and as switches.
    SetCmdLineParams(text.split(u'\n'));
    for (const char* name : {"/HOME", "/AUTO", "/INI", "/DB"}) {
        GetCmdLineValue(QString::fromLatin1(name));
        HasCmdLineSwitch(QString::fromLatin1(name));
    }
    // Cleared so that the parameters of this input do not reach the next input.
    SetCmdLineParams({});
    // Only EDatabaseError is caught here; it is the exception expected for bad connection text.
    try {
        VerbindungsDatenLesen(text, QStringLiteral("/nonexistent/home"));
    } catch (const EDatabaseError&) {
    }
    return 0;
}
