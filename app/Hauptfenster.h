#pragma once

#include "Allgemeines/UNDO.h"
#include "app/AuftragOptionen.h"
#include "app/Optimierungstypen.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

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

// What the edit notification needs of the window and of the posting.
struct TAenderungsHooks {
    // Reverses a stock posting (asks first); true when reversed.
    // vorDemSpeichern runs once the stock is back, before the order is saved.
    using TZurueckbuchen = std::function<bool(const std::function<void()>& vorDemSpeichern)>;
    explicit TAenderungsHooks(TZurueckbuchen zurueckbuchen) : BestandZurueckbuchen(std::move(zurueckbuchen)) {}

    TZurueckbuchen BestandZurueckbuchen;
    std::function<void()> TimerNeustarten;       // restart the one-second snapshot timer
    // Takes the edit back once it is complete (the window does it after
    // the running grid command); without it the document does it at once.
    std::function<void()> AenderungZuruecknehmen;
};

// A posted order changes only after its posting is reversed: offers the
// reversal (zurueckbuchen); false, with a message, while the order stays
// posted. Under "Ohne Lagerbestand" nothing can be reversed: says so and
// what to do.
bool BuchungAufheben(TAuftragDokument& auftrag, const std::function<bool()>& zurueckbuchen);

// The edit notification of the order grid: marks the order modified,
// restarts the timer, offers to reverse a stock posting, drops the cutting
// plans and takes an undo snapshot. An edit of a posted order whose
// posting is not reversed is taken back, with a message: the plans stay
// the ones the stock was posted by. A reversal saves the edited rows
// without the plans: they belong to the rows before the edit.
void AuftragGeaendert(TAuftragDokument& auftrag, const TAenderungsHooks& hooks);

// Up to 30 customer short names of table "Adressen" that begin with text.
void KundenListeFuellen(QStringList& items, const QString& text);
inline constexpr int KundenListeMax = 30;

// What a command may change of the current order: the rows in display
// order, customer, remark, flags, options, caption, the cutting plans, the
// undo history and the order's file globals. A failed command puts them back from here.
// A posting or reversal committed meanwhile stays: the posted flag and the
// plans are then put back as it left them.
class TAuftragsStand {
public:
    explicit TAuftragsStand(TAuftragDokument& auftrag);
    ~TAuftragsStand();
    TAuftragsStand(const TAuftragsStand&) = delete;
    TAuftragsStand& operator=(const TAuftragsStand&) = delete;
    // Puts back what differs and shows it; true when anything but the undo
    // history was put back.
    bool Zurueckholen(TAuftragDokument& auftrag) const;

private:
    bool zeilenGleich(const TAuftragDokument& auftrag) const;

    TAuftragDokument& m_auftrag;
    quint64 m_buchung = 0;   // the document's last commit when the state was taken
    int m_zeilen = 0;
    int m_spalten = 0;
    std::vector<QVariant> m_zellen;   // row by row, in display order
    std::vector<int> m_hoehen;
    TUndo::State m_undo;
    QString m_kunde;
    QString m_hinweis;
    bool m_bestandGebucht = false;
    bool m_statusOptimiert = false;
    TOptEinstellungen m_opt;
    QString m_titel;
    QString m_auftragsDatei;
    bool m_geaendert = false;
    QString m_importDatei;
    QString m_lieferant;
    TOptimierungsErgebnisse m_plaene;
    double m_maxStangenlaenge = 0;
};

// The command boundary of the main window and the batch run: runs one
// command; what escapes it is reported through FehlerMelden (a message, in
// a batch run a "FEHLER: " log line) and the order, when one is given, is
// left as it was before the command. False when the command failed: the
// error flag of a batch run.
bool BefehlAusfuehren(TAuftragDokument* auftrag, const std::function<void()>& befehl);
