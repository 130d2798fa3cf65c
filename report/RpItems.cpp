/*
 * Implements the report items that print on a PDF canvas: labels and texts with fonts, «name»
 * placeholders and word wrap, and images from files or memory. Text goes through ReplaceVariables,
 * then for texts through PrepareText (wrapping and measuring a height), before PrintText draws it
 * into the rectangle inset by frame and borders. LoadFromFile reads pictures within a size bound
 * and with checks, keeps JPEG data or turns the file into a bitmap, and the image items draw them
 * as PDF XObjects under names that FreeImageName keeps unused in the document unless the image is
 * shared.
 */
#include "report/RpItems.h"

#include "report/RpGrid.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "report/pdf/PdfDoc.h"
#include "report/pdf/PdfImages.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A placeholder starts at « and ends at », a line break or the end of the text.
constexpr char16_t VarOpen = u'«';
constexpr char16_t VarClose = u'»';
// How many numbers FreeImageName tries, and where its counter wraps.
constexpr int MaxImageNames = 65535;

// A PNG file whose chunks do not run whole, checksums right, up to its end
// chunk. libpng would print its complaint about such a file on standard
// error itself, past any handler of the program.
bool PngUnvollstaendig(const QByteArray& data)
{
    // The PNG signature; data without it is left to the other readers.
    static const QByteArray signatur("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signatur))
        return false;
    qsizetype pos = signatur.size();
    // Each chunk is a big-endian length, a type, the data and a CRC over type and data: 12 bytes
    // plus its length. Running out before the end chunk means a cut file.
    while (data.size() - pos >= 12) {
        const quint32 laenge = qFromBigEndian<quint32>(data.constData() + pos);
        // Compared in 64 bits, so a huge length cannot wrap around.
        if (laenge > quint64(data.size() - pos - 12))
            return true;
        const auto* typ = reinterpret_cast<const Bytef*>(data.constData() + pos + 4);
        const quint32 pruefsumme = qFromBigEndian<quint32>(data.constData() + pos + 8 + laenge);
        if (crc32(0, typ, uInt(laenge) + 4) != pruefsumme)
            return true;
        // Only an intact end chunk passes the file.
        if (std::memcmp(typ, "IEND", 4) == 0)
            return false;
        pos += 12 + qsizetype(laenge);
    }
    return true;
}

// Qt's image readers note a broken file on standard error; the caller
// reports it in its own words.
class BildleserStill {
public:
    // Installs filter while it lives; every message outside qt.gui.imageio goes on to the handler
    // that was there before, kept in a static because a message handler is a plain function.
    BildleserStill() : m_vorher(qInstallMessageHandler(&filter)) { s_vorher = m_vorher; }
    ~BildleserStill() { qInstallMessageHandler(m_vorher); }
    BildleserStill(const BildleserStill&) = delete;
    BildleserStill& operator=(const BildleserStill&) = delete;

private:
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // A prefix match, so subcategories of qt.gui.imageio are dropped as well.
        if (context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0)
            return;
        if (s_vorher)
            s_vorher(type, context, text);
    }

    QtMessageHandler m_vorher;
    static inline QtMessageHandler s_vorher = nullptr;
};

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Trims blanks, control characters and line breaks at both ends.
QString TrimControl(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    // Every character up to the blank counts; other Unicode spaces stay.
    while (begin < end && s.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= u' ')
        --end;
    return s.mid(begin, end - begin);
}

QString VariableValue(TRpControl* item, TRpPage* page, const QString& name)
{
    // DATUM, UHRZEIT and SEITE are built in and use the page's clock when there is a page. Any
    // other name goes to OnReplaceVars, which may change value; without a handler the upper-cased
    // name itself is the value.
    if (name == QLatin1String("DATUM"))
        return (page ? page->Now() : QDateTime::currentDateTime()).date().toString(QStringLiteral("dd.MM.yyyy"));
    if (name == QLatin1String("UHRZEIT"))
        return (page ? page->Now() : QDateTime::currentDateTime()).time().toString(QStringLiteral("HH:mm"));
    if (name == QLatin1String("SEITE")) {
        if (page && page->Report())
            return QString::number(page->Report()->PageNumber());
        return QStringLiteral("1");
    }
    QString value = name;
    if (page && page->OnReplaceVars)
        page->OnReplaceVars(item, value);
    return value;
}

