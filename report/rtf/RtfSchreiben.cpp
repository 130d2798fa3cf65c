/*
 * Writes the Rtf model as RTF bytes. RtfSchreiben runs one Schreiber. Its schreiben first collects
 * every font and colour used into tables whose positions become the \f, \cf and \highlight
 * indices. It then writes each paragraph through absatz and each run through lauf. format keeps
 * the last written character format in m_aktuell and writes only the control words that differ, so
 * its state carries across runs and paragraphs. Text goes through zeichenMaskieren, which
 * RtfMaskieren also uses for single values.
 */
#include "report/rtf/Rtf.h"

#include "platform/Win1252.h"

#include <QStringList>

namespace {

// Writes a control word with its number, so ("fs", 24) gives "\fs24"; no delimiter follows.
void zahl(QByteArray& out, const char* wort, int n)
{
    out += '\\';
    out += wort;
    out += QByteArray::number(n);
}

void zeichenMaskieren(QByteArray& out, char16_t ch, bool tabelle)
{
    switch (ch) {
    case u'\\': out += "\\\\"; return;
    case u'{': out += "\\{"; return;
    case u'}': out += "\\}"; return;
    // A tab in a table paragraph ends the cell; elsewhere it is a tab.
    case u'\t': out += tabelle ? "\\cell " : "\\tab "; return;
    case RtfZeilenumbruch: out += "\\line "; return;
    case u'\n': out += "\\line "; return;
    // A CR is dropped, so CR LF gives a single \line.
    case u'\r': return;
    case u'\u00A0': out += "\\~"; return;
    default: break;
    }
    if (ch >= 0x20 && ch < 0x80) {
        out += char(ch);
        return;
    }
    // A character with a Windows-1252 byte is written as \' and that byte in hex. A '?' from the
    // conversion counts as no mapping.
    const char byte = platform::unicodeToWin1252(ch);
    if (ch >= 0x80 && (byte != '?' || ch == u'?')) {
        static const char hex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(byte);
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
        return;
    }
    // Other control characters are dropped.
    if (ch < 0x20)
        return;
    // Wrapped in a group so that a surrounding \ucN does not eat the text.
    out += "{\\uc1\\u";
    out += QByteArray::number(ch > 32767 ? int(ch) - 65536 : int(ch));
    out += "?}";
}

// A placeholder "<NAME>": no blank, no line end, no second "<" inside.
bool platzhalterEnde(const QString& text, qsizetype anfang, qsizetype& ende)
{
    // Scans at most 64 characters past the "<" and needs at least one character inside. "<>" is no
    // placeholder, while "<Name>" found at 0 gives ende 5.
    for (qsizetype i = anfang + 1; i < text.size() && i - anfang <= 64; ++i) {
        const QChar c = text[i];
        if (c == u'>') {
            ende = i;
            return i > anfang + 1;
        }
        if (c == u'<' || c.isSpace() || c.unicode() < 0x20 || c == QChar(RtfObjektZeichen))
            return false;
    }
    return false;
}

// Runs of a paragraph with every placeholder in the format of its "<".
std::vector<RtfLauf> platzhalterZusammenhalten(const std::vector<RtfLauf>& laeufe)
{
    // formatVon maps each character of the joined text to the index of the run it came from.
    QString text;
    std::vector<int> formatVon;
    for (size_t i = 0; i < laeufe.size(); ++i) {
        text += laeufe[i].Text;
        formatVon.insert(formatVon.end(), laeufe[i].Text.size(), int(i));
    }
    bool geaendert = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype ende = 0;
        // The characters of a placeholder, up to and including the ">", take the run of its "<".
        // The scan then resumes after the ">".
        if (text[i] == u'<' && platzhalterEnde(text, i, ende)) {
            for (qsizetype k = i + 1; k <= ende; ++k)
                if (formatVon[k] != formatVon[i] && laeufe[formatVon[k]].Bild.empty()) {
                    formatVon[k] = formatVon[i];
                    geaendert = true;
                }
            i = ende;
        }
    }
    // Without a change, the runs come back as they are.
    if (!geaendert)
        return laeufe;
    std::vector<RtfLauf> neu;
    // Rebuilds the runs one character at a time, starting a new run whenever the format changes or
    // a picture intervenes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const RtfLauf& quelle = laeufe[formatVon[i]];
        if (!quelle.Bild.empty()) {
            neu.push_back(quelle);
            continue;
        }
        if (neu.empty() || !neu.back().Bild.empty() || !(neu.back().Format == quelle.Format))
            neu.push_back(RtfLauf{QString(), quelle.Format, {}});
        neu.back().Text += text[i];
    }
    return neu;
}

