/*
 * Names the required document hooks that are not set, and builds the German error text that lists
 * them.
 */
#include "app/StapelHooks.h"

#include "app/Anbindung.h"

QStringList FehlendeStapelHooks(const TStapelHooks& hooks)
{
    // An empty std::function converts to false, so each pair marks whether that document hook is
    // set.
    return FehlendeAnbindungen({
        {bool(hooks.PdfStatistik), "PdfStatistik"},
        {bool(hooks.PdfSchnittplan), "PdfSchnittplan"},
        {bool(hooks.PdfSchnittliste), "PdfSchnittliste"},
        {bool(hooks.PdfMengenliste), "PdfMengenliste"},
    });
}

QString StapelNichtAngebundenText(const QStringList& fehlend)
{
    // For example, {"PdfStatistik", "PdfMengenliste"} ends the text with "sind PdfStatistik,
    // PdfMengenliste."
    return QStringLiteral("Der automatische Ablauf kann nicht starten: nicht angebunden sind %1.")
        .arg(fehlend.join(QStringLiteral(", ")));
}
