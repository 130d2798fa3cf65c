/*
 * Parses a form description, given as text or as a binary stream, into a tree of TFormularElement
 * for the editor. FormularLesen picks the reader by the leading bytes: "TPF0" goes to BinaerLeser,
 * "object" goes to the text reader Leser, and anything else is refused. Both readers walk
 * components recursively. They hand every property to eigenschaftSetzen, which keeps the frame,
 * caption, text, checked state and item lists, and they attach children through kindAnhaengen,
 * which drops unknown classes. Skipped items are collected in Uebersprungen, and the first error
 * stops reading and stays in Fehler with its line or byte position. Depth, list length and
 * component count are bounded, so huge or deeply nested input ends in an error instead of
 * unbounded recursion or growth.
 */
#include "app/FormularBeschreibung.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace {

// Nesting limit used by both readers, both for component recursion and for nested binary lists;
// going beyond it gives "Zu tief geschachtelt." instead of deeper recursion.
constexpr int MaxTiefe = 32;
// Limit on the entries of one list value; the binary reader also uses it to cap the properties of
// one component.
constexpr int MaxListe = 100000;
// Counted over the whole file, not per level: each reader increments m_komponenten for every
// component, the root included.
constexpr int MaxKomponenten = 10000;

// Classes whose elements are kept. kindAnhaengen compares case-insensitively, so "tlabel" matches.
// The list is a function-local static, built once on first use.
const QStringList& bekannteKlassen()
{
    static const QStringList klassen{"TLabel",       "TEdit",  "TComboBox", "TCheckBox", "TRadioButton",
                                     "TMemo",        "TShape", "TGroupBox", "TPanel",    "TButton",
                                     "TBitBtn",      "TMyGrid"};
    return klassen;
}

// The frame and the values of one element, as the readers find them.
struct TEigenschaften {
    // Filled while one component's properties are read and turned into el.Rahmen when the
    // component ends; a property that never appears stays 0.
    int Links = 0, Oben = 0, Breite = 0, Hoehe = 0;
};

// A position or size; far beyond any screen is cut off (QRect must not overflow).
int masszahl(const QString& wert)
{
    // A text that is no integer gives 0 through toLongLong. For example, " 250000 " gives 100000,
    // "-7" gives -7, and "12.5" gives 0.
    return int(std::clamp<qint64>(wert.trimmed().toLongLong(), -100000, 100000));
}

// Stores one property of an element; properties the editor does not show
// are traced.
void eigenschaftSetzen(TFormularErgebnis& e, TFormularElement& el, TEigenschaften& r, const QString& name,
                       const QString& wert, const QStringList& liste, bool wurzel)
{
    // Names compare case-insensitively, so "Caption" and "CAPTION" both go to el.Caption.
    // ClientWidth shares its slot with Width, and ClientHeight with Height; whichever comes later
    // in the file wins.
    const QString n = name.toLower();
    if (n == QLatin1String("left"))
        r.Links = masszahl(wert);
    else if (n == QLatin1String("top"))
        r.Oben = masszahl(wert);
    else if (n == QLatin1String("width") || n == QLatin1String("clientwidth"))
        r.Breite = masszahl(wert);
    else if (n == QLatin1String("height") || n == QLatin1String("clientheight"))
        r.Hoehe = masszahl(wert);
    else if (n == QLatin1String("caption"))
        el.Caption = wert;
    else if (n == QLatin1String("text"))
        el.Text = wert;
    else if (n == QLatin1String("checked"))
        el.Checked = wert.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    else if (n == QLatin1String("items.strings") || n == QLatin1String("lines.strings"))
        el.Items = liste;
    else if (!wurzel || n != QLatin1String("name")) {
        // Every other property is reported, except "Name" on the root, which stays silent. A
        // child's Name property is reported, because the element name comes from the component
        // header.
        e.Uebersprungen << QStringLiteral("Eigenschaft %1.%2 übersprungen").arg(el.Name, name);
        // Log gets the message just appended, so the trace and Uebersprungen hold the same text.
        Log(e.Uebersprungen.back());
    }
}

