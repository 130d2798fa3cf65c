/*
 * Implements the rich-text editor widget, which holds a QTextEdit, a toolbar and a ruler with
 * indent markers and tab stops. Text enters and leaves as RTF bytes through RtfLesen, RtfInQt,
 * RtfAusQt and RtfSchreiben. The toolbar and context menu merge formats into the text.
 * SelectionChange copies the current format back to the buttons and then calls ParagraphToRuler.
 * The flag m_updating marks changes the editor makes to itself; while it is set, the format
 * handlers and ParagraphToRuler return at once, so a change never echoes back. Dragging a ruler
 * marker runs markerDrag, which calls RulerToParagraph; the result is the inverse of
 * ParagraphToRuler.
 */
#include "documents/ui/RTF_Editor.h"

#include "ui_RTF_Editor.h"

#include "Allgemeines/Lib.h"
#include "app/Einstellungen.h"
#include "documents/ui/Werkzeugsymbole.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"
#include "platform/Process.h"
#include "platform/ui/QtInteraction.h"
#include "report/rtf/RtfQt.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace {

// Pixels of the ruler per point: one pixel is 0.75 point.
constexpr double kPunktProPixel = 0.75;

// Rounds through RoundInt64 and narrows the result to int for widget coordinates.
int rund(double x)
{
    return int(RoundInt64(x));
}

// Draws one ruler marker on a transparent background. With kasten set it is an 11×6 box. With oben
// set it is an 11×8 triangle pointing down. Otherwise it is an 11×7 triangle pointing up.
QPixmap marke(bool oben, bool kasten)
{
    QPixmap bild(11, kasten ? 6 : (oben ? 8 : 7));
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setPen(Qt::black);
    p.setBrush(QColor(192, 192, 192));
    if (kasten) {
        p.drawRect(0, 0, 10, 5);
    } else if (oben) {
        const QPoint spitze[] = {{0, 0}, {10, 0}, {5, 6}};
        p.drawPolygon(spitze, 3);
    } else {
        const QPoint spitze[] = {{5, 0}, {10, 6}, {0, 6}};
        p.drawPolygon(spitze, 3);
    }
    return bild;
}

// The colour dialog behind the interaction service's "Farbe".
platform::DialogResult farbeWaehlen(const platform::DialogRequest& request)
{
    platform::DialogResult result;
    // A cancelled dialog returns an invalid colour; the result then stays default-constructed, so
    // its button is not mrOk.
    const QColor farbe = QColorDialog::getColor(QColor(request.value), QApplication::activeWindow(), request.caption);
    if (farbe.isValid()) {
        result.button = platform::mrOk;
        result.value = farbe.name();
    }
    return result;
}

} // namespace

// The ruler panel draws nothing itself; painting and mouse input go to the callbacks the editor
// sets.
void TLinealPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void TLinealPanel::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void TLinealPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

// Returns the text the line spacing prompt starts with. The three named rules get fixed texts. Any
// other rule shows wert divided by 240, so a value of 480 gives a factor of 2.
QString ZeilenabstandVorschlag(int regel, int wert)
{
    switch (regel) {
    case RtfAbstandEinfach: return QStringLiteral("1 fach");
    case RtfAbstandAnderthalb: return QStringLiteral("1,5 fach");
    case RtfAbstandDoppelt: return QStringLiteral("2 fach");
    default: return FloatToStrGeneral(wert / 240.0) + QStringLiteral(" fach");
    }
}

// Reads the factor before the first blank. A factor that is not above zero makes the answer
// invalid. Exactly 1, 1.5 and 2 map to the named rules with wert 0. Any other factor becomes a
// line count times 240, capped at 1e9; for example, 1.25 gives RtfAbstandZeilen with wert 300.
bool ZeilenabstandAusAntwort(const QString& antwort, int& regel, int& wert)
{
    QString rest = antwort.trimmed();
    const double x = NextFloat(rest, u' ', 0.0);
    if (!(x > 0))
        return false;
    wert = 0;
    if (x == 1)
        regel = RtfAbstandEinfach;
    else if (x == 1.5)
        regel = RtfAbstandAnderthalb;
    else if (x == 2)
        regel = RtfAbstandDoppelt;
    else {
        regel = RtfAbstandZeilen;
        wert = rund(std::min(x * 240, 1e9));
    }
    return true;
}

