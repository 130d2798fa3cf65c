#include "app/AuftragDokument.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragImport.h"
#include "app/AuftragText.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "app/ZeilenRechnung.h"
#include "platform/ExceptionText.h"
#include "platform/GermanFormat.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QGuiApplication>
#include <QPalette>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace {

const QString kFilter = QStringLiteral("KVH Auftrag|*.KVH|Alle Dateien|*.*");

bool hatOrdner(const QString& fileName)
{
    return fileName.contains(QLatin1Char('\\')) || fileName.contains(QLatin1Char('/'));
}

// An order of 200,000 rows with its plans takes about 20 MB.
constexpr qint64 MaxAuftragsDateiBytes = qint64(64) * 1024 * 1024;

// The order file's text; throws with a German message when it cannot be
// read or is larger than any order (checked before it is read: a device
// or pipe is read no further than the bound). Empty when it is missing.
QByteArray auftragsDateiLesen(const QString& name)
{
    QFile file(name);
    if (!file.exists())
        return {};
    if (const QString grund = platform::keineDateiGrund(name); !grund.isEmpty())
        throw std::runtime_error((QStringLiteral("Der Auftrag kann nicht geöffnet werden: ") + grund).toStdString());
    const auto zuGross = [&] {
        return std::runtime_error(QStringLiteral("Die Datei %1 ist zu groß für einen Auftrag "
                                                 "(höchstens %2 MB).")
                                      .arg(name)
                                      .arg(MaxAuftragsDateiBytes / (1024 * 1024))
                                      .toStdString());
    };
    const qint64 groesse = QFileInfo(name).size();
    if (groesse > MaxAuftragsDateiBytes)
        throw zuGross();
    const auto lesefehler = [&](int errnum) {
        return std::runtime_error(QStringLiteral("Fehler beim Lesen von %1: %2")
                                      .arg(name, platform::dateiGrund(file, errnum))
                                      .toStdString());
    };
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw lesefehler(errno);
    // A file of known size is read into a buffer of that size; a device
    // or pipe (size 0) into one of the bound.
    errno = 0;
    const QByteArray bytes = file.read((groesse > 0 ? groesse : MaxAuftragsDateiBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        throw lesefehler(errno);
    if (bytes.size() > MaxAuftragsDateiBytes)
        throw zuGross();
    return bytes;
}

} // namespace

bool ZeileLeer(const TMyGridModel& grid, int dataRow)
{
    for (int c = 1; c <= AuftragGespeicherteSpalten; ++c)
        if (!grid.GetCellText(c, dataRow).isEmpty())
            return false;
    return true;
}

void AuftragsGridEinrichten(TMyGridModel& grid)
{
    struct Spalte {
        const char16_t* heading;
        const char16_t* mask;
        int width;
        bool readOnly;
        Qt::Alignment alignment;
        Qt::Alignment headingAlignment;
    };
    constexpr Qt::Alignment links = Qt::AlignLeft;
    constexpr Qt::Alignment rechts = Qt::AlignRight;
    constexpr Qt::Alignment mitte = Qt::AlignHCenter;
    static const Spalte spalten[AuftragSpalten] = {
        {u"Menge", u"", 44, false, mitte, {}},
        {u"Länge [m]", u"%0.3f", 65, false, rechts, {}},
        {u"Material", u"", 204, false, links, {}},
        {u"Bemerkung", u"", 243, false, links, {}},
        {u"Kennung", u"", 64, false, links, {}},
        {u"Schnitt", u"", 64, false, links, {}},
        {u"Festpreis  [€/m³]", u"%m", 101, false, rechts, {}},
        {u"m³", u"%0.3f m³", 64, true, rechts, mitte},
    };
    grid.SetCols(AuftragSpalten);
    grid.CheckBoxValues = QStringLiteral("J|0");
    for (int c = 1; c <= AuftragSpalten; ++c) {
        TMyGridColumn& col = grid.Col(c);
        const Spalte& s = spalten[c - 1];
        col.Heading = QString::fromUtf16(s.heading);
        col.MaskName = QString::fromUtf16(s.mask);
        col.Width = s.width;
        col.ReadOnly = s.readOnly;
        col.Alignment = s.alignment;
        col.HeadingAlignment = s.headingAlignment;
    }
    grid.Col(spMaterial).EditButton = true;
    // The largest figures (999999 pieces of 10000 m and their volume) widen their columns.
    for (int c : {spMenge, spLaenge, spFestpreis, spVolumen})
        grid.Col(c).FitContents = true;
    for (int c : {spBemerkung, spKennung, spSchnitt})
        grid.Col(c).DropDown = true;
    // The computed volume reads as information, not as input.
    // A program without a GUI application (batch tools, benchmarks) has no palette.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        grid.Col(spVolumen).Color = QGuiApplication::palette().color(QPalette::ToolTipBase);
    grid.NotifyHeaderChanged();
}

TAuftragDokument::TAuftragDokument(TMyGridModel* grid)
    : m_eigenesGrid(grid ? nullptr : std::make_unique<TMyGridModel>()), m_grid(grid ? grid : m_eigenesGrid.get())
{
    AuftragsGridEinrichten(*m_grid);
    m_undo.OnGetState = [this](TUndo&, QStringList& state) { UndoStatusHolen(state); };
    m_undo.OnSetState = [this](TUndo&, QStringList& state, const QString&) { UndoStatusSetzen(state); };
}

TAuftragDokument::~TAuftragDokument() = default;

bool TAuftragDokument::AuftragZuText(QString& text, bool snapshot)
{
    text.clear();
    // The first piece is taken over, not copied.
    auftragZuTeilen(snapshot, [&](QString&& teil) { text += teil; });
    return true;
}

void TAuftragDokument::auftragZuTeilen(bool snapshot, const std::function<void(QString&& teil)>& teil)
{
    if (OnSteuerelementeLesen)
        OnSteuerelementeLesen();
    RefreshRows(*m_grid);
    if (!snapshot)
        Log(QStringLiteral("Verbucht:") + BoolToJN(BestandGebucht));
    TAuftragInhalt inhalt;
    inhalt.Kunde = Kunde;
    inhalt.Hinweis = Hinweis;
    inhalt.BestandGebucht = BestandGebucht;
    inhalt.ImportDatei = Globals().ImportDatei;
    const TMyGridModel& grid = *m_grid;
    // The empty row that the grid offers for typing at the end is no part
    // of the order.
    int zeilen = grid.Rows();
    if (zeilen > 0 && ZeileLeer(grid, grid.DataRowOf(zeilen)))
        --zeilen;
    inhalt.Plaene = Globals().OptimierungsErgebnisse;
    inhalt.Opt = Opt;
    // The rows go from the grid into the text without a copy of them all.
    AuftragInhaltAlsText(
        inhalt, size_t(zeilen),
        [&](size_t i) {
            const int row = grid.DataRowOf(int(i) + 1);
            TAuftragZellen zellen;
            for (int c = spMenge; c <= AuftragGespeicherteSpalten; ++c)
                zellen[size_t(c - 1)] = grid.GetCellText(c, row);
            return zellen;
        },
        teil);
}

void TAuftragDokument::TextZuAuftrag(QString& text)
{
    ErgebnisLoeschen();
    TAuftragInhalt inhalt;
    inhalt.Kunde = Kunde;
    inhalt.Hinweis = Hinweis;
    inhalt.BestandGebucht = BestandGebucht;
    inhalt.ImportDatei = Globals().ImportDatei;
    inhalt.Opt = Opt;
    AuftragInhaltAusText(text, inhalt, Einstellungen.OptVorgabe.LangeTeileBevorzugen);
    text.clear();
    InhaltZuAuftrag(inhalt);
}

namespace {

// Appends order rows to a grid that grows once beforehand: a row at a time
// would cost a rebuild of the row index per row.
class TZeilenFueller {
public:
    TZeilenFueller(TMyGridModel& grid, size_t anzahl) : m_update(grid), m_grid(grid), m_row(grid.Rows() + 1)
    {
        grid.SetRows(grid.Rows() + int(anzahl));
    }

    // A quantity that is no whole number keeps its text: nothing becomes a
    // quantity it was not.
    void operator()(const TAuftragZellen& zellen)
    {
        const TMengeText menge = MengeLesen(zellen[0]);
        zeileSetzen(menge.Ganz ? QVariant(menge.Menge) : QVariant(zellen[0]), zellen[size_t(spLaenge - 1)],
                    [&](size_t c) { return zellen[c]; });
    }

    // The same from a row line of the file, read as AuftragZellenAusZeile
    // reads it.
    void operator()(QStringView zeile)
    {
        const TAuftragFelder felder = AuftragFelderAusZeile(zeile);
        zeileSetzen(QVariant(AuftragMengeAusFeld(felder[0])), felder[size_t(spLaenge - 1)], [&](size_t c) {
            return AuftragTextZelle(c) ? AuftragZelleGelesen(felder[c], m_vorrat) : m_vorrat.teilen(felder[c]);
        });
    }

private:
    // zelle(c) gives the text of the cell with index c (from 0).
    template <typename Zelle>
    void zeileSetzen(const QVariant& menge, QStringView laenge, Zelle&& zelle)
    {
        m_grid.SetCellValue(spMenge, m_row, menge);
        // Lengths show as typed ones do, however the file wrote them; each
        // distinct text is formatted once (the order grid has masks by
        // column only) and the rows share the result.
        m_grid.SetCellValue(spLaenge, m_row, m_laengen.text(laenge, [&] {
            return m_grid.FormatCellText(spLaenge, m_row, laenge.toString());
        }));
        for (int c = spLaenge + 1; c <= AuftragGespeicherteSpalten; ++c)
            m_grid.SetCellValue(c, m_row, zelle(size_t(c - 1)));
        ++m_row;
    }

    // The views hear of the new cells once, when the rows are in.
    TMyGridUpdate m_update;
    TMyGridModel& m_grid;
    int m_row;
    TTextFormatVorrat m_laengen;
    TTextVorrat m_vorrat;
};

} // namespace

void TAuftragDokument::InhaltZuAuftrag(TAuftragInhalt& inhalt)
{
    TZeilenFueller fuellen(*m_grid, inhalt.Zeilen.size());
    for (const TAuftragZellen& zellen : inhalt.Zeilen)
        fuellen(zellen);
    Kunde = inhalt.Kunde;
    Hinweis = inhalt.Hinweis;
    BestandGebucht = inhalt.BestandGebucht;
    Globals().ImportDatei = inhalt.ImportDatei;
    Opt = inhalt.Opt;
    Globals().OptimierungsErgebnisse = std::move(inhalt.Plaene);
    if (!Globals().OptimierungsErgebnisse.empty())
        StatusOptimiert = true;
}

void TAuftragDokument::anzeigen()
{
    if (OnAnzeigen)
        OnAnzeigen();
}

void TAuftragDokument::figurenBerechnen()
{
    if (OnZeileBerechnen) {
        const TMyGridUpdate update(*m_grid);
        TZeilenRechnung lauf;
        for (int row = 1; row <= m_grid->Rows(); ++row)
            OnZeileBerechnen(row);
    }
    if (OnGesamtBerechnen)
        OnGesamtBerechnen();
}

void TAuftragDokument::VolumenBerechnen(int von, int bis)
{
    if (OnZeileBerechnen) {
        TZeilenRechnung lauf;
        for (int r = std::max(von, 1); r <= std::min(bis, m_grid->Rows()); ++r)
            OnZeileBerechnen(m_grid->DataRowOf(r));
    }
    if (OnGesamtBerechnen)
        OnGesamtBerechnen();
}

void TAuftragDokument::ErgebnisLoeschen()
{
    Globals().OptimierungsErgebnisse.clear();
    StatusOptimiert = false;
    if (OnErgebnisLoeschen)
        OnErgebnisLoeschen();
}

void TAuftragDokument::BuchungFestgeschrieben()
{
    ++m_buchung.Nummer;
    m_buchung.Gebucht = BestandGebucht;
    if (m_beobachter > 0)
        m_buchung.Plaene = Globals().OptimierungsErgebnisse;
}

void TAuftragDokument::BuchungBeobachten(bool an)
{
    m_beobachter += an ? 1 : -1;
    // The plans are needed only while a command may put the order back.
    if (m_beobachter <= 0) {
        m_beobachter = 0;
        m_buchung.Plaene = TOptimierungsErgebnisse();
    }
}

QString UnbenannterAuftrag()
{
    return QStringLiteral("Unbekannt");
}

QString AuftragsDokumentName(const QString& AuftragsDatei)
{
    // Only ".KVH" is an extension: "Auftrag 12.03" and "Auftrag 12.04"
    // must not share their documents.
    QString name = ExtractFileName(AuftragsDatei);
    if (platform::hasExtension(name, QStringLiteral(".KVH")))
        name.chop(4);
    return name.isEmpty() ? UnbenannterAuftrag() : name;
}

void TAuftragDokument::TitelSetzen(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    Titel = QStringLiteral("ZORBEL [") + (name.isEmpty() ? UnbenannterAuftrag() : name) + QLatin1Char(']');
    if (OnTitel)
        OnTitel(Titel);
}

void TAuftragDokument::AuftragNeu()
{
    m_grid->SetRows(0);
    Globals().AuftragsDatei.clear();
    // A new order has nothing to save until it is edited.
    Globals().Geaendert = false;
    TitelSetzen(QString());
    ErgebnisLoeschen();
    Kunde.clear();
    Hinweis.clear();
    Globals().GewaehlterLieferant.clear();
    BestandGebucht = false;
    Grundeinstellung(Opt, Einstellungen.OptVorgabe);
    if (OnGesamtBerechnen)
        OnGesamtBerechnen();
    if (OnErsteSeite)
        OnErsteSeite();
    m_undo.Clear();
    anzeigen();
}

QString TAuftragDokument::AuftragsOrdner() const
{
    return resolved(PfadAufloesen(Einstellungen.Auftragspfad));
}

QString TAuftragDokument::MitAuftragsOrdner(const QString& fileName) const
{
    if (hatOrdner(fileName))
        return resolved(fileName);
    const QString ordner = PfadAufloesen(Einstellungen.Auftragspfad);
    if (ordner.isEmpty())
        return resolved(fileName);
    return resolved(JoinPath(ordner, fileName));
}

// Relative names are meant relative to the home folder, the program's
// current folder while it runs.
QString TAuftragDokument::resolved(const QString& fileName) const
{
    const QString& home = Globals().HomeVerzeichnis;
    return home.isEmpty() ? platform::toNativeSeparators(fileName) : platform::resolvePath(home, fileName);
}

bool TAuftragDokument::AuftragOeffnen(const QString& fileName)
{
    const QString name = MitAuftragsOrdner(fileName);
    const QString suffix = QFileInfo(ExtractFileName(name)).suffix();
    const bool tabelle = suffix.toUpper() == QLatin1String("XLS");
    // A spreadsheet is read whole before the order is touched: a file that
    // fails leaves the order as it was.
    TImportErgebnis import;
    if (tabelle && !OnExcelImport) {
        import = ExcelImportieren(name, QString(), 1, true, ImportUmgebungAusEinstellungen(QString()));
        if (!ImportPruefen(name, import))
            return false;
    }
    // An order file is read and checked before the order is touched too.
    TAuftragInhalt inhalt;
    QByteArray bytes;
    size_t zeilen = 0;
    if (!tabelle) {
        try {
            bytes = auftragsDateiLesen(name);
        } catch (const std::exception& e) {
            platform::MessageDlg(platform::exceptionText(e), platform::MsgType::Error, {platform::mrOk});
            return false;
        }
        if (bytes.isEmpty()) {
            AuftragNeu();
            platform::MessageDlg(name + QStringLiteral(" nicht gefunden!"), platform::MsgType::Warning,
                                 {platform::mrOk});
            return false;
        }
        if (const QString grund = AuftragsDateiFehler(bytes); !grund.isEmpty()) {
            platform::MessageDlg(QStringLiteral("Fehler beim Einlesen der Datei ") + name + QStringLiteral(": ") + grund,
                                 platform::MsgType::Error, {platform::mrOk});
            return false;
        }
        // The items the text lacks keep the values of a new order.
        inhalt.ImportDatei = Globals().ImportDatei;
        Grundeinstellung(inhalt.Opt, Einstellungen.OptVorgabe);
        // The rows are checked here and read into the grid in a second
        // pass below: the order stays as it was when a row fails, and no
        // copy of all rows is held beside the grid. The file stays in its
        // bytes, a line decoded at a time.
        QString fehler;
        AuftragInhaltAusDatei(bytes, inhalt, Einstellungen.OptVorgabe.LangeTeileBevorzugen, [&](QStringView zeile) {
            ++zeilen;
            if (!fehler.isEmpty())
                return;
            const QString grund = AuftragZeileFehler(zeile);
            if (!grund.isEmpty())
                fehler = QStringLiteral("Zeile ") + QString::number(zeilen) + QStringLiteral(": ") + grund;
        });
        if (!fehler.isEmpty()) {
            platform::MessageDlg(QStringLiteral("Fehler beim Einlesen der Datei ") + name + QStringLiteral(", ") + fehler,
                                 platform::MsgType::Error, {platform::mrOk});
            return false;
        }
    }
    AuftragNeu();
    if (tabelle) {
        // The window gives a new order an empty row to type into; the
        // rows read start at the first row.
        m_grid->SetRows(0);
        if (OnExcelImport ? !OnExcelImport(name) : !ImportAnwenden(*this, name, import))
            return false;
    } else {
        m_grid->SetRows(0);
        TZeilenFueller fuellen(*m_grid, zeilen);
        TAuftragInhalt zweiterLauf;
        AuftragInhaltAusDatei(bytes, zweiterLauf, Einstellungen.OptVorgabe.LangeTeileBevorzugen,
                              [&](QStringView zeile) { fuellen(zeile); });
        bytes = QByteArray();
        InhaltZuAuftrag(inhalt);
    }
    figurenBerechnen();
    Globals().AuftragsDatei = name;
    TitelSetzen(name);
    if (LastFiles)
        LastFiles->Add(name);
    Globals().Geaendert = false;
    m_undo.Snapshot();
    if (OnErsteSeite)
        OnErsteSeite();
    StatusOptimiert = !Globals().OptimierungsErgebnisse.empty();
    anzeigen();
    return true;
}

bool TAuftragDokument::AuftragSpeichern(const QString& fileName)
{
    const QString& home = Globals().HomeVerzeichnis;
    if (!home.isEmpty() && !QDir::setCurrent(home)) {
        platform::MessageDlg(QStringLiteral("Fehler beim Speichern von ") + fileName + kCrLf
                                 + QStringLiteral("Das Verzeichnis %1 kann nicht geöffnet werden.").arg(home),
                             platform::MsgType::Error, {platform::mrOk});
        return false;
    }
    // The file's bytes are made piece by piece: the order's text is never
    // held whole beside them.
    QByteArray bytes;
    auftragZuTeilen(false, [&](QString&& teil) { bytes += platform::toWin1252(teil); });
    const QString name = MitAuftragsOrdner(fileName);
    if (!SaveBytesToFile(name, bytes))
        return false;
    if (LastFiles)
        LastFiles->Add(name);
    Globals().Geaendert = false;
    return true;
}

// The state is the order text in pieces of whole lines, each without its
// last CR LF: a string per line would cost more than the order itself, and
// one string for all would need twice its size while it grows.
void TAuftragDokument::UndoStatusHolen(QStringList& state)
{
    state.clear();
    auftragZuTeilen(true, [&](QString&& teil) {
        if (teil.endsWith(kCrLf))
            teil.chop(kCrLf.size());
        if (teil.capacity() > teil.size() + teil.size() / 8)
            teil.squeeze();
        state.append(std::move(teil));
    });
}

void TAuftragDokument::UndoStatusSetzen(QStringList& state)
{
    QString text = state.join(kCrLf) + kCrLf;
    // The posted flag follows the stock in the database, not the history:
    // an undo must not bring back a posting that was reversed, or drop one
    // that was made.
    const bool gebucht = BestandGebucht;
    m_grid->SetRows(0);
    TextZuAuftrag(text);
    BestandGebucht = gebucht;
    // The volumes are not part of the stored state.
    figurenBerechnen();
    anzeigen();
}

void TAuftragDokument::AenderungZuruecknehmen()
{
    QStringList state = m_undo.SavedState().LastState;
    if (state.isEmpty())
        return;
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    const bool optimiert = StatusOptimiert;
    const QString kunde = Kunde;
    const QString hinweis = Hinweis;
    const TOptEinstellungen opt = Opt;
    const QString importDatei = Globals().ImportDatei;
    const bool geaendert = Globals().Geaendert;
    UndoStatusSetzen(state);
    Globals().OptimierungsErgebnisse = plaene;
    StatusOptimiert = optimiert;
    Kunde = kunde;
    Hinweis = hinweis;
    Opt = opt;
    Globals().ImportDatei = importDatei;
    Globals().Geaendert = geaendert;
    anzeigen();
}

bool TAuftragDokument::SpeichernAbfragen()
{
    if (!Globals().Geaendert)
        return true;
    const int antwort = platform::MessageDlg(
        QStringLiteral("Soll die Datei ") + Globals().AuftragsDatei + QStringLiteral(" gespeichert werden?"),
        platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo, platform::mrCancel});
    if (antwort == platform::mrYes)
        return DateiSpeichernExecute();
    return antwort == platform::mrNo;
}