const char* const FontTable[4][4] = {
    {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic"},
    {"Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic"},
    {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    {"Script", "Script", "Script", "Script"},
};

TRect InsetByFrame(TRect r, const TRpFrame& frame)
{
    if (frame.DrawTop)
        r.Top += frame.Width;
    if (frame.DrawLeft)
        r.Left += frame.Width;
    if (frame.DrawRight)
        r.Right -= frame.Width;
    if (frame.DrawBottom)
        r.Bottom -= frame.Width;
    return r;
}

bool EndsWithBlank(const std::string& s)
{
    return !s.empty() && s.back() == ' ';
}

} // namespace

void ReplaceVariables(TRpControl* item, QString& text)
{
    if (!text.contains(VarOpen))
        return;
    TRpPage* page = RpPageOf(item);
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != VarOpen) {
            result += c;
            ++i;
            continue;
        }
        // start is the first character after «; an unclosed placeholder runs to the line break or
        // the end.
        const qsizetype start = ++i;
        while (i < n && text.at(i) != VarClose && !IsLineBreak(text.at(i)))
            ++i;
        QString name = text.mid(start, i - start);
        // Skips the closing »; a line break that ended the name stays and is copied in the next
        // round.
        if (i < n)
            ++i;
        // «?name» is optional: with an empty value its whole line goes. result is cut back to just
        // after its last line break and text is skipped past the next break, CRLF as one. E.g.
        // "A\r\nTel: «?TEL»\r\nB" with empty TEL gives "A\r\nB".
        const bool optional = name.startsWith(u'?');
        if (optional)
            name.remove(0, 1);
        // Names match upper-cased, so «datum» works too.
        name = name.toUpper();
        const QString value = VariableValue(item, page, name);
        if (optional && value.isEmpty()) {
            const qsizetype cut = std::max(result.lastIndexOf(u'\r'), result.lastIndexOf(u'\n'));
            result.truncate(cut + 1);
            while (i < n && !IsLineBreak(text.at(i)))
                ++i;
            if (i < n)
                i += (text.at(i) == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
        } else {
            result += value;
        }
    }
    text = result;
}

// ---------------------------------------------------------------------------

TRpItem::TRpItem()
{
    SetBounds(0, 0, 100, 30);
}

void TRpItem::CheckParent(TRpControl* parent) const
{
    // Items only go onto TRpPanel controls and their subclasses; InsertControl and SetParent check
    // this before ownership moves.
    if (parent && !dynamic_cast<TRpPanel*>(parent))
        throw ERpError("this component must set on TRpPanel");
}

TRpPage* TRpItem::Page() const
{
    return RpPageOf(this);
}

void TRpItem::Print(TRpCanvas*, TRect) {}

bool TRpItem::IsPrintable() const
{
    return RpIsPrintable(Printable, PageSettings, Page());
}

// ---------------------------------------------------------------------------

void TRpCustomLabel::SetFontColor(TColor value)
{
    // The colour stays unchanged when it is refused.
    if (value > 0x0FFFFFFF)
        throw EPdfInvalidValue("the color you selected is not allowed.");
    m_fontColor = value;
}

void TRpCustomLabel::SetFontSize(float value)
{
    // m_fontSize holds twice the given size, and ApplyFont passes that doubled value on; zero,
    // negative and unchanged sizes are ignored. E.g. 10.5 stores 21.
    if (value <= 0 || value * 2 == m_fontSize)
        return;
    m_fontSize = value * 2;
}

void TRpCustomLabel::SetWordSpace(float value)
{
    // Negative word spaces are ignored.
    if (value >= 0)
        m_wordSpace = value;
}