// Builds an RTF snippet with one table row of equal cells. Fewer than 1 or more than 15 columns
// give an empty array. Each cell is randRechts/7/spalten wide, with integer division at each step,
// times 100 per cell. For example, randRechts 700 and 4 columns give the cell edges 2500, 5000,
// 7500 and 10000.
QByteArray TabellenRtf(int spalten, int randRechts)
{
    if (spalten <= 0 || spalten >= 16)
        return {};
    const qint64 breite = (randRechts / 7) / spalten;
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset0 Arial;}}"
                     "\r\n\\trowd\\trgaph100\r\n";
    for (int k = 1; k <= spalten; ++k)
        rtf += "\\cellx" + QByteArray::number(k * breite * 100) + "\\pard\\intbl\r\n";
    rtf += "\\li100\r\n\\pard\r\n}";
    // The row ends between the CR and the LF of the "\li100" line.
    rtf.insert(rtf.size() - 9, "\\row\r\n");
    return rtf;
}

TRTFEditor::TRTFEditor(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TRTFEditor>())
{
    ui->setupUi(this);
    // The colour dialog is registered under the name ColorClick asks for, so colour choice goes
    // through the interaction service.
    platform::registerDialogHandler(QStringLiteral("Farbe"), farbeWaehlen);
    // The theme's icons where the desktop has them, else Qt's or our own;
    // each button's hint is its tooltip.
    const auto symbol = [](const char* thema, TWerkzeugSymbol eigen) {
        return QIcon::fromTheme(QLatin1String(thema), WerkzeugSymbol(eigen));
    };
    ui->CutButton->setIcon(symbol("edit-cut", TWerkzeugSymbol::Ausschneiden));
    ui->CopyButton->setIcon(symbol("edit-copy", TWerkzeugSymbol::Kopieren));
    ui->PasteButton->setIcon(symbol("edit-paste", TWerkzeugSymbol::Einfuegen));
    ui->UndoButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack)));
    ui->LeftAlign->setIcon(symbol("format-justify-left", TWerkzeugSymbol::Linksbuendig));
    ui->CenterAlign->setIcon(symbol("format-justify-center", TWerkzeugSymbol::Zentriert));
    ui->RightAlign->setIcon(symbol("format-justify-right", TWerkzeugSymbol::Rechtsbuendig));
    ui->BulletsButton->setIcon(symbol("format-list-unordered", TWerkzeugSymbol::Aufzaehlung));
    ui->ToolButton26->setIcon(symbol("insert-table", TWerkzeugSymbol::Tabelle));
    ui->ToolButton32->setIcon(symbol("insert-image", TWerkzeugSymbol::Bild));
    ui->ToolButton1->setIcon(symbol("document-edit", TWerkzeugSymbol::Textverarbeitung));
    QFont fett = ui->BoldButton->font();
    fett.setBold(true);
    ui->BoldButton->setFont(fett);
    QFont kursiv = ui->ItalicButton->font();
    kursiv.setItalic(true);
    ui->ItalicButton->setFont(kursiv);
    QFont unter = ui->UnderlineButton->font();
    unter.setUnderline(true);
    ui->UnderlineButton->setFont(unter);
    ui->UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    ui->RandLinks2->setPixmap(marke(true, false));
    ui->RandLinks1->setPixmap(marke(false, false));
    ui->RandLinks0->setPixmap(marke(false, true));
    ui->RandRechts->setPixmap(marke(false, false));
    ui->LinealPanel->setAutoFillBackground(false);

    // The context menu is kept in m_textPopup as well; the right-click handler shows whatever that
    // member holds.
    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("Ausschneiden"), QKeySequence(QStringLiteral("Ctrl+X")), this, [this] { CutClick(); });
    m_popup->addAction(QStringLiteral("Kopieren"), QKeySequence(QStringLiteral("Ctrl+C")), this, [this] { CopyClick(); });
    m_popup->addAction(QStringLiteral("Einfügen"), QKeySequence(QStringLiteral("Ctrl+V")), this,
                       [this] { PasteClipboard(); });
    m_popup->addSeparator();
    m_popup->addAction(QStringLiteral("Zeilenabstand..."), this, [this] { Zeilenabstand(); });
    m_textPopup = m_popup;

    connect(ui->CutButton, &QToolButton::clicked, this, platform::guardedSlot([this] { CutClick(); }));
    connect(ui->CopyButton, &QToolButton::clicked, this, platform::guardedSlot([this] { CopyClick(); }));
    connect(ui->PasteButton, &QToolButton::clicked, this, platform::guardedSlot([this] { PasteClipboard(); }));
    connect(ui->UndoButton, &QToolButton::clicked, this, platform::guardedSlot([this] { UndoClick(); }));
    connect(ui->FontName, &QComboBox::currentIndexChanged, this, platform::guardedSlot([this] { FontNameChange(); }));
    connect(ui->FontSize, &QLineEdit::textEdited, this, platform::guardedSlot([this] { FontSizeChange(); }));
    // The spin box only updates the size box and applies the size when the text differs from it.
    // This prevents a second FontSizeChange after the size box has already set the value.
    connect(ui->UpDown1, &QSpinBox::valueChanged, this, platform::guardedSlot([this](int v) {
        if (ui->FontSize->text() != QString::number(v)) {
            ui->FontSize->setText(QString::number(v));
            FontSizeChange();
        }
    }));
    connect(ui->BoldButton, &QToolButton::clicked, this, platform::guardedSlot([this](bool d) { BoldClick(d); }));
    connect(ui->ItalicButton, &QToolButton::clicked, this, platform::guardedSlot([this](bool d) { ItalicClick(d); }));
    connect(ui->UnderlineButton, &QToolButton::clicked, this,
            platform::guardedSlot([this](bool d) { UnderlineClick(d); }));
    connect(ui->ColorButton, &QToolButton::clicked, this, platform::guardedSlot([this] { ColorClick(); }));
    connect(ui->LeftAlign, &QToolButton::clicked, this, platform::guardedSlot([this] { AlignClick(Qt::AlignLeft); }));
    connect(ui->CenterAlign, &QToolButton::clicked, this,
            platform::guardedSlot([this] { AlignClick(Qt::AlignHCenter); }));
    connect(ui->RightAlign, &QToolButton::clicked, this, platform::guardedSlot([this] { AlignClick(Qt::AlignRight); }));
    connect(ui->BulletsButton, &QToolButton::clicked, this, platform::guardedSlot([this](bool d) { BulletsClick(d); }));
    connect(ui->ToolButton26, &QToolButton::clicked, this, platform::guardedSlot([this] { TabelleEinfuegen(); }));
    connect(ui->ToolButton32, &QToolButton::clicked, this, platform::guardedSlot([this] { BildEinfuegen(); }));
    connect(ui->ToolButton1, &QToolButton::clicked, this,
            platform::guardedSlot([this] { InTextverarbeitungBearbeiten(); }));
    connect(ui->Text, &QTextEdit::cursorPositionChanged, this, platform::guardedSlot([this] { SelectionChange(); }));
    connect(ui->Text, &QTextEdit::selectionChanged, this, platform::guardedSlot([this] { SelectionChange(); }));
    connect(ui->Text, &QTextEdit::textChanged, this, platform::guardedSlot([this] { TextChange(); }));
    connect(ui->Text, &QTextEdit::customContextMenuRequested, this, platform::guardedSlot([this](const QPoint& p) {
        if (m_textPopup)
            m_textPopup->popup(ui->Text->mapToGlobal(p));
    }));
    ui->Text->viewport()->installEventFilter(this);
    ui->Text->viewport()->setAcceptDrops(true);
    for (QLabel* m : {ui->RandLinks0, ui->RandLinks1, ui->RandLinks2, ui->RandRechts})
        m->installEventFilter(this);
    ui->LinealPanel->OnPaint = [this](QPainter& p) { LinealPanelPaint(p); };
    // A left click on the ruler sets a tab stop at that x, or moves the stop within 6 pixels of
    // it.
    ui->LinealPanel->OnMouseDown = [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton)
            SetTabAt(int(e->position().x()));
    };
    // Dragging with the left button down moves a tab. Dragging below the bottom edge of the ruler
    // clears the stop under the mouse.
    ui->LinealPanel->OnMouseMove = [this](QMouseEvent* e) {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        if (e->position().y() > ui->LinealPanel->height())
            ClearTabAt(int(e->position().x()));
        else
            SetTabAt(int(e->position().x()));
    };

    // Initialize.
    FillFontList();
    ui->Text->clear();
    ui->FontName->setCurrentIndex(ui->FontName->findText(QStringLiteral("Arial")));
    ui->FontSize->setText(QStringLiteral("12"));
    QTextCharFormat groesse;
    groesse.setFontPointSize(12);
    ui->Text->mergeCurrentCharFormat(groesse);
    ParagraphToRuler();
}

