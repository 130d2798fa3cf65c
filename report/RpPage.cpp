/*
 * Lays a page design out into PDF pages. A report calls PrintPageDesign, which starts a page,
 * prints the title and header bands, repeats the detail bands while OnNeedData asks for more, and
 * then prints summary and footer bands. Panels print their children in top order and take a page
 * break when an item would cross BottomLimit. CurrentY is the next free vertical position, and
 * BottomLimit is the lowest usable position above bottom-aligned footer and summary bands.
 * m_pageChange is raised while headers and footers print, so that no new break starts inside
 * another one.
 */
#include "report/RpPage.h"

#include "platform/ExceptionText.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpReport.h"
#include "report/pdf/PdfDoc.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds of an A4 sheet in page units; PageSize recognises portrait and landscape only by an exact
// match.
constexpr int A4Short = 1192;
constexpr int A4Long = 1684;

// Dash lengths for a pen style; the empty pattern (solid and any other style) draws a continuous
// line.
std::vector<std::uint8_t> DashPattern(TPenStyle style)
{
    switch (style) {
    case psDash: return {16, 8};
    case psDot: return {3};
    case psDashDot: return {8, 7, 2, 7};
    case psDashDotDot: return {8, 4, 2, 4, 2, 4};
    default: return {};
    }
}

} // namespace

// Index 0 is top, 1 left, 2 right, and any other value is bottom; SetDraw uses the same mapping.
bool TRpFrame::Draw(int index) const
{
    switch (index) {
    case 0: return DrawTop;
    case 1: return DrawLeft;
    case 2: return DrawRight;
    default: return DrawBottom;
    }
}

void TRpFrame::SetDraw(int index, bool value)
{
    switch (index) {
    case 0: DrawTop = value; break;
    case 1: DrawLeft = value; break;
    case 2: DrawRight = value; break;
    default: DrawBottom = value; break;
    }
}

// Negative values are system colours, looked up and masked to 24-bit RGB; white becomes clNone, so
// a white fill or frame is never drawn.
TColor RpResolveColor(TColor color)
{
    if (color < 0)
        color = static_cast<TColor>(PdfSystemColor(color) & 0xFFFFFF);
    return color == clWhite ? clNone : color;
}

// Converts the top-down rectangle to PDF's bottom-up coordinates by subtracting from the page
// height, pulling the exclusive right and bottom edges in by one. Example: page height 1684 with
// rect Top 100 and Bottom 200 gives top 1584 and bottom 1485.
void RpDrawFrame(TRpCanvas* canvas, const TRect& rect, const TRpFrame& frame, TColor fill)
{
    TPdfCanvas* pdf = canvas->PdfCanvas();
    if (!pdf)
        return;
    const float ph = pdf->PageHeight();
    const float left = float(rect.Left);
    const float right = float(rect.Right - 1);
    const float top = ph - float(rect.Top);
    const float bottom = ph - float(rect.Bottom) + 1;
    fill = RpResolveColor(fill);
    if (fill != clNone) {
        pdf->SetRGBFillColor(fill);
        pdf->MoveTo(right, top);
        pdf->LineTo(right, bottom);
        pdf->LineTo(left, bottom);
        pdf->LineTo(left, top);
        pdf->Fill();
    }
    const TColor color = RpResolveColor(frame.Color);
    if (color == clNone || frame.Style == psClear || frame.Width < 1)
        return;
    // Integer half of (width - 1) moves each line inward so thick lines stay inside the rectangle:
    // width 1 gives 0, width 3 or 4 gives 1.
    const float h = float((frame.Width - 1) / 2);
    const auto line = [&](float x1, float y1, float x2, float y2) {
        pdf->SetDash(DashPattern(frame.Style), 0);
        pdf->SetRGBStrokeColor(color);
        pdf->SetLineWidth(float(frame.Width) - 0.9f);
        pdf->MoveTo(x1, y1);
        pdf->LineTo(x2, y2);
        pdf->Stroke();
    };
    if (frame.DrawTop)
        line(left, top - h, right, top - h);
    if (frame.DrawLeft)
        line(left + h, top, left + h, bottom);
    if (frame.DrawRight)
        line(right - h, top, right - h, bottom);
    if (frame.DrawBottom)
        line(left, bottom + h, right, bottom + h);
}

