/*
 * Keeps the program's settings as a flat list of named control states (text, check state,
 * three-state picture, index, slider position, lines or grid model), builds them with their
 * initial values, and saves or loads them in the ini section "Grundwerte". Lists and grids are
 * packed into one ini value by listenText and unpacked by listenZeilen. One instance lives behind
 * Einstellungen(), can be replaced by a reset or by EinstellungenStammdatenModus, and is reached
 * by the master-data code through an adapter that reads it anew on every call. Passwords in the
 * "Sonstiges" grid are stored as salted PBKDF2-HMAC-SHA256 hashes, and a customer's Excel import
 * mapping is kept as text in the Adressen table.
 */
#include "app/Einstellungen.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/LogFileUnit.h"
#include "Allgemeines/MyGridModel.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/GlobalState.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Connection string used when the ini file has no "Datenbank" entry in section "Version";
// datenbankAus may still swap its Data Source value for the /MDB command-line value.
const QString kDatenbankVorgabe =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");

using K = TSteuerelementKlasse;

// String forms of the cell and row separators, as NextTokenStr takes them when reading the plain
// list form.
const QString kZellTrennerText = QStringLiteral("|");
const QString kZeilenTrennerText = QStringLiteral("¶");
// Separates the parts of the saved column layout of the order grid in section "Layout".
constexpr QChar kLayoutTrenner = u'¦';

// Bundles the number format, size pattern and unit text that a TRealEdit element uses to turn its
// text into a value and back.
TRealEditFormat format(TRealFormat art, const QString& groesse, const QString& einheit)
{
    TRealEditFormat f;
    f.FormatReal = art;
    f.FormatSize = groesse;
    f.unitDesc = einheit;
    return f;
}

// Gives the grid one column per name, each with that name as both field name and heading; grid
// columns count from 1, so column c takes namen[c - 1].
void spalten(TMyGridModel& grid, const QStringList& namen)
{
    grid.SetCols(int(namen.size()));
    for (int c = 1; c <= grid.Cols(); ++c) {
        grid.Col(c).FieldName = namen.at(c - 1);
        grid.Col(c).Heading = namen.at(c - 1);
    }
    grid.NotifyHeaderChanged();
}

// Lists are stored as pieces, each followed by "|": the lines of a memo or
// list box, the cells of a grid, whose rows are each followed by "¶". A
// list with a piece holding a separator is stored escaped (\|, \¶ and
// \\) behind the mark "|:", which no list of the plain form begins with.
// Each piece is a stored text: a character the file's code page cannot
// hold keeps its UTF-8 bytes (platform::toStoredText).
const QString kEscapeMarke = QStringLiteral("|:");
constexpr QChar kZellTrenner = u'|';
constexpr QChar kZeilenTrenner = u'¶';

using TListenZeilen = QList<QStringList>;

// One row per grid row; a memo is one row of lines.
QString listenText(const TListenZeilen& zeilen, bool mitZeilen)
{
    // Works on a copy because each piece is first turned into its stored form, and only the stored
    // form decides whether a separator is present.
    TListenZeilen gespeichert = zeilen;
    bool mitTrenner = false;
    for (QStringList& zeile : gespeichert)
        for (QString& stueck : zeile) {
            stueck = platform::toStoredText(stueck);
            // In a memo (mitZeilen false) only "|" counts as a separator; a "¶" inside a line
            // stays as it is in the plain form, since the reader only cuts at "|" there.
            mitTrenner = mitTrenner || stueck.contains(kZellTrenner) || (mitZeilen && stueck.contains(kZeilenTrenner));
        }
    QString text;
    for (const QStringList& zeile : std::as_const(gespeichert)) {
        for (const QString& stueck : zeile)
            text += stueck + kZellTrenner;
        if (mitZeilen)
            text += kZeilenTrenner;
    }
    // The plain form is kept unless a piece holds a separator or the text would begin with the
    // mark by chance. Example: the memo {"", ":a"} gives "|:a|", which would be read as escaped,
    // so it is written as "|:|:a|" instead.
    if (!mitTrenner && !text.startsWith(kEscapeMarke))
        return text;
    text = kEscapeMarke;
    for (const QStringList& zeile : std::as_const(gespeichert)) {
        for (QString stueck : zeile) {
            // Backslashes are doubled before the separators are escaped, so the backslashes added
            // in front of separators are not doubled again.
            stueck.replace(u'\\', QStringLiteral("\\\\"));
            stueck.replace(kZellTrenner, QStringLiteral("\\|"));
            if (mitZeilen)
                stueck.replace(kZeilenTrenner, QStringLiteral("\\¶"));
            text += stueck + kZellTrenner;
        }
        if (mitZeilen)
            text += kZeilenTrenner;
    }
    return text;
}

// The pieces of a stored list, read as the plain form was always read:
// a grid's rows cut at "¶", each row's cells at "|".
TListenZeilen listenZeilen(const QString& text, bool mitZeilen)
{
    TListenZeilen zeilen;
    // Plain form: a memo is cut at each "|"; a grid text is cut into rows at "¶" and each row into
    // cells at "|". Example: "a|b|¶c|¶" gives rows {a, b} and {c}.
    if (!text.startsWith(kEscapeMarke)) {
        QString rest = text;
        QStringList memo;
        while (!rest.isEmpty()) {
            if (!mitZeilen) {
                memo.append(NextToken(rest, kZellTrenner));
                continue;
            }
            QString zeile = NextTokenStr(rest, kZeilenTrennerText);
            QStringList zellen;
            while (!zeile.isEmpty())
                zellen.append(NextTokenStr(zeile, kZellTrennerText));
            zeilen.append(zellen);
        }
        if (!mitZeilen)
            zeilen.append(memo);
    } else {
        QStringList zeile;
        QString stueck;
        bool stueckOffen = false;
        bool zeileOffen = false;
        // Escaped form, read character by character after the mark. stueckOffen tells whether a
        // piece has begun since the last "|", and zeileOffen whether the current row holds
        // anything, so that trailing separators add no empty piece or row.
        for (qsizetype i = kEscapeMarke.size(); i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A backslash takes the next character literally, whatever it is; a backslash at the
            // very end has nothing after it and falls through to be kept as an ordinary character.
            if (c == u'\\' && i + 1 < text.size()) {
                stueck += text.at(++i);
                stueckOffen = zeileOffen = true;
            } else if (c == kZellTrenner) {
                zeile.append(stueck);
                stueck.clear();
                stueckOffen = false;
                zeileOffen = true;
            } else if (mitZeilen && c == kZeilenTrenner) {
                if (stueckOffen)
                    zeile.append(stueck);
                zeilen.append(zeile);
                zeile.clear();
                stueck.clear();
                stueckOffen = zeileOffen = false;
            } else {
                stueck += c;
                stueckOffen = zeileOffen = true;
            }
        }
        // Text that ends without a final separator still keeps its last piece and row; in memo
        // mode the single row is always added, even an empty one.
        if (stueckOffen)
            zeile.append(stueck);
        if (zeileOffen || !mitZeilen)
            zeilen.append(zeile);
    }
    // Undoes platform::toStoredText on every piece once the separators are gone, so the bytes kept
    // for characters the code page lacks become characters again.
    for (QStringList& zeile : zeilen)
        for (QString& stueck : zeile)
            stueck = platform::fromStoredText(stueck);
    return zeilen;
}

