#pragma once

// The invoicing page's flows: the record read and saved, the logo prepared
// and uploaded, and the approved templates listed. It keeps the logo's
// files in order: the stored one goes once a save stores another, an
// upload nobody saved goes when it is replaced or when the page goes, and
// one a save in progress may still store waits for the save's end.

#include "catalogue/data/catalog_repository.h"
#include "common/models/invoice_settings.h"
#include "common/models/whatsapp_template.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class InvoiceSettingsController : public QObject {
    Q_OBJECT
public:
    // A logo ready to go up: at most kLogoMaxSide on each side.
    struct LogoFile {
        QString fileName;
        QByteArray bytes;
    };
    static constexpr int kLogoMaxSide = 600;
    static constexpr int kLogoQuality = 92;

    // The picked image scaled down to fit kLogoMaxSide and encoded again
    // (PNG when it has transparency, else JPEG at kLogoQuality). Throws
    // UserFacingError when the bytes are not an image.
    static LogoFile prepareLogo(const QByteArray& bytes, const QString& fileName);
    // Approved templates, those carrying a document header first, then by name.
    static QList<models::WhatsAppTemplate> approvedTemplates(const QList<models::WhatsAppTemplate>& all);
    static bool hasDocumentHeader(const models::WhatsAppTemplate& t);

    // `cleanupOwner`: owns the deletion of an unsaved logo once the page is
    // gone (the workspace's session); null: the application.
    InvoiceSettingsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                              QObject* cleanupOwner, QObject* parent = nullptr);
    // Deletes an upload nobody saved, unless a save still running may store it.
    ~InvoiceSettingsController() override;

    const std::optional<models::InvoiceSettings>& record() const { return m_record; }
    const QString& readError() const { return m_readError; }
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }
    bool loadingTemplates() const { return m_loadingTemplates; }
    // The logo the page shows.
    const QString& logoUrl() const { return m_logoUrl; }

    // Reads the record; true when it was read now (the page fills from it).
    QCoro::Task<bool> load();
    // Prepares the picked image (read off the UI thread) and uploads it as
    // the page's logo; the failure's text, empty when it went up.
    QCoro::Task<QString> uploadLogo(QString path);
    // The page without logo.
    void removeLogo();
    struct Templates {
        std::optional<QList<models::WhatsAppTemplate>> approved; // none: `failure` says why
        QString failure;
    };
    QCoro::Task<Templates> listTemplates();
    // Writes the record: empty when saved, the failure's text otherwise;
    // none when nothing could be tried (no record read, a save running).
    QCoro::Task<std::optional<QString>> save(models::InvoiceSettings settings);

signals:
    // Saving, uploading, the templates' wait, the read error or the logo moved.
    void changed();

private:
    // Sets the page's logo; an upload of this editing that leaves the page
    // without having been saved is deleted.
    void replaceLogo(const QString& url);
    void discardUpload(const QString& url);
    void deleteFile(const QString& url) const;
    QObject* cleanupOwner() const;

    std::shared_ptr<cloud::DocumentStore> m_documents;
    QPointer<QObject> m_cleanupOwner;
    std::optional<data::CatalogRepository> m_repository;
    std::optional<models::InvoiceSettings> m_record;
    QString m_readError;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_loadingTemplates = false;
    QString m_logoUrl;
    // The logo of the stored record; its file is deleted once a save stores another.
    QString m_savedLogo;
    // The logo uploaded during this editing and not saved yet.
    QString m_pendingUpload;
    // The logo a save in progress writes, and uploads dropped meanwhile
    // that it may still store.
    std::optional<QString> m_savingLogo;
    QStringList m_droppedDuringSave;
};

} // namespace zerya::state
