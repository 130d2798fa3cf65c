#pragma once

#include <QString>
#include <QWidget>

class QPdfDocument;
class QPdfView;

// A window of the program's own PDF viewer, the viewer of the page
// "Dokumente": files the program would hand to an outside reader are shown
// here when none is set or none can be started.
class TPdfFenster : public QWidget {
    Q_OBJECT
public:
    explicit TPdfFenster(QWidget* parent = nullptr);
    ~TPdfFenster() override;

    // Loads the file (again); false with a message when it is no readable PDF.
    bool Laden(const QString& datei);
    QString Datei() const { return m_datei; }
    QPdfView* Browser() const { return m_browser; }
    QPdfDocument* Dokument() const { return m_dokument; }

private:
    QPdfView* m_browser = nullptr;
    QPdfDocument* m_dokument = nullptr;
    QString m_datei;
};

// Shows the file in a viewer window owned by Eltern: the window already
// showing that file is loaded again and raised, else a new one opens.
// Null when the file cannot be shown (the message was given).
TPdfFenster* PdfFensterZeigen(const QString& datei, QWidget* eltern);
// The viewer windows open now.
QList<TPdfFenster*> PdfFenster();