class Schreiber {
public:
    QByteArray schreiben(const RtfDokument& d)
    {
        // Font 0 is Arial, the \deff0 default, and colour 0 is an invalid colour standing for the
        // automatic entry. This keeps list positions equal to RTF indices.
        m_schriften.append(QStringLiteral("Arial"));
        m_farben.append(QColor());
        for (const RtfAbsatz& a : d.Absaetze)
            for (const RtfLauf& l : a.Laeufe) {
                if (!m_schriften.contains(l.Format.Schrift))
                    m_schriften.append(l.Format.Schrift);
                for (const QColor& f : {l.Format.Farbe, l.Format.Hintergrund})
                    if (f.isValid() && !m_farben.contains(f))
                        m_farben.append(f);
            }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl";
        for (int i = 0; i < m_schriften.size(); ++i) {
            // Each entry holds the family class, \fcharset0 and the escaped name.
            out += "{\\f" + QByteArray::number(i) + familie(m_schriften[i]) + "\\fcharset0 ";
            for (const QChar c : m_schriften[i])
                zeichenMaskieren(out, c.unicode(), false);
            out += ";}";
        }
        out += "}\r\n";
        if (m_farben.size() > 1) {
            // The leading ";" is the automatic colour at index 0. The table is written only when a
            // run uses a colour.
            out += "{\\colortbl ;";
            for (int i = 1; i < m_farben.size(); ++i) {
                zahl(out, "red", m_farben[i].red());
                zahl(out, "green", m_farben[i].green());
                zahl(out, "blue", m_farben[i].blue());
                out += ';';
            }
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        for (size_t i = 0; i < d.Absaetze.size(); ++i) {
            // letzter lets absatz leave out \par after the last paragraph, so the output ends
            // without an empty trailing paragraph.
            const bool letzter = i + 1 == d.Absaetze.size();
            absatz(out, d.Absaetze[i], letzter);
        }
        out += "}\r\n";
        return out;
    }

private:
    static QByteArray familie(const QString& name)
    {
        if (name == u"Arial" || name == u"Helvetica")
            return "\\fswiss";
        if (name.startsWith(u"Times"))
            return "\\froman";
        if (name.startsWith(u"Courier"))
            return "\\fmodern";
        // Names not matched above get \fnil.
        return "\\fnil";
    }

    void absatz(QByteArray& out, const RtfAbsatz& a, bool letzter)
    {
        const RtfAbsatzformat& p = a.Format;
        if (p.Tabelle) {
            // A table paragraph first defines its row: padding as \trgaph, the indent as \trleft
            // and one \cellx per boundary. Then the paragraph starts inside the table.
            out += "\\trowd";
            zahl(out, "trgaph", p.ZellenAbstand);
            if (p.ZeilenEinzug != 0)
                zahl(out, "trleft", p.ZeilenEinzug);
            for (int g : p.Zellgrenzen)
                zahl(out, "cellx", g);
            out += "\\pard\\intbl";
        } else {
            out += "\\pard";
        }
        switch (p.Ausrichtung) {
        case RtfAusrichtung::Links: break;
        case RtfAusrichtung::Zentriert: out += "\\qc"; break;
        case RtfAusrichtung::Rechts: out += "\\qr"; break;
        case RtfAusrichtung::Blocksatz: out += "\\qj"; break;
        }
        if (p.ErstzeilenEinzug != 0) zahl(out, "fi", p.ErstzeilenEinzug);
        if (p.LinkerEinzug != 0) zahl(out, "li", p.LinkerEinzug);
        if (p.RechterEinzug != 0) zahl(out, "ri", p.RechterEinzug);
        if (p.AbstandVor != 0) zahl(out, "sb", p.AbstandVor);
        if (p.AbstandNach != 0) zahl(out, "sa", p.AbstandNach);
        // Exact spacing is written as a negative \sl. One and a half and double use 360 and 480 as
        // multiples.
        switch (p.Zeilenabstandsregel) {
        case RtfAbstandAnderthalb: out += "\\sl360\\slmult1"; break;
        case RtfAbstandDoppelt: out += "\\sl480\\slmult1"; break;
        case RtfAbstandMindestens: zahl(out, "sl", p.Zeilenabstand); out += "\\slmult0"; break;
        case RtfAbstandGenau: zahl(out, "sl", -p.Zeilenabstand); out += "\\slmult0"; break;
        case RtfAbstandZeilen: zahl(out, "sl", p.Zeilenabstand); out += "\\slmult1"; break;
        default: break;
        }
        for (int t : p.Tabstopps)
            zahl(out, "tx", t);
        // A bulleted paragraph gets a bullet text and a bullet definition; otherwise a space ends
        // the last control word.
        if (p.Aufzaehlung)
            out += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
        else
            out += ' ';
        // Placeholders are kept in one run, so all their characters are written under one format.
        for (const RtfLauf& l : platzhalterZusammenhalten(a.Laeufe))
            lauf(out, l, p.Tabelle);
        // A table row ends with its last cell and the row; other paragraphs get \par, except the
        // last.
        if (p.Tabelle)
            out += "\\cell\\row\r\n";
        else if (!letzter)
            out += "\\par\r\n";
    }

    void format(QByteArray& out, const RtfZeichenformat& f)
    {
        const RtfZeichenformat& a = m_aktuell;
        const qsizetype vorher = out.size();
        // Font and size are written on the first call whatever m_aktuell holds. The other
        // attributes are compared with the default format from the start.
        if (f.Schrift != a.Schrift || !m_formatGeschrieben)
            zahl(out, "f", int(m_schriften.indexOf(f.Schrift)));
        if (f.HalbPunkte != a.HalbPunkte || !m_formatGeschrieben)
            zahl(out, "fs", f.HalbPunkte);
        if (f.Fett != a.Fett)
            out += f.Fett ? "\\b" : "\\b0";
        if (f.Kursiv != a.Kursiv)
            out += f.Kursiv ? "\\i" : "\\i0";
        if (f.Unterstrich != a.Unterstrich) {
            switch (f.Unterstrich) {
            case 0: out += "\\ulnone"; break;
            case RtfUnterstrichWoerter: out += "\\ulw"; break;
            case RtfUnterstrichDoppelt: out += "\\uldb"; break;
            case RtfUnterstrichPunktiert: out += "\\uld"; break;
            default: out += "\\ul"; break;
            }
        }
        if (f.Durchgestrichen != a.Durchgestrichen)
            out += f.Durchgestrichen ? "\\strike" : "\\strike0";
        if (f.Farbe != a.Farbe)
            zahl(out, "cf", f.Farbe.isValid() ? int(m_farben.indexOf(f.Farbe)) : 0);
        if (f.Hintergrund != a.Hintergrund)
            zahl(out, "highlight", f.Hintergrund.isValid() ? int(m_farben.indexOf(f.Hintergrund)) : 0);
        // A space ends the last control word only when something was written; otherwise the text
        // follows directly.
        if (out.size() != vorher)
            out += ' ';
        m_aktuell = f;
        m_formatGeschrieben = true;
    }

    void lauf(QByteArray& out, const RtfLauf& l, bool tabelle)
    {
        format(out, l.Format);
        if (!l.Bild.empty()) {
            bild(out, l.Bild.front());
            return;
        }
        for (const QChar c : l.Text)
            zeichenMaskieren(out, c.unicode(), tabelle);
    }

    static void bild(QByteArray& out, const RtfBild& b)
    {
        // Writes the picture data as hex with its pixel size and its goal size in twips, 128 hex
        // digits per line.
        out += b.Art == RtfBildArt::Jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
        zahl(out, "picw", b.PixelBreite);
        zahl(out, "pich", b.PixelHoehe);
        zahl(out, "picwgoal", b.BreiteTwips);
        zahl(out, "pichgoal", b.HoeheTwips);
        out += "\r\n";
        const QByteArray hex = b.Daten.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += "\r\n";
        }
        out += '}';
    }

    QStringList m_schriften;
    QList<QColor> m_farben;
    RtfZeichenformat m_aktuell;
    bool m_formatGeschrieben = false;
};

} // namespace

QByteArray RtfSchreiben(const RtfDokument& dokument)
{
    return Schreiber().schreiben(dokument);
}

// Escapes a single value, with tabs written as \tab. CR LF and a lone CR each count as one line
// break, so "a\r\nb" gives "a\line b".
QByteArray RtfMaskieren(QStringView wert)
{
    QByteArray out;
    out.reserve(wert.size());
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const char16_t ch = wert[i].unicode();
        if (ch == u'\r' && i + 1 < wert.size() && wert[i + 1] == u'\n')
            continue;
        zeichenMaskieren(out, ch == u'\r' ? u'\n' : ch, false);
    }
    return out;
}