std::string RpPdfFontName(int family, bool bold, bool italic)
{
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    // A family outside 0 to 3 falls back to the first row; the column is bold plus twice italic,
    // so bold italic in family 2 gives Times-BoldItalic.
    return FontTable[family >= 0 && family < 4 ? family : 0][style];
}

std::string TRpCustomLabel::PdfFontName() const
{
    return RpPdfFontName(FontName, FontBold, FontItalic);
}

int TRpCustomLabel::ScreenFontSize() const
{
    // Three quarters of the stored value, rounded: stored 24 gives 18.
    return int(std::lround(m_fontSize * 0.75));
}

void TRpCustomLabel::ApplyFont(TRpCanvas* canvas) const
{
    canvas->SetFont(PdfFontName(), m_fontSize);
    canvas->PdfCanvas()->SetWordSpace(m_wordSpace);
}

// ---------------------------------------------------------------------------

float TRpLabel::GetTextWidth()
{
    TRpPage* page = Page();
    // Without a page or its measuring canvas a temporary document lends one; locals go in reverse
    // order, so own is destroyed before doc.
    std::unique_ptr<TPdfDoc> doc;
    TRpCanvas own;
    TRpCanvas* canvas = page ? page->MeasuringCanvas() : nullptr;
    if (!canvas) {
        doc = std::make_unique<TPdfDoc>();
        own.SetPdfCanvas(doc->CreateMeasuringCanvas());
        canvas = &own;
    }
    ApplyFont(canvas);
    canvas->PdfCanvas()->SetCharSpace(CharSpace);
    // Measures Caption as written, placeholders not replaced, with CharSpace.
    const TRpPdfText caption(canvas->PdfCanvas(), Caption);
    return canvas->PdfCanvas()->TextWidth(caption.Bytes());
}

bool TRpLabel::IsPrintable() const
{
    return TRpItem::IsPrintable() && (PrintIfEmpty || !Caption.isEmpty());
}

void TRpLabel::Print(TRpCanvas* canvas, TRect rect)
{
    RpDrawFrame(canvas, rect, Frame, Color);
    if (Caption.isEmpty())
        return;
    TPdfCanvas* pdf = canvas->PdfCanvas();
    ApplyFont(canvas);
    pdf->SetRGBFillColor(FontColor());
    // Justifying spreads the spare width evenly over the characters: a caption 80 wide with 10
    // characters in a label 100 wide gets char space 2. A caption as wide as the label or wider
    // keeps 0.
    if (AlignJustified) {
        pdf->SetCharSpace(0);
        const TRpPdfText caption(pdf, Caption);
        const float w = pdf->TextWidth(caption.Bytes());
        const int n = int(pdf->Characters(caption.Bytes()));
        if (n >= 1 && (float(Width()) - w) / float(n) > 0)
            pdf->SetCharSpace((float(Width()) - w) / float(n));
    } else {
        pdf->SetCharSpace(CharSpace);
    }
    TRect r = InsetByFrame(rect, Frame);
    // The text sits one unit inside the frame on every side.
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
    QString text = Caption;
    ReplaceVariables(this, text);
    canvas->TextRect(r, text, Clipping, Alignment);
}

// ---------------------------------------------------------------------------

bool TRpText::AutoStretch() const
{
    // Inside a grid the grid's AutoStretch decides and SetAutoStretch does nothing, so FitColumns
    // can make all columns of a grid stretch at once.
    if (const auto* grid = dynamic_cast<const TRpGrid*>(Parent()))
        return grid->AutoStretch;
    return m_autoStretch;
}

void TRpText::SetAutoStretch(bool value)
{
    if (!dynamic_cast<const TRpGrid*>(Parent()))
        m_autoStretch = value;
}

float TRpText::Leading() const
{
    // 0 follows the font size; a leading set equal to the font size is stored as 0, so it keeps
    // following later font changes.
    return m_leading == 0 ? InternalFontSize() : m_leading;
}

