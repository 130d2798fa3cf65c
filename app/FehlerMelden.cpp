/*
 * Sends an error text to the batch log, prefixed "FEHLER: ", in batch runs, and otherwise shows it
 * to the user.
 */
#include "app/FehlerMelden.h"

#include "app/Globals.h"
#include "app/StammdatenEinstellungen.h"
#include "platform/Interaction.h"

void FehlerMelden(const QString& Text)
{
    if (Globals().Stapelbetrieb)
        StammdatenEinstellungen().BatchLog(QStringLiteral("FEHLER: ") + Text);
    else
        platform::ShowMessage(Text);
}
