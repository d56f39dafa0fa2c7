/*
 * Builds the message maps that send a signing link to a conversation, either as free text or
 * through a WhatsApp template, and the file name of the contract's PDF. For a template, the link
 * goes into the dynamic URL button if there is one, otherwise into the body when it has exactly
 * one variable. The check for whether a template carries the link and the picker's hint repeat
 * these two conditions, so the three must change together. Nothing is sent or stored here; the
 * maps start with the status "pending".
 */
#include "contracts/services/contract_link_message.h"

#include "common/services/file_export.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVariantList>

namespace zerya::services {

QString contractLinkText(const QString& number, const QString& link)
{
    return QStringLiteral("Bonjour, voici votre contrat ") + number +
           QStringLiteral(" à signer électroniquement : ") + link;
}

QVariantMap contractFreeTextMessage(const models::Contract& contract, const QString& text, const QString& link,
                                    const QString& agentName)
{
    QString body = text.trimmed();
    // The link is searched for as an exact substring, so one that was edited or cut short counts
    // as lost and the full link is appended. A text of only spaces gives a line break followed by
    // the link.
    if (!body.contains(link))
        body += QLatin1Char('\n') + link;
    return {{QStringLiteral("conversationId"), contract.conversationId},
            {QStringLiteral("direction"), QStringLiteral("outgoing")},
            {QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("text"), body},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("agentName"), agentName}};
}

QString contractButtonSuffix(const models::WhatsAppTemplate& chosen, const QString& link)
{
    const QString url = chosen.dynamicUrlButtonUrl().value_or(QString());
    // The button stores a URL with a placeholder, and only the part that replaces it is sent. With
    // the button "site/c?t={{1}}" and the link "site/c?t=abc", the placeholder is at 9 and the
    // suffix is "abc". Position 0 is refused because an empty prefix would match whatever the link
    // is; -1 means there is no placeholder.
    const qsizetype at = url.indexOf(QStringLiteral("{{1}}"));
    if (at > 0 && link.startsWith(url.left(at)))
        return link.mid(at);
    const QUrl parsed(link);
    // When the link does not start with the button's prefix, its "t" parameter is used,
    // percent-decoded. Without one, the whole link is the last resort.
    if (parsed.isValid() && QUrlQuery(parsed).hasQueryItem(QStringLiteral("t")))
        return QUrlQuery(parsed).queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
    return link;
}

QVariantMap contractTemplateMessage(const models::Contract& contract, const models::WhatsAppTemplate& chosen,
                                    const QString& link, const QString& agentName)
{
    QVariantList components;
    const QVariantMap textParameter{{QStringLiteral("type"), QStringLiteral("text")}};
    // The button is tested first, so the body variable is considered only for a template that has
    // no dynamic URL button. The index goes out as a string.
    if (const std::optional<int> button = chosen.dynamicUrlButtonIndex()) {
        QVariantMap parameter = textParameter;
        parameter.insert(QStringLiteral("text"), contractButtonSuffix(chosen, link));
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("button")},
                                  {QStringLiteral("sub_type"), QStringLiteral("url")},
                                  {QStringLiteral("index"), QString::number(*button)},
                                  {QStringLiteral("parameters"), QVariantList{parameter}}};
    } else if (chosen.variableCount() == 1) {
        // The body variable receives the whole link, unlike the button, which gets only the
        // suffix.
        QVariantMap parameter = textParameter;
        parameter.insert(QStringLiteral("text"), link);
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                  {QStringLiteral("parameters"), QVariantList{parameter}}};
    }
    QVariantMap message{{QStringLiteral("conversationId"), contract.conversationId},
                        {QStringLiteral("direction"), QStringLiteral("outgoing")},
                        {QStringLiteral("type"), QStringLiteral("template")},
                        {QStringLiteral("templateName"), chosen.name()},
                        {QStringLiteral("templateLang"),
                         chosen.language().isEmpty() ? QStringLiteral("fr") : chosen.language()},
                        {QStringLiteral("text"), QStringLiteral("📝 Contrat ") + contract.number +
                                                     QStringLiteral(" — lien de signature")},
                        {QStringLiteral("status"), QStringLiteral("pending")},
                        {QStringLiteral("agentName"), agentName}};
    // The key is left out entirely when neither case applied. Such a message goes without the
    // link, which contractTemplateCarriesLink tells beforehand.
    if (!components.isEmpty())
        message.insert(QStringLiteral("templateComponents"), components);
    return message;
}

bool contractTemplateCarriesLink(const models::WhatsAppTemplate& chosen)
{
    return chosen.dynamicUrlButtonIndex().has_value() || chosen.variableCount() == 1;
}

QString contractTemplateHint(const models::WhatsAppTemplate& chosen)
{
    if (chosen.dynamicUrlButtonIndex())
        return QStringLiteral("🔗 bouton à lien dynamique");
    if (chosen.variableCount() == 1)
        return QStringLiteral("le lien remplit {{1}}");
    return QString::number(chosen.variableCount()) + QStringLiteral(" variable(s)");
}

QString contractPdfFileName(const QString& number, const QString& suffix)
{
    // The base first, so that nothing of the number can eat the extension.
    const QString base = nomDeFichierSur(number + suffix, QStringLiteral("contrat") + suffix);
    return nomDeFichierSur(base + QStringLiteral(".pdf"));
}

} // namespace zerya::services
