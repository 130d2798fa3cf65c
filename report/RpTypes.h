#pragma once

#include "report/pdf/PdfCanvas.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Value types shared by the report pages, bands, items and grids.

// $00BBGGRR; negative values are system colours.
using TColor = TPdfColor;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
// A system colour resolved to RGB; white counts as no colour (clNone).
TColor RpResolveColor(TColor color);

// Rectangle in layout units, y growing downward; Right and Bottom exclusive
// as the form controls counted them.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Which PDF pages of a page design a band or item prints on.
enum TPageSetting { prPrintOnFirstPage = 1, prPrintOnLastPage = 2,
                    prPrintOnContinuationPages = 4, prAllowPageBreak = 8 };
using TPageSettings = unsigned;
inline constexpr TPageSettings DefaultPageSettings =
    prPrintOnFirstPage | prPrintOnLastPage | prPrintOnContinuationPages;

enum TRpBandType { btUndefined, btTitle, btPageHeader, btDetail, btPageFooter, btSummary };
enum TPageSize { psUserDefined, psA4Portrait, psA4Landscape };
enum TPrintDirection { pdHorz, pdVert };
enum TRpFontName { fnFixedWidth, fnArial, fnTimesRoman, fnScript };
enum TStretchMode { smNone, smStretch, smStretchProportional };
enum TLineMode { lmDefault, lmFrame, lmFrameHeading, lmGrid, lmGridHeading };

// Frame drawn around pages, bands, texts and grid cells.
struct TRpFrame {
    TColor Color = 0;
    bool DrawTop = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    bool DrawBottom = false;
    TPenStyle Style = psSolid;
    int Width = 0;
    // index 0 top, 1 left, 2 right, 3 bottom
    bool Draw(int index) const;
    void SetDraw(int index, bool value);
};

// Misuse of the report engine; the message starts with the operation.
class ERpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A file larger than its reader accepts; not read at all.
class ERpFileTooLarge : public ERpError {
public:
    using ERpError::ERpError;
};
class EInvalidOperation : public ERpError {
public:
    using ERpError::ERpError;
};
