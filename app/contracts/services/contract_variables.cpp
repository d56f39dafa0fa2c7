/*
 * Pairs the template tokens with a client's values and writes those values over the tokens in a
 * template's delta. contractVariables() lists the tokens with their tooltips,
 * contractVariableValues() gives the same tokens in the same order with their values, and
 * fillContractDelta() applies whatever pairs it is handed. Nothing in the code ties the two lists
 * together, so a variable added to one has to be added to the other: a token without a value stays
 * as typed in the contract.
 */
#include "contracts/services/contract_variables.h"

#include "common/models/date_texte.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <stdexcept>

namespace zerya::services {

const QList<ContractVariable>& contractVariables()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ContractVariable> variables{
        {QStringLiteral("{entreprise}"), QStringLiteral("Entreprise du client")},
        {QStringLiteral("{nom}"), QStringLiteral("Nom du responsable")},
        {QStringLiteral("{adresse}"), QStringLiteral("Adresse")},
        {QStringLiteral("{telephone}"), QStringLiteral("Téléphone")},
        {QStringLiteral("{email}"), QStringLiteral("E-mail")},
        {QStringLiteral("{rccm}"), QStringLiteral("RCCM du client")},
        {QStringLiteral("{idnat}"), QStringLiteral("Id. national du client")},
        {QStringLiteral("{impot}"), QStringLiteral("Numéro impôt du client")},
        {QStringLiteral("{date}"), QStringLiteral("Date du jour")},
        {QStringLiteral("{numero}"), QStringLiteral("N° du contrat")},
        {QStringLiteral("{societe}"), QStringLiteral("Votre entreprise")},
    };
    return variables;
}

QString contractClientName(const models::Conversation& conversation)
{
    // Blank is judged on the trimmed text, yet the name keeps its spaces: "  " gives the contact's
    // name, " ABC " comes back as it is.
    const QString& entreprise = conversation.business.entreprise;
    return entreprise.trimmed().isEmpty() ? conversation.contactName : entreprise;
}

QList<QPair<QString, QString>> contractVariableValues(const models::Conversation& conversation,
                                                      const models::InvoiceSettings& invoice, const QString& number,
                                                      const QDate& day)
{
    const models::ClientDetails& b = conversation.business;
    // The calling number wins when filled in and is used as typed; otherwise the conversation's
    // phone gets a "+" in front, so 243001 becomes +243001.
    const QString telephone = b.telAppel.trimmed().isEmpty() ? QStringLiteral("+") + conversation.phone : b.telAppel;
    return {
        {QStringLiteral("{entreprise}"), contractClientName(conversation)},
        {QStringLiteral("{nom}"), conversation.contactName},
        {QStringLiteral("{adresse}"), b.adresse},
        {QStringLiteral("{telephone}"), telephone},
        {QStringLiteral("{email}"), b.email},
        {QStringLiteral("{rccm}"), b.rccm},
        {QStringLiteral("{idnat}"), b.idNat},
        {QStringLiteral("{impot}"), b.numImpot},
        {QStringLiteral("{date}"), models::dateTexte(day)},
        {QStringLiteral("{numero}"), number},
        {QStringLiteral("{societe}"), invoice.companyName},
    };
}

QString fillContractDelta(const QString& deltaJson, const QList<QPair<QString, QString>>& values)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(deltaJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    // An object holding an "ops" member is refused here, although ContractPdf::parse accepts one.
    if (!doc.isArray())
        throw std::runtime_error("le modèle n'est pas une liste d'opérations");
    QJsonArray out;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject())
            throw std::runtime_error("une opération du modèle n'est pas un objet");
        QJsonObject op = element.toObject();
        const QJsonValue insert = op.value(QStringLiteral("insert"));
        if (insert.isString()) {
            QString text = insert.toString();
            // An empty value removes its token. A token is matched within one operation's text:
            // "{nom}" split into "{no" and "m}" over two runs stays.
            for (const auto& [token, value] : values)
                text.replace(token, value);
            op.insert(QStringLiteral("insert"), text);
        }
        out.append(op);
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

} // namespace zerya::services