// A memo or list box is stored as one row of lines, with no row separator.
QString linienText(const QStringList& zeilen)
{
    return listenText({zeilen}, false);
}

// The lines of a stored memo; an empty text yields an empty list, since the memo row read from it
// is empty.
QStringList stuecke(const QString& text)
{
    return listenZeilen(text, false).value(0);
}

// Reads rows in display order through DataRowOf, so the saved order is the order shown; every cell
// becomes text through VarToStrDefault.
QString gridText(const TMyGridModel& grid)
{
    TListenZeilen zeilen;
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int dataRow = grid.DataRowOf(r);
        QStringList zellen;
        for (int c = 1; c <= grid.Cols(); ++c)
            zellen.append(VarToStrDefault(grid.CellValue(c, dataRow)));
        zeilen.append(zellen);
    }
    return listenText(zeilen, true);
}

// Rows from 1 as the text holds them, missing cells empty, extra cells
// dropped; the grid ends with as many rows as the text has.
void gridAusText(TMyGridModel& grid, const QString& text)
{
    const TListenZeilen zeilen = listenZeilen(text, true);
    // Rows are written by their row number directly, not through DataRowOf, and the grid grows one
    // row at a time as needed.
    int row = 0;
    for (const QStringList& zellen : zeilen) {
        ++row;
        if (row > grid.Rows())
            grid.SetRows(row);
        for (int c = 1; c <= grid.Cols(); ++c)
            grid.SetCellValue(c, row, zellen.value(c - 1));
    }
    // Also shrinks the grid when the text has fewer rows than the grid; a text with no rows leaves
    // zero rows.
    grid.SetRows(row);
}

// Hint text for an Excel mapping row by its kind, as ExcelGridAufbauen numbers them: 0 for the
// start row, 1 to 8 for the fields in feldNamen order, -1 and -2 for width and height. Kind 0 and
// any unknown kind get no hint.
QString hinweisDerArt(int art)
{
    switch (art) {
    case 1: case -1: case -2: return QStringLiteral("nur ganze Zahlen");
    case 2: return QStringLiteral("3 Nachkommastellen");
    case 3: return QStringLiteral("KVH  ->   KVH0814");
    case 4: return QStringLiteral("z.B. Pfetten");
    case 5: return QStringLiteral("z.B. 1.2A");
    case 6: return QStringLiteral("z.B. 30°/  \\30° ");
    case 7: return QStringLiteral("Festpreis werden nicht optimiert");
    default: return QString();
    }
}

// Builds the mapping text that ExcelImportKundeAusText reads back: "|J|" or "|N|" plus the sheet
// filter, then one line per grid row, "\r\n" + column + "|" + unit + "|". Example: no article
// import, filter "X", first row column "A" with unit "cm" gives "|N|X\r\nA|cm|" and so on.
QString mappingText(bool keineArtikel, const QString& filter, const TMyGridModel& grid)
{
    QString text = QStringLiteral("|") + (keineArtikel ? u'J' : u'N') + u'|' + MappingFeld(filter);
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int row = grid.DataRowOf(r);
        text += QStringLiteral("\r\n") + MappingFeld(grid.GetCellText(ExcelSpalte::Spalte, row)) + u'|'
              + MappingFeld(grid.GetCellText(ExcelSpalte::Einheit, row)) + u'|';
    }
    return text;
}

// PBKDF2 with HMAC-SHA256 that yields only the first 32-byte block: the password is the HMAC key
// and the salt plus the big-endian block number 1 is the first message.
QByteArray pbkdf2(const QByteArray& passwort, const QByteArray& salz, int iterationen)
{
    // One block of 32 bytes is all a SHA-256 key needs.
    QByteArray u = QMessageAuthenticationCode::hash(salz + QByteArray::fromHex("00000001"), passwort,
                                                    QCryptographicHash::Sha256);
    QByteArray t = u;
    // Each further round hashes the previous round's output and XORs it into the result; with
    // iterationen 1 or less the result is the first HMAC alone.
    for (int i = 1; i < iterationen; ++i) {
        u = QMessageAuthenticationCode::hash(u, passwort, QCryptographicHash::Sha256);
        for (int k = 0; k < t.size(); ++k)
            t[k] = char(t[k] ^ u[k]);
    }
    return t;
}

// Holds the one settings instance; replacing the pointer destroys the old instance, so a reference
// taken earlier from Einstellungen() must not be used after a reset or after
// EinstellungenStammdatenModus.
std::unique_ptr<TEinstellungen>& einstellungenPtr()
{
    static std::unique_ptr<TEinstellungen> p = std::make_unique<TEinstellungen>();
    // The static flag makes the reset handler register only once; the handler puts a fresh
    // instance with initial values in place.
    static const bool registered = platform::registerGlobalState(QStringLiteral("Einstellungen"), [] {
        p = std::make_unique<TEinstellungen>();
    });
    Q_UNUSED(registered);
    return p;
}

// Adapter handed to the master-data processing: each call goes through Einstellungen() at that
// moment, so it follows a replaced instance instead of keeping the old one.
class TEinstellungenStammdaten : public TStammdatenEinstellungen {
public:
    QStringList Stammverzeichnisse() const override { return Einstellungen().Stammverzeichnisse(); }
    bool NeuesMaterialAnlegen() const override { return Einstellungen().NeuesMaterialAnlegen(); }
    bool AnschnittAnfangUndEnde() const override { return Einstellungen().AnschnittAnfangUndEnde(); }
    QStringList Standardgroessen() const override { return Einstellungen().Standardgroessen(); }
    QList<QPair<QString, QString>> Materialzuordnung() const override
    {
        return Einstellungen().Materialzuordnung();
    }
    QString SonstigesText(const QString& key) const override { return Einstellungen().SonstigesText(key); }
    // The user option comes from the command line, not from the settings.
    QString BenutzerOption() const override { return GetCmdLineValue(QStringLiteral("/USER")); }
    void BatchLog(const QString& line) override { WriteLogLine(line, false); }
    void Trace(const QString& line) override { Log(line); }
};

} // namespace

