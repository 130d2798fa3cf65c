#include "report/rtf/Rtf.h"

#include "platform/Win1252.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QSize>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The destination of the current group; nested groups inherit it because '{' copies the state.
enum class Ziel {
    Text,        // characters go into the document
    Ueberspringen,
    Schriften,   // \fonttbl
    Farben,      // \colortbl
    Bild,        // \pict
    Objekt,      // \object: only its \result shows
    Aufzaehlung, // \pn: bullet settings of the paragraph
};

// Everything a group can change. It is restored when the group closes.
struct Zustand {
    Ziel ziel = Ziel::Text;
    RtfZeichenformat zeichen;
    RtfAbsatzformat absatz;
    int uc = 1;
    int schriftNummer = -1;   // \fN inside the font table
    bool tabelle = false;     // \intbl
};

// Data of the one picture being read. halbesByte holds a first hex digit until its partner
// arrives, and is -1 otherwise.
struct Bildzustand {
    bool png = false;
    bool jpeg = false;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray daten;
    int halbesByte = -1;
};

// Keeps a reference to the input, so the input must outlive the reader.
class Leser {
public:
    explicit Leser(const QByteArray& rtf) : m_rtf(rtf) {}

    RtfLeseErgebnis lesen()
    {
        RtfLeseErgebnis ergebnis;
        // The base state covers the bytes before the first '{'. It is never popped.
        m_stapel.push_back(Zustand{});
        bool wurzel = false;
        while (m_pos < m_rtf.size() && m_fehler.isEmpty()) {
            const unsigned char c = static_cast<unsigned char>(m_rtf[m_pos]);
            if (c == '{') {
                ++m_pos;
                // The stack holds the base state plus one state per open group, so a 257th nested
                // group is refused.
                if (int(m_stapel.size()) > RtfMaxTiefe) {
                    fehler(QStringLiteral("mehr als %1 Gruppen ineinander").arg(RtfMaxTiefe));
                    break;
                }
                m_stapel.push_back(m_stapel.back());
                // Fallback characters do not reach past a brace.
                m_ueberspringen = 0;
                // Marks that a group has been opened, so that a return to the base level ends the
                // read.
                wurzel = true;
            } else if (c == '}') {
                ++m_pos;
                if (m_stapel.size() <= 1) {
                    fehler(QStringLiteral("schließende Klammer ohne öffnende"));
                    break;
                }
                gruppeEnde();
                if (m_stapel.size() == 1 && wurzel) {
                    // Whatever follows the outermost group is not part of the text.
                    m_ende = true;
                    break;
                }
            } else if (c == '\\') {
                steuerung();
            } else if (c == '\r' || c == '\n' || c == 0) {
                ++m_pos;
            } else {
                ++m_pos;
                if (m_ueberspringen > 0) {
                    --m_ueberspringen;
                    continue;
                }
                if (c == '\t')
                    zeichen(u'\t');
                else if (z().ziel == Ziel::Bild)
                    hex(c);
                else
                    zeichen(platform::win1252ToUnicode(c));
            }
        }
        // Also reached when the input ends inside the outermost group. An earlier error is not
        // overwritten.
        if (m_fehler.isEmpty() && !m_ende)
            fehler(QStringLiteral("öffnende Klammer nicht geschlossen"));
        // The last paragraph has no mark of its own; after a table row there
        // is always one more.
        absatzEnde(m_inhalt ? m_absatzformat : m_letztesAbsatzformat);
        if (m_dokument.Absaetze.back().Format.Tabelle)
            m_dokument.Absaetze.emplace_back();
        ergebnis.Dokument = std::move(m_dokument);
        ergebnis.Fehler = m_fehler;
        return ergebnis;
    }

private:
    Zustand& z() { return m_stapel.back(); }

    // Only the first error is kept. Its byte number is the read position when the error was found.
    void fehler(const QString& grund)
    {
        if (m_fehler.isEmpty())
            m_fehler = QStringLiteral("Der RTF-Text ist fehlerhaft: %1 (Byte %2).").arg(grund).arg(m_pos);
    }