// A child element: kept when the editor knows its class.
void kindAnhaengen(TFormularErgebnis& e, TFormularElement& el, const TFormularElement& kind)
{
    // The child is copied with its whole subtree; an unknown class drops that subtree, known
    // children under it included.
    if (bekannteKlassen().contains(kind.Klasse, Qt::CaseInsensitive)) {
        el.Kinder << kind;
    } else {
        e.Uebersprungen << QStringLiteral("Klasse %1 (%2) übersprungen").arg(kind.Klasse, kind.Name);
        Log(e.Uebersprungen.back());
    }
}

// Reads the text form line by line. m_pos is the index of the next line; after line k (1-based)
// has been read, m_pos equals k, which is why fehler can use m_pos as the line number of a
// message.
class Leser {
public:
    explicit Leser(const QString& text) : m_zeilen(TextZeilen(text)) {}

    // The first non-empty line must be an object header. After the root's "end", any further
    // non-empty line is an error.
    bool lesen(TFormularErgebnis& e)
    {
        QString zeile;
        if (!naechste(zeile))
            return fehler(e, QStringLiteral("Die Datei ist leer."));
        if (!zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive))
            return fehler(e, QStringLiteral("\"object\" erwartet."));
        if (!objekt(e, zeile, e.Formular, 0, true))
            return false;
        while (naechste(zeile))
            if (!zeile.isEmpty())
                return fehler(e, QStringLiteral("Text nach dem Ende des Formulars."));
        return true;
    }