void TRpText::SetLeading(float value)
{
    if (value < 0 || value == m_leading)
        return;
    m_leading = value == InternalFontSize() ? 0 : value;
}

void TRpText::SetLines(const QStringList& lines)
{
    m_lines = lines;
}

QString TRpText::Text() const
{
    // Lines join with CRLF and blanks or control characters at both ends go, so a text of only
    // blank lines reads as empty and may not print.
    return TrimControl(m_lines.join(QStringLiteral("\r\n")));
}

void TRpText::SetText(const QString& text)
{
    QString normalized = text;
    // CRLF, CR and LF all split lines, and one trailing break makes no empty last line: "a\r\nb\n"
    // gives "a" and "b".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    m_lines = normalized.split(u'\n');
    if (normalized.endsWith(u'\n'))
        m_lines.removeLast();
    // m_prepared keeps the raw text, so Print before any PrepareText prints it as given.
    m_prepared = text;
}

bool TRpText::IsPrintable() const
{
    return TRpItem::IsPrintable() && (PrintIfEmpty || !Text().isEmpty());
}

TRect TRpText::InsetRect(const TRect& rect) const
{
    TRect r = InsetByFrame(rect, Frame);
    // Within the frame each side moves in by its border width and one unit more.
    r.Top += BoderWidthTop + 1;
    r.Left += BoderWidthLeft + 1;
    r.Right -= BoderWidthRight + 1;
    r.Bottom -= BoderWidthBottom + 1;
    return r;
}

float TRpText::LineWidth(TRpCanvas* canvas, const QString& text) const
{
    ApplyFont(canvas);
    TPdfCanvas* pdf = canvas->PdfCanvas();
    pdf->SetCharSpace(CharSpace);
    float widest = 0;
    for (const QString& line : text.split(u'\n')) {
        // A CR left from a CRLF line is dropped before measuring.
        const TRpPdfText bytes(pdf, line.endsWith(u'\r') ? line.chopped(1) : line);
        widest = std::max(widest, pdf->TextWidth(bytes.Bytes()));
    }
    return widest;
}

int TRpText::InnerWidth() const
{
    // The inset width of the design size, which FitColumns compares texts against.
    const TRect inset = InsetRect(TRect{0, 0, Width(), Height()});
    return inset.Right - inset.Left;
}

QString TRpText::WrapText(TRpCanvas* canvas, const QString& text) const
{
    TPdfCanvas* pdf = canvas->PdfCanvas();
    const TRect inset = InsetRect(TRect{0, 0, Width(), Height()});
    const float left = float(inset.Left);
    const float right = float(inset.Right);
    const TRpPdfText pdfText(pdf, text);
    const std::string& bytes = pdfText.Bytes();
    const int length = int(bytes.size());
    const float blank = pdf->TextWidth(" ");
    int index = 1;
    std::string line;
    float x = left;
    std::string out;
    out.reserve(bytes.size() + 16);
    // Drops trailing blanks, ends the line with CRLF and starts the next at the left edge.
    const auto finishLine = [&] {
        while (EndsWithBlank(line))
            line.pop_back();
        out += line;
        out += "\r\n";
        line.clear();
        x = left;
    };
    bool first = true;
    while (index <= length) {
        std::string word = pdf->GetNextWord(bytes, index);
        if (word.empty())
            break;
        float w = pdf->TextWidth(word);
        // A blank at the end of the word does not count against the right edge.
        const auto fits = [&] { return x + w - (EndsWithBlank(word) ? blank : 0) <= right; };
        if (!first) {
            // A word that ended with a line break closes its line when the next word comes.
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
                line.resize(line.size() - 2);
                finishLine();
            } else if (!fits()) {
                finishLine();
            }
        }
        first = false;
        // A word wider than the column is broken inside: as many
        // characters as fit on each line, each measured once.
        if (line.empty() && !fits() && !TPdfCanvas::IsRule(word)) {
            // MeasureFit gives how many bytes of rest fit in the space left; whole lines are cut
            // off until the remainder fits, and that remainder is placed as the word.
            std::string_view rest = word;
            std::size_t n = 0;
            while ((n = std::size_t(pdf->MeasureFit(rest, right - x))) < rest.size()) {
                line = std::string(rest.substr(0, n));
                finishLine();
                rest.remove_prefix(n);
            }
            word = std::string(rest);
            w = pdf->TextWidth(word);
        }
        // x moves by the word and, after a word ending in a blank, by the word space too.
        x += w + (EndsWithBlank(word) ? WordSpace() : 0);
        line += word;
    }
    out += line;
    // The wrapped bytes turn back into text through the same TRpPdfText that encoded them.
    return pdfText.Text(out);
}

