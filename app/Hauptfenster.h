#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TAuftragDokument;

// Logic of the main window that runs without it.

// One item of the "Online-Hilfe" sub-menu: its caption and what it opens.
struct THilfeEintrag {
    QString Caption;
    QString Ziel;
    bool operator==(const THilfeEintrag&) const = default;
};

// Items of the text of "Online-Hilfe.txt": lines "caption=target", both
// trimmed; a line without "=" has an empty target, an empty caption no item.
QList<THilfeEintrag> OnlineHilfeEintraege(const QString& text);

// What the edit notification needs of the window and of later parts.
struct TAenderungsHooks {
    std::function<void()> TimerNeustarten;       // restart the one-second snapshot timer
    std::function<void()> BestandZurueckbuchen;  // reverse a stock posting (asks first)
};

// The edit notification of the order grid: marks the order modified,
// restarts the timer, offers to reverse a stock posting, drops the cutting
// plans and takes an undo snapshot.
void AuftragGeaendert(TAuftragDokument& auftrag, const TAenderungsHooks& hooks);

// Up to 30 customer short names of table "Adressen" that begin with text.
void KundenListeFuellen(QStringList& items, const QString& text);
inline constexpr int KundenListeMax = 30;

// A command whose part is not there yet: says so and does nothing else.
void NochNichtVorhanden(const QString& was);
