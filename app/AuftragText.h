#pragma once

#include "app/AuftragOptionen.h"
#include "app/AuftragZeile.h"
#include "app/Optimierungstypen.h"

#include <QString>

#include <QByteArrayView>
#include <QHash>
#include <QStringView>

#include <array>
#include <cstdint>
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
// oversize line and is dropped from its cells only. A text Windows-1252
// cannot hold is marked (AuftragTextGespeichert).
QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt);
// The same with the rows taken from zeilen(i), i from 0 to anzahl - 1, in
// place of inhalt.Zeilen: a large order is written without a copy of its rows.
QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                             const std::function<TAuftragZellen(size_t i)>& zeilen);
// The same handed to teil in pieces of whole lines, each line with its
// CR LF and a piece about AuftragTextTeilZeichen characters long: a large
// order never needs its text in one string.
constexpr qsizetype AuftragTextTeilZeichen = qsizetype(1) << 16;
void AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                          const std::function<TAuftragZellen(size_t i)>& zeilen,
                          const std::function<void(QString&& teil)>& teil);

// Reads an order text into inhalt: rows and plans are appended, the other
// items are set only where the text has them. The quantity of a row that
// holds a whole number (MengeLesen) is given as its decimal text; any other
// quantity text stays as it stands.
// A missing or unknown third letter of the options' line 3 takes
// langeTeileVorgabe. The reader never fails.
void AuftragInhaltAusText(const QString& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe);
// The same with each row handed to zeile in place of inhalt.Zeilen.
void AuftragInhaltAusText(const QString& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                          const std::function<void(TAuftragZellen&& zellen)>& zeile);

// The same read from the Windows-1252 bytes of an order file, a line
// decoded at a time, with each row line of the data section handed to
// zeile as it stands (a view valid during the call): the caller cuts it
// with AuftragZellenAusZeile or checks it with AuftragZeileFehler.
class TTextVorrat;
void AuftragInhaltAusDatei(QByteArrayView win1252, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                           const std::function<void(QStringView zeile)>& zeile);
// "" when the Windows-1252 bytes can be an order file, else the reason.
// The reader examines no header, so older files open; but bytes no order
// file holds (NUL) or a text with neither the header line nor, after its
// first line, a key line ("Kunde=", ...) or a section line is no order:
// opened, it would give an empty order that a save writes over the file.
QString AuftragsDateiFehler(QByteArrayView win1252);
// The cells of a row line as the reader cuts them; equal texts are shared
// through vorrat.
TAuftragZellen AuftragZellenAusZeile(QStringView zeile, TTextVorrat& vorrat);
// The same as views into the line; missing cells are empty.
using TAuftragFelder = std::array<QStringView, AuftragGespeicherteSpalten>;
TAuftragFelder AuftragFelderAusZeile(QStringView zeile);
// The quantity the reader makes of a row's first cell, as a number; 0 for
// a text that holds no whole number.
qlonglong AuftragMengeAusFeld(QStringView feld);

// "" when the row holds a quantity, a length and a fixed price an order can
// hold (read by MengeLesen, LaengeLesen and FestpreisLesen), else the
// reason ("Menge -2 ist negativ.", "Länge „inf“ ist keine Zahl.").
QString AuftragZellenFehler(const TAuftragZellen& zellen);
// The same for a row line.
QString AuftragZeileFehler(QStringView zeile);

// A text without the characters an order text cannot hold ("|", CR, LF);
// for every place where text enters the order.
QString AuftragTextBereinigt(const QString& text);

// A text of the order (customer, remark, import file, the text cells
// material to cut and the texts of a plan) as the order file stores it: a
// text Windows-1252 cannot hold keeps its UTF-8 bytes in the registry
// store's form ("hex:c5,81,..."), which would otherwise turn its
// characters into "?". The figures are never marked.
QString AuftragTextGespeichert(const QString& text);
// The text back; a text the writer would not have marked stays as it is,
// so older files read as before.
QString AuftragTextGelesen(QStringView gespeichert);
// Whether the cell with index c (from 0) is a text cell that is marked.
constexpr bool AuftragTextZelle(size_t c)
{
    return c >= size_t(spMaterial - 1) && c <= size_t(spSchnitt - 1);
}

// A hash of a short text for the pools below: cells are short, and Qt's
// string hash costs several times more on them.
inline size_t TextStreuwert(QStringView v) noexcept
{
    std::uint64_t h = 0xCBF29CE484222325ull ^ std::uint64_t(v.size());
    for (const QChar c : v)
        h = (h ^ c.unicode()) * 0x100000001B3ull;
    return size_t(h ^ (h >> 32));
}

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
        size_t operator()(QStringView v) const noexcept { return TextStreuwert(v); }
    };
    // The keys view the strings they map to.
    std::unordered_map<QStringView, QString, Hash> m_texte;
};

// A text cell of a row line (AuftragTextZelle) as the reader makes it:
// marked texts decoded, the others shared through vorrat.
QString AuftragZelleGelesen(QStringView feld, TTextVorrat& vorrat);

// Texts made once for each distinct text and shared by the cells that show
// them, found by a view of the text; keeps at most TTextVorrat::MaxTexte.
class TTextFormatVorrat {
public:
    template <typename F>
    QString text(QStringView key, F&& formatieren)
    {
        const auto it = m_texte.find(key);
        if (it != m_texte.end())
            return it->second;
        QString t = formatieren();
        if (m_texte.size() < TTextVorrat::MaxTexte)
            m_texte.emplace(key.toString(), t);
        return t;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView v) const noexcept { return TextStreuwert(v); }
    };
    struct Gleich {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_map<QString, QString, Hash, Gleich> m_texte;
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