void TAuftragDokument::DateiNeuExecute()
{
    if (SpeichernAbfragen())
        AuftragNeu();
}

void TAuftragDokument::DateiOeffnenExecute()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::OpenFile;
    r.caption = QStringLiteral("Auftrag öffnen");
    r.value = Globals().AuftragsDatei;
    r.folder = AuftragsOrdner();
    r.filter = kFilter;
    const platform::DialogResult antwort = platform::interaction().ask(r);
    if (antwort.button != platform::mrOk || antwort.value.isEmpty())
        return;
    if (SpeichernAbfragen())
        AuftragOeffnen(antwort.value);
}

namespace {
// An order imported from a spreadsheet keeps the spreadsheet's name; saving
// under it would write order text over the workbook.
bool istTabelle(const QString& name)
{
    return QFileInfo(name).suffix().toUpper() == QLatin1String("XLS");
}
} // namespace

bool TAuftragDokument::DateiSpeichernExecute()
{
    if (Globals().AuftragsDatei.isEmpty() || istTabelle(Globals().AuftragsDatei))
        return DateiSpeichernUnterExecute();
    return AuftragSpeichern(Globals().AuftragsDatei);
}

QString TAuftragDokument::NeuerDateiname()
{
    return QStringLiteral("Auftrag ") + platform::formatDate(QDate::currentDate()) + QStringLiteral(".KVH");
}

