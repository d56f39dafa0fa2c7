#pragma once

// A client's conversation as the server creates it (a contact imported, the
// client of a sale recorded "in my clients"): open, nothing unread, and no
// message yet, so below the conversations in the inbox.

#include <QString>
#include <QVariantMap>

namespace zerya::server {

// `shown`: the contact's name; `phone`: the number's digits; `source`:
// where the record comes from ("import", "vente").
QVariantMap newClientConversation(const QString& shown, const QString& phone, const QVariantMap& business,
                                  const QString& source);

} // namespace zerya::server
