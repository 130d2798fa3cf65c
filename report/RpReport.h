#pragma once

#include "report/RpTypes.h"
#include "report/pdf/PdfDoc.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TRpPage;
class TRpReport;

// Windows-1252 bytes of a text for the PDF writer.
std::string RpPdfText(const QString& text);

// A text in the bytes the canvas's font draws, for measuring and drawing
// while it lives: Windows-1252 for a standard font; a text holding
// characters the standard fonts cannot show switches the canvas to the
// Unicode font of the same family (UTF-8) and back at the end, so that it
// is printed as typed and measured as drawn.
class TRpPdfText {
public:
    TRpPdfText(TPdfCanvas* canvas, const QString& text);
    ~TRpPdfText();
    TRpPdfText(const TRpPdfText&) = delete;
    TRpPdfText& operator=(const TRpPdfText&) = delete;

    const std::string& Bytes() const { return m_bytes; }
    // Bytes of the same encoding back as text.
    QString Text(std::string_view bytes) const;

private:
    TPdfCanvas* m_canvas;
    std::string m_bytes;
    std::string m_restore;
    bool m_utf8 = false;
};
// Bytes of a document information string: Windows-1252 where PDF's own
// encoding reads them alike, else UTF-16 with byte-order mark.
std::string RpPdfInfoText(const QString& text);

// The canvas every page, band and item draws through: the PDF canvas of the
// current page, addressed with y growing downward from the page top.
class TRpCanvas {
public:
    TPdfCanvas* PdfCanvas() const { return m_pdfCanvas; }
    void SetPdfCanvas(TPdfCanvas* canvas) { m_pdfCanvas = canvas; }

    float PageHeight() const;
    void SetFont(const std::string& fontName, float size);
    // One line with its top at y.
    void TextOut(const QString& text, float x, float y);
    void TextRect(const TRect& rect, const QString& text, bool clipping, TAlignment alignment);

private:
    TPdfCanvas* m_pdfCanvas = nullptr;
};

// A PDF destination with the top and bottom given downward from the page top.
class TRpDestination {
public:
    explicit TRpDestination(TPdfDestination* destination) : m_destination(destination) {}
    TPdfDestination* Data() const { return m_destination; }
    int Element(int index) const;
    // Index 0 left, 1 top, 2 right, 3 bottom; top and bottom in points
    // downward from the top edge.
    void SetElement(int index, int value);
    float Zoom() const { return m_destination->Zoom(); }
    void SetZoom(float zoom) { m_destination->SetZoom(zoom); }
    int DestinationType() const { return m_destination->DestinationType(); }
    void SetDestinationType(int type) { m_destination->SetDestinationType(type); }

private:
    TPdfDestination* m_destination;
};

// Showing, printing and closing PDF files is left to other programs.
class TRpShell {
public:
    virtual ~TRpShell() = default;
    // Opens the file with the viewer configured for its kind, else in the
    // program's own viewer (without one: the program the desktop
    // associates with it); "OPEN ERROR: " on failure.
    virtual bool OpenDocument(const QString& fileName) = 0;
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // "" prints on the default printer, "Monitor" shows the file, "Ausgabe
    // in Datei" keeps it where it was written and says so. Printing waits
    // for the print command. False when nothing was printed, with the
    // reason in German in Grund for the caller to say ("Unbekannter
    // Drucker: " for a name missing from the system's printer list); a
    // command that cannot be started shows the file instead.
    virtual bool PrintDocument(const QString& fileName, const QString& printerName, QString& Grund) = 0;
    // True when a reader showing the file was told to close.
    virtual bool ClosePdfReader(const QString& fileName) = 0;
};
// Programs started without a shell. The viewer is the command stored as
// "<extension>.open" under "Software\Mirova" in the registry store, the
// print command the one stored as "<extension>.printto" (default
// `lp -d "%2" "%1"`, `lp "%1"` for the default printer); a command is split
// into arguments first and %1 (file), %2 (printer), %3 (make and model)
// and %4 (device URI) of the named or default printer are put into each
// argument.
std::unique_ptr<TRpShell> CreateDefaultRpShell();

// One entry of the system's printer list.
struct TRpDrucker {
    QString Name;
    QString Treiber;        // make and model
    QString Anschluss;      // the device URI
    bool Standard = false;  // the system's default printer
};
// The system's printer list, by default from CUPS (`lpstat -d -v`, make
// and model from `lpoptions -p`); a ui layer or a test may set another
// source (an empty one restores it). Every printer choice and every print
// check uses this one list.
void SetDruckerQuelle(std::function<std::vector<TRpDrucker>()> quelle);
std::vector<TRpDrucker> SystemDrucker();
// The value of one option in `lpoptions` output ("name=value", values
// quoted with ' or " or escaped with "\"); "" when missing.
QString CupsOptionWert(const QString& Optionen, const QString& Name);

// The program's own PDF viewer, set by the window; PDF files go there
// when no viewer is configured, or when the configured one cannot be
// started. Unset (batch runs, tests without a window) the desktop's
// program shows them. True when the viewer shows the file.
using TPdfAnzeige = std::function<bool(const QString& datei)>;
void SetEigenePdfAnzeige(TPdfAnzeige anzeige);
bool EigenePdfAnzeigeGesetzt();
// Shows the file in the own viewer; false when there is none or it failed.
bool InEigenerPdfAnzeige(const QString& datei);

