/*
 * Collects the cells of one workbook in memory and writes them out with libxlsxwriter only when it
 * is saved. ExcelStart creates the single pending Mappe, ExcelWriteValue and ExcelWriteLine put
 * values into its current row, and ExcelNextRow moves to the next row. ExcelSaveAndRelease writes
 * all cells into an in-memory file, reads the bytes back, saves them atomically and then discards
 * the workbook. Writing or saving without ExcelStart throws EExcelError, and a second ExcelStart
 * drops any unsaved cells.
 */
#include "Allgemeines/ExcelSpeichern.h"

#include "Allgemeines/Lib.h"
#include "platform/GermanFormat.h"
#include "platform/GlobalState.h"
#include "platform/SaveFile.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The row and column counts of an Office Open XML sheet; schreibeZelle rejects cells beyond them
// before they reach the writer.
constexpr int MaxZeilen = 1048576;
constexpr int MaxSpalten = 16384;

struct Mappe {
    QString Blatt = QStringLiteral("Tabelle1");
    QString FileName;
    int Zeile = 0;
    // The map is ordered by row and then column, so schreibeMappe writes cells in row order;
    // writing the same cell twice keeps the last value.
    std::map<std::pair<int, int>, QVariant> Zellen; // (row, column) -> value
};

// The one workbook being written.
std::optional<Mappe>& mappe()
{
    static std::optional<Mappe> M;
    // Hands the global-state registry a callback that empties the pending workbook; the static
    // makes this registration happen once, on the first call.
    static const bool registered = platform::registerGlobalState(QStringLiteral("ExcelMappe"), [] { M.reset(); });
    Q_UNUSED(registered);
    return M;
}

void schreibeZelle(int Col, const QVariant& Value)
{
    std::optional<Mappe>& M = mappe();
    if (!M)
        throw EExcelError(QStringLiteral("Es ist keine Excel-Mappe zum Schreiben angelegt."));
    // ExcelNextRow raises Zeile without limit, so the row is checked here, at write time; after
    // 1048576 calls to ExcelNextRow, every write throws.
    if (Col < 0 || Col >= MaxSpalten || M->Zeile >= MaxZeilen)
        throw EExcelError(QStringLiteral("Die Zelle (Zeile %1, Spalte %2) liegt außerhalb des Tabellenblatts.")
                              .arg(M->Zeile + 1)
                              .arg(Col + 1));
    // Row and column stay 0-based here; only the message above adds 1.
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

// Ziel is where the bytes go, while M.FileName is used only in error messages.
void schreibeMappe(const Mappe& M, const QString& Ziel)
{
    lxw_workbook* Workbook = workbook_new(QFile::encodeName(Ziel).constData());
    if (!Workbook)
        throw EExcelError(speicherFehler(M.FileName, QStringLiteral("Die Mappe kann nicht angelegt werden.")));
    lxw_worksheet* Sheet = workbook_add_worksheet(Workbook, M.Blatt.toUtf8().constData());
    // A missing sheet becomes an error, so the loop is skipped but the workbook is still closed
    // below.
    lxw_error Fehler = Sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The loop stops at the first failed write and skips the remaining cells.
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
    // workbook_close runs before either error is checked, so the workbook is freed on every path.
    // If both fail, the write error is the one thrown.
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
        // Each field goes in as text into the next column, starting at 0; the loop ends once Rest
        // is empty.
        ExcelWriteValue(Col++, Feld, Format);
    }
}

void ExcelWriteValue(int Col, const QVariant& Value, int /*Format*/)
{
    switch (Value.metaType().id()) {
    // Dates and times are stored as their text, not as spreadsheet date values.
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
    // Without a started workbook, this silently does nothing, unlike writing or saving.
    if (mappe())
        ++mappe()->Zeile;
}

void ExcelSaveAndRelease()
{
    std::optional<Mappe>& M = mappe();
    if (!M)
        throw EExcelError(QStringLiteral("Es ist keine Excel-Mappe zum Speichern angelegt."));
    // The writer takes only a file name: it gets a file of the process's
    // own memory, so that a killed export leaves nothing on disk. The bytes
    // are then saved as every file is, beside the target and renamed over it.
    const int Speicher = ::memfd_create("quorva-mappe", MFD_CLOEXEC);
    if (Speicher < 0)
        throw EExcelError(speicherFehler(M->FileName, platform::systemGrund(errno) + u'.'));
    QFile Inhalt;
    // With AutoCloseHandle, Inhalt owns the descriptor and closes it when destroyed, including
    // when schreibeMappe throws. It has to be closed by hand only when this open fails.
    if (!Inhalt.open(Speicher, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(Speicher);
        throw EExcelError(speicherFehler(M->FileName, QStringLiteral("Die Mappe kann nicht angelegt werden.")));
    }
    // The /proc/self/fd path lets the writer open the memory file by name; Inhalt keeps it open,
    // so the written bytes are still there to read.
    schreibeMappe(*M, QStringLiteral("/proc/self/fd/%1").arg(Speicher));
    const QByteArray Bytes = Inhalt.seek(0) ? Inhalt.readAll() : QByteArray();
    // An empty result counts as a failed write.
    if (Inhalt.error() != QFileDevice::NoError || Bytes.isEmpty())
        throw EExcelError(speicherFehler(M->FileName, QStringLiteral("Die Mappe kann nicht geschrieben werden.")));
    QString Grund;
    if (!platform::saveFileAtomically(M->FileName, Bytes, &Grund))
        throw EExcelError(speicherFehler(M->FileName, Grund + u'.'));
    // The workbook is dropped only after a successful save; every throw above leaves it in place,
    // so the save can be tried again.
    M.reset();
}