    // A picture is finished when the group that held \pict closes. A font entry written as its own
    // group ends here even without a ';'. A stack size of 2 means the outermost group is closing.
    void gruppeEnde()
    {
        const Zustand alt = m_stapel.back();
        if (alt.ziel == Ziel::Bild && m_bildAktiv && m_stapel.size() - 1 == m_bildTiefe)
            bildEnde();
        if (alt.ziel == Ziel::Schriften && alt.schriftNummer >= 0 && !m_schriftName.isEmpty())
            schriftEnde(alt.schriftNummer);
        if (m_stapel.size() == 2)
            m_letztesAbsatzformat = absatzformat(alt);
        m_stapel.pop_back();
        m_ueberspringen = 0;
    }

    // Example: "\fs24 " gives the word fs and the number 24, and the space after it is consumed.
    // Words stop after 32 letters. Only the first 10 digits count, though all are consumed, and
    // the value is clamped to the int range. A skipped fallback word still reaches \bin, so its
    // binary data is jumped over.
    void steuerung()
    {
        ++m_pos; // backslash
        if (m_pos >= m_rtf.size())
            return;
        const char c = m_rtf[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype anfang = m_pos;
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])) && m_pos - anfang < 32)
            ++m_pos;
        const QByteArray wort = m_rtf.mid(anfang, m_pos - anfang);
        bool hatZahl = false;
        bool negativ = false;
        long long zahl = 0;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-') {
            negativ = true;
            ++m_pos;
        }
        int ziffern = 0;
        while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos]))) {
            if (ziffern < 10)
                zahl = zahl * 10 + (m_rtf[m_pos] - '0');
            ++ziffern;
            ++m_pos;
        }
        hatZahl = ziffern > 0;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos;
        zahl = std::clamp(negativ ? -zahl : zahl, -2147483647LL, 2147483647LL);
        if (m_ueberspringen > 0 && wort != "bin") {
            --m_ueberspringen;
            return;
        }
        wortAusfuehren(wort, hatZahl, int(zahl));
    }

    // A symbol is a backslash and one non-letter. \' with two hex digits gives a Windows-1252
    // character. Bad digits consume up to two bytes and give nothing. Under fallback skipping, the
    // whole \'hh counts as one character.
    void symbol(char c)
    {
        if (c == '\'') {
            const int hoch = m_pos < m_rtf.size() ? hexWert(m_rtf[m_pos]) : -1;
            const int tief = m_pos + 1 < m_rtf.size() ? hexWert(m_rtf[m_pos + 1]) : -1;
            if (hoch < 0 || tief < 0) {
                m_pos = std::min(m_pos + 2, m_rtf.size());
                return;
            }
            m_pos += 2;
            if (m_ueberspringen > 0) {
                --m_ueberspringen;
                return;
            }
            zeichen(platform::win1252ToUnicode(static_cast<unsigned char>(hoch * 16 + tief)));
            return;
        }
        if (m_ueberspringen > 0) {
            --m_ueberspringen;
            return;
        }
        switch (c) {
        case '\\': case '{': case '}': zeichen(char16_t(c)); break;
        case '~': zeichen(u'\u00A0'); break;
        case '_': zeichen(u'-'); break;
        // \* stays in force until the next control word or symbol, which makes an unknown
        // destination skippable. The return keeps it from being cleared below.
        case '*': m_sternchen = true; return;
        case '\r': case '\n': absatzZeichen(); break;
        case '\t': zeichen(u'\t'); break;
        default: break; // \- and unknown symbols
        }
        m_sternchen = false;
    }

    static int hexWert(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // \bin is handled in every destination so that its raw bytes are never read as RTF. Inside a
    // skipped destination, every other word is ignored.
    void wortAusfuehren(const QByteArray& w, bool hatZahl, int n)
    {
        const bool stern = m_sternchen;
        m_sternchen = false;
        Zustand& s = z();
        if (w == "bin") {
            bin(hatZahl ? n : 0);
            return;
        }
        if (s.ziel == Ziel::Ueberspringen)
            return;
        // Destinations.
        if (w == "fonttbl") { s.ziel = Ziel::Schriften; return; }
        if (w == "colortbl") { s.ziel = Ziel::Farben; return; }
        // m_bildTiefe is the stack index of the group that holds \pict. A \pict outside the text,
        // such as inside an object before its \result, is skipped with its group.
        if (w == "pict") {
            if (s.ziel == Ziel::Text) {
                s.ziel = Ziel::Bild;
                m_bild = Bildzustand{};
                m_bildAktiv = true;
                m_bildTiefe = m_stapel.size() - 1;
            } else {
                s.ziel = Ziel::Ueberspringen;
            }
            return;
        }
        // Of an object group, only its \result shows; the text before it is dropped.
        if (w == "object") { if (s.ziel == Ziel::Text) s.ziel = Ziel::Objekt; return; }
        if (w == "result") { if (s.ziel == Ziel::Objekt) s.ziel = Ziel::Text; return; }
        // The content of \shppict, normally a \pict group, is read as usual.
        if (w == "shppict") return;
        if (w == "pn") { s.ziel = Ziel::Aufzaehlung; return; }
        if (w == "nonshppict" || w == "pntext" || w == "listtext" || w == "stylesheet" || w == "info" || w == "header"
            || w == "footer" || w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr"
            || w == "fldinst" || w == "listtable" || w == "listoverridetable" || w == "rsidtbl"
            || w == "filetbl" || w == "revtbl" || w == "footnote" || w == "themedata" || w == "datastore"
            || w == "latentstyles" || w == "colorschememapping" || w == "xmlnstbl" || w == "generator"
            || w == "objdata" || w == "objclass" || w == "pntxta" || w == "pntxtb" || w == "falt"
            || w == "panose" || w == "pgdsctbl" || stern) {
            s.ziel = Ziel::Ueberspringen;
            return;
        }
        switch (s.ziel) {
        case Ziel::Schriften:
            // A new \fN ends the previous entry if a name was gathered for it, so entries without
            // ';' still register.
            if (w == "f" && hatZahl) {
                if (s.schriftNummer >= 0 && !m_schriftName.isEmpty())
                    schriftEnde(s.schriftNummer);
                s.schriftNummer = n;
                m_schriftName.clear();
            }
            return;
        case Ziel::Farben:
            // Each colour component is clamped to 0..255. Any word in the colour table marks the
            // current entry as given.
            if (w == "red") m_farbe.setRed(std::clamp(n, 0, 255));
            else if (w == "green") m_farbe.setGreen(std::clamp(n, 0, 255));
            else if (w == "blue") m_farbe.setBlue(std::clamp(n, 0, 255));
            m_farbeGesetzt = true;
            return;
        case Ziel::Bild:
            if (w == "pngblip") m_bild.png = true;
            else if (w == "jpegblip") m_bild.jpeg = true;
            else if (w == "picw") m_bild.picw = n;
            else if (w == "pich") m_bild.pich = n;
            else if (w == "picwgoal") m_bild.goalw = n;
            else if (w == "pichgoal") m_bild.goalh = n;
            else if (w == "picscalex") m_bild.scalex = n;
            else if (w == "picscaley") m_bild.scaley = n;
            return;
        case Ziel::Aufzaehlung:
            // Each state except the base gets the bullet flag, so the paragraph state outside the
            // \pn group keeps it when that group closes.
            if (w == "pnlvlblt") {
                // The \pn group sets the bullets of the paragraph around it.
                for (auto& st : m_stapel)
                    if (&st != &m_stapel.front())
                        st.absatz.Aufzaehlung = true;
            }
            return;
        case Ziel::Objekt:
        case Ziel::Ueberspringen:
            return;
        case Ziel::Text:
            break;
        }
        textWort(w, hatZahl, n);
    }

    void textWort(const QByteArray& w, bool hatZahl, int n)
    {
        Zustand& s = z();
        RtfZeichenformat& c = s.zeichen;
        RtfAbsatzformat& p = s.absatz;
        // A word without a number, or with a nonzero one, turns a switch on: \b is bold and \b0 is
        // not.
        const bool an = !hatZahl || n != 0;
        // Characters.
        if (w == "par") { absatzZeichen(); return; }
        if (w == "line") { zeichen(RtfZeilenumbruch); return; }
        if (w == "tab") { zeichen(u'\t'); return; }
        if (w == "cell") { zeichen(u'\t'); return; }
        if (w == "row") { zeileEnde(); return; }
        // A negative N is a UTF-16 unit written as signed: -3 gives 65533. Then the next uc
        // characters are skipped as the fallback.
        if (w == "u" && hatZahl) {
            zeichen(char16_t(n < 0 ? n + 65536 : n));
            m_ueberspringen = s.uc;
            return;
        }
        static const QHash<QByteArray, char16_t> zeichenWoerter{
            {"bullet", u'\u2022'}, {"lquote", u'\u2018'}, {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'},
            {"rdblquote", u'\u201D'}, {"endash", u'\u2013'}, {"emdash", u'\u2014'}, {"enspace", u'\u2002'},
            {"emspace", u'\u2003'}, {"qmspace", u'\u2005'}};
        if (const auto it = zeichenWoerter.find(w); it != zeichenWoerter.end()) {
            zeichen(it.value());
            return;
        }
        if (w == "uc") { s.uc = std::clamp(n, 0, 10); return; }
        // Character format.
        if (w == "plain") {
            // \plain restores the defaults but uses the \deff font's name, or Arial when the font
            // table has none.
            const QString schrift = m_schriften.value(m_standardSchrift, QStringLiteral("Arial"));
            c = RtfZeichenformat{};
            c.Schrift = schrift;
            return;
        }
        // An unknown font number keeps the current font.
        if (w == "f") { c.Schrift = m_schriften.value(n, c.Schrift); return; }
        // Sizes of zero or less are ignored; the upper limit of 3276 half points is 1638 pt.
        if (w == "fs") { if (hatZahl && n > 0) c.HalbPunkte = std::min(n, 3276); return; }
        if (w == "b") { c.Fett = an; return; }
        if (w == "i") { c.Kursiv = an; return; }
        if (w == "ul") { c.Unterstrich = an ? RtfUnterstrichEinfach : 0; return; }
        if (w == "ulw") { c.Unterstrich = RtfUnterstrichWoerter; return; }
        if (w == "uldb") { c.Unterstrich = RtfUnterstrichDoppelt; return; }
        if (w == "uld") { c.Unterstrich = RtfUnterstrichPunktiert; return; }
        if (w == "ulnone") { c.Unterstrich = 0; return; }
        if (w == "strike") { c.Durchgestrichen = an; return; }
        if (w == "cf") { c.Farbe = farbe(n); return; }
        if (w == "cb" || w == "highlight") { c.Hintergrund = farbe(n); return; }
        if (w == "deff") { m_standardSchrift = n; return; }
        // Paragraph format.
        if (w == "pard") { p = RtfAbsatzformat{}; s.tabelle = false; m_sl = 0; m_slmult = 0; return; }
        if (w == "ql") { p.Ausrichtung = RtfAusrichtung::Links; return; }
        if (w == "qc") { p.Ausrichtung = RtfAusrichtung::Zentriert; return; }
        if (w == "qr") { p.Ausrichtung = RtfAusrichtung::Rechts; return; }
        if (w == "qj") { p.Ausrichtung = RtfAusrichtung::Blocksatz; return; }
        if (w == "li") { p.LinkerEinzug = n; return; }
        if (w == "ri") { p.RechterEinzug = n; return; }
        if (w == "fi") { p.ErstzeilenEinzug = n; return; }
        if (w == "sb") { p.AbstandVor = n; return; }
        if (w == "sa") { p.AbstandNach = n; return; }
        // \sl and \slmult come in either order, so each one recomputes the rule from both.
        if (w == "sl") { m_sl = n; zeilenabstand(p); return; }
        if (w == "slmult") { m_slmult = n; zeilenabstand(p); return; }
        // At most 64 tab stops, kept sorted as each one arrives.
        if (w == "tx" || w == "tb") {
            if (p.Tabstopps.size() < 64) {
                p.Tabstopps.append(n);
                std::sort(p.Tabstopps.begin(), p.Tabstopps.end());
            }
            return;
        }
        if (w == "intbl") { s.tabelle = true; return; }
        // One row definition serves every \intbl paragraph until the next \trowd. Cell edges are
        // capped at 64.
        if (w == "trowd") { m_zeile = Zeilendefinition{}; return; }
        if (w == "trgaph") { m_zeile.abstand = n; return; }
        if (w == "trleft") { m_zeile.links = n; return; }
        if (w == "cellx") { if (m_zeile.grenzen.size() < 64) m_zeile.grenzen.append(n); return; }
    }

    // \sl and \slmult as the control's line-spacing rule.
    void zeilenabstand(RtfAbsatzformat& p) const
    {
        // Examples: \sl0 is single. \sl360\slmult1 is one and a half lines. \sl300\slmult1 gives
        // the lines rule with 300. \sl300 alone means at least 300 twips, and \sl-240 means
        // exactly 240 twips.
        if (m_sl == 0) {
            p.Zeilenabstandsregel = RtfAbstandEinfach;
            p.Zeilenabstand = 0;
        } else if (m_slmult == 1) {
            // N/240 lines, whatever the sign.
            const int n = m_sl == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(m_sl);
            if (n == 240) p.Zeilenabstandsregel = RtfAbstandEinfach, p.Zeilenabstand = 0;
            else if (n == 360) p.Zeilenabstandsregel = RtfAbstandAnderthalb, p.Zeilenabstand = 0;
            else if (n == 480) p.Zeilenabstandsregel = RtfAbstandDoppelt, p.Zeilenabstand = 0;
            else p.Zeilenabstandsregel = RtfAbstandZeilen, p.Zeilenabstand = n;
        } else if (m_sl > 0) {
            p.Zeilenabstandsregel = RtfAbstandMindestens;
            p.Zeilenabstand = m_sl;
        } else {
            p.Zeilenabstandsregel = RtfAbstandGenau;
            p.Zeilenabstand = -m_sl;
        }
    }

    // Index 0 and indexes outside the table give the automatic colour.
    QColor farbe(int n) const { return n > 0 && n < m_farben.size() ? m_farben[n] : QColor(); }

    // Takes N raw bytes as they stand. In a picture they are appended to its data. When the bytes
    // are a fallback character, the whole block counts as one. A count past the end of the input
    // is an error and ends the read.
    void bin(int n)
    {
        if (n < 0)
            n = 0;
        if (n > m_rtf.size() - m_pos) {
            fehler(QStringLiteral("\\bin-Daten unvollständig"));
            m_pos = m_rtf.size();
            return;
        }
        if (z().ziel == Ziel::Bild && m_bildAktiv && m_ueberspringen == 0) {
            if (m_bild.daten.size() + n > RtfMaxBildBytes) {
                fehler(QStringLiteral("Bild größer als %1 MB").arg(RtfMaxBildBytes / (1024 * 1024)));
                m_pos = m_rtf.size();
                return;
            }
            m_bild.daten.append(m_rtf.mid(m_pos, n));
        }
        if (m_ueberspringen > 0)
            --m_ueberspringen;
        m_pos += n;
    }

    // Each two hex digits make one byte. Other bytes, such as spaces and line ends, are passed
    // over. A digit left without a partner when the group ends is dropped.
    void hex(unsigned char c)
    {
        if (!m_bildAktiv)
            return;
        const int wert = hexWert(char(c));
        if (wert < 0)
            return;
        if (m_bild.halbesByte < 0) {
            m_bild.halbesByte = wert;
            return;
        }
        if (m_bild.daten.size() >= RtfMaxBildBytes) {
            fehler(QStringLiteral("Bild größer als %1 MB").arg(RtfMaxBildBytes / (1024 * 1024)));
            m_pos = m_rtf.size();
            return;
        }
        m_bild.daten.append(char(m_bild.halbesByte * 16 + wert));
        m_bild.halbesByte = -1;
    }

    // Only PNG and JPEG data with content become a picture. The shown size is the goal size, or
    // pixels * 15 twips, times the scale percentage. Example: picw 100, no goal and picscalex 50
    // give 1500 * 50 / 100 = 750 twips, which is 50 pixels. The run takes the character format of
    // the group around \pict and counts as one character.
    void bildEnde()
    {
        m_bildAktiv = false;
        if ((!m_bild.png && !m_bild.jpeg) || m_bild.daten.isEmpty())
            return; // other picture kinds are not shown
        RtfBild bild;
        bild.Art = m_bild.jpeg ? RtfBildArt::Jpeg : RtfBildArt::Png;
        bild.Daten = std::move(m_bild.daten);
        // Sizes beyond any picture are cut so that the arithmetic stays sound.
        constexpr int maxPixel = 100000;
        bild.PixelBreite = std::clamp(m_bild.picw, 0, maxPixel);
        bild.PixelHoehe = std::clamp(m_bild.pich, 0, maxPixel);
        if (bild.PixelBreite == 0 || bild.PixelHoehe == 0) {
            // Without \picw and \pich the picture's own header tells its size.
            QBuffer puffer(&bild.Daten);
            puffer.open(QIODevice::ReadOnly);
            const QSize groesse = QImageReader(&puffer).size();
            if (groesse.isValid() && groesse.width() <= maxPixel && groesse.height() <= maxPixel) {
                bild.PixelBreite = groesse.width();
                bild.PixelHoehe = groesse.height();
            }
        }
        const qint64 gw = m_bild.goalw > 0 ? std::min(m_bild.goalw, maxPixel * 15) : bild.PixelBreite * 15;
        const qint64 gh = m_bild.goalh > 0 ? std::min(m_bild.goalh, maxPixel * 15) : bild.PixelHoehe * 15;
        bild.BreiteTwips = int(std::min<qint64>(gw * std::clamp(m_bild.scalex, 1, 1000) / 100, maxPixel * 15));
        bild.HoeheTwips = int(std::min<qint64>(gh * std::clamp(m_bild.scaley, 1, 1000) / 100, maxPixel * 15));
        RtfLauf lauf;
        lauf.Text = QString(QChar(RtfObjektZeichen));
        lauf.Format = m_stapel[m_bildTiefe - 1].zeichen;
        lauf.Bild.push_back(std::move(bild));
        if (!platzFuer(1))
            return;
        m_absatz.Laeufe.push_back(std::move(lauf));
        m_absatzformat = absatzformat(m_stapel[m_bildTiefe - 1]);
        m_inhalt = true;
    }

    // The first name given for a font number wins, and one trailing ';' is cut.
    void schriftEnde(int nummer)
    {
        QString name = m_schriftName.trimmed();
        if (name.endsWith(u';'))
            name.chop(1);
        if (!name.isEmpty() && !m_schriften.contains(nummer))
            m_schriften.insert(nummer, name.trimmed());
        m_schriftName.clear();
    }

    // When the limit would be passed, the read position jumps to the end, which stops the loop
    // after the error.
    bool platzFuer(qsizetype n)
    {
        if (m_zeichen + n > RtfMaxZeichen) {
            fehler(QStringLiteral("Text länger als %1 Zeichen").arg(RtfMaxZeichen));
            m_pos = m_rtf.size();
            return false;
        }
        m_zeichen += n;
        return true;
    }

    // In the font table, characters gather the name, up to 64, until ';'. In the colour table, ';'
    // closes an entry. All other destinations except the text drop characters. In the text, a new
    // run starts when the format differs or the last run is a picture.
    void zeichen(char16_t ch)
    {
        Zustand& s = z();
        switch (s.ziel) {
        case Ziel::Schriften:
            if (ch == u';') {
                if (s.schriftNummer >= 0)
                    schriftEnde(s.schriftNummer);
                s.schriftNummer = -1;
            } else if (m_schriftName.size() < 64) {
                m_schriftName.append(QChar(ch));
            }
            return;
        case Ziel::Farben:
            if (ch == u';') {
                if (m_farben.size() < 1024)
                    m_farben.append(m_farbeGesetzt ? m_farbe : QColor());
                m_farbe = QColor(0, 0, 0);
                m_farbeGesetzt = false;
            }
            return;
        case Ziel::Text:
            break;
        default:
            return;
        }
        // Other control characters have no place in the text.
        if (ch < 0x20 && ch != u'\t' && ch != RtfZeilenumbruch)
            return;
        if (!platzFuer(1))
            return;
        if (m_absatz.Laeufe.empty() || !m_absatz.Laeufe.back().Bild.empty()
            || !(m_absatz.Laeufe.back().Format == s.zeichen))
            m_absatz.Laeufe.push_back(RtfLauf{QString(), s.zeichen, {}});
        m_absatz.Laeufe.back().Text.append(QChar(ch));
        // The paragraph format is taken from the state of the latest character, so \pard after the
        // last character does not change it.
        m_absatzformat = absatzformat(s);
        m_inhalt = true;
    }

    // Only \intbl paragraphs get the table geometry, and it comes from the current row definition.
    RtfAbsatzformat absatzformat(const Zustand& s) const
    {
        RtfAbsatzformat p = s.absatz;
        if (s.tabelle) {
            p.Tabelle = true;
            p.ZellenAbstand = m_zeile.abstand;
            p.ZeilenEinzug = m_zeile.links;
            p.Zellgrenzen = m_zeile.grenzen;
        }
        return p;
    }

    // In a table row, \par becomes a line break, because the row must stay one paragraph.
    void absatzZeichen()
    {
        Zustand& s = z();
        if (s.ziel != Ziel::Text)
            return;
        if (s.tabelle) {
            // A paragraph inside a cell stays a line of that cell.
            zeichen(RtfZeilenumbruch);
            return;
        }
        if (!platzFuer(1))
            return;
        absatzEnde(absatzformat(s));
    }

    // \row makes a table row even without \intbl. Every \cell adds a tab, so the last one is
    // dropped: three cells "a\tb\tc\t" become "a\tb\tc".
    void zeileEnde()
    {
        Zustand& s = z();
        if (s.ziel != Ziel::Text)
            return;
        RtfAbsatzformat p = absatzformat(s);
        p.Tabelle = true;
        p.ZellenAbstand = m_zeile.abstand;
        p.ZeilenEinzug = m_zeile.links;
        p.Zellgrenzen = m_zeile.grenzen;
        // Cells are separated by tabs: drop the one after the last cell and
        // add the empty cells the row defines.
        if (!m_absatz.Laeufe.empty() && m_absatz.Laeufe.back().Bild.empty()
            && m_absatz.Laeufe.back().Text.endsWith(u'\t')) {
            m_absatz.Laeufe.back().Text.chop(1);
            if (m_absatz.Laeufe.back().Text.isEmpty())
                m_absatz.Laeufe.pop_back();
        }
        if (!platzFuer(1))
            return;
        absatzEnde(p);
        s.tabelle = false;
    }

    // Missing cells are padded with tabs. Example: three cell edges and the text "a" with no tabs
    // get two tabs, giving "a\t\t". The padding takes the format of the current group.
    void absatzEnde(const RtfAbsatzformat& format)
    {
        if (format.Tabelle) {
            // Every cell the row defines is there, the empty ones too.
            const qsizetype tabs = m_absatz.Text().count(u'\t');
            const qsizetype fehlend = std::max<qsizetype>(0, format.Zellgrenzen.size() - 1 - tabs);
            if (fehlend > 0 && platzFuer(fehlend)) {
                const RtfZeichenformat zeichen = z().zeichen;
                if (m_absatz.Laeufe.empty() || !m_absatz.Laeufe.back().Bild.empty()
                    || !(m_absatz.Laeufe.back().Format == zeichen))
                    m_absatz.Laeufe.push_back(RtfLauf{QString(), zeichen, {}});
                m_absatz.Laeufe.back().Text.append(QString(fehlend, u'\t'));
            }
        }
        m_absatz.Format = format;
        m_dokument.Absaetze.push_back(std::move(m_absatz));
        m_absatz = RtfAbsatz{};
        m_inhalt = false;
    }

    // The row from \trowd: its cell gap, its left edge and the right edges of its cells.
    struct Zeilendefinition {
        int abstand = 0;
        int links = 0;
        QList<int> grenzen;
    };

    const QByteArray& m_rtf;
    qsizetype m_pos = 0;
    std::vector<Zustand> m_stapel;
    int m_ueberspringen = 0;
    bool m_sternchen = false;
    bool m_ende = false;
    QString m_fehler;

    // Starts with no paragraph, unlike the default document. absatzEnde() adds each one, and
    // lesen() always adds the last.
    RtfDokument m_dokument{std::vector<RtfAbsatz>{}};
    RtfAbsatz m_absatz;
    RtfAbsatzformat m_absatzformat;       // of the text of the open paragraph
    // Updated only when the outermost group closes.
    RtfAbsatzformat m_letztesAbsatzformat; // at the end of the outermost group
    bool m_inhalt = false;
    // Counts characters, paragraph ends, pictures and padding tabs against RtfMaxZeichen.
    qsizetype m_zeichen = 0;

    // Font number to face name, filled from \fonttbl.
    QHash<int, QString> m_schriften;
    int m_standardSchrift = 0;
    QString m_schriftName;
    QList<QColor> m_farben;
    QColor m_farbe{0, 0, 0};
    bool m_farbeGesetzt = false;
    int m_sl = 0;
    int m_slmult = 0;
    Zeilendefinition m_zeile;
    Bildzustand m_bild;
    bool m_bildAktiv = false;
    size_t m_bildTiefe = 0;
};

} // namespace

