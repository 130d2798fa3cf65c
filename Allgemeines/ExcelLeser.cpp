/*
 * Reads Excel workbooks into TExcelBlatt sheets, which store only the non-empty cells of each row.
 * Two formats are read. TMSExcel takes the Workbook stream of a compound file and walks its BIFF8
 * records; TMSExcelX opens a zip archive and parses its XML parts. Both read the workbook-wide
 * data first: shared texts, which cell formats show dates, the 1904 date flag and the sheet list.
 * Then each sheet is read, turning serial numbers under a date format into dates. A cell count and
 * size limits span all sheets of one load. On any failure the loader keeps no sheets and leaves a
 * German message in m_fehler.
 */
#include "Allgemeines/ExcelLeser.h"

#include "Allgemeines/Verbunddatei.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

QVariant TExcelBlatt::Zelle(int Col, int Row) const
{
    // A row never set, or a column missing in it, yields an invalid QVariant.
    const auto It = ZellenJeZeile.constFind(Row);
    return It == ZellenJeZeile.cend() ? QVariant() : It->value(Col);
}

const QHash<int, QVariant>& TExcelBlatt::Zeile(int Row) const
{
    // A static empty row keeps the returned reference valid for rows without cells.
    static const QHash<int, QVariant> Leer;
    const auto It = ZellenJeZeile.constFind(Row);
    return It == ZellenJeZeile.cend() ? Leer : *It;
}

void TExcelBlatt::SetzeZelle(int Col, int Row, const QVariant& Value)
{
    ZellenJeZeile[Row].insert(Col, Value);
    // Zeilen and Spalten grow to one past the highest index set. Setting Col 1, Row 2 makes
    // Spalten at least 2 and Zeilen at least 3.
    Zeilen = std::max(Zeilen, Row + 1);
    Spalten = std::max(Spalten, Col + 1);
}

namespace {

QString unlesbar(const QString& FileName)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht als Excel-Mappe gelesen werden.").arg(FileName);
}

QString mappeZuGross()
{
    return QStringLiteral("Die Excel-Mappe ist zu groß: ihre Teile ergeben entpackt mehr als %1 MB.")
        .arg(TMSExcelX::MaxMappeBytes / (1024 * 1024));
}

QString zuVieleBlaetter()
{
    return QStringLiteral("Die Excel-Mappe enthält zu viele Tabellenblätter.");
}

// --- Office Open XML -------------------------------------------------------

class ZipArchiv {
public:
    explicit ZipArchiv(const QString& FileName)
        : m_zip(unzOpen64(QFile::encodeName(FileName).constData()))
    {
    }
    ~ZipArchiv()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipArchiv(const ZipArchiv&) = delete;
    ZipArchiv& operator=(const ZipArchiv&) = delete;

    bool offen() const { return m_zip != nullptr; }
    bool enthaelt(const QString& Name) const
    {
        // Case mode 2 compares names without regard to case in minizip, and a hit makes this entry
        // the current one.
        return unzLocateFile(m_zip, Name.toUtf8().constData(), 2) == UNZ_OK;
    }

