#pragma once

#include "app/AuftragOptionen.h"
#include "app/AuftragZeile.h"
#include "app/Optimierungstypen.h"

#include <QString>

#include <array>
#include <vector>

// The ".KVH" order text and back, without files, grids or globals. The
// order document gathers its state into a TAuftragInhalt and hands it here.

// The stored cells of one order row (columns 1 to 7) as the grid shows them.
using TAuftragZellen = std::array<QString, AuftragGespeicherteSpalten>;

struct TAuftragInhalt {
    QString Kunde;
    QString Hinweis;
    bool BestandGebucht = false;
    QString ImportDatei;
    std::vector<TAuftragZellen> Zeilen;   // in display order
    TOptimierungsErgebnisse Plaene;
    TOptEinstellungen Opt;
};

// The order text, lines ended by CR LF. Every stored text loses "|", CR and
// LF first: the format has no escaping, and such a character would shift
// cells or start lines of its own on reading. "¶" separates the rows of the
// oversize line and is dropped from its cells only.
QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt);

// Reads an order text into inhalt: rows and plans are appended, the other
// items are set only where the text has them. The quantity of a row is
// read as an integer (tolerant, default 0, not limited to 32 bits) and given
// as its decimal text.
// A missing or unknown third letter of the options' line 3 takes
// langeTeileVorgabe. The reader never fails.
void AuftragInhaltAusText(const QString& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe);

// "" when every row holds a quantity and a length an order can hold, else
// "Zeile <n>: <reason>" of the first that does not.
QString AuftragZellenPruefen(const std::vector<TAuftragZellen>& zeilen);

// A text without the characters an order text cannot hold ("|", CR, LF);
// for every place where text enters the order.
QString AuftragTextBereinigt(const QString& text);
