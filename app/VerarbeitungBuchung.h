#pragma once

#include "app/Optimierungstypen.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// Stock posting of the current order: the plans of
// Globals().OptimierungsErgebnisse take their bars out of the tables
// Laengen and Rest, and every usable remnant becomes a Rest record. A
// posting (and a reversal) of an order is one transaction: all or nothing.
// Each stock change rereads the stored stock under a row lock, so postings
// of two workstations never overwrite each other.

// Every change of the order document's posted flag goes to its
// OnBestandGebucht (the main window's check box "BestandGebucht").

class TAuftragDokument;

// Posts the order's stock and saves the order; true when posted. A posting
// that does not happen changes nothing. A posting that the server gave up
// for another workstation's (a deadlock) is run again a few times before
// it is reported.
bool BestandVerbuchen();
// Reverses the posting and saves the order; true when reversed.
// vorDemSpeichern runs once the stock is back, before the order is saved.
bool BestandZurueckbuchen(const std::function<void()>& vorDemSpeichern = {});
// A posted order under "Ohne Lagerbestand" cannot be reversed: says why
// and what to do, and answers true.
bool GebuchtOhneLagerbestandMelden(const TAuftragDokument& auftrag);

// Takes Anzahl bars of a stock length (Laenge in mm); a negative Anzahl
// puts bars back.
void MaterialVerbuchen(const QString& Material, int Anzahl, double Laenge);
// Writes a length's stock (Laenge in mm); negative stock is written as 0.
void LaengenBestandSetzen(const QString& Material, double NeuerBestand, double Laenge);
// Takes Anzahl bars from the remnant Daten.RestID and reads its article number.
void RestVerbuchen(TMaterialDaten& Daten, int Anzahl);
// Creates a remnant record (lengths in mm) and returns its ID.
int RestAnlegen(int Anzahl, const QString& Material, const QString& ArtikelNummer, double Stangenlaenge,
                double Laenge, const QString& Ursprungsdatei);
// The next free remnant ID.
int NeueRestID();
// Inside a running transaction: inserts a Rest record with the next free
// ID (Felder: field names, "ID" first; Werte in the same order) and
// returns the ID. An ID that another workstation takes meanwhile is
// replaced by the next one.
int RestMitNeuerIDEinfuegen(const QStringList& Felder, QVariantList Werte);
// Article number of a stock length (Stangenlaenge in mm), or "".
QString RestArtikelNummer(const QString& Material, double Stangenlaenge);
// Deletes the remnants that the posting of the current order created: the
// records of the remnant IDs in its plans, while they still hold the
// order's file name, material and length.
void RestLoeschen();