private:
    // Skips blank lines and returns false once the text is used up.
    bool naechste(QString& zeile)
    {
        while (m_pos < m_zeilen.size()) {
            zeile = m_zeilen.at(m_pos++).trimmed();
            if (!zeile.isEmpty())
                return true;
        }
        return false;
    }
    // Returns false so that callers can write "return fehler(...)" directly.
    bool fehler(TFormularErgebnis& e, const QString& text)
    {
        e.Fehler = QStringLiteral("Zeile %1: %2").arg(m_pos).arg(text);
        return false;
    }

    // A quoted string with '' and #nn parts, joined by "+" at the end of a
    // line or at the start of the next. In a list (listenEnde given) a ")"
    // after the string ends the list.
    bool zeichenkette(TFormularErgebnis& e, QString wert, QString& ergebnis, bool* listenEnde = nullptr)
    {
        ergebnis.clear();
        // plus records a "+" that no string part has followed yet; a second "+" in a row then
        // falls through to "Unerwartetes Zeichen".
        bool plus = false;
        for (;;) {
            // Each pass of the outer loop scans one line; i restarts at 0 when a continuation line
            // is taken.
            int i = 0;
            while (i < wert.size()) {
                const QChar c = wert.at(i);
                if (c == QLatin1Char('\'')) {
                    ++i;
                    QString teil;
                    for (;;) {
                        if (i >= wert.size())
                            return fehler(e, QStringLiteral("Zeichenkette ohne Ende."));
                        if (wert.at(i) == QLatin1Char('\'')) {
                            // Inside quotes, two quotes stand for one: 'it''s' gives it's.
                            if (i + 1 < wert.size() && wert.at(i + 1) == QLatin1Char('\'')) {
                                teil += QLatin1Char('\'');
                                i += 2;
                                continue;
                            }
                            break;
                        }
                        teil += wert.at(i++);
                    }
                    ergebnis += teil;
                    plus = false;
                    ++i;
                } else if (c == QLatin1Char('#')) {
                    // "#" followed by decimal digits gives the character with that code, e.g.
                    // 'x'#65 gives xA.
                    int j = ++i;
                    while (j < wert.size() && wert.at(j).isDigit())
                        ++j;
                    bool ok = false;
                    const int code = wert.mid(i, j - i).toInt(&ok);
                    // A "#" without digits fails toInt, and a code above 0xFFFF does not fit one
                    // UTF-16 unit; both stop reading.
                    if (!ok || code < 0 || code > 0xFFFF)
                        return fehler(e, QStringLiteral("Ungültiges Zeichen."));
                    ergebnis += QChar(char16_t(code));
                    plus = false;
                    i = j;
                } else if (c.isSpace()) {
                    ++i;
                } else if (c == QLatin1Char('+') && !plus) {
                    plus = true;
                    ++i;
                } else if (c == QLatin1Char(')') && listenEnde && !plus && wert.mid(i + 1).trimmed().isEmpty()) {
                    *listenEnde = true;
                    return true;
                } else {
                    return fehler(e, QStringLiteral("Unerwartetes Zeichen in einer Zeichenkette."));
                }
            }
            // Continued: "+" at the end of this line or the start of the next.
            if (!plus && !(m_pos < m_zeilen.size() && m_zeilen.at(m_pos).trimmed().startsWith(QLatin1Char('+'))))
                return true;
            // Reached after a trailing "+" or when the next line starts with "+". The new line is
            // scanned from its start, where a leading "+" sets plus.
            if (!naechste(wert))
                return fehler(e, QStringLiteral("Zeichenkette ohne Ende."));
        }
    }

    // A value that may run over several lines: ( ... ), < ... >, { ... }.
    bool wertLesen(TFormularErgebnis& e, const QString& anfang, QString& einfach, QStringList& liste)
    {
        // Only one of einfach and liste gets the value. "<...>" and "{...}" blocks are skipped and
        // leave both empty.
        einfach.clear();
        liste.clear();
        if (anfang.startsWith(QLatin1Char('('))) {
            // In a list, each item is a string or a bare word, and a trailing ")" ends the list.
            // Example: "( 'a'" followed by the line "'b')" gives the list a, b, because the first
            // string does not continue and the ")" after 'b' closes the list.
            QString rest = anfang.mid(1).trimmed();
            for (;;) {
                if (liste.size() >= MaxListe)
                    return fehler(e, QStringLiteral("Zu viele Einträge in einer Liste."));
                bool ende = false;
                if (rest.startsWith(QLatin1Char('\'')) || rest.startsWith(QLatin1Char('#'))) {
                    QString s;
                    if (!zeichenkette(e, rest, s, &ende))
                        return false;
                    liste << s;
                } else {
                    // A bare item such as an identifier may carry the closing ")" directly, e.g.
                    // "akTop)" adds akTop and ends the list.
                    ende = rest.endsWith(QLatin1Char(')'));
                    if (ende)
                        rest.chop(1);
                    if (!rest.trimmed().isEmpty())
                        liste << rest.trimmed();
                }
                if (ende)
                    return true;
                if (!naechste(rest))
                    return fehler(e, QStringLiteral("\")\" fehlt."));
            }
        }
        // Reads lines until one ends with the closing sign, starting with the line that opened the
        // block, so "<>" on one line ends at once; the contents are not parsed.
        const auto ueberspringen = [&](QChar zu) {
            QString rest = anfang;
            while (!rest.endsWith(zu))
                if (!naechste(rest))
                    return fehler(e, QStringLiteral("\"%1\" fehlt.").arg(zu));
            return true;
        };
        if (anfang.startsWith(QLatin1Char('<')))
            return ueberspringen(QLatin1Char('>'));
        if (anfang.startsWith(QLatin1Char('{')))
            return ueberspringen(QLatin1Char('}'));
        if (anfang.startsWith(QLatin1Char('\'')) || anfang.startsWith(QLatin1Char('#')))
            return zeichenkette(e, anfang, einfach);
        // Anything else, such as numbers, identifiers, True/False or "[...]" sets, is kept as the
        // raw text after "=".
        einfach = anfang;
        return true;
    }

    // Reads one component from its header up to its "end". "object Button1: TButton" gives Name
    // "Button1" and Klasse "TButton"; a header without a colon gives an empty name and takes the
    // whole rest as the class.
    bool objekt(TFormularErgebnis& e, const QString& kopf, TFormularElement& el, int tiefe, bool wurzel)
    {
        if (tiefe > MaxTiefe)
            return fehler(e, QStringLiteral("Zu tief geschachtelt."));
        if (++m_komponenten > MaxKomponenten)
            return fehler(e, QStringLiteral("Zu viele Steuerelemente."));
        const QString rest = kopf.mid(kopf.indexOf(QLatin1Char(' ')) + 1).trimmed();
        const int doppelpunkt = rest.indexOf(QLatin1Char(':'));
        el.Name = doppelpunkt >= 0 ? rest.left(doppelpunkt).trimmed() : QString();
        el.Klasse = (doppelpunkt >= 0 ? rest.mid(doppelpunkt + 1) : rest).trimmed();
        if (el.Klasse.isEmpty())
            return fehler(e, QStringLiteral("Klasse fehlt."));
        TEigenschaften r;
        QString zeile;
        while (naechste(zeile)) {
            // The frame is built only here, after all properties, so Left, Top, Width and Height
            // may come in any order.
            if (zeile.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
                el.Rahmen = QRect(r.Links, r.Oben, r.Breite, r.Hoehe);
                return true;
            }
            if (zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive)
                || zeile.startsWith(QLatin1String("inherited "), Qt::CaseInsensitive)
                || zeile.startsWith(QLatin1String("inline "), Qt::CaseInsensitive)) {
                // "inherited" and "inline" headers are recognised only so that they can be refused
                // with a clear message.
                if (!zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive))
                    return fehler(e, QStringLiteral("\"object\" erwartet."));
                TFormularElement kind;
                if (!objekt(e, zeile, kind, tiefe + 1, false))
                    return false;
                kindAnhaengen(e, el, kind);
                continue;
            }
            const int gleich = zeile.indexOf(QLatin1Char('='));
            // A line with no "=", or one starting with "=", is neither a property nor "end".
            if (gleich <= 0)
                return fehler(e, QStringLiteral("\"Eigenschaft = Wert\" oder \"end\" erwartet."));
            const QString name = zeile.left(gleich).trimmed();
            QString anfang = zeile.mid(gleich + 1).trimmed();
            // A long value may begin on the next line.
            if (anfang.isEmpty() && !naechste(anfang))
                return fehler(e, QStringLiteral("Wert fehlt."));
            QString wert;
            QStringList liste;
            if (!wertLesen(e, anfang, wert, liste))
                return false;
            eigenschaftSetzen(e, el, r, name, wert, liste, wurzel);
        }
        // The text ran out inside this component.
        return fehler(e, QStringLiteral("\"end\" fehlt."));
    }

    QStringList m_zeilen;
    int m_pos = 0;
    // Shared by the whole recursion and checked against MaxKomponenten.
    int m_komponenten = 0;
};


