#pragma once

#include "engine/LinkFinder.h"

#include <QTextEdit>
#include <functional>

class QMouseEvent;

// A read-only rich-text pane that formats ranges as links and reports a left
// click on one. Pane positions count a line break as two characters, as the
// texts the engine searches for links do.
class TRichEditWithLinks : public QTextEdit {
    Q_OBJECT
public:
    // Sender, first position, position after the last, the link's text.
    using TLinkClicked = std::function<void(QObject *, int, int, const QString &)>;
    enum class Scope { Selection, All };

    explicit TRichEditWithLinks(QWidget *owner);

    TLinkClicked OnHyperlinkClicked;

    void SetLinkFormat(bool isLink, Scope scope);
    void SetSelLink(bool isLink);
    // Selects the empty range at the start and clears the link format on it, so
    // that the last link's format does not carry over to text added later.
    void ClearLinkFormatAtStart();

    // Selects length characters from a pane position (the empty range when length is 0).
    void SelectRange(int panePosition, int length);
    void ClearPane();
    void AddLine(const QString &line);
    // The pane's text with each line break as "\r\n".
    QString PaneText() const;
    QString FirstLine() const;
    int LineCount() const;
    // Text colour of plain text, and the pane's background.
    void SetTextColour(const QColor &colour);
    void SetBackgroundColour(const QColor &colour);
    void SetCentred(bool centred);

    // Gives the ranges (pane positions) the link format, all in one edit.
    void ApplyLinks(const QList<LinkRange> &ranges);

    int DocumentPosition(int panePosition) const;
    int PanePosition(int documentPosition) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool isLinkAt(int documentPosition) const;
    bool m_centred = false;
    bool m_hasLines = false; // an empty document and one empty line look alike
};

// Marks every link of keyword in text, whose first character stands at pane
// position basePosition. A link also ends at a line break, so a click opens
// the address alone, not the start of the next line.
void MarkLinks(TRichEditWithLinks *pane, const QString &text, const QString &keyword,
               int firstScanIndex, int basePosition);
