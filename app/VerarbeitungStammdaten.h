#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

// One bar length of a material.
struct TGroessentabellenEintrag {
    double Laenge = 0;          // mm
    int Bestand = 0;
    bool Optimieren = false;
    QString ArtikelNummer;
    QString Lagerort;

    bool operator==(const TGroessentabellenEintrag&) const = default;
};
using TGroessentabelle = std::vector<TGroessentabellenEintrag>;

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

// Connects the database named by Globals().Datenbank and opens Adressen,
// KVHBSH and Rest. A failure is shown and gives false.
bool StammdatenOeffnen();
// Stock lengths of a material (Laenge in mm), lengths <= 0 left out.
void GroessentabelleLesen(const QString& Material, TGroessentabelle& Tabelle);
// Creates a missing material with the default sizes; true when created.
bool MaterialAnlegen(const QString& Name);
// Replaces a foreign material name by its mapped own name.
void MaterialZuordnen(QString& Name);
QString PfadAufloesen(const QString& Pfad);
QString BenutzerName();
QString ImportDateiPfad(const QString& Ordner, const QString& Datei);
// Shows an error, or writes "FEHLER: " + Text to the batch log.
void FehlerMelden(const QString& Text);
// "R007" for 7; empty for 0 and less.
QString RestIDText(int ID);
// At most 30 search terms of materials beginning with Text.
void MaterialListeFuellen(QObject* Sender, QStringList& Items, const QString& Text);
// Sorts Globals().OptimierungsErgebnisse by the setting "SchnittplanSortieren".
void ErgebnisSortieren();
