#pragma once

#include "report/rtf/Rtf.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMouseEvent;
class QPainter;
class QTextCharFormat;
class QTextEdit;
namespace Ui {
class TRTFEditor;
}

// The ruler of the editor: painted by the editor, which also handles its mouse.
class TLinealPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLinealPanel(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Editing of formatted text: toolbar, ruler with indents and tab stops,
// and the text on a QTextEdit, read and written as RTF.
class TRTFEditor : public QWidget {
    Q_OBJECT
public:
    explicit TRTFEditor(QWidget* parent = nullptr);
    ~TRTFEditor() override;

    bool OnlyPDFFonts() const { return m_onlyPdfFonts; }
    void SetOnlyPDFFonts(bool value);

    QByteArray RtfText() const;
    // Loads RTF; a malformed text is reported and what was read is shown.
    void SetRtfText(const QByteArray& rtf);
    // Inserts RTF at the caret.
    void InsertRtf(const QByteArray& rtf);

    QTextEdit* Text() const;
    QLabel* RandLinks0() const;
    QLabel* RandLinks1() const;
    QLabel* RandLinks2() const;
    QLabel* RandRechts() const;
    TLinealPanel* LinealPanel() const;
    QWidget* LinealParent() const;
    QMenu* RTFPopupMenu() const { return m_popup; }
    // The menu the text shows on a right click.
    void SetTextPopupMenu(QMenu* menu) { m_textPopup = menu; }

    // Commands of the toolbar and the menu.
    void CutClick();
    void CopyClick();
    void PasteClipboard();
    void UndoClick();
    void FontNameChange();
    void FontSizeChange();
    void BoldClick(bool down);
    void ItalicClick(bool down);
    void UnderlineClick(bool down);
    void ColorClick();
    void AlignClick(Qt::Alignment alignment);
    void BulletsClick(bool down);
    void TabelleEinfuegen();
    void BildEinfuegen();
    void InTextverarbeitungBearbeiten();
    void Zeilenabstand();

    // The ruler.
    void ParagraphToRuler();
    void RulerToParagraph();
    void SetTabAt(int x);
    void ClearTabAt(int x);
    // Tab stops of the current paragraph in points.
    QList<int> TabStops() const;

    // The outside word processor: a command line the file name is appended
    // to; empty means none is set.
    std::function<QString()> RtfEditorBefehl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillFontList();
    void SelectionChange();
    void TextChange();
    void LinealPanelPaint(QPainter& painter);
    void mergeFormat(const QTextCharFormat& format);
    void setTabStops(const QList<int>& points);
    void markerDrag(QLabel* marker, int mouseX);

    std::unique_ptr<Ui::TRTFEditor> ui;
    QMenu* m_popup = nullptr;
    QMenu* m_textPopup = nullptr;
    bool m_onlyPdfFonts = false;
    // While the controls follow the text or the ruler writes the indents,
    // the commands do nothing.
    bool m_updating = false;
};

// Line spacing as the editor proposes it ("1 fach", "1,5 fach", ...).
QString ZeilenabstandVorschlag(int regel, int wert);
// The answer to the line-spacing question as a rule and value; false
// when it changes nothing (not a number or not above 0).
bool ZeilenabstandAusAntwort(const QString& antwort, int& regel, int& wert);
// The RTF of an empty table row of the given number of columns for a right
// margin (pixels of the ruler); empty unless 0 < columns < 16.
QByteArray TabellenRtf(int spalten, int randRechts);
