/*
 * Filters and merges conversation lists held in memory. A search text is cut into lower-case words
 * once, and each conversation is tested against those words and the digits of the raw text. Both
 * merges note the ids already met and sort at the end; neither applies the agent's scope.
 */
#include "inbox/state/inbox_matching.h"

#include "base/text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zerya::state::inbox {

using models::Conversation;

namespace {

// Stable, so conversations with equal times keep the order their lists gave them.
void sortNewestFirst(QList<Conversation>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Conversation& a, const Conversation& b) {
        return a.lastMessageTime > b.lastMessageTime;
    });
}

} // namespace

bool AgentScope::allows(const std::optional<QString>& assignee) const
{
    if (!salesAgent)
        return true;
    // An agent with an empty uid sees nothing, even where an assignee is stored as an empty
    // string.
    return !uid.isEmpty() && assignee && *assignee == uid;
}

QList<Conversation> AgentScope::restrict(const QList<Conversation>& list) const
{
    if (!salesAgent)
        return list;
    QList<Conversation> out;
    for (const Conversation& c : list) {
        if (allows(c))
            out.append(c);
    }
    return out;
}

QStringList searchWords(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.toLower().split(space, Qt::SkipEmptyParts);
}

bool matchesSearch(const Conversation& c, const QString& search, const QStringList& words)
{
    const QString digits = anyDigitsOf(search);
    // Fewer than 4 digits fall through to the words, where "12" can still match inside a phone
    // number.
    if (digits.size() >= 4 && c.phone.contains(digits))
        return true;
    // all_of is true for an empty list, so without this a blank search would match every
    // conversation.
    if (words.isEmpty())
        return false;
    // Words hold no white space, so the joining space stops one from matching across two
    // neighbouring fields.
    const QString hay = QStringList{c.contactName.toLower(), c.phone, c.business.entreprise.toLower(),
                                    c.business.email.toLower(), c.business.idmClient}
                            .join(QLatin1Char(' '));
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return hay.contains(w); });
}

QList<Conversation> localMatches(const QString& search, const QList<QList<Conversation>>& lists)
{
    const QStringList words = searchWords(search);
    if (words.isEmpty())
        return {};
    QSet<QString> seen;
    QList<Conversation> out;
    for (const auto& list : lists) {
        for (const Conversation& c : list) {
            if (seen.contains(c.conversationId))
                continue;
            // Marked before the match test: if the first copy of an id fails, later copies are not
            // tried.
            seen.insert(c.conversationId);
            if (matchesSearch(c, search, words))
                out.append(c);
        }
    }
    sortNewestFirst(out);
    return out;
}

QList<Conversation> unionNewestFirst(const QList<Conversation>& first, const QList<Conversation>& second)
{
    QSet<QString> seen;
    QList<Conversation> out;
    for (const auto* list : {&first, &second}) {
        for (const Conversation& c : *list) {
            if (seen.contains(c.conversationId))
                continue;
            seen.insert(c.conversationId);
            out.append(c);
        }
    }
    sortNewestFirst(out);
    return out;
}

} // namespace zerya::state::inbox
