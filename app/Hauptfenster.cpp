/*
 * Main-window logic that runs without the window: it reads the help-menu text, fills the customer
 * lookup list, gates edits of an order whose stock is posted, and guards commands.
 * BefehlAusfuehren takes a TAuftragsStand of the order before the command runs. If the command
 * fails, it calls Zurueckholen and then reports the error. AuftragGeaendert goes through
 * BuchungAufheben, which calls the window's reversal hook. These functions share the order state
 * in Globals().
 */
#include "app/Hauptfenster.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ZDataset.h"
#include "app/AuftragDokument.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"


#include <algorithm>

// Only the first "=" splits a line. "Handbuch = a=b" gives Caption "Handbuch" and Ziel "a=b". A
// line "=x" has an empty caption and is dropped.
QList<THilfeEintrag> OnlineHilfeEintraege(const QString& text)
{
    QList<THilfeEintrag> eintraege;
    const QStringList zeilen = TextZeilen(text);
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

bool BuchungAufheben(TAuftragDokument& auftrag, const std::function<bool()>& zurueckbuchen)
{
    if (!auftrag.BestandGebucht)
        return true;
    // A true result means the "Ohne Lagerbestand" case was reported, so no reversal is offered.
    if (GebuchtOhneLagerbestandMelden(auftrag))
        return false;
    // The reversal's return value is not used; the posted flag read afterwards decides the result.
    zurueckbuchen();
    if (!auftrag.BestandGebucht)
        return true;
    platform::MessageDlg(QStringLiteral("Der Bestand dieses Auftrags ist gebucht. Der Auftrag bleibt, wie er "
                                        "war: ändern lässt er sich erst, wenn der Bestand "
                                        "zurückgebucht ist."),
                         platform::MsgType::Information, {platform::mrOk});
    return false;
}

void AuftragGeaendert(TAuftragDokument& auftrag, const TAenderungsHooks& hooks)
{
    // The reversal receives a callback that drops the plans before the save. The saved order then
    // holds the edited rows without the plans of the old rows.
    const auto zurueckbuchen = [&] { return hooks.BestandZurueckbuchen([&] { auftrag.ErgebnisLoeschen(); }); };
    // While the order stays posted, only the edit is taken back. The modified flag, timer and
    // snapshot stay untouched.
    if (!BuchungAufheben(auftrag, zurueckbuchen)) {
        if (hooks.AenderungZuruecknehmen)
            hooks.AenderungZuruecknehmen();
        else
            auftrag.AenderungZuruecknehmen();
        return;
    }
    Globals().Geaendert = true;
    if (hooks.TimerNeustarten)
        hooks.TimerNeustarten();
    auftrag.ErgebnisLoeschen();
    // Taken after the plans are gone: a snapshot with the new rows and the
    // old plans would bring back plans that no longer fit.
    auftrag.Undo().Snapshot();
}

void KundenListeFuellen(QStringList& items, const QString& text)
{
    items.clear();
    const TZConnection* verbindung = LookupConnection();
    // With no connection, or one that is not open, the list stays empty without an error.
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

// The commit number taken here tells Zurueckholen whether a posting or reversal was committed
// during the command. Observation stays on until the destructor.
TAuftragsStand::TAuftragsStand(TAuftragDokument& auftrag)
    : m_auftrag(auftrag), m_buchung(auftrag.LetzteBuchung().Nummer)
{
    auftrag.BuchungBeobachten(true);
    const TMyGridModel& grid = auftrag.Grid();
    m_zeilen = grid.Rows();
    m_spalten = grid.Cols();
    m_zellen.reserve(size_t(m_zeilen) * size_t(m_spalten));
    m_hoehen.reserve(size_t(m_zeilen));
    // Cells are stored in display order, row after row. With 3 rows and 5 columns that is 15
    // values, and display row d, column c sits at index (d-1)*5+(c-1).
    for (int display = 1; display <= m_zeilen; ++display) {
        const int row = grid.DataRowOf(display);
        for (int c = 1; c <= m_spalten; ++c)
            m_zellen.push_back(grid.CellValue(c, row));
        m_hoehen.push_back(grid.RowHeight(row));
    }
    m_undo = auftrag.Undo().SavedState();
    m_kunde = auftrag.Kunde;
    m_hinweis = auftrag.Hinweis;
    m_bestandGebucht = auftrag.BestandGebucht;
    m_statusOptimiert = auftrag.StatusOptimiert;
    m_opt = auftrag.Opt;
    m_titel = auftrag.Titel;
    const TGlobals& g = Globals();
    m_auftragsDatei = g.AuftragsDatei;
    m_geaendert = g.Geaendert;
    m_importDatei = g.ImportDatei;
    m_lieferant = g.GewaehlterLieferant;
    m_plaene = g.OptimierungsErgebnisse;
    m_maxStangenlaenge = g.MaxStangenlaenge;
}

TAuftragsStand::~TAuftragsStand()
{
    m_auftrag.BuchungBeobachten(false);
}

bool TAuftragsStand::zeilenGleich(const TAuftragDokument& auftrag) const
{
    const TMyGridModel& grid = auftrag.Grid();
    // A different row or column count is a difference; the cells and heights are then not
    // compared.
    if (grid.Rows() != m_zeilen || grid.Cols() != m_spalten)
        return false;
    size_t i = 0;
    for (int display = 1; display <= m_zeilen; ++display) {
        const int row = grid.DataRowOf(display);
        for (int c = 1; c <= m_spalten; ++c)
            if (grid.CellValue(c, row) != m_zellen[i++])
                return false;
        if (grid.RowHeight(row) != m_hoehen[size_t(display - 1)])
            return false;
    }
    return true;
}

bool TAuftragsStand::Zurueckholen(TAuftragDokument& auftrag) const
{
    // The undo history is always restored first. It does not count towards the result.
    auftrag.Undo().RestoreState(m_undo);
    bool geaendert = false;
    if (!zeilenGleich(auftrag)) {
        // The columns are the grid's set-up, never changed by a command.
        TMyGridModel& grid = auftrag.Grid();
        // The stride stays m_spalten. With 5 stored columns and 4 in the grid, row 2 reads indices
        // 5 to 8 and skips index 9.
        const int spalten = std::min(m_spalten, grid.Cols());
        // The grid is rebuilt from empty, and the recorded display order becomes data rows 1 to n.
        grid.SetRows(0);
        grid.SetRows(m_zeilen);
        for (int row = 1; row <= m_zeilen; ++row) {
            const size_t anfang = size_t(row - 1) * size_t(m_spalten);
            for (int c = 1; c <= spalten; ++c)
                grid.SetCellValue(c, row, m_zellen[anfang + size_t(c - 1)]);
            grid.SetRowHeight(row, m_hoehen[size_t(row - 1)]);
        }
        geaendert = true;
    }
    TGlobals& g = Globals();
    // The stock in the database changed in the command: the posted flag
    // and the plans follow it, whatever failed afterwards.
    const TBuchungsStand& buchung = auftrag.LetzteBuchung();
    // Example: the state was taken at commit 7 and the command posted as commit 8 before failing.
    // The posted flag and plans then come from commit 8, and "optimized" means its plans are not
    // empty.
    const bool festgeschrieben = buchung.Nummer != m_buchung;
    const TOptimierungsErgebnisse& plaene = festgeschrieben ? buchung.Plaene : m_plaene;
    const bool gebucht = festgeschrieben ? buchung.Gebucht : m_bestandGebucht;
    const bool optimiert = festgeschrieben ? !plaene.empty() : m_statusOptimiert;
    const bool planeGleich = g.OptimierungsErgebnisse == plaene;
    geaendert = geaendert || !planeGleich || auftrag.Kunde != m_kunde || auftrag.Hinweis != m_hinweis
        || auftrag.BestandGebucht != gebucht || auftrag.StatusOptimiert != optimiert
        || !(auftrag.Opt == m_opt) || auftrag.Titel != m_titel || g.AuftragsDatei != m_auftragsDatei
        || g.Geaendert != m_geaendert || g.ImportDatei != m_importDatei || g.GewaehlterLieferant != m_lieferant
        || g.MaxStangenlaenge != m_maxStangenlaenge;
    // When nothing differs, nothing is assigned and no callback runs.
    if (!geaendert)
        return false;
    // The document's result is dropped only when the plans to restore are empty and differ from
    // the current ones.
    if (!planeGleich && plaene.empty())
        auftrag.ErgebnisLoeschen();
    g.OptimierungsErgebnisse = plaene;
    g.MaxStangenlaenge = m_maxStangenlaenge;
    g.AuftragsDatei = m_auftragsDatei;
    g.Geaendert = m_geaendert;
    g.ImportDatei = m_importDatei;
    g.GewaehlterLieferant = m_lieferant;
    auftrag.Kunde = m_kunde;
    auftrag.Hinweis = m_hinweis;
    auftrag.BestandGebucht = gebucht;
    auftrag.StatusOptimiert = optimiert;
    auftrag.Opt = m_opt;
    auftrag.Titel = m_titel;
    // The callbacks are optional. They refresh the caption, totals and display after the values
    // are back.
    if (auftrag.OnTitel)
        auftrag.OnTitel(m_titel);
    if (auftrag.OnGesamtBerechnen)
        auftrag.OnGesamtBerechnen();
    if (auftrag.OnAnzeigen)
        auftrag.OnAnzeigen();
    return true;
}

bool BefehlAusfuehren(TAuftragDokument* auftrag, const std::function<void()>& befehl)
{
    // Without an order, a failure is only reported. The state lives until runGuarded returns, so
    // the posting observation covers the whole command.
    const std::unique_ptr<TAuftragsStand> stand = auftrag ? std::make_unique<TAuftragsStand>(*auftrag) : nullptr;
    return platform::runGuarded(befehl, [&](const QString& text) {
        if (stand) {
            // Putting back must not throw out of the boundary either.
            try {
                // A failure while putting back is swallowed, so the command's own error text is
                // still reported.
                stand->Zurueckholen(*auftrag);
            } catch (...) {
            }
        }
        FehlerMelden(text);
    });
}
