#pragma once

#include "report/RpControls.h"
#include "report/RpTypes.h"

#include <QDateTime>

#include <functional>
#include <memory>

class TRpCanvas;
class TRpPage;
class TRpReport;
class TPdfDoc;

using TRpPrintPageEvent = std::function<void(TRpPage* sender, TRpCanvas* canvas)>;
using TRpOnNeedDataEvent = std::function<void(TRpPage* sender, bool& moreData, int detailCount)>;
using TRpReplaceVarsEvent = std::function<void(TRpControl* sender, QString& variable)>;
using TRpPrintPanelEvent = std::function<void(TRpControl* sender, TRpCanvas* canvas, const TRect& rect)>;
using TRpPrintChildPanelEvent =
    std::function<void(TRpControl* sender, TRpCanvas* canvas, int col, int row, const TRect& rect)>;

// Frames and fills a rectangle given from the page top.
void RpDrawFrame(TRpCanvas* canvas, const TRect& rect, const TRpFrame& frame, TColor fill);
// The nearest page design among the parents of a control.
TRpPage* RpPageOf(const TRpControl* control);
// Printability of a band or item on the current PDF page of its page design.
bool RpIsPrintable(bool printable, TPageSettings settings, const TRpPage* page);

// The panel the pages and bands are made of.
class TRpCustomPanel : public TRpControl {
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor value) { m_color = value; }
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    QRect ClientRect() const override;

private:
    TColor m_color = clWindow;
    int m_borderWidth = 0;
};

// Base of all bands.
class TRpPanel : public TRpCustomPanel {
public:
    TRpPanel();
    QString ClassName() const override { return QStringLiteral("TRpPanel"); }

    bool Printable = true;
    TPageSettings PageSettings = DefaultPageSettings;
    TRpFrame Frame;

    virtual void Print(TRpCanvas* canvas, TRect rect);
    virtual bool IsPrintable() const;
    TRpPage* Page() const;

protected:
    void CheckParent(TRpControl* parent) const override;
};

// A band.
class TRpLayoutPanel : public TRpPanel {
public:
    QString ClassName() const override { return QStringLiteral("TRpLayoutPanel"); }

    TRpBandType BandType = btUndefined;
    bool AutoStretch = false;
    TRpPrintPanelEvent BeforePrint;
    TRpPrintPanelEvent AfterPrint;
};

// The inner panel of a grid panel that holds the repeated controls.
class TRpChildPanel : public TRpPanel {
public:
    QString ClassName() const override { return QStringLiteral("TRpChildPanel"); }
};

// A band that repeats its inner panel in ColCount × RowCount cells.
class TRpGridPanel : public TRpLayoutPanel {
public:
    TRpGridPanel();
    QString ClassName() const override { return QStringLiteral("TRpGridPanel"); }

    int ColCount() const { return m_colCount; }
    void SetColCount(int value);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int value);
    TPrintDirection PrintDirection = pdHorz;
    TRpPrintChildPanelEvent BeforePrintChild;
    TRpPrintChildPanelEvent AfterPrintChild;

    TRpChildPanel* ChildPanel() const { return m_child; }
    QRect ClientRect() const override;
    void Print(TRpCanvas* canvas, TRect rect) override;

protected:
    TRpControl* ChildHost() override;

private:
    TRpChildPanel* m_child = nullptr;
    int m_colCount = 1;
    int m_rowCount = 1;
};

// A page design: bands inside the margins, printed into one or more PDF
// pages by the page flow.
class TRpPage : public TRpCustomPanel {
public:
    TRpPage();
    ~TRpPage() override;
    QString ClassName() const override { return QStringLiteral("TRpPage"); }

    TRpFrame Frame;
    TRpPrintPageEvent OnBeforePrintPage;
    TRpPrintPageEvent OnPrintPage;
    TRpOnNeedDataEvent OnNeedData;
    TRpReplaceVarsEvent OnReplaceVars;
    bool PrintFirstPageHeader = true;
    bool PrintLastPageFooter = true;
    TPageSettings PageSettings = DefaultPageSettings;

    int MarginTop() const { return m_margins[0]; }
    int MarginLeft() const { return m_margins[1]; }
    int MarginRight() const { return m_margins[2]; }
    int MarginBottom() const { return m_margins[3]; }
    void SetMarginTop(int value) { SetMargin(0, value); }
    void SetMarginLeft(int value) { SetMargin(1, value); }
    void SetMarginRight(int value) { SetMargin(2, value); }
    void SetMarginBottom(int value) { SetMargin(3, value); }
    TPageSize PageSize() const;
    void SetPageSize(TPageSize value);
    QRect ClientRect() const override;

    // Run-time state of the page flow.
    TRpReport* Report() const { return m_report; }
    void SetReport(TRpReport* report) { m_report = report; }
    int DetailCount = 0;
    int CurrentY = 0;
    int BottomLimit = 0;

    // Clock of the variables DATUM and UHRZEIT; unset: the report's.
    std::function<QDateTime()> Clock;
    QDateTime Now() const;

    // The page flow.
    void PrintPageDesign(TRpReport* report);
    void StartPdfPage();
    void PrintBands(TRpBandType type);
    void PrintBand(TRpLayoutPanel* band);
    int MeasureBand(TRpLayoutPanel* band);
    void PageBreak();
    // True while footers or headers of a page change print: whatever does
    // not fit then prints beyond the limit instead of breaking again.
    bool InPageChange() const { return m_pageChange > 0; }
    // The lowest position flowing bands may reach: the bottom margin, raised
    // to printable footer and summary bands at the bottom (any of them
    // with anyAlign).
    void CalcBottomLimit(bool anyAlign = false);
    // The rest of a back side after its page was started: every band at
    // its design position.
    void PrintBackSide(TRpReport* report);
    // Children in ascending Top without the items that do not print here.
    std::vector<TRpControl*> OrderedChildren(const TRpControl* parent) const;

    // Canvas on a private document for measuring text outside a run.
    TRpCanvas* MeasuringCanvas();

private:
    void SetMargin(int index, int value);
    void PrintBandGuarded(TRpControl* child, TRpBandType type);

    int m_margins[4] = {32, 32, 32, 32};
    TRpReport* m_report = nullptr;
    int m_pageChange = 0;
    bool m_pageMade = false;
    std::unique_ptr<TPdfDoc> m_measureDoc;
    std::unique_ptr<TRpCanvas> m_measureCanvas;
};