// Starts at the parent, not the control itself; returns nullptr when no ancestor is a page, e.g.
// for an item not yet placed.
TRpPage* RpPageOf(const TRpControl* control)
{
    for (TRpControl* p = control->Parent(); p; p = p->Parent()) {
        if (auto* page = dynamic_cast<TRpPage*>(p))
            return page;
    }
    return nullptr;
}

// Page settings count only while a report document is running at page 1 or later and the settings
// differ from the default; otherwise Printable alone decides. Page 1 checks prPrintOnFirstPage,
// later pages prPrintOnContinuationPages.
bool RpIsPrintable(bool printable, TPageSettings settings, const TRpPage* page)
{
    if (!printable)
        return false;
    const TRpReport* report = page ? page->Report() : nullptr;
    if (!report || !report->HasDocument() || report->PageNumber() < 1 || settings == DefaultPageSettings)
        return true;
    if (report->PageNumber() == 1)
        return (settings & prPrintOnFirstPage) != 0;
    return (settings & prPrintOnContinuationPages) != 0;
}

// ---------------------------------------------------------------------------

void TRpCustomPanel::SetBorderWidth(int value)
{
    // Negative or unchanged widths are ignored, so Realign runs only on a real change.
    if (value == m_borderWidth || value < 0)
        return;
    m_borderWidth = value;
    Realign();
}

QRect TRpCustomPanel::ClientRect() const
{
    // Inset by the border on all four sides: a 185-wide panel with border 2 has a 181-wide client
    // area.
    return QRect(0, 0, Width(), Height()).adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
}

// ---------------------------------------------------------------------------

TRpPanel::TRpPanel()
{
    SetBounds(0, 0, 185, 100);
}

void TRpPanel::CheckParent(TRpControl* parent) const
{
    // Only a panel or a page may hold a panel; a null parent, which detaches it, is accepted.
    if (parent && !dynamic_cast<TRpPanel*>(parent) && !dynamic_cast<TRpPage*>(parent))
        throw ERpError(("TRpPage can not set on " + parent->ClassName()).toStdString());
}

TRpPage* TRpPanel::Page() const
{
    return RpPageOf(this);
}

bool TRpPanel::IsPrintable() const
{
    return RpIsPrintable(Printable, PageSettings, Page());
}