TRTFEditor::~TRTFEditor() = default;

QTextEdit* TRTFEditor::Text() const { return ui->Text; }
QLabel* TRTFEditor::RandLinks0() const { return ui->RandLinks0; }
QLabel* TRTFEditor::RandLinks1() const { return ui->RandLinks1; }
QLabel* TRTFEditor::RandLinks2() const { return ui->RandLinks2; }
QLabel* TRTFEditor::RandRechts() const { return ui->RandRechts; }
TLinealPanel* TRTFEditor::LinealPanel() const { return ui->LinealPanel; }
QWidget* TRTFEditor::LinealParent() const { return ui->LinealParent; }

// Refills the list at once. The current font name is not kept, because the list is cleared.
void TRTFEditor::SetOnlyPDFFonts(bool value)
{
    m_onlyPdfFonts = value;
    FillFontList();
}

void TRTFEditor::FillFontList()
{
    // The signal blocker keeps clear() and addItems from firing FontNameChange and changing the
    // text's font.
    const QSignalBlocker blocker(ui->FontName);
    ui->FontName->clear();
    if (m_onlyPdfFonts) {
        ui->FontName->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")});
        return;
    }
    // The three standard names are added when the system lacks them, so the editor can always
    // select Arial and the others, and the list stays in case-insensitive order.
    QStringList namen = QFontDatabase::families();
    for (const char* standard : {"Arial", "Times New Roman", "Courier New"})
        if (!namen.contains(QLatin1String(standard)))
            namen << QString::fromLatin1(standard);
    namen.sort(Qt::CaseInsensitive);
    ui->FontName->addItems(namen);
}

