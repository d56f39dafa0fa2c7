#pragma once

// "Pages du site": the public pages the AI agent may read when its
// knowledge does not answer, listed live; each edited in a sheet, switched
// on or off, read again or deleted from its menu. For an administrator of
// the workspace.

#include "agent/data/web_page_repository.h"
#include "agent/models/web_page.h"
#include "base/subscription.h"
#include "common/models/app_user.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class AiWebPagesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit AiWebPagesScreen(Deps deps, QWidget* parent = nullptr);
    ~AiWebPagesScreen() override;

    bool loaded() const { return m_loaded; }
    const QList<models::WebPage>& pages() const { return m_pages; }

    // The sheet on a page (none: a new one, refused past the cap); saves
    // what it is closed with.
    QCoro::Task<void> editer(std::optional<models::WebPage> page);
    QCoro::Task<void> basculer(models::WebPage page);
    QCoro::Task<void> relire(QString id);
    QCoro::Task<void> supprimer(QString id);

signals:
    // A list arrived.
    void listShown();
    // The sheet closed (saved or not), or was refused.
    void formClosed();
    // A menu action ended, done or not.
    void writeFinished();

private:
    void showPages(const QList<models::WebPage>& pages);
    QWidget* row(const models::WebPage& page, QWidget* parent);

    Deps m_deps;
    std::optional<data::WebPageRepository> m_repository;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QList<models::WebPage> m_pages;
    bool m_loaded = false;
    Subscription m_subscription;
};

} // namespace zerya::ui
