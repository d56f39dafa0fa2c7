#pragma once

// "Succursales": the workspace's branches, live, each opened in the branch
// form and saved from what it returns, plus the workspace-wide switch that
// keeps new-message alerts within a branch. Administrators only.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "settings/ui/city_form.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class CityRepository;
class NotificationScopeRepository;
}

namespace zerya::ui {

class CitiesScreen : public QWidget {
    Q_OBJECT
public:
    // `documents`: null for the process's cloud connection.
    CitiesScreen(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                 std::function<void()> onBack, QWidget* parent = nullptr);
    ~CitiesScreen() override;

    // "UTC+2 · 3 agent(s) · 1 pub(s) · 0 mot(s)-clé(s) · 2 caissier(s)".
    static QString subtitleOf(const models::City& city);

    // Opens the form (none: a new branch) and saves what it returns.
    QCoro::Task<void> edit(std::optional<models::City> city);
    // Asks, then deletes on yes.
    QCoro::Task<void> confirmDelete(models::City city);

    const QList<CityForm::Member>& members() const { return m_members; }
    const QList<models::City>& cities() const { return m_cities; }
    bool membersLoaded() const { return m_membersLoaded; }

private:
    QCoro::Task<void> loadMembers();
    void showCities(const QList<models::City>& cities);
    QWidget* tile(const models::City& city);

    std::shared_ptr<cloud::DocumentStore> m_documents;
    QString m_tenantId;
    std::unique_ptr<data::CityRepository> m_repository;
    std::unique_ptr<data::NotificationScopeRepository> m_scope;
    QList<CityForm::Member> m_members;
    bool m_membersLoaded = false;
    QList<models::City> m_cities;
    QStackedWidget* m_stack = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QCheckBox* m_scopeSwitch = nullptr;
    QLabel* m_scopeSubtitle = nullptr;
    Subscription m_citiesSub;
    Subscription m_scopeSub;
};

} // namespace zerya::ui