QByteArray TRTFEditor::RtfText() const
{
    return RtfSchreiben(RtfAusQt(*ui->Text->document()));
}

// A read error is shown, but whatever was read still replaces the text. Filling the text runs with
// m_updating set, and the toolbar is synced afterwards from the start of the text.
void TRTFEditor::SetRtfText(const QByteArray& rtf)
{
    const RtfLeseErgebnis gelesen = RtfLesen(rtf);
    if (!gelesen.Ok())
        platform::ShowMessage(gelesen.Fehler);
    m_updating = true;
    RtfInQt(*ui->Text->document(), gelesen.Dokument);
    m_updating = false;
    ui->Text->moveCursor(QTextCursor::Start);
    SelectionChange();
}

// Unlike SetRtfText, a read error inserts nothing; otherwise the snippet goes in at the caret, and
// the caret moves past it.
void TRTFEditor::InsertRtf(const QByteArray& rtf)
{
    const RtfLeseErgebnis gelesen = RtfLesen(rtf);
    if (!gelesen.Ok()) {
        platform::ShowMessage(gelesen.Fehler);
        return;
    }
    QTextCursor cursor = ui->Text->textCursor();
    RtfEinfuegen(cursor, gelesen.Dokument);
    ui->Text->setTextCursor(cursor);
}

void TRTFEditor::mergeFormat(const QTextCharFormat& format)
{
    if (m_updating)
        return;
    // Without a selection the format applies to what is typed next.
    ui->Text->mergeCurrentCharFormat(format);
}

void TRTFEditor::CutClick() { ui->Text->cut(); }
void TRTFEditor::CopyClick() { ui->Text->copy(); }
void TRTFEditor::UndoClick() { ui->Text->undo(); }

// An empty clipboard or one without formats does nothing. A picture is re-encoded as PNG. Its last
// two sizes are the pixel sizes times 15, so a 200×100 image gives 3000×1500. Everything else goes
// to QTextEdit::paste.
void TRTFEditor::PasteClipboard()
{
    const QMimeData* daten = QApplication::clipboard()->mimeData();
    if (!daten || daten->formats().isEmpty())
        return;
    if (daten->hasImage()) {
        // A picture is pasted as a plain picture, whatever came with it.
        const QImage bild = qvariant_cast<QImage>(daten->imageData());
        if (bild.isNull())
            return;
        QByteArray png;
        QBuffer puffer(&png);
        puffer.open(QIODevice::WriteOnly);
        bild.save(&puffer, "PNG");
        RtfDokument d;
        RtfLauf lauf;
        lauf.Text = QString(QChar(RtfObjektZeichen));
        lauf.Bild.push_back(RtfBild{RtfBildArt::Png, png, bild.width(), bild.height(), bild.width() * 15,
                                    bild.height() * 15});
        d.Absaetze.front().Laeufe.push_back(std::move(lauf));
        QTextCursor cursor = ui->Text->textCursor();
        RtfEinfuegen(cursor, d);
        return;
    }
    ui->Text->paste();
}

// The handler returns while the list is being filled or synced, and when nothing is selected
// (index below 0).
void TRTFEditor::FontNameChange()
{
    if (m_updating || ui->FontName->currentIndex() < 0)
        return;
    QTextCharFormat f;
    f.setFontFamilies({ui->FontName->currentText()});
    mergeFormat(f);
}