// Class name of an element kind, used only for the load trace; a value outside the listed kinds
// yields an empty string.
QString KlassenName(TSteuerelementKlasse klasse)
{
    switch (klasse) {
    case K::TEdit: return QStringLiteral("TEdit");
    case K::TRealEdit: return QStringLiteral("TRealEdit");
    case K::TButtonEdit: return QStringLiteral("TButtonEdit");
    case K::TComboBox: return QStringLiteral("TComboBox");
    case K::TCheckBox: return QStringLiteral("TCheckBox");
    case K::TRadioButton: return QStringLiteral("TRadioButton");
    case K::TImageCheckBox: return QStringLiteral("TImageCheckBox");
    case K::TRadioGroup: return QStringLiteral("TRadioGroup");
    case K::TTrackBar: return QStringLiteral("TTrackBar");
    case K::TListBox: return QStringLiteral("TListBox");
    case K::TMemo: return QStringLiteral("TMemo");
    case K::TMyGrid: return QStringLiteral("TMyGrid");
    }
    return QString();
}

TSteuerelement::TSteuerelement() = default;
TSteuerelement::~TSteuerelement() = default;

// Appends a new element and returns it; the element lives on the heap, so the reference stays
// valid while more elements are added. Only grid elements get a grid model. The order of creation
// is the order of keys in the ini file.
TSteuerelement& TEinstellungen::neu(const QString& name, TSteuerelementKlasse klasse)
{
    auto e = std::make_unique<TSteuerelement>();
    e->Name = name;
    e->Klasse = klasse;
    if (klasse == K::TMyGrid)
        e->Grid = std::make_unique<TMyGridModel>();
    m_elemente.push_back(std::move(e));
    return *m_elemente.back();
}

// Creates every element with its initial value, grouped by settings page. Names must differ
// regardless of case, since Element returns the first match only.
TEinstellungen::TEinstellungen()
{
    // bild creates a three-state picture check box with state 0 to 2; real creates a number edit
    // whose text is the formatted initial value.
    const auto bild = [this](const QString& name, int state) { neu(name, K::TImageCheckBox).State = state; };
    const auto real = [this](const QString& name, const TRealEditFormat& f, double wert) {
        TSteuerelement& e = neu(name, K::TRealEdit);
        e.Format = f;
        e.Text = RealEditText(f, wert);
    };
    const QString prozent = QStringLiteral("%");

    // "Bestand"
    bild(QStringLiteral("Nachbestellen"), 2);
    bild(QStringLiteral("ResteVerwenden"), 1);
    real(QStringLiteral("RestAusnutzung"), format(TRealFormat::fNumber, QStringLiteral("0.0"), prozent), 50);
    bild(QStringLiteral("BestandAutomatisch"), 1);
    real(QStringLiteral("MindestRestlaenge"), format(TRealFormat::fNumber, QStringLiteral("0.1"), QStringLiteral("m")), 1);
    bild(QStringLiteral("ResteEinzelnSpeichern"), 1);
    bild(QStringLiteral("Bestandsfreigabe"), 1);
    bild(QStringLiteral("LagerortAbfragen"), 0);

    // "Kalkulation"
    real(QStringLiteral("AufschlagPRZ"), format(TRealFormat::fNumber, QStringLiteral("0.1"), prozent), 10);
    real(QStringLiteral("MWST"), format(TRealFormat::fNumber, QStringLiteral("0.1"), prozent), 19);
    TSteuerelement& menge = neu(QStringLiteral("Mengenberechnung"), K::TRadioGroup);
    menge.Lines = {QStringLiteral("Auftragsmenge"), QStringLiteral("Auftragsmenge + Verschnitt"),
                   QStringLiteral("Gesamtmenge (inkl Verschnitt und Rest)")};
    bild(QStringLiteral("ZuschnittskostenTyp"), 2);
    real(QStringLiteral("Zuschnittskosten"), format(TRealFormat::fNumber, QStringLiteral("0.2"), QStringLiteral("€")), 10);
    bild(QStringLiteral("ResteVermeiden"), 1);
    bild(QStringLiteral("LangeTeileBevorzugen"), 1);
    bild(QStringLiteral("VerschnittMaximiert"), 1);
    real(QStringLiteral("LangeTeileFaktor"), format(TRealFormat::fNumber, QStringLiteral("0.2"), prozent), 1);

    // "Pfade"
    neu(QStringLiteral("Stammverzeichnisse"), K::TMemo);
    neu(QStringLiteral("Auftragspfad"), K::TButtonEdit);
    neu(QStringLiteral("ImportPfad"), K::TButtonEdit);
    neu(QStringLiteral("PDFPfad"), K::TButtonEdit);
    neu(QStringLiteral("ImportFilterIndex"), K::TEdit).Text = QStringLiteral("ImportFilterIndex");

    // "Excel Import"
    const QStringList excelSpalten = {QStringLiteral("Bezeichnung"), QStringLiteral("Spalte"), QStringLiteral("Einheit"),
                                      QStringLiteral("Hiweise"), QStringLiteral("COLID")};
    neu(QStringLiteral("KeineArtikelImportieren"), K::TCheckBox);
    neu(QStringLiteral("ExcelSheetFilter"), K::TEdit);
    // The customer grid gets the same columns as the general one; its check box and filter edit
    // are created disabled.
    for (const QString& name : {QStringLiteral("ExcelGrid"), QStringLiteral("ExcelGridKunde")}) {
        if (name == QLatin1String("ExcelGridKunde")) {
            neu(QStringLiteral("KeineArtikelImportierenKunde"), K::TCheckBox).Enabled = false;
            neu(QStringLiteral("ExcelSheetFilterKunde"), K::TEdit).Enabled = false;
        }
        TMyGridModel& g = *neu(name, K::TMyGrid).Grid;
        spalten(g, excelSpalten);
        g.Col(ExcelSpalte::Bezeichnung).ReadOnly = true;
        g.Col(ExcelSpalte::Bezeichnung).Width = 190;
        g.Col(ExcelSpalte::Hinweis).ReadOnly = true;
        g.Col(ExcelSpalte::Hinweis).Width = 190;
        g.Col(ExcelSpalte::Hinweis).FitContents = true;
        g.Col(ExcelSpalte::ColId).Visible = false;
        g.NotifyHeaderChanged();
        // Eleven rows: the start row, eight field rows and the width and height rows that
        // ExcelGridAufbauen adds after the length row.
        g.SetRows(11);
    }
    // Initial Excel columns, one per row in the order ExcelGridAufbauen lays out, the first being
    // the start row's value.
    TMyGridModel& excel = Grid(QStringLiteral("ExcelGrid"));
    const QStringList startSpalten = {QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"),
                                      QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H"),
                                      QStringLiteral("I"), QStringLiteral("J")};
    for (int r = 1; r <= startSpalten.size(); ++r)
        excel.SetCellValue(ExcelSpalte::Spalte, r, startSpalten.at(r - 1));
    // Row 3 is the length row, whose unit stays editable.
    excel.SetCellValue(ExcelSpalte::Einheit, 3, QStringLiteral("cm"));

    // "Sonstiges"
    TMyGridModel& sonstiges = *neu(QStringLiteral("SonstigesGrid"), K::TMyGrid).Grid;
    spalten(sonstiges, {QStringLiteral("Bezeichnung"), QStringLiteral("Daten"), QStringLiteral("Key")});
    sonstiges.Col(SonstigesSpalte::Bezeichnung).ReadOnly = true;
    sonstiges.Col(SonstigesSpalte::Bezeichnung).Width = 220;
    sonstiges.Col(SonstigesSpalte::Daten).Width = 260;
    sonstiges.Col(SonstigesSpalte::Key).Visible = false;
    // The "Sonstiges" grid is shown without a heading row.
    sonstiges.HeadingHeight = 0;
    sonstiges.NotifyHeaderChanged();
    sonstiges.SetRows(4);

    // "Eingabe"
    for (const char* name : {"KopierenMenge", "KopierenLaenge", "KopierenMaterial", "KopierenBemerkung",
                             "KopierenKennung", "KopierenSchnitt", "KopierenFestpreis", "KopierenUebermass"})
        neu(QLatin1String(name), K::TCheckBox);
    // Slider positions run from 1 to 8, the range SetPosition and loading keep.
    neu(QStringLiteral("FeldFocus"), K::TTrackBar).Position = 1;
    neu(QStringLiteral("KopierenTasten"), K::TEdit).Text = QStringLiteral(",,");
    // One macro grid per order column, named "Makro" plus the column; MakroText looks up a macro's
    // text in it.
    for (const char* spalte : {"Material", "Bemerkung", "Kennung", "Schnitt"}) {
        TMyGridModel& g = *neu(QStringLiteral("Makro") + QLatin1String(spalte), K::TMyGrid).Grid;
        spalten(g, {QStringLiteral("Makro"), QLatin1String(spalte)});
        g.Col(2).Width = 220;
        g.NotifyHeaderChanged();
        g.SetRows(8);
    }

    // "Material-Import"
    TMyGridModel& zuordnung = *neu(QStringLiteral("Materialzuordnung"), K::TMyGrid).Grid;
    spalten(zuordnung, {QStringLiteral("Material (Excel-Tabelle)"), QStringLiteral("Material (Stammdaten)")});
    zuordnung.Col(1).Width = 200;
    zuordnung.Col(2).Width = 200;
    zuordnung.NotifyHeaderChanged();
    zuordnung.SetRows(8);

    // "Größen"
    bild(QStringLiteral("NeuesMaterialAnlegen"), 0);
    bild(QStringLiteral("AnschnittAnfangUndEnde"), 1);
    TMyGridModel& groessen = *neu(QStringLiteral("Standardgroessen"), K::TMyGrid).Grid;
    spalten(groessen, {QStringLiteral("Bezeichnung"), QStringLiteral("Vorgabewert")});
    groessen.Col(1).ReadOnly = true;
    groessen.Col(1).Width = 150;
    groessen.Col(2).Width = 120;
    groessen.NotifyHeaderChanged();
    groessen.SetRows(8);
    // Initial standard sizes: row r gets the name in column 1 and in column 2 a value with its
    // display mask; the mask "%m" stores the value as currency, the others as a float.
    struct Vorgabe { const char* text; double wert; const char* maske; };
    const Vorgabe vorgaben[] = {{"Anschnitt", 5.0, "%0.1f cm"}, {"Schnittstärke", 22.0, "%0.1f mm"},
                                {"Preis", 123.0, "%m"},         {"Länge 1", 33.0, "%0.3f m"},
                                {"Länge 2", 44.0, "%0.3f m"}, {"Länge 3", 55.0, "%0.3f m"},
                                {"Länge 4", 66.0, "%0.3f m"}, {"Länge 5", 77.0, "%0.3f m"}};
    for (int r = 1; r <= 8; ++r) {
        const Vorgabe& v = vorgaben[r - 1];
        groessen.SetCellValue(1, r, QString::fromUtf8(v.text));
        groessen.SetCellMaskName(2, r, QLatin1String(v.maske));
        if (QLatin1String(v.maske) == QLatin1String("%m"))
            groessen.SetCellCurrency(2, r, v.wert);
        else
            groessen.SetCellFloat(2, r, v.wert);
    }
    real(QStringLiteral("Festpreis"), format(TRealFormat::fMoney, QStringLiteral("0.2"), QString()), 112.22);

    // Fills the Excel grids' labels, kinds and hints, copies the general grid into the customer
    // grid, and sets the cutting-cost label and enabled state from the initial state 2.
    ExcelGridAufbauen();
    ZuschnittskostenTypClick();
}

