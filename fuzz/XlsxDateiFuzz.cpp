// ".XLSX" workbooks as they come, read and walked row by row.
#include "Allgemeines/ExcelZugriff.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TExcel excel;
    if (!excel.Open(fuzz::tempFile(fuzz::bytes(data, size), QStringLiteral(".xlsx"))))
        return 0;
    StringArray names;
    excel.GetSheetNames(names);
    for (int i = 0; i < names.size(); ++i) {
        excel.SelectSheetByIndex(i);
        for (bool more = excel.First(); more; more = excel.Next())
            if (!excel.RowEmpty())
                excel.CellFloat(1);
    }
    return 0;
}
