/*
 * Prints a rich-text item by laying its text out in a hidden rich-text control and writing each
 * character where that layout puts it, scaled by m_scale into report units and shifted by the
 * inner rectangle. PrepareRichEdit loads and sizes the hidden control from the OnGetRichEdit
 * source, optionally rewritten by OnGetRichEditText. MeasureHeight uses that layout for
 * auto-stretch, and Print drives the layout's Render with two callbacks: SetAttribute for style
 * changes and PrintChar for characters. With prAllowPageBreak, PageBreakCheck carries the rest
 * onto new pages by moving m_pageOffset; otherwise lines past the rectangle are dropped. Without
 * OnGetRichEdit every entry point falls back to TRpText.
 */
#include "report/RpRichEdit.h"

#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfUnicodeFont.h"
#include "report/rtf/RichEdit98.h"
#include "report/rtf/RichEditUtil.h"

#include <QColor>

#include <cmath>

namespace {

// Halves away from zero.
int runden(double value)
{
    return int(std::lround(value));
}

TColor toColor(const QColor& c)
{
    // Red goes in the low byte, green in the next and blue in the third, e.g. (255, 128, 0) gives
    // 0x0080FF.
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

// m_scale is fixed here, and every conversion between layout pixels and report units in this file
// multiplies or divides by it.
TRpRicheditText::TRpRicheditText() : m_scale(RichEditSkalierung()) {}

TRpRicheditText::~TRpRicheditText() = default;

bool TRpRicheditText::PrepareRichEdit(const TRect& rect)
{
    if (!OnGetRichEdit)
        return false;
    // Created on the first call and kept, so later calls reuse the same hidden control and the
    // helper bound to it.
    if (!m_util) {
        m_hidden = std::make_unique<TRichEdit98>();
        m_hidden->Top = -999;
        m_util = std::make_unique<TRichEditUtil>();
        m_util->RichEdit = m_hidden.get();
    }
    TRichEdit98* richEdit = nullptr;
    // richEdit is preset to null; a handler that leaves it null keeps the hidden control's earlier
    // content, and only its position and size change below.
    OnGetRichEdit(this, richEdit);
    if (richEdit) {
        if (OnGetRichEditText) {
            QByteArray rtf = richEdit->RtfText();
            OnGetRichEditText(this, rtf);
            // The handler edits a local QByteArray taken from the source, so the source control
            // keeps its own text.
            const QString error = m_hidden->SetRtfText(rtf);
            // One message per text, not one per label of a sheet.
            if (!error.isEmpty() && error != m_lastError)
                platform::ShowMessage(error);
            // Stored even when empty, so the same error shows again once a text in between has
            // loaded without it.
            m_lastError = error;
        } else {
            m_hidden->SetDokument(richEdit->Dokument());
        }
        m_hidden->SetWidth(richEdit->Width());
        m_util->TrimTrailingBlanks();
    }
    m_hidden->Left = rect.Left;
    m_hidden->Top = rect.Top;
    // The rectangle is in report units and the control in layout pixels, e.g. a width of 300 at
    // scale 1.5 gives 200 pixels.
    m_hidden->SetWidth(runden(rect.Width() / m_scale));
    m_hidden->Height = runden(rect.Height() / m_scale);
    m_hidden->Visible = false;
    return true;
}

int TRpRicheditText::MeasureHeight()
{
    if (!AutoStretch())
        return Height();
    const TRect inner = InsetRect(TRect{0, 0, Width(), Height()});
    if (!PrepareRichEdit(inner))
        return Height();
    // Layout height scaled, plus the insets and frame below the text, e.g. 100 pixels at scale 1.5
    // with inner.Top 4, a drawn bottom frame of width 1 and BoderWidthBottom 2 gives 150+4+5+1+2+1
    // = 163.
    return runden(m_util->TextHeightPixels(0, 999999) * m_scale) + inner.Top + 5
           + (Frame.DrawBottom ? Frame.Width : 0) + BoderWidthBottom + 1;
}

int TRpRicheditText::TextHeight() const
{
    if (!OnGetRichEdit)
        return TRpText::TextHeight();
    // The stored height comes from PrepareText, so PrepareText must run first for a stretching
    // item.
    return AutoStretch() ? MeasuredHeight() : Height();
}

void TRpRicheditText::PrepareText(TRpCanvas* canvas, const QString& text)
{
    if (!OnGetRichEdit) {
        TRpText::PrepareText(canvas, text);
        return;
    }
    // The text argument is not used here; the height comes from the rich-text layout.
    SetMeasuredHeight(MeasureHeight());
}

void TRpRicheditText::Print(TRpCanvas* canvas, TRect rect)
{
    if (!OnGetRichEdit) {
        TRpText::Print(canvas, rect);
        return;
    }
    // Zero means no page break yet; PageBreakCheck sets it when the item continues on a new page.
    m_printedBottom = 0;
    m_canvas = canvas;
    TPdfCanvas* pdf = canvas->PdfCanvas();
    m_fontName.clear();
    m_family = 0;
    m_fontSize = InternalFontSize();
    m_bold = m_italic = m_underline = false;
    // ApplyFont has just set the item's own font on the canvas, so nothing is pending until an
    // attribute changes.
    m_fontChosen = true;
    ApplyFont(canvas);
    pdf->SetCharSpace(CharSpace);
    pdf->SetLeading(Leading());
    if (const TRpPage* page = Page())
        rect.Bottom = std::min(rect.Bottom, page->BottomLimit);
    RpDrawFrame(canvas, rect, Frame, Color);
    m_rect = rect;
    m_inner = InsetRect(rect);
    pdf->SetRGBFillColor(FontColor());
    if (PrepareRichEdit(m_inner)) {
        // Layout Y values count from the text's top until a page break moves this offset.
        m_pageOffset = 0;
        m_util->Render(
            0, -1, [this](const QString& name, const QVariant& value) { SetAttribute(name, value); },
            [this](char32_t code) { PrintChar(code); });
    }
    // Cleared so that SetAttribute and ApplyChosenFont write nothing outside a print.
    m_canvas = nullptr;
}

void TRpRicheditText::SetAttribute(const QString& name, const QVariant& value)
{
    if (name == u"FontName")
        m_fontName = value.toString();
    else if (name == u"FontSize")
        m_fontSize = float(value.toDouble() * 2);
    else if (name == u"Bold")
        m_bold = value.toInt() != 0;
    else if (name == u"Italic")
        m_italic = value.toInt() != 0;
    else if (name == u"Underline")
        m_underline = value.toInt() != 0;
    else if (name == u"TextColor") {
        // Colour goes to the canvas at once and does not touch the font, so no ChooseFont follows.
        if (m_canvas)
            m_canvas->PdfCanvas()->SetRGBFillColor(toColor(value.value<QColor>()));
        return;
    } else {
        return; // BackColor and UnderlineType change nothing
    }
    ChooseFont();
}

void TRpRicheditText::ChooseFont()
{
    m_family = RichEditSchriftfamilie(m_fontName);
    // Set on the canvas with the next character: a change of several
    // attributes at once then writes one font.
    m_fontChosen = false;
}

void TRpRicheditText::ApplyChosenFont()
{
    // With no canvas or a size of 0 or less m_fontChosen stays false, so the next character tries
    // again.
    if (m_fontChosen || !m_canvas || m_fontSize <= 0)
        return;
    m_canvas->SetFont(RpPdfFontName(m_family, m_bold, m_italic), m_fontSize);
    m_fontChosen = true;
}

float TRpRicheditText::CharX() const
{
    // E.g. layout X 40 at scale 1.5 with inner.Left 10 gives 70.
    return float(m_util->X * m_scale + m_inner.Left);
}

float TRpRicheditText::CharY() const
{
    // Subtracting the offset makes the first line on a continuation page start at the inner top,
    // e.g. Y 500, offset 480, scale 1.5, top 20 gives 50.
    return float((m_util->Y - m_pageOffset) * m_scale + m_inner.Top);
}

void TRpRicheditText::PrintChar(char32_t code)
{
    // Codes below 30 draw nothing; 30 and 31 are dispatched below to a table row and an embedded
    // object, after the page check.
    if (code < 30)
        return;
    if (PageSettings & prAllowPageBreak) {
        PageBreakCheck();
        // Still below the page after the break (or at the top of the page
        // already), or higher than a page holds between its top margin and
        // its bottom: the line is higher than any page. It would print on
        // no page and every further character would start an empty one.
        const TRpPage* page = Page();
        if (page
            && (CharY() >= float(m_inner.Bottom)
                || m_util->LineHeight * m_scale > double(page->BottomLimit - page->MarginTop())))
            throw ERpError(QStringLiteral("Eine Zeile des Textes \"%1\" ist höher als der Platz auf der Seite.")
                               .arg(Name)
                               .toStdString());
    } else if ((m_util->Bottom - m_pageOffset) * m_scale + m_inner.Top > m_inner.Bottom + 0.5) {
        // The item ends at its rectangle: lines below it are not printed
        // over what follows.
        return;
    }
    if (code == 30) {
        PrintTableRow();
        return;
    }
    if (code == 31) {
        PrintObject();
        return;
    }
    if (code > 0xFF) {
        // A character Windows-1252 cannot hold: the Unicode font of the
        // style, kept for a run of them; the next other character selects
        // its own font again.
        if (m_fontSize > 0)
            m_canvas->SetFont(PdfUnicodeFontName(RpPdfFontName(m_family, m_bold, m_italic)), m_fontSize);
        m_fontChosen = false;
    } else {
        ApplyChosenFont();
    }
    const float x = CharX();
    const float y = CharY();
    if (m_underline)
        m_canvas->TextOut(QStringLiteral("__"), x, y);
    // A code above 255 is a character Windows-1252 cannot hold.
    const char32_t ch = code > 0xFF ? code : platform::win1252ToUnicode(static_cast<unsigned char>(code));
    m_canvas->TextOut(QString::fromUcs4(&ch, 1), x, y);
}

void TRpRicheditText::PageBreakCheck()
{
    TRpPage* page = Page();
    // Top of the current line in layout pixels.
    const int lineTop = m_util->Bottom - m_util->LineHeight;
    // A line that already starts the page stays, however high it is.
    if (!page || CharY() < float(m_inner.Bottom) || lineTop <= m_pageOffset)
        return;
    page->PageBreak();
    const int oldBottom = m_rect.Bottom;
    m_rect.Top = page->CurrentY;
    // Height of the text from the current layout position on, so the new frame only covers what is
    // left, capped by the old bottom.
    const int rest = runden(m_util->TextHeightPixels(m_util->Index(), 999999) * m_scale);
    m_rect.Bottom = std::min(oldBottom, m_rect.Top + 1 + BoderWidthTop + rest + 5
                                            + (Frame.DrawTop ? Frame.Width : 0)
                                            + (Frame.DrawBottom ? Frame.Width : 0) + BoderWidthBottom + 1);
    RpDrawFrame(m_canvas, m_rect, Frame, Color);
    m_inner = InsetRect(m_rect);
    m_canvas->PdfCanvas()->SetRGBFillColor(FontColor());
    // The current line becomes the top of the new inner rectangle.
    m_pageOffset = lineTop;
    // The new page knows no font yet.
    m_fontChosen = false;
    // The attributes it reports go through SetAttribute as during Render, and the font is written
    // again with the next character.
    m_util->InitAttributes([this](const QString& name, const QVariant& value) { SetAttribute(name, value); });
    // PrintedBottom reports this bottom to the caller.
    m_printedBottom = m_rect.Bottom;
}

void TRpRicheditText::PrintTableRow()
{
    const RtfAbsatzformat& p = m_util->Absatzformat();
    const double left = RichEditZeilenanfang(p);
    // Without cell edges right equals left and nothing is drawn.
    const double right = p.Zellgrenzen.isEmpty() ? left : RichEditZellkante(p, int(p.Zellgrenzen.size()) - 1);
    if (right == left)
        return;
    TPdfCanvas* pdf = m_canvas->PdfCanvas();
    const float ph = pdf->PageHeight();
    const auto sx = [&](double px) { return float(px * m_scale + m_inner.Left); };
    // PDF y grows upward, so the top-down layout position is subtracted from the page height.
    const auto sy = [&](double px) { return ph - float((px - m_pageOffset) * m_scale + m_inner.Top); };
    const double top = m_util->Bottom - m_util->LineHeight;
    // The box spans the current line plus one pixel.
    const double bottom = top + m_util->LineHeight + 1;
    pdf->SetLineWidth(0.1f);
    pdf->SetDash({}, 0);
    pdf->SetRGBStrokeColor(clBlack);
    pdf->Rectangle(sx(left), sy(bottom), sx(right) - sx(left), sy(top) - sy(bottom));
    pdf->Stroke();
    // The last cell edge is the box's right side, so only the inner edges get their own line.
    for (int k = 0; k + 1 < p.Zellgrenzen.size(); ++k) {
        const double x = RichEditZellkante(p, k);
        pdf->MoveTo(sx(x), sy(top));
        pdf->LineTo(sx(x), sy(bottom));
        pdf->Stroke();
    }
}

void TRpRicheditText::PrintObject()
{
    int start = m_util->Index();
    const QImage bitmap = m_util->RangeToBitmap(start, 1, 2, m_util->LineHeight);
    // No image for the range means nothing is drawn.
    if (bitmap.isNull())
        return;
    TRpImage image;
    image.SharedImage = false;
    image.Stretch = smStretchProportional;
    image.SetPicture(TRpPicture::FromImage(bitmap));
    // The bitmap's size is halved and scaled, e.g. 200 by 100 pixels at scale 1.5 gives 150 by 75.
    const int w = runden(bitmap.width() / 2.0 * m_scale);
    const int h = runden(bitmap.height() / 2.0 * m_scale);
    const int bottom = runden((m_util->Bottom - m_pageOffset) * m_scale + m_inner.Top);
    const int left = runden(CharX());
    // The image stands on the line's bottom, starting at the character's x.
    image.SetBounds(left, bottom - h, w, h);
    image.Print(m_canvas, TRect{left, bottom - h, left + w, bottom});
}
