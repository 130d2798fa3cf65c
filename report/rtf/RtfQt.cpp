/*
 * Converts between the Rtf model and a QTextDocument in both directions. On import, RtfEinfuegen
 * walks the paragraphs: a table paragraph becomes a one-row QTextTable via zeileEinfuegen, and any
 * other paragraph becomes a block whose runs laeufeEinfuegen inserts as text or images. On export,
 * RtfAusQt walks the root frame, reading blocks through blockLaeufe and each table row through
 * tabellenzeile. Import stores what Qt's formats cannot hold in user properties, and export reads
 * it back: picture bytes and kind, underline kind, and the empty paragraph in front of a table.
 * Lengths pass through twips and pixel.
 */
#include "report/rtf/RtfQt.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace {

// The picture data and kind ride along in the image format.
constexpr int kBildDaten = QTextFormat::UserProperty + 1;
// True when the picture data is JPEG; export otherwise labels the picture PNG.
constexpr int kBildJpeg = QTextFormat::UserProperty + 2;
// Holds the model's underline kind number. The code only sets Qt's underline on or off, so the
// kind is stored beside it and read back in RtfZeichenformatAusQt.
constexpr int kUnterstrichArt = QTextFormat::UserProperty + 3;
// An empty paragraph that only carries a table inserted at its place.
constexpr int kVorTabelle = QTextFormat::UserProperty + 4;

// Rounds to the nearest twip, so a fractional pixel value from the editor lands on a whole twip.
int twips(double pixel)
{
    return int(std::lround(pixel * kTwipsProPixel));
}

// Not rounded, so twips(pixel(t)) gives t back and unedited lengths survive a round trip.
double pixel(int twips)
{
    return twips / kTwipsProPixel;
}

// Turns the model's line break into Qt's line separator, which breaks the line inside the same
// block rather than starting a paragraph. blockLaeufe turns it back.
QString text(QString s)
{
    s.replace(QChar(RtfZeilenumbruch), QChar(QChar::LineSeparator));
    return s;
}

// Only the run's first picture is used.
void bildEinfuegen(QTextCursor& cursor, const RtfLauf& lauf)
{
    const RtfBild& bild = lauf.Bild.front();
    QImage image = QImage::fromData(bild.Daten);
    // Bytes Qt cannot decode still get a light grey box of the picture's pixel size, at least 1 by
    // 1. The original bytes are stored below, so export writes them out unchanged.
    if (image.isNull()) {
        image = QImage(std::max(1, bild.PixelBreite), std::max(1, bild.PixelHoehe), QImage::Format_RGB32);
        image.fill(Qt::lightGray);
    }
    QTextDocument* doc = cursor.document();
    // Named by its content: the same picture may be shared, another never.
    const QString name = QStringLiteral("rtfbild:")
                         + QString::fromLatin1(QCryptographicHash::hash(bild.Daten, QCryptographicHash::Sha1).toHex());
    doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.merge(RtfZeichenformatNachQt(lauf.Format));
    f.setName(name);
    // The shown size comes from the goal size in twips, not from the pixel size, so a scaled
    // picture keeps its scale.
    f.setWidth(pixel(bild.BreiteTwips));
    f.setHeight(pixel(bild.HoeheTwips));
    // Export reads these bytes back instead of re-encoding the displayed image.
    f.setProperty(kBildDaten, bild.Daten);
    f.setProperty(kBildJpeg, bild.Art == RtfBildArt::Jpeg);
    cursor.insertImage(f);
}

void laeufeEinfuegen(QTextCursor& cursor, const std::vector<RtfLauf>& laeufe)
{
    for (const RtfLauf& lauf : laeufe) {
        if (!lauf.Bild.empty())
            bildEinfuegen(cursor, lauf);
        else
            cursor.insertText(text(lauf.Text), RtfZeichenformatNachQt(lauf.Format));
    }
}

