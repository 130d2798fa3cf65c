/*
 * Prepares, writes and shows the PDF documents of an order through the report classes. A run calls
 * TPDF_Form::SeiteVorbereiten, which rebuilds the page and makes a fresh report. It then fixes the
 * target file through DateiFestlegen and applies the layout from PDF.INI, first its general
 * sections and then the document's own section. SeiteDrucken writes the file and may open a
 * viewer. The shared TPDFAusgabe keeps, across runs, the list of written files, the next letter
 * for collected files and the temporary folder they go into. Helpers parse the column lines of a
 * section, colours and header pictures, and read order rows, material records and the customer
 * address from the global order and data module.
 */
#include "documents/PDF_Formulare.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/PDFOrdner.h"
#include "platform/GlobalState.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"
#include "report/RpReport.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Holds the single form. The registration runs once, on the first call, and lets a global state
// reset drop the form, so the next PDF_Form call builds a new one.
std::unique_ptr<TPDF_Form>& formInstanz()
{
    static std::unique_ptr<TPDF_Form> form;
    static const bool registered = platform::registerGlobalState(QStringLiteral("PDF_Form"), [] { form.reset(); });
    Q_UNUSED(registered);
    return form;
}

QString pdfIniDatei()
{
    // PDF.INI is looked for in the home folder; abschnittLesen and SeiteVorbereiten treat an empty
    // result as no layout file.
    return platform::findExisting(JoinPath(Globals().HomeVerzeichnis, QStringLiteral("PDF.INI")));
}

// The lines of one section as they stand: no comments, no empty lines,
// repeated keys and lines without "=" kept in file order.
QStringList abschnittLesen(const QString& datei, const QString& abschnitt)
{
    QStringList zeilen;
    if (datei.isEmpty())
        return zeilen;
    QFile file(datei);
    if (!file.open(QIODevice::ReadOnly))
        return zeilen;
    const QString text = platform::fromWin1252(file.readAll());
    // Lines are collected only while the last header seen names the wanted section (matched by
    // TextEquals). Lines before the first header belong to none, and a later header of the same
    // name starts collecting again, so repeated sections are joined.
    bool drin = false;
    for (QString zeile : TextZeilen(text)) {
        zeile = zeile.trimmed();
        // Trimmed lines that are empty or begin with ';' are comments and never reach the result.
        if (zeile.isEmpty() || zeile.startsWith(QLatin1Char(';')))
            continue;
        if (zeile.startsWith(QLatin1Char('[')) && zeile.endsWith(QLatin1Char(']'))) {
            drin = TextEquals(zeile.mid(1, zeile.size() - 2).trimmed(), abschnitt);
            continue;
        }
        if (drin)
            zeilen << zeile;
    }
    return zeilen;
}

int rundenInt(double x)
{
    return int(RoundInt64(x));
}

QString feldText(const TZAbstractRODataset& daten, const QString& feld)
{
    const int index = daten.FindField(feld);
    // A field the dataset lacks reads as empty text instead of failing; feldZahl does the same
    // with 0.
    return index < 0 ? QString() : VarToStrDefault(daten.Value(index));
}

double feldZahl(const TZAbstractRODataset& daten, const QString& feld)
{
    const int index = daten.FindField(feld);
    return index < 0 ? 0.0 : VarToFloatDefault(daten.Value(index));
}

} // namespace

// ---------------------------------------------------------------------------

void TPDFAusgabe::Zuruecksetzen(bool sammeln)
{
    // Starts a new series: no files yet, the next collected file is A.PDF, and the old temporary
    // folder with any unmerged files goes away.
    PDFDateiListe.clear();
    PDFDateiAnzahl = 0;
    PDFBuchstabe = QLatin1Char('A');
    PDFSammeln = sammeln;
    SammlungEntfernen();
}

QString TPDFAusgabe::Sammelordner()
{
    // A new temporary folder is made when none exists, the last one could not be created, or its
    // folder was deleted in the meantime. An empty result means creation failed.
    if (!m_sammelordner || !m_sammelordner->isValid() || !QFileInfo(m_sammelordner->path()).isDir())
        m_sammelordner = std::make_unique<QTemporaryDir>();
    return m_sammelordner->isValid() ? m_sammelordner->path() : QString();
}

void TPDFAusgabe::SammlungEntfernen()
{
    // With QTemporaryDir's default auto-remove, this deletes the folder together with the
    // collected files in it.
    m_sammelordner.reset();
}