// Draws fill and frame, then the children, each placed relative to the panel and offset by RECT.
// With a page, non-printable items are left out. Text children are measured first so their height
// follows their content.
void TRpPanel::Print(TRpCanvas* canvas, TRect rect)
{
    if (!IsPrintable())
        return;
    TRpPage* page = Page();
    RpDrawFrame(canvas, rect, Frame, Color());
    int stackBottom = 0;
    const std::vector<TRpControl*> children =
        page ? page->OrderedChildren(this) : ChildrenByTop();
    for (TRpControl* child : children) {
        TRect r{child->Left(), child->Top(), child->Left() + child->Width(), child->Top() + child->Height()};
        if (auto* text = dynamic_cast<TRpText*>(child)) {
            text->PrepareText(canvas, text->Text());
            r.Bottom = r.Top + text->MeasuredHeight();
        }
        // Top-aligned children stack from 0 whatever their own Top is: heights 20 and 30 become
        // 0..20 and 20..50 before the offset.
        if (child->Align() == alTop) {
            const int h = r.Height();
            r.Top = stackBottom;
            r.Bottom = stackBottom + h;
            stackBottom = r.Bottom;
        }
        r.Left += rect.Left;
        r.Right += rect.Left;
        r.Top += rect.Top;
        r.Bottom += rect.Top;
        // Nested panels print recursively and do not move CurrentY here.
        if (auto* panel = dynamic_cast<TRpPanel*>(child)) {
            panel->Print(canvas, r);
            continue;
        }
        auto* item = dynamic_cast<TRpItem*>(child);
        if (!item || !item->IsPrintable())
            continue;
        // Only in a top-aligned panel. After the break, the item and the panel's remaining
        // rectangle shift up so the item starts at the new CurrentY; r.Top 1500 and CurrentY 120
        // give a shift of 1380, which later children share.
        if (page && Align() == alTop && r.Bottom > page->BottomLimit && !page->InPageChange()
            && !item->BreaksPagesItself()) {
            page->PageBreak();
            const int shift = r.Top - page->CurrentY;
            r.Top -= shift;
            r.Bottom -= shift;
            rect.Top -= shift;
            rect.Bottom -= shift;
        }
        item->Print(canvas, r);
        // An item that flowed over pages reports its real bottom, which then drives CurrentY.
        if (item->PrintedBottom() > 0)
            r.Bottom = item->PrintedBottom();
        // CurrentY only grows; left-aligned images do not push it, so content beside them is not
        // moved down.
        if (page && !(dynamic_cast<TRpImage*>(item) && item->Align() == alLeft))
            page->CurrentY = std::max(page->CurrentY, r.Bottom);
    }
}

// ---------------------------------------------------------------------------

TRpGridPanel::TRpGridPanel()
{
    // The single child panel fills the grid panel and is printed once in every cell; m_child
    // points at the control that InsertControl now owns.
    auto child = std::make_unique<TRpChildPanel>();
    child->SetAlign(alClient);
    m_child = static_cast<TRpChildPanel*>(InsertControl(std::move(child)));
}

TRpControl* TRpGridPanel::ChildHost()
{
    return m_child ? static_cast<TRpControl*>(m_child) : this;
}

QRect TRpGridPanel::ClientRect() const
{
    const QRect r = TRpCustomPanel::ClientRect();
    // The client area is one cell, so aligned children are laid out at cell size.
    return QRect(r.left(), r.top(), r.width() / m_colCount, r.height() / m_rowCount);
}

void TRpGridPanel::SetColCount(int value)
{
    if (value == m_colCount)
        return;
    // Rejects counts that would make cells narrower than 10 units; a 185-wide client area allows
    // up to 18 columns.
    if (value <= 0 || TRpCustomPanel::ClientRect().width() / value < 10)
        throw ERpError("invalid colcount");
    m_colCount = value;
    Realign();
}

void TRpGridPanel::SetRowCount(int value)
{
    if (value == m_rowCount)
        return;
    if (value <= 0 || TRpCustomPanel::ClientRect().height() / value < 10)
        throw ERpError("invalid rowcount");
    m_rowCount = value;
    Realign();
}

// Texts are measured once, then the child panel prints in every cell. Cell origins come from the
// panel's Width and Height and cell size from the child panel. BeforePrintChild may change the
// cell or its content per cell.
void TRpGridPanel::Print(TRpCanvas* canvas, TRect rect)
{
    if (BeforePrint)
        BeforePrint(this, canvas, rect);
    for (int i = 0; i < m_child->ControlCount(); ++i) {
        auto* text = dynamic_cast<TRpText*>(m_child->Controls(i));
        if (text && text->IsPrintable())
            text->PrepareText(canvas, text->Text());
    }
    const int total = m_colCount * m_rowCount;
    for (int n = 0; n < total; ++n) {
        // Horizontal order fills rows first: 3 columns and n = 5 give c = 2, r = 1. Vertical order
        // fills columns: 2 rows and n = 5 give c = 2, r = 1.
        const int c = PrintDirection == pdHorz ? n % m_colCount : n / m_rowCount;
        const int r = PrintDirection == pdHorz ? n / m_colCount : n % m_rowCount;
        TRect cell;
        cell.Left = rect.Left + c * Width() / m_colCount;
        cell.Top = rect.Top + r * Height() / m_rowCount;
        cell.Right = cell.Left + m_child->Width();
        cell.Bottom = cell.Top + m_child->Height();
        if (BeforePrintChild)
            BeforePrintChild(this, canvas, c, r, cell);
        m_child->Print(canvas, cell);
        if (AfterPrintChild)
            AfterPrintChild(this, canvas, c, r, cell);
    }
    if (AfterPrint)
        AfterPrint(this, canvas, rect);
}