TEinstellungen::~TEinstellungen() = default;

// Linear search by name, ignoring case; returns null for an unknown name, and every getter then
// returns its empty value while every setter does nothing.
TSteuerelement* TEinstellungen::Element(const QString& name)
{
    for (auto& e : m_elemente)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

const TSteuerelement* TEinstellungen::Element(const QString& name) const
{
    for (const auto& e : m_elemente)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

QString TEinstellungen::Text(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? e->Text : QString();
}

void TEinstellungen::SetText(const QString& name, const QString& text)
{
    if (TSteuerelement* e = Element(name))
        e->Text = text;
}

bool TEinstellungen::Checked(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e && e->Checked;
}

void TEinstellungen::SetChecked(const QString& name, bool checked)
{
    if (TSteuerelement* e = Element(name))
        e->Checked = checked;
}

int TEinstellungen::State(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? e->State : 0;
}

// The state is clamped to 0..2; setting "ZuschnittskostenTyp" also updates the cost label and the
// cost edit, even when that element is missing.
void TEinstellungen::SetState(const QString& name, int state)
{
    if (TSteuerelement* e = Element(name))
        e->State = qBound(0, state, 2);
    if (name.compare(QLatin1String("ZuschnittskostenTyp"), Qt::CaseInsensitive) == 0)
        ZuschnittskostenTypClick();
}

int TEinstellungen::ItemIndex(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? e->ItemIndex : 0;
}

// An index outside the element's lines becomes -1 (no selection). Example: "Mengenberechnung" has
// 3 lines, so index 3 becomes -1.
void TEinstellungen::SetItemIndex(const QString& name, int index)
{
    if (TSteuerelement* e = Element(name))
        e->ItemIndex = (index >= 0 && index < e->Lines.size()) ? index : -1;
}

int TEinstellungen::Position(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? e->Position : 0;
}

// Positions are clamped to 1..8, the same range loading keeps.
void TEinstellungen::SetPosition(const QString& name, int position)
{
    if (TSteuerelement* e = Element(name))
        e->Position = qBound(1, position, 8);
}

QStringList TEinstellungen::Lines(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? e->Lines : QStringList();
}

void TEinstellungen::SetLines(const QString& name, const QStringList& lines)
{
    if (TSteuerelement* e = Element(name))
        e->Lines = lines;
}

// Parses the element's text with its own number format; SetWert formats the value the same way, so
// the pair round-trips through the text.
double TEinstellungen::Wert(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    return e ? RealEditValue(e->Format, e->Text) : 0.0;
}

void TEinstellungen::SetWert(const QString& name, double value)
{
    if (TSteuerelement* e = Element(name))
        e->Text = RealEditText(e->Format, value);
}

// Throws std::invalid_argument when the name is unknown or names an element without a grid, so
// callers need no null check.
TMyGridModel& TEinstellungen::Grid(const QString& name)
{
    const TSteuerelement* e = Element(name);
    if (!e || !e->Grid)
        throw std::invalid_argument("TEinstellungen::Grid -- unknown grid " + name.toStdString());
    return *e->Grid;
}

const TMyGridModel& TEinstellungen::Grid(const QString& name) const
{
    const TSteuerelement* e = Element(name);
    if (!e || !e->Grid)
        throw std::invalid_argument("TEinstellungen::Grid -- unknown grid " + name.toStdString());
    return *e->Grid;
}

// Column 2 of every row in display order, including empty cells, so the position in the list
// matches the row.
QStringList TEinstellungen::Standardgroessen() const
{
    const TMyGridModel& g = Grid(QStringLiteral("Standardgroessen"));
    QStringList werte;
    for (int r = 1; r <= g.Rows(); ++r)
        werte.append(g.GetCellText(2, g.DataRowOf(r)));
    return werte;
}

// The surcharge is passed on as its edit text, not as a parsed number.
TAuftragEinstellungen TEinstellungen::AuftragEinstellungen() const
{
    TAuftragEinstellungen a;
    a.Auftragspfad = Auftragspfad();
    a.OptVorgabe.Nachbestellen = Nachbestellen();
    a.OptVorgabe.ResteVerwenden = ResteVerwenden();
    a.OptVorgabe.LangeTeileBevorzugen = LangeTeileBevorzugen();
    a.OptVorgabe.AufschlagPRZ = Text(QStringLiteral("AufschlagPRZ"));
    a.OptVorgabe.Mengenberechnung = Mengenberechnung();
    a.OptVorgabe.ZuschnittskostenTyp = ZuschnittskostenTyp();
    return a;
}

// Rows with an empty first cell are skipped; a mapped name may still be empty.
QList<QPair<QString, QString>> TEinstellungen::Materialzuordnung() const
{
    const TMyGridModel& g = Grid(QStringLiteral("Materialzuordnung"));
    QList<QPair<QString, QString>> paare;
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        const QString fremd = g.GetCellText(1, row);
        if (!fremd.isEmpty())
            paare.append({fremd, g.GetCellText(2, row)});
    }
    return paare;
}

// Returns the second cell of the first row whose first cell equals the macro exactly, case
// included; text is left untouched when nothing matches.
bool TEinstellungen::MakroText(const QString& grid, const QString& makro, QString& text) const
{
    const TMyGridModel& g = Grid(grid);
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        const QString kurz = g.GetCellText(1, row);
        if (!kurz.isEmpty() && kurz == makro) {
            text = g.GetCellText(2, row);
            return true;
        }
    }
    return false;
}