// One PDF file shown or printed through the default shell: with a viewer
// program given that one (the own viewer when it cannot be started), else
// as OpenDocument; printing as PrintDocument, a failure said with its
// reason ("Das Dokument wurde nicht gedruckt:").
bool PDFDateiAnzeigen(const QString& datei, const QString& programm = QString());
bool PDFDateiDrucken(const QString& datei, const QString& drucker);

using TRpReportEvent = std::function<void(TRpReport* sender)>;

// Turns a list of page designs into one PDF file and shows or prints it.
class TRpReport : public TAbstractRpReport {
public:
    TRpReport();
    ~TRpReport() override;
    TRpReport(const TRpReport&) = delete;
    TRpReport& operator=(const TRpReport&) = delete;

    int Copies = 0;
    TRpPage* DuplexPrintPage = nullptr;
    int PrinterIndex = 0;
    QString FileName;
    TPdfCompressionMethod CompressionMethod = TPdfCompressionMethod::cmNone;
    int ViewerDefaultZoom = 0;
    TRpReportEvent BeforePrint;
    TRpReportEvent AfterPrint;

    const QString& Author() const { return m_author; }
    void SetAuthor(const QString& value);
    const QDateTime& CreationDate() const { return m_creationDate; }
    void SetCreationDate(const QDateTime& value);
    const QString& Creator() const { return m_creator; }
    void SetCreator(const QString& value);
    const QString& Keywords() const { return m_keywords; }
    void SetKeywords(const QString& value);
    const QDateTime& ModDate() const { return m_modDate; }
    void SetModDate(const QDateTime& value);
    const QString& Subject() const { return m_subject; }
    void SetSubject(const QString& value);
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& value);
    TPdfPageLayout PageLayout() const { return m_pageLayout; }
    void SetPageLayout(TPdfPageLayout value);
    TPdfPageMode PageMode() const { return m_pageMode; }
    void SetPageMode(TPdfPageMode value);
    TPdfPageMode NonFullScreenPageMode() const { return m_nonFullScreenPageMode; }
    void SetNonFullScreenPageMode(TPdfPageMode value);
    bool UseOutlines() const { return m_useOutlines; }
    void SetUseOutlines(bool value);
    const TPdfViewerPreferences& ViewerPreference() const { return m_viewerPreference; }
    void SetViewerPreference(const TPdfViewerPreferences& value);

    void BeginDoc();
    // True when the file was written and every band printed.
    bool EndDoc();
    bool PrintPages(const std::vector<TRpPage*>& pages);
    void ShowReport(const QString& viewer = QString());
    // False when nothing was printed, with the reason in *Grund.
    bool PrintReport(const QString& printerName, QString* Grund = nullptr);

    void SetOpenAction(TRpDestination* destination);
    TRpDestination* GetOpenAction() const;
    TRpDestination* CreateDestination();

    TRpCanvas* Canvas() { return &m_canvas; }
    TPdfDoc* Document() const { return m_doc.get(); }
    bool HasDocument() const { return m_doc != nullptr; }
    int PageNumber() const { return m_pageNumber; }
    void SetPageNumber(int value) { m_pageNumber = value; }

    // Makes a new PDF page for a page design (the back side of the previous
    // front page first, when one is due).
    void MakePdfPage(TRpPage* design);
    // The back side after the last PDF page of a design, when one is due.
    void FinishPageDesign();
    // A band that failed to print; the run then ends with False.
    void ReportBandError(const QString& message);
    const QStringList& Errors() const { return m_errors; }

    // Clock for the dates of the file and the report variables.
    void SetClock(std::function<QDateTime()> clock);
    QDateTime Now() const;
    // The process and print layer; the default one starts real programs.
    void SetShell(std::unique_ptr<TRpShell> shell);
    TRpShell& Shell();

private:
    void CheckClosed(const char* operation) const;
    void AddPdfPage();
    void PrintBackSide();
    bool SaveFile();

    QString m_author;
    QDateTime m_creationDate;
    QString m_creator;
    QString m_keywords;
    QDateTime m_modDate;
    QString m_subject;
    QString m_title;
    TPdfPageLayout m_pageLayout = TPdfPageLayout::plSinglePage;
    TPdfPageMode m_pageMode = TPdfPageMode::pmUseNone;
    TPdfPageMode m_nonFullScreenPageMode = TPdfPageMode::pmUseNone;
    bool m_useOutlines = false;
    TPdfViewerPreferences m_viewerPreference;

    std::unique_ptr<TPdfDoc> m_doc;
    TRpCanvas m_canvas;
    TPdfOutlineRoot* m_outlineRoot = nullptr;
    std::vector<std::unique_ptr<TRpDestination>> m_destinations;
    TRpDestination* m_openAction = nullptr;
    int m_pageNumber = 0;
    bool m_backSideDue = false;
    QStringList m_errors;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<TRpShell> m_shell;
};