// Inserts one table-row paragraph as a table of one row, with its cells cut at the tab characters.
void zeileEinfuegen(QTextCursor& cursor, const RtfAbsatz& absatz)
{
    const RtfAbsatzformat& p = absatz.Format;
    // The cells' texts, split at the tabs.
    std::vector<std::vector<RtfLauf>> zellen(1);
    for (const RtfLauf& lauf : absatz.Laeufe) {
        if (!lauf.Bild.empty()) {
            zellen.back().push_back(lauf);
            continue;
        }
        // Every tab opens a new cell and empty pieces are dropped, so "a\t\tb" gives the cells
        // [a], [] and [b]. A picture run always stays in the current cell.
        const QStringList teile = lauf.Text.split(u'\t');
        for (int i = 0; i < teile.size(); ++i) {
            if (i > 0)
                zellen.emplace_back();
            if (!teile[i].isEmpty())
                zellen.back().push_back(RtfLauf{teile[i], lauf.Format, {}});
        }
    }
    // Keeps at least one column, and one per cell boundary even when fewer cells have text.
    const int spalten = std::max<int>(int(zellen.size()), std::max<int>(1, int(p.Zellgrenzen.size())));
    QTextTableFormat tf;
    tf.setCellPadding(pixel(p.ZellenAbstand));
    tf.setCellSpacing(0);
    tf.setBorder(1);
    tf.setLeftMargin(pixel(p.ZeilenEinzug));
    QList<QTextLength> breiten;
    // Each width runs from the previous boundary, starting at the row indent, and a column without
    // a boundary gets 1440 twips. With indent 0, boundaries {2000, 5000} and three cells, the
    // widths are 2000, 3000 and 1440 twips.
    int links = p.ZeilenEinzug;
    for (int k = 0; k < spalten; ++k) {
        const int rechts = k < p.Zellgrenzen.size() ? p.Zellgrenzen[k] : links + 1440;
        breiten.append(QTextLength(QTextLength::FixedLength, pixel(rechts - links)));
        links = rechts;
    }
    tf.setColumnWidthConstraints(breiten);
    QTextTable* tabelle = cursor.insertTable(1, spalten, tf);
    for (int k = 0; k < int(zellen.size()) && k < spalten; ++k) {
        QTextCursor c = tabelle->cellAt(0, k).firstCursorPosition();
        // Every cell takes the paragraph's block format, since the model has one format per row.
        c.setBlockFormat(RtfAbsatzformatNachQt(p));
        laeufeEinfuegen(c, zellen[k]);
    }
    // Leaves the caller's cursor in the block after the table, so the following paragraph goes
    // below it.
    cursor = tabelle->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

// The format as the text shows it: a size or font the characters leave
// open is the document's default font (typed text often has none).
QTextCharFormat angezeigt(QTextCharFormat cf, const QTextDocument* doc)
{
    if (!doc)
        return cf;
    const QFont standard = doc->defaultFont();
    if (!(cf.fontPointSize() > 0) && standard.pointSizeF() > 0)
        cf.setFontPointSize(standard.pointSizeF());
    if (!cf.hasProperty(QTextFormat::FontFamilies) && !standard.family().isEmpty())
        cf.setFontFamilies({standard.family()});
    return cf;
}

// Builds the text run for one fragment; angezeigt completes the format, so an unset size or family
// is written as the shown one.
RtfLauf laufAus(const QTextFragment& fragment, const QTextDocument* doc, QString& zeichen)
{
    RtfLauf lauf;
    lauf.Format = RtfZeichenformatAusQt(angezeigt(fragment.charFormat(), doc));
    lauf.Text = zeichen;
    return lauf;
}

// Appends the runs of one block to laeufe without clearing it. tabellenzeile relies on this to
// collect all cells of a row into one list.
void blockLaeufe(const QTextBlock& block, std::vector<RtfLauf>& laeufe)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat cf = fragment.charFormat();
        if (cf.isImageFormat()) {
            const QTextImageFormat bf = cf.toImageFormat();
            // One fragment can span several characters of the same image format, so each character
            // becomes a picture run of its own.
            for (int i = 0; i < fragment.length(); ++i) {
                RtfBild bild;
                QByteArray daten = bf.property(kBildDaten).toByteArray();
                bild.Art = bf.boolProperty(kBildJpeg) ? RtfBildArt::Jpeg : RtfBildArt::Png;
                QImage image = block.document()->resource(QTextDocument::ImageResource, QUrl(bf.name())).value<QImage>();
                // A picture without stored bytes is encoded from its resource as PNG; with neither
                // bytes nor resource it is dropped.
                if (daten.isEmpty() && !image.isNull()) {
                    QBuffer puffer(&daten);
                    puffer.open(QIODevice::WriteOnly);
                    image.save(&puffer, "PNG");
                    bild.Art = RtfBildArt::Png;
                }
                if (daten.isEmpty())
                    continue;
                bild.Daten = daten;
                bild.PixelBreite = image.width();
                bild.PixelHoehe = image.height();
                // A format size of zero or less means the image's own pixel size is used.
                bild.BreiteTwips = twips(bf.width() > 0 ? bf.width() : image.width());
                bild.HoeheTwips = twips(bf.height() > 0 ? bf.height() : image.height());
                RtfLauf lauf;
                lauf.Text = QString(QChar(RtfObjektZeichen));
                lauf.Format = RtfZeichenformatAusQt(angezeigt(cf, block.document()));
                lauf.Bild.push_back(std::move(bild));
                laeufe.push_back(std::move(lauf));
            }
            continue;
        }
        QString s = fragment.text();
        s.replace(QChar(QChar::LineSeparator), QChar(RtfZeilenumbruch));
        // Object characters outside image formats carry nothing the model can hold.
        s.remove(QChar(QChar::ObjectReplacementCharacter));
        if (s.isEmpty())
            continue;
        RtfLauf lauf = laufAus(fragment, block.document(), s);
        // Adjacent text of the same format becomes one run; a picture run is never extended.
        if (!laeufe.empty() && laeufe.back().Bild.empty() && laeufe.back().Format == lauf.Format)
            laeufe.back().Text += lauf.Text;
        else
            laeufe.push_back(std::move(lauf));
    }
}

