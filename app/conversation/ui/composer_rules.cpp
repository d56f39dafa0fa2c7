#include "conversation/ui/composer_rules.h"

#include <QRegularExpression>

namespace zerya::ui::composer {

const QStringList& emojis()
{
    static const QStringList all = QString::fromUtf8(
                                       "🙂 😊 😁 😀 😃 😄 🤝 👍 🙏 👌 👏 💪 ✅ ❌ ⚠️ ❗ 📞 📱 💬 📩 📎 📷 🎥 🎤 💰 💵 💳 🧾 "
                                       "🛒 📦 🚚 🏬 📍 🗓️ ⏰ ⌛ 🔁 🔎 📝 📊 😉 😍 🥰 😅 😂 🤔 😐 😔 ❤️ 🔥 ⭐ 🎉 🎁 ☀️ 🌙 💡")
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return all;
}

std::optional<QString> slashQueryOf(const QString& text)
{
    static const QRegularExpression slash(QStringLiteral("^/([a-z0-9_]*)$"));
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
    models::AutoMessageContent content = *attached;
    content.text = text.trimmed();
    return content.isValid();
}

QString withoutLogTag(const QString& text)
{
    const qsizetype tagEnd = text.indexOf(QStringLiteral("] "));
    return tagEnd > 0 ? text.mid(tagEnd + 2) : text;
}

QString contentIcon(const models::AutoMessageContent& content)
{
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

} // namespace zerya::ui::composer
