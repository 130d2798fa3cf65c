#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// What the master-data helpers need of the settings form and the program's
// surroundings. The settings form implements it; the default answers as an
// empty settings form would.
class TStammdatenEinstellungen {
public:
    virtual ~TStammdatenEinstellungen() = default;
    // Memo "Stammverzeichnisse", one folder per line.
    virtual QStringList Stammverzeichnisse() const { return {}; }
    virtual bool NeuesMaterialAnlegen() const { return false; }
    virtual bool AnschnittAnfangUndEnde() const { return false; }
    // Column 2 of the grid "Standardgroessen" from row 1 on, as typed.
    virtual QStringList Standardgroessen() const { return {}; }
    // Rows of the grid "Materialzuordnung": foreign name, own name.
    virtual QList<QPair<QString, QString>> Materialzuordnung() const { return {}; }
    virtual QString SonstigesText(const QString& key) const { Q_UNUSED(key); return {}; }
    // Value of the command-line option "/USER".
    virtual QString BenutzerOption() const { return {}; }
    // One line of the batch log.
    virtual void BatchLog(const QString& line) { Q_UNUSED(line); }
    // One line of the debug trace.
    virtual void Trace(const QString& line) { Q_UNUSED(line); }
};

TStammdatenEinstellungen& StammdatenEinstellungen();
void SetStammdatenEinstellungen(std::unique_ptr<TStammdatenEinstellungen> einstellungen);
