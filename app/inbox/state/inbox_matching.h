#pragma once

// In-memory pieces of the inbox list: the word and digit match of a search
// over the loaded conversations, and unions of lists by identifier.

#include "common/models/conversation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::state::inbox {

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
