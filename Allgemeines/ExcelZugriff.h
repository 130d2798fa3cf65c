#pragma once

#include "Allgemeines/Lib.h"

#include <QString>
#include <QVariant>

#include <memory>

class TExcelMappe;
struct TExcelBlatt;

// Read cursor over one sheet of a workbook file. Rows and columns are
// 1-based; row 1 is the sheet's first row. ".XLS" files go to the BIFF
// reader, every other extension to the Office Open XML reader.
class TExcel {
public:
    TExcel();
    ~TExcel();
    TExcel(const TExcel&) = delete;
    TExcel& operator=(const TExcel&) = delete;

    // False when the file is no readable workbook; no message is shown.
    bool Open(const QString& FileName);
    void Close();
    void CloseSheet();
    void GetSheetNames(StringArray& Names) const;
    bool SelectSheet(const QString& Name);
    bool SelectSheetByIndex(int Index);

    bool First();
    bool Next();
    bool Eof() const;
    bool RowEmpty() const;

    // Null without a selected sheet or outside the sheet.
    QVariant CellValue(int Col) const;
    QString CellText(int Col) const;
    // The figure of a cell: a number cell as it stands, a text cell read as
    // every number field reads it ("4.5" and "4,5" are 4,5, "1.234,50" is
    // 1234,5); false for a text that is no figure ("12,5 m", "1.2.3"). An
    // empty cell is 0.
    bool CellNumber(int Col, double& Value) const;
    // CellNumber, 0 for a text that is no figure.
    double CellFloat(int Col) const;
    int CellInt(int Col) const;

    int CurrentRow() const { return m_row; }
    bool WorkbookOpen() const { return m_mappe != nullptr; }
    bool SheetSelected() const { return m_blatt != nullptr; }
    const QString& FileName() const { return m_fileName; }

private:
    bool waehleBlatt(const TExcelBlatt* Blatt);

    std::unique_ptr<TExcelMappe> m_mappe;
    const TExcelBlatt* m_blatt = nullptr;
    StringArray m_sheetNames;
    QString m_fileName;
    int m_row = 1;
};
