/*
 * Walks the characters of a TRichEdit98 in order and reports them through two callbacks:
 * attribute() sends only the character-format values that differ from the format it last sent, and
 * setzen() turns the position and line height from the layout into X, Y and Bottom. Render() runs
 * these steps for each character. Per character it reads the paragraph format when a new line
 * starts, then the attributes, then the position, then sends the character code. The remembered
 * format (m_zeichen) is the state they share, and Zeichenformat() reads it. RangeToBitmap() paints
 * only the embedded pictures of a range onto a white image.
 */
#include "report/rtf/RichEditUtil.h"

#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Rounding of the walk: halves to even.
int gerade(double wert)
{
    // std::nearbyint follows the current floating-point rounding mode; in the default mode 2.5
    // gives 2 and 3.5 gives 4.
    return int(std::nearbyint(wert));
}

// An invalid colour is the automatic one, so the caller's fallback is sent in its place.
QColor farbe(const QColor& wert, const QColor& automatisch)
{
    return wert.isValid() ? wert : automatisch;
}

} // namespace

// Zero, negative or 96 dpi all give 1.5. Otherwise 1.5 is divided by the ratio to 96: 144 dpi
// gives 1.0 and 192 dpi gives 0.75.
double RichEditSkalierung(int pixelsPerInch)
{
    if (pixelsPerInch <= 0 || pixelsPerInch == 96)
        return 1.5;
    return 1.5 / (pixelsPerInch / 96.0);
}

// With nothing remembered, every attribute is sent. After that, only those that differ from the
// last sent format. Bold, Italic and Underline are sent as the values 1, 2 and 4. Underline is
// sent when it turns on or off, and UnderlineType when its kind changes: single to double sends
// only UnderlineType. FontSize is in points, so 24 half points is sent as 12.0.
void TRichEditUtil::attribute(const TSetAttributeProc& proc)
{
    const RtfZeichenformat f = RichEdit->CharFormat(m_index);
    const bool alle = !m_zeichen;
    const RtfZeichenformat& alt = alle ? m_leer : *m_zeichen;
    if (alle || f.Schrift != alt.Schrift)
        proc(QStringLiteral("FontName"), f.Schrift.left(32));
    if (alle || f.HalbPunkte != alt.HalbPunkte)
        proc(QStringLiteral("FontSize"), f.HalbPunkte / 2.0);
    if (alle || f.Fett != alt.Fett)
        proc(QStringLiteral("Bold"), f.Fett ? 1 : 0);
    if (alle || f.Kursiv != alt.Kursiv)
        proc(QStringLiteral("Italic"), f.Kursiv ? 2 : 0);
    if (alle || (f.Unterstrich != 0) != (alt.Unterstrich != 0))
        proc(QStringLiteral("Underline"), f.Unterstrich != 0 ? 4 : 0);
    if (alle || f.Farbe != alt.Farbe)
        proc(QStringLiteral("TextColor"), farbe(f.Farbe, Qt::black));
    if (alle || f.Hintergrund != alt.Hintergrund)
        proc(QStringLiteral("BackColor"), farbe(f.Hintergrund, Qt::white));
    if (alle || f.Unterstrich != alt.Unterstrich)
        proc(QStringLiteral("UnderlineType"), f.Unterstrich);
    // Remembered so that the next character is compared with this one, and so that setzen() sees
    // it.
    m_zeichen = f;
}

// Needs attribute() first, because the baseline uses the remembered point size. Example: a line
// top of 10 and LineHeight 27 give Bottom 37. Then 27 / 1.5 = 18 and 12 pt * 1.1 = 13.2 rounds to
// 13, so Y = 10 + 18 - 13 = 15.
void TRichEditUtil::setzen()
{
    const QPoint p = RichEdit->PosFromChar(m_index);
    X = p.x();
    Bottom = p.y() + LineHeight;
    Y = p.y() + gerade(LineHeight / 1.5) - gerade(Zeichenformat().Punkte() * 1.1);
}

void TRichEditUtil::Render(int From, int To, const TSetAttributeProc& SetAttributeProc,
                           const TPrintCharProc& PrintCharProc)
{
    const char* fehlt = !RichEdit           ? "RichEdit Not Assigned"
                        : !PrintCharProc    ? "PrintCharProc Not Assigned"
                        : !SetAttributeProc ? "SetAttributeProc Not Assigned"
                                            : nullptr;
    if (fehlt) {
        platform::ShowMessage(QString::fromLatin1(fehlt));
        return;
    }
    // Forgetting the format makes the first character of the walk report every attribute.
    m_zeichen.reset();
    m_tabelle = false;
    // The smallest int never matches a real y, so the first character always counts as the start
    // of a line.
    int vorigesY = std::numeric_limits<int>::min();
    const int ende = To < 0 ? RichEdit->TextLength() : std::min(To, RichEdit->TextLength());
    for (int i = std::max(From, 0); i < ende; ++i) {
        m_index = i;
        const char16_t c = RichEdit->CharAt(i);
        // CharAt gives 0 past the end, which ends the walk early.
        if (c == 0)
            break;
        const QPoint p = RichEdit->PosFromChar(i);
        // A line starts wherever y differs from the previous character. In a table paragraph, each
        // such line, wrapped ones too, gets the row-start code 30 before its first character.
        if (p.y() != vorigesY) {
            const RtfAbsatzformat absatz = RichEdit->ParaFormat(i);
            m_tabelle = absatz.Tabelle;
            m_absatz = absatz;
            LineHeight = RichEdit->LineHeightAt(i);
            if (m_tabelle) {
                attribute(SetAttributeProc);
                setzen();
                PrintCharProc(30);
            }
        }
        attribute(SetAttributeProc);
        setzen();
        vorigesY = p.y();
        // The second half of a pair was printed with the first.
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(RichEdit->CharAt(i - 1)))
            continue;
        PrintCharProc(zeichenCode(c, i));
    }
}