bool TAuftragDokument::DateiSpeichernUnterExecute()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SaveFile;
    r.caption = QStringLiteral("Auftrag speichern");
    const QString& datei = Globals().AuftragsDatei;
    r.value = datei.isEmpty()        ? NeuerDateiname()
              : istTabelle(datei) ? QFileInfo(datei).path() + QLatin1Char('/') + QFileInfo(datei).completeBaseName()
                                        + QStringLiteral(".KVH")
                                  : datei;
    r.folder = AuftragsOrdner();
    r.filter = kFilter;
    // The dialog adds the suffix itself, so its overwrite question covers
    // the name that is written.
    r.defaultSuffix = QStringLiteral("KVH");
    const platform::DialogResult antwort = platform::interaction().ask(r);
    if (antwort.button != platform::mrOk || antwort.value.isEmpty())
        return false;
    QString name = antwort.value;
    // A dot in the name ("Auftrag 12.03") is no extension: only ".KVH" is.
    if (!platform::hasExtension(name, QStringLiteral(".KVH"))) {
        // An existing order of that name in another letter case is the one
        // replaced, as it would be one file on Windows.
        const QString ziel = platform::withDefaultExtension(MitAuftragsOrdner(name), QStringLiteral(".KVH"));
        name = name.left(name.size() - ExtractFileName(name).size()) + ExtractFileName(ziel);
        // No dialog asked about this name.
        if (QFileInfo::exists(MitAuftragsOrdner(name))
            && platform::MessageDlg(QStringLiteral("Die Datei ") + name
                                        + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"),
                                    platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo})
                   != platform::mrYes)
            return false;
    }
    // A save that fails leaves the order as it was: its name, and the
    // posted flag that its stock still has.
    const QString alterName = Globals().AuftragsDatei;
    const bool gebucht = BestandGebucht;
    Globals().AuftragsDatei = name;
    TitelSetzen(name);
    BestandGebucht = false;
    anzeigen();
    if (AuftragSpeichern(name))
        return true;
    Globals().AuftragsDatei = alterName;
    TitelSetzen(alterName);
    BestandGebucht = gebucht;
    anzeigen();
    return false;
}

