/*
 * Flattens an RTF document into one list of UTF-16 characters, each tagged with its format,
 * paragraph and image, and lays that list out into lines, measuring with the standard-font metric
 * tables or with the Unicode font widths. The layout is built lazily by layout() and cached in
 * m_layout. Every method here that changes the document, the width or the wrapping resets the
 * cache, so the next query rebuilds it. The queries read per-character arrays that hold one extra
 * entry for the position after the last character. Twips are turned into pixels by dividing by
 * kTwipsProPixel.
 */
#include "report/rtf/RichEdit98.h"

#include "platform/Win1252.h"
#include "report/pdf/PdfFontMetrics.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <algorithm>
#include <cmath>

namespace {

// Default tab spacing of 720 twips; a tab with no later tab stop goes to the next multiple of it.
constexpr double kStandardTab = 720.0 / kTwipsProPixel;
// Line height of a font relative to its size (ascent plus descent).
constexpr double kZeilenfaktor = 1.15;

// For example, 24 half points (12 pt) gives 16 pixels.
double pixelGroesse(const RtfZeichenformat& f)
{
    return f.HalbPunkte * 2.0 / 3.0; // half points at 96 dpi
}

// The tables are indexed from character 32. Arial italic uses the upright Helvetica tables, and
// Script ignores bold. nullptr makes every character measure 600 thousandths.
const std::uint16_t* metrik(const RtfZeichenformat& f)
{
    switch (RichEditSchriftfamilie(f.Schrift)) {
    case 1: return f.Fett ? pdfmetrics::kHelveticaBold : pdfmetrics::kHelvetica;
    case 2:
        if (f.Fett)
            return f.Kursiv ? pdfmetrics::kTimesBoldItalic : pdfmetrics::kTimesBold;
        return f.Kursiv ? pdfmetrics::kTimesItalic : pdfmetrics::kTimesRoman;
    case 3: return pdfmetrics::kScript;
    default: return nullptr; // fixed width
    }
}

// One UTF-16 unit of the flattened text. bild points at the first image of its run inside
// m_dokument, so the layout must be dropped whenever the document changes.
struct Zeichen {
    char16_t code = 0;
    int format = 0;       // index into Layout::formate
    int absatz = 0;
    const RtfBild* bild = nullptr;
};

} // namespace

// Exact, case-sensitive match; any other face gives 0, which is measured as fixed width.
int RichEditSchriftfamilie(const QString& faceName)
{
    if (faceName == u"Arial")
        return 1;
    if (faceName == u"Times New Roman")
        return 2;
    if (faceName == u"Script BT")
        return 3;
    return 0;
}

// Left edge of a table row: the row indent plus one cell spacing, in pixels, plus 3.
double RichEditZeilenanfang(const RtfAbsatzformat& format)
{
    return (format.ZeilenEinzug + format.ZellenAbstand) / kTwipsProPixel + 3;
}

// Right edge of cell zelle, with its boundary taken relative to the row indent; zelle must be
// below Zellgrenzen.size(), which the caller checks.
double RichEditZellkante(const RtfAbsatzformat& format, int zelle)
{
    return RichEditZeilenanfang(format) + (format.Zellgrenzen[zelle] - format.ZeilenEinzug) / kTwipsProPixel;
}

// Width in pixels. Characters that Win-1252 lacks at U+0100 and above take the widths of the
// Unicode font of the family: Script falls back to Sans and is never bold, and any other face
// falls back to Mono. For example, a width of 500 at 24 half points gives 500 × 16 / 1000 = 8
// pixels.
double RichEditZeichenbreite(char32_t ch, const RtfZeichenformat& format)
{
    if (ch < 32)
        return 0;
    // Characters beyond the BMP become '?', and since they are above 0x100 they always take the
    // Unicode branch.
    auto code = static_cast<unsigned char>(ch < 0x10000 ? platform::unicodeToWin1252(char16_t(ch)) : '?');
    // The object character is measured as a '?'.
    if (ch == RtfObjektZeichen) {
        code = '?';
    } else if (code == '?' && ch >= 0x100) {
        // Printed with the Unicode font of the family: measured with it.
        const int familie = RichEditSchriftfamilie(format.Schrift);
        const TPdfUnicodeFamily unicode = familie == 0   ? TPdfUnicodeFamily::Mono
                                          : familie == 2 ? TPdfUnicodeFamily::Serif
                                                         : TPdfUnicodeFamily::Sans;
        return PdfUnicodeCharWidth(unicode, format.Fett && familie != 3, ch) * pixelGroesse(format) / 1000.0;
    }
    // Win-1252 codes below 32 measure 0; this also guards the code - 32 index below.
    if (code < 32)
        return 0;
    const std::uint16_t* m = metrik(format);
    const double tausendstel = m ? m[code - 32] : 600;
    return tausendstel * pixelGroesse(format) / 1000.0;
}