// The binary form stream: "TPF0", then the root component. A component is
// an optional flag byte (0xF0..0xFF; with child position a number follows),
// class and name as short strings, its properties up to an empty name and
// its children up to a 0 byte.
class BinaerLeser {
public:
    // m_d is a reference, so the byte array must outlive the reader; FormularLesen keeps both in
    // one scope.
    explicit BinaerLeser(const QByteArray& daten) : m_d(daten) {}

    bool lesen(TFormularErgebnis& e)
    {
        // Skips the four signature bytes that FormularLesen has already matched.
        m_pos = 4;
        if (!komponente(e, e.Formular, 0, true))
            return false;
        if (m_pos != m_d.size())
            return fehler(e, QStringLiteral("Daten nach dem Ende des Formulars."));
        return true;
    }

private:
    // Tags of stored values. Each value's number is its position in the enum and is compared with
    // the tag byte in wert.
    enum Typ : quint8 {
        vaNull = 0, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary,
        vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String,
        vaDouble
    };

    bool fehler(TFormularErgebnis& e, const QString& text)
    {
        // Only the first message is kept, so callers unwinding with their own messages cannot
        // overwrite the real cause. The position is the byte offset at the time of failure.
        if (e.Fehler.isEmpty())
            e.Fehler = QStringLiteral("Byte %1: %2").arg(m_pos).arg(text);
        return false;
    }
    bool ende(TFormularErgebnis& e) { return fehler(e, QStringLiteral("Unerwartetes Ende der Formulardatei.")); }
    bool byte(TFormularErgebnis& e, quint8& b)
    {
        if (m_pos >= m_d.size())
            return ende(e);
        b = quint8(m_d.at(m_pos++));
        return true;
    }
    bool bytes(TFormularErgebnis& e, qint64 n, QByteArray& b)
    {
        // Compares n with the remaining bytes before mid; negative lengths are rejected too.
        if (n < 0 || n > m_d.size() - m_pos)
            return ende(e);
        b = m_d.mid(m_pos, n);
        m_pos += n;
        return true;
    }
    bool ganz(TFormularErgebnis& e, int n, qint64& wert)
    {
        QByteArray b;
        if (!bytes(e, n, b))
            return false;
        quint64 u = 0;
        // Little-endian: byte 0 is the least significant. Example: n = 2 with bytes FE FF gives
        // 0xFFFE, whose top bit is set, so sign extension makes it -2.
        for (int i = n - 1; i >= 0; --i)
            u = (u << 8) | quint8(b.at(i));
        // Sign-extend from n bytes.
        if (n < 8 && (u >> (n * 8 - 1)) & 1)
            u |= ~quint64(0) << (n * 8);
        wert = qint64(u);
        return true;
    }
    bool kurz(TFormularErgebnis& e, QString& s)
    {
        // A length byte, then that many Win-1252 bytes, so at most 255 characters. A zero length
        // gives "", which ends property and set lists.
        quint8 n = 0;
        QByteArray b;
        if (!byte(e, n) || !bytes(e, n, b))
            return false;
        s = platform::fromWin1252(b);
        return true;
    }
    bool laenge(TFormularErgebnis& e, qint64& n)
    {
        // A signed 4-byte length, checked against the rest of the data before any bytes are taken.
        if (!ganz(e, 4, n))
            return false;
        if (n < 0 || n > m_d.size() - m_pos)
            return ende(e);
        return true;
    }