void TAuftragDokument::LastFileOeffnen(const QAction* item)
{
    if (!LastFiles)
        return;
    const QString name = LastFiles->GetByMenuItem(item);
    if (name.isEmpty())
        return;
    if (SpeichernAbfragen())
        AuftragOeffnen(name);
}

bool TAuftragDokument::SchliessenErlaubt()
{
    if (Globals().Stapelbetrieb)
        return true;
    return SpeichernAbfragen();
}

TMyGridModel* AktuellesAuftragsGrid()
{
    const auto& auftrag = Globals().Auftrag;
    return auftrag ? &auftrag->Grid() : nullptr;
}

namespace {

// The name an import gives the order, or none when an order file of that
// name (in any case) exists already: a save under it would replace that
// order without a question, so the first save asks for a name instead.
void importNameSetzen(TAuftragDokument& auftrag, const QString& name)
{
    const bool vorhanden = !platform::findExisting(auftrag.MitAuftragsOrdner(name)).isEmpty();
    Globals().AuftragsDatei = vorhanden ? QString() : name;
    auftrag.TitelSetzen(Globals().AuftragsDatei);
}

} // namespace

bool ImportAnwenden(TAuftragDokument& auftrag, const QString& Datei, const TImportErgebnis& ergebnis)
{
    if (!ImportPruefen(Datei, ergebnis))
        return false;
    // The master data changes only now that the rows are applied; a
    // database error stops here, before the order changes.
    for (const QString& material : ergebnis.NeueMaterialien)
        MaterialAnlegen(material);
    TMyGridModel& grid = auftrag.Grid();
    // The empty row the window offers for typing stays below the new rows.
    while (grid.Rows() > 0 && ZeileLeer(grid, grid.Rows()))
        grid.SetRows(grid.Rows() - 1);
    const int erste = grid.Rows() + 1;
    // The views hear of the new cells and volumes once, at the end.
    const TMyGridUpdate update(grid);
    grid.SetRows(grid.Rows() + int(ergebnis.Zeilen.size()));
    int row = erste;
    const TImportZeilen& zeilen = ergebnis.Zeilen;
    for (size_t i = 0; i < zeilen.size(); ++i, ++row) {
        if (const QString menge = zeilen.zelle(i, spMenge - 1); !menge.isEmpty())
            grid.SetCellValue(spMenge, row, menge.toLongLong());
        for (int c = spLaenge; c <= AuftragGespeicherteSpalten; ++c)
            if (QString text = zeilen.zelle(i, size_t(c - 1)); !text.isEmpty())
                grid.SetCellValue(c, row, std::move(text));
    }
    if (ergebnis.HinweisGesetzt)
        auftrag.Hinweis = ergebnis.Hinweis;
    if (!ergebnis.AuftragsName.isEmpty())
        importNameSetzen(auftrag, ergebnis.AuftragsName);
    auftrag.ErgebnisLoeschen();
    if (auftrag.OnZeileBerechnen) {
        TZeilenRechnung lauf;
        for (int r = erste; r < row; ++r)
            auftrag.OnZeileBerechnen(r);
    }
    if (auftrag.OnGesamtBerechnen)
        auftrag.OnGesamtBerechnen();
    ImportMeldungenZeigen(ergebnis);
    if (auftrag.OnAnzeigen)
        auftrag.OnAnzeigen();
    return true;
}