TPDFAusgabe& PDFAusgabe()
{
    static TPDFAusgabe ausgabe;
    // The global state reset replaces the whole output state with a default-built one, so list,
    // count, letter and settings start over.
    static const bool registered = platform::registerGlobalState(QStringLiteral("PDFAusgabe"), [] { ausgabe = TPDFAusgabe(); });
    Q_UNUSED(registered);
    return ausgabe;
}

TPDF_Form& PDF_Form()
{
    auto& form = formInstanz();
    // Built lazily on first use, and again after PDF_FormFreigeben or a global reset.
    if (!form)
        form = std::make_unique<TPDF_Form>();
    return *form;
}

void PDF_FormFreigeben()
{
    formInstanz().reset();
}

namespace auftragzeilen {

const TMyGridModel* Grid()
{
    const auto& auftrag = Globals().Auftrag;
    // Without a current order, every accessor below answers as for an empty grid.
    return auftrag ? &auftrag->Grid() : nullptr;
}

int Anzahl()
{
    const TMyGridModel* grid = Grid();
    return grid ? grid->Rows() : 0;
}

int DatenZeile(int r)
{
    const TMyGridModel* grid = Grid();
    return grid ? grid->DataRowOf(r) : 0;
}

QString Text(int Spalte, int Zeile)
{
    const TMyGridModel* grid = Grid();
    // Columns and rows are 1-based. Any index outside 1..Cols or 1..Rows, or a missing grid, gives
    // an empty text; Zahl gives 0 in the same cases.
    if (!grid || Spalte < 1 || Spalte > grid->Cols() || Zeile < 1 || Zeile > grid->Rows())
        return QString();
    return grid->GetCellText(Spalte, Zeile);
}

double Zahl(int Spalte, int Zeile)
{
    const TMyGridModel* grid = Grid();
    if (!grid || Spalte < 1 || Spalte > grid->Cols() || Zeile < 1 || Zeile > grid->Rows())
        return 0;
    return grid->GetCellFloat(Spalte, Zeile);
}

} // namespace auftragzeilen

// ---------------------------------------------------------------------------

TFeldDefinition FeldDefinitionAusZeile(const QString& Zeile, const TMyGridModel* Grid)
{
    // Parses one section line of the form column=heading:width:alignment:decimals. Example:
    // "3=Länge:20mm:R:2" gives Spalte 3, heading "Länge", width 120, alignment 'R' and 2 decimals.
    TFeldDefinition f;
    QString s = Zeile;
    // An empty line yields the initial definition unchanged.
    if (s.isEmpty())
        return f;
    // Lines starting with "--" or "XX" get Spalte -2, a column tied to no grid column. It keeps
    // its own text but never takes a heading or width from the order grid.
    if (s.startsWith(QLatin1String("--")) || s.startsWith(QLatin1String("XX"))) {
        f.Spalte = -2;
        const qsizetype gleich = s.indexOf(QLatin1Char('='));
        s = gleich < 0 ? QString() : s.mid(gleich + 1);
    } else if (!s.isEmpty() && (s.at(0).isDigit() || s.at(0) == QLatin1Char('-'))) {
        const qsizetype gleich = s.indexOf(QLatin1Char('='));
        f.Spalte = StrToIntTolerant(gleich < 0 ? s : s.left(gleich));
        s = gleich < 0 ? QString() : s.mid(gleich + 1);
    }
    // Spalte -1 marks a line that defines no column; Spaltenzeilen drops it, so nothing more is
    // read.
    if (f.Spalte == -1)
        return f;

    f.Ueberschrift = NextToken(s, QLatin1Char(':'));
    const QString breite = NextToken(s, QLatin1Char(':')).trimmed();
    // An empty width means 100. A value with "mm" is multiplied by 6 and rounded, so "12.5mm"
    // gives 75. Any other value is taken as a whole number, where 0 later asks for the grid's
    // width.
    if (breite.isEmpty()) {
        f.Breite = 100;
    } else {
        const qsizetype mm = breite.indexOf(QLatin1String("mm"), 0, Qt::CaseInsensitive);
        if (mm >= 0)
            f.Breite = rundenInt(StrToFloatTolerant(breite.left(mm)) * 6.0);
        else
            f.Breite = StrToIntTolerant(breite);
    }
    const QString ausrichtung = NextToken(s, QLatin1Char(':')).trimmed().toUpper();
    // Only 'M' and 'R' are kept; any other text leaves the initial alignment, which SpaltenSetzen
    // prints left-aligned.
    if (ausrichtung.startsWith(QLatin1Char('M')) || ausrichtung.startsWith(QLatin1Char('R')))
        f.Ausrichtung = ausrichtung.at(0);
    // The rest is compared with "0" as text: an empty rest or "0" gives -1, while a rest such as
    // "2" gives 2 decimals.
    f.Nachkommastellen = s > QLatin1String("0") ? StrToIntTolerant(NextToken(s, QLatin1Char(':'))) : -1;

    // Headings and widths left open are filled from the order grid, but only for a column number
    // that exists there.
    if (Grid && f.Spalte >= 1 && f.Spalte <= Grid->Cols()) {
        if (f.Ueberschrift.isEmpty())
            f.Ueberschrift = Grid->Col(f.Spalte).Heading;
        if (f.Breite == 0)
            f.Breite = Grid->Col(f.Spalte).Width;
    }
    return f;
}

