#include "Allgemeines/DBErweiterungen.h"

#include "Allgemeines/ZDataset.h"

namespace {

QString ersteFelder(const TZAbstractRODataset& dataSet, qsizetype count)
{
    QStringList names;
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
    dataSet.SetActive(true);
    const QString fields = keyFields.isEmpty() ? ersteFelder(dataSet, keyValues.size()) : keyFields;
    return dataSet.Locate(fields, keyValues, TLocateOptions{true, false});
}

bool FindNearestByValues(TZAbstractRODataset& dataSet, const QVariantList& keyValues)
{
    return FindNearestByFields(dataSet, QString(), keyValues);
}

bool FindNearestByFields(TZAbstractRODataset& dataSet, const QString& keyFields, const QVariantList& keyValues)
{
    dataSet.SetActive(true);
    const QString fields = keyFields.isEmpty() ? ersteFelder(dataSet, keyValues.size()) : keyFields;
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