// An empty box is ignored while the user is typing. Text that is not an integer gets a message.
// Sizes of 0 or below, and a size equal to the current rounded size, change nothing.
void TRTFEditor::FontSizeChange()
{
    if (m_updating)
        return;
    const QString text = ui->FontSize->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int groesse = text.toInt(&ok);
    if (!ok) {
        platform::ShowMessage(QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert.").arg(text));
        return;
    }
    if (groesse > 0 && groesse != int(std::lround(ui->Text->currentCharFormat().fontPointSize()))) {
        QTextCharFormat f;
        f.setFontPointSize(groesse);
        mergeFormat(f);
    }
}

// The button's checked state sets or clears bold; italic and underline below work the same way.
void TRTFEditor::BoldClick(bool down)
{
    QTextCharFormat f;
    f.setFontWeight(down ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
}

void TRTFEditor::ItalicClick(bool down)
{
    QTextCharFormat f;
    f.setFontItalic(down);
    mergeFormat(f);
}

void TRTFEditor::UnderlineClick(bool down)
{
    QTextCharFormat f;
    f.setFontUnderline(down);
    mergeFormat(f);
}

// The current text colour goes in as the preset. An invalid colour name in the answer is ignored,
// like a cancel.
void TRTFEditor::ColorClick()
{
    if (m_updating)
        return;
    platform::DialogRequest frage;
    frage.kind = platform::DialogKind::Other;
    frage.name = QStringLiteral("Farbe");
    frage.value = ui->Text->currentCharFormat().foreground().color().name();
    const platform::DialogResult antwort = platform::interaction().ask(frage);
    if (antwort.button != platform::mrOk || !QColor(antwort.value).isValid())
        return;
    QTextCharFormat f;
    f.setForeground(QColor(antwort.value));
    mergeFormat(f);
}

void TRTFEditor::AlignClick(Qt::Alignment alignment)
{
    if (m_updating)
        return;
    ui->Text->setAlignment(alignment);
}

// Pressing the button creates a disc list around the current block only when the block is not
// already in a list. Releasing it takes only the caret's block out of the list and resets its
// indent to 0, so the other items stay in the list.
void TRTFEditor::BulletsClick(bool down)
{
    if (m_updating)
        return;
    QTextCursor cursor = ui->Text->textCursor();
    if (down) {
        if (!cursor.currentList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            cursor.createList(lf);
        }
        return;
    }
    if (QTextList* liste = cursor.currentList()) {
        const QTextBlock block = cursor.block();
        liste->remove(block);
        QTextBlockFormat bf = cursor.blockFormat();
        bf.setIndent(0);
        cursor.setBlockFormat(bf);
    }
}

// The prompt starts at 4 columns, and any answer outside 1 to 15 cancels. The ruler is synced
// first, so the table width comes from the right marker's current position.
void TRTFEditor::TabelleEinfuegen()
{
    QString antwort = QStringLiteral("4");
    if (!platform::InputQuery(QStringLiteral("Tabelle einfügen"), QStringLiteral("Anzahl der Spalten"), antwort))
        return;
    const int spalten = StrToIntTolerant(antwort, 0);
    if (spalten <= 0 || spalten >= 16)
        return;
    ParagraphToRuler();
    InsertRtf(TabellenRtf(spalten, ui->RandRechts->x()));
}

// Files above RtfMaxBildBytes are refused before they are read. JPEG data is embedded unchanged,
// and PNG data is kept as read. Any other format that Qt can decode, such as BMP, is re-encoded to
// PNG, because RtfBildArt offers only these two kinds.
void TRTFEditor::BildEinfuegen()
{
    platform::DialogRequest frage;
    frage.kind = platform::DialogKind::OpenFile;
    frage.caption = QStringLiteral("Bild einfügen");
    frage.filter = QStringLiteral("Bilder (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|Alle Dateien|*.*");
    const platform::DialogResult antwort = platform::interaction().ask(frage);
    if (antwort.button != platform::mrOk || antwort.value.isEmpty())
        return;
    QFile datei(antwort.value);
    if (datei.size() > RtfMaxBildBytes) {
        platform::ShowMessage(QStringLiteral("Das Bild %1 ist größer als %2 MB.")
                                  .arg(antwort.value)
                                  .arg(RtfMaxBildBytes / (1024 * 1024)));
        return;
    }
    if (!datei.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(QStringLiteral("Das Bild %1 kann nicht gelesen werden.").arg(antwort.value));
        return;
    }
    QByteArray daten = datei.readAll();
    QBuffer quelle(&daten);
    QImageReader leser(&quelle);
    const QByteArray art = leser.format();
    const QImage bild = leser.read();
    if (bild.isNull()) {
        platform::ShowMessage(QStringLiteral("Das Bild %1 kann nicht gelesen werden.").arg(antwort.value));
        return;
    }
    RtfBild rtfBild{art == "jpeg" || art == "jpg" ? RtfBildArt::Jpeg : RtfBildArt::Png, daten, bild.width(),
                    bild.height(), bild.width() * 15, bild.height() * 15};
    if (art != "png" && rtfBild.Art == RtfBildArt::Png) {
        rtfBild.Daten.clear();
        QBuffer ziel(&rtfBild.Daten);
        ziel.open(QIODevice::WriteOnly);
        bild.save(&ziel, "PNG");
    }
    RtfDokument d;
    RtfLauf lauf;
    lauf.Text = QString(QChar(RtfObjektZeichen));
    lauf.Bild.push_back(std::move(rtfBild));
    d.Absaetze.front().Laeufe.push_back(std::move(lauf));
    QTextCursor cursor = ui->Text->textCursor();
    RtfEinfuegen(cursor, d);
}

// The command comes from the RtfEditorBefehl hook when one is set, otherwise from the setting
// named RTFEditor.
void TRTFEditor::InTextverarbeitungBearbeiten()
{
    const QString befehl = (RtfEditorBefehl ? RtfEditorBefehl() : Einstellungen().SonstigesText(QStringLiteral("RTFEditor")))
                               .trimmed();
    if (befehl.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Es ist kein Programm zum Bearbeiten von RTF-Texten eingestellt.\r\n"
                                             "Bitte in den Einstellungen unter \"RTFEditor\" den Befehl eintragen."));
        return;
    }
    // A folder of our own, readable by nobody else, instead of a fixed path.
    QTemporaryDir ordner;
    const QString datei = ordner.isValid() ? ordner.filePath(QStringLiteral("Text.rtf")) : QString();
    QFile f(datei);
    if (datei.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(RtfText()) < 0 || !f.flush()) {
        platform::ShowMessage((datei.isEmpty() ? QStringLiteral("Text.rtf") : datei)
                              + QStringLiteral(" kann nicht erstellt werden!"));
        return;
    }
    f.close();
    // A command with the placeholder %1 gets the file path there; any other command gets the path
    // as its last argument.
    platform::ProcessCommand cmd = platform::commandFromTemplate(befehl, {datei});
    if (!befehl.contains(QStringLiteral("%1")))
        cmd.arguments.append(datei);
    // The text stays disabled while the outside program runs, and runAndWait blocks until it ends.
    // The file is read back even if the program exited with an error, as long as it started.
    ui->Text->setEnabled(false);
    const platform::ProcessResult r = platform::runAndWait(cmd, ordner.path());
    ui->Text->setEnabled(true);
    if (!r.started) {
        platform::ShowMessage(QStringLiteral("Das Programm %1 kann nicht gestartet werden.\r\n%2").arg(cmd.program, r.error));
        return;
    }
    QFile zurueck(datei);
    if (!zurueck.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(QStringLiteral("%1 kann nicht gelesen werden.").arg(datei));
        return;
    }
    SetRtfText(zurueck.readAll());
}

