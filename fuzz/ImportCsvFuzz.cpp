// Order import from a CSV file with a column mapping.
#include "app/AuftragZeile.h"
#include "fuzz/ImportFuzzSupport.h"
#include "platform/Win1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TImportUmgebung u = fuzz::importUmgebung();
    const auto import = [&u](const QString& datei) { return ExcelImportieren(datei, u.Definition, 1, false, u); };
    const QByteArray daten = fuzz::bytes(data, size);
    fuzz::zeilenendenGleich(daten, QStringLiteral(".CSV"), import);

    // The rows read, written again in the mapping's columns, read back alike.
    const TImportErgebnis e = import(fuzz::tempFile(daten, QStringLiteral(".CSV")));
    if (!e.Fehler.isEmpty() || e.Zeilen.empty())
        return 0;
    QString text;
    for (const TAuftragZellen& z : e.Zeilen)
        text += z[spMenge - 1] + u';' + z[spLaenge - 1] + u';' + z[spMaterial - 1] + u';' + z[spBemerkung - 1] + u';'
                + z[spKennung - 1] + QStringLiteral("\r\n");
    const QByteArray geschrieben = platform::toWin1252(text);
    if (platform::fromWin1252(geschrieben) != text)
        return 0;   // only what the Windows-1252 file can hold
    const TImportErgebnis wieder = import(fuzz::tempFile(geschrieben, QStringLiteral(".CSV")));
    if (!wieder.Fehler.isEmpty() || wieder.Zeilen.size() != e.Zeilen.size())
        std::abort();
    for (std::size_t i = 0; i < e.Zeilen.size(); ++i)
        for (int c : {spMenge, spLaenge, spMaterial, spBemerkung, spKennung})
            if (wieder.Zeilen[i][size_t(c - 1)] != e.Zeilen[i][size_t(c - 1)])
                std::abort();
    return 0;
}
