#pragma once

#include "Allgemeines/ZDataset.h"

#include <memory>

// The dataset an editor form is opened with.
struct TDataSource {
    TZTable* DataSet = nullptr;
};

// Owns the connection to the master database and its four live tables.
class TDataModule1 {
public:
    TDataModule1();
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    TZConnection Connection;
    TZTable Adressen;   // table Adressen, sorted by Suchwort
    TZTable Material;   // table KVHBSH, sorted by KVHSUCHBEGRIFF
    TZTable Reste;      // table Rest, sorted and keyed by ID
    TZTable Laengen;    // table Laengen, sorted by KVHSUCHBEGRIFF;Laenge
    TDataSource DSAdressen{&Adressen};
    TDataSource DSMaterial{&Material};
    TDataSource DSReste{&Reste};

    void DataModuleCreate();
    void MaterialBeforePost(TZAbstractRODataset& DataSet);
    void LaengenBeforePost(TZAbstractRODataset& DataSet);
    void ResteBeforePost(TZAbstractRODataset& DataSet);
    void AdressenBeforePost(TZAbstractRODataset& DataSet);
    void MaterialBeforeEdit(TZAbstractRODataset& DataSet);
    void MaterialAfterEdit(TZAbstractRODataset& DataSet);
    void MaterialUpdateRecord(TZAbstractRODataset& DataSet);
    // A renamed material takes its stock lengths and remnants along, in the
    // rename's transaction: tables Laengen and Rest name a material by its
    // search term. A
    // stored or renamed material whose search term another one has in
    // another case is refused (the write is undone).
    void MaterialAfterUpdateRecord(TZAbstractRODataset& DataSet);
    void MaterialApplyUpdateError(TZAbstractRODataset& DataSet, const EDatabaseError& E);
};

// The program's one instance, created on first use.
TDataModule1& DataModule1();
// Drops the instance (end of program, tests).
void DataModule1Freigeben();