void TRpText::PrepareText(TRpCanvas* canvas, const QString& text)
{
    TPdfCanvas* pdf = canvas->PdfCanvas();
    ApplyFont(canvas);
    // Font, leading and char space are set first because WrapText measures with the canvas's
    // current settings.
    pdf->SetLeading(Leading());
    pdf->SetCharSpace(CharSpace);
    m_prepared = text;
    ReplaceVariables(this, m_prepared);
    if (WordWrap)
        m_prepared = WrapText(canvas, m_prepared);
    // PrintText uses this height for the rectangle's bottom when stretching; without AutoStretch
    // it is the design height.
    m_measuredHeight = AutoStretch() ? TextHeight() : Height();
}

int TRpText::TextHeight() const
{
    if (!AutoStretch())
        return Height();
    // Leading times lines, rounded, plus 5, the borders and the drawn frame edges: 3 lines at
    // leading 12 with a frame 1 wide at top and bottom and no borders give 36 + 5 + 2 = 43.
    const int lines = m_prepared.isEmpty() ? 0 : 1 + int(m_prepared.count(u'\n'));
    return int(std::lround(Leading() * float(lines))) + 5 + BoderWidthTop + BoderWidthBottom
           + (Frame.DrawTop ? Frame.Width : 0) + (Frame.DrawBottom ? Frame.Width : 0);
}

void TRpText::Print(TRpCanvas* canvas, TRect rect)
{
    PrintText(canvas, rect, m_prepared);
}

void TRpText::PrintText(TRpCanvas* canvas, TRect rect, const QString& text)
{
    if (!Printable || (!PrintIfEmpty && text.isEmpty()))
        return;
    TPdfCanvas* pdf = canvas->PdfCanvas();
    ApplyFont(canvas);
    pdf->SetLeading(Leading());
    pdf->SetCharSpace(CharSpace);
    if (AutoStretch())
        rect.Bottom = rect.Top + m_measuredHeight;
    RpDrawFrame(canvas, rect, Frame, Color);
    const TRect r = InsetRect(rect);
    pdf->SetRGBFillColor(FontColor());
    const TRpPage* page = Page();
    // PDF's y axis runs upward, so tops are flipped against the page height; without a page the
    // canvas's own page height serves.
    const float ph = page ? float(page->Height()) : pdf->PageHeight();
    const TRpPdfText bytes(pdf, text);
    pdf->MultiLineTextRect(PdfRect(float(r.Left), ph - float(r.Top), float(r.Right), ph - float(r.Bottom)),
                           bytes.Bytes(), WordWrap, int(Alignment));
}

// ---------------------------------------------------------------------------

const TGraphic& TRpPicture::Graphic() const
{
    if (IsJpeg())
        return Jpeg;
    return Bitmap;
}

