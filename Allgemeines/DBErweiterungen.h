#pragma once

#include <QString>
#include <QVariantList>

class TZAbstractRODataset;

// Finding and walking records of any dataset. Key values are matched
// against the dataset's first fields unless field names are given; texts
// ignoring case.
bool LocateByValues(TZAbstractRODataset& dataSet, const QVariantList& keyValues);
bool LocateByFields(TZAbstractRODataset& dataSet, const QString& keyFields, const QVariantList& keyValues);
// The first record whose key fields are each >= the values, after sorting
// the dataset by those fields.
bool FindNearestByValues(TZAbstractRODataset& dataSet, const QVariantList& keyValues);
bool FindNearestByFields(TZAbstractRODataset& dataSet, const QString& keyFields, const QVariantList& keyValues);

// Cursor moves that answer whether the cursor stands on a record.
bool DataSetFirst(TZAbstractRODataset& dataSet);
bool DataSetLast(TZAbstractRODataset& dataSet);
bool DataSetNext(TZAbstractRODataset& dataSet);
bool DataSetPrior(TZAbstractRODataset& dataSet);