// Finds the row by its hidden key column, ignoring case, and returns its data cell; an unknown key
// yields an empty string.
QString TEinstellungen::SonstigesText(const QString& key) const
{
    const TMyGridModel& g = Grid(QStringLiteral("SonstigesGrid"));
    const QString gesucht = key.toUpper();
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        if (g.GetCellText(SonstigesSpalte::Key, row).toUpper() == gesucht)
            return g.GetCellText(SonstigesSpalte::Daten, row);
    }
    return QString();
}

// A blank value gives the default silently; text that does not read as a typed number, or reads as
// infinite or NaN, gives the default with a warning.
double TEinstellungen::SonstigesZahl(const QString& key, double vorgabe) const
{
    const QString text = SonstigesText(key);
    if (text.trimmed().isEmpty())
        return vorgabe;
    // Read as typed figures are: "1.2.3" and "1 500" are none.
    double zahl = 0;
    if (GetippteZahlLesen(text, zahl) && std::isfinite(zahl))
        return zahl;
    // Said once per key and text: the value is read again on every use.
    const QString gemeldet = key.toUpper() + u'=' + text;
    // The set holds key and text, so a changed wrong value is reported again while the same one is
    // reported once per instance.
    if (!m_falscheZahlenGemeldet.contains(gemeldet)) {
        m_falscheZahlenGemeldet.insert(gemeldet);
        platform::MessageDlg(QStringLiteral("Der Wert \"%1\" der Einstellung \"%2\" ist keine Zahl; es gilt %3.")
                                 .arg(text, key, FloatToStrGeneral(vorgabe)),
                             platform::MsgType::Warning, {platform::mrOk});
    }
    return vorgabe;
}

// Mapping text of the general Excel import, in the form mappingText writes.
QString TEinstellungen::ExcelImportEinstellungen() const
{
    return mappingText(KeineArtikelImportieren(), ExcelSheetFilter(), Grid(QStringLiteral("ExcelGrid")));
}

QString TEinstellungen::ExcelImportKundeEinstellungen() const
{
    return mappingText(Checked(QStringLiteral("KeineArtikelImportierenKunde")), Text(QStringLiteral("ExcelSheetFilterKunde")),
                       Grid(QStringLiteral("ExcelGridKunde")));
}

// Stores the kind in the hidden ColId column; rows without a unit get their unit cell cleared and
// locked, the others have it unlocked.
void TEinstellungen::excelZeileEinrichten(TMyGridModel& grid, int kind, int row, bool mitEinheit) const
{
    grid.SetCellValue(ExcelSpalte::ColId, row, kind);
    if (mitEinheit) {
        grid.SetCellReadOnly(ExcelSpalte::Einheit, row, TReadOnlySetting::roOff);
    } else {
        grid.SetCellValue(ExcelSpalte::Einheit, row, QString());
        grid.SetCellReadOnly(ExcelSpalte::Einheit, row, TReadOnlySetting::roOn);
    }
    grid.SetCellValue(ExcelSpalte::Hinweis, row, hinweisDerArt(kind));
}