bool TextZuFarbe(const QString& Text, TColor& Farbe)
{
    static const struct {
        const char* name;
        TColor farbe;
    } namen[] = {
        {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},
        {"clNavy", 0x800000},   {"clPurple", 0x800080},     {"clTeal", 0x808000},    {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},    {"clLtGray", 0xC0C0C0},
        {"clDkGray", 0x808080}, {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0}, {"clNone", clNone},
        {"clBtnFace", clBtnFace}, {"clWindow", clWindow},
    };
    // Names are matched after trimming and without regard to case. Anything else must be an
    // integer, and Farbe is left untouched when neither works.
    const QString t = Text.trimmed();
    for (const auto& n : namen) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            Farbe = n.farbe;
            return true;
        }
    }
    int wert = 0;
    if (!TryStrToInt(t, wert))
        return false;
    Farbe = TColor(wert);
    return true;
}

void KopfbildLaden(TRpImage* Image, const QString& Pfad)
{
    if (!Image)
        return;
    // The old height is kept so the parent can be resized by the difference. For example, an image
    // 40 high replaced by a picture 60 high grows its parent by 20.
    const int alt = Image->Height();
    int neu = 0;
    // The image starts hidden and empty. An empty path or an empty findExisting result therefore
    // yields height 0, and the parent shrinks by the old height.
    Image->Printable = false;
    Image->ClearPicture();
    const QString datei = Pfad.isEmpty() ? QString() : platform::findExisting(Pfad);
    if (!datei.isEmpty()) {
        try {
            Image->SetPicture(TRpPicture::LoadFromFile(datei, false));
            Image->Printable = true;
            neu = Image->Picture().Height();
        } catch (const ERpFileTooLarge&) {
            Image->ClearPicture();
            Image->SetHeight(0);
            if (alt != 0 && Image->Parent())
                Image->Parent()->SetHeight(Image->Parent()->Height() - alt);
            throw;
        } catch (const std::exception&) {
            // An unreadable picture is left out without a message.
            Image->ClearPicture();
        }
    }
    // neu stays 0 when no picture was loaded.
    Image->SetHeight(neu);
    if (neu != alt && Image->Parent())
        Image->Parent()->SetHeight(Image->Parent()->Height() + neu - alt);
}

void LadeFussbild(TRpImage* Image, const QString& Pfad)
{
    // Footer pictures follow the same rules as header pictures.
    KopfbildLaden(Image, Pfad);
}

void DokumentMeldung(const QString& Text)
{
    FehlerMelden(Text);
}

bool PlaeneVorhanden()
{
    // Documents built from plans need an optimisation result. Without one, the user is told and
    // false is returned.
    if (!Globals().OptimierungsErgebnisse.empty())
        return true;
    DokumentMeldung(QStringLiteral("Der Auftrag wurde noch nicht optimiert!"));
    return false;
}

// ---------------------------------------------------------------------------

TPDF_Form::TPDF_Form()
    : m_report(std::make_unique<TRpReport>())
{
}

TPDF_Form::~TPDF_Form() = default;

TRpPage* TPDF_Form::Seite(const QString& Name) const
{
    const auto it = m_seiten.find(Name);
    // Only pages built by an earlier SeiteVorbereiten are found; any other name gives nullptr.
    return it == m_seiten.end() ? nullptr : it->second.get();
}

void TPDF_Form::SetShellFabrik(std::function<std::unique_ptr<TRpShell>()> fabrik)
{
    m_shellFabrik = std::move(fabrik);
}