// Only the line height of the current block is merged; margins, alignment and tabs of the block
// stay as they are.
void TRTFEditor::Zeilenabstand()
{
    if (m_updating)
        return;
    const RtfAbsatzformat p = RtfAbsatzformatAusQt(ui->Text->textCursor().blockFormat());
    QString antwort = ZeilenabstandVorschlag(p.Zeilenabstandsregel, p.Zeilenabstand);
    if (!platform::InputQuery(QStringLiteral("Zeilenabstand"), QStringLiteral("Zeilenabstand:"), antwort))
        return;
    RtfAbsatzformat neu;
    if (!ZeilenabstandAusAntwort(antwort, neu.Zeilenabstandsregel, neu.Zeilenabstand))
        return;
    const QTextBlockFormat q = RtfAbsatzformatNachQt(neu);
    QTextBlockFormat abstand;
    abstand.setLineHeight(q.lineHeight(), q.lineHeightType());
    ui->Text->textCursor().mergeBlockFormat(abstand);
}

// Runs with m_updating set, so that changing the toolbar does not write formats back into the
// text. An unset point size reads as 0 and is shown as 10. A font name missing from the list is
// shown as edit text. The ruler is synced only after the flag is cleared, because ParagraphToRuler
// returns while it is set.
void TRTFEditor::SelectionChange()
{
    if (m_updating)
        return;
    m_updating = true;
    const QTextCharFormat f = ui->Text->currentCharFormat();
    const RtfZeichenformat z = RtfZeichenformatAusQt(f);
    ui->BoldButton->setChecked(z.Fett);
    ui->ItalicButton->setChecked(z.Kursiv);
    ui->UnderlineButton->setChecked(z.Unterstrich != 0);
    ui->BulletsButton->setChecked(ui->Text->textCursor().currentList() != nullptr);
    int groesse = int(std::lround(f.fontPointSize()));
    if (groesse == 0)
        groesse = 10;
    ui->FontSize->setText(QString::number(groesse));
    {
        const QSignalBlocker blocker(ui->UpDown1);
        ui->UpDown1->setValue(groesse);
    }
    const int index = ui->FontName->findText(z.Schrift);
    ui->FontName->setCurrentIndex(index);
    if (index < 0)
        ui->FontName->setEditText(z.Schrift);
    const Qt::Alignment a = ui->Text->alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        ui->RightAlign->setChecked(true);
    else if (a & Qt::AlignHCenter)
        ui->CenterAlign->setChecked(true);
    else
        ui->LeftAlign->setChecked(true);
    m_updating = false;
    ParagraphToRuler();
}