// Rewrites labels, kinds and hints over any loaded values, trims the grid to exactly the built
// rows, and then copies the whole general grid into the customer grid, replacing its cells.
void TEinstellungen::ExcelGridAufbauen()
{
    static const char* const feldNamen[8] = {"Menge", "Länge [m]", "Material", "Bemerkung", "Kennung",
                                             "Schnitt", "Festpreis  [€/m³]", "m³"};
    TMyGridModel& g = Grid(QStringLiteral("ExcelGrid"));
    int row = 1;
    // Adds a row when the grid is shorter, writes the label through DataRowOf, and moves on to the
    // next display row.
    const auto zeile = [&](const QString& bezeichnung, int kind) {
        if (row > g.Rows())
            g.SetRows(row);
        const int dataRow = g.DataRowOf(row);
        g.SetCellValue(ExcelSpalte::Bezeichnung, dataRow, bezeichnung);
        // Only the length row (kind 2) and the width and height rows (kinds -1 and -2) take a
        // unit.
        excelZeileEinrichten(g, kind, dataRow, kind == 2 || kind < 0);
        ++row;
    };
    // Row 1 holds the first Excel row to read, then one row per field; width and height follow the
    // length row, giving 11 rows in all.
    zeile(QStringLiteral("Excel-Einlesen ab Zeile"), 0);
    for (int c = 1; c <= 8; ++c) {
        zeile(QStringLiteral("Spalte für ") + QString::fromUtf8(feldNamen[c - 1]), c);
        if (c == 2) {
            zeile(QStringLiteral("Breite [cm]"), -1);
            zeile(QStringLiteral("Höhe [cm]"), -2);
        }
    }
    g.SetRows(row - 1);

    // The customer grid takes the same row count, every cell and the same unit locks, read back
    // from the kind stored in ColId.
    TMyGridModel& k = Grid(QStringLiteral("ExcelGridKunde"));
    k.SetRows(g.Rows());
    for (int r = 1; r <= g.Rows(); ++r) {
        for (int c = 1; c <= g.Cols(); ++c)
            k.SetCellValue(c, k.DataRowOf(r), g.CellValue(c, g.DataRowOf(r)));
        const int kind = g.CellValue(ExcelSpalte::ColId, g.DataRowOf(r)).toInt();
        const bool mitEinheit = kind == 2 || kind < 0;
        k.SetCellReadOnly(ExcelSpalte::Einheit, k.DataRowOf(r), mitEinheit ? TReadOnlySetting::roOff : TReadOnlySetting::roOn);
    }
}

// An empty text, for a customer with no stored mapping, returns false and changes nothing.
bool TEinstellungen::ExcelImportKundeAusText(const QString& text)
{
    if (text.isEmpty())
        return false;
    QString rest = text;
    QString kopf = NextLine(rest);
    // The header starts with "|", so its first token is empty and is dropped before the J/N flag
    // and the filter.
    NextToken(kopf, u'|');
    SetChecked(QStringLiteral("KeineArtikelImportierenKunde"), NextToken(kopf, u'|') == QLatin1String("J"));
    SetText(QStringLiteral("ExcelSheetFilterKunde"), MappingFeldLesen(NextToken(kopf, u'|')));
    TMyGridModel& k = Grid(QStringLiteral("ExcelGridKunde"));
    for (int i = 1; !rest.isEmpty(); ++i) {
        QString zeile = NextLine(rest);
        const QString spalte = MappingFeldLesen(NextToken(zeile, u'|'));
        const QString einheit = MappingFeldLesen(NextToken(zeile, u'|'));
        // Lines beyond the grid's rows are still read but dropped; line i fills display row i.
        if (i > k.Rows())
            continue;
        k.SetCellValue(ExcelSpalte::Spalte, k.DataRowOf(i), spalte);
        k.SetCellValue(ExcelSpalte::Einheit, k.DataRowOf(i), einheit);
    }
    return true;
}

// Writes one key per element, named like the element, in creation order; the first refused write
// stops the loop and returns false.
bool TEinstellungen::SteuerelementeSpeichern(platform::IniFile& ini, const QString& section) const
{
    for (const auto& e : m_elemente) {
        QString wert;
        switch (e->Klasse) {
        case K::TEdit: case K::TRealEdit: case K::TButtonEdit: case K::TComboBox:
            wert = platform::toStoredText(e->Text);
            break;
        case K::TCheckBox: case K::TRadioButton:
            wert = e->Checked ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case K::TImageCheckBox:
            wert = QString::number(e->State);
            break;
        case K::TRadioGroup:
            wert = QString::number(e->ItemIndex);
            break;
        case K::TTrackBar:
            wert = QString::number(e->Position);
            break;
        case K::TListBox: case K::TMemo:
            wert = linienText(e->Lines);
            break;
        case K::TMyGrid:
            wert = gridText(*e->Grid);
            break;
        }
        if (!ini.writeString(section, e->Name, wert))
            return false;
    }
    return true;
}

// Reads each element from its key; a missing key leaves texts empty, check states 0 and slider
// position 1. Each element is logged by name and class.
void TEinstellungen::SteuerelementeLaden(const platform::IniFile& ini, const QString& section)
{
    for (auto& e : m_elemente) {
        Log(e->Name, KlassenName(e->Klasse));
        switch (e->Klasse) {
        case K::TEdit: case K::TRealEdit: case K::TButtonEdit: case K::TComboBox:
            e->Text = ini.readText(section, e->Name);
            break;
        case K::TCheckBox: case K::TRadioButton:
            e->Checked = ini.readInteger(section, e->Name, 0) != 0;
            break;
        case K::TImageCheckBox:
            e->State = qBound(0, ini.readInteger(section, e->Name, 0), 2);
            break;
        case K::TRadioGroup: {
            // A stored index outside the group's lines becomes -1, as with SetItemIndex.
            const int index = ini.readInteger(section, e->Name, 0);
            e->ItemIndex = (index >= 0 && index < e->Lines.size()) ? index : -1;
            break;
        }
        case K::TTrackBar:
            e->Position = qBound(1, ini.readInteger(section, e->Name, 1), 8);
            break;
        case K::TListBox: case K::TMemo:
            e->Lines = stuecke(ini.readString(section, e->Name));
            break;
        case K::TMyGrid: {
            const QString wert = ini.readString(section, e->Name);
            // An empty value keeps the grid as the constructor built it.
            if (wert.isEmpty())
                break;
            TMyGridModel& g = *e->Grid;
            // Only the values of the standard sizes are loaded, into the existing rows; names,
            // masks and row count stay as built.
            if (e->Name == QLatin1String("Standardgroessen")) {
                const TListenZeilen zeilen = listenZeilen(wert, true);
                for (int r = 1; r <= zeilen.size() && r <= g.Rows(); ++r)
                    g.SetCellValue(2, g.DataRowOf(r), zeilen.at(r - 1).value(1));
            } else {
                gridAusText(g, wert);
            }
            break;
        }
        }
    }
}

// Sets the cost label from the state: 0 none, 1 per cut, 2 per hour. With state 0 the cost edit is
// set to zero and disabled.
void TEinstellungen::ZuschnittskostenTypClick()
{
    const int state = State(QStringLiteral("ZuschnittskostenTyp"));
    m_kostenLabel = state == 0 ? QStringLiteral("Keine Kosten")
                  : state == 1 ? QStringLiteral("Kosten pro Schnitt")
                               : QStringLiteral("Kosten pro Std.");
    if (TSteuerelement* kosten = Element(QStringLiteral("Zuschnittskosten"))) {
        if (state == 0)
            kosten->Text = RealEditText(kosten->Format, 0);
        kosten->Enabled = state != 0;
    }
}

