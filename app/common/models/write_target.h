#pragma once

// A client to write to from outside the inbox, as the calling screen knows
// it: its name, its WhatsApp number (international digits, no leading
// plus), its e-mail address and its conversation, each possibly empty.

#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct WriteTarget {
    QString name;
    QString phone;
    QString email;
    QString conversationId; // empty: the client has no conversation

    bool hasWhatsapp() const;
    bool hasEmail() const; // an at sign in the trimmed address
    bool canWrite() const { return hasWhatsapp() || hasEmail(); }
    // The trimmed name, else the address, else "+" and the number.
    QString label() const;

    // Keys "name", "phone", "email", "conversationId": how a target travels
    // in the arguments of a sheet opened by name.
    QVariantMap toMap() const;
    static WriteTarget fromMap(const QVariantMap& map);
};

} // namespace zerya::models