// Cached layout. formate holds the formats in text order, with one entry for each change between
// neighbouring runs; Zeichen::format indexes it.
struct TRichEdit98::Layout {
    std::vector<Zeichen> zeichen;
    std::vector<RtfZeichenformat> formate;
    std::vector<QPoint> position;     // per character, one more for the end
    std::vector<int> zeile;           // line of each character, one more for the end
    std::vector<int> zeilenHoehe;     // per line
    int hoehe = 0;
};

TRichEdit98::TRichEdit98() = default;
TRichEdit98::~TRichEdit98() = default;

// Leaves m_layout empty, so the copy builds its own layout whose image pointers refer to its own
// document.
TRichEdit98::TRichEdit98(const TRichEdit98& other)
    : Left(other.Left), Top(other.Top), Visible(other.Visible), Height(other.Height),
      m_dokument(other.m_dokument), m_width(other.m_width), m_wordWrap(other.m_wordWrap)
{
}

// The layout is dropped because its image pointers refer to the old document.
TRichEdit98& TRichEdit98::operator=(const TRichEdit98& other)
{
    if (this != &other) {
        Left = other.Left;
        Top = other.Top;
        Visible = other.Visible;
        Height = other.Height;
        m_dokument = other.m_dokument;
        m_width = other.m_width;
        m_wordWrap = other.m_wordWrap;
        m_layout.reset();
    }
    return *this;
}

// Resetting only on a change keeps the cached layout when the same width is set again.
void TRichEdit98::SetWidth(int pixels)
{
    if (pixels != m_width) {
        m_width = pixels;
        m_layout.reset();
    }
}

void TRichEdit98::SetWordWrap(bool value)
{
    if (value != m_wordWrap) {
        m_wordWrap = value;
        m_layout.reset();
    }
}

QByteArray TRichEdit98::RtfText() const
{
    return RtfSchreiben(m_dokument);
}

QString TRichEdit98::SetRtfText(const QByteArray& rtf)
{
    RtfLeseErgebnis e = RtfLesen(rtf);
    SetDokument(std::move(e.Dokument));
    return e.Fehler;
}

// Keeps at least one paragraph, which ParaFormat relies on when it indexes the last one.
void TRichEdit98::SetDokument(RtfDokument dokument)
{
    if (dokument.Absaetze.empty())
        dokument.Absaetze.emplace_back();
    m_dokument = std::move(dokument);
    m_layout.reset();
}

int TRichEdit98::TextLength() const
{
    return int(layout().zeichen.size());
}

// Returns 0 out of range; the object character reads as '?'.
char16_t TRichEdit98::CharAt(int index) const
{
    const Layout& l = layout();
    if (index < 0 || index >= int(l.zeichen.size()))
        return 0;
    const char16_t c = l.zeichen[index].code;
    return c == RtfObjektZeichen ? u'?' : c;
}

// The index is clamped to [0, n], and n gives the position after the last character.
QPoint TRichEdit98::PosFromChar(int index) const
{
    const Layout& l = layout();
    return l.position[std::clamp(index, 0, int(l.zeichen.size()))];
}

int TRichEdit98::LineHeightAt(int index) const
{
    const Layout& l = layout();
    return l.zeilenHoehe[l.zeile[std::clamp(index, 0, int(l.zeichen.size()))]];
}

int TRichEdit98::TextHeight() const
{
    return layout().hoehe;
}

// An empty text gives the default format at formate[0]; other indices are clamped to the last
// character.
RtfZeichenformat TRichEdit98::CharFormat(int index) const
{
    const Layout& l = layout();
    if (l.zeichen.empty())
        return l.formate.front();
    return l.formate[l.zeichen[std::clamp(index, 0, int(l.zeichen.size()) - 1)].format];
}

