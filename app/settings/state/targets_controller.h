#pragma once

// The team targets screen's flows: the targets, the staff, the sale stages
// and the commercial stage read together; the writes of one level's targets
// (the whole team, a role, one account), each followed by a fresh read; the
// indicators replaced whole; the commercial stage written at once. The
// screen asks and shows; the failures come back as their text.

#include "targets/targets_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class TargetRepository;
}

namespace zerya::state {

class TargetsController : public QObject {
    Q_OBJECT
public:
    // Null documents: the process's cloud connection. Nothing is read before load().
    TargetsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, QObject* parent = nullptr);
    ~TargetsController() override;

    // True until the first load ends, and during each one.
    bool isLoading() const { return m_loading; }
    const models::TargetsBundle& bundle() const { return m_bundle; }
    const QList<models::TargetIndicator>& indicators() const { return m_indicators; }
    const QList<models::TeamMember>& staff() const { return m_staff; }
    // The workspace's sale stages, by name.
    const QStringList& stages() const { return m_stages; }
    // "" for none.
    const QString& commercialStage() const { return m_commercialStage; }

    // The levels, over the staff and the targets.
    QString nameOf(const QString& uid) const;
    int countOfRole(const QString& role) const;
    QStringList rolesPresent() const;
    int companyFollowers() const;
    int roleFollowers(const QString& role) const;
    // The staff members without targets of their own.
    QList<models::TeamMember> withoutOwnTargets() const;

    // Reads everything again; a failed read keeps what was shown.
    QCoro::Task<void> load();
    // A level: neither role nor uid is the whole team. Each write that went
    // through is followed by a load.
    QCoro::Task<void> save(std::optional<QString> role, std::optional<QString> uid, models::SalesTargets targets);
    QCoro::Task<void> remove(std::optional<QString> role, std::optional<QString> uid);
    QCoro::Task<void> setEnabled(bool enabled, std::optional<QString> role, std::optional<QString> uid);
    // The indicator replaces the one of the same id, else comes last.
    QCoro::Task<void> putIndicator(models::TargetIndicator indicator);
    QCoro::Task<void> removeIndicator(QString indicatorId);
    // Kept as chosen even when the write fails (the picker shows the choice).
    QCoro::Task<void> setCommercialStage(QString stage);

signals:
    void loadStarted();
    // Each load that ended; `failure` empty when everything was read.
    void loaded(const QString& failure);
    // A level's targets written and read again; `cleared`: they were emptied.
    void targetsSaved(bool cleared);
    void indicatorsChanged();
    // A write refused, with its text.
    void failed(const QString& text);

private:
    data::TargetRepository repository() const;
    QCoro::Task<void> storeIndicators(QList<models::TargetIndicator> next);

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    models::TargetsBundle m_bundle;
    QList<models::TargetIndicator> m_indicators = models::TargetIndicator::defaults();
    QList<models::TeamMember> m_staff;
    QStringList m_stages;
    QString m_commercialStage;
    bool m_loading = true;
};

} // namespace zerya::state
