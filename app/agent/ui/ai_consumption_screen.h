#pragma once

// "Consommation de l'IA": what the AI cost the workspace over a chosen
// period, its calls, tokens, cache share and cost per call, by provider and
// by channel, so that providers compare on their cost per call. For the
// platform's operator only.

#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class AiConsumptionScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;        // the signed-in user; its workspace
        std::optional<data::CallableClient> client; // none: the process's
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit AiConsumptionScreen(Deps deps, QWidget* parent = nullptr);
    ~AiConsumptionScreen() override;

    // Reads the report of the current period; a failure replaces the body
    // with its text and "Réessayer".
    QCoro::Task<void> charger();
    // A chip: its period, then a load ("perso" asks for the range first).
    QCoro::Task<void> choisirPeriode(QString key);

    bool allowed() const { return m_repository.has_value(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString periodKey() const { return m_periodKey; }
    const std::optional<models::AiUsageReport>& report() const { return m_report; }
    QPair<QDate, QDate> bornes() const;

signals:
    // After every redraw of the body.
    void changed();

private:
    void rebuild();
    QWidget* selecteurPeriode(QWidget* parent);
    QWidget* totaux(const models::AiUsage& usage, QWidget* parent);
    QWidget* parFournisseur(const models::AiUsage& usage, QWidget* parent);
    QWidget* parCanal(const models::AiUsage& usage, QWidget* parent);

    Deps m_deps;
    std::optional<data::SuperAdminRepository> m_repository; // none: refused
    bool m_loading = true;
    QString m_error;
    QString m_periodKey = QStringLiteral("mois");
    std::optional<QPair<QDate, QDate>> m_custom;
    std::optional<models::AiUsageReport> m_report;
    int m_loads = 0; // numbers the loads: only the latest lands

    QPushButton* m_refresh = nullptr;
    QWidget* m_bodyBox = nullptr;
    QVBoxLayout* m_body = nullptr;
};

} // namespace zerya::ui