TRpPicture TRpPicture::FromImage(const QImage& source)
{
    TRpPicture picture;
    if (source.isNull())
        return picture;
    // Palette and one-bit images become an 8-bit bitmap with their colour table; every other
    // format becomes 24-bit.
    const bool indexed = source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono
                         || source.format() == QImage::Format_MonoLSB;
    if (indexed) {
        const QImage image = source.convertToFormat(QImage::Format_Indexed8);
        picture.Bitmap.SetSize(image.width(), image.height(), TPixelFormat::pf8bit);
        std::vector<TPaletteEntry> palette;
        for (const QRgb rgb : image.colorTable())
            palette.push_back(TPaletteEntry{std::uint8_t(qRed(rgb)), std::uint8_t(qGreen(rgb)),
                                            std::uint8_t(qBlue(rgb))});
        picture.Bitmap.SetPalette(std::move(palette));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(picture.Bitmap.ScanLine(y), image.constScanLine(y), size_t(image.width()));
        return picture;
    }
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    picture.Bitmap.SetSize(image.width(), image.height(), TPixelFormat::pf24bit);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        std::uint8_t* out = picture.Bitmap.ScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // RGB888 keeps red, green, blue; the bitmap gets them in the order blue, green, red.
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return picture;
}

TRpPicture TRpPicture::FromJpeg(const QByteArray& data)
{
    TRpPicture picture;
    picture.Jpeg.LoadFromData(data.toStdString());
    return picture;
}

TRpPicture TRpPicture::LoadFromFile(const QString& fileName, bool asBitmap)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ERpError(QStringLiteral("Die Bilddatei %1 kann nicht gelesen werden.").arg(fileName).toStdString());
    const auto tooLarge = [&] {
        return ERpFileTooLarge(QStringLiteral("Die Bilddatei %1 ist größer als %2 MB und wird nicht gelesen.")
                                   .arg(fileName)
                                   .arg(MaxFileBytes >> 20)
                                   .toStdString());
    };
    // The reported size is checked first, so a large file is not read at all.
    if (file.size() > MaxFileBytes)
        throw tooLarge();
    // Devices and pipes report no size: the bound also holds for what is read.
    QByteArray data;
    // Reads in 1 MB steps and stops once past MaxFileBytes, so at most MaxFileBytes plus one step
    // is held.
    while (data.size() <= MaxFileBytes) {
        const QByteArray chunk = file.read(qint64(1) << 20);
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    if (data.size() > MaxFileBytes)
        throw tooLarge();
    const auto unlesbar = [&] {
        return ERpError(QStringLiteral("Die Bilddatei %1 kann nicht gelesen werden.").arg(fileName).toStdString());
    };
    // Data that begins like a JPEG goes to the JPEG reader; asBitmap decodes it into Bitmap and
    // empties Jpeg. Any exception becomes the same unreadable error.
    if (data.startsWith("\xFF\xD8")) {
        // Qt reads JPEG with the same library: what it refused here Qt
        // would refuse too.
        try {
            TRpPicture picture = FromJpeg(data);
            if (asBitmap) {
                picture.Bitmap = picture.Jpeg.ToBitmap();
                picture.Jpeg = TJPEGImage();
            }
            return picture;
        } catch (const std::exception&) {
            throw unlesbar();
        }
    }
    // A cut or damaged PNG is refused before Qt reads it, so libpng prints nothing.
    if (PngUnvollstaendig(data))
        throw unlesbar();
    QImage image;
    {
        // The filter is in place only around fromData.
        const BildleserStill still;
        image = QImage::fromData(data);
    }
    if (image.isNull())
        throw unlesbar();
    return FromImage(image);
}

TRpImage::TRpImage() = default;

void TRpImage::SetPicture(const TRpPicture& picture)
{
    // TRpImage takes bitmap pictures only; TRpJpegImage the opposite.
    if (picture.IsJpeg())
        throw ERpError("only bitmap image is allowed.");
    m_picture = picture;
}

std::string TRpImage::FreeImageName(TRpCanvas* canvas)
{
    const TPdfDoc* doc = canvas->PdfCanvas()->GetDoc();
    const std::string base = Name.toStdString();
    // Tries up to MaxImageNames numbers from m_imageNumber on, wrapping around, and takes the
    // first name without an XObject; the counter moves past every tried number, so the next call
    // starts after it.
    for (int tries = 0; tries < MaxImageNames; ++tries) {
        std::string name = base + std::to_string(m_imageNumber);
        m_imageNumber = (m_imageNumber + 1) % MaxImageNames;
        if (!doc->GetXObject(name))
            return name;
    }
    throw ERpError("image count over max value..");
}

