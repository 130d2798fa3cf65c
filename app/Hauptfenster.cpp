#include "app/Hauptfenster.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ZDataset.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "platform/Interaction.h"

#include <QRegularExpression>

QList<THilfeEintrag> OnlineHilfeEintraege(const QString& text)
{
    QList<THilfeEintrag> eintraege;
    const QStringList zeilen = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& zeile : zeilen) {
        const qsizetype gleich = zeile.indexOf(u'=');
        THilfeEintrag e;
        e.Caption = (gleich < 0 ? zeile : zeile.left(gleich)).trimmed();
        if (gleich >= 0)
            e.Ziel = zeile.mid(gleich + 1).trimmed();
        if (!e.Caption.isEmpty())
            eintraege.append(e);
    }
    return eintraege;
}

void AuftragGeaendert(TAuftragDokument& auftrag, const TAenderungsHooks& hooks)
{
    Globals().Geaendert = true;
    if (hooks.TimerNeustarten)
        hooks.TimerNeustarten();
    if (auftrag.BestandGebucht) {
        if (hooks.BestandZurueckbuchen)
            hooks.BestandZurueckbuchen();
        else
            NochNichtVorhanden(QStringLiteral("Das Zur\u00FCckbuchen des Bestands"));
    }
    auftrag.ErgebnisLoeschen();
    // Taken after the plans are gone: a snapshot with the new rows and the
    // old plans would bring back plans that no longer fit.
    auftrag.Undo().Snapshot();
}

void KundenListeFuellen(QStringList& items, const QString& text)
{
    items.clear();
    const TZConnection* verbindung = LookupConnection();
    if (!verbindung || !verbindung->Connected())
        return;
    try {
        DBSelectValues(QStringLiteral("Adressen"), QStringLiteral("Suchwort"), text, &items, LookupBeginntMit,
                       KundenListeMax);
    } catch (const std::exception&) {
        // The box offers nothing then; typing goes on.
        items.clear();
    }
}

void NochNichtVorhanden(const QString& was)
{
    platform::MessageDlg(was + QStringLiteral(" ist in dieser Version noch nicht vorhanden."),
                         platform::MsgType::Information, {platform::mrOk});
}
