#pragma once

// "Objectifs de l'équipe": the workspace's sales targets at three levels
// (the whole team, a role, one account), the indicators they are set on,
// and the sale stage given to contacts a sales agent imports. For
// administrators only.

#include "session/section_registry.h"
#include "targets/target_repository.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class TargetsScreen : public QWidget {
    Q_OBJECT
public:
    // Null documents: the process's cloud connection.
    explicit TargetsScreen(const ScreenArgs& args, QWidget* parent = nullptr,
                           std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    bool isLoading() const { return m_loading; }
    const models::TargetsBundle& bundle() const { return m_bundle; }
    const QList<models::TargetIndicator>& indicators() const { return m_indicators; }

    // The level helpers, over the staff list and the bundle.
    QString nameOf(const QString& uid) const;
    int countOfRole(const QString& role) const;
    QStringList rolesPresent() const;
    int companyFollowers() const;
    int roleFollowers(const QString& role) const;

signals:
    void closeRequested();
    // Each load that ended, well or not.
    void loaded();

private:
    QCoro::Task<void> load();
    void startLoad();
    void rebuild();
    QWidget* card(const QString& name, const QString& icon, const QString& title, const QString& subtitle,
                  const models::SalesTargets& targets, bool deletable, std::optional<QString> role,
                  std::optional<QString> uid, std::optional<QString> scope);
    QWidget* indicatorChips();
    QWidget* commercialStagePicker();

    QCoro::Task<void> edit(std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> remove(std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> toggle(bool enabled, std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> add();
    QCoro::Task<void> editIndicator(std::optional<models::TargetIndicator> indicator);
    QCoro::Task<void> deleteIndicator(models::TargetIndicator indicator);
    QCoro::Task<void> storeIndicators(QList<models::TargetIndicator> next);
    QCoro::Task<void> setCommercialStage(QString stage);

    std::optional<data::TargetRepository> m_repo;
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    models::TargetsBundle m_bundle;
    QList<models::TargetIndicator> m_indicators = models::TargetIndicator::defaults();
    QList<models::TeamMember> m_staff;
    QStringList m_stages;
    QString m_commercialStage;
    bool m_loading = true;

    QWidget* m_spinner = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_fab = nullptr;
};

} // namespace zerya::ui
