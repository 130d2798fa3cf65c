#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

// Writes rows of values into one new workbook at a time and saves it.
// Rows and columns of the calls are 0-based; "A1" is row 0, column 0.

// Writing without a started workbook, a cell outside the sheet and a
// failed save; what() is the German message in UTF-8.
class EExcelError : public std::runtime_error {
public:
    explicit EExcelError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
};

// Starts a new empty workbook that ExcelSaveAndRelease saves as FileName;
// its one sheet is "Tabelle1" unless named.
void ExcelStart(const QString& FileName, const QString& SheetName = QString());
// The ";"-separated fields of Text as texts into columns 1, 2, ... of the
// current row; a trailing ";" adds no column. Format is not used (-1).
void ExcelWriteLine(const QString& Text, int Format = -1);
// Value into column Col + 1 of the current row: a date as its German text,
// a text as text, numbers and Booleans as they are.
void ExcelWriteValue(int Col, const QVariant& Value, int Format = -1);
void ExcelNextRow();
// Saves the workbook (Office Open XML content, whatever the extension) in
// place of an existing file and ends it, as every file is saved
// (platform::saveFileAtomically); throws EExcelError on failure, leaving an
// existing file untouched.
void ExcelSaveAndRelease();
