/*
 * TExcel reads a workbook through one of the TExcelMappe readers and walks one selected sheet row
 * by row. Open picks the reader by the file's first bytes and keeps the loaded workbook and its
 * sheet names. SelectSheet or SelectSheetByIndex points m_blatt at a sheet of that workbook and
 * goes to its first row. First, Next and Eof move a 1-based row cursor, and the Cell methods read
 * 1-based columns of that row as text or numbers. Because m_blatt points into m_mappe, Close
 * clears it before freeing the workbook.
 */
#include "Allgemeines/ExcelZugriff.h"

#include "Allgemeines/ExcelLeser.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

QString zellText(const QVariant& Wert)
{
    return VarToStrDefault(Wert).trimmed();
}

// The reader follows the content: a workbook written as ".XLS" may hold
// Office Open XML (a zip archive), and the other way round. Only a file
// whose start says neither goes by its extension.
bool istBiff(const QString& FileName)
{
    QFile file(FileName);
    // A file that cannot be opened, or holds fewer than 8 bytes, matches neither signature, so its
    // extension decides.
    const QByteArray anfang = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    if (anfang.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return false;
    if (anfang == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return true;
    return FileName.endsWith(u".xls", Qt::CaseInsensitive);
}

} // namespace

TExcel::TExcel() = default;
TExcel::~TExcel() = default;

bool TExcel::Open(const QString& FileName)
{
    // If loading fails, the previous workbook is already gone: there is no workbook and no sheet
    // names, but m_fileName holds the new name.
    Close();
    m_fileName = FileName;
    m_sheetNames.clear();
    std::unique_ptr<TExcelMappe> Mappe;
    if (istBiff(FileName))
        Mappe = std::make_unique<TMSExcel>();
    else
        Mappe = std::make_unique<TMSExcelX>();
    if (!Mappe->LoadFromFile(FileName))
        return false;
    for (const TExcelBlatt& Blatt : Mappe->Blaetter())
        m_sheetNames.append(Blatt.Name);
    m_mappe = std::move(Mappe);
    return true;
}

void TExcel::Close()
{
    CloseSheet();
    m_mappe.reset();
}

void TExcel::CloseSheet()
{
    m_blatt = nullptr;
}

void TExcel::GetSheetNames(StringArray& Names) const
{
    Names = m_sheetNames;
}

bool TExcel::waehleBlatt(const TExcelBlatt* Blatt)
{
    CloseSheet();
    if (!Blatt)
        return false;
    m_blatt = Blatt;
    return First();
}

bool TExcel::SelectSheet(const QString& Name)
{
    const TExcelBlatt* Gefunden = nullptr;
    if (m_mappe) {
        for (const TExcelBlatt& Blatt : m_mappe->Blaetter()) {
            // Sheet names are unique without regard to case in a workbook.
            if (TextEquals(Blatt.Name, Name)) {
                // The first matching sheet wins.
                Gefunden = &Blatt;
                break;
            }
        }
    }
    // An unknown name, or no open workbook, leaves no sheet selected and returns false.
    return waehleBlatt(Gefunden);
}

bool TExcel::SelectSheetByIndex(int Index)
{
    const TExcelBlatt* Gefunden = nullptr;
    if (m_mappe && Index >= 0 && Index < int(m_mappe->Blaetter().size()))
        Gefunden = &m_mappe->Blaetter()[size_t(Index)];
    return waehleBlatt(Gefunden);
}

bool TExcel::First()
{
    // m_row is 1-based; RowEmpty and CellValue subtract 1 to reach the 0-based cells of
    // TExcelBlatt.
    m_row = 1;
    return true;
}

bool TExcel::Next()
{
    ++m_row;
    return !Eof();
}

bool TExcel::Eof() const
{
    // Zeilen is the last used row + 1, so with Zeilen 3, rows 1 to 3 can be read and Next to row 4
    // returns false. A sheet with Zeilen 0 is at its end right after First.
    return !m_blatt || m_row > m_blatt->Zeilen;
}

bool TExcel::RowEmpty() const
{
    if (!m_blatt)
        return true;
    const QHash<int, QVariant>& Zeile = m_blatt->Zeile(m_row - 1);
    // A row without cells, or whose cells are all blank after trimming, counts as empty.
    return std::all_of(Zeile.cbegin(), Zeile.cend(),
                       [](const QVariant& Wert) { return zellText(Wert).isEmpty(); });
}

QVariant TExcel::CellValue(int Col) const
{
    if (!m_blatt)
        return QVariant();
    return m_blatt->Zelle(Col - 1, m_row - 1);
}

QString TExcel::CellText(int Col) const
{
    return zellText(CellValue(Col));
}

bool TExcel::CellNumber(int Col, double& Value) const
{
    Value = 0.0;
    const QVariant Wert = CellValue(Col);
    // Only Double, Int and LongLong values are taken directly, and NaN or infinity fails. Any
    // other type, Bool included, is read from its text.
    switch (Wert.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        Value = Wert.toDouble();
        return std::isfinite(Value);
    default:
        break;
    }
    const QString Text = zellText(Wert);
    // Dots read as everywhere else: a lone dot that cannot separate
    // thousands is the decimal point, not dropped ("4.5" was read as 45).
    if (Text.isEmpty() || (EindeutigeZahlLesen(Text, Value) && std::isfinite(Value)))
        return true;
    Value = 0.0;
    return false;
}

double TExcel::CellFloat(int Col) const
{
    double Wert = 0.0;
    return CellNumber(Col, Wert) ? Wert : 0.0;
}

int TExcel::CellInt(int Col) const
{
    int Wert = 0;
    // The trimmed text is parsed, not the stored value; a text that TryStrToInt rejects gives 0.
    return TryStrToInt(CellText(Col), Wert) ? Wert : 0;
}
