#include "Allgemeines/ExcelSpeichern.h"

#include "Allgemeines/Lib.h"
#include "platform/GermanFormat.h"
#include "platform/GlobalState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace {

constexpr int MaxZeilen = 1048576;
constexpr int MaxSpalten = 16384;

struct Mappe {
    QString Blatt = QStringLiteral("Tabelle1");
    QString FileName;
    int Zeile = 0;
    std::map<std::pair<int, int>, QVariant> Zellen; // (row, column) -> value
};

// The one workbook being written.
std::optional<Mappe>& mappe()
{
    static std::optional<Mappe> M;
    static const bool registered = platform::registerGlobalState(QStringLiteral("ExcelMappe"), [] { M.reset(); });
    Q_UNUSED(registered);
    return M;
}

void schreibeZelle(int Col, const QVariant& Value)
{
    std::optional<Mappe>& M = mappe();
    if (!M)
        throw EExcelError(QStringLiteral("Es ist keine Excel-Mappe zum Schreiben angelegt."));
    if (Col < 0 || Col >= MaxSpalten || M->Zeile >= MaxZeilen)
        throw EExcelError(QStringLiteral("Die Zelle (Zeile %1, Spalte %2) liegt außerhalb des Tabellenblatts.")
                              .arg(M->Zeile + 1)
                              .arg(Col + 1));
    M->Zellen[{M->Zeile, Col}] = Value;
}

QString speicherFehler(const QString& FileName, const QString& Grund)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden: %2").arg(FileName, Grund);
}

void pruefe(lxw_error Fehler, const QString& FileName)
{
    if (Fehler == LXW_ERROR_CREATING_XLSX_FILE)
        throw EExcelError(speicherFehler(FileName, QStringLiteral("Die Datei kann nicht angelegt werden.")));
    if (Fehler != LXW_NO_ERROR)
        throw EExcelError(speicherFehler(
            FileName, QStringLiteral("Die Mappe kann nicht geschrieben werden (%1).").arg(QString::fromUtf8(lxw_strerror(Fehler)))));
}

void schreibeMappe(const Mappe& M, const QString& Ziel)
{
    lxw_workbook* Workbook = workbook_new(QFile::encodeName(Ziel).constData());
    if (!Workbook)
        throw EExcelError(speicherFehler(M.FileName, QStringLiteral("Die Mappe kann nicht angelegt werden.")));
    lxw_worksheet* Sheet = workbook_add_worksheet(Workbook, M.Blatt.toUtf8().constData());
    lxw_error Fehler = Sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (auto It = M.Zellen.begin(); Fehler == LXW_NO_ERROR && It != M.Zellen.end(); ++It) {
        const lxw_row_t Row = lxw_row_t(It->first.first);
        const lxw_col_t Col = lxw_col_t(It->first.second);
        const QVariant& V = It->second;
        switch (V.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            break;
        case QMetaType::Bool:
            Fehler = worksheet_write_boolean(Sheet, Row, Col, V.toBool(), nullptr);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            Fehler = worksheet_write_number(Sheet, Row, Col, V.toDouble(), nullptr);
            break;
        default: {
            const QString Text = VarToStrDefault(V);
            if (!Text.isEmpty())
                Fehler = worksheet_write_string(Sheet, Row, Col, Text.toUtf8().constData(), nullptr);
            break;
        }
        }
    }
    const lxw_error Schliessen = workbook_close(Workbook);
    pruefe(Fehler, M.FileName);
    pruefe(Schliessen, M.FileName);
}

} // namespace

void ExcelStart(const QString& FileName, const QString& SheetName)
{
    mappe().emplace();
    mappe()->FileName = FileName;
    if (!SheetName.isEmpty())
        mappe()->Blatt = SheetName;
}

void ExcelWriteLine(const QString& Text, int Format)
{
    QString Rest = Text;
    int Col = 0;
    while (!Rest.isEmpty()) {
        const QString Feld = NextToken(Rest, u';');
        ExcelWriteValue(Col++, Feld, Format);
    }
}

void ExcelWriteValue(int Col, const QVariant& Value, int /*Format*/)
{
    switch (Value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        schreibeZelle(Col, VarToStrDefault(Value));
        break;
    default:
        schreibeZelle(Col, Value);
        break;
    }
}

void ExcelNextRow()
{
    if (mappe())
        ++mappe()->Zeile;
}

void ExcelSaveAndRelease()
{
    std::optional<Mappe>& M = mappe();
    if (!M)
        throw EExcelError(QStringLiteral("Es ist keine Excel-Mappe zum Speichern angelegt."));
    const QFileInfo Ziel(M->FileName);
    // Written beside the target first, so a failed save keeps an existing
    // file; created by the writer itself to get the usual permissions.
    QString Temp;
    do
        Temp = Ziel.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                               .arg(Ziel.fileName())
                                               .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0')));
    while (QFileInfo::exists(Temp));
    try {
        schreibeMappe(*M, Temp);
    } catch (...) {
        QFile::remove(Temp);
        throw;
    }
    if (Ziel.exists())
        QFile::setPermissions(Temp, QFile::permissions(Ziel.absoluteFilePath()));
    std::error_code Fehler;
    std::filesystem::rename(QFile::encodeName(Temp).toStdString(),
                            QFile::encodeName(Ziel.absoluteFilePath()).toStdString(), Fehler);
    if (Fehler) {
        QFile::remove(Temp);
        throw EExcelError(speicherFehler(M->FileName, QStringLiteral("Die Datei kann nicht ersetzt werden.")));
    }
    M.reset();
}
