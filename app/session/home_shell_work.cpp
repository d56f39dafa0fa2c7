/*
 * Builds the texts the home shell shows, notification titles and bodies and the count on a tab,
 * and holds the one shared set of hooks that other subsystems fill in. The text functions keep no
 * state and work from their argument alone.
 */
#include "session/home_shell_work.h"

#include "common/models/montant_texte.h"

#include <cmath>

namespace zerya::ui {

HomeShellWork& HomeShellWork::instance()
{
    static HomeShellWork work;
    return work;
}

QString shellMoney(double amount)
{
    return models::montantTexte(amount);
}

QPair<QString, QString> operationNotification(const OperationNotice& op)
{
    // The first of company, contact name and phone that is not empty names the client.
    QString client = op.clientCompany;
    if (client.isEmpty())
        client = op.clientContactName;
    if (client.isEmpty())
        client = op.clientPhone;

    QStringList amounts;
    for (const auto& [currency, amount] : op.paidByCurrency)
        amounts << shellMoney(amount) + u' ' + currency;

    QString kind;
    if (op.kind == u"demo")
        kind = QStringLiteral("Frais de démonstration");
    else if (op.kind == u"sale")
        kind = QStringLiteral("Vente");
    else if (op.kind == u"invoice")
        kind = QStringLiteral("Facture à payer");

    const QString title = op.userName + QStringLiteral(" vient d'enregistrer un encaissement");
    const QString body = kind + QStringLiteral(" · ") + amounts.join(QStringLiteral(" + ")) + QStringLiteral(" — ") + client;
    return {title, body};
}

QPair<QString, QString> emailNotification(const EmailNotice& email)
{
    QString name = email.contactName;
    // Without a contact name, a received e-mail falls back to the sender's name, then the sender's
    // address; a sent one shows its recipient.
    if (name.isEmpty()) {
        if (email.received)
            name = email.fromName.isEmpty() ? email.from : email.fromName;
        else
            name = email.to;
    }
    return {QStringLiteral("✉️ ") + name, email.subject};
}

QString badgeText(int count)
{
    if (count < 1)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace zerya::ui