namespace {

// Takes the connection string from the ini file or the initial one; a /MDB command-line value
// replaces what follows "Data Source=" up to the next ";". Example: "Data Source=ZORBE.mdb;Mode=…"
// with /MDB "X.mdb" becomes "Data Source=X.mdb;Mode=…". Without a ";" after the key the string
// stays unchanged.
QString datenbankAus(const platform::IniFile& ini)
{
    QString datenbank = ini.readString(QStringLiteral("Version"), QStringLiteral("Datenbank"));
    if (datenbank.isEmpty())
        datenbank = kDatenbankVorgabe;
    const QString mdb = GetCmdLineValue(QStringLiteral("/MDB"));
    if (!mdb.isEmpty()) {
        const QString quelle = QStringLiteral("Data Source=");
        const qsizetype anfang = datenbank.indexOf(quelle, 0, Qt::CaseInsensitive);
        if (anfang >= 0) {
            const qsizetype wert = anfang + quelle.size();
            const qsizetype ende = datenbank.indexOf(u';', wert);
            if (ende >= 0)
                datenbank.replace(wert, ende - wert, mdb);
        }
    }
    return datenbank;
}

} // namespace

// Returns an empty string, with the ini error in *fehler when given, if the file cannot be read.
QString DatenbankAusEinstellungen(const QString& iniDatei, QString* fehler)
{
    const platform::IniFile ini(platform::existingOrSame(iniDatei));
    if (!ini.isReadable()) {
        if (fehler)
            *fehler = ini.errorString();
        return QString();
    }
    return datenbankAus(ini);
}

// Message shown when the program cannot start because its settings could not be read.
QString EinstellungenUnlesbarText(const QString& grund)
{
    return QStringLiteral("Das Programm startet nicht ohne seine Einstellungen: %1").arg(grund);
}

bool TEinstellungen::EinstellungenLesen(const QString& iniDatei, TMyGridModel* auftragsGrid, QString* fehler)
{
    const platform::IniFile ini(platform::existingOrSame(iniDatei));
    // The initial values would post stock "Ohne Lagerbestand" forbids, or
    // open another database than the one the file names.
    if (!ini.isReadable()) {
        if (fehler)
            *fehler = ini.errorString();
        return false;
    }
    // The Excel grids are rebuilt after loading, and the cost label set again, because loading
    // writes states directly without SetState.
    SteuerelementeLaden(ini, QStringLiteral("Grundwerte"));
    ExcelGridAufbauen();
    TGlobals& g = Globals();
    g.Datenbank = datenbankAus(ini);
    EtikettDatei = ini.readText(QStringLiteral("Etikett"), QStringLiteral("Etikett"));
    ExportFilterIndex = ini.readInteger(QStringLiteral("RFEA"), QStringLiteral("Filterindex"), 0);
    const QString layout = ini.readString(QStringLiteral("Layout"), QStringLiteral("QuorvaGrid"));
    if (!layout.isEmpty() && auftragsGrid)
        LoadColumnLayout(*auftragsGrid, layout, 3, kLayoutTrenner);
    ZuschnittskostenTypClick();
    // From now on the master-data password is read from the grid again, not from the value
    // SetStammdatenPasswortAusDatei took.
    m_stammdatenAusDatei = false;
    return true;
}

bool TEinstellungen::EinstellungenSchreiben(const QString& iniDatei, QString* fehler,
                                           const TMyGridModel* auftragsGrid)
{
    platform::IniFile ini(platform::existingOrSame(iniDatei));
    // Writing over a file that could not be read would lose its other sections.
    if (!ini.isReadable()) {
        if (fehler)
            *fehler = QStringLiteral("nach %1 kann nicht geschrieben werden").arg(iniDatei);
        return false;
    }
    // Plain passwords in the "Sonstiges" grid are replaced by their hash in memory before saving;
    // values that already start with the marker stay as they are, so a saved hash is not hashed
    // again.
    TMyGridModel& sonstiges = Grid(QStringLiteral("SonstigesGrid"));
    for (int r = 1; r <= sonstiges.Rows(); ++r) {
        const int row = sonstiges.DataRowOf(r);
        const QString wert = sonstiges.GetCellText(SonstigesSpalte::Daten, row);
        if (IstPasswortKey(sonstiges.GetCellText(SonstigesSpalte::Key, row)) && !wert.isEmpty()
            && !wert.startsWith(QLatin1String(PasswortMarker)))
            sonstiges.SetCellValue(SonstigesSpalte::Daten, row, PasswortHash(wert));
    }
    // The writes stop at the first refusal; nothing reaches the file until updateFile runs.
    bool geschrieben = SteuerelementeSpeichern(ini, QStringLiteral("Grundwerte"))
                       && ini.writeText(QStringLiteral("Etikett"), QStringLiteral("Etikett"), EtikettDatei)
                       && ini.writeInteger(QStringLiteral("RFEA"), QStringLiteral("Filterindex"), ExportFilterIndex);
    if (geschrieben && auftragsGrid) {
        QString layout;
        SaveColumnLayout(*auftragsGrid, layout, kLayoutTrenner);
        geschrieben = ini.writeString(QStringLiteral("Layout"), QStringLiteral("QuorvaGrid"), layout);
    }
    // A refused value keeps the whole file as it was.
    if (!geschrieben || !ini.updateFile()) {
        if (fehler)
            *fehler = ini.errorString();
        return false;
    }
    return true;
}

// Loads a temporary instance from the file only to take its master-data password, so the current
// settings are not touched.
void TEinstellungen::SetStammdatenPasswortAusDatei(const QString& iniDatei)
{
    TEinstellungen ausDatei;
    ausDatei.SteuerelementeLaden(platform::IniFile(platform::existingOrSame(iniDatei)), QStringLiteral("Grundwerte"));
    m_stammdatenPasswort = ausDatei.SonstigesText(QStringLiteral("StammdatenPasswort"));
    m_stammdatenAusDatei = true;
}

QString TEinstellungen::StammdatenPasswort() const
{
    return m_stammdatenAusDatei ? m_stammdatenPasswort : SonstigesText(QStringLiteral("StammdatenPasswort"));
}

TEinstellungen& Einstellungen()
{
    return *einstellungenPtr();
}

// Path of the settings file, set by the caller before reading or writing; the reset handler clears
// it.
QString& EinstellungenIni()
{
    static QString datei;
    static const bool registered = platform::registerGlobalState(QStringLiteral("EinstellungenIni"), [] { datei.clear(); });
    Q_UNUSED(registered);
    return datei;
}

// Replaces the instance with one holding the initial values and the master-data password from the
// file, so the password check does not depend on settings loaded earlier.
void EinstellungenStammdatenModus()
{
    einstellungenPtr() = std::make_unique<TEinstellungen>();
    einstellungenPtr()->SetStammdatenPasswortAusDatei(EinstellungenIni());
}

