#pragma once

// In-memory pieces of the inbox list: the word and digit match of a search
// over the loaded conversations, unions of lists by identifier, and the
// sales agent's view of the workspace.

#include "common/models/conversation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::state::inbox {

// What a user may see of the workspace's conversations: everything, or, for
// a sales agent (role "commercial"), only those assigned to them; an
// unassigned conversation is hidden from a sales agent too. Every list the
// inbox shows (conversations, searches, follow-ups, blocked contacts, message
// hits) goes through this one rule.
struct AgentScope {
    bool salesAgent = false;
    QString uid;

    bool allows(const std::optional<QString>& assignee) const;
    bool allows(const models::Conversation& c) const { return allows(c.assignedTo); }
    QList<models::Conversation> restrict(const QList<models::Conversation>& list) const;
};

// Lower-cased words of the text, split on white space.
QStringList searchWords(const QString& text);

// Every word occurs in the name, phone, company, e-mail or client id; or the
// text's digits (4 at least) occur in the phone.
bool matchesSearch(const models::Conversation& c, const QString& search, const QStringList& words);

// The conversations of the lists, in that order, each id once, that match
// the search; newest last message first.
QList<models::Conversation> localMatches(const QString& search, const QList<QList<models::Conversation>>& lists);

// Each id once, the first list winning; newest last message first.
QList<models::Conversation> unionNewestFirst(const QList<models::Conversation>& first,
                                             const QList<models::Conversation>& second);

} // namespace zerya::state::inbox