QString RtfAbsatz::Text() const
{
    QString text;
    for (const RtfLauf& lauf : Laeufe)
        text += lauf.Text;
    return text;
}

// n paragraphs give n - 1 '\r' separators; character positions count in this text.
QString RtfDokument::Text() const
{
    QString text;
    for (size_t i = 0; i < Absaetze.size(); ++i) {
        if (i > 0)
            text += u'\r';
        text += Absaetze[i].Text();
    }
    return text;
}

// CRLF and a lone CR both become LF first, so "a\r\nb" and "a\rb" each give two paragraphs. Each
// line becomes a paragraph with one run, or none when the line is empty. A trailing line end
// therefore gives an empty last paragraph. Control characters other than tab and the line break
// are removed.
RtfDokument RtfAusText(const QString& text, const RtfZeichenformat& format)
{
    RtfDokument dokument;
    dokument.Absaetze.clear();
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList zeilen = normal.split(u'\n');
    for (QString zeile : zeilen) {
        zeile.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != QChar(RtfZeilenumbruch); });
        RtfAbsatz absatz;
        if (!zeile.isEmpty())
            absatz.Laeufe.push_back(RtfLauf{zeile, format, {}});
        dokument.Absaetze.push_back(std::move(absatz));
    }
    return dokument;
}

// Leading blanks and line ends are skipped before the check for "{\rtf". Plain text is limited by
// its byte count, as Windows-1252 has one byte per character.
RtfLeseErgebnis RtfLesen(const QByteArray& rtf)
{
    qsizetype anfang = 0;
    while (anfang < rtf.size() && (rtf[anfang] == ' ' || rtf[anfang] == '\r' || rtf[anfang] == '\n'
                                   || rtf[anfang] == '\t'))
        ++anfang;
    if (!rtf.mid(anfang, 5).startsWith("{\\rtf")) {
        RtfLeseErgebnis ergebnis;
        if (rtf.size() > RtfMaxZeichen) {
            ergebnis.Fehler = QStringLiteral("Der Text ist länger als %1 Zeichen.").arg(RtfMaxZeichen);
            return ergebnis;
        }
        ergebnis.Dokument = RtfAusText(platform::fromWin1252(rtf));
        return ergebnis;
    }
    return Leser(rtf).lesen();
}
