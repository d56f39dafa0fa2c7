#pragma once

// "Publicités reçues": the ads through which contacts really arrived, as
// the cloud reports them. An administrator attaches one to a branch (its
// contacts then go to that branch's on-duty agent), detaches it, names it
// so that look-alike ads can be told apart, and copies its identifier or
// link.

#include "ads/data/ad_campaign_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class AdSourcesController;
class TenantController;
} // namespace zerya::state

namespace zerya::ui {

class ZeryaSearchField;

class AdSourcesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // the signed-in user; its workspace
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's
        state::TenantController* tenant = nullptr;       // the bar's workspace name
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit AdSourcesScreen(Deps deps, QWidget* parent = nullptr);
    ~AdSourcesScreen() override;

    // Reads the received ads and the branches again; a failure keeps the
    // lists and shows its text in their place.
    QCoro::Task<void> load();
    // Picks a branch (or none) in a sheet, counts on a trial, asks when
    // contacts would be caught up, then attaches.
    QCoro::Task<void> attach(QVariantMap ad);
    // Names, renames or un-names the ad in a dialog.
    QCoro::Task<void> renommer(QVariantMap ad);

    bool allowed() const;
    bool loading() const;
    QString error() const;
    const QList<QVariantMap>& sources() const;
    const QList<QVariantMap>& cities() const;
    QString busyId() const;
    QString query() const { return m_query; }
    state::AdSourcesController* controller() const { return m_controller; }

signals:
    // After every redraw of the list.
    void changed();

private:
    void setQuery(const QString& text);
    void rebuild();
    QWidget* carte(const QVariantMap& ad, QWidget* parent);
    QWidget* avertissementSosies(QWidget* parent);
    QWidget* vide(QWidget* parent);
    void ouvrirLien(const QString& link, bool ouvrable);
    void copier(const QString& text, const QString& message);

    Deps m_deps;
    state::AdSourcesController* m_controller = nullptr;
    QString m_query;

    QPushButton* m_refresh = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QWidget* m_searchRow = nullptr; // the field, kept to the list's width
    QWidget* m_listBox = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
