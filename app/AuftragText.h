#pragma once

#include "app/AuftragOptionen.h"
#include "app/AuftragZeile.h"
#include "app/Optimierungstypen.h"

#include <QString>

#include <QHash>
#include <QStringView>

#include <array>
#include <functional>
#include <unordered_map>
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
// The same with the rows taken from zeilen(i), i from 0 to anzahl - 1, in
// place of inhalt.Zeilen: a large order is written without a copy of its rows.
QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                             const std::function<TAuftragZellen(size_t i)>& zeilen);

// Reads an order text into inhalt: rows and plans are appended, the other
// items are set only where the text has them. The quantity of a row is
// read as an integer (tolerant, default 0, not limited to 32 bits) and given
// as its decimal text.
// A missing or unknown third letter of the options' line 3 takes
// langeTeileVorgabe. The reader never fails.
void AuftragInhaltAusText(const QString& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe);
// The same with each row handed to zeile in place of inhalt.Zeilen.
void AuftragInhaltAusText(const QString& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                          const std::function<void(TAuftragZellen&& zellen)>& zeile);

// "" when the row holds a quantity and a length an order can hold, else
// the reason ("Menge -2 ist negativ.").
QString AuftragZellenFehler(const TAuftragZellen& zellen);

// A text without the characters an order text cannot hold ("|", CR, LF);
// for every place where text enters the order.
QString AuftragTextBereinigt(const QString& text);

// Equal texts as one shared string: an order repeats its materials, lengths
// and marks, and a string of its own for every cell would cost more memory
// than the file. Keeps at most MaxTexte distinct texts; further new ones
// are handed out unshared.
class TTextVorrat {
public:
    static constexpr size_t MaxTexte = 4096;
    QString teilen(QStringView text);

private:
    struct Hash {
        size_t operator()(QStringView v) const noexcept { return size_t(qHash(v)); }
    };
    // The keys view the strings they map to.
    std::unordered_map<QStringView, QString, Hash> m_texte;
};

// Texts made once for each distinct key and shared by the cells that show
// them; keeps at most TTextVorrat::MaxTexte keys.
template <typename K>
class TFormatVorrat {
public:
    template <typename F>
    QString text(const K& key, F&& formatieren)
    {
        const auto it = m_texte.constFind(key);
        if (it != m_texte.cend())
            return *it;
        QString t = formatieren();
        if (m_texte.size() < qsizetype(TTextVorrat::MaxTexte))
            m_texte.insert(key, t);
        return t;
    }

private:
    QHash<K, QString> m_texte;
};
