#include "app/StapelHooks.h"

#include <utility>

QStringList FehlendeStapelHooks(const TStapelHooks& hooks)
{
    QStringList fehlend;
    const std::pair<bool, const char*> teile[] = {
        {bool(hooks.PdfStatistik), "PdfStatistik"},
        {bool(hooks.PdfSchnittplan), "PdfSchnittplan"},
        {bool(hooks.PdfSchnittliste), "PdfSchnittliste"},
        {bool(hooks.PdfMengenliste), "PdfMengenliste"},
    };
    for (const auto& [gesetzt, name] : teile)
        if (!gesetzt)
            fehlend << QString::fromLatin1(name);
    return fehlend;
}

QString StapelNichtAngebundenText(const QStringList& fehlend)
{
    return QStringLiteral("Der automatische Ablauf kann nicht starten: nicht angebunden sind %1.")
        .arg(fehlend.join(QStringLiteral(", ")));
}