namespace {

std::unique_ptr<TRpReport> neuerReport(const std::function<std::unique_ptr<TRpShell>()>& shellFabrik)
{
    // Every report gets the same fixed PDF settings. A shell is attached only when a factory was
    // set through SetShellFabrik.
    auto report = std::make_unique<TRpReport>();
    report->SetAuthor(QStringLiteral("Quorva"));
    report->SetCreator(QStringLiteral("Quorva"));
    report->SetPageLayout(TPdfPageLayout::plOneColumn);
    report->CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    report->SetUseOutlines(false);
    report->ViewerDefaultZoom = 100;
    report->FileName = QStringLiteral("default.pdf");
    report->Copies = 0;
    if (shellFabrik)
        report->SetShell(shellFabrik());
    return report;
}

// The file name of a run: the next letter when collecting, else order
// file and document, or the target file of a single document.
QString dateiName(TPDFAusgabe& ausgabe, bool sammeln, bool etiketten, const QString& name)
{
    if (sammeln) {
        // Collected files are named by letter, and the letter advances: with 'A' this returns
        // "A.PDF" and leaves 'B' for the next one.
        const QString datei = QString(ausgabe.PDFBuchstabe) + QStringLiteral(".PDF");
        ausgabe.PDFBuchstabe = QChar(ausgabe.PDFBuchstabe.unicode() + 1);
        return datei;
    }
    // The target file names one single document, never the collected ones.
    const TAusgabeEinstellungen& einstellungen = ausgabe.AusgabeEinstellungen;
    // The configured target file is used only when AusgabeID is 2 or more and a file is set.
    // Otherwise the name is the order document name, '_', the document name and ".PDF".
    if (!etiketten && einstellungen.AusgabeID >= 2 && !einstellungen.Ausgabe.isEmpty())
        return einstellungen.Ausgabe;
    return AuftragsDokumentName(Globals().AuftragsDatei) + QLatin1Char('_') + name + QStringLiteral(".PDF");
}

// The PDF folder handed to the run, absolute; "" when none was handed
// over or the home folder is missing (the error was shown).
QString pdfOrdner(const std::optional<QString>& pdfPfad)
{
    // No path at all is treated as an error. An empty path instead means the home folder (see
    // PDFOrdnerBestimmen).
    if (!pdfPfad) {
        DokumentMeldung(QStringLiteral("Dem Dokument wurde kein PDF-Ordner übergeben."));
        return QString();
    }
    const QString home = Globals().HomeVerzeichnis;
    if (home.isEmpty() || !QFileInfo(home).isDir()) {
        DokumentMeldung(QStringLiteral("Verzeichnis nicht gefunden: ") + home);
        return QString();
    }
    // A configured folder that is missing is reported, but the run still goes on with the home
    // folder.
    const TPDFOrdner pdf = PDFOrdnerBestimmen(QFileInfo(home).absoluteFilePath(), *pdfPfad);
    if (!pdf.Meldung.isEmpty())
        DokumentMeldung(pdf.Meldung);
    return QFileInfo(pdf.Ordner).absoluteFilePath();
}

} // namespace

bool TPDF_Form::SeiteVorbereiten(int Modus, const QString& Marker, const QString& Seitenname,
                                 const QString& Abschnitt, TRpPage*& Page, const QString& Name)
{
    // Every run starts from the design values, so that no run changes the next.
    std::unique_ptr<TRpPage> neu = SeiteBauen(Seitenname);
    // Replacing the stored page destroys the one from the previous run, so pointers to that page
    // must not be used any more.
    Page = neu.get();
    m_seiten[Seitenname] = std::move(neu);
    // Label sheets get no variable replacement; all other pages fill their variables through
    // ReplaceVars.
    if (Seitenname != QLatin1String("Etiketten"))
        Page->OnReplaceVars = [this](TRpControl* sender, QString& variable) { ReplaceVars(sender, variable); };
    // Material records are cached per run only, so edits to the material table show up in the next
    // document.
    m_materialien.clear();
    // The report is rebuilt too, so the file name and copies of the last run do not carry over.
    m_report = neuerReport(m_shellFabrik);

    // A layout file that is there but cannot be read would give the
    // document the default margins, header and columns without a word.
    if (const QString ini = pdfIniDatei(); !ini.isEmpty()) {
        if (const platform::IniFile layout(ini); !layout.isReadable()) {
            DokumentMeldung(QStringLiteral("Das Dokument wird nicht erzeugt: %1").arg(layout.errorString()));
            return false;
        }
    }

    TPDFAusgabe& ausgabe = PDFAusgabe();
    TAusgabeEinstellungen& einstellungen = ausgabe.AusgabeEinstellungen;
    // A negative mode sets AusgabeID to -1, so dateiName uses the default name and PDFAnzeigen
    // opens no viewer.
    if (Modus < 0)
        einstellungen.AusgabeID = -1;
    // The file must be fixed before PDFIniLesen, which resolves picture paths against the m_ordner
    // set there.
    if (!DateiFestlegen(Seitenname == QLatin1String("Etiketten"), Name.isEmpty() ? Page->Name : Name))
        return false;

    // Only the "$" marker keeps the configured orientation; every other marker forces 'H', which
    // gives portrait below.
    if (Marker != QLatin1String("$"))
        einstellungen.Ausrichtung = QLatin1Char('H');
    m_report->Copies = 0;
    Page->SetPageSize(einstellungen.Ausrichtung == QLatin1Char('Q') ? psA4Landscape : psA4Portrait);
    // The general PDF.INI values come first and the document's section second, so the section's
    // values override them.
    PDFIniLesen(Page);
    FormularAbschnittLesen(Abschnitt, Page);
    return true;
}

