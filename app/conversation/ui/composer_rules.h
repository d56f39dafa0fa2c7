#pragma once

// The composer's rules apart from its widgets: what a typed text means
// (a "/" query, an expanding shortcut), what the "/" panel lists, what can
// be sent, and the emoji panel's choice.

#include "common/models/auto_message_content.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "common/models/quick_reply.h"
#include "sync/data/quick_reply_cache.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace zerya::ui::composer {

// The 56 emojis of the panel, in order.
const QStringList& emojis();

// The query of a text that is a slash followed only by lowercase letters,
// digits and underscores (compared trimmed and lower-cased); none otherwise.
std::optional<QString> slashQueryOf(const QString& text);

// The first expanding quick reply whose shortcut is the whole text (both
// trimmed, case ignored); none for an empty text.
std::optional<models::QuickReply> typingShortcutIn(const QList<models::QuickReply>& replies, const QString& text);

// One row of the "/" panel.
using SlashEntry = std::variant<data::SlashTemplate, models::QuickReply>;

// Templates first (all for an empty query, else those whose shortcut starts
// with it or whose name contains it), then quick replies (all, else those
// whose shortcut starts with it), each in the cache's order.
QList<SlashEntry> slashEntries(const QList<data::SlashTemplate>& templates, const QList<models::QuickReply>& replies,
                               const QString& query);

// Whether the send button sends: the attached content with the field's
// trimmed text must be valid; without one, the trimmed text must not be empty.
bool canSend(const QString& text, const std::optional<models::AutoMessageContent>& attached);

// An error's text for the user: what follows the first "] " when that
// sequence comes after the first character.
QString withoutLogTag(const QString& text);

// The icon name of a quick reply's content.
QString contentIcon(const models::AutoMessageContent& content);

// The fixed explanations the composer shows instead of its field.
QString blockedText();
QString windowClosedText();
// Why nothing typed may go to the conversation, as its composer says it
// (blocked, then WhatsApp's 24-hour window over its loaded messages); none
// when a free message may go. Forwards follow the same rule.
std::optional<QString> refusalFor(const models::Conversation& conversation, const QList<models::Message>& messages,
                                  const QDateTime& now);

// The values of the message variables ("salutation", "agent",
// "entreprise", "client") for this conversation, as the client will read
// them: the greeting of the hour, the assigned agent or else the sender,
// the company's name, the contact's name unless it is only the number.
QMap<QString, QString> variableValues(const models::Conversation& conversation, const QString& sender,
                                      const QString& company, int hour);
// The content with its variables filled: text, button titles, list label
// and options.
models::AutoMessageContent filledContent(models::AutoMessageContent content, const QMap<QString, QString>& values);

// The line under the field while the text is too long for one message.
QString longTextNotice(const QString& text);
// The question asked before a text too long for one WhatsApp message goes
// in several: its text, and the confirming button's label.
QString longTextQuestion(const QString& text);
QString longTextConfirmLabel(const QString& text);
// That question as a sheet, its cancelling button named by the caller.
ConfirmSheet longTextSheet(const QString& text, const QString& cancelLabel);

} // namespace zerya::ui::composer