    // One value as text (lists into liste); tiefe bounds nested lists.
    bool wert(TFormularErgebnis& e, QString& text, QStringList& liste, int tiefe)
    {
        if (tiefe > MaxTiefe)
            return fehler(e, QStringLiteral("Zu tief geschachtelt."));
        quint8 typ = 0;
        if (!byte(e, typ))
            return false;
        qint64 n = 0;
        QByteArray b;
        switch (typ) {
        // An empty value leaves the text empty.
        case vaNull:
        case vaNil:
            return true;
        case vaList:
            for (;;) {
                // Items follow until a vaNull tag. Each item's own nested list is discarded; only
                // its text is added to liste.
                if (m_pos < m_d.size() && m_d.at(m_pos) == vaNull) {
                    ++m_pos;
                    return true;
                }
                if (liste.size() >= MaxListe)
                    return fehler(e, QStringLiteral("Zu viele Einträge in einer Liste."));
                QString t;
                QStringList innen;
                if (!wert(e, t, innen, tiefe + 1))
                    return false;
                liste << t;
            }
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            if (!ganz(e, typ == vaInt8 ? 1 : typ == vaInt16 ? 2 : typ == vaInt32 ? 4 : 8, n))
                return false;
            text = QString::number(n);
            return true;
        // Floating, currency and date values are consumed by size but not converted, so such
        // properties arrive as empty text.
        case vaExtended:
            return bytes(e, 10, b);
        case vaSingle:
            return bytes(e, 4, b);
        case vaCurrency:
        case vaDate:
        case vaDouble:
            return bytes(e, 8, b);
        case vaString:
        case vaIdent:
            return kurz(e, text);
        case vaFalse:
            text = QStringLiteral("False");
            return true;
        case vaTrue:
            text = QStringLiteral("True");
            return true;
        // Binary data is skipped after its length has been checked.
        case vaBinary:
            return laenge(e, n) && bytes(e, n, b);
        case vaLString:
            if (!laenge(e, n) || !bytes(e, n, b))
                return false;
            text = platform::fromWin1252(b);
            return true;
        case vaUTF8String:
            if (!laenge(e, n) || !bytes(e, n, b))
                return false;
            text = QString::fromUtf8(b);
            return true;
        case vaWString:
            // A count of UTF-16 units, each two bytes with the low byte first. Checking against
            // half of the rest keeps n * 2 within the data.
            if (!ganz(e, 4, n))
                return false;
            if (n < 0 || n > (m_d.size() - m_pos) / 2)
                return ende(e);
            if (!bytes(e, n * 2, b))
                return false;
            for (qint64 i = 0; i < n; ++i)
                text += QChar(char16_t(quint8(b.at(2 * i)) | quint8(b.at(2 * i + 1)) << 8));
            return true;
        case vaSet:
            // The set's names are read until an empty one and then discarded.
            for (;;) {
                QString t;
                if (!kurz(e, t))
                    return false;
                if (t.isEmpty())
                    return true;
            }
        case vaCollection:
            // Each item may start with an integer index tag, then a vaList tag, then properties up
            // to an empty name. Items are read into a throwaway element, so nothing from a
            // collection reaches the result.
            for (;;) {
                quint8 naechster = 0;
                if (!byte(e, naechster))
                    return false;
                if (naechster == vaNull)
                    return true;
                if (naechster == vaInt8 || naechster == vaInt16 || naechster == vaInt32) {
                    if (!ganz(e, naechster == vaInt8 ? 1 : naechster == vaInt16 ? 2 : 4, n) || !byte(e, naechster))
                        return false;
                }
                if (naechster != vaList)
                    return fehler(e, QStringLiteral("Ungültiger Eintrag einer Sammlung."));
                TFormularElement element;
                TEigenschaften r;
                if (!eigenschaften(e, element, r, false, tiefe + 1))
                    return false;
            }
        default:
            return fehler(e, QStringLiteral("Unbekannter Werttyp %1.").arg(typ));
        }
    }

