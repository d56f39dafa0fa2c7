#pragma once

// "Secteurs d'activité": the sectors a workspace classifies its contacts
// by, live in their order, added, renamed and deleted here. An
// administrator's first visit gives a workspace without any sector the
// default list. Contacts keep the sector name they were given.

#include "base/subscription.h"
#include "catalogue/ui/list_screen_parts.h"
#include "contacts/sector_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class SectorsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SectorsScreen(ReferenceListDeps deps, QWidget* parent = nullptr);
    ~SectorsScreen() override;

    // The name dialog (an empty id: a new sector), then the write.
    QCoro::Task<void> edit(QString id = {}, QString name = {});
    // Asks, then deletes on "Supprimer".
    QCoro::Task<void> confirmDelete(QString id, QString name);

signals:
    void changeDone(); // a write ended, done or not

private:
    QCoro::Task<void> ensureDefaults();
    void showSectors(const QList<data::SectorRepository::SectorDoc>& sectors);
    QWidget* rowFor(const data::SectorRepository::SectorDoc& sector);

    ReferenceListDeps m_deps;
    std::optional<data::SectorRepository> m_repository;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