bool TPDF_Form::DateiFestlegen(bool Etiketten, const QString& Name)
{
    TPDFAusgabe& ausgabe = PDFAusgabe();
    // A label sheet is never collected into a merge and never takes the
    // documents' target file: it keeps a name of its own.
    const bool sammeln = ausgabe.PDFSammeln && !Etiketten;
    // The letter is saved because dateiName advances it. A failed run puts it back, so no letter
    // is skipped.
    const QChar buchstabe = ausgabe.PDFBuchstabe;
    const QString datei = dateiName(ausgabe, sammeln, Etiketten, Name);
    // The PDF folder is fixed even for collected files, since PDFIniLesen resolves pictures
    // against it and ausgabe.PDFOrdner keeps it.
    const QString ordner = pdfOrdner(ausgabe.PDFPfad);
    if (ordner.isEmpty()) {
        ausgabe.PDFBuchstabe = buchstabe;
        return false;
    }
    m_ordner = ordner;
    ausgabe.PDFOrdner = m_ordner;

    // Collected files live only until they are merged: they go into a
    // private folder, not beside the user's documents.
    QString zielOrdner = m_ordner;
    if (sammeln) {
        zielOrdner = ausgabe.Sammelordner();
        if (zielOrdner.isEmpty()) {
            ausgabe.PDFBuchstabe = buchstabe;
            DokumentMeldung(QStringLiteral("Der temporäre Ordner für die Dokumente kann nicht angelegt werden."));
            return false;
        }
    }
    m_datei = platform::resolvePath(zielOrdner, datei);
    // m_gesammelt remembers the choice, so SeiteDrucken can take the letter back if writing fails.
    m_gesammelt = sammeln;
    // Each prepared file is listed before it is written; SeiteDrucken removes it again when
    // writing fails.
    ausgabe.PDFDateiListe.append(m_datei);
    ++ausgabe.PDFDateiAnzahl;
    return true;
}

bool TPDF_Form::SeiteDrucken(TRpPage* Page, bool Anzeigen)
{
    m_report->FileName = m_datei;
    const bool ok = m_report->PrintPages({Page});
    if (!ok) {
        // The report showed the error (in a batch run: its log). A file
        // that was not written must not reach the viewer or the merge.
        TPDFAusgabe& ausgabe = PDFAusgabe();
        // An entry is taken back only while it is still last and names this file, so an earlier
        // file is never removed. Along with the entry, the letter goes back and the next collected
        // file reuses it.
        if (!ausgabe.PDFDateiListe.isEmpty() && ausgabe.PDFDateiListe.last() == m_datei) {
            ausgabe.PDFDateiListe.removeLast();
            --ausgabe.PDFDateiAnzahl;
            if (m_gesammelt)
                ausgabe.PDFBuchstabe = QChar(ausgabe.PDFBuchstabe.unicode() - 1);
        }
        return false;
    }
    // The viewer opens only after a successful write.
    if (Anzeigen)
        PDFAnzeigen();
    return true;
}

