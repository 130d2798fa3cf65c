#pragma once

#include <QList>

class TZTable;

// Set while a check reads the stored record and asks the user; a check
// that starts meanwhile does nothing.
bool& OptimisticLockBusy();

// Before an edited record is posted: reads the stored record again by the
// key values the record had when the edit began (field positions, 0-based)
// and compares it with the values read then. When another user changed or
// deleted it, the user decides. True: post the user's values. False: the
// change was dropped (the table holds the stored values, or was refreshed
// when the record is gone) and nothing should be posted.
bool CheckRecordUnchanged(TZTable& Table, const QList<int>& KeyFields);

// The questions of a conflict, for writers that detect it themselves.
// True when the user keeps his change ("Meine Änderung speichern").
bool MeineAenderungSpeichern();
// Says that another user deleted the record ("Meine Änderung verwerfen").
void DatensatzGeloeschtMelden();