// Acts only when the editor widget itself has focus and no sync is running. It merges the size
// box's value, or 12 when the box is unreadable, into the typing format when that value differs
// from the rounded current size.
void TRTFEditor::TextChange()
{
    if (m_updating || !hasFocus())
        return;
    // The box shows whole points: a half size stays while it rounds to it.
    const int groesse = StrToIntTolerant(ui->FontSize->text(), 12);
    if (groesse == int(std::lround(ui->Text->currentCharFormat().fontPointSize())))
        return;
    QTextCharFormat f;
    f.setFontPointSize(groesse);
    ui->Text->mergeCurrentCharFormat(f);
}

// Each value is converted to points and back to pixels. For example, a left margin of 40 px with a
// text indent of −20 px places the upper marker at 20 px and the lower marker at 40 px. A negative
// right indent widens the ruler first, so the right marker can sit beyond the text's edge.
void TRTFEditor::ParagraphToRuler()
{
    if (m_updating)
        return;
    const QTextBlockFormat b = ui->Text->textCursor().blockFormat();
    // Points as the rich text keeps them: first line, following lines
    // relative to it, right indent.
    const double first = (b.leftMargin() + b.textIndent()) * kPunktProPixel;
    const double left = -b.textIndent() * kPunktProPixel;
    const double right = b.rightMargin() * kPunktProPixel;
    ui->RandLinks2->move(rund(first / kPunktProPixel), ui->RandLinks2->y());
    ui->RandLinks1->move(rund((first + left) / kPunktProPixel), ui->RandLinks1->y());
    ui->RandLinks0->move(ui->RandLinks1->x(), ui->RandLinks0->y());
    if (right < 0)
        ui->LinealPanel->resize(rund(ui->Text->width() + 10 - right / kPunktProPixel), ui->LinealPanel->height());
    ui->RandRechts->move(rund(ui->LinealPanel->width() - 10 - right / kPunktProPixel), ui->RandRechts->y());
    ui->LinealPanel->update();
}

// This is the inverse of ParagraphToRuler. Markers at 20 px and 40 px give first 15 pt and left 15
// pt, so the left margin is back at 40 px and the indent at −20 px. The flag is set while the
// format is merged, so the change does not move the markers under the mouse.
void TRTFEditor::RulerToParagraph()
{
    m_updating = true;
    const int first = rund(ui->RandLinks2->x() * kPunktProPixel);
    const int left = rund(ui->RandLinks1->x() * kPunktProPixel - first);
    const int right = rund((ui->LinealPanel->width() - 10 - ui->RandRechts->x()) * kPunktProPixel);
    QTextBlockFormat b;
    b.setLeftMargin((first + left) / kPunktProPixel);
    b.setTextIndent(-left / kPunktProPixel);
    b.setRightMargin(right / kPunktProPixel);
    ui->Text->textCursor().mergeBlockFormat(b);
    m_updating = false;
    ui->LinealPanel->update();
}

// Positions in points, rounded; a tab at 100 px gives 75.
QList<int> TRTFEditor::TabStops() const
{
    QList<int> punkte;
    for (const QTextOption::Tab& t : ui->Text->textCursor().blockFormat().tabPositions())
        punkte.append(rund(t.position * kPunktProPixel));
    return punkte;
}

void TRTFEditor::setTabStops(const QList<int>& punkte)
{
    QList<QTextOption::Tab> tabs;
    for (int p : punkte)
        tabs.append(QTextOption::Tab(p / kPunktProPixel, QTextOption::LeftTab));
    QTextBlockFormat b;
    b.setTabPositions(tabs);
    ui->Text->textCursor().mergeBlockFormat(b);
    ui->LinealPanel->update();
}

// A stop within 6 pixels of x is moved; when several are that close, the last one wins. If none is
// close, a new stop is added. A click at 100 px stores 75 points.
void TRTFEditor::SetTabAt(int x)
{
    QList<int> tabs = TabStops();
    int gefunden = -1;
    for (int i = 0; i < tabs.size(); ++i)
        if (std::abs(rund(tabs[i] / kPunktProPixel) - x) <= 6)
            gefunden = i;
    if (gefunden < 0) {
        tabs.append(0);
        gefunden = int(tabs.size()) - 1;
    }
    tabs[gefunden] = rund(x * kPunktProPixel);
    // Sorted as right-aligned texts of six characters, which is numeric order.
    std::sort(tabs.begin(), tabs.end());
    setTabStops(tabs);
}