// Turns one table row back into a single table paragraph, the inverse of zeileEinfuegen.
RtfAbsatz tabellenzeile(const QTextTable* tabelle, int zeile)
{
    RtfAbsatz absatz;
    const QTextTableFormat tf = tabelle->format();
    bool formatGesetzt = false;
    absatz.Format.ZeilenEinzug = twips(tf.leftMargin());
    int links = absatz.Format.ZeilenEinzug;
    const QList<QTextLength> breiten = tf.columnWidthConstraints();
    for (int k = 0; k < tabelle->columns(); ++k) {
        const QTextTableCell zelle = tabelle->cellAt(zeile, k);
        // Cells are joined by a tab run in the previous run's format, which the merge below
        // usually folds into its neighbour. zeileEinfuegen splits at these tabs again.
        if (k > 0)
            absatz.Laeufe.push_back(RtfLauf{QStringLiteral("\t"), absatz.Laeufe.empty()
                                                                     ? RtfZeichenformat{}
                                                                     : absatz.Laeufe.back().Format, {}});
        bool ersterBlock = true;
        // A cell may hold several blocks, which are joined by line-break runs. The paragraph
        // format comes from the first block of the row.
        for (QTextBlock b = zelle.firstCursorPosition().block();
             b.isValid() && b.position() <= zelle.lastCursorPosition().position(); b = b.next()) {
            if (!formatGesetzt) {
                absatz.Format = RtfAbsatzformatAusQt(b.blockFormat());
                // RtfAbsatzformatAusQt replaced the whole format, so the row indent from the table
                // margin is set again.
                absatz.Format.ZeilenEinzug = twips(tf.leftMargin());
                formatGesetzt = true;
            }
            if (!ersterBlock)
                absatz.Laeufe.push_back(RtfLauf{QString(QChar(RtfZeilenumbruch)), {}, {}});
            blockLaeufe(b, absatz.Laeufe);
            ersterBlock = false;
        }
        // Boundaries accumulate from the indent, and a column without a fixed width counts as 96
        // pixels. With margin 0, a fixed 100-pixel column followed by a percentage column gives
        // the boundaries twips(100) and twips(100) + twips(96).
        const double breite = k < breiten.size() && breiten[k].type() == QTextLength::FixedLength
                                  ? breiten[k].rawValue()
                                  : 96.0;
        links += twips(breite);
        absatz.Format.Zellgrenzen.append(links);
    }
    absatz.Format.Tabelle = true;
    absatz.Format.ZellenAbstand = twips(tf.cellPadding());
    // Neighbouring tab runs of one format become one run again.
    std::vector<RtfLauf> zusammen;
    for (RtfLauf& l : absatz.Laeufe) {
        // Repeats the merge from blockLaeufe, because the tab and line-break runs were pushed
        // without it.
        if (!zusammen.empty() && l.Bild.empty() && zusammen.back().Bild.empty() && zusammen.back().Format == l.Format)
            zusammen.back().Text += l.Text;
        else
            zusammen.push_back(std::move(l));
    }
    absatz.Laeufe = std::move(zusammen);
    return absatz;
}

} // namespace

