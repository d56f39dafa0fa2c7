#pragma once

// The four cloud calls that administer the workspace's WhatsApp Business
// account. Every failure is a WhatsappAdminException: a refusal of the
// server keeps its message, anything else gets the operation's sentence.

#include "base/errors.h"
#include "common/cloud/callable_client.h"
#include "templates/models/whatsapp_state.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zerya::data {

class WhatsappAdminException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

struct ResultatDeliaison {
    bool desabonne = false; // the number's messages no longer reach us
    QString erreurMeta;     // what Meta answered when it refused; empty: nothing
};

class WhatsappAdminRepository {
public:
    explicit WhatsappAdminRepository(QString tenantId, CallableClient client = CallableClient());

    // No state in the reply: the state of a workspace without a number.
    QCoro::Task<models::EtatWhatsApp> etat() const;
    // Values are sent as given; the caller trims them.
    QCoro::Task<void> enregistrerProfil(QString about, QString address, QString description, QString email,
                                        QString vertical, QStringList websites) const;
    // mimeType: "image/png" or "image/jpeg".
    QCoro::Task<void> enregistrerLogo(QString base64, QString mimeType) const;
    // confirmation: what the person typed; the server judges it.
    QCoro::Task<ResultatDeliaison> delier(QString confirmation) const;

private:
    QString m_tenantId;
    CallableClient m_client;
};

} // namespace zerya::data