// ---------------------------------------------------------------------------

TRpPage::TRpPage()
{
    SetBounds(0, 0, A4Short, A4Long);
}

TRpPage::~TRpPage() = default;

QRect TRpPage::ClientRect() const
{
    return QRect(MarginLeft(), MarginTop(), Width() - MarginLeft() - MarginRight(),
                 Height() - MarginTop() - MarginBottom());
}

void TRpPage::SetMargin(int index, int value)
{
    // The margin must be non-negative, new and under half the width; width 1192 allows at most
    // 595.
    if (value < 0 || value == m_margins[index] || value * 2 >= Width())
        return;
    m_margins[index] = value;
    Realign();
}

TPageSize TRpPage::PageSize() const
{
    if (Width() == A4Short && Height() == A4Long)
        return psA4Portrait;
    if (Width() == A4Long && Height() == A4Short)
        return psA4Landscape;
    return psUserDefined;
}

// psUserDefined changes nothing; the position is kept in every case.
void TRpPage::SetPageSize(TPageSize value)
{
    if (value == psA4Portrait)
        SetBounds(Left(), Top(), A4Short, A4Long);
    else if (value == psA4Landscape)
        SetBounds(Left(), Top(), A4Long, A4Short);
}

// An injected Clock wins, then the report's time, then the system clock.
QDateTime TRpPage::Now() const
{
    if (Clock)
        return Clock();
    if (m_report)
        return m_report->Now();
    return QDateTime::currentDateTime();
}

// Creates a private PDF document and canvas on first use; the page owns both. MeasureBand uses
// them when no report is running.
TRpCanvas* TRpPage::MeasuringCanvas()
{
    if (!m_measureCanvas) {
        m_measureDoc = std::make_unique<TPdfDoc>();
        m_measureCanvas = std::make_unique<TRpCanvas>();
        m_measureCanvas->SetPdfCanvas(m_measureDoc->CreateMeasuringCanvas());
    }
    return m_measureCanvas.get();
}

// Sorted by top; only non-printable items are dropped, while other controls such as panels stay.
std::vector<TRpControl*> TRpPage::OrderedChildren(const TRpControl* parent) const
{
    std::vector<TRpControl*> result = parent->ChildrenByTop();
    std::erase_if(result, [](TRpControl* c) {
        const auto* item = dynamic_cast<TRpItem*>(c);
        return item && !item->IsPrintable();
    });
    return result;
}

// Starts at the bottom margin line and rises to the top of any printable page-footer or summary
// band, by default only bottom-aligned ones. Example: height 1684, bottom margin 40 gives 1644; a
// footer at 1600 lowers it to 1600.
void TRpPage::CalcBottomLimit(bool anyAlign)
{
    BottomLimit = Height() - MarginBottom();
    for (int i = 0; i < ControlCount(); ++i) {
        const auto* band = dynamic_cast<TRpLayoutPanel*>(Controls(i));
        if (band && band->IsPrintable() && (band->BandType == btPageFooter || band->BandType == btSummary)
            && (anyAlign || band->Align() == alBottom))
            BottomLimit = std::min(BottomLimit, band->Top());
    }
}

