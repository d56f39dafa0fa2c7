#pragma once

// The flows of one workspace's AI sheet in the operator's console: its
// consumption over the console's period, the agent switched on or off and
// the templates it may send. Every change is written at once and the report
// read again; nothing is written before a read has succeeded, nor while
// the last one failed, nor during another change.

#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

class AiTenantController : public QObject {
    Q_OBJECT
public:
    // `from`, `to`: the period's day keys.
    AiTenantController(data::SuperAdminRepository repository, QString tenantId, QString from, QString to,
                       QObject* parent = nullptr);
    ~AiTenantController() override;

    const std::optional<models::AiUsageReport>& report() const { return m_report; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    // The last read succeeded.
    bool readOk() const { return m_readOk; }
    bool mayAct() const { return m_report && m_readOk && !m_busy; }
    const QString& readError() const { return m_readError; }
    // The last change's refusal.
    const QString& error() const { return m_error; }

    QCoro::Task<void> charger();
    // Switches the agent to the other state.
    QCoro::Task<void> basculer();
    // Removes the declaration of that name.
    QCoro::Task<void> retirer(QString name);
    // Adds the declaration, or replaces the one of its name.
    QCoro::Task<void> enregistrerModele(models::AiTemplateDecl decl);
    // Writes the declarations whole.
    QCoro::Task<void> enregistrerModeles(QList<models::AiTemplateDecl> templates);

signals:
    // The report, its read, the wait or the error moved.
    void changed();
    // A change refused, in the person's words.
    void failed(const QString& text);

private:
    // One write of `setTenantAi`, then the report read again.
    QCoro::Task<void> agir(std::optional<bool> enabled, std::optional<QList<models::AiTemplateDecl>> templates);

    data::SuperAdminRepository m_repository;
    QString m_tenantId;
    QString m_from;
    QString m_to;
    std::optional<models::AiUsageReport> m_report;
    bool m_readOk = false;
    bool m_loading = false;
    QString m_readError;
    bool m_busy = false;
    QString m_error;
};

} // namespace zerya::state