    // Properties up to an empty name.
    bool eigenschaften(TFormularErgebnis& e, TFormularElement& el, TEigenschaften& r, bool wurzel, int tiefe)
    {
        // anzahl bounds the number of properties, so a stream that never ends its list stops with
        // an error.
        for (int anzahl = 0;; ++anzahl) {
            if (anzahl > MaxListe)
                return fehler(e, QStringLiteral("Zu viele Eigenschaften."));
            QString name;
            if (!kurz(e, name))
                return false;
            // An empty name ends the property list.
            if (name.isEmpty())
                return true;
            QString text;
            QStringList liste;
            if (!wert(e, text, liste, tiefe))
                return false;
            eigenschaftSetzen(e, el, r, name, text, liste, wurzel);
        }
    }

    // Reads one component record: an optional flag byte, class and name, properties, then children
    // up to a 0 byte.
    bool komponente(TFormularErgebnis& e, TFormularElement& el, int tiefe, bool wurzel)
    {
        if (tiefe > MaxTiefe)
            return fehler(e, QStringLiteral("Zu tief geschachtelt."));
        if (++m_komponenten > MaxKomponenten)
            return fehler(e, QStringLiteral("Zu viele Steuerelemente."));
        quint8 b = 0;
        // The byte is peeked, so a component without a flag byte starts directly with the length
        // byte of its class.
        if (m_pos < m_d.size() && (quint8(m_d.at(m_pos)) & 0xF0) == 0xF0) {
            if (!byte(e, b))
                return false;
            // Child position: a number follows.
            if (b & 0x02) {
                QString t;
                QStringList l;
                if (!wert(e, t, l, tiefe))
                    return false;
            }
        }
        if (!kurz(e, el.Klasse) || !kurz(e, el.Name))
            return false;
        if (el.Klasse.isEmpty())
            return fehler(e, QStringLiteral("Klasse fehlt."));
        TEigenschaften r;
        if (!eigenschaften(e, el, r, wurzel, tiefe))
            return false;
        el.Rahmen = QRect(r.Links, r.Oben, r.Breite, r.Hoehe);
        for (;;) {
            if (m_pos >= m_d.size())
                return ende(e);
            // A 0 byte ends the children; any other byte begins a child, which starts with a flag
            // byte or its class length.
            if (m_d.at(m_pos) == 0) {
                ++m_pos;
                return true;
            }
            TFormularElement kind;
            if (!komponente(e, kind, tiefe + 1, false))
                return false;
            kindAnhaengen(e, el, kind);
        }
    }

