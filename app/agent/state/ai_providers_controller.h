#pragma once

// The AI providers registry's flows: the list read (again), a trial, the
// switch to a provider, a removal and the switch back to the historic
// configuration. The platform's operator alone: for anyone else there is no
// repository and every flow does nothing.

#include "agent/data/ai_provider_repository.h"
#include "agent/models/ai_provider.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

class AiProvidersController : public QObject {
    Q_OBJECT
public:
    // A trial's answer, or the failure of the call itself.
    struct Trial {
        std::optional<models::AiProviderTrial> result;
        QString failure;
    };

    // `client`: none, the process's.
    AiProvidersController(const std::optional<models::AppUser>& user, std::optional<data::CallableClient> client,
                          QObject* parent = nullptr);
    ~AiProvidersController() override;

    bool allowed() const { return m_repository.has_value(); }
    // For the declaration form, which saves through it; none: refused.
    const std::optional<data::AiProviderRepository>& repository() const { return m_repository; }
    bool loading() const { return m_loading; }
    const QString& error() const { return m_error; }
    const QList<models::AiProvider>& providers() const { return m_providers; }

    // Reads the registry again; only the latest read lands.
    QCoro::Task<void> charger();
    // One real call to the provider.
    QCoro::Task<Trial> essayer(QString id);
    // Then reads again.
    QCoro::Task<void> activer(models::AiProvider provider);
    QCoro::Task<void> supprimer(QString id);
    QCoro::Task<void> toutEteindre();

signals:
    // The list, its read or its error moved.
    void changed();
    // A write refused, in the person's words.
    void failed(const QString& text);
    // Before the list is read again.
    void activated(const QString& name);
    // Once the list is read again.
    void switchedOff();

private:
    std::optional<data::AiProviderRepository> m_repository; // none: refused
    QList<models::AiProvider> m_providers;
    bool m_loading = false;
    QString m_error;
    int m_loads = 0;
};

} // namespace zerya::state