// With OnNeedData, the handler runs with an increasing DetailCount and the detail bands print
// again each time it sets more. The PDF page starts after the first call, even when that call sets
// no more. The last footer prints under the page-change guard so it cannot break the page, and the
// page design is finished only if a page was made.
void TRpPage::PrintPageDesign(TRpReport* report)
{
    m_report = report;
    m_pageMade = false;
    CalcBottomLimit();
    if (OnNeedData) {
        bool more = false;
        do {
            more = false;
            ++DetailCount;
            OnNeedData(this, more, DetailCount);
            if (DetailCount == 1)
                StartPdfPage();
            if (more)
                PrintBands(btDetail);
        } while (more);
    } else {
        StartPdfPage();
        PrintBands(btDetail);
    }
    PrintBands(btSummary);
    if (PrintLastPageFooter) {
        ++m_pageChange;
        PrintBands(btPageFooter);
        --m_pageChange;
    }
    if (m_pageMade)
        report->FinishPageDesign();
}

// The page size is set right after the page is made so that the page
// events and the frame already see it on landscape and user-sized pages.
void TRpPage::StartPdfPage()
{
    // Makes the page and sets its size, puts CurrentY just below the top margin, runs OnPrintPage,
    // draws the frame and recomputes the limit. Title, header and undefined bands then print under
    // the guard, so they never cause another break.
    TRpReport* report = m_report;
    report->MakePdfPage(this);
    m_pageMade = true;
    TRpCanvas* canvas = report->Canvas();
    canvas->PdfCanvas()->SetPageWidth(float(Width()));
    canvas->PdfCanvas()->SetPageHeight(float(Height()));
    CurrentY = MarginTop() + 1;
    if (OnPrintPage)
        OnPrintPage(this, canvas);
    RpDrawFrame(canvas, TRect{MarginLeft(), MarginTop(), Width() - MarginRight(), Height() - MarginBottom()},
                Frame, clNone);
    CalcBottomLimit();
    ++m_pageChange;
    if (report->PageNumber() == 1) {
        PrintBands(btTitle);
        if (PrintFirstPageHeader)
            PrintBands(btPageHeader);
    } else {
        PrintBands(btPageHeader);
    }
    PrintBands(btUndefined);
    --m_pageChange;
}

// The footer closes the old page under the guard before StartPdfPage opens the next one.
void TRpPage::PageBreak()
{
    ++m_pageChange;
    PrintBands(btPageFooter);
    --m_pageChange;
    StartPdfPage();
}

void TRpPage::PrintBands(TRpBandType type)
{
    for (TRpControl* child : OrderedChildren(this))
        PrintBandGuarded(child, type);
}

// A band that fails is left out and the next one follows; the failure is
// handed to the report, which then ends the run with False.
void TRpPage::PrintBandGuarded(TRpControl* child, TRpBandType type)
{
    try {
        auto* band = dynamic_cast<TRpLayoutPanel*>(child);
        if (!band)
            return;
        if (band->BandType == type) {
            PrintBand(band);
        } else if (auto* gridPanel = dynamic_cast<TRpGridPanel*>(band); gridPanel && type == btDetail) {
            if (DetailCount > 1)
                PageBreak();
            TRpChildPanel* inner = gridPanel->ChildPanel();
            inner->SetAlign(alNone);
            inner->SetBounds(gridPanel->Left(), gridPanel->Top(), inner->Width(), inner->Height());
        }
    } catch (const std::exception& e) {
        if (m_report)
            m_report->ReportBandError(child->Name + QStringLiteral(": ") + platform::exceptionText(e));
    }
}

