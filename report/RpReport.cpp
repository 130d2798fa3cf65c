/*
 * Builds one PDF from a list of page designs, writes it to FileName and shows or prints it.
 * BeginDoc creates the TPdfDoc and copies the report's metadata and viewer settings into it. While
 * a document exists, the metadata setters throw. Page designs then add pages through MakePdfPage
 * and FinishPageDesign, which slot the duplex back side in after each front page, and failed bands
 * collect in m_errors. EndDoc writes the file only when no band failed, then drops the document
 * and fires AfterPrint. Texts are encoded by TRpPdfText and RpPdfInfoText, and TRpCanvas and
 * TRpDestination turn top-down y values into PDF's bottom-up ones.
 */
#include "report/RpReport.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "platform/ExceptionText.h"
#include "platform/Interaction.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"
#include "report/RpPage.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfFonts.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QSaveFile>

#include <cerrno>

namespace {

// Tries of the save when a reader was told to let go of the file.
constexpr int MaxSaveTries = 5;

// An invalid QDateTime returns the default-constructed value; otherwise only the date and clock
// fields are copied, with no time zone.
TPdfDateTime ToPdfDateTime(const QDateTime& value)
{
    TPdfDateTime result;
    if (!value.isValid())
        return result;
    const QDate d = value.date();
    const QTime t = value.time();
    result.Year = d.year();
    result.Month = d.month();
    result.Day = d.day();
    result.Hour = t.hour();
    result.Minute = t.minute();
    result.Second = t.second();
    return result;
}

// Writes the PDF straight into the save file.
class TSaveFileStream final : public TPdfByteStream {
public:
    // Holds the QSaveFile by reference, so the file must outlive the stream, as it does inside
    // SaveFile.
    explicit TSaveFileStream(QSaveFile& file) : m_file(file) {}
    void Write(const char* data, std::size_t size) override
    {
        // Qt names a failed write in English or as "Unknown error".
        errno = 0;
        // A short write counts as a failure just like an error, and errno was cleared so that the
        // reason names this write only.
        if (m_file.write(data, qint64(size)) != qint64(size))
            throw EPdfStreamError(platform::dateiGrund(m_file, errno).toStdString());
    }
    using TPdfByteStream::Write;
    std::int64_t GetPosition() const override { return m_file.pos(); }
    void SetPosition(std::int64_t position) override
    {
        // errno is cleared so that the reason reflects this seek.
        errno = 0;
        if (!m_file.seek(position))
            throw EPdfStreamError(platform::dateiGrund(m_file, errno).toStdString());
    }

private:
    QSaveFile& m_file;
};

void ShowError(const QString& text)
{
    platform::MessageDlg(text, platform::MsgType::Error, {platform::mrOk});
}

} // namespace

