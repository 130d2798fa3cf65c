#pragma once

#include "Allgemeines/MyGridModel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Helper routines for grids: key commands, row refresh, sort pictures and
// their ORDER BY text, row heights, grid text and the column layout text.

// Sort state of one column of a data-bound grid.
struct TSortColumn {
    QString FieldName; // empty: the column is not bound to a field
    TSortPicture SortPicture = TSortPicture::spNone;
};

// True for the keys GridKeyCommand handles: Ctrl+Del, Ins and Shift+Up/Down.
bool IsGridKeyCommand(int key, Qt::KeyboardModifiers shift);
// Ctrl+Del, Ins and Shift+Up/Down on a grid; returns the selection that the
// grid shows afterwards.
TGridSelection GridKeyCommand(TMyGridModel& grid, const TGridSelection& sel, int key,
                              Qt::KeyboardModifiers shift);
// Shift+Up / Shift+Down: the row above or below the current one (the current
// one itself when no row is selected) becomes current and the only selected row.
TGridSelection ShiftArrowSelection(const TMyGridModel& grid, const TGridSelection& sel, bool up);
// A drop target cell accepts when it is a data cell that is not read-only.
bool GridCellAcceptsDrop(const TMyGridModel& grid, int dataCol, int dataRow, bool& readOnly);

// The grid's views re-read and redraw all rows.
void RefreshRows(TMyGridModel& grid);

void ToggleSortPicture(QList<TSortColumn>& columns, int dataCol, bool multiColumn);
QString SortOrderClause(const QList<TSortColumn>& columns);

// Height a row needs for its word-wrapped texts in the given data columns
// (empty: all), at least the grid's DefaultRowHeight.
int CalcRowHeight(const TMyGridModel& grid, int dataRow, const QSet<int>& cols = {});

QString GridToText(const TMyGridModel& grid, const QString& colSep, const QString& rowSep);
void TextToGrid(TMyGridModel& grid, const QString& text, const QString& colSep, const QString& rowSep);
void GridToStrings(const TMyGridModel& grid, QStringList& lines, const QString& prefix, QChar sep);

// Column layout text: display position, width and heading of every data
// column, each field ended by sep ("¦" in the settings file).
void SaveColumnLayout(const TMyGridModel& grid, QString& layout, QChar sep);
// Flags: 1 positions, 2 widths, 4 headings.
void LoadColumnLayout(TMyGridModel& grid, const QString& layout, int flags, QChar sep);
