/*
 * Turns a user into a reach and applies it to conversation queries as an equality filter on
 * assignedTo.
 */
#include "common/cloud/conversation_reach.h"

#include "common/models/app_user.h"

namespace zerya::cloud {

ConversationReach ConversationReach::of(const models::AppUser& user)
{
    return user.isCommercial() ? assignedTo(user.uid) : ConversationReach();
}

ConversationReach ConversationReach::assignedTo(QString uid)
{
    ConversationReach reach;
    // Set even for an empty uid, which therefore never widens to the whole workspace.
    reach.m_confined = true;
    reach.m_assignee = std::move(uid);
    return reach;
}

Query ConversationReach::apply(Query query) const
{
    if (whole())
        return query;
    return query.where(QStringLiteral("assignedTo"), FilterOp::Equal, m_assignee);
}

} // namespace zerya::cloud
