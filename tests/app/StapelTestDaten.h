#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Files of the batch-mode tests.
namespace stapeltest {

// An order file written by the order document itself, in the home folder
// (Globals().HomeVerzeichnis): rows of quantity, length, material; without
// a maximum material length, so that bars come from the supplier lengths.
// False when it could not be saved.
bool AuftragSchreiben(const QString& home, const QString& name, const QList<QStringList>& zeilen,
                      const QString& kunde = QString());
// The supplier workbook of a run (sheet "Materialdaten"): KVH 6/12 with a
// trim of 1 cm, a kerf of 4 mm and bars of 5 and 6 m without counts.
void LieferungSchreiben(const QString& datei);

// A run's log as lines without their date prefix; every line must have one.
QStringList LogZeilen(const QString& datei);
// The first lines of a run's log: its header.
QStringList LogKopf();
// The lines the commands write themselves: a run's log without its header,
// the progress lines of the commands ("<line> ...", "<line> ... [OK]") and
// the closing lines of the run.
QStringList EigeneLogZeilen(const QStringList& log);

} // namespace stapeltest
