/*
 * Thin helpers over a dataset. The locate functions open the dataset, settle which fields the key
 * values belong to, and leave the search itself to the dataset's Locate or LocateNearest. The
 * cursor functions move the cursor and use Eof or Bof to report whether a record is current.
 */
#include "Allgemeines/DBErweiterungen.h"

#include "Allgemeines/ZDataset.h"

namespace {

// Opens the dataset; the given key fields, or its first fields, one per value.
QString schluesselFelder(TZAbstractRODataset& dataSet, const QString& keyFields, qsizetype count)
{
    // Opening comes first so that FieldCount and FieldName below are read from the active dataset.
    dataSet.SetActive(true);
    if (!keyFields.isEmpty())
        return keyFields;
    QStringList names;
    // Example: three key values on a dataset of five fields give the first three names joined as
    // "A;B;C". With fewer fields than values, only the existing ones are named.
    for (int i = 0; i < count && i < dataSet.FieldCount(); ++i)
        names << dataSet.FieldName(i);
    return names.join(QLatin1Char(';'));
}

} // namespace

bool LocateByValues(TZAbstractRODataset& dataSet, const QVariantList& keyValues)
{
    return LocateByFields(dataSet, QString(), keyValues);
}

bool LocateByFields(TZAbstractRODataset& dataSet, const QString& keyFields, const QVariantList& keyValues)
{
    const QString fields = schluesselFelder(dataSet, keyFields, keyValues.size());
    return dataSet.Locate(fields, keyValues, TLocateOptions{true, false});
}

bool FindNearestByValues(TZAbstractRODataset& dataSet, const QVariantList& keyValues)
{
    return FindNearestByFields(dataSet, QString(), keyValues);
}

bool FindNearestByFields(TZAbstractRODataset& dataSet, const QString& keyFields, const QVariantList& keyValues)
{
    const QString fields = schluesselFelder(dataSet, keyFields, keyValues.size());
    // The sort is changed only when it differs, so repeated searches on the same fields keep the
    // current order.
    if (dataSet.SortedFields() != fields)
        dataSet.SetSortedFields(fields);
    return dataSet.LocateNearest(fields, keyValues, TLocateOptions{true, false});
}

bool DataSetFirst(TZAbstractRODataset& dataSet)
{
    dataSet.First();
    return !dataSet.Eof();
}

bool DataSetLast(TZAbstractRODataset& dataSet)
{
    dataSet.Last();
    return !dataSet.Bof();
}

bool DataSetNext(TZAbstractRODataset& dataSet)
{
    dataSet.Next();
    return !dataSet.Eof();
}

bool DataSetPrior(TZAbstractRODataset& dataSet)
{
    dataSet.Prior();
    return !dataSet.Bof();
}
