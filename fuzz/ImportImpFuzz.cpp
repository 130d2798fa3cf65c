// Order import through an ".IMP" definition. The input is the definition,
// a line "#DATEN#" and the data file it names; only names inside the
// import folder are followed.
#include "fuzz/ImportFuzzSupport.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray daten = fuzz::bytes(data, size);
    const qsizetype trenner = daten.indexOf("#DATEN#");
    const QByteArray definition = trenner < 0 ? daten : daten.left(trenner);
    if (definition.contains('/') || definition.contains('\\') || definition.contains('*'))
        return 0;
    const QByteArray inhalt = trenner < 0 ? QByteArray() : daten.mid(trenner + 7);
    TImportUmgebung u = fuzz::importUmgebung();
    u.ImportOrdner = QFileInfo(fuzz::tempFile(inhalt, QStringLiteral(".CSV"))).path();
    // The definition names its data file, relative to the import folder.
    for (const QString& name : {QStringLiteral("daten.csv"), QStringLiteral("daten.txt")}) {
        QFile f(QDir(u.ImportOrdner).filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(inhalt);
    }
    fuzz::zeilenendenGleich(definition, QStringLiteral(".IMP"),
                            [&](const QString& datei) { return IMPImportieren(datei, u); });
    return 0;
}