// An empty text or an index at or past the end gives the last paragraph, and a negative index
// gives the paragraph of the first character.
RtfAbsatzformat TRichEdit98::ParaFormat(int index) const
{
    const Layout& l = layout();
    const int absatz = l.zeichen.empty() || index >= int(l.zeichen.size())
                           ? int(m_dokument.Absaetze.size()) - 1
                           : l.zeichen[std::max(index, 0)].absatz;
    return m_dokument.Absaetze[absatz].Format;
}

const RtfBild* TRichEdit98::ObjectAt(int index) const
{
    const Layout& l = layout();
    if (index < 0 || index >= int(l.zeichen.size()))
        return nullptr;
    return l.zeichen[index].bild;
}

// Strips trailing units up to the space from the end of the document, dropping emptied runs and
// empty trailing paragraphs, and stops at an image or at other text. It then appends an empty
// non-table paragraph with the last paragraph's format, so the text ends with '\r'.
void TRichEdit98::TrimTrailingBlanks()
{
    auto& absaetze = m_dokument.Absaetze;
    for (;;) {
        RtfAbsatz& letzter = absaetze.back();
        if (letzter.Laeufe.empty()) {
            if (absaetze.size() == 1)
                break;
            absaetze.pop_back(); // its paragraph end was a trailing control character
            continue;
        }
        RtfLauf& lauf = letzter.Laeufe.back();
        if (!lauf.Bild.empty())
            break;
        while (!lauf.Text.isEmpty() && lauf.Text.back().unicode() <= u' ')
            lauf.Text.chop(1);
        if (!lauf.Text.isEmpty())
            break;
        letzter.Laeufe.pop_back();
    }
    RtfAbsatz ende;
    ende.Format = absaetze.back().Format;
    ende.Format.Tabelle = false;
    absaetze.push_back(std::move(ende));
    m_layout.reset();
}

