/*
 * Maps the program's file and task dialogs onto requests to the platform interaction service. Both
 * file dialogs go through executeFileDialog. It appends the default extension to each chosen name
 * and, when saving, asks again about overwriting the extended name before accepting it. Results
 * reach the caller's TFileDialog only on success.
 */
#include "Allgemeines/VistaTools.h"

#include "platform/Paths.h"

#include <QFileInfo>

using namespace platform;

namespace {

bool executeFileDialog(TFileDialog& d, DialogKind kind)
{
    DialogRequest r;
    // Multi-selection turns an open request into one for several files; a save request keeps its
    // kind.
    r.kind = kind == DialogKind::OpenFile && (d.Options & ofAllowMultiSelect) ? DialogKind::OpenFiles : kind;
    r.caption = d.Title;
    r.folder = d.InitialDir;
    r.value = d.FileName;
    r.filter = d.Filter;
    r.filterIndex = d.FilterIndex;
    r.buttons = {mrOk, mrCancel};
    for (;;) {
        const DialogResult a = interaction().ask(r);
        if (a.button != mrOk)
            return false;
        // A single answer may arrive in value rather than values; both cases are taken as a list.
        QStringList files = a.values.isEmpty() && !a.value.isEmpty() ? QStringList{a.value} : a.values;
        if (files.isEmpty())
            return false;
        bool extended = false;
        if (!d.DefaultExt.isEmpty()) {
            for (QString& f : files)
                if (!platform::hasExtension(f, QLatin1Char('.') + d.DefaultExt)) {
                    f += QLatin1Char('.') + d.DefaultExt;
                    extended = true;
                }
        }
        // The dialog checked the name without the extension; the file
        // that will really be written must be asked for too.
        if (kind == DialogKind::SaveFile && extended && (d.Options & ofOverwritePrompt)
            && QFileInfo::exists(files.front())
            && MessageDlg(QStringLiteral("%1 ist bereits vorhanden.\nM\u00F6chten Sie die Datei ersetzen?")
                              .arg(QFileInfo(files.front()).fileName()),
                          MsgType::Warning, {mrYes, mrNo}, mrNo)
                   != mrYes) {
            // No opens the dialog again on the extended name and the filter last chosen.
            r.value = files.front();
            r.filterIndex = a.filterIndex;
            continue;
        }
        d.Files = files;
        d.FileName = files.front();
        d.FilterIndex = a.filterIndex;
        return true;
    }
}

} // namespace

bool IsVistaOrLater()
{
    return true;
}

bool ExecuteOpenDialog(TFileDialog& Dialog)
{
    return executeFileDialog(Dialog, DialogKind::OpenFile);
}

bool ExecuteSaveDialog(TFileDialog& Dialog)
{
    return executeFileDialog(Dialog, DialogKind::SaveFile);
}

int TaskMessage(const QString& Msg, MsgType DlgType, const QStringList& Captions, bool ClassicOnly)
{
    DialogRequest r;
    r.kind = DialogKind::Other;
    const bool classic = ClassicOnly || !IsVistaOrLater();
    r.name = classic ? vistatools::ClassicMessageName : vistatools::TaskMessageName;
    r.text = Msg;
    r.msgType = DlgType;
    // The classic form has at most eight buttons.
    r.items = classic ? Captions.mid(0, 8) : Captions;
    const DialogResult a = interaction().ask(r);
    // The dialog's 0-based index becomes 1-based; an index outside the offered captions, or none
    // at all, gives 0.
    return a.index >= 0 && a.index < r.items.size() ? a.index + 1 : 0;
}

QString ReplaceChar(QString S, QChar Old, QChar New)
{
    S.replace(Old, New);
    return S;
}

QString CutFirstLine(QString& Text)
{
    const int at = int(Text.indexOf(QLatin1String("\r\n")));
    if (at < 0) {
        QString line = Text;
        Text.clear();
        return line;
    }
    const QString line = Text.left(at);
    // Removes the CR LF as well: from "a\r\nb" it returns "a" and leaves "b". Without a CR LF the
    // whole text is returned and Text is emptied.
    Text.remove(0, at + 2);
    return line;
}
