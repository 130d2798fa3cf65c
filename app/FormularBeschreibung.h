#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// The record forms of the master-data editor: "Form_<table>.DDF" files in
// the text form format ("object Name: TClass", "Property = value" lines,
// "end") or the binary form format ("TPF0"). Only the control kinds and properties the editor shows are
// kept; anything else is skipped with a trace line.

struct TFormularElement {
    QString Klasse;   // TLabel, TEdit, TComboBox, TCheckBox, TRadioButton, TMemo,
                      // TShape, TGroupBox, TPanel, TButton, TBitBtn, TMyGrid; the root's own class
    QString Name;
    QRect Rahmen;     // Left, Top, Width, Height
    QString Caption;
    QString Text;
    QStringList Items;   // Items.Strings, Lines.Strings
    bool Checked = false;
    QList<TFormularElement> Kinder;
};

struct TFormularErgebnis {
    bool Ok = false;
    QString Fehler;           // German, with the line where the text went wrong
    TFormularElement Formular;
    QStringList Uebersprungen; // trace lines of skipped classes and properties
};

// Largest form file that is read.
inline constexpr qint64 FormularMaxGroesse = 512 * 1024;

// Reads the form description from its text or binary form.
TFormularErgebnis FormularLesen(const QByteArray& text);
// Reads a form file; a missing, oversized or broken file is an error.
TFormularErgebnis FormularDateiLesen(const QString& datei);

// The name a field binds to besides "Edit" + position: its display name
// with every character removed that is not A-Z, a-z, 0-9 or "_".
QString FeldSteuerName(const QString& feldName);