// Maps every field of the model's character format. Half points become points, so 24 gives 12 pt.
QTextCharFormat RtfZeichenformatNachQt(const RtfZeichenformat& f)
{
    QTextCharFormat q;
    q.setFontFamilies({f.Schrift});
    q.setFontPointSize(f.HalbPunkte / 2.0);
    q.setFontWeight(f.Fett ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.Kursiv);
    q.setFontUnderline(f.Unterstrich != 0);
    q.setProperty(kUnterstrichArt, f.Unterstrich);
    q.setFontStrikeOut(f.Durchgestrichen);
    // An invalid colour leaves the brush unset.
    if (f.Farbe.isValid())
        q.setForeground(f.Farbe);
    if (f.Hintergrund.isValid())
        q.setBackground(f.Hintergrund);
    return q;
}

// Fields Qt leaves unset keep the model's defaults: an empty family, or a size of zero or less.
RtfZeichenformat RtfZeichenformatAusQt(const QTextCharFormat& q)
{
    RtfZeichenformat f;
    const QStringList familien = q.fontFamilies().toStringList();
    if (!familien.isEmpty() && !familien.front().isEmpty())
        f.Schrift = familien.front();
    if (q.fontPointSize() > 0)
        f.HalbPunkte = int(std::lround(q.fontPointSize() * 2));
    // Weights from DemiBold up count as bold, since the model only knows bold or not.
    f.Fett = q.fontWeight() >= QFont::DemiBold;
    f.Kursiv = q.fontItalic();
    if (q.fontUnderline()) {
        const int art = q.intProperty(kUnterstrichArt);
        // An underline without a stored kind, such as one set in the editor, reads 0 and becomes
        // single underline.
        f.Unterstrich = art > 0 ? art : RtfUnterstrichEinfach;
    }
    f.Durchgestrichen = q.fontStrikeOut();
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush)
        f.Farbe = q.foreground().color();
    if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush)
        f.Hintergrund = q.background().color();
    return f;
}

QTextBlockFormat RtfAbsatzformatNachQt(const RtfAbsatzformat& p)
{
    QTextBlockFormat q;
    switch (p.Ausrichtung) {
    case RtfAusrichtung::Links: q.setAlignment(Qt::AlignLeft); break;
    case RtfAusrichtung::Zentriert: q.setAlignment(Qt::AlignHCenter); break;
    case RtfAusrichtung::Rechts: q.setAlignment(Qt::AlignRight); break;
    case RtfAusrichtung::Blocksatz: q.setAlignment(Qt::AlignJustify); break;
    }
    q.setLeftMargin(pixel(p.LinkerEinzug));
    q.setTextIndent(pixel(p.ErstzeilenEinzug));
    q.setRightMargin(pixel(p.RechterEinzug));
    q.setTopMargin(pixel(p.AbstandVor));
    q.setBottomMargin(pixel(p.AbstandNach));
    switch (p.Zeilenabstandsregel) {
    case RtfAbstandAnderthalb: q.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case RtfAbstandDoppelt: q.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    case RtfAbstandMindestens: q.setLineHeight(pixel(p.Zeilenabstand), QTextBlockFormat::MinimumHeight); break;
    case RtfAbstandGenau: q.setLineHeight(pixel(p.Zeilenabstand), QTextBlockFormat::FixedHeight); break;
    // Dividing by 2.4 makes 240 a single line, so 360 gives 150 percent.
    case RtfAbstandZeilen: q.setLineHeight(p.Zeilenabstand / 2.4, QTextBlockFormat::ProportionalHeight); break;
    default: q.setLineHeight(100, QTextBlockFormat::SingleHeight); break;
    }
    QList<QTextOption::Tab> tabs;
    for (int t : p.Tabstopps)
        tabs.append(QTextOption::Tab(pixel(t), QTextOption::LeftTab));
    q.setTabPositions(tabs);
    return q;
}