void TRpImage::Print(TRpCanvas* canvas, TRect rect)
{
    PrintImage(canvas, rect, SharedImage);
}

void TRpImage::PrintCell(TRpCanvas* canvas, TRect rect)
{
    PrintImage(canvas, rect, false);
}

void TRpImage::PrintImage(TRpCanvas* canvas, const TRect& rect, bool shared)
{
    // BeforePrint runs before the empty check, so it may set the picture.
    if (BeforePrint)
        BeforePrint(this);
    if (m_picture.IsEmpty())
        return;
    TPdfCanvas* pdf = canvas->PdfCanvas();
    TPdfDoc* doc = pdf->GetDoc();
    std::string name = Name.toStdString();
    // A shared image is added once under the item's name and reused while the document has it;
    // otherwise each print adds a new XObject under a free name.
    if (!shared)
        name = FreeImageName(canvas);
    if (!doc->GetXObject(name))
        doc->AddXObject(name, CreatePdfImage(m_picture.Graphic(), "Pdf-Bitmap"));
    const TRpPage* page = Page();
    DrawPicture(canvas, rect, name, page ? float(page->Height()) : pdf->PageHeight());
}

void TRpImage::DrawPicture(TRpCanvas* canvas, const TRect& rect, const std::string& name, float pageHeight)
{
    TPdfCanvas* pdf = canvas->PdfCanvas();
    const int pw = m_picture.Width();
    const int ph = m_picture.Height();
    if (Stretch == smNone) {
        // The picture goes at its own pixel size from rect's top left, with the item's box as
        // DrawXObjectEx's second rectangle.
        pdf->DrawXObjectEx(float(rect.Left), pageHeight - float(rect.Top) - float(ph), float(pw), float(ph),
                           float(rect.Left), pageHeight - float(rect.Top) - float(Height()), float(Width()),
                           float(Height()), name);
        return;
    }
    const int boxW = Width();
    const int boxH = Height();
    int nw = pw;
    int nh = ph;
    if (pw > 0 && ph > 0) {
        // Stretching scales each axis to the box; proportional takes the smaller scale for both,
        // centred. E.g. a 200×100 picture in a 100×100 box scales by 0.5 to 100×50, 25 below the
        // box top.
        double sx = double(boxW) / pw;
        double sy = double(boxH) / ph;
        if (Stretch == smStretchProportional)
            sx = sy = std::min(sx, sy);
        nw = int(std::lround(pw * sx));
        nh = int(std::lround(ph * sy));
    }
    const int x = rect.Left + (boxW - nw) / 2;
    // The box is measured up from rect's bottom, not down from its top.
    const int top = rect.Bottom - boxH + (boxH - nh) / 2;
    pdf->DrawXObject(float(x), pageHeight - float(top + nh), float(nw), float(nh), name);
}

void TRpJpegImage::SetPicture(const TRpPicture& picture)
{
    // An empty picture passes, so the item can be cleared.
    if (!picture.IsEmpty() && !picture.IsJpeg())
        throw ERpError("only jpeg image is allowed!");
    m_picture = picture;
}

void TRpJpegImage::Print(TRpCanvas* canvas, TRect rect)
{
    if (!IsPrintable() || m_picture.IsEmpty() || !m_picture.IsJpeg())
        return;
    TPdfCanvas* pdf = canvas->PdfCanvas();
    // Each print adds the JPEG as a new XObject under a free name.
    const std::string name = FreeImageName(canvas);
    pdf->GetDoc()->AddXObject(name, CreatePdfImage(m_picture.Graphic(), "Pdf-Jpeg"));
    DrawPicture(canvas, rect, name, pdf->PageHeight());
}