const TRichEdit98::Layout& TRichEdit98::layout() const
{
    if (m_layout)
        return *m_layout;
    auto l = std::make_unique<Layout>();
    // Characters in text order; every paragraph but the last ends with '\r'.
    const RtfZeichenformat standard;
    // formate[0] is the default format, so a paragraph before any run takes it for its '\r'.
    l->formate.push_back(standard);
    for (size_t a = 0; a < m_dokument.Absaetze.size(); ++a) {
        const RtfAbsatz& absatz = m_dokument.Absaetze[a];
        // A paragraph without runs gives its '\r' the last format pushed.
        int format = int(l->formate.size()) - 1;
        for (const RtfLauf& lauf : absatz.Laeufe) {
            // Only consecutive equal formats share an entry; an equal format met again later gets
            // a new one.
            if (!(l->formate.back() == lauf.Format))
                l->formate.push_back(lauf.Format);
            format = int(l->formate.size()) - 1;
            for (const QChar c : lauf.Text)
                l->zeichen.push_back(Zeichen{c.unicode(), format, int(a),
                                             lauf.Bild.empty() ? nullptr : &lauf.Bild.front()});
        }
        // The last paragraph gets no '\r', so n is the character count plus the number of
        // paragraphs minus one.
        if (a + 1 < m_dokument.Absaetze.size())
            l->zeichen.push_back(Zeichen{u'\r', format, int(a), nullptr});
    }
    const int n = int(l->zeichen.size());
    // A pair of surrogates is one character, measured at its first half.
    const auto zeichenbreite = [&](int k, const RtfZeichenformat& f) {
        const char16_t c = l->zeichen[k].code;
        if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(l->zeichen[k + 1].code))
            return RichEditZeichenbreite(QChar::surrogateToUcs4(c, l->zeichen[k + 1].code), f);
        if (QChar::isLowSurrogate(c) && k > 0 && QChar::isHighSurrogate(l->zeichen[k - 1].code))
            return 0.0;
        return RichEditZeichenbreite(c, f);
    };
    // n + 1 entries, so that the end position has a slot.
    l->position.assign(n + 1, QPoint());
    l->zeile.assign(n + 1, 0);

    // Lines, spacing and positions are cut to sizes no text reaches, so
    // that the sums stay within int.
    constexpr qint64 grenze = 1'000'000'000;
    const auto begrenzt = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    qint64 oben = 0;
    int i = 0;
    for (size_t a = 0; a < m_dokument.Absaetze.size(); ++a) {
        const RtfAbsatzformat& p = m_dokument.Absaetze[a].Format;
        int ende = i;
        // Relies on the characters being stored in paragraph order.
        while (ende < n && l->zeichen[ende].absatz == int(a))
            ++ende;
        // [i, ende) are the characters of the paragraph, its '\r' included.
        oben = std::min(oben + std::clamp<qint64>(std::lround(p.AbstandVor / kTwipsProPixel), -10000, 10000), grenze);
        // Table rows start one cell spacing past the row start, use the full width and never wrap.
        const double links = p.Tabelle ? RichEditZeilenanfang(p) + p.ZellenAbstand / kTwipsProPixel
                                       : p.LinkerEinzug / kTwipsProPixel;
        const double ersteZeile = p.Tabelle ? links : (p.LinkerEinzug + p.ErstzeilenEinzug) / kTwipsProPixel;
        const double rechts = double(m_width) - (p.Tabelle ? 0 : p.RechterEinzug / kTwipsProPixel);
        const bool umbrechen = m_wordWrap && !p.Tabelle;
        // The format of the paragraph's first character, or of the text's last character when the
        // paragraph is empty; it sets the height of a line with no characters.
        const RtfZeichenformat& absatzFormat =
            l->formate[i < n ? l->zeichen[i].format : (l->zeichen.empty() ? 0 : l->zeichen.back().format)];

        int zeilenAnfang = i;
        bool erste = true;
        int zelle = 0;
        for (;;) {
            // One line from zeilenAnfang.
            const double start = erste ? ersteZeile : links;
            double x = start;
            std::vector<double> xs;
            int k = zeilenAnfang;
            int umbruchNach = -1; // last blank that may end the line
            bool zwang = false;
            for (; k < ende; ++k) {
                const Zeichen& z = l->zeichen[k];
                const RtfZeichenformat& f = l->formate[z.format];
                // '\r' and the line break end the line: they keep their x in xs and force the
                // break.
                if (z.code == u'\r') {
                    xs.push_back(x);
                    ++k;
                    zwang = true;
                    break;
                }
                if (z.code == RtfZeilenumbruch) {
                    xs.push_back(x);
                    ++k;
                    zwang = true;
                    break;
                }
                double w = 0;
                if (z.code == u'\t') {
                    // Moves to the next cell edge plus one cell spacing. Past the last boundary
                    // kante equals x, so the tab advances by exactly one cell spacing.
                    if (p.Tabelle) {
                        ++zelle;
                        const double kante = zelle - 1 < p.Zellgrenzen.size()
                                                 ? RichEditZellkante(p, zelle - 1)
                                                 : x;
                        w = std::max(0.0, kante + p.ZellenAbstand / kTwipsProPixel - x);
                    } else {
                        // Takes the first tab stop more than half a pixel right of x; otherwise
                        // floor(x / tab) + 1 standard tabs, so at 1.5 tabs the target is 2.
                        double ziel = -1;
                        for (int t : p.Tabstopps)
                            if (t / kTwipsProPixel > x + 0.5) {
                                ziel = t / kTwipsProPixel;
                                break;
                            }
                        if (ziel < 0)
                            ziel = (std::floor(x / kStandardTab) + 1) * kStandardTab;
                        w = ziel - x;
                    }
                } else if (z.bild) {
                    w = std::lround(z.bild->BreiteTwips / kTwipsProPixel);
                } else {
                    w = zeichenbreite(k, f);
                }
                // Blanks may hang past the right edge, and the first character of a line is always
                // kept. The line is cut after the last blank when there is one; otherwise it
                // breaks before this character, which splits a long word.
                if (umbrechen && x + w > rechts && k > zeilenAnfang && z.code != u' ' && z.code != u'\t') {
                    if (umbruchNach >= zeilenAnfang) {
                        xs.resize(umbruchNach + 1 - zeilenAnfang);
                        k = umbruchNach + 1;
                    }
                    break;
                }
                xs.push_back(x);
                x += w;
                if (z.code == u' ' || z.code == u'\t')
                    umbruchNach = k;
            }
            const int zeilenEnde = zeilenAnfang + int(xs.size()); // exclusive
            // Height of the line and width without trailing blanks.
            double hoehe = 0;
            double breite = start;
            for (int j = zeilenAnfang; j < zeilenEnde; ++j) {
                const Zeichen& z = l->zeichen[j];
                const RtfZeichenformat& f = l->formate[z.format];
                // The height is the largest image height or font size × 1.15 on the line.
                hoehe = std::max(hoehe, z.bild ? z.bild->HoeheTwips / kTwipsProPixel : pixelGroesse(f) * kZeilenfaktor);
                // Spaces and line ends do not count toward the width, so trailing spaces do not
                // shift centred or right-aligned lines; tabs do count.
                if (z.code != u' ' && z.code != u'\r' && z.code != RtfZeilenumbruch)
                    breite = std::max(breite, xs[j - zeilenAnfang]
                                                  + (z.bild ? z.bild->BreiteTwips / kTwipsProPixel
                                                            : zeichenbreite(j, f)));
            }
            // Happens only for a line with no characters, such as the empty last paragraph, or
            // when every character has size 0.
            if (hoehe == 0)
                hoehe = pixelGroesse(absatzFormat) * kZeilenfaktor;
            // The tolerance stops rounding noise from adding a pixel: 18.0000000001 gives 18, but
            // 18.4 gives 19.
            double zeilenhoehe = std::ceil(std::min(hoehe, 100000.0) - 1e-9);
            switch (p.Zeilenabstandsregel) {
            case RtfAbstandAnderthalb: zeilenhoehe = std::round(zeilenhoehe * 1.5); break;
            case RtfAbstandDoppelt: zeilenhoehe *= 2; break;
            case RtfAbstandMindestens: zeilenhoehe = std::max(zeilenhoehe, std::round(p.Zeilenabstand / kTwipsProPixel)); break;
            case RtfAbstandGenau: zeilenhoehe = std::round(p.Zeilenabstand / kTwipsProPixel); break;
            case RtfAbstandZeilen:
                // A tiny multiple still moves the next line down.
                zeilenhoehe = std::max(p.Zeilenabstand > 0 ? 1.0 : 0.0, std::round(zeilenhoehe * p.Zeilenabstand / 240.0));
                break;
            default: break;
            }
            const int h = int(std::clamp(zeilenhoehe, 0.0, 100000.0));
            double verschiebung = 0;
            // The shift is measured against the right edge; table rows are never shifted.
            if (!p.Tabelle && p.Ausrichtung == RtfAusrichtung::Zentriert)
                verschiebung = std::max(0.0, (rechts - breite) / 2);
            else if (!p.Tabelle && p.Ausrichtung == RtfAusrichtung::Rechts)
                verschiebung = std::max(0.0, rechts - breite);
            const int zeilenNummer = int(l->zeilenHoehe.size());
            for (int j = zeilenAnfang; j < zeilenEnde; ++j) {
                l->position[j] = QPoint(begrenzt(std::round(xs[j - zeilenAnfang] + verschiebung)), int(oben));
                l->zeile[j] = zeilenNummer;
            }
            l->zeilenHoehe.push_back(h);
            // Only the line that reaches the end of the text sets the end position, at the x after
            // its last character.
            if (zeilenEnde == n) {
                // The end stands after the last character of the text.
                l->position[n] = QPoint(begrenzt(std::round(x + verschiebung)), int(oben));
                l->zeile[n] = zeilenNummer;
            }
            oben = std::min(oben + h, grenze);
            erste = false;
            zeilenAnfang = zeilenEnde;
            // A line break that ends the paragraph opens one more, empty line.
            const bool leereZeile = zwang && l->zeichen[zeilenEnde - 1].code == RtfZeilenumbruch;
            if (zeilenAnfang >= ende && !leereZeile)
                break;
        }
        // The space after is clamped like the space before.
        oben = std::min(oben + std::clamp<qint64>(std::lround(p.AbstandNach / kTwipsProPixel), -10000, 10000), grenze);
        i = ende;
    }
    // The total height, capped at grenze.
    l->hoehe = int(oben);
    m_layout = std::move(l);
    return *m_layout;
}
