#pragma once

// The client a card's contact buttons act on, and the digits of a phone
// number as the call and chat links want them.

#include <QString>
#include <QStringView>

namespace zerya::models {

struct ClientCible {
    QString conversationId; // empty: the client has no conversation in the inbox
    QString name;
    QString phone; // as stored: spaces, "+" and other signs included
    QString email;

    // The name, else "+" and the phone, else "—".
    QString titre() const;
};

// The ASCII digits 0 to 9 of the text, in order; every other character goes.
QString chiffresTel(QStringView text);

} // namespace zerya::models
