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
class TenantController;
}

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

    bool allowed() const { return m_repository.has_value(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    const QList<QVariantMap>& sources() const { return m_sources; }
    const QList<QVariantMap>& cities() const { return m_cities; }
    QString busyId() const { return m_busy; }
    QString query() const { return m_query; }

signals:
    // After every redraw of the list.
    void changed();

private:
    void setQuery(const QString& text);
    void setBusy(const QString& id);
    void rebuild();
    QWidget* carte(const QVariantMap& ad, QWidget* parent);
    QWidget* avertissementSosies(QWidget* parent);
    QWidget* vide(QWidget* parent);
    void ouvrirLien(const QString& link, bool ouvrable);
    void copier(const QString& text, const QString& message);

    Deps m_deps;
    std::optional<data::AdCampaignRepository> m_repository; // none: refused
    QList<QVariantMap> m_sources;
    QList<QVariantMap> m_cities;
    bool m_loading = true;
    QString m_error;
    QString m_busy;
    QString m_query;
    int m_loads = 0; // numbers the loads: only the latest lands

    QPushButton* m_refresh = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QWidget* m_searchRow = nullptr; // the field, kept to the list's width
    QWidget* m_listBox = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
