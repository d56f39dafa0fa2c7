#pragma once

// The outgoing messages that carry a contract's signing link to the
// client's WhatsApp conversation, and the local file name of its PDF.

#include "common/models/whatsapp_template.h"
#include "contracts/models/contract.h"

#include <QString>
#include <QVariantMap>

namespace zerya::services {

// "Bonjour, voici votre contrat <number> à signer électroniquement : <link>"
QString contractLinkText(const QString& number, const QString& link);

// The free-text message: the text trimmed, with the link on a line of its
// own at the end when the text lost it. Without the server time (the
// repository stamps it).
QVariantMap contractFreeTextMessage(const models::Contract& contract, const QString& text, const QString& link,
                                    const QString& agentName);
QVariantMap contractTemplateMessage(const models::Contract& contract, const models::WhatsAppTemplate& chosen,
                                    const QString& link, const QString& agentName);

// What completes the template's dynamic URL button from the link.
QString contractButtonSuffix(const models::WhatsAppTemplate& chosen, const QString& link);

// Whether a template would carry the link: a dynamic URL button, or a body
// of exactly one variable. Any other template would go without it.
bool contractTemplateCarriesLink(const models::WhatsAppTemplate& chosen);
// The hint under a template's name in the picker.
QString contractTemplateHint(const models::WhatsAppTemplate& chosen);

// The local file name of a contract's PDF, made safe: the number comes from
// a stored document.
QString contractPdfFileName(const QString& number, const QString& suffix = {});

} // namespace zerya::services