// Switches to master-data mode and asks for the master-data password; returns false when the user
// gives up.
bool EinstellungenStammdatenStart()
{
    EinstellungenStammdatenModus();
    return PasswortAbfragen(QStringLiteral("StammdatenPasswort"));
}

void EinstellungenFuerStammdatenAnmelden()
{
    SetStammdatenEinstellungen(std::make_unique<TEinstellungenStammdaten>());
}

bool EinstellungenLesen(TMyGridModel* auftragsGrid, QString* fehler)
{
    return Einstellungen().EinstellungenLesen(EinstellungenIni(), auftragsGrid, fehler);
}

bool EinstellungenSchreiben(const TMyGridModel* auftragsGrid)
{
    return EinstellungenSchreiben(Einstellungen(), auftragsGrid);
}

// Writes to the file EinstellungenIni() names and shows the error text when that fails.
bool EinstellungenSchreiben(TEinstellungen& einstellungen, const TMyGridModel* auftragsGrid)
{
    QString fehler;
    if (einstellungen.EinstellungenSchreiben(EinstellungenIni(), &fehler, auftragsGrid))
        return true;
    platform::MessageDlg(fehler, platform::MsgType::Error, {platform::mrOk});
    return false;
}

// Keys whose values are hashed before saving, compared ignoring case.
bool IstPasswortKey(const QString& key)
{
    const QString k = key.toUpper();
    return k == QLatin1String("PASSWORT") || k == QLatin1String("STAMMDATENPASSWORT");
}

// Stored form: the marker, the iteration count, "$", the Base64 salt, "$", the Base64 hash. A new
// random 16-byte salt is drawn each time, so the same password gives a different text each time.
QString PasswortHash(const QString& passwort, int iterationen)
{
    QByteArray salz(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salz.begin(), salz.end());
    const QByteArray hash = pbkdf2(passwort.toUtf8(), salz, iterationen);
    return QLatin1String(PasswortMarker) + QString::number(iterationen) + u'$' + QString::fromLatin1(salz.toBase64())
         + u'$' + QString::fromLatin1(hash.toBase64());
}

// Values without the marker are plain text and compared directly; marked values must have exactly
// three "$" parts and a count of at least 1, or the check fails.
bool PasswortPasst(const QString& eingabe, const QString& gespeichert)
{
    if (!gespeichert.startsWith(QLatin1String(PasswortMarker)))
        return eingabe == gespeichert;
    const QStringList teile = gespeichert.mid(int(qstrlen(PasswortMarker))).split(u'$');
    if (teile.size() != 3)
        return false;
    bool ok = false;
    const int iterationen = teile.at(0).toInt(&ok);
    if (!ok || iterationen < 1)
        return false;
    const QByteArray salz = QByteArray::fromBase64(teile.at(1).toLatin1());
    const QByteArray soll = QByteArray::fromBase64(teile.at(2).toLatin1());
    const QByteArray ist = pbkdf2(eingabe.toUtf8(), salz, iterationen);
    if (ist.size() != soll.size())
        return false;
    // Every byte is compared, whatever the first difference, before the result is decided.
    unsigned char diff = 0;
    for (int i = 0; i < ist.size(); ++i)
        diff |= static_cast<unsigned char>(ist[i] ^ soll[i]);
    return diff == 0;
}

// An empty stored value needs no entry; otherwise it asks again after each wrong entry until a
// match or until InputQuery returns false.
bool PasswortEingabe(const QString& gespeichert)
{
    if (gespeichert.isEmpty())
        return true;
    QString eingabe;
    while (platform::InputQuery(QStringLiteral("Passwort"), QStringLiteral("Passwort"), eingabe, true)) {
        if (PasswortPasst(eingabe, gespeichert))
            return true;
    }
    return false;
}

// The master-data password goes through StammdatenPasswort(), so in master-data mode the value
// from the file is used; other keys come from the "Sonstiges" grid.
bool PasswortAbfragen(const QString& key)
{
    const TEinstellungen& e = Einstellungen();
    const QString gespeichert = key.compare(QLatin1String("StammdatenPasswort"), Qt::CaseInsensitive) == 0
                                  ? e.StammdatenPasswort()
                                  : e.SonstigesText(key);
    return PasswortEingabe(gespeichert);
}

// Looks up the customer's address row by search word; without a connection or a matching row it
// reports the customer as not found. Otherwise the record in LookupQuery gets the current customer
// mapping text.
bool ExcelImportKundeSpeichern(const QString& kunde)
{
    TZConnection* verbindung = LookupConnection();
    QVariant werte;
    if (verbindung) {
        const TSqlBedingung wo = BedingungGleich(*verbindung, QStringLiteral("Adressen"), {QStringLiteral("Suchwort")}, {kunde});
        DBLookupWhere(QStringLiteral("Adressen"), QStringLiteral("Suchwort;Excel Import"), wo, QString(), werte);
    }
    if (werte.isNull()) {
        platform::MessageDlg(QStringLiteral("Kunde ") + kunde + QStringLiteral(" nicht gefunden!"),
                             platform::MsgType::Information, {platform::mrOk});
        return false;
    }
    TZQuery& q = LookupQuery();
    q.Edit();
    q.SetFieldByName(QStringLiteral("Excel Import"), Einstellungen().ExcelImportKundeEinstellungen());
    q.Post();
    return true;
}

// An empty customer, no connection or a closed connection gives an empty text, which
// ExcelImportKundeAusText then refuses.
QString KundenImportDefinition(const QString& kunde)
{
    TZConnection* verbindung = LookupConnection();
    if (kunde.isEmpty() || !verbindung || !verbindung->Connected())
        return QString();
    const TSqlBedingung wo = BedingungGleich(*verbindung, QStringLiteral("Adressen"), {QStringLiteral("Suchwort")}, {kunde});
    QVariant wert;
    DBLookupWhere(QStringLiteral("Adressen"), QStringLiteral("Excel Import"), wo, QString(), wert);
    return VarToStrDefault(wert);
}

bool ExcelImportKundeLaden(const QString& kunde)
{
    return Einstellungen().ExcelImportKundeAusText(KundenImportDefinition(kunde));
}

namespace {

// The characters that separate the parts of a mapping text: "|", carriage return and line feed.
const QString kMappingTrenner = QStringLiteral("|\r\n");

} // namespace

// A field is hex-encoded when it holds a separator character or when reading it back would change
// it; MappingFeldLesen then decodes it, and other text passes through unchanged.
QString MappingFeld(const QString& text)
{
    // Only what the text cannot hold is marked: the database keeps every
    // character, so other texts stay as they are.
    const bool markieren = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return kMappingTrenner.contains(c); })
                        || platform::fromStoredText(text, kMappingTrenner) != text;
    return markieren ? platform::hexValue(text.toUtf8()) : text;
}

QString MappingFeldLesen(const QString& feld)
{
    return platform::fromStoredText(feld, kMappingTrenner);
}
