#pragma once

// "Rappels d'abonnement": on or off, and up to four days of the month, for
// the reminders the cloud sends to the workspace's own subscribers, with a
// dry run of today's sending. Administrators only.

#include "common/models/app_user.h"
#include "settings/data/subscriber_reminder_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class RappelAbonnementScreen : public QWidget {
    Q_OBJECT
public:
    // `documents`: null for the process's cloud connection.
    RappelAbonnementScreen(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                           std::function<void()> onBack, QWidget* parent = nullptr);
    ~RappelAbonnementScreen() override;

    // A chosen day is dropped; past four, the earliest makes room.
    static QList<int> toggled(QList<int> days, int day);
    // The dry run's result as a sentence.
    static QString dryRunText(const QVariantMap& result);
    // A failure of the dry run as a sentence: a bracketed code in front dropped.
    static QString dryRunFailureText(const std::exception_ptr& error);

    QCoro::Task<void> read();
    QCoro::Task<void> save();
    QCoro::Task<void> dryRun();
    void toggleDay(int day);

    bool loading() const { return m_loading; }
    bool readFailed() const { return !m_readError.isEmpty(); }
    bool actif() const { return m_settings.actif; }
    const QList<int>& jours() const { return m_settings.jours; }

private:
    void refresh();

    std::optional<data::SubscriberReminderRepository> m_repository;
    data::SubscriberReminderSettings m_settings;
    bool m_loading = true;
    bool m_busy = false;
    QString m_readError;
    QString m_result;

    QStackedWidget* m_stack = nullptr;
    QFrame* m_readBanner = nullptr;
    QLabel* m_readMessage = nullptr;
    QFrame* m_templatesBanner = nullptr;
    QLabel* m_templatesText = nullptr;
    QCheckBox* m_switch = nullptr;
    QLabel* m_switchSubtitle = nullptr;
    QList<QToolButton*> m_days;
    QLabel* m_summary = nullptr;
    QPushButton* m_dryRunButton = nullptr;
    QLabel* m_resultBox = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace zerya::ui