    const QByteArray& m_d;
    // qint64, so the bounds arithmetic in bytes cannot overflow int.
    qint64 m_pos = 0;
    int m_komponenten = 0;
};

} // namespace

TFormularErgebnis FormularLesen(const QByteArray& text)
{
    TFormularErgebnis e;
    // The size check comes first, so neither reader sees more than FormularMaxGroesse bytes.
    if (text.size() > FormularMaxGroesse) {
        e.Fehler = QStringLiteral("Die Formulardatei ist größer als %1 KB.").arg(FormularMaxGroesse / 1024);
        return e;
    }
    if (text.startsWith("TPF0")) {
        BinaerLeser leser(text);
        // e.Ok is set only by a reader; the early returns leave it at its default and fill Fehler.
        e.Ok = leser.lesen(e);
        return e;
    }
    if (!text.startsWith("object")) {
        e.Fehler = QStringLiteral("Die Datei ist keine Formularbeschreibung in Text- oder Binärform.");
        return e;
    }
    // The text form is decoded from Win-1252 before it is split into lines.
    Leser leser(platform::fromWin1252(text));
    e.Ok = leser.lesen(e);
    return e;
}

TFormularErgebnis FormularDateiLesen(const QString& datei)
{
    QFile f(datei);
    // This is read before the file is opened.
    if (f.size() > FormularMaxGroesse) {
        TFormularErgebnis e;
        e.Fehler = QStringLiteral("Die Formulardatei ist größer als %1 KB.").arg(FormularMaxGroesse / 1024);
        return e;
    }
    // A folder or FIFO is named as such; opening a FIFO would wait for a writer.
    QString grund = platform::keineDateiGrund(datei);
    // errno is reset so that dateiGrund sees the value left by this open and not an older one.
    errno = 0;
    // open is attempted only when keineDateiGrund found no reason against it.
    if (grund.isEmpty() && !f.open(QIODevice::ReadOnly))
        grund = platform::dateiGrund(f, errno);
    if (!grund.isEmpty()) {
        TFormularErgebnis e;
        e.Fehler = grund;
        return e;
    }
    // Reads one byte beyond the limit, so a file that grew after the size check still fails the
    // size check in FormularLesen.
    return FormularLesen(f.read(FormularMaxGroesse + 1));
}

// Keeps only ASCII letters, digits and "_". For example, "Länge (mm)" gives "Lngemm", and a name
// with none of these characters gives "".
QString FeldSteuerName(const QString& feldName)
{
    QString n;
    for (const QChar c : feldName)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            n += c;
    return n;
}
