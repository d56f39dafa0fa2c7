#pragma once

// "Secteurs d'activité": the platform's one list of business sectors, which
// every workspace attaches its branches to. Only the platform operator keeps
// it: add, rename, choose the modules a sector opens, withdraw and restore.
// Sectors are never deleted.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/business_sector.h"
#include "contacts/business_sector_repository.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

// One module a sector may open.
struct SectorModule {
    QString key;
    QString label;
};

class BusinessSectorsScreen : public QWidget {
    Q_OBJECT
public:
    // The search box shows from this many sectors on.
    static constexpr int kSearchFrom = 7;
    // A new sector comes after those ordered before it.
    static constexpr qint64 kNewSectorOrder = 900;

    struct Deps {
        std::optional<models::AppUser> user;          // the signed-in user
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        state::AppContext context;                  // the workspace's name in the bar
        bool showBack = false;
        std::function<void()> onBack;
    };

    static const QList<SectorModule>& moduleCatalogue();
    // The sector the edit dialog saves: none when the trimmed name is empty.
    static std::optional<models::BusinessSector> sectorToSave(const std::optional<models::BusinessSector>& existant,
                                                              const QString& typedName, const QSet<QString>& modules);
    // The sectors whose name holds the query, accents and case aside, in order.
    static QList<models::BusinessSector> matching(const QList<models::BusinessSector>& sectors, const QString& query);

    explicit BusinessSectorsScreen(Deps deps, QWidget* parent = nullptr);
    ~BusinessSectorsScreen() override;

    // The edit dialog; none: a new sector.
    QCoro::Task<void> editer(std::optional<models::BusinessSector> existant = std::nullopt);
    QCoro::Task<void> setActive(QString sectorId, bool active);

    bool allowed() const { return m_repository.has_value(); }
    bool loaded() const { return m_loaded; }
    const QList<models::BusinessSector>& sectors() const { return m_sectors; }
    QString query() const { return m_query; }

signals:
    // After every redraw.
    void changed();
    // A write (or an edit closed without one) is over.
    void written();

private:
    void listen();
    void showSectors();
    void showFailure(const QString& error);
    QWidget* row(const models::BusinessSector& sector, QWidget* parent);
    QCoro::Task<void> write(QCoro::Task<void> work, std::function<void()> again);

    Deps m_deps;
    std::optional<data::BusinessSectorRepository> m_repository; // none: refused
    QList<models::BusinessSector> m_sectors;
    QString m_query;
    bool m_loaded = false;
    Subscription m_subscription;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_failurePage = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

QWidget* creerBusinessSectorsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
