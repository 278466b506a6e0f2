/*
 * Shows lines of text, formats parts of them as links and turns a click on a link back into a
 * range. Callers count in pane positions, two characters per line break, while the document counts
 * one, so positions are converted on the way in and out. A pane is filled by ClearPane() and
 * AddLine(), after which MarkLinks() searches the same text and hands the ranges to ApplyLinks().
 * A link is nothing but a run of characters with the anchor format; no address is stored, so a
 * click reports the text of the run.
 */
#include "engine/RichEditWithLinks.h"

#include "engine/LinkFinder.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TRichEditWithLinks::TRichEditWithLinks(QWidget *owner) : QTextEdit(owner)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
}

void TRichEditWithLinks::SetLinkFormat(bool isLink, Scope scope)
{
    QTextCharFormat format;
    format.setFontUnderline(isLink);
    format.setAnchor(isLink);
    if (isLink)
        format.setForeground(QColor(0, 0, 255));
    else
        format.setForeground(palette().color(QPalette::Text));
    // textCursor() returns a copy, so selecting the whole document on it leaves the visible
    // selection alone.
    QTextCursor cursor = textCursor();
    if (scope == Scope::All)
        cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    // The format of an empty selection is the one that text typed there takes.
    if (!cursor.hasSelection())
        mergeCurrentCharFormat(format);
}

void TRichEditWithLinks::SetSelLink(bool isLink) { SetLinkFormat(isLink, Scope::Selection); }

void TRichEditWithLinks::ClearLinkFormatAtStart()
{
    SelectRange(0, 0);
    SetSelLink(false);
}

void TRichEditWithLinks::SelectRange(int panePosition, int length)
{
    // characterCount() includes the final paragraph separator, so the last valid cursor position
    // is one less, and 0 in an empty document.
    const int last = document()->characterCount() - 1;
    QTextCursor cursor(document());
    const int start = std::clamp(DocumentPosition(panePosition), 0, last);
    const int end = std::clamp(DocumentPosition(panePosition + std::max(0, length)), start, last);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TRichEditWithLinks::ClearPane()
{
    clear();
    // Makes the next AddLine() fill the empty block that clear() leaves, where a new block would
    // put a blank line on top.
    m_hasLines = false;
    SetLinkFormat(false, Scope::All);
}

void TRichEditWithLinks::AddLine(const QString &line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // One edit: the pane is laid out once, however long the line.
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(m_centred ? Qt::AlignHCenter : Qt::AlignLeft);
    if (m_hasLines)
        cursor.insertBlock(block);
    else
        cursor.setBlockFormat(block);
    // A line feed inside line starts a further block, so one call can raise LineCount() by more
    // than one.
    cursor.insertText(line);
    cursor.endEditBlock();
    m_hasLines = true;
}

QString TRichEditWithLinks::PaneText() const
{
    QStringList lines;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines.join(QStringLiteral("\r\n"));
}

QString TRichEditWithLinks::FirstLine() const
{
    if (!m_hasLines)
        return QString();
    return document()->firstBlock().text();
}

int TRichEditWithLinks::LineCount() const
{
    // A document has at least one block even when empty, hence the flag.
    return m_hasLines ? document()->blockCount() : 0;
}

void TRichEditWithLinks::SetTextColour(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

void TRichEditWithLinks::SetBackgroundColour(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void TRichEditWithLinks::SetCentred(bool centred) { m_centred = centred; }

int TRichEditWithLinks::DocumentPosition(int panePosition) const
{
    // Each block before the position adds one character in the pane (CR LF
    // against the document's single separator).
    int pane = 0;
    // For "ab\r\ncd", pane position 4 ('c') is document position 3: the first block uses up 2
    // characters and 2 for the break, and the second starts at 3. Position 3, between CR and LF,
    // gives 2, the end of the first line. Positions beyond the text end up at the end of the last
    // block, negative ones at 0.
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        const int length = b.length() - 1; // without the separator
        if (panePosition <= pane + length || !b.next().isValid())
            return b.position() + std::clamp(panePosition - pane, 0, length);
        pane += length + 2;
        if (panePosition < pane) // inside the line break
            return b.position() + length;
    }
    return 0;
}

int TRichEditWithLinks::PanePosition(int documentPosition) const
{
    const QTextBlock b = document()->findBlock(documentPosition);
    // Each block before this one adds one character: in "ab\r\ncd" document position 3 lies in
    // block 1 and gives 4.
    return documentPosition + (b.isValid() ? b.blockNumber() : 0);
}

bool TRichEditWithLinks::isLinkAt(int documentPosition) const
{
    const QTextBlock block = document()->findBlock(documentPosition);
    // The separator that ends a block does not count as part of a link. That keeps a link within
    // its line and the position + 1 below within the document.
    if (!block.isValid() || documentPosition >= block.position() + block.length() - 1)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition + 1); // format of the character before the cursor
    return cursor.charFormat().isAnchor();
}

void TRichEditWithLinks::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnHyperlinkClicked) {
        // The event's position is relative to the viewport; the scroll offsets make it relative to
        // the document. An exact hit test gives -1 beside the text.
        const QPointF point = event->position() +
                              QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const int hit = document()->documentLayout()->hitTest(point, Qt::ExactHit);
        if (hit >= 0 && isLinkAt(hit)) {
            const QTextBlock block = document()->findBlock(hit);
            int first = hit;
            while (first > block.position() && isLinkAt(first - 1))
                --first;
            int end = hit + 1;
            while (isLinkAt(end))
                ++end;
            QTextCursor range(document());
            range.setPosition(first);
            range.setPosition(end, QTextCursor::KeepAnchor);
            OnHyperlinkClicked(this, PanePosition(first), PanePosition(end), range.selectedText());
        }
    }
    // The base class gets the press too, on a link or not, so selecting text works as usual.
    QTextEdit::mousePressEvent(event);
}

void TRichEditWithLinks::ApplyLinks(const QList<LinkRange> &ranges)
{
    QTextCharFormat link;
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setForeground(QColor(0, 0, 255));
    const int last = document()->characterCount() - 1;
    QTextCursor cursor(document());
    // One edit block: the pane is laid out once, not once per link.
    cursor.beginEditBlock();
    for (const LinkRange &range : ranges) {
        // Converting inside the loop is sound because a format change moves no characters.
        const int start = std::clamp(DocumentPosition(range.start), 0, last);
        const int end = std::clamp(DocumentPosition(range.start + range.length), start, last);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(link);
    }
    cursor.endEditBlock();
}

void MarkLinks(TRichEditWithLinks *pane, const QString &text, const QString &keyword,
               int firstScanIndex, int basePosition)
{
    QList<LinkRange> links;
    for (const LinkRange &range : FindLinks(text, keyword, firstScanIndex, basePosition)) {
        // Back from a pane position to an index in text. ShowHelp() passes a base of 2 because its
        // empty first line takes two pane characters.
        const int offset = range.start - basePosition;
        int length = range.length;
        if (offset >= 0 && offset < text.size()) {
            for (int i = offset; i < offset + length && i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
                    length = i - offset;
                    break;
                }
            }
        }
        if (length > 0)
            links.append({range.start, length});
    }
    pane->ApplyLinks(links);
}
