#pragma once

// Reads and writes the contracts, their templates and the feature's
// settings, and calls the contract e-mail cloud function. Built per use.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "contracts/models/contract.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct ContractTotals {
    qint64 generated = 0;
    qint64 signed_ = 0;
};

// A capped read of contracts; `tronque` when more matched than were read.
struct ContratsLus {
    QList<models::Contract> contracts;
    bool tronque = false;
};

class ContractRepository {
public:
    static constexpr int kWatchLimit = 300;
    static constexpr int kMineLimit = 500;

    // Null documents: the process's cloud connection. An empty site: the
    // maker's web host of the process's settings, else its functions host.
    explicit ContractRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                CallableClient client = CallableClient(), QString site = {});

    const QString& tenantId() const { return m_tenantId; }

    Stream<QList<models::Contract>> watchContracts() const;
    // A fresh identifier for a contract about to be stored, so that a retry
    // writes the same document.
    QString reserveContractId() const;
    // Writes the whole contract (under its id when it has one) with
    // createdAt stamped by the server; the document id.
    QCoro::Task<QString> createContract(models::Contract contract) const;
    QCoro::Task<void> attachPdf(QString contractId, QString url) const;
    QCoro::Task<void> markSent(QString contractId) const;
    QCoro::Task<void> deleteContract(QString contractId) const;
    QString signUrl(const models::Contract& contract) const;
    // Fails only with ContractException.
    QCoro::Task<void> sendContractEmail(QString contractId, QString text, QString to) const;
    // Newest first; the 500 oldest of the range when it holds more.
    QCoro::Task<QList<models::Contract>> fetchMine(QString uid, QDateTime start, QDateTime end) const;
    // The same contracts read newest first, so that a capped read keeps the
    // 500 most recent; the cap flagged.
    QCoro::Task<ContratsLus> fetchMineRecent(QString uid, QDateTime start, QDateTime end) const;
    QCoro::Task<ContractTotals> totalsForCity(QString city) const;
    QCoro::Task<ContractTotals> totalsForAgent(QString uid) const;

    QCoro::Task<QList<models::ContractTemplate>> fetchTemplates() const;
    Stream<QList<models::ContractTemplate>> watchTemplates() const;
    QCoro::Task<void> saveTemplate(models::ContractTemplate contractTemplate) const;
    // Administrators only: anyone else gets a ContractException and nothing
    // is deleted.
    QCoro::Task<void> deleteTemplate(QString templateId, models::AppUser by) const;

    // The end of the conversation's 24-hour window in milliseconds since
    // the epoch; 0 when unknown or the conversation is absent.
    QCoro::Task<qint64> conversationWindowEnd(QString conversationId) const;
    // Adds the outgoing message (the server stamps its time), then merges the
    // conversation's last-message fields; one write after the other.
    QCoro::Task<void> postLinkMessage(QString conversationId, QVariantMap message, QString number) const;

    QCoro::Task<models::ContractSettings> fetchSettings() const;
    QCoro::Task<void> saveSettings(models::ContractSettings settings) const;

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args) const;
    QCoro::Task<ContractTotals> totalsWhere(QString field, QString value) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
    QString m_site;
};

} // namespace zerya::data
