#pragma once

#include <QWidget>

class QPdfDocument;
class QPdfView;
class QTabBar;

// The page "Dokumente" of the main window: a tab per document; choosing
// one writes that document as a preview and shows it below the tabs.
class TDokumentAnsicht : public QWidget {
    Q_OBJECT
public:
    explicit TDokumentAnsicht(QWidget* parent = nullptr);
    ~TDokumentAnsicht() override;

    QTabBar* DocumentControl() const { return m_tabs; }
    QPdfView* Browser() const { return m_browser; }
    QPdfDocument* Dokument() const { return m_dokument; }

    // Produces and shows the document of the selected tab.
    void DokumentAnzeigen();

private:
    QTabBar* m_tabs = nullptr;
    QPdfView* m_browser = nullptr;
    QPdfDocument* m_dokument = nullptr;
};
