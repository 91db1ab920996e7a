// What a card of the message pop-up shows of a message, which a server wrote: its formatting and
// links, and nothing that makes Qt's rich text load anything or lay out without bound. Qt reads a
// picture, a style sheet or a background named in rich text by opening the name, on the window's
// thread and without a limit, so a name of a FIFO, a device or a huge file would hold the window;
// a picture, a column span or a font size of millions would lay out for minutes.
#pragma once

#include <QString>

namespace msg_text {

// The most of a message's content, markup included, and of its title that a card shows; the rest
// is cut and an ellipsis shows the cut.
constexpr int kLongestShownContent = 16 * 1024;
constexpr int kLongestShownTitle = 1024;

// The content's HTML rewritten so that it loads nothing and stays small: every tag is rewritten
// from what it was read as, keeping only text formatting, tables and links with their colours,
// alignments and addresses. Pictures, style sheets, document heads, scripts, sizes, spans and
// backgrounds go, and so does any style declaration other than a colour or a font's weight,
// slant or decoration. Text never holds a "<" that could start a tag.
QString ShownHtml(const QString& html);

// The title's HTML rewritten as the content's is, bounded.
QString ShownTitle(const QString& title);

} // namespace msg_text
