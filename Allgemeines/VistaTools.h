#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <QStringList>

// Task dialogs and file dialogs of the current desktop.

// Options of a file dialog, as the system's dialogs name them.
enum TOpenOption {
    ofOverwritePrompt = 0x1, ofNoChangeDir = 0x2, ofAllowMultiSelect = 0x4, ofExtensionDifferent = 0x8,
    ofPathMustExist = 0x10, ofFileMustExist = 0x20, ofCreatePrompt = 0x40, ofShowHelp = 0x80,
    ofNoTestFileCreate = 0x100
};

struct TFileDialog {
    QString FileName;
    QStringList Files;    // with ofAllowMultiSelect
    QString Filter;       // "Aufträge|*.KVH|Alle Dateien|*.*"
    int FilterIndex = 1;  // 1-based
    QString InitialDir;
    QString Title;
    QString DefaultExt;   // without the dot
    int Options = 0;
};

// The desktop always offers the newer dialogs here.
bool IsVistaOrLater();
// True when the user confirmed; FileName and FilterIndex then hold the choice.
bool ExecuteOpenDialog(TFileDialog& Dialog);
bool ExecuteSaveDialog(TFileDialog& Dialog);
// 1-based number of the pressed caption, 0 when the dialog was closed otherwise.
int TaskMessage(const QString& Msg, platform::MsgType DlgType, const QStringList& Captions, bool ClassicOnly = false);

// Every Old in S replaced by New.
QString ReplaceChar(QString S, QChar Old, QChar New);
// Cuts the first line (up to the first CR LF) off Text and returns it.
QString CutFirstLine(QString& Text);

namespace vistatools {
inline const QString TaskMessageName = QStringLiteral("TaskMessage");
inline const QString ClassicMessageName = QStringLiteral("TaskMessageClassic");
}