// The object-character check comes first: a '?' that has a picture gives 31. A high surrogate
// followed by a low one gives the combined code point. For characters from 0x100 up, a '?' from
// the Windows-1252 conversion means no byte exists, so the UTF-16 value itself is returned.
char32_t TRichEditUtil::zeichenCode(char16_t c, int index) const
{
    if (c == u'?' && RichEdit->ObjectAt(index))
        return 31;
    if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(RichEdit->CharAt(index + 1)))
        return QChar::surrogateToUcs4(c, RichEdit->CharAt(index + 1));
    const char byte = platform::unicodeToWin1252(c);
    if (byte != '?' || c == u'?' || c < 0x100)
        return static_cast<unsigned char>(byte);
    return c;
}

// Reads the paragraph format and reports every attribute for the current index, m_index, without
// moving the walk.
void TRichEditUtil::InitAttributes(const TSetAttributeProc& SetAttributeProc)
{
    m_zeichen.reset();
    if (!RichEdit || !SetAttributeProc)
        return;
    m_absatz = RichEdit->ParaFormat(m_index);
    attribute(SetAttributeProc);
}

// The end index is summed in 64 bits and capped at the largest int, so a huge Count cannot
// overflow. Example: y 0 at Start and y 40 at the end give 41.
int TRichEditUtil::TextHeightPixels(int Start, int Count) const
{
    if (!RichEdit)
        return 0;
    const qint64 ende = qint64(Start) + Count;
    return RichEdit->PosFromChar(int(std::min<qint64>(ende, std::numeric_limits<int>::max()))).y()
           - RichEdit->PosFromChar(Start).y() + 1;
}

void TRichEditUtil::TrimTrailingBlanks()
{
    if (RichEdit)
        RichEdit->TrimTrailingBlanks();
}

// A single character spans to the next character's x, or to the control's width when the next
// character is on another line. Any longer range takes the full width. On one line the height is
// MaxHeight, so a MaxHeight of 0 or less there gives a null image. Both sides grow by 2%: width
// 200 becomes 204, and at Scale 2 that is 408 pixels. Images over 64 Mi pixels are refused.
QImage TRichEditUtil::RangeToBitmap(int& Start, int Count, double Scale, int MaxHeight) const
{
    if (!RichEdit)
        return {};
    const QPoint a = RichEdit->PosFromChar(Start);
    const QPoint b = RichEdit->PosFromChar(Start + Count);
    if (a == b)
        return {};
    int breite = 0;
    if (Count == 1)
        breite = (b.y() != a.y() ? RichEdit->Width() : b.x()) - a.x() + 1;
    else
        breite = RichEdit->Width();
    int hoehe = b.y() == a.y() ? MaxHeight : b.y() - a.y() + 1;
    if (MaxHeight > 0)
        hoehe = std::min(hoehe, MaxHeight);
    breite = int(std::lround(breite * 1.02));
    hoehe = int(std::lround(hoehe * 1.02));
    const int w = int(std::lround(breite * Scale));
    const int h = int(std::lround(hoehe * Scale));
    if (w <= 0 || h <= 0 || qint64(w) * h > 64LL * 1024 * 1024)
        return {};
    // A 16-bit RGB format holds the white ground and the pictures at half the memory of 32 bits.
    QImage bild(w, h, QImage::Format_RGB16);
    bild.fill(Qt::white);
    QPainter maler(&bild);
    bool gemalt = false;
    for (int i = Start; i < Start + Count && i < RichEdit->TextLength(); ++i) {
        const RtfBild* objekt = RichEdit->ObjectAt(i);
        if (!objekt)
            continue;
        const QImage quelle = QImage::fromData(objekt->Daten);
        if (quelle.isNull())
            continue;
        const QPoint p = RichEdit->PosFromChar(i);
        const QRectF ziel((p.x() - a.x()) * Scale, (p.y() - a.y()) * Scale,
                          objekt->BreiteTwips / 15.0 * Scale, objekt->HoeheTwips / 15.0 * Scale);
        maler.drawImage(ziel, quelle);
        gemalt = true;
    }
    maler.end();
    // A range without any decodable picture gives a null image, not a blank one.
    return gemalt ? bild : QImage();
}
