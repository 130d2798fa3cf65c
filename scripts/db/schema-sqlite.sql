-- Master database: the four tables of the program, field order as the
-- program addresses them (identifying fields first). Money is exact decimal.
CREATE TABLE "KVHBSH" (
  "KVHSUCHBEGRIFF" TEXT NOT NULL PRIMARY KEY,
  "Gruppe" TEXT,
  "KVHMaterial" TEXT,
  "KVHQualitaet" TEXT,
  "KVHBreite" REAL,
  "KVHHoehe" REAL,
  "Volmen" REAL,
  "Anschnitt1" REAL,
  "Anschnitt2" REAL,
  "Schnittstaerke" REAL,
  "UebermassL" REAL,
  "Preis" NUMERIC(15,4),
  "spezifisches Gewicht" REAL,
  "Schnittkosten gerade" NUMERIC(15,4),
  "SchnittkostenZeit gerade" REAL,
  "Sonstiges1" TEXT,
  "Lieferant" TEXT
);

CREATE TABLE "Laengen" (
  "KVHSUCHBEGRIFF" TEXT NOT NULL,
  "Laenge" REAL NOT NULL,
  "Bestand" INTEGER DEFAULT 0,
  "Optimieren" TEXT DEFAULT 'J',
  "ArtikelNummer" TEXT,
  "BestellNummer" TEXT,
  "Lagerort" TEXT,
  PRIMARY KEY ("KVHSUCHBEGRIFF", "Laenge")
);

CREATE TABLE "Rest" (
  "ID" INTEGER NOT NULL PRIMARY KEY,
  "Restmaterial" TEXT,
  "Laenge" REAL,
  "Bestand" INTEGER DEFAULT 0,
  "Gesperrt" TEXT DEFAULT 'N',
  "Lagerort" TEXT,
  "Usprung" TEXT,
  "ArtikelNummer" TEXT
);

CREATE TABLE "Adressen" (
  "Suchwort" TEXT NOT NULL PRIMARY KEY,
  "Name" TEXT,
  "Name2, Vorname" TEXT,
  "Strasse" TEXT,
  "PLZ_Ort" TEXT,
  "Excel Import" TEXT
);

-- Texts are matched ignoring case through the function quorva_fold that
-- the program registers on its connection; the schema holds no index on it,
-- so that the database stays writable for tools without that function.