bool AuftragImportieren(TAuftragDokument& auftrag, TImportData data, const TImportUmgebung& umgebung,
                        const std::function<void()>& geaendert, const std::function<bool()>& buchungAufheben)
{
    if (auftrag.OnSteuerelementeLesen)
        auftrag.OnSteuerelementeLesen();
    if (!data.Datei.contains(QLatin1Char('/')) && !data.Datei.contains(QLatin1Char('\\')))
        data.Datei = ImportDateiPfad(umgebung.ImportOrdner, data.Datei);
    const TImportErgebnis e = Importieren(data, umgebung);
    if (!ImportPruefen(data.Datei, e))
        return false;
    // Rows added to a posted order change it: the reversal is asked before
    // anything of the order changes (its name, remark and plans are what the
    // reversal needs), and a declined one leaves the order as it was.
    if (data.Hinzufuegen && auftrag.BestandGebucht && !(buchungAufheben && buchungAufheben()))
        return false;
    if (!data.Hinzufuegen) {
        // A new order replaces the current one: asked as "Neu" asks.
        if (!auftrag.SpeichernAbfragen())
            return false;
        const QString kunde = auftrag.Kunde;
        auftrag.AuftragNeu();
        auftrag.Kunde = kunde;
    }
    importNameSetzen(auftrag, ExtractFileNameNoExt(BlattwahlAbschneiden(data.Datei)) + QStringLiteral(".KVH"));
    ImportAnwenden(auftrag, data.Datei, e);
    Globals().ImportDatei = data.Datei;
    if (geaendert) {
        geaendert();
    } else {
        Globals().Geaendert = true;
        auftrag.Undo().Snapshot();
    }
    return true;
}
