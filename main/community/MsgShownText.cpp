#include "MsgShownText.h"

#include <QSet>
#include <QStringList>

namespace msg_text {

namespace {

const QChar kEllipsis(0x2026);

// The tags whose formatting a card keeps. None names a resource, and none begins with "a" other
// than the anchor itself, which the display rewrite colours by its "<a".
const QSet<QString>& KeptTags()
{
    static const QSet<QString> tags = [] {
        const QStringList names = QStringLiteral(
            "a b strong i em u s strike del ins big small sub sup code tt kbd samp var cite dfn q font span p div br "
            "hr h1 h2 h3 h4 h5 h6 ul ol li dl dt dd blockquote pre center nobr table thead tbody tfoot tr td th caption")
                                      .split(QLatin1Char(' '));
        return QSet<QString>(names.begin(), names.end());
    }();
    return tags;
}

// Tags whose content is no text of the message: it goes with them.
const QSet<QString>& DroppedWithContent()
{
    static const QSet<QString> tags {QStringLiteral("head"), QStringLiteral("style"), QStringLiteral("script"),
                                     QStringLiteral("title"), QStringLiteral("textarea"), QStringLiteral("object")};
    return tags;
}

// The attributes a kept tag keeps: addresses to open (never to load), colours, faces and
// alignments. No size, span, picture or background.
bool KeepsAttribute(const QString& tag, const QString& name)
{
    if (name == QLatin1String("style") || name == QLatin1String("dir"))
        return true;
    if (tag == QLatin1String("a"))
        return name == QLatin1String("href") || name == QLatin1String("name");
    if (tag == QLatin1String("font"))
        return name == QLatin1String("color") || name == QLatin1String("face");
    if (tag == QLatin1String("ol") || tag == QLatin1String("ul") || tag == QLatin1String("li"))
        return name == QLatin1String("type");
    if (tag == QLatin1String("td") || tag == QLatin1String("th") || tag == QLatin1String("tr"))
        return name == QLatin1String("align") || name == QLatin1String("valign") || name == QLatin1String("bgcolor");
    return name == QLatin1String("align") || (tag == QLatin1String("table") && name == QLatin1String("bgcolor"));
}

// A declaration's value that can name nothing: colours, keywords and numbers.
bool IsPlainValue(const QString& value)
{
    if (value.contains(QLatin1String("url"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : value) {
        if (!c.isLetterOrNumber() && !QStringLiteral("#%,.()- ").contains(c))
            return false;
    }
    return true;
}

// Only colours and a font's weight, slant and decoration stay of a style.
QString KeptStyle(const QString& style)
{
    static const QSet<QString> kept {QStringLiteral("color"), QStringLiteral("background-color"),
                                     QStringLiteral("font-weight"), QStringLiteral("font-style"),
                                     QStringLiteral("text-decoration")};
    QStringList declarations;
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        if (kept.contains(property) && !value.isEmpty() && IsPlainValue(value))
            declarations << property + QStringLiteral(": ") + value + QLatin1Char(';');
    }
    return declarations.join(QLatin1Char(' '));
}

QString EscapedValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// Reads the HTML one tag at a time, as Qt's parser reads it closely enough that what is kept
// shows as it would have.
class CTagReader {
public:
    explicit CTagReader(const QString& html) : html_(html) {}

    bool AtEnd() const { return at_ >= html_.size(); }
    QChar Next() const { return html_.at(at_); }
    QChar Take() { return html_.at(at_++); }

    bool Skips(const QString& text)
    {
        if (!html_.midRef(at_).startsWith(text))
            return false;
        at_ += text.size();
        return true;
    }

    // Past the text, or to the end when it does not follow.
    void SkipPast(const QString& text)
    {
        const int found = html_.indexOf(text, at_, Qt::CaseInsensitive);
        at_ = found < 0 ? html_.size() : found + text.size();
    }

    void SkipBlanks()
    {
        while (!AtEnd() && Next().isSpace())
            ++at_;
    }

    QString Name()
    {
        const int start = at_;
        while (!AtEnd() && IsNameChar(Next()))
            ++at_;
        return html_.mid(start, at_ - start).toLower();
    }

    // The attributes up to the tag's end, by lower-case name.
    QList<QPair<QString, QString>> Attributes()
    {
        QList<QPair<QString, QString>> attributes;
        for (;;) {
            SkipBlanks();
            if (AtEnd() || Skips(QStringLiteral(">")))
                return attributes;
            const QString name = Name();
            if (name.isEmpty()) {
                ++at_;  // a "/" of a closed tag, or a stray character
                continue;
            }
            SkipBlanks();
            QString value;
            if (!AtEnd() && Next() == QLatin1Char('=')) {
                ++at_;
                SkipBlanks();
                value = Value();
            }
            attributes.append({name, value});
        }
    }

private:
    QString Value()
    {
        if (AtEnd())
            return QString();
        const QChar quote = Next();
        int start = at_;
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const int end = html_.indexOf(quote, ++start);
            at_ = end < 0 ? html_.size() : end + 1;
            return html_.mid(start, (end < 0 ? html_.size() : end) - start);
        }
        while (!AtEnd() && !Next().isSpace() && Next() != QLatin1Char('>'))
            ++at_;
        return html_.mid(start, at_ - start);
    }

    const QString& html_;
    int at_ = 0;
};

QString KeptTag(const QString& tag, const QList<QPair<QString, QString>>& attributes)
{
    QString kept = QLatin1Char('<') + tag;
    for (const auto& [name, value] : attributes) {
        if (!KeepsAttribute(tag, name))
            continue;
        const QString shown = name == QLatin1String("style") ? KeptStyle(value) : value;
        if (!shown.isEmpty())
            kept += QLatin1Char(' ') + name + QStringLiteral("=\"") + EscapedValue(shown) + QLatin1Char('"');
    }
    return kept + QLatin1Char('>');
}

// What of the tag at the reader (past its "<") is shown; the reader stands past the tag.
QString ShownTag(CTagReader& reader)
{
    if (reader.Skips(QStringLiteral("!--"))) {
        reader.SkipPast(QStringLiteral("-->"));
        return QString();
    }
    if (!reader.AtEnd() && (reader.Next() == QLatin1Char('!') || reader.Next() == QLatin1Char('?'))) {
        reader.SkipPast(QStringLiteral(">"));
        return QString();
    }
    // A "<" that starts no tag is shown as the character it is.
    const bool closing = reader.Skips(QStringLiteral("/"));
    if (!closing && (reader.AtEnd() || !reader.Next().isLetter()))
        return QStringLiteral("&lt;");
    reader.SkipBlanks();
    const QString tag = reader.Name();
    const QList<QPair<QString, QString>> attributes = reader.Attributes();
    if (!closing && DroppedWithContent().contains(tag)) {
        reader.SkipPast(QStringLiteral("</") + tag);
        reader.SkipPast(QStringLiteral(">"));
        return QString();
    }
    if (!KeptTags().contains(tag))
        return QString();
    return closing ? QStringLiteral("</") + tag + QLatin1Char('>') : KeptTag(tag, attributes);
}

// The HTML rewritten, cut with an ellipsis once it holds the longest it may.
QString Rewritten(const QString& html, int longest)
{
    QString shown;
    CTagReader reader(html);
    while (!reader.AtEnd()) {
        if (shown.size() >= longest)
            return shown + kEllipsis;
        const QChar c = reader.Take();
        if (c == QLatin1Char('<'))
            shown += ShownTag(reader);
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString ShownHtml(const QString& html) { return Rewritten(html, kLongestShownContent); }

QString ShownTitle(const QString& title) { return Rewritten(title, kLongestShownTitle); }

} // namespace msg_text
