#pragma once

#include "Allgemeines/ZDataset.h"

#include <QString>

#include <array>
#include <memory>

// The six linked lists of the material picker: group, material, quality,
// width, height and search term of the table KVHBSH. Each list holds the
// distinct values that belong to the current row of the list to its left;
// moving a list reads the lists to its right again (each on its first row).
class TMaterialAuswahl {
public:
    static constexpr int Stufen = 6;
    enum Stufe { Gruppe = 0, Material, Qualitaet, Breite, Hoehe, Suchbegriff };

    explicit TMaterialAuswahl(TZConnection& connection);

    // Closes the six queries and opens them again from the left.
    void Oeffnen();
    bool Offen() const { return m_listen[0].Active(); }

    // Rows of a list, the text a row shows (the list's own column) and the
    // current row (0-based; -1 when the list is empty).
    int Anzahl(int stufe) const;
    QString Text(int stufe, int zeile) const;
    int Zeile(int stufe) const;
    // Makes a row current and reads the lists to the right again.
    void Waehlen(int stufe, int zeile);
    // The search term of the current row of the last list.
    QString AktuellerSuchbegriff() const;

    // Moves the six lists to the rows of that search term. A term that is
    // not in KVHBSH moves nothing; a group, material or quality that its
    // list does not hold is reported ("Gruppe ... Nicht gefunden") and the
    // lists go on as far as they can.
    void SuchbegriffPositionieren(const QString& suchbegriff);

    // Column names of the lists, in order.
    static const std::array<const char*, Stufen>& Felder();

private:
    void lesen(int stufe);
    void rechtsLesen(int stufe);
    bool positionieren(int stufe, const QVariantList& werte);

    TZConnection& m_connection;
    std::array<TZQuery, Stufen> m_listen;
};