void TPDF_Form::PDFIniLesen(TRpPage* Page)
{
    const platform::IniFile ini(pdfIniDatei());
    if (Page) {
        // A missing key keeps the page's current margin.
        Page->SetMarginLeft(ini.readInteger(QStringLiteral("Rand"), QStringLiteral("Links"), Page->MarginLeft()));
        Page->SetMarginRight(ini.readInteger(QStringLiteral("Rand"), QStringLiteral("Rechts"), Page->MarginRight()));
        Page->SetMarginTop(ini.readInteger(QStringLiteral("Rand"), QStringLiteral("Oben"), Page->MarginTop()));
        Page->SetMarginBottom(ini.readInteger(QStringLiteral("Rand"), QStringLiteral("Unten"), Page->MarginBottom()));
    }
    // Schriftgröße 0 means no scaling in SchriftenSkalieren. Line spacing is a percentage, with
    // 100 keeping the unscaled height.
    SchriftSkalierung = ini.readInteger(QStringLiteral("Schrift"), QStringLiteral("Schriftgröße"), 0);
    ZeilenabstandProzent = ini.readInteger(QStringLiteral("Schrift"), QStringLiteral("Zeilenabstand"), 100);
    const QString home = Globals().HomeVerzeichnis;
    const auto bild = [&](const QString& abschnitt, const QString& key, const QString& vorgabe) {
        // A missing key falls back to the standard picture in the home folder. An empty value
        // means no picture, and any other value is resolved against the PDF folder.
        const QString wert = ini.readString(abschnitt, key, JoinPath(home, vorgabe));
        return wert.isEmpty() ? wert : platform::resolvePath(m_ordner, wert);
    };
    const QString kopf = QStringLiteral("Kopfzeile.JPG");
    const QString fuss = QStringLiteral("Fußzeile.JPG");
    MengenlisteKopf = bild(QStringLiteral("Mengenliste"), QStringLiteral("Kopf"), kopf);
    MengenlisteFuss = bild(QStringLiteral("Mengenliste"), QStringLiteral("Fuß"), fuss);
    SchnittplanKopf = bild(QStringLiteral("Schnittplan"), QStringLiteral("Kopf"), kopf);
    SchnittplanFuss = bild(QStringLiteral("Schnittplan"), QStringLiteral("Fuß"), fuss);
    PreislisteKopf = bild(QStringLiteral("Preisliste"), QStringLiteral("Kopf"), kopf);
    PreislisteFuss = bild(QStringLiteral("Preisliste"), QStringLiteral("Fuß"), fuss);
}

QString TPDF_Form::AbschnittsWert(const QString& Key) const
{
    // The first line with a matching key wins, and lines with no '=' or an empty key are skipped.
    // A missing key gives an empty text, which callers treat as not set.
    for (const QString& zeile : AbschnittsWerte) {
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        if (gleich > 0 && TextEquals(zeile.left(gleich).trimmed(), Key))
            return zeile.mid(gleich + 1).trimmed();
    }
    return QString();
}

void TPDF_Form::FormularAbschnittLesen(const QString& Abschnitt, TRpPage* Page)
{
    // The section values are kept even without a page, since FeldDefinitionLesen, Spaltenzeilen
    // and SpaltenSetzen read them later.
    AbschnittsWerte = abschnittLesen(pdfIniDatei(), Abschnitt);
    if (!Page)
        return;
    const QString format = AbschnittsWert(QStringLiteral("Format")).toUpper();
    // Only HOCH and QUER change the page size; any other value keeps the orientation chosen in
    // SeiteVorbereiten.
    if (format == QLatin1String("HOCH"))
        Page->SetPageSize(psA4Portrait);
    else if (format == QLatin1String("QUER"))
        Page->SetPageSize(psA4Landscape);
    const auto zahl = [&](const QString& key, const std::function<void(int)>& setzen) {
        const QString wert = AbschnittsWert(key);
        // Keys that are missing or empty leave the earlier value from PDF.INI or the page in
        // place.
        if (!wert.isEmpty())
            setzen(StrToIntTolerant(wert));
    };
    zahl(QStringLiteral("RandLinks"), [&](int v) { Page->SetMarginLeft(v); });
    zahl(QStringLiteral("RandRechts"), [&](int v) { Page->SetMarginRight(v); });
    zahl(QStringLiteral("RandOben"), [&](int v) { Page->SetMarginTop(v); });
    zahl(QStringLiteral("RandUnten"), [&](int v) { Page->SetMarginBottom(v); });
    zahl(QStringLiteral("Schriftgröße"), [&](int v) { SchriftSkalierung = v; });
    zahl(QStringLiteral("Zeilenabstand"), [&](int v) { ZeilenabstandProzent = v; });
    // Only "J" switches word wrap on; any other value switches it off for every text reached.
    SchriftenSkalieren(Page, AbschnittsWert(QStringLiteral("Zeilenumbruch")).toUpper() == QLatin1String("J"));
}