RtfAbsatzformat RtfAbsatzformatAusQt(const QTextBlockFormat& q)
{
    RtfAbsatzformat p;
    // Centre is tested first, then right, then justify; anything else keeps the model's default
    // alignment.
    const Qt::Alignment a = q.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        p.Ausrichtung = RtfAusrichtung::Zentriert;
    else if (a & Qt::AlignRight)
        p.Ausrichtung = RtfAusrichtung::Rechts;
    else if (a & Qt::AlignJustify)
        p.Ausrichtung = RtfAusrichtung::Blocksatz;
    p.LinkerEinzug = twips(q.leftMargin());
    p.ErstzeilenEinzug = twips(q.textIndent());
    p.RechterEinzug = twips(q.rightMargin());
    p.AbstandVor = twips(q.topMargin());
    p.AbstandNach = twips(q.bottomMargin());
    const double h = q.lineHeight();
    switch (q.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 100 percent keeps the default rule, and 150 and 200 get their own rules. Any other
        // percentage becomes a multiple, so 120 gives 288. The cap keeps the value inside int
        // before rounding.
        if (std::abs(h - 100) < 0.01) {
        } else if (std::abs(h - 150) < 0.01) {
            p.Zeilenabstandsregel = RtfAbstandAnderthalb;
        } else if (std::abs(h - 200) < 0.01) {
            p.Zeilenabstandsregel = RtfAbstandDoppelt;
        } else {
            p.Zeilenabstandsregel = RtfAbstandZeilen;
            p.Zeilenabstand = int(std::lround(std::min(h * 2.4, 1e9)));
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        p.Zeilenabstandsregel = RtfAbstandMindestens;
        p.Zeilenabstand = twips(h);
        break;
    case QTextBlockFormat::FixedHeight:
        p.Zeilenabstandsregel = RtfAbstandGenau;
        p.Zeilenabstand = twips(h);
        break;
    // Single height and any other type keep the default rule.
    default:
        break;
    }
    for (const QTextOption::Tab& t : q.tabPositions())
        p.Tabstopps.append(twips(t.position));
    // Sorted so the tab stops come out ascending, whatever order the block format held.
    std::sort(p.Tabstopps.begin(), p.Tabstopps.end());
    return p;
}

void RtfEinfuegen(QTextCursor& cursor, const RtfDokument& dokument)
{
    // One edit block, so the whole insertion is a single undo step.
    cursor.beginEditBlock();
    bool erster = true;
    for (const RtfAbsatz& absatz : dokument.Absaetze) {
        if (absatz.Format.Tabelle) {
            // An empty block (length 1 holds only the block end) before a table is marked, so
            // RtfAusQt skips it and export adds no empty paragraph.
            if (cursor.block().length() == 1) {
                QTextBlockFormat bf = cursor.blockFormat();
                bf.setProperty(kVorTabelle, true);
                cursor.setBlockFormat(bf);
            }
            zeileEinfuegen(cursor, absatz);
            // The cursor now sits in the block after the table, so the next paragraph fills that
            // block instead of inserting another.
            erster = true;
            continue;
        }
        // The first paragraph joins the cursor's current block; each later one opens a block.
        if (!erster)
            cursor.insertBlock();
        cursor.setBlockFormat(RtfAbsatzformatNachQt(absatz.Format));
        // Each bulleted paragraph gets a disc list of its own.
        if (absatz.Format.Aufzaehlung) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            cursor.createList(lf);
        }
        // The block's own character format, the paragraph mark, takes the first run's format.
        if (!absatz.Laeufe.empty())
            cursor.setBlockCharFormat(RtfZeichenformatNachQt(absatz.Laeufe.front().Format));
        laeufeEinfuegen(cursor, absatz.Laeufe);
        erster = false;
    }
    cursor.endEditBlock();
}

void RtfInQt(QTextDocument& ziel, const RtfDokument& dokument)
{
    ziel.clear();
    QTextCursor cursor(&ziel);
    RtfEinfuegen(cursor, dokument);
    // The loaded content counts as unchanged, so the modified flag reports only later edits.
    ziel.setModified(false);
}

RtfDokument RtfAusQt(const QTextDocument& quelle)
{
    RtfDokument d;
    d.Absaetze.clear();
    QTextFrame* wurzel = quelle.rootFrame();
    // Walks only the root frame's direct children. Each table gives one paragraph per row, and
    // other frames are passed over.
    for (auto it = wurzel->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* rahmen = it.currentFrame()) {
            if (auto* tabelle = qobject_cast<QTextTable*>(rahmen))
                for (int z = 0; z < tabelle->rows(); ++z)
                    d.Absaetze.push_back(tabellenzeile(tabelle, z));
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // Skips the empty marker paragraphs that RtfEinfuegen placed before tables.
        if (!block.isValid() || (block.length() == 1 && block.blockFormat().boolProperty(kVorTabelle)))
            continue;
        RtfAbsatz absatz;
        absatz.Format = RtfAbsatzformatAusQt(block.blockFormat());
        // Only membership in a list is kept, not the list's style.
        if (block.textList())
            absatz.Format.Aufzaehlung = true;
        blockLaeufe(block, absatz.Laeufe);
        d.Absaetze.push_back(std::move(absatz));
    }
    // Never returns an empty paragraph list: an empty document yields one default paragraph.
    if (d.Absaetze.empty())
        d.Absaetze.emplace_back();
    return d;
}
