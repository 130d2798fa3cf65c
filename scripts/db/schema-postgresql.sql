-- Master database: the four tables of the program, field order as the
-- program addresses them (identifying fields first). Money is exact decimal.
CREATE TABLE "KVHBSH" (
  "KVHSUCHBEGRIFF" TEXT NOT NULL PRIMARY KEY,
  "Gruppe" TEXT,
  "KVHMaterial" TEXT,
  "KVHQualitaet" TEXT,
  "KVHBreite" DOUBLE PRECISION,
  "KVHHoehe" DOUBLE PRECISION,
  "Volmen" DOUBLE PRECISION,
  "Anschnitt1" DOUBLE PRECISION,
  "Anschnitt2" DOUBLE PRECISION,
  "Schnittstaerke" DOUBLE PRECISION,
  "UebermassL" DOUBLE PRECISION,
  "Preis" NUMERIC(15,4),
  "spezifisches Gewicht" DOUBLE PRECISION,
  "Schnittkosten gerade" NUMERIC(15,4),
  "SchnittkostenZeit gerade" DOUBLE PRECISION,
  "Sonstiges1" TEXT,
  "Lieferant" TEXT
);

CREATE TABLE "Laengen" (
  "KVHSUCHBEGRIFF" TEXT NOT NULL,
  "Laenge" DOUBLE PRECISION NOT NULL,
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
  "Laenge" DOUBLE PRECISION,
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

-- Texts are matched ignoring case through this folding expression; the
-- program writes it exactly so, which lets these indexes serve the lookups.
CREATE INDEX "KVHBSH_Suche" ON "KVHBSH" (lower(translate("KVHSUCHBEGRIFF", 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ') COLLATE "C"), "KVHSUCHBEGRIFF");
CREATE INDEX "Laengen_Suche" ON "Laengen" (lower(translate("KVHSUCHBEGRIFF", 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ') COLLATE "C"));
CREATE INDEX "Rest_Material" ON "Rest" (lower(translate("Restmaterial", 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ') COLLATE "C"));
CREATE INDEX "Rest_Usprung" ON "Rest" (lower(translate("Usprung", 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ') COLLATE "C"));
CREATE INDEX "Adressen_Suche" ON "Adressen" (lower(translate("Suchwort", 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ') COLLATE "C"), "Suchwort");
