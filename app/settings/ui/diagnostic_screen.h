#pragma once

// The page any user opens when the application is slow or cut off: the
// network link, the server's reachability, the sign-in token, one measured
// server read and the start-up steps, with a report to copy for support.

#include "settings/data/diagnostic.h"

#include "base/subscription.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui::settings {

class DiagnosticScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString tenantId; // the signed-in user's workspace
        data::DiagnosticProbe probe;
        std::function<QList<data::LinkType>()> readLinks = data::currentLinks;
        std::function<void()> reconnect; // none: recycle the process's connection, forced
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit DiagnosticScreen(Deps deps, QWidget* parent = nullptr);

    QString report() const;
    void copyReport();
    QCoro::Task<void> testServer();

private:
    void readLink();
    void refresh();

    Deps m_deps;
    std::optional<QString> m_link;
    std::optional<QString> m_token;
    std::optional<qint64> m_measuredMs;
    std::optional<QString> m_failure;
    bool m_measuring = false;
    Subscription m_health;

    QLabel* m_linkValue = nullptr;
    QLabel* m_serverValue = nullptr;
    QLabel* m_tokenValue = nullptr;
    QLabel* m_roundTripValue = nullptr;
    QPushButton* m_test = nullptr;
    QList<QLabel*> m_stepValues;
};

} // namespace zerya::ui::settings