void TPDF_Form::SchriftenSkalieren(TRpControl* Container, bool WordWrap)
{
    // Text sizes change only when Container itself is a grid. The walk recurses into panels only,
    // and resizes grids wherever it meets them.
    const bool imGrid = dynamic_cast<TRpGrid*>(Container) != nullptr;
    const int s = SchriftSkalierung;
    const double z = ZeilenabstandProzent;
    for (int i = 0; i < Container->ControlCount(); ++i) {
        TRpControl* kind = Container->Controls(i);
        if (auto* text = dynamic_cast<TRpText*>(kind)) {
            text->WordWrap = WordWrap;
            if (WordWrap)
                text->SetAutoStretch(true);
            // Example: a stored size of 10, width 200 and height 40, with s 120 and z 150, gives
            // size 12, width 240 and height 72, since the height takes both factors.
            if (imGrid && s > 0) {
                // Scaled from the remembered design values, never from the
                // values of an earlier scaling.
                if (text->Hint.isEmpty())
                    text->Hint = FloatToStrGeneral(text->FontSize()) + QLatin1Char('/')
                        + QString::number(text->Width()) + QLatin1Char('/') + QString::number(text->Height());
                // Hint holds size/width/height, written once on the first scaling and read on
                // every later one.
                const QStringList werte = text->Hint.split(QLatin1Char('/'));
                const double groesse = StrToFloatTolerant(werte.value(0));
                const double breite = werte.value(1).toInt();
                const double hoehe = werte.value(2).toInt();
                text->SetFontSize(float(s * groesse / 100));
                text->SetWidth(rundenInt(breite * s / 100));
                text->SetHeight(rundenInt(hoehe * s / 100 * z / 100));
            }
        }
        if (auto* grid = dynamic_cast<TRpGrid*>(kind)) {
            // A grid stretches with its content when word wrap is on.
            grid->AutoStretch = WordWrap;
            if (s > 0) {
                if (grid->Hint.isEmpty())
                    grid->Hint = QString::number(grid->Width()) + QLatin1Char('/') + QString::number(grid->Height());
                const QStringList werte = grid->Hint.split(QLatin1Char('/'));
                // The same rule applies to grids: width 500 and height 100 with s 120 and z 100
                // become 600 and 120.
                grid->SetWidth(rundenInt(werte.value(0).toInt() * double(s) / 100));
                grid->SetHeight(rundenInt(werte.value(1).toInt() * double(s) / 100 * z / 100));
            }
        }
        if (dynamic_cast<TRpPanel*>(kind))
            SchriftenSkalieren(kind, WordWrap);
    }
}

TFeldDefinition TPDF_Form::FeldDefinitionLesen(int Index, const TMyGridModel* Grid) const
{
    // An index past the section's end reads as an empty line, so the initial definition comes
    // back.
    return FeldDefinitionAusZeile(AbschnittsWerte.value(Index), Grid);
}

std::vector<TFeldDefinition> TPDF_Form::Spaltenzeilen(const TMyGridModel* Grid) const
{
    std::vector<TFeldDefinition> zeilen;
    for (int i = 0; i < AbschnittsWerte.size(); ++i) {
        TFeldDefinition f = FeldDefinitionLesen(i, Grid);
        // Only lines that define a column are kept, in section order.
        if (f.Spalte != -1)
            zeilen.push_back(f);
    }
    return zeilen;
}

void TPDF_Form::SpaltenSetzen(TRpGrid* Grid, const TMyGridModel* AuftragsGrid)
{
    const QString gitter = AbschnittsWert(QStringLiteral("Gitter")).toUpper();
    // Values other than these keep the grid's designed line mode. FarbeKopf is applied only when
    // TextZuFarbe can read it.
    if (gitter == QLatin1String("J") || gitter == QLatin1String("GITTER"))
        Grid->LineMode = lmGrid;
    else if (gitter == QLatin1String("RAHMEN"))
        Grid->LineMode = lmFrame;
    else if (gitter == QLatin1String("RAHMENKOPF"))
        Grid->LineMode = lmFrameHeading;
    else if (gitter == QLatin1String("GITTERKOPF"))
        Grid->LineMode = lmGridHeading;
    TColor farbe = 0;
    if (TextZuFarbe(AbschnittsWert(QStringLiteral("FarbeKopf")), farbe))
        Grid->HeadingColor = farbe;

    std::vector<TRpItem*> vorlagen;
    // Definitions go to the grid's columns by their order in the section, not by their column
    // number.
    for (int c = 1; c <= Grid->Cols(); ++c)
        vorlagen.push_back(Grid->Column(c));
    size_t k = 0;
    for (const TFeldDefinition& f : Spaltenzeilen(AuftragsGrid)) {
        // Definitions beyond the number of columns are ignored. A missing column item still takes
        // up one definition.
        if (k >= vorlagen.size())
            break;
        TRpItem* item = vorlagen[k++];
        if (!item)
            continue;
        if (auto* text = dynamic_cast<TRpText*>(item)) {
            text->Frame.Width = 0;
            text->SetText(f.Ueberschrift);
            text->Alignment = f.Ausrichtung == QLatin1Char('R')   ? taRightJustify
                : f.Ausrichtung == QLatin1Char('M')               ? taCenter
                                                                  : taLeftJustify;
        }
        item->SetWidth(f.Breite);
        item->Printable = true;
    }
    // Example: with five columns and three definitions, columns four and five are hidden. With no
    // definitions at all, the columns stay as designed.
    if (k > 0) {
        for (size_t i = k; i < vorlagen.size(); ++i)
            if (vorlagen[i])
                vorlagen[i]->Printable = false;
    }
}

