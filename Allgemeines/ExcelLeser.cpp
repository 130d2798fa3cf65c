#include "Allgemeines/ExcelLeser.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <memory>

QVariant TExcelBlatt::Zelle(int Col, int Row) const
{
    const auto It = ZellenJeZeile.constFind(Row);
    return It == ZellenJeZeile.cend() ? QVariant() : It->value(Col);
}

const QHash<int, QVariant>& TExcelBlatt::Zeile(int Row) const
{
    static const QHash<int, QVariant> Leer;
    const auto It = ZellenJeZeile.constFind(Row);
    return It == ZellenJeZeile.cend() ? Leer : *It;
}

void TExcelBlatt::SetzeZelle(int Col, int Row, const QVariant& Value)
{
    ZellenJeZeile[Row].insert(Col, Value);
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

// --- BIFF through freexl ---------------------------------------------------

struct FreexlCloser {
    void operator()(const void* Handle) const { freexl_close(Handle); }
};

QVariant freexlWert(const FreeXL_CellValue& Cell)
{
    switch (Cell.type) {
    case FREEXL_CELL_INT:
        return Cell.value.int_value;
    case FREEXL_CELL_DOUBLE:
        return Cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(Cell.value.text_value);
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(Cell.value.text_value), Qt::ISODate);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(Cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(Cell.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return QVariant();
    }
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
        return unzLocateFile(m_zip, Name.toUtf8().constData(), 2) == UNZ_OK;
    }

    // Size of an entry as its directory states it (0 for a missing one).
    uint64_t angegebeneGroesse(const QString& Name) const
    {
        unz_file_info64 Info{};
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
        if (Info.uncompressed_size > uint64_t(TMSExcelX::MaxEintragBytes)) {
            unzCloseCurrentFile(m_zip);
            Fehler = ZuGross;
            return false;
        }
        Daten.clear();
        Daten.reserve(qsizetype(Info.uncompressed_size));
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
            if (Daten.size() + N > TMSExcelX::MaxEintragBytes) {
                unzCloseCurrentFile(m_zip);
                Fehler = ZuGross;
                return false;
            }
            m_gelesen += N;
            if (m_gelesen > TMSExcelX::MaxMappeBytes) {
                unzCloseCurrentFile(m_zip);
                Fehler = mappeZuGross();
                return false;
            }
            Daten.append(Puffer, N);
        }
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
    while (I < Ref.size() && Ref[I].isLetter() && Ref[I].unicode() < 128) {
        C = C * 26 + (Ref[I].toUpper().unicode() - u'A' + 1);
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
    if (C == 0 || I == ErsteZiffer || R == 0 || I != Ref.size())
        return false;
    Col = int(C - 1);
    Row = int(R - 1);
    return true;
}

QString relationsAttribut(const QXmlStreamAttributes& Attribute)
{
    for (const QXmlStreamAttribute& A : Attribute)
        if (A.name() == u"id" && !A.namespaceUri().isEmpty())
            return A.value().toString();
    return QString();
}

QString teilPfad(const QString& Target)
{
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
        if (Texte.size() >= TMSExcelX::MaxZellen) {
            Fehler = QStringLiteral("Die Excel-Mappe enthält zu viele Texte.");
            return false;
        }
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
    QHash<int, bool> Eigene;
    bool InCellXfs = false;
    QXmlStreamReader Xml(Daten);
    while (!Xml.atEnd()) {
        const QXmlStreamReader::TokenType T = Xml.readNext();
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
    if (!(Zahl >= 0.0 && Zahl < 2958466.0))
        return Zahl;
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
    if (Typ == u"inlineStr")
        return Inline;
    if (!HatWert)
        return QVariant();
    if (Typ == u"s") {
        bool IstZahl = false;
        const int Index = Wert.trimmed().toInt(&IstZahl);
        Ok = IstZahl && Index >= 0 && Index < Teile.Texte.size();
        return Ok ? QVariant(Teile.Texte[Index]) : QVariant();
    }
    if (Typ == u"str" || Typ == u"e")
        return Wert;
    if (Typ == u"b")
        return QVariant(Wert.trimmed() == u"1" || Wert.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
    if (Typ == u"d") {
        const QDateTime Zeit = QDateTime::fromString(Wert.trimmed(), Qt::ISODate);
        if (Zeit.isValid())
            return Zeit.time() == QTime(0, 0) ? QVariant(Zeit.date()) : QVariant(Zeit);
        const QDate Datum = QDate::fromString(Wert.trimmed(), Qt::ISODate);
        return Datum.isValid() ? QVariant(Datum) : QVariant(Wert);
    }
    bool IstZahl = false;
    const double Zahl = Wert.trimmed().toDouble(&IstZahl);
    if (!IstZahl)
        return Wert;
    if (Stil >= 0 && size_t(Stil) < Teile.DatumsStil.size() && Teile.DatumsStil[size_t(Stil)])
        return datumAusZahl(Zahl, Teile.Datum1904);
    return Zahl;
}

bool leseBlatt(const QByteArray& Daten, const QString& Teil, const MappenTeile& Teile, int64_t& ZellenGesamt,
               TExcelBlatt& Blatt, QString& Fehler)
{
    QXmlStreamReader Xml(Daten);
    int Zeile = -1;
    int Spalte = -1;
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (Xml.name() == u"row") {
            const QStringView R = Xml.attributes().value(QLatin1String("r"));
            if (R.isEmpty()) {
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
        const int Stil = A.hasAttribute(QLatin1String("s")) ? A.value(QLatin1String("s")).toInt() : -1;
        int Col = Spalte + 1;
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
        Zeile = Row;
        bool HatWert = false;
        QString Wert;
        QString Inline;
        while (!Xml.atEnd()) {
            const QXmlStreamReader::TokenType T = Xml.readNext();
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
        if (Xml.hasError())
            break;
        bool Ok = true;
        const QVariant V = zellWert(Typ, Stil, HatWert, Wert, Inline, Teile, Ok);
        if (!Ok) {
            Fehler = QStringLiteral("Ungültiger Textverweis in Zelle %1 im Teil \"%2\" der Excel-Mappe.")
                         .arg(Bezug, Teil);
            return false;
        }
        if (V.isNull())
            continue;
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

} // namespace

bool TMSExcel::LoadFromFile(const QString& FileName)
{
    m_blaetter.clear();
    m_fehler.clear();
    const void* Roh = nullptr;
    if (freexl_open(QFile::encodeName(FileName).constData(), &Roh) != FREEXL_OK) {
        if (Roh)
            freexl_close(Roh);
        m_fehler = unlesbar(FileName);
        return false;
    }
    const std::unique_ptr<const void, FreexlCloser> Handle(Roh);
    unsigned int Anzahl = 0;
    if (freexl_get_info(Roh, FREEXL_BIFF_SHEET_COUNT, &Anzahl) != FREEXL_OK) {
        m_fehler = unlesbar(FileName);
        return false;
    }
    if (Anzahl > unsigned(MaxBlaetter)) {
        m_fehler = zuVieleBlaetter();
        return false;
    }
    std::vector<TExcelBlatt> Blaetter(Anzahl);
    for (unsigned int I = 0; I < Anzahl; ++I) {
        const char* Name = nullptr;
        unsigned int Zeilen = 0;
        unsigned short Spalten = 0;
        if (freexl_get_worksheet_name(Roh, I, &Name) != FREEXL_OK || freexl_select_active_worksheet(Roh, I) != FREEXL_OK
            || freexl_worksheet_dimensions(Roh, &Zeilen, &Spalten) != FREEXL_OK) {
            m_fehler = unlesbar(FileName);
            return false;
        }
        TExcelBlatt& Blatt = Blaetter[I];
        Blatt.Name = QString::fromUtf8(Name);
        for (unsigned int R = 0; R < Zeilen; ++R) {
            for (unsigned short C = 0; C < Spalten; ++C) {
                FreeXL_CellValue Zelle{};
                if (freexl_get_cell_value(Roh, R, C, &Zelle) != FREEXL_OK) {
                    m_fehler = unlesbar(FileName);
                    return false;
                }
                const QVariant V = freexlWert(Zelle);
                if (!V.isNull())
                    Blatt.SetzeZelle(C, int(R), V);
            }
        }
    }
    m_blaetter = std::move(Blaetter);
    return true;
}

bool TMSExcelX::LoadFromFile(const QString& FileName)
{
    m_blaetter.clear();
    m_fehler.clear();
    ZipArchiv Zip(FileName);
    if (!Zip.offen()) {
        m_fehler = unlesbar(FileName);
        return false;
    }
    QByteArray Daten;
    Beziehungen Bez;
    if (!Zip.lesen(QStringLiteral("xl/_rels/workbook.xml.rels"), Daten, m_fehler)
        || !leseBeziehungen(Daten, Bez, m_fehler))
        return false;
    MappenTeile Teile;
    if (Bez.SharedStrings.isEmpty() && Zip.enthaelt(QStringLiteral("xl/sharedStrings.xml")))
        Bez.SharedStrings = QStringLiteral("xl/sharedStrings.xml");
    if (!Bez.SharedStrings.isEmpty()
        && (!Zip.lesen(Bez.SharedStrings, Daten, m_fehler)
            || !leseSharedStrings(Daten, Bez.SharedStrings, Teile.Texte, m_fehler)))
        return false;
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
        const size_t Erstes = ErstesBlatt.value(Teil);
        if (Erstes < I) {
            Blaetter[I].Zeilen = Blaetter[Erstes].Zeilen;
            Blaetter[I].Spalten = Blaetter[Erstes].Spalten;
            Blaetter[I].ZellenJeZeile = Blaetter[Erstes].ZellenJeZeile;
            continue;
        }
        if (!Zip.lesen(Teil, Daten, m_fehler) || !leseBlatt(Daten, Teil, Teile, ZellenGesamt, Blaetter[I], m_fehler))
            return false;
    }
    m_blaetter = std::move(Blaetter);
    return true;
}
