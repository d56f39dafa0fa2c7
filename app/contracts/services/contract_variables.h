#pragma once

// The variables of a contract template and how a generated contract fills
// them in the template's delta document.

#include "common/models/conversation.h"
#include "common/models/invoice_settings.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace zerya::services {

// The variables in the order they are replaced, each with its tooltip.
struct ContractVariable {
    QString token;
    QString tooltip;
};
const QList<ContractVariable>& contractVariables();

// The company name of the client: `entreprise` unless blank, else the
// contact's name.
QString contractClientName(const models::Conversation& conversation);

// Token → value, in replacement order.
QList<QPair<QString, QString>> contractVariableValues(const models::Conversation& conversation,
                                                      const models::InvoiceSettings& invoice, const QString& number,
                                                      const QDate& day);

// Replaces the variables inside each text run of the delta (a JSON array
// of operations), each replacement working on the result of the previous
// one; embedded items and attributes stay. A body that is not a JSON array
// of objects throws std::runtime_error with the decoding error.
QString fillContractDelta(const QString& deltaJson, const QList<QPair<QString, QString>>& values);

} // namespace zerya::services