// The stop nearest x within 6 pixels is set to 0 points. When no stop is that close, the stops
// stay as they are.
void TRTFEditor::ClearTabAt(int x)
{
    QList<int> tabs = TabStops();
    int gefunden = -1;
    for (int i = 0; i < tabs.size(); ++i)
        if (std::abs(rund(tabs[i] / kPunktProPixel) - x) <= 6)
            gefunden = i;
    if (gefunden < 0)
        return;
    tabs[gefunden] = 0;
    setTabStops(tabs);
}

// The ruler first moves itself so it lines up with the text's left edge and width. It then draws a
// white band from the leftmost marker to the right one, with a tick every 10 pixels, where every
// second tick is longer. Each tab stop is drawn as an L shape below the band.
void TRTFEditor::LinealPanelPaint(QPainter& p)
{
    TLinealPanel* lineal = ui->LinealPanel;
    p.fillRect(lineal->rect(), palette().color(QPalette::Button));
    // The text is no child of the ruler's parent: map through the frame.
    const QPoint links = ui->LinealParent->mapFrom(this, ui->Text->mapTo(this, QPoint(0, 0)));
    if (lineal->geometry() != QRect(links.x(), 0, ui->Text->width(), lineal->height()))
        lineal->setGeometry(links.x(), 0, ui->Text->width(), lineal->height());
    const int anfang = std::min(ui->RandLinks1->x(), ui->RandLinks2->x()) + 5;
    const int ende = ui->RandRechts->x() + 5;
    p.fillRect(QRect(anfang, 6, ende - anfang, 20), Qt::white);
    p.setPen(Qt::black);
    int n = 0;
    for (int x = anfang; x < ende; x += 10, ++n) {
        if (n % 2 == 0)
            p.drawLine(x, 12, x, 20);
        else
            p.drawLine(x, 14, x, 18);
    }
    p.setPen(QPen(Qt::black, 2));
    for (int t : TabStops()) {
        const int x = rund(t / kPunktProPixel);
        p.drawLine(x - 4, 26, x + 3, 26);
        p.drawLine(x, 26, x, 21);
    }
}

// The upper and lower markers move alone and take the box along under the lower one. The box moves
// the lower marker with it and shifts the upper one by the same distance, and both are pushed back
// to at least 30 px left of the right marker. The right marker stays within the ruler's width and
// at least 30 px right of both left markers. mouseX is in ruler coordinates, and each marker is
// centred on it.
void TRTFEditor::markerDrag(QLabel* marker, int mouseX)
{
    QLabel* unten = ui->RandLinks1;
    QLabel* oben = ui->RandLinks2;
    QLabel* kasten = ui->RandLinks0;
    QLabel* rechts = ui->RandRechts;
    if (marker == unten || marker == oben) {
        marker->move(std::max(0, mouseX - marker->width() / 2), marker->y());
        kasten->move(unten->x(), kasten->y());
    } else if (marker == kasten) {
        kasten->move(std::max(0, mouseX - kasten->width() / 2), kasten->y());
        const int d = kasten->x() - unten->x();
        unten->move(kasten->x(), unten->y());
        oben->move(oben->x() + d, oben->y());
        for (QLabel* m : {unten, oben})
            if (m->x() > rechts->x() - 30)
                m->move(rechts->x() - 30, m->y());
    } else if (marker == rechts) {
        int x = std::min(mouseX - rechts->width() / 2, ui->LinealPanel->width() - 10);
        for (QLabel* m : {unten, oben})
            if (x < m->x() + 30)
                x = m->x() + 30;
        rechts->move(x, rechts->y());
    }
    RulerToParagraph();
}

bool TRTFEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse moves over any watched label are consumed, dragging or not; other label events pass
    // through.
    if (auto* marker = qobject_cast<QLabel*>(watched)) {
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() & Qt::LeftButton)
                markerDrag(marker, marker->mapTo(ui->LinealPanel, e->position().toPoint()).x());
            return true;
        }
        return false;
    }
    if (watched == ui->Text->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Any drag is welcome; the caret follows the mouse.
            auto* e = static_cast<QDropEvent*>(event);
            e->acceptProposedAction();
            ui->Text->setFocus();
            ui->Text->setTextCursor(ui->Text->cursorForPosition(e->position().toPoint()));
            return true;
        }
        // The drop is accepted and consumed here, so the text edit's own drop handling does not
        // run.
        case QEvent::Drop:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