// Height an auto-stretch band needs: the largest child bottom. Texts and grids stack after the
// previous one when top-aligned, grids are capped at the space left, and other children count only
// their Height. The report canvas is used when running, else the measuring canvas.
int TRpPage::MeasureBand(TRpLayoutPanel* band)
{
    TRpCanvas* canvas = m_report ? m_report->Canvas() : MeasuringCanvas();
    int m = 0;
    const int spaceLeft = BottomLimit - CurrentY;
    if (auto* grid = dynamic_cast<TRpGrid*>(band); grid && grid->Printable)
        m = std::min(grid->CalcRowHeights(canvas) + grid->Top(), spaceLeft);
    int previous = 0;
    for (TRpControl* child : OrderedChildren(band)) {
        int bottom = 0;
        if (auto* text = dynamic_cast<TRpText*>(child); text && text->Printable) {
            text->PrepareText(canvas, text->Text());
            bottom = (child->Align() == alTop ? previous : child->Top()) + text->MeasuredHeight();
            previous = bottom;
        } else if (auto* grid = dynamic_cast<TRpGrid*>(child)) {
            bottom = (child->Align() == alTop ? previous : child->Top()) + grid->CalcRowHeights(canvas);
            previous = bottom;
            bottom = std::min(bottom, spaceLeft);
        } else {
            bottom = child->Height();
        }
        m = std::max(m, bottom);
    }
    return m;
}

void TRpPage::PrintBand(TRpLayoutPanel* band)
{
    TRpCanvas* canvas = m_report->Canvas();
    canvas->PdfCanvas()->SetPageWidth(float(Width()));
    canvas->PdfCanvas()->SetPageHeight(float(Height()));
    auto* grid = dynamic_cast<TRpGrid*>(band);
    if (grid && !grid->Printable)
        return;
    TRect rect{band->Left(), band->Top(), band->Left() + band->Width(), band->Top() + band->Height()};
    if (band->Align() != alClient && band->BeforePrint)
        band->BeforePrint(band, canvas, rect);
    // A band of height 0 or less is not printed, but AfterPrint still runs.
    int h = band->AutoStretch ? MeasureBand(band) : band->Height();
    if (h > 0) {
        // Bottom-aligned bands keep their design rectangle.
        if (band->Align() != alBottom) {
            if (dynamic_cast<TRpGridPanel*>(band))
                CurrentY = 0;
            if (band->Align() == alTop) {
                // A band too tall for the space left is cut to fit when it allows page breaks:
                // CurrentY 1500, h 200 and limit 1600 give h = 100. Otherwise a new page starts
                // unless inside a page change.
                if (CurrentY + h > BottomLimit) {
                    if (band->PageSettings & prAllowPageBreak)
                        h = BottomLimit - CurrentY;
                    else if (!InPageChange())
                        PageBreak();
                }
                rect.Top = CurrentY;
                rect.Bottom = CurrentY + h;
            } else if (band->Align() == alClient) {
                h = BottomLimit - CurrentY;
                rect.Top = CurrentY;
                rect.Bottom = CurrentY + h;
                band->SetHeight(h);
                if (band->BeforePrint)
                    band->BeforePrint(band, canvas, rect);
            }
        }
        band->Print(canvas, rect);
    }
    if (band->AfterPrint)
        band->AfterPrint(band, canvas, rect);
}

// Prints on the report's current canvas without making a PDF page. Every panel child prints at its
// design position, the limit counts all footer and summary bands, and the frame is drawn last,
// over the content.
void TRpPage::PrintBackSide(TRpReport* report)
{
    m_report = report;
    TRpCanvas* canvas = report->Canvas();
    canvas->PdfCanvas()->SetPageWidth(float(Width()));
    canvas->PdfCanvas()->SetPageHeight(float(Height()));
    CurrentY = MarginTop() + 1;
    CalcBottomLimit(true);
    if (OnPrintPage)
        OnPrintPage(this, canvas);
    ++m_pageChange;
    for (TRpControl* child : OrderedChildren(this)) {
        auto* band = dynamic_cast<TRpPanel*>(child);
        if (!band)
            continue;
        try {
            band->Print(canvas, TRect{band->Left(), band->Top(), band->Left() + band->Width(),
                                      band->Top() + band->Height()});
        } catch (const std::exception& e) {
            report->ReportBandError(band->Name + QStringLiteral(": ") + platform::exceptionText(e));
        }
    }
    --m_pageChange;
    RpDrawFrame(canvas, TRect{MarginLeft(), MarginTop(), Width() - MarginRight(), Height() - MarginBottom()},
                Frame, clNone);
}
