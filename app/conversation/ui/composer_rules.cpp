/*
 * Plain functions over texts, quick replies and conversations decide what the composer offers,
 * refuses and sends. They touch no widget, and the only state kept between calls is a few
 * constants built on first use. A typed text is read either as a slash query, whose result filters
 * the rows of slashEntries, or as a whole shortcut to expand. variableValues prepares the map that
 * filledContent substitutes into a message. The long-text functions count parts with the same
 * splitter, so notice, question and button announce the same number for the same text.
 */
#include "conversation/ui/composer_rules.h"

#include "common/models/message_text_parts.h"
#include "common/models/message_tokens.h"
#include "common/theme/zerya_theme.h"

#include <QRegularExpression>

namespace zerya::ui::composer {

const QStringList& emojis()
{
    // The two literals are joined before the split, so the space ending the first one is needed:
    // without it the last emoji of one line and the first of the next would form a single entry.
    static const QStringList all = QString::fromUtf8(
                                       "🙂 😊 😁 😀 😃 😄 🤝 👍 🙏 👌 👏 💪 ✅ ❌ ⚠️ ❗ 📞 📱 💬 📩 📎 📷 🎥 🎤 💰 💵 💳 🧾 "
                                       "🛒 📦 🚚 🏬 📍 🗓️ ⏰ ⌛ 🔁 🔎 📝 📊 😉 😍 🥰 😅 😂 🤔 😐 😔 ❤️ 🔥 ⭐ 🎉 🎁 ☀️ 🌙 💡")
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return all;
}

std::optional<QString> slashQueryOf(const QString& text)
{
    static const QRegularExpression slash(QStringLiteral("^/([a-z0-9_]*)$"));
    // " /Prix_1 " gives "prix_1". A lone "/" gives an empty query, which is not the same as none:
    // slashEntries then lists everything. "/prix 2" gives none because of its inner space.
    const QRegularExpressionMatch match = slash.match(text.trimmed().toLower());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<models::QuickReply> typingShortcutIn(const QList<models::QuickReply>& replies, const QString& text)
{
    const QString typed = text.trimmed().toLower();
    if (typed.isEmpty())
        return std::nullopt;
    // With duplicate shortcuts the first in list order wins; a reply not marked expand is passed
    // over even when its shortcut matches.
    for (const models::QuickReply& reply : replies) {
        if (reply.expand && reply.shortcut.trimmed().toLower() == typed)
            return reply;
    }
    return std::nullopt;
}

QList<SlashEntry> slashEntries(const QList<data::SlashTemplate>& templates, const QList<models::QuickReply>& replies,
                               const QString& query)
{
    QList<SlashEntry> entries;
    // The query must already be lower-case, as slashQueryOf returns it: names are lower-cased for
    // the comparison, shortcuts are compared as they stand. A template without a shortcut can be
    // found only by its name.
    for (const data::SlashTemplate& t : templates) {
        if (query.isEmpty() || t.shortcut.value_or(QString()).startsWith(query) || t.name.toLower().contains(query))
            entries << t;
    }
    for (const models::QuickReply& reply : replies) {
        if (query.isEmpty() || reply.shortcut.startsWith(query))
            entries << reply;
    }
    return entries;
}

bool canSend(const QString& text, const std::optional<models::AutoMessageContent>& attached)
{
    if (!attached)
        return !text.trimmed().isEmpty();
    // Works on a copy, so the attached content keeps its own text. The field's text replaces it
    // even when empty, and isValid judges the result.
    models::AutoMessageContent content = *attached;
    content.text = text.trimmed();
    return content.isValid();
}

QString withoutLogTag(const QString& text)
{
    // "[tag] Refus" gives "Refus": the search finds position 4 and the cut starts two characters
    // later. Without the sequence the search returns -1 and the text comes back whole.
    const qsizetype tagEnd = text.indexOf(QStringLiteral("] "));
    return tagEnd > 0 ? text.mid(tagEnd + 2) : text;
}

QString contentIcon(const models::AutoMessageContent& content)
{
    // The kind is tested before the media, so content with buttons gets the button icon even if it
    // also carries an image.
    if (content.kind == models::AutoMessageKind::Buttons)
        return QStringLiteral("smart_button");
    if (content.kind == models::AutoMessageKind::List)
        return QStringLiteral("list");
    switch (content.mediaType) {
    case models::AutoMediaType::Image:
        return QStringLiteral("image");
    case models::AutoMediaType::Audio:
        return QStringLiteral("mic");
    case models::AutoMediaType::Video:
        return QStringLiteral("videocam");
    case models::AutoMediaType::Document:
        return QStringLiteral("description");
    case models::AutoMediaType::None:
        break;
    }
    return QStringLiteral("bolt");
}

QString blockedText()
{
    return QStringLiteral("Contact bloqué. L'historique reste consultable ; pour lui réécrire, débloquez-le depuis le "
                          "menu ⋮.");
}

QString windowClosedText()
{
    return QStringLiteral("Fenêtre de 24h fermée : le client doit d'abord vous écrire, ou envoyez un modèle approuvé.");
}

std::optional<QString> refusalFor(const models::Conversation& conversation, const QList<models::Message>& messages,
                                  const QDateTime& now)
{
    // The block comes first: a blocked contact whose window is also closed gets the blocked text.
    if (conversation.blocked)
        return blockedText();
    if (!conversation.windowOpenWith(messages, now))
        return windowClosedText();
    return std::nullopt;
}

QMap<QString, QString> variableValues(const models::Conversation& conversation, const QString& sender,
                                      const QString& company, int hour)
{
    // An assigned name made only of spaces counts as missing and gives way to the sender.
    QString agent = conversation.assignedToName.value_or(QString()).trimmed();
    if (agent.isEmpty())
        agent = sender.trimmed();
    QString client = conversation.contactName.trimmed();
    // Matches a letter of any alphabet, so a name in Arabic script is kept while one made of
    // digits, signs or emojis is not.
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    // A contact known only by the number has no name to greet.
    if (client == conversation.conversationId || client == conversation.phone || !client.contains(letter))
        client.clear();
    return {
        {QStringLiteral("salutation"), models::salutationAt(hour)},
        {QStringLiteral("agent"), agent},
        {QStringLiteral("entreprise"), company.trimmed()},
        {QStringLiteral("client"), client},
    };
}

// Takes the content by value: the caller's original keeps its variables and can be filled again
// for another conversation.
models::AutoMessageContent filledContent(models::AutoMessageContent content, const QMap<QString, QString>& values)
{
    content.text = models::renderMessageTokens(content.text, values);
    for (QString& title : content.buttons)
        title = models::renderMessageTokens(title, values);
    content.listButtonLabel = models::renderMessageTokens(content.listButtonLabel, values);
    for (QString& option : content.listItems)
        option = models::renderMessageTokens(option, values);
    return content;
}

namespace {

// "4 096": thousands apart by a no-break space, as French writes them.
QString composerCount(qsizetype n)
{
    // Separators go in from right to left, so an insertion never shifts the positions still to
    // come. For 1234567 they land at 4, then at 1; for 100 the loop does not run.
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

} // namespace

QString longTextNotice(const QString& text)
{
    // The size is in UTF-16 units, so an emoji such as 🙂 counts for two.
    return QStringLiteral("Trop long pour un seul message WhatsApp (%1 caractères sur %2) : il partira en %3 messages.")
        .arg(composerCount(text.trimmed().size()), composerCount(models::kWhatsappTextLimit),
             QString::number(models::splitForWhatsapp(text).size()));
}

QString longTextQuestion(const QString& text)
{
    const qsizetype parts = models::splitForWhatsapp(text).size();
    return QStringLiteral("Ce message compte %1 caractères ; WhatsApp en accepte %2 au plus par message. Il partira "
                          "en %3 messages, coupés entre deux paragraphes ou deux phrases.")
        .arg(composerCount(text.trimmed().size()), composerCount(models::kWhatsappTextLimit), QString::number(parts));
}

QString longTextConfirmLabel(const QString& text)
{
    return QStringLiteral("Envoyer en %1 messages").arg(models::splitForWhatsapp(text).size());
}

// Only describes the question; showing it and acting on the answer are left to the caller.
ConfirmSheet longTextSheet(const QString& text, const QString& cancelLabel)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("messageTropLong");
    question.title = QStringLiteral("Message trop long");
    question.text = longTextQuestion(text);
    question.cancelLabel = cancelLabel;
    question.confirmLabel = longTextConfirmLabel(text);
    question.confirmColor = theme::brandRed();
    return question;
}

} // namespace zerya::ui::composer