std::string RpPdfText(const QString& text)
{
    const QByteArray bytes = platform::toWin1252(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Picks UTF-8 when the font has a Unicode counterpart and either it already is that font or the
// text does not fit Windows-1252. A null canvas or font always gives Windows-1252.
TRpPdfText::TRpPdfText(TPdfCanvas* canvas, const QString& text) : m_canvas(canvas)
{
    const TPdfFont* const font = canvas ? canvas->Attribute().Font : nullptr;
    const std::string unicode = font ? PdfUnicodeFontName(font->Name()) : std::string();
    m_utf8 = !unicode.empty() && (unicode == font->Name() || !platform::fitsWin1252(text));
    if (!m_utf8) {
        m_bytes = RpPdfText(text);
        return;
    }
    // The font is switched only when it differs; m_restore remembers the old name for the
    // destructor.
    if (unicode != font->Name()) {
        m_restore = font->Name();
        canvas->SetFont(unicode, canvas->Attribute().FontSize);
    }
    const QByteArray utf8 = text.toUtf8();
    m_bytes.assign(utf8.constData(), size_t(utf8.size()));
}

TRpPdfText::~TRpPdfText()
{
    // The font was selected at this size already; selecting it again
    // cannot fail.
    if (!m_restore.empty())
        m_canvas->SetFont(m_restore, m_canvas->Attribute().FontSize);
}

// Decodes with the encoding chosen in the constructor, so byte slices of Bytes() map back to the
// text they came from.
QString TRpPdfText::Text(std::string_view bytes) const
{
    if (m_utf8)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return platform::fromWin1252(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string RpPdfInfoText(const QString& text)
{
    // Readers take the bytes of these strings in PDF's own encoding, which
    // differs from Windows-1252 in 0x7F..0xA0 and 0xAD ("€" would show as
    // "•"); such texts go as UTF-16 with a byte-order mark.
    const std::string bytes = RpPdfText(text);
    bool eigene = true;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Control characters below 0x20 also force UTF-16.
        if ((b >= 0x7F && b <= 0xA0) || b == 0xAD || b < 0x20)
            eigene = false;
    }
    // Characters Windows-1252 cannot map would otherwise be lost silently, since their bytes
    // passed the first check.
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && platform::unicodeToWin1252(c.unicode()) == '?')
            eigene = false;
    if (eigene)
        return bytes;
    // UTF-16BE after the mark FE FF, high byte first, with surrogate pairs kept as two units. For
    // example, "€" (U+20AC) gives FE FF 20 AC.
    std::string utf16 = "\xFE\xFF";
    for (const char16_t c : text.toStdU16String()) {
        utf16 += char(c >> 8);
        utf16 += char(c & 0xFF);
    }
    return utf16;
}

// ---------------------------------------------------------------------------

float TRpCanvas::PageHeight() const
{
    // Without a PDF canvas the height is 0.
    return m_pdfCanvas ? m_pdfCanvas->PageHeight() : 0;
}

void TRpCanvas::SetFont(const std::string& fontName, float size)
{
    m_pdfCanvas->SetFont(fontName, size);
}

void TRpCanvas::TextOut(const QString& text, float x, float y)
{
    // Turns the top-down y into a PDF baseline. With page height 842, y 100 and size 10, this
    // gives 842 - 100 - 8.5 = 733.5.
    const float baseline = PageHeight() - y - 0.85f * m_pdfCanvas->Attribute().FontSize;
    // The text object lives past the call, so a switched font is restored only after drawing.
    const TRpPdfText bytes(m_pdfCanvas, text);
    m_pdfCanvas->TextOut(x, baseline, bytes.Bytes());
}

void TRpCanvas::TextRect(const TRect& rect, const QString& text, bool clipping, TAlignment alignment)
{
    const float ph = PageHeight();
    const TRpPdfText bytes(m_pdfCanvas, text);
    // Top and bottom are flipped against the page height; left and right pass unchanged.
    m_pdfCanvas->TextRect(PdfRect(float(rect.Left), ph - float(rect.Top), float(rect.Right), ph - float(rect.Bottom)),
                          bytes.Bytes(), int(alignment), clipping);
}

// ---------------------------------------------------------------------------

int TRpDestination::Element(int index) const
{
    // Only top (1) and bottom (3) are flipped. With page height 842, a stored 742 reads back as
    // 100.
    const int value = m_destination->GetElement(index);
    if (index == 1 || index == 3)
        return m_destination->PageHeight() - value;
    return value;
}

void TRpDestination::SetElement(int index, int value)
{
    // The inverse of Element, so writing and then reading a value gives it back.
    if (index == 1 || index == 3)
        value = m_destination->PageHeight() - value;
    m_destination->SetElement(index, value);
}

// ---------------------------------------------------------------------------

TRpReport::TRpReport()
    : FileName(GetTempDir() + QStringLiteral("default.pdf")),
      m_creationDate(QDateTime::currentDateTime())
{
}

TRpReport::~TRpReport() = default;

void TRpReport::SetClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime TRpReport::Now() const
{
    // Without a set clock, the current local time is used.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TRpReport::SetShell(std::unique_ptr<TRpShell> shell)
{
    m_shell = std::move(shell);
}

TRpShell& TRpReport::Shell()
{
    // The default shell is created on first use, so SetShell must come before then to take effect.
    if (!m_shell)
        m_shell = CreateDefaultRpShell();
    return *m_shell;
}

void TRpReport::CheckClosed(const char* operation) const
{
    // Throws while a document exists, so metadata can only change before BeginDoc or after EndDoc.
    if (m_doc)
        throw EPdfInvalidOperation(std::string(operation) + " --invalid operation.");
}

void TRpReport::SetAuthor(const QString& value)
{
    CheckClosed("SetAuthor");
    m_author = value;
}

void TRpReport::SetCreationDate(const QDateTime& value)
{
    CheckClosed("SetCreationDate");
    m_creationDate = value;
}

void TRpReport::SetCreator(const QString& value)
{
    CheckClosed("SetCreator");
    m_creator = value;
}

void TRpReport::SetKeywords(const QString& value)
{
    CheckClosed("SetKeyWords");
    m_keywords = value;
}

void TRpReport::SetModDate(const QDateTime& value)
{
    CheckClosed("SetModDate");
    m_modDate = value;
}

void TRpReport::SetSubject(const QString& value)
{
    CheckClosed("SetSubject");
    m_subject = value;
}

void TRpReport::SetTitle(const QString& value)
{
    CheckClosed("SetTitle");
    m_title = value;
}

void TRpReport::SetPageLayout(TPdfPageLayout value)
{
    CheckClosed("SetPageLayout");
    m_pageLayout = value;
}

void TRpReport::SetPageMode(TPdfPageMode value)
{
    CheckClosed("SetPageMode");
    m_pageMode = value;
}

void TRpReport::SetNonFullScreenPageMode(TPdfPageMode value)
{
    CheckClosed("SetNonFullScreenPageMode");
    // Full screen is not accepted as the non-full-screen mode and is stored as none.
    m_nonFullScreenPageMode = value == TPdfPageMode::pmFullScreen ? TPdfPageMode::pmUseNone : value;
}

void TRpReport::SetUseOutlines(bool value)
{
    CheckClosed("SetUseOutlines");
    m_useOutlines = value;
}

void TRpReport::SetViewerPreference(const TPdfViewerPreferences& value)
{
    CheckClosed("SetViewerPreference");
    m_viewerPreference = value;
}

void TRpReport::BeginDoc()
{
    // Destinations point into the old document, so they go together with it.
    m_doc.reset();
    m_destinations.clear();
    m_openAction = nullptr;
    m_outlineRoot = nullptr;
    auto doc = std::make_unique<TPdfDoc>();
    doc->SetUseOutlines(m_useOutlines);
    doc->SetCompressionMethod(CompressionMethod);
    // The document's dates come from Now(), so a set clock also fixes the file's timestamps.
    doc->SetClock([this] { return ToPdfDateTime(Now()); });
    doc->NewDoc();
    if (m_useOutlines)
        m_outlineRoot = doc->GetOutlineRoot();
    TPdfCatalog* root = doc->GetRoot();
    root->SetPageMode(m_pageMode);
    root->SetPageLayout(m_pageLayout);
    // The entry is written only for a mode other than none.
    if (m_nonFullScreenPageMode != TPdfPageMode::pmUseNone)
        root->SetNonFullScreenPageMode(m_nonFullScreenPageMode);
    if (!m_viewerPreference.empty())
        root->SetViewerPreference(m_viewerPreference);
    TPdfInfo* info = doc->GetInfo();
    info->SetAuthor(RpPdfInfoText(m_author));
    info->SetCreationDate(ToPdfDateTime(m_creationDate));
    info->SetCreator(RpPdfInfoText(m_creator));
    info->SetKeywords(RpPdfInfoText(m_keywords));
    info->SetModDate(ToPdfDateTime(m_modDate));
    info->SetSubject(RpPdfInfoText(m_subject));
    info->SetTitle(RpPdfInfoText(m_title));
    // m_doc is set only after all setup, so an exception on the way leaves no document.
    m_doc = std::move(doc);
    m_pageNumber = 0;
    m_backSideDue = false;
    m_errors.clear();
    // Runs once the document exists, so its handler cannot change metadata without CheckClosed
    // throwing.
    if (BeforePrint)
        BeforePrint(this);
}

bool TRpReport::EndDoc()
{
    // EndDoc without BeginDoc throws.
    if (!m_doc)
        throw EInvalidOperation("document is null..");
    bool result = false;
    // A document with a failed band is incomplete: it is not written, and
    // a file of that name from an earlier run stays as it was.
    if (!m_errors.isEmpty()) {
        ShowError(QStringLiteral("Der Report kann nicht erstellt werden.") + kCrLf + m_errors.join(kCrLf) + kCrLf
                  + FileName);
    } else {
        try {
            // SaveFile reports its own failures; this catch shows anything that escapes it.
            result = SaveFile();
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("Der Report kann nicht erstellt werden.") + kCrLf + platform::exceptionText(e)
                      + kCrLf + FileName);
            result = false;
        }
    }
    // Cleanup happens whatever the outcome, and the canvas is detached because its PDF canvas
    // belonged to the dropped document.
    m_doc.reset();
    m_destinations.clear();
    m_outlineRoot = nullptr;
    m_openAction = nullptr;
    m_canvas.SetPdfCanvas(nullptr);
    if (AfterPrint)
        AfterPrint(this);
    return result;
}

bool TRpReport::SaveFile()
{
    // An empty name becomes Report.pdf in the temp dir, and a bare name such as "Liste.pdf" is
    // placed there too. FileName keeps the result, so ShowReport and PrintReport use it.
    if (FileName.isEmpty())
        FileName = GetTempDir() + QStringLiteral("Report.pdf");
    else if (!FileName.contains(u'\\') && !FileName.contains(u'/'))
        FileName = GetTempDir() + FileName;
    QString name = FileName;
    name.replace(u'\\', u'/');
    for (int attempt = 1;; ++attempt) {
        QSaveFile file(name);
        errno = 0;
        // QSaveFile writes aside and replaces the target only on commit, so a failure leaves an
        // earlier file untouched.
        if (file.open(QIODevice::WriteOnly)) {
            TSaveFileStream stream(file);
            QString error;
            try {
                if (!m_doc->SaveToStream(stream))
                    error = QStringLiteral("Kein Dokument");
            } catch (const std::exception& e) {
                error = platform::exceptionText(e);
            }
            // Success needs both a saved document and a successful commit.
            if (error.isEmpty() && platform::commitSaveFile(file, &error))
                return true;
            file.cancelWriting();
            ShowError(QStringLiteral("Der Report kann nicht erstellt werden.") + kCrLf + error + kCrLf + FileName);
            return false;
        }
        // The reason is read before ClosePdfReader can change errno.
        const QString grund = platform::dateiGrund(file, errno);
        // Only a reader that really let go of the file is worth another try.
        Log(QStringLiteral("CLOSE PDF READER"));
        // Attempts 1 to 4 may ask a reader to let go and retry. The fifth failed open, or a reader
        // that did not close, ends with the error shown.
        if (attempt < MaxSaveTries && Shell().ClosePdfReader(name))
            continue;
        ShowError(QStringLiteral("Der Report kann nicht erstellt werden.") + kCrLf + grund + kCrLf + FileName);
        return false;
    }
}

bool TRpReport::PrintPages(const std::vector<TRpPage*>& pages)
{
    BeginDoc();
    // A design that throws is recorded and the next design still prints; EndDoc then refuses to
    // write the file.
    for (TRpPage* page : pages) {
        try {
            page->DetailCount = 0;
            // Page numbers restart with each design.
            m_pageNumber = 0;
            // OnBeforePrintPage runs even for an invisible design.
            if (page->OnBeforePrintPage)
                page->OnBeforePrintPage(page, &m_canvas);
            if (page->Visible())
                page->PrintPageDesign(this);
        } catch (const std::exception& e) {
            ReportBandError(page->Name + QStringLiteral(": ") + platform::exceptionText(e));
        }
    }
    return EndDoc();
}

void TRpReport::ReportBandError(const QString& message)
{
    m_errors.append(message);
}

void TRpReport::AddPdfPage()
{
    m_doc->AddPage();
    ++m_pageNumber;
    // The canvas is re-pointed at the new page after each AddPage.
    m_canvas.SetPdfCanvas(m_doc->GetCanvas());
    // Only the first page made gets the open action, and only when ViewerDefaultZoom is above 0.
    // For example, 150 gives a zoom of 1.5.
    if (!m_openAction && ViewerDefaultZoom > 0) {
        TRpDestination* destination = CreateDestination();
        SetOpenAction(destination);
        destination->SetDestinationType(0);
        for (int i = 0; i < 4; ++i)
            destination->SetElement(i, 0);
        destination->SetZoom(float(ViewerDefaultZoom) / 100.0f);
    }
}

void TRpReport::MakePdfPage(TRpPage* design)
{
    if (!m_doc)
        throw EPdfInvalidOperation("AddPage --invalid operation.");
    // A pending back side of the previous front page prints before the new page is added.
    if (m_backSideDue)
        PrintBackSide();
    AddPdfPage();
    // Every page of a design other than DuplexPrintPage owes a back side; pages of the duplex
    // design itself never do.
    m_backSideDue = DuplexPrintPage && design != DuplexPrintPage;
}

void TRpReport::FinishPageDesign()
{
    if (m_backSideDue)
        PrintBackSide();
}

void TRpReport::PrintBackSide()
{
    // Cleared first, so the flag is off whatever printing the back side does.
    m_backSideDue = false;
    if (!DuplexPrintPage)
        return;
    DuplexPrintPage->SetReport(this);
    DuplexPrintPage->StartPdfPage();
    DuplexPrintPage->PrintBackSide(this);
}

void TRpReport::SetOpenAction(TRpDestination* destination)
{
    if (!m_doc)
        throw EPdfInvalidOperation("SetOpenAction --invalid operation.");
    m_openAction = destination;
    // A null destination removes the open action from the catalog.
    m_doc->GetRoot()->SetOpenAction(destination ? destination->Data() : nullptr);
}

TRpDestination* TRpReport::GetOpenAction() const
{
    if (!m_doc)
        throw EPdfInvalidOperation("GetOpenAction --invalid operation.");
    return m_openAction;
}

TRpDestination* TRpReport::CreateDestination()
{
    if (!m_doc)
        throw EPdfInvalidOperation("CreateDestination --invalid operation.");
    // The report owns the destination; the pointer stays valid until the next BeginDoc or EndDoc.
    m_destinations.push_back(std::make_unique<TRpDestination>(m_doc->CreateDestination()));
    TRpDestination* destination = m_destinations.back().get();
    // The top defaults to -10 in top-down terms, 10 points above the page top once converted.
    destination->SetElement(1, -10);
    return destination;
}

void TRpReport::ShowReport(const QString& viewer)
{
    // An absolute path is handed to the external program.
    FileName = QFileInfo(FileName).absoluteFilePath();
    // A reader that cannot be started leaves the file to the own viewer.
    if (!viewer.isEmpty()) {
        if (!Shell().StartProgram(viewer, {FileName}))
            InEigenerPdfAnzeige(FileName);
    } else {
        Shell().OpenDocument(FileName);
    }
}

bool TRpReport::PrintReport(const QString& printerName, QString* Grund)
{
    // "Monitor" shows the file instead of printing and always reports success.
    if (printerName == QLatin1String("Monitor")) {
        ShowReport();
        return true;
    }
    // The wait cursor is used only when a QGuiApplication runs, since console runs have no cursor
    // to set.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QString grund;
    const bool gedruckt = Shell().PrintDocument(FileName, printerName, grund);
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    // Grund may be null when the caller does not need the reason.
    if (Grund)
        *Grund = grund;
    return gedruckt;
}
