/*
 * Keeps a list of recently used files, oldest first and newest last, in the LastFiles section of
 * an ini file, and mirrors it into two lists of menu actions. Each change re-reads the file, edits
 * the list, writes it back and relabels the actions. The number of entries shown is bounded by
 * capacity(): the leading run of file entries in the menu, or else the drop-down size. Actions are
 * held through QPointer, so deleted ones read as null and are skipped.
 */
#include "Allgemeines/LastfileUnit.h"

#include "Allgemeines/Lib.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"

#include <QAction>

namespace {

const QString kSection = QStringLiteral("LastFiles");

QString key(int n)
{
    // Keys run Datei1, Datei2, … with no gaps; read stops at the first missing one.
    return QStringLiteral("Datei") + QString::number(n);
}

QList<QPointer<QAction>> guarded(const QList<QAction*>& items)
{
    QList<QPointer<QAction>> result;
    for (QAction* a : items)
        result.append(QPointer<QAction>(a));
    return result;
}

} // namespace

TLastFiles::TLastFiles(const QString& iniName, const QList<QAction*>& menuItems,
                       const QList<QAction*>& dropDownItems)
    : m_menuItems(guarded(menuItems)), m_dropDownItems(guarded(dropDownItems))
{
    m_iniName = iniName;
    // A bare name without any folder separator is placed through GetUserDataFolder. An empty name
    // turns reading and writing off, leaving the list in memory only.
    if (!m_iniName.isEmpty() && !m_iniName.contains(QLatin1Char('/')) && !m_iniName.contains(QLatin1Char('\\')))
        m_iniName = GetUserDataFolder(QString(), m_iniName);
    if (!m_iniName.isEmpty())
        read();
    updateMenus();
}

int TLastFiles::fileMenuRun() const
{
    // Counts menu actions up to the first null action, separator, or action titled "-"; only those
    // are file slots.
    int n = 0;
    for (const auto& item : m_menuItems) {
        if (!item || item->isSeparator() || item->text() == QLatin1String("-"))
            break;
        ++n;
    }
    return n;
}

int TLastFiles::capacity() const
{
    if (!m_menuItems.isEmpty())
        return fileMenuRun();
    return int(m_dropDownItems.size());
}

void TLastFiles::read()
{
    m_files.clear();
    const platform::IniFile ini(m_iniName);
    // Values are read until the first empty value, so a gap ends the list even if later keys
    // exist.
    for (int n = 1;; ++n) {
        const QString value = ini.readText(kSection, key(n));
        if (value.isEmpty())
            break;
        m_files.append(value);
    }
}

void TLastFiles::write() const
{
    platform::IniFile ini(m_iniName);
    for (int k = 0; k < m_files.size(); ++k)
        ini.writeText(kSection, key(k + 1), m_files[k]);
    // A failed write is reported to the user, and the list in memory keeps the change.
    if (!ini.updateFile())
        platform::ShowMessage(ini.errorString());
}

void TLastFiles::Add(const QString& fileName)
{
    const int cap = capacity();
    const QString name = ExtractFileNameNoExt(fileName);
    if (name.isEmpty())
        return;
    // The file is re-read before the change so that entries written by another instance are kept.
    if (!m_iniName.isEmpty())
        read();

    // Entries are matched by name without folder or extension, and the last match among the first
    // cap entries wins.
    int insertAt = -1;
    for (int i = 0; i < std::min(cap, int(m_files.size())); ++i) {
        if (ExtractFileNameNoExt(m_files[i]) == name)
            insertAt = i;
    }
    // With room left, a placeholder is appended and replaced; when full, the oldest entry at index
    // 0 is dropped. Example: cap 4 and [a,b,c,d], adding e gives [b,c,d,e]. With cap 0 and an
    // empty list nothing changes.
    if (insertAt < 0) {
        if (m_files.size() < cap) {
            m_files.append(QString());
            insertAt = int(m_files.size()) - 1;
        } else {
            insertAt = 0;
        }
    }
    if (insertAt >= 0 && insertAt < m_files.size()) {
        m_files.removeAt(insertAt);
        m_files.append(fileName);
    }
    if (!m_iniName.isEmpty())
        write();
    updateMenus();
}

QString TLastFiles::caption(int k, bool dropDownForm) const
{
    // Entries 1 to 9 are labelled with their digit.
    const QChar c = k <= 9 ? QChar(u'0' + k) : QChar(u'A' + k - 1);
    const QString& path = m_files[k - 1];
    QString name;
    if (ShowPath)
        name = ShowExtension ? path : path.left(path.size() - ExtractFileName(path).size()) + ExtractFileNameNoExt(path);
    else
        name = ShowExtension ? ExtractFileName(path) : ExtractFileNameNoExt(path);
    return QString(c) + (dropDownForm ? QStringLiteral(" ") : QStringLiteral(": ")) + name;
}

void TLastFiles::updateMenus()
{
    const int cap = capacity();
    const bool dropDownOnly = m_menuItems.isEmpty();
    // Without menu items the drop-down list is labelled directly, in its shorter "k name" form.
    // Slots past the file count are hidden, and those past capacity are not touched.
    const auto& primary = dropDownOnly ? m_dropDownItems : m_menuItems;
    for (int k = 1; k <= cap && k <= primary.size(); ++k) {
        QAction* item = primary[k - 1];
        if (!item)
            continue;
        const bool shown = k <= m_files.size();
        item->setVisible(shown);
        if (shown)
            item->setText(caption(k, dropDownOnly));
    }
    if (dropDownOnly)
        return;
    // The drop-down copies each menu action's visibility and text, so both lists show the same
    // entries.
    for (int k = 1; k <= cap && k <= m_dropDownItems.size(); ++k) {
        QAction* target = m_dropDownItems[k - 1];
        QAction* source = m_menuItems[k - 1];
        if (!target || !source)
            continue;
        target->setVisible(source->isVisible());
        target->setText(source->text());
    }
}

QString TLastFiles::GetByMenuItem(const QAction* item) const
{
    if (!item)
        return {};
    const int cap = capacity();
    // A hit in either list maps its slot to the file at the same index. Slots past capacity or
    // past the list give an empty string.
    for (const auto* list : {&m_menuItems, &m_dropDownItems}) {
        for (int k = 0; k < cap && k < list->size(); ++k) {
            if ((*list)[k] == item)
                return k < m_files.size() ? m_files[k] : QString();
        }
    }
    return {};
}

QString TLastFiles::GetLast(bool fullPath) const
{
    if (m_files.isEmpty())
        return {};
    // The newest entry is last, because Add always appends.
    return fullPath ? m_files.last() : ExtractFileName(m_files.last());
}
