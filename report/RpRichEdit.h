#pragma once

#include "report/RpItems.h"

#include <QByteArray>

#include <functional>
#include <memory>

class TRichEdit98;
class TRichEditUtil;
class TRpRicheditText;

// Hands the item the rich text to print (preset to null: none).
using TRpGetRichEditEvent = std::function<void(TRpRicheditText* sender, TRichEdit98*& richEdit)>;
// May change the RTF text before it is laid out (placeholders).
using TRpGetRichEditTextEvent = std::function<void(TRpRicheditText* sender, QByteArray& rtfText)>;

// Formatted text in a band: each character is written at the place the
// rich-text layout gives it, scaled to layout units. Without OnGetRichEdit it
// prints as a plain text item.
class TRpRicheditText : public TRpText {
public:
    TRpRicheditText();
    ~TRpRicheditText() override;
    QString ClassName() const override { return QStringLiteral("TRpRicheditText"); }

    TRpGetRichEditEvent OnGetRichEdit;
    TRpGetRichEditTextEvent OnGetRichEditText;

    // Lays out the text of OnGetRichEdit in a hidden rich text of the
    // rectangle's size; false without OnGetRichEdit or a text.
    bool PrepareRichEdit(const TRect& rect);
    void Print(TRpCanvas* canvas, TRect rect) override;
    int TextHeight() const override;
    void PrepareText(TRpCanvas* canvas, const QString& text) override;
    // Cuts itself at the page's bottom or, with prAllowPageBreak, goes on
    // on the next page.
    bool BreaksPagesItself() const override { return true; }
    int PrintedBottom() const override { return m_printedBottom; }

    // Layout units per pixel of the rich text.
    double Scale() const { return m_scale; }
    // The hidden rich text of the last PrepareRichEdit, or null.
    const TRichEdit98* HiddenRichEdit() const { return m_hidden.get(); }

private:
    int MeasureHeight();
    float CharX() const;
    float CharY() const;
    void SetAttribute(const QString& name, const QVariant& value);
    void PrintChar(char32_t code);
    void ChooseFont();
    void ApplyChosenFont();
    void PageBreakCheck();
    void PrintTableRow();
    void PrintObject();

    double m_scale;
    std::unique_ptr<TRichEdit98> m_hidden;
    std::unique_ptr<TRichEditUtil> m_util;
    QString m_lastError;

    // One print.
    TRpCanvas* m_canvas = nullptr;
    TRect m_rect;
    TRect m_inner;
    int m_pageOffset = 0;
    int m_printedBottom = 0;
    QString m_fontName;
    int m_family = 0;
    float m_fontSize = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_fontChosen = true;
};
