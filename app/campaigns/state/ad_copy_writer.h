#pragma once

// The flows of "Écrire une annonce", without its widgets: the workspace's
// branches, the medium attached (measured, read off the UI thread, stored,
// the earlier one dropped once the new one is in), the AI's copy and its
// rewrite, and the visuals. The screen shows the state, hands over the
// fields' texts with each intent and puts the copy received in its fields.
// Everything lives in memory: leaving the screen loses it.

#include "campaigns/data/ad_copy_repository.h"
#include "common/models/city.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

// What the campaign is for; changes the end of the texts.
enum class AdObjectif { Vendre, Promotion, FaireConnaitre, Relancer };

struct AdObjectifInfo {
    AdObjectif value;
    QString code;  // sent as "objectif"
    QString label; // on its chip
};

struct AdLangue {
    QString code; // sent as "langue"
    QString label;
};

// A catalogue article the copy is written from.
struct AdArticle {
    QString id;
    QString name;
    bool operator==(const AdArticle&) const = default;
};

// What the writer holds besides its text fields.
struct AdCopyWriterState {
    bool articleMode = true; // "Un article" rather than "Décrire moi-même"
    std::optional<AdArticle> article;
    QString mediaUrl;
    QString mediaType;
    qint64 mediaSize = 0;
    bool uploading = false;
    AdObjectif objectif = AdObjectif::Vendre;
    QString branch; // empty: every branch
    QString langue = QStringLiteral("français");
    QList<models::City> branches;
    QString copyId; // of the last copy received, sent again with the visuals
    bool written = false;
    bool generating = false;
    std::optional<models::AdVisuelsResultat> visuals;
    bool composing = false;
    QString error;
};

class AdCopyWriter : public QObject {
    Q_OBJECT
public:
    // In chip order.
    static const QList<AdObjectifInfo>& objectifs();
    static const AdObjectifInfo& objectif(AdObjectif value);
    static const QList<AdLangue>& langues();
    // "Carré — fil Facebook"…; an unknown format as it is.
    static QString formatLabel(const QString& forme);
    // The URL of the first image of that format, if any.
    static std::optional<QString> imageOf(const models::AdVisuelsResultat& visuals, const QString& forme);

    struct PickedFile {
        QString name;
        QByteArray bytes;
        // When set, the file on disk: measured first, read off the UI thread
        // once its size passes; bytes are then unused.
        QString path;
    };

    struct Deps {
        QString tenantId; // empty: no workspace
        data::AdCopyRepository repository;
        // None: the workspace's branches.
        std::function<QCoro::Task<QList<models::City>>()> loadBranches;
        // None: the workspace's object storage.
        std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                           QString tenantId)>
            upload;
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
    };

    explicit AdCopyWriter(Deps deps, QObject* parent = nullptr);

    const AdCopyWriterState& state() const { return m_state; }
    bool hasWorkspace() const { return !m_deps.tenantId.isEmpty(); }

    // Choices, refused while a copy is written; each tells changed().
    void setArticleMode(bool article);
    // None, or "Tous les produits": no article.
    void setArticle(std::optional<AdArticle> article);
    void setObjectif(AdObjectif value);
    void setBranch(const QString& branch);
    void setLangue(const QString& code);

    // The workspace's branches; without them there is no branch to choose.
    QCoro::Task<void> loadBranches();
    // Measures the file, reads it, stores it; refused beyond WhatsApp's limits.
    QCoro::Task<void> attach(PickedFile file);
    void removeMedia();
    // Writes the three texts from the article, or from `description`.
    QCoro::Task<void> generate(QString description, QString mustSay);
    // Rewrites the user's own version as `consigne` asks.
    QCoro::Task<void> rewrite(QString consigne, models::AdCopy current);
    QCoro::Task<void> composeVisuals(QString hook, QString description, QString scene);

    // What the campaign composer is opened with: the texts, and the square visual when there is one.
    QVariantMap composerParams(const QString& channel, const QString& subject, const QString& body) const;
    // What the video studio is opened with: the hook, and the portrait visual, or else the square one.
    QVariantMap videoParams(const QString& hook) const;

signals:
    void changed();
    void branchesLoaded();
    // The texts to put in the fields; `rewrite`: the correction asked is done.
    void copyReceived(const zerya::models::AdCopy& copy, bool rewrite);
    void visualsChanged();

private:
    QCoro::Task<void> request(QCoro::Task<models::AdCopy> call, bool rewrite);

    Deps m_deps;
    AdCopyWriterState m_state;
};

} // namespace zerya::state
