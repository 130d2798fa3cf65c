#pragma once

#include "Allgemeines/ZDataset.h"

#include <QStringList>
#include <QVariant>

// Small query routines on one shared query. Every value is a bound
// parameter; texts match ignoring case. Database errors are thrown
// (EDatabaseError) to the caller.

TZConnection* LookupConnection();
void SetLookupConnection(TZConnection* connection);
// The shared query; it stays open on the result of the last routine.
TZQuery& LookupQuery();

// Modes of DBSelectValues and DBLookupKey.
inline constexpr int LookupGleich = 0;
inline constexpr int LookupEnthaelt = 1;
inline constexpr int LookupBeginntMit = 2;

// Values of one field matching Value (mode 0 equal, 1 containing, 2
// beginning with, other: all), ordered by the field, at most MaxCount when
// MaxCount > 0. Items (when given) receive the non-null values. True when
// there is a row.
bool DBSelectValues(const QString& Table, const QString& Field, const QString& Value, QStringList* Items,
                    int Mode, int MaxCount, const TSqlBedingung& Extra = {});
// Opens any statement on the shared query; true when it has a row.
bool DBOpenSql(const QString& Sql, const QVariantList& Params = {});
// Fields ("a;b") of the first record meeting Where, ordered by OrderBy
// ("a;b", each optionally followed by DESC). Values: null when there is
// none, one value for one field, a QVariantList for several.
void DBLookupWhere(const QString& Table, const QString& Fields, const TSqlBedingung& Where,
                   const QString& OrderBy, QVariant& Values);
// The record whose KeyField matches KeyValue (modes as above; mode 0 takes
// an integer as a number and anything else as text ignoring case).
// ResultFields "*" gives the key field's value.
void DBLookupKey(const QString& Table, const QString& KeyField, const QVariant& KeyValue,
                 const QString& ResultFields, int Mode, const TSqlBedingung& Extra, QVariant& Values);
