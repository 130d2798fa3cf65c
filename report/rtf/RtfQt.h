#pragma once

#include "report/rtf/Rtf.h"

class QTextCursor;
class QTextDocument;

// Our rich-text model in and out of a QTextDocument, for the text editor.
// Lengths in twips become pixels at 96 dpi; a table row becomes a table of
// one row; pictures keep their PNG or JPEG data.

// Inserts the document at the cursor (the first paragraph joins the
// cursor's paragraph).
void RtfEinfuegen(QTextCursor& cursor, const RtfDokument& dokument);
// Replaces the whole content.
void RtfInQt(QTextDocument& ziel, const RtfDokument& dokument);
RtfDokument RtfAusQt(const QTextDocument& quelle);

// The character and paragraph formats as Qt shows them.
class QTextCharFormat;
class QTextBlockFormat;
QTextCharFormat RtfZeichenformatNachQt(const RtfZeichenformat& format);
RtfZeichenformat RtfZeichenformatAusQt(const QTextCharFormat& format);
QTextBlockFormat RtfAbsatzformatNachQt(const RtfAbsatzformat& format);
RtfAbsatzformat RtfAbsatzformatAusQt(const QTextBlockFormat& format);
