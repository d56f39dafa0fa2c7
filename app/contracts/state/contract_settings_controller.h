#pragma once

// The contracts' settings while they are edited: read once, the stamp's
// picture read from its file, fitted and stored, the approved WhatsApp
// templates offered, then everything saved in one write. One action at a
// time; nothing is stored before the save.

#include "common/models/whatsapp_template.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::state {

struct ContractSettingsControllerDeps {
    std::shared_ptr<const data::ContractRepository> repository;
    // Each empty: the real one.
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId)>
        upload;
    std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
};

class ContractSettingsController : public QObject {
    Q_OBJECT
public:
    // The picture as stored for a stamp (its background cleared).
    using StampFinish = std::function<QByteArray(const QByteArray& png)>;

    explicit ContractSettingsController(ContractSettingsControllerDeps deps, QObject* parent = nullptr);
    ~ContractSettingsController() override;

    const models::ContractSettings& settings() const { return m_settings; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    // The stamp's picture; none while it is not read or cannot be.
    const std::optional<QByteArray>& stamp() const { return m_stamp; }

    QCoro::Task<void> load();
    // The picture at `path`, fitted within 800 x 800, finished and stored as
    // the stamp; a file that is no picture stores nothing.
    QCoro::Task<void> uploadPicture(QString path, StampFinish finish);
    QCoro::Task<void> uploadStamp(QByteArray png);
    // The approved templates by name; empty when there is none or they
    // could not be listed.
    QCoro::Task<QList<models::WhatsAppTemplate>> approvedTemplates();
    void chooseTemplate(const models::WhatsAppTemplate& chosen);
    QCoro::Task<void> save(QString signatoryName);

signals:
    // Loading, busy or the settings changed.
    void changed();
    // The stored settings were read: the signatory's name to show.
    void loaded(const QString& signatoryName);
    void stampChanged();
    void saved();
    void failed(const QString& text);

private:
    QCoro::Task<void> showStamp();
    void setBusy(bool busy);

    ContractSettingsControllerDeps m_deps;
    models::ContractSettings m_settings;
    std::optional<QByteArray> m_stamp;
    bool m_loading = true;
    bool m_busy = false;
};

} // namespace zerya::state
