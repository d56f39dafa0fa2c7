#pragma once

// "Objectifs de l'équipe": the workspace's sales targets at three levels
// (the whole team, a role, one account), the indicators they are set on,
// and the sale stage given to contacts a sales agent imports. For
// administrators only.

#include "session/section_registry.h"
#include "targets/targets_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class TargetsController;
}

namespace zerya::ui {

class TargetsScreen : public QWidget {
    Q_OBJECT
public:
    // Null documents: the process's cloud connection.
    explicit TargetsScreen(const ScreenArgs& args, QWidget* parent = nullptr,
                           std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    bool isLoading() const;
    const models::TargetsBundle& bundle() const;
    const QList<models::TargetIndicator>& indicators() const;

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
    void startLoad();
    void showLoading();
    void showLoaded(const QString& failure);
    void rebuild();
    QWidget* card(const QString& name, const QString& icon, const QString& title, const QString& subtitle,
                  const models::SalesTargets& targets, bool deletable, std::optional<QString> role,
                  std::optional<QString> uid, std::optional<QString> scope);
    QWidget* indicatorChips();
    QWidget* commercialStagePicker();

    QCoro::Task<void> edit(std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> remove(std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> add();
    QCoro::Task<void> editIndicator(std::optional<models::TargetIndicator> indicator);
    QCoro::Task<void> deleteIndicator(models::TargetIndicator indicator);
    void showSaved(bool cleared);

    state::TargetsController* m_controller = nullptr;

    QWidget* m_spinner = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_fab = nullptr;
};

} // namespace zerya::ui
