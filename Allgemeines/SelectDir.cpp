/*
 * Asks the platform interaction service for a folder, starting at Folder and kept below Root, and
 * writes the answer back only when OK came with a non-empty path.
 */
#include "Allgemeines/SelectDir.h"

#include "platform/Interaction.h"

#include <QDir>

bool SelectFolder(QString& Folder, const QString& Root)
{
    if (Folder.isEmpty())
        Folder = QDir::currentPath();
    platform::DialogRequest r;
    r.kind = platform::DialogKind::Folder;
    r.caption = QStringLiteral("Verzeichnis auswählen");
    r.folder = Folder;
    r.root = Root;
    const platform::DialogResult answer = platform::interaction().ask(r);
    if (answer.button != platform::mrOk || answer.value.isEmpty())
        return false;
    Folder = answer.value;
    return true;
}