    // Size of an entry as its directory states it (0 for a missing one).
    uint64_t angegebeneGroesse(const QString& Name) const
    {
        unz_file_info64 Info{};
        // Locating also makes the entry current, so the info call reads this entry's directory
        // data.
        if (!enthaelt(Name) || unzGetCurrentFileInfo64(m_zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return 0;
        return Info.uncompressed_size;
    }

    // The whole entry as an XML part: at most TMSExcelX::MaxEintragBytes,
    // all entries read together at most TMSExcelX::MaxMappeBytes, and no
    // document type declaration (its entities could expand without bound;
    // workbook parts never need one).
    bool lesen(const QString& Name, QByteArray& Daten, QString& Fehler)
    {
        if (!lesenRoh(Name, Daten, Fehler))
            return false;
        // Only the prolog is scanned: the loop stops at the root element or a parse error and
        // leaves full parsing to the caller.
        QXmlStreamReader Xml(Daten);
        while (!Xml.atEnd()) {
            const QXmlStreamReader::TokenType T = Xml.readNext();
            if (T == QXmlStreamReader::DTD || T == QXmlStreamReader::EntityReference) {
                Fehler = QStringLiteral("Der Teil \"%1\" der Excel-Mappe enthält eine Dokumenttypdeklaration.").arg(Name);
                return false;
            }
            if (T == QXmlStreamReader::StartElement || T == QXmlStreamReader::Invalid)
                break;
        }
        return true;
    }

private:
    bool lesenRoh(const QString& Name, QByteArray& Daten, QString& Fehler)
    {
        if (unzLocateFile(m_zip, Name.toUtf8().constData(), 2) != UNZ_OK) {
            Fehler = QStringLiteral("Der Teil \"%1\" fehlt in der Excel-Mappe.").arg(Name);
            return false;
        }
        unz_file_info64 Info{};
        if (unzGetCurrentFileInfo64(m_zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(m_zip) != UNZ_OK) {
            Fehler = QStringLiteral("Der Teil \"%1\" der Excel-Mappe ist beschädigt.").arg(Name);
            return false;
        }
        const QString ZuGross = QStringLiteral("Der Teil \"%1\" der Excel-Mappe ist zu groß.").arg(Name);
        // The stated size is checked before reading and the byte count again while reading, since
        // the stated size need not match the data.
        if (Info.uncompressed_size > uint64_t(TMSExcelX::MaxEintragBytes)) {
            unzCloseCurrentFile(m_zip);
            Fehler = ZuGross;
            return false;
        }
        Daten.clear();
        Daten.reserve(qsizetype(Info.uncompressed_size));
        // Reading in 64 KiB chunks lets both limits be checked before each append.
        char Puffer[65536];
        for (;;) {
            const int N = unzReadCurrentFile(m_zip, Puffer, sizeof Puffer);
            if (N == 0)
                break;
            if (N < 0) {
                unzCloseCurrentFile(m_zip);
                Fehler = QStringLiteral("Der Teil \"%1\" der Excel-Mappe ist beschädigt.").arg(Name);
                return false;
            }
            // Example: with 10 bytes left under the entry limit, a chunk of 11 fails before any of
            // it is appended.
            if (Daten.size() + N > TMSExcelX::MaxEintragBytes) {
                unzCloseCurrentFile(m_zip);
                Fehler = ZuGross;
                return false;
            }
            // m_gelesen counts across every entry read from this archive, so the workbook limit
            // covers all parts of one load.
            m_gelesen += N;
            if (m_gelesen > TMSExcelX::MaxMappeBytes) {
                unzCloseCurrentFile(m_zip);
                Fehler = mappeZuGross();
                return false;
            }
            Daten.append(Puffer, N);
        }
        // Closing reports a checksum mismatch once all bytes of a damaged entry were read.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) {
            Fehler = QStringLiteral("Der Teil \"%1\" der Excel-Mappe ist beschädigt.").arg(Name);
            return false;
        }
        return true;
    }

private:
    unzFile m_zip;
    int64_t m_gelesen = 0;
};

QString xmlFehler(const QString& Teil, const QXmlStreamReader& Xml)
{
    return QStringLiteral("Fehler im Teil \"%1\" der Excel-Mappe in Zeile %2: %3")
        .arg(Teil)
        .arg(Xml.lineNumber())
        .arg(Xml.errorString());
}

// Text of a rich or plain string item, phonetic runs left out.
QString stringItemText(QXmlStreamReader& Xml)
{
    QString Text;
    // Depth starts at 1 for the item already opened, so the loop ends at its own end tag.
    // readElementText consumes a t end tag, so only other elements change the depth.
    int Tiefe = 1;
    while (Tiefe > 0 && !Xml.atEnd()) {
        switch (Xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (Xml.name() == u"t")
                Text += Xml.readElementText();
            else if (Xml.name() == u"rPh")
                Xml.skipCurrentElement();
            else
                ++Tiefe;
            break;
        case QXmlStreamReader::EndElement:
            --Tiefe;
            break;
        default:
            break;
        }
    }
    return Text;
}

// "AB12" to 0-based column and row.
bool zellBezug(QStringView Ref, int& Col, int& Row)
{
    qsizetype I = 0;
    int64_t C = 0;
    // Letters count in base 26 with A as 1. "AB" gives 1*26+2 = 28, which is zero-based column 27.
    while (I < Ref.size() && Ref[I].isLetter() && Ref[I].unicode() < 128) {
        C = C * 26 + (Ref[I].toUpper().unicode() - u'A' + 1);
        // Checked after each letter or digit so a long run cannot overflow.
        if (C > TMSExcelX::MaxSpalten)
            return false;
        ++I;
    }
    int64_t R = 0;
    const qsizetype ErsteZiffer = I;
    while (I < Ref.size() && Ref[I].isDigit() && Ref[I].unicode() < 128) {
        R = R * 10 + (Ref[I].unicode() - u'0');
        if (R > TMSExcelX::MaxZeilen)
            return false;
        ++I;
    }
    // Rejects a missing column or row, row 0 and trailing characters: "A0", "12" and "A1B" all
    // fail.
    if (C == 0 || I == ErsteZiffer || R == 0 || I != Ref.size())
        return false;
    Col = int(C - 1);
    Row = int(R - 1);
    return true;
}

QString relationsAttribut(const QXmlStreamAttributes& Attribute)
{
    // Only a namespaced attribute with local name id counts, whatever prefix the file uses.
    for (const QXmlStreamAttribute& A : Attribute)
        if (A.name() == u"id" && !A.namespaceUri().isEmpty())
            return A.value().toString();
    return QString();
}

QString teilPfad(const QString& Target)
{
    // Targets are relative to xl/ unless absolute. "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", and "/xl/styles.xml" becomes "xl/styles.xml".
    if (Target.startsWith(u'/'))
        return QDir::cleanPath(Target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + Target);
}

struct Beziehungen {
    QHash<QString, QString> Ziele; // Id -> part path
    QString SharedStrings;
    QString Styles;
};

bool leseBeziehungen(const QByteArray& Daten, Beziehungen& B, QString& Fehler)
{
    const QString Teil = QStringLiteral("xl/_rels/workbook.xml.rels");
    QXmlStreamReader Xml(Daten);
    while (!Xml.atEnd()) {
        // Relationship elements are matched by local name; every other element is passed over.
        if (Xml.readNext() != QXmlStreamReader::StartElement || Xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes A = Xml.attributes();
        const QString Ziel = teilPfad(A.value(QLatin1String("Target")).toString());
        B.Ziele.insert(A.value(QLatin1String("Id")).toString(), Ziel);
        if (A.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
            B.SharedStrings = Ziel;
        else if (A.value(QLatin1String("Type")).endsWith(u"/styles"))
            B.Styles = Ziel;
    }
    if (Xml.hasError()) {
        Fehler = xmlFehler(Teil, Xml);
        return false;
    }
    return true;
}

bool leseSharedStrings(const QByteArray& Daten, const QString& Teil, QStringList& Texte, QString& Fehler)
{
    QXmlStreamReader Xml(Daten);
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement || Xml.name() != u"si")
            continue;
        // The number of texts is capped with the same limit as cells.
        if (Texte.size() >= TMSExcelX::MaxZellen) {
            Fehler = QStringLiteral("Die Excel-Mappe enthält zu viele Texte.");
            return false;
        }
        // stringItemText leaves the reader at the si end tag, so the next readNext continues with
        // the following item.
        Texte.append(stringItemText(Xml));
    }
    if (Xml.hasError()) {
        Fehler = xmlFehler(Teil, Xml);
        return false;
    }
    return true;
}

// Shared parts a sheet refers to.
struct MappenTeile {
    QStringList Texte;
    std::vector<bool> DatumsStil; // per cell format: shows a date or time
    bool Datum1904 = false;
};

// Built-in number formats that show dates or times.
bool eingebautesDatum(int NumFmtId)
{
    return (NumFmtId >= 14 && NumFmtId <= 22) || (NumFmtId >= 27 && NumFmtId <= 36)
        || (NumFmtId >= 45 && NumFmtId <= 47) || (NumFmtId >= 50 && NumFmtId <= 58);
}

// A format code shows a date or time when it holds d, m, y, h or s outside
// quoted text, escapes and bracketed sections.
bool datumsCode(QStringView Code)
{
    // Example: "0.00" holds none of the letters and "[Red]0" none outside its bracket, so neither
    // shows a date, while "dd.mm.yyyy" does.
    for (qsizetype I = 0; I < Code.size(); ++I) {
        const QChar C = Code[I];
        if (C == u'"') {
            const qsizetype Ende = Code.indexOf(u'"', I + 1);
            I = Ende < 0 ? Code.size() : Ende;
        } else if (C == u'[') {
            const qsizetype Ende = Code.indexOf(u']', I + 1);
            I = Ende < 0 ? Code.size() : Ende;
        } else if (C == u'\\' || C == u'_' || C == u'*') {
            ++I;
        } else if (QStringView(u"dmyhsDMYHS").contains(C)) {
            return true;
        }
    }
    return false;
}

bool leseStile(const QByteArray& Daten, const QString& Teil, std::vector<bool>& DatumsStil, QString& Fehler)
{
    // Own formats are looked up as each xf is read, so only those declared before it count.
    QHash<int, bool> Eigene;
    bool InCellXfs = false;
    QXmlStreamReader Xml(Daten);
    while (!Xml.atEnd()) {
        const QXmlStreamReader::TokenType T = Xml.readNext();
        // cellXfs is tracked because xf elements also occur elsewhere, and only these form the
        // list that a cell's s attribute indexes.
        if (T == QXmlStreamReader::EndElement && Xml.name() == u"cellXfs")
            InCellXfs = false;
        if (T != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes A = Xml.attributes();
        if (Xml.name() == u"numFmt") {
            Eigene.insert(A.value(QLatin1String("numFmtId")).toInt(), datumsCode(A.value(QLatin1String("formatCode"))));
        } else if (Xml.name() == u"cellXfs") {
            InCellXfs = true;
        } else if (InCellXfs && Xml.name() == u"xf") {
            const int Id = A.value(QLatin1String("numFmtId")).toInt();
            // The position in DatumsStil is the style index that a cell's s attribute gives.
            DatumsStil.push_back(Eigene.contains(Id) ? Eigene.value(Id) : eingebautesDatum(Id));
        }
    }
    if (Xml.hasError()) {
        Fehler = xmlFehler(Teil, Xml);
        return false;
    }
    return true;
}

// Serial day number of the workbook to a date, a time or both.
QVariant datumAusZahl(double Zahl, bool Datum1904)
{
    // Values outside this range, NaN included, stay plain numbers.
    if (!(Zahl >= 0.0 && Zahl < 2958466.0))
        return Zahl;
    // Rounding to milliseconds splits days from time. Example: 45000.75 gives 45000 days and
    // 18:00.
    const int64_t Ms = int64_t(std::llround(Zahl * 86400000.0));
    int64_t Tage = Ms / 86400000;
    const QTime Zeit = QTime::fromMSecsSinceStartOfDay(int(Ms % 86400000));
    // Below one day is a time of day; day 0 of the 1904 system is a date.
    if (Tage == 0 && (Zeit != QTime(0, 0) || !Datum1904))
        return Zeit;
    // Day 60 of the 1900 system is the 29th of February 1900 that never was.
    if (!Datum1904 && Tage < 61)
        ++Tage;
    const QDate Datum = Datum1904 ? QDate(1904, 1, 1).addDays(Tage) : QDate(1899, 12, 30).addDays(Tage);
    return Zeit == QTime(0, 0) ? QVariant(Datum) : QVariant(QDateTime(Datum, Zeit));
}

QVariant zellWert(QStringView Typ, int Stil, bool HatWert, const QString& Wert, const QString& Inline,
                  const MappenTeile& Teile, bool& Ok)
{
    Ok = true;
    // An inline string takes its text from the is element, whether or not a v was present.
    if (Typ == u"inlineStr")
        return Inline;
    if (!HatWert)
        return QVariant();
    if (Typ == u"s") {
        bool IstZahl = false;
        const int Index = Wert.trimmed().toInt(&IstZahl);
        // An index outside the shared texts sets Ok to false, which leseBlatt reports as an
        // invalid text reference.
        Ok = IstZahl && Index >= 0 && Index < Teile.Texte.size();
        return Ok ? QVariant(Teile.Texte[Index]) : QVariant();
    }
    if (Typ == u"str" || Typ == u"e")
        return Wert;
    if (Typ == u"b")
        return QVariant(Wert.trimmed() == u"1" || Wert.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
    if (Typ == u"d") {
        // Midnight becomes a plain date; a text that parses neither way stays as given.
        const QDateTime Zeit = QDateTime::fromString(Wert.trimmed(), Qt::ISODate);
        if (Zeit.isValid())
            return Zeit.time() == QTime(0, 0) ? QVariant(Zeit.date()) : QVariant(Zeit);
        const QDate Datum = QDate::fromString(Wert.trimmed(), Qt::ISODate);
        return Datum.isValid() ? QVariant(Datum) : QVariant(Wert);
    }
    bool IstZahl = false;
    // Type n and any unknown type come here: a numeric text becomes a double, any other text stays
    // text.
    const double Zahl = Wert.trimmed().toDouble(&IstZahl);
    if (!IstZahl)
        return Wert;
    // A cell without s, whose Stil is -1, or with a style beyond DatumsStil, keeps its number.
    if (Stil >= 0 && size_t(Stil) < Teile.DatumsStil.size() && Teile.DatumsStil[size_t(Stil)])
        return datumAusZahl(Zahl, Teile.Datum1904);
    return Zahl;
}

bool leseBlatt(const QByteArray& Daten, const QString& Teil, const MappenTeile& Teile, int64_t& ZellenGesamt,
               TExcelBlatt& Blatt, QString& Fehler)
{
    QXmlStreamReader Xml(Daten);
    // Zeile and Spalte track the last row and cell, so elements without r take the next position.
    // Cells without r in row index 4 fill columns 0, 1, 2 of that row.
    int Zeile = -1;
    int Spalte = -1;
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (Xml.name() == u"row") {
            const QStringView R = Xml.attributes().value(QLatin1String("r"));
            if (R.isEmpty()) {
                // Without r a row is one below the previous one, so the first unnumbered row is
                // index 0.
                if (++Zeile >= TMSExcelX::MaxZeilen) {
                    Fehler = QStringLiteral("Zu viele Zeilen im Teil \"%1\" der Excel-Mappe.").arg(Teil);
                    return false;
                }
            } else {
                bool Ok = false;
                const int Nr = R.toInt(&Ok);
                if (!Ok || Nr < 1 || Nr > TMSExcelX::MaxZeilen) {
                    Fehler = QStringLiteral("Ungültige Zeilennummer \"%1\" im Teil \"%2\" der Excel-Mappe.")
                                 .arg(R.toString(), Teil);
                    return false;
                }
                Zeile = Nr - 1;
            }
            Spalte = -1;
            continue;
        }
        if (Xml.name() != u"c")
            continue;
        const QXmlStreamAttributes A = Xml.attributes();
        const QString Bezug = A.value(QLatin1String("r")).toString();
        const QString Typ = A.value(QLatin1String("t")).toString();
        // Without s the style is -1, and zellWert never treats the number as a date.
        const int Stil = A.hasAttribute(QLatin1String("s")) ? A.value(QLatin1String("s")).toInt() : -1;
        int Col = Spalte + 1;
        // A cell before any row element lands in row 0.
        int Row = std::max(Zeile, 0);
        if (!Bezug.isEmpty() && !zellBezug(Bezug, Col, Row)) {
            Fehler = QStringLiteral("Ungültiger Zellbezug \"%1\" im Teil \"%2\" der Excel-Mappe.").arg(Bezug, Teil);
            return false;
        }
        if (Col >= TMSExcelX::MaxSpalten) {
            Fehler = QStringLiteral("Zu viele Spalten im Teil \"%1\" der Excel-Mappe.").arg(Teil);
            return false;
        }
        Spalte = Col;
        // A cell's own reference also moves the current row, so later unnumbered cells continue
        // from it.
        Zeile = Row;
        bool HatWert = false;
        QString Wert;
        QString Inline;
        while (!Xml.atEnd()) {
            const QXmlStreamReader::TokenType T = Xml.readNext();
            // Reading stops at the cell's own end tag. v and is are taken; any other element, such
            // as a formula, is skipped whole.
            if (T == QXmlStreamReader::EndElement && Xml.name() == u"c")
                break;
            if (T != QXmlStreamReader::StartElement)
                continue;
            if (Xml.name() == u"v") {
                Wert = Xml.readElementText();
                HatWert = true;
            } else if (Xml.name() == u"is") {
                Inline = stringItemText(Xml);
            } else {
                Xml.skipCurrentElement();
            }
        }
        // An XML error inside the cell leaves the loop and is reported below with its line number.
        if (Xml.hasError())
            break;
        bool Ok = true;
        const QVariant V = zellWert(Typ, Stil, HatWert, Wert, Inline, Teile, Ok);
        if (!Ok) {
            Fehler = QStringLiteral("Ungültiger Textverweis in Zelle %1 im Teil \"%2\" der Excel-Mappe.")
                         .arg(Bezug, Teil);
            return false;
        }
        // Empty values are not stored and do not count toward the cell limit.
        if (V.isNull())
            continue;
        // ZellenGesamt runs across all sheets of the workbook.
        if (++ZellenGesamt > TMSExcelX::MaxZellen) {
            Fehler = QStringLiteral("Die Excel-Mappe enthält zu viele Zellen.");
            return false;
        }
        Blatt.SetzeZelle(Col, Row, V);
    }
    if (Xml.hasError()) {
        Fehler = xmlFehler(Teil, Xml);
        return false;
    }
    return true;
}

// --- BIFF8 -------------------------------------------------------------------

uint16_t le16(const char* P)
{
    // Bytes pass through uint8_t so that a high byte does not sign-extend into the result.
    return uint16_t(uint8_t(P[0]) | (uint8_t(P[1]) << 8));
}

uint32_t le32(const char* P)
{
    return uint32_t(le16(P)) | (uint32_t(le16(P + 2)) << 16);
}

double leDouble(const char* P)
{
    const uint64_t Bits = uint64_t(le32(P)) | (uint64_t(le32(P + 4)) << 32);
    double D = 0.0;
    std::memcpy(&D, &Bits, sizeof D);
    return D;
}

// A number in the compressed form of the format.
double rkZahl(uint32_t Rk)
{
    double D = 0.0;
    // Bit 1 marks a signed integer in the upper 30 bits; otherwise those bits are the top of a
    // double. Bit 0 divides by 100. Example: 0x193 has both bits set, 0x193 >> 2 = 100, and
    // dividing gives 1.0.
    if (Rk & 2) {
        D = double(int32_t(Rk) >> 2);
    } else {
        const uint64_t Bits = uint64_t(Rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&D, &Bits, sizeof D);
    }
    return (Rk & 1) ? D / 100.0 : D;
}

struct BiffSatz {
    uint16_t Typ = 0;
    QByteArrayView Daten;
};

// Records of a workbook stream; a record running past the stream ends it
// with an error.
class BiffSaetze {
public:
    // Pos is the byte offset of the next record header.
    explicit BiffSaetze(const QByteArray& Strom, qsizetype Pos = 0) : m_strom(Strom), m_pos(Pos) {}
    bool naechster(BiffSatz& Satz)
    {
        // Each record is a 2-byte type, a 2-byte length and that many bytes. A header or body
        // reaching past the end returns false without moving.
        if (m_pos < 0 || m_pos + 4 > m_strom.size())
            return false;
        const char* P = m_strom.constData() + m_pos;
        const qsizetype Laenge = le16(P + 2);
        if (m_pos + 4 + Laenge > m_strom.size())
            return false;
        Satz.Typ = le16(P);
        // The view points into the stream, so the stream must outlive every record handed out.
        Satz.Daten = QByteArrayView(P + 4, Laenge);
        m_pos += 4 + Laenge;
        return true;
    }
    // The records that continue the last one.
    std::vector<QByteArrayView> fortsetzungen()
    {
        std::vector<QByteArrayView> Teile;
        for (;;) {
            const qsizetype Pos = m_pos;
            BiffSatz Satz;
            // The first record that is not a continuation is put back, so naechster returns it
            // next.
            if (!naechster(Satz) || Satz.Typ != 0x003C) {
                m_pos = Pos;
                return Teile;
            }
            Teile.push_back(Satz.Daten);
        }
    }
    void zurueck(qsizetype Pos) { m_pos = Pos; }
    qsizetype pos() const { return m_pos; }

private:
    const QByteArray& m_strom;
    qsizetype m_pos;
};

// Reads across a record and its continuations; a text that crosses into a
// continuation starts there with a new flag byte.
class BiffLeser {
public:
    // The parts are views into the stream, read one after another.
    explicit BiffLeser(std::vector<QByteArrayView> Teile) : m_teile(std::move(Teile)) {}

    bool bytes(char* Ziel, qsizetype Anzahl)
    {
        while (Anzahl > 0) {
            if (!vorhanden())
                return false;
            const qsizetype N = std::min(Anzahl, m_teile[m_teil].size() - m_pos);
            // A null target only skips bytes, as is done for rich-text runs and phonetic data.
            if (Ziel) {
                std::memcpy(Ziel, m_teile[m_teil].data() + m_pos, size_t(N));
                Ziel += N;
            }
            m_pos += N;
            Anzahl -= N;
        }
        return true;
    }
    bool u8(uint8_t& V)
    {
        char B = 0;
        const bool Ok = bytes(&B, 1);
        V = uint8_t(B);
        return Ok;
    }
    bool u16(uint16_t& V)
    {
        char B[2];
        const bool Ok = bytes(B, 2);
        V = Ok ? le16(B) : 0;
        return Ok;
    }
    bool u32(uint32_t& V)
    {
        char B[4];
        const bool Ok = bytes(B, 4);
        V = Ok ? le32(B) : 0;
        return Ok;
    }
    bool zeichen(int Anzahl, bool Breit, QString& Text)
    {
        Text.reserve(Anzahl);
        while (Anzahl > 0) {
            // When the characters run out exactly at a part boundary, the next part opens with a
            // flag byte that can switch between 8-bit and 16-bit characters.
            if (m_teil < m_teile.size() && m_pos == m_teile[m_teil].size() && m_teil + 1 < m_teile.size()) {
                ++m_teil;
                m_pos = 0;
                uint8_t Flags = 0;
                if (!u8(Flags))
                    return false;
                Breit = Flags & 1;
            }
            if (!vorhanden())
                return false;
            // A 16-bit character is never split: one byte left in a wide part gives Platz 0 and
            // fails.
            const qsizetype Platz = (m_teile[m_teil].size() - m_pos) / (Breit ? 2 : 1);
            if (Platz == 0)
                return false;
            const int N = int(std::min<qsizetype>(Anzahl, Platz));
            const char* P = m_teile[m_teil].data() + m_pos;
            for (int I = 0; I < N; ++I)
                Text += Breit ? QChar(le16(P + 2 * I)) : QChar(uchar(P[I]));
            m_pos += qsizetype(N) * (Breit ? 2 : 1);
            Anzahl -= N;
        }
        return true;
    }
    // A string with a 16-bit (or 8-bit) length, flags, optional rich-text
    // runs and phonetic data.
    bool text(bool LangeLaenge, QString& Text)
    {
        uint16_t Laenge = 0;
        if (LangeLaenge) {
            if (!u16(Laenge))
                return false;
        } else {
            uint8_t Kurz = 0;
            if (!u8(Kurz))
                return false;
            Laenge = Kurz;
        }
        uint8_t Flags = 0;
        if (!u8(Flags))
            return false;
        uint16_t Laeufe = 0;
        uint32_t Zusatz = 0;
        // Flag 0x08 announces the count of rich-text runs and 0x04 the size of phonetic data. Both
        // counts come before the characters, and the data itself, 4 bytes per run, is skipped
        // after them.
        if ((Flags & 0x08) && !u16(Laeufe))
            return false;
        if ((Flags & 0x04) && !u32(Zusatz))
            return false;
        return zeichen(Laenge, Flags & 1, Text) && bytes(nullptr, qsizetype(Laeufe) * 4)
            && bytes(nullptr, qsizetype(Zusatz));
    }

private:
    bool vorhanden()
    {
        // Empty parts are passed over, so a zero-length continuation does not end reading.
        while (m_teil < m_teile.size() && m_pos == m_teile[m_teil].size()) {
            ++m_teil;
            m_pos = 0;
        }
        return m_teil < m_teile.size();
    }

    std::vector<QByteArrayView> m_teile;
    size_t m_teil = 0;
    qsizetype m_pos = 0;
};

struct BiffMappe {
    QStringList Texte;
    std::vector<bool> DatumsStil; // per cell format
    QHash<int, bool> DatumsFormat; // own number formats
    bool Datum1904 = false;
    struct Blatt {
        QString Name;
        uint32_t Pos = 0;
    };
    std::vector<Blatt> Blaetter;
};

enum class BiffFehler { Keiner, Unlesbar, ZuVieleBlaetter, ZuVieleZellen };

BiffFehler leseBiffGlobal(const QByteArray& Strom, BiffMappe& M)
{
    BiffSaetze Saetze(Strom);
    BiffSatz Satz;
    // The stream must open with a 0x0809 record carrying exactly these two words; any other start
    // is refused as unreadable.
    if (!Saetze.naechster(Satz) || Satz.Typ != 0x0809 || Satz.Daten.size() < 4 || le16(Satz.Daten.data()) != 0x0600
        || le16(Satz.Daten.data() + 2) != 0x0005)
        return BiffFehler::Unlesbar;
    std::vector<int> XfFormate;
    while (Saetze.naechster(Satz)) {
        const char* D = Satz.Daten.data();
        const qsizetype N = Satz.Daten.size();
        switch (Satz.Typ) {
        case 0x000A: { // EOF
            // XF entries are resolved only here, so FORMAT records anywhere in the globals count.
            // The list index is the XF number that cells refer to.
            for (int Fmt : XfFormate)
                M.DatumsStil.push_back(M.DatumsFormat.contains(Fmt) ? M.DatumsFormat.value(Fmt) : eingebautesDatum(Fmt));
            return BiffFehler::Keiner;
        }
        case 0x002F: // FILEPASS: an encrypted workbook
            return BiffFehler::Unlesbar;
        case 0x0022: // DATEMODE
            // Only the value 1 selects the 1904 system.
            if (N >= 2)
                M.Datum1904 = le16(D) == 1;
            break;
        case 0x041E: { // FORMAT
            // A format id followed by its code with a 16-bit length; the code decides whether
            // cells using it show dates.
            BiffLeser L({Satz.Daten});
            uint16_t Id = 0;
            QString Code;
            if (!L.u16(Id) || !L.text(true, Code))
                return BiffFehler::Unlesbar;
            M.DatumsFormat.insert(Id, datumsCode(Code));
            break;
        }
        case 0x00E0: // XF
            if (N < 4)
                return BiffFehler::Unlesbar;
            // Bytes 2 and 3 of an XF hold its number format id.
            XfFormate.push_back(le16(D + 2));
            break;
        case 0x0085: { // BOUNDSHEET
            if (int(M.Blaetter.size()) >= TExcelMappe::MaxBlaetter)
                return BiffFehler::ZuVieleBlaetter;
            BiffLeser L({Satz.Daten});
            BiffMappe::Blatt B;
            // Reads the stream offset of the sheet, skips two bytes, then reads a name with an
            // 8-bit length.
            if (!L.u32(B.Pos) || !L.bytes(nullptr, 2) || !L.text(false, B.Name))
                return BiffFehler::Unlesbar;
            M.Blaetter.push_back(B);
            break;
        }
        case 0x00FC: { // SST
            std::vector<QByteArrayView> Teile{Satz.Daten};
            // The shared text table can span continuation records, so they are gathered before
            // reading.
            for (QByteArrayView T : Saetze.fortsetzungen())
                Teile.push_back(T);
            BiffLeser L(std::move(Teile));
            uint32_t Gesamt = 0;
            uint32_t Anzahl = 0;
            if (!L.u32(Gesamt) || !L.u32(Anzahl))
                return BiffFehler::Unlesbar;
            // The count is capped by the cell limit before any text is read.
            if (Anzahl > uint32_t(TMSExcelX::MaxZellen))
                return BiffFehler::ZuVieleZellen;
            for (uint32_t I = 0; I < Anzahl; ++I) {
                QString Text;
                if (!L.text(true, Text))
                    return BiffFehler::Unlesbar;
                M.Texte.append(Text);
            }
            break;
        }
        default:
            break;
        }
    }
    // Reaching the end of the stream without an EOF record counts as unreadable.
    return BiffFehler::Unlesbar;
}

BiffFehler leseBiffBlatt(const QByteArray& Strom, const BiffMappe& M, const BiffMappe::Blatt& B, int64_t& ZellenGesamt,
                         TExcelBlatt& Blatt)
{
    // Reading starts at the sheet's own offset; an offset past the stream fails at the first
    // record.
    BiffSaetze Saetze(Strom, qsizetype(B.Pos));
    BiffSatz Satz;
    if (!Saetze.naechster(Satz) || Satz.Typ != 0x0809)
        return BiffFehler::Unlesbar;
    // Null values are skipped without counting; false means the shared cell limit was passed.
    auto Setze = [&](int Row, int Col, const QVariant& V) {
        if (V.isNull())
            return true;
        if (++ZellenGesamt > TMSExcelX::MaxZellen)
            return false;
        Blatt.SetzeZelle(Col, Row, V);
        return true;
    };
    // Numbers under an XF whose format shows dates are converted as in the XML reader.
    auto Zahl = [&](int Xf, double Wert) {
        if (Xf >= 0 && size_t(Xf) < M.DatumsStil.size() && M.DatumsStil[size_t(Xf)])
            return datumAusZahl(Wert, M.Datum1904);
        return QVariant(Wert);
    };
    int Tiefe = 1; // charts and other substreams nest inside a sheet
    while (Saetze.naechster(Satz)) {
        const char* D = Satz.Daten.data();
        const qsizetype N = Satz.Daten.size();
        if (Satz.Typ == 0x0809) {
            ++Tiefe;
            continue;
        }
        if (Satz.Typ == 0x000A) {
            if (--Tiefe == 0)
                return BiffFehler::Keiner;
            continue;
        }
        // Nested substreams raise the depth at their start and lower it at their end, so only
        // records of the sheet itself become cells.
        if (Tiefe != 1)
            continue;
        // Cell records start with row, column and XF. A record too short for them reads zeros, and
        // the type checks below refuse it.
        const int Row = N >= 4 ? le16(D) : 0;
        const int Col = N >= 4 ? le16(D + 2) : 0;
        const int Xf = N >= 6 ? le16(D + 4) : 0;
        QVariant Wert;
        switch (Satz.Typ) {
        case 0x0203: // NUMBER
            if (N < 14)
                return BiffFehler::Unlesbar;
            Wert = Zahl(Xf, leDouble(D + 6));
            break;
        case 0x027E: // RK
            if (N < 10)
                return BiffFehler::Unlesbar;
            Wert = Zahl(Xf, rkZahl(le32(D + 6)));
            break;
        case 0x00BD: { // MULRK
            // After row and first column come 6-byte pairs of XF and RK for consecutive columns,
            // then a 2-byte last column. For example, 18 bytes give (18-6)/6 = 2 cells.
            if (N < 6 || (N - 6) % 6 != 0)
                return BiffFehler::Unlesbar;
            for (qsizetype I = 0; I < (N - 6) / 6; ++I) {
                const char* E = D + 4 + I * 6;
                if (Col + I >= TMSExcelX::MaxSpalten)
                    return BiffFehler::Unlesbar;
                if (!Setze(Row, Col + int(I), Zahl(le16(E), rkZahl(le32(E + 2)))))
                    return BiffFehler::ZuVieleZellen;
            }
            continue;
        }
        case 0x00FD: { // LABELSST
            if (N < 10)
                return BiffFehler::Unlesbar;
            const uint32_t Index = le32(D + 6);
            // An index past the shared texts makes the workbook unreadable.
            if (Index >= uint32_t(M.Texte.size()))
                return BiffFehler::Unlesbar;
            Wert = M.Texte[qsizetype(Index)];
            break;
        }
        case 0x0204: { // LABEL
            // The text starts after row, column and XF. The slice is clamped, so a record under 6
            // bytes is refused by the check below.
            BiffLeser L({Satz.Daten.sliced(std::min<qsizetype>(N, 6))});
            QString Text;
            if (N < 6 || !L.text(true, Text))
                return BiffFehler::Unlesbar;
            Wert = Text;
            break;
        }
        case 0x0205: // BOOLERR
            if (N < 8)
                return BiffFehler::Unlesbar;
            // A zero in byte 7 means byte 6 holds a boolean; any other value stays null and is not
            // stored.
            if (D[7] == 0)
                Wert = QVariant(D[6] != 0);
            break;
        case 0x0006: { // FORMULA: its last result
            if (N < 14)
                return BiffFehler::Unlesbar;
            // Bytes 12 and 13 equal to 0xFFFF mean no number. Byte 6 then gives a boolean (1) or a
            // text (0), the text following in a 0x0207 record.
            if (le16(D + 12) != 0xFFFF) {
                Wert = Zahl(Xf, leDouble(D + 6));
            } else if (D[6] == 1) {
                Wert = QVariant(D[8] != 0);
            } else if (D[6] == 0) {
                const qsizetype Pos = Saetze.pos();
                BiffSatz Text;
                if (Saetze.naechster(Text) && Text.Typ == 0x0207) {
                    BiffLeser L({Text.Daten});
                    QString S;
                    if (!L.text(true, S))
                        return BiffFehler::Unlesbar;
                    Wert = S;
                } else {
                    // Without that text record the position is restored, so the next record is
                    // still handled.
                    Saetze.zurueck(Pos);
                }
            }
            break;
        }
        default:
            continue;
        }
        // The column limit is checked after the switch, only for records that reached it.
        if (Col >= TMSExcelX::MaxSpalten)
            return BiffFehler::Unlesbar;
        if (!Setze(Row, Col, Wert))
            return BiffFehler::ZuVieleZellen;
    }
    return BiffFehler::Unlesbar;
}

} // namespace

bool TMSExcel::LoadFromFile(const QString& FileName)
{
    m_blaetter.clear();
    m_fehler.clear();
    QFile Datei(FileName);
    // Files larger than MaxDateiBytes are refused before reading.
    if (!Datei.open(QIODevice::ReadOnly) || Datei.size() > MaxDateiBytes) {
        m_fehler = unlesbar(FileName);
        return false;
    }
    QByteArray Strom;
    QString Grund;
    BiffMappe M;
    if (!verbunddatei::leseStrom(Datei.readAll(), QStringLiteral("Workbook"), MaxDateiBytes, Strom, Grund)) {
        m_fehler = unlesbar(FileName);
        return false;
    }
    BiffFehler Fehler = leseBiffGlobal(Strom, M);
    std::vector<TExcelBlatt> Blaetter(M.Blaetter.size());
    // Several sheets may point at the same place: it is read once.
    QHash<uint32_t, size_t> ErstesBlatt;
    int64_t ZellenGesamt = 0;
    // The loop stops at the first error, and sheets are filled in the order of their records.
    for (size_t I = 0; Fehler == BiffFehler::Keiner && I < Blaetter.size(); ++I) {
        Blaetter[I].Name = M.Blaetter[I].Name;
        const size_t Erstes = ErstesBlatt.value(M.Blaetter[I].Pos, I);
        if (Erstes < I) {
            Blaetter[I].Zeilen = Blaetter[Erstes].Zeilen;
            Blaetter[I].Spalten = Blaetter[Erstes].Spalten;
            Blaetter[I].ZellenJeZeile = Blaetter[Erstes].ZellenJeZeile;
            continue;
        }
        ErstesBlatt.insert(M.Blaetter[I].Pos, I);
        Fehler = leseBiffBlatt(Strom, M, M.Blaetter[I], ZellenGesamt, Blaetter[I]);
    }
    switch (Fehler) {
    case BiffFehler::Keiner:
        // Sheets are kept only when every one was read.
        m_blaetter = std::move(Blaetter);
        return true;
    case BiffFehler::ZuVieleBlaetter:
        m_fehler = zuVieleBlaetter();
        return false;
    case BiffFehler::ZuVieleZellen:
        m_fehler = QStringLiteral("Die Excel-Mappe enthält zu viele Zellen.");
        return false;
    case BiffFehler::Unlesbar:
        break;
    }
    m_fehler = unlesbar(FileName);
    return false;
}

bool TMSExcelX::LoadFromFile(const QString& FileName)
{
    m_blaetter.clear();
    m_fehler.clear();
    // ZipArchiv's destructor closes the archive on every return.
    ZipArchiv Zip(FileName);
    if (!Zip.offen()) {
        m_fehler = unlesbar(FileName);
        return false;
    }
    QByteArray Daten;
    Beziehungen Bez;
    // The workbook relationships come first: they map sheet ids to part paths and name the shared
    // texts and styles parts.
    if (!Zip.lesen(QStringLiteral("xl/_rels/workbook.xml.rels"), Daten, m_fehler)
        || !leseBeziehungen(Daten, Bez, m_fehler))
        return false;
    MappenTeile Teile;
    // Without a relationship for shared texts, the usual part name is tried.
    if (Bez.SharedStrings.isEmpty() && Zip.enthaelt(QStringLiteral("xl/sharedStrings.xml")))
        Bez.SharedStrings = QStringLiteral("xl/sharedStrings.xml");
    if (!Bez.SharedStrings.isEmpty()
        && (!Zip.lesen(Bez.SharedStrings, Daten, m_fehler)
            || !leseSharedStrings(Daten, Bez.SharedStrings, Teile.Texte, m_fehler)))
        return false;
    // Unlike shared texts, a styles part that is named but absent is passed over; numbers then
    // stay numbers.
    if (!Bez.Styles.isEmpty() && Zip.enthaelt(Bez.Styles)
        && (!Zip.lesen(Bez.Styles, Daten, m_fehler) || !leseStile(Daten, Bez.Styles, Teile.DatumsStil, m_fehler)))
        return false;

    const QString MappeTeil = QStringLiteral("xl/workbook.xml");
    if (!Zip.lesen(MappeTeil, Daten, m_fehler))
        return false;
    std::vector<TExcelBlatt> Blaetter;
    QStringList BlattTeile;
    QXmlStreamReader Xml(Daten);
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (Xml.name() == u"workbookPr") {
            const QStringView D1904 = Xml.attributes().value(QLatin1String("date1904"));
            Teile.Datum1904 = D1904 == u"1" || D1904 == u"true";
            continue;
        }
        if (Xml.name() != u"sheet")
            continue;
        if (int(Blaetter.size()) >= MaxBlaetter) {
            m_fehler = zuVieleBlaetter();
            return false;
        }
        const QString Id = relationsAttribut(Xml.attributes());
        // A sheet whose relation id is missing or unknown fails the whole load.
        if (!Bez.Ziele.contains(Id)) {
            m_fehler = QStringLiteral("Das Tabellenblatt \"%1\" fehlt in der Excel-Mappe.")
                           .arg(Xml.attributes().value(QLatin1String("name")).toString());
            return false;
        }
        TExcelBlatt Blatt;
        Blatt.Name = Xml.attributes().value(QLatin1String("name")).toString();
        Blaetter.push_back(std::move(Blatt));
        BlattTeile.append(Bez.Ziele.value(Id));
    }
    if (Xml.hasError()) {
        m_fehler = xmlFehler(MappeTeil, Xml);
        return false;
    }
    // Several sheets may name the same part: it is read once. The sizes the
    // archive states are checked first, so a bomb is refused before unpacking.
    QHash<QString, size_t> ErstesBlatt; // part -> first sheet naming it
    // Only distinct sheet parts are summed; parts read before this point are already counted by
    // the archive during reading.
    uint64_t Angegeben = 0;
    for (size_t I = 0; I < Blaetter.size(); ++I) {
        if (!ErstesBlatt.contains(BlattTeile[qsizetype(I)])) {
            ErstesBlatt.insert(BlattTeile[qsizetype(I)], I);
            Angegeben += Zip.angegebeneGroesse(BlattTeile[qsizetype(I)]);
        }
    }
    if (Angegeben > uint64_t(MaxMappeBytes)) {
        m_fehler = mappeZuGross();
        return false;
    }
    int64_t ZellenGesamt = 0;
    for (size_t I = 0; I < Blaetter.size(); ++I) {
        const QString& Teil = BlattTeile[qsizetype(I)];
        // The first sheet of a part has the lowest index, so its cells are read before any later
        // sheet copies them.
        const size_t Erstes = ErstesBlatt.value(Teil);
        if (Erstes < I) {
            Blaetter[I].Zeilen = Blaetter[Erstes].Zeilen;
            Blaetter[I].Spalten = Blaetter[Erstes].Spalten;
            Blaetter[I].ZellenJeZeile = Blaetter[Erstes].ZellenJeZeile;
            continue;
        }
        // Daten is reused for each part, and m_fehler gets the reason from whichever step fails.
        if (!Zip.lesen(Teil, Daten, m_fehler) || !leseBlatt(Daten, Teil, Teile, ZellenGesamt, Blaetter[I], m_fehler))
            return false;
    }
    m_blaetter = std::move(Blaetter);
    return true;
}
