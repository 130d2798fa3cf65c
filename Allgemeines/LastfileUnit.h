#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QAction>

// The most recently used files, kept in section "LastFiles" of an INI file
// and shown in a run of File-menu items and optionally in a drop-down menu.
// A menu is given as its items from the first recent-file item on; the
// File-menu run ends before the first separator.
class TLastFiles {
public:
    TLastFiles(const QString& iniName, const QList<QAction*>& menuItems,
               const QList<QAction*>& dropDownItems = {});

    void Add(const QString& fileName);
    QString GetByMenuItem(const QAction* item) const;
    QString GetLast(bool fullPath) const;

    int capacity() const;
    const QStringList& files() const { return m_files; }
    const QString& iniName() const { return m_iniName; }

    bool ShowExtension = false;
    bool ShowPath = false;

private:
    void read();
    void write() const;
    void updateMenus();
    int fileMenuRun() const;
    QString caption(int k, bool dropDownForm) const;

    QStringList m_files; // oldest first
    QString m_iniName;
    QList<QPointer<QAction>> m_menuItems;
    QList<QPointer<QAction>> m_dropDownItems;
};
