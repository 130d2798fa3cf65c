/*
 * Runs the import dialog. ImportDialogAusfuehren loads path, type, quantity and target choice from
 * TImportData, shows the form through Zeigen or exec(), and on OK writes them back and stores the
 * sheet filter. m_datei holds the full path that counts. anzeigen shows only its file name and
 * remembers its folder in m_ordner. getippt rebuilds m_datei from every keystroke, so a typed name
 * resolves against that folder. DateiWaehlen replaces path and type from the open-file dialog and
 * then refreshes the view through anzeigen.
 */
#include "app/ui/ImportDialogUnit.h"

#include "ui_ImportDialogUnit.h"

#include "Allgemeines/Lib.h"
#include "app/Einstellungen.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QPushButton>
#include <QStyle>
#include <QToolButton>

void TMaterialComboBox::showPopup()
{
    // When OnDropDown is set the list never opens and the callback runs instead, so the arrow
    // works as the button of a picker; without it the ordinary list pops up.
    if (OnDropDown)
        OnDropDown();
    else
        QComboBox::showPopup();
}

namespace {

// The folder part of a path, with its separator.
QString ordnerVon(const QString& pfad)
{
    // Drops as many characters from the end as ExtractFileName returns, so what is left is
    // everything before the name.
    return pfad.left(pfad.size() - ExtractFileName(pfad).size());
}

QString importOrdner()
{
    // The configured import path after PfadAufloesen; DateiWaehlen offers it as the dialog's
    // starting folder.
    return PfadAufloesen(Einstellungen().ImportPfad());
}

} // namespace

TImportForm::TImportForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::ImportForm>())
{
    ui->setupUi(this);
    // The edit's button shows only a 14x14 folder icon in a 20-pixel width, and its click opens
    // the file dialog instead of acting on the edit.
    ui->ImportDateiDialog->SetButtonCaption(QString());
    ui->ImportDateiDialog->SetButtonGlyph(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(14, 14));
    ui->ImportDateiDialog->SetButtonWidth(20);
    ui->ImportDateiDialog->OnButtonClick = [this](TButtonEdit*) { DateiWaehlen(); };
    // Only typing reaches getippt; the m_zeigen check there still covers any edit signal caused by
    // the text anzeigen sets.
    connect(ui->ImportDateiDialog, &QLineEdit::textEdited, this, platform::guardedSlot(this, &TImportForm::getippt));
    ui->ExcelMaterial->OnDropDown = [this] {
        // With no picker installed the arrow does nothing at all, because showPopup skips the list
        // whenever OnDropDown is set.
        if (!MaterialAuswaehlen)
            return;
        QString suchbegriff = ui->ExcelMaterial->currentText();
        // The picker starts from the current edit text, and only a true result replaces it; a
        // cancelled pick leaves the text unchanged.
        if (MaterialAuswaehlen(suchbegriff))
            ui->ExcelMaterial->setEditText(suchbegriff);
    };
    // OK and Abbrechen end the modal loop with the platform codes mrOk and mrCancel, which
    // ImportDialogAusfuehren compares against.
    connect(ui->OK, &QPushButton::clicked, this, platform::guardedSlot([this] { done(platform::mrOk); }));
    connect(ui->Abbrechen, &QPushButton::clicked, this, platform::guardedSlot([this] { done(platform::mrCancel); }));
}

TImportForm::~TImportForm() = default;

void TImportForm::anzeigen()
{
    // m_zeigen brackets SetText so that getippt ignores the text shown here and does not replace
    // the full path with the bare file name.
    m_zeigen = true;
    ui->ImportDateiDialog->SetText(ExtractFileName(m_datei));
    m_zeigen = false;
    // The folder comes from the full path, so a name typed later lands beside the file shown.
    m_ordner = ordnerVon(m_datei);
    const QStringList teile = ImportFilter().split(QLatin1Char('|'));
    // The filter is split at '|' and read as pairs of parts, so type n's caption sits at index
    // 2*(n-1): type 2 reads teile[2]. A type below 1 or past the end falls back to the generic
    // caption.
    const int i = 2 * (m_typ - 1);
    ui->ImportTypLabel->setText(m_typ >= 1 && i < teile.size()
                                    ? QStringLiteral("Datei von ") + teile[i] + QStringLiteral(" importieren")
                                    : QStringLiteral("Datei importieren"));
}

void TImportForm::getippt(const QString& text)
{
    // Text set by anzeigen itself is not a user entry.
    if (m_zeigen)
        return;
    // The whole text of the edit counts, each time: a name lies in the
    // folder of the file shown, a path stands as typed. Joining with the
    // folder of the last keystroke's result garbled a typed path.
    if (!text.isEmpty() && !IsRelativePath(text))
        m_datei = text;
    else
        m_datei = JoinPath(m_ordner, text.isEmpty() ? QStringLiteral("*.*") : text);
}

void TImportForm::DateiWaehlen()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::OpenFile;
    r.caption = QStringLiteral("Datei importieren");
    // An empty path is offered as the wildcard "*.*" so the dialog still opens with a pattern.
    r.value = m_datei.isEmpty() ? QStringLiteral("*.*") : m_datei;
    r.folder = importOrdner();
    r.filter = ImportFilter();
    // The current type preselects the filter, and the filter the user ends on becomes the new
    // type.
    r.filterIndex = m_typ;
    const platform::DialogResult antwort = platform::interaction().ask(r);
    // A cancel or an empty answer keeps both path and type as they were.
    if (antwort.button != platform::mrOk || antwort.value.isEmpty())
        return;
    m_typ = antwort.filterIndex;
    // The chosen file and the current sheet filter text go to ExcelBlaetterWaehlen, and its result
    // becomes the kept path.
    m_datei = ExcelBlaetterWaehlen(antwort.value, ui->ExcelSheetFilter->text());
    anzeigen();
}

bool TImportForm::ImportDialogAusfuehren(TImportData& data)
{
    m_datei = data.Datei;
    m_typ = data.Typ;
    // The two boxes are set as opposites from one flag; on OK only AuftragHinzufuegen is read
    // back.
    ui->ImportAnzahl->setValue(data.Anzahl);
    ui->AuftragHinzufuegen->setChecked(data.Hinzufuegen);
    ui->NeuerAuftrag->setChecked(!data.Hinzufuegen);
    ui->ExcelSheetFilter->setText(Einstellungen().ExcelSheetFilter());
    anzeigen();
    // Zeigen replaces exec() when set. Either way only mrOk accepts; any other result leaves data
    // untouched and stores no setting.
    const int ergebnis = Zeigen ? Zeigen(*this) : exec();
    if (ergebnis != platform::mrOk)
        return false;
    // The path returned is what getippt or DateiWaehlen last made of it, not the raw text of the
    // edit.
    data.Datei = m_datei;
    data.Anzahl = ui->ImportAnzahl->value();
    data.Hinzufuegen = ui->AuftragHinzufuegen->isChecked();
    data.Typ = m_typ;
    Einstellungen().SetText(QStringLiteral("ExcelSheetFilter"), ui->ExcelSheetFilter->text());
    return true;
}
