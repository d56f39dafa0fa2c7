#pragma once

// The road of a staff letter, without any screen: number, PDF and upload
// (letters only), document, then sending. Each step's failure reaches the
// caller with its own text; what is stored stays stored.

#include "base/errors.h"
#include "common/models/invoice_settings.h"
#include "hr/data/lettre_repository.h"
#include "hr/models/lettre.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::hr {

// The letter was stored but its sending failed: the message is the
// sending's own; `lettre()` is the stored letter, to send again as it is.
class EnvoiLettreEchoue : public UserFacingError {
public:
    EnvoiLettreEchoue(models::Lettre lettre, QString message);
    const models::Lettre& lettre() const { return m_lettre; }

private:
    models::Lettre m_lettre;
};

struct LettreEnvoyee {
    models::Lettre lettre; // as stored: identifier, number and PDF address set
    models::RapportEnvoiLettre rapport;
};

// What builds a letter's PDF; empty: LettrePdf::build.
using FabriquePdfLettre = std::function<QCoro::Task<QByteArray>(models::Lettre, models::InvoiceSettings)>;

// Stores a new letter from the composer's one: a number from the cloud, the
// signature line made effective, the device's time, for the form `lettre`
// the PDF built and uploaded under LettrePdf::fileName, then the document.
// The stored letter (identifier, number and PDF address set).
QCoro::Task<models::Lettre> enregistrerLettre(data::LettreRepository repository, models::Lettre brouillon,
                                              models::InvoiceSettings settings, FabriquePdfLettre fabrique = {});

// Stores the letter (unless `dejaEnregistree` is given: that stored letter is
// sent as it is, with no new number nor document), then sends it on the
// chosen channels with its PDF address. A failed sending throws
// EnvoiLettreEchoue carrying the stored letter to pass back here.
QCoro::Task<LettreEnvoyee> enregistrerEtEnvoyer(data::LettreRepository repository, models::Lettre brouillon,
                                                models::InvoiceSettings settings, bool email, bool whatsapp,
                                                std::optional<models::Lettre> dejaEnregistree = std::nullopt,
                                                FabriquePdfLettre fabrique = {});

} // namespace zerya::hr