void TPDF_Form::PDFAnzeigen()
{
    const TPDFAusgabe& ausgabe = PDFAusgabe();
    // Collected files are not shown one by one. Otherwise AusgabeID 0 or 1 picks the viewer path,
    // and any other value shows nothing.
    if (ausgabe.PDFSammeln)
        return;
    const TAusgabeEinstellungen& e = ausgabe.AusgabeEinstellungen;
    m_report->FileName = m_datei;
    if (e.AusgabeID == 0)
        m_report->ShowReport(e.PfadAdobe);
    else if (e.AusgabeID == 1)
        m_report->ShowReport(e.PfadFoxit);
}

const TMaterialSatz& TPDF_Form::Material(const QString& Name)
{
    // Names with the same FoldText share one cache entry. Failed lookups are cached as well, so
    // each name reaches the table at most once until the cache is cleared.
    const QString schluessel = FoldText(Name);
    const auto it = m_materialien.find(schluessel);
    if (it != m_materialien.end())
        return it->second;
    TMaterialSatz satz;
    TZTable& tabelle = DataModule1().Material;
    // Without a name, an active table or a matching record, Gefunden stays false and the
    // cross-section is derived from the name alone.
    if (!Name.isEmpty() && tabelle.Active() && LocateByValues(tabelle, {Name})) {
        satz.Gefunden = true;
        satz.Querschnitt = ::Querschnitt(Name);
        satz.Anzeigename = feldText(tabelle, QStringLiteral("Sonstiges1"));
        satz.KVHMaterial = feldText(tabelle, QStringLiteral("KVHMaterial"));
        satz.Preis = feldZahl(tabelle, QStringLiteral("Preis"));
        satz.SchnittkostenGerade = feldZahl(tabelle, QStringLiteral("Schnittkosten gerade"));
        satz.SchnittkostenZeitGerade = feldZahl(tabelle, QStringLiteral("SchnittkostenZeit gerade"));
        satz.SpezifischesGewicht = feldZahl(tabelle, QStringLiteral("spezifisches Gewicht"));
    } else {
        satz.Querschnitt = QuerschnittAusName(Name);
    }
    return m_materialien.emplace(schluessel, satz).first->second;
}

bool TPDF_Form::MaterialAnzeigeName(QString& Name)
{
    // The name is replaced only when the record has a display name in Sonstiges1.
    const QString anzeige = Material(Name).Anzeigename;
    if (anzeige.isEmpty())
        return false;
    Name = anzeige;
    return true;
}

double TPDF_Form::MaterialFaktor(const QString& Name)
{
    return Material(Name).Querschnitt;
}

QString TPDF_Form::KundenAdresse()
{
    const auto& auftrag = Globals().Auftrag;
    const QString kunde = auftrag ? auftrag->Kunde : QString();
    TZTable& adressen = DataModule1().Adressen;
    // No order, no customer, a closed table or an unknown customer all give an empty address.
    if (kunde.isEmpty() || !adressen.Active() || !LocateByValues(adressen, {kunde}))
        return QString();
    // Name and the field "Name2, Vorname" share the first line. Strasse and PLZ_Ort follow on
    // lines of their own, joined by kCrLf.
    return feldText(adressen, QStringLiteral("Name")) + QLatin1Char(' ')
        + feldText(adressen, QStringLiteral("Name2, Vorname")) + kCrLf + feldText(adressen, QStringLiteral("Strasse"))
        + kCrLf + feldText(adressen, QStringLiteral("PLZ_Ort"));
}

void TPDF_Form::ReplaceVars(TRpControl*, QString& Variable)
{
    const auto& auftrag = Globals().Auftrag;
    // Variables not listed here are left as they are. Without an order, BETREFF and KUNDE become
    // empty.
    if (Variable == QLatin1String("NUTZER"))
        Variable = BenutzerName();
    else if (Variable == QLatin1String("DATEINAME"))
        Variable = ExtractFileNameNoExt(Globals().AuftragsDatei);
    else if (Variable == QLatin1String("PFADNAME"))
        Variable = Globals().AuftragsDatei;
    else if (Variable == QLatin1String("BETREFF"))
        Variable = auftrag ? auftrag->Hinweis : QString();
    else if (Variable == QLatin1String("ADRESSE"))
        Variable = KundenAdresse();
    else if (Variable == QLatin1String("KUNDE"))
        Variable = auftrag ? auftrag->Kunde : QString();
    else if (Variable == QLatin1String("IMPORT"))
        Variable = Globals().ImportDatei;
}
