#pragma once

// "Studio image avec IA": advertising pictures of one catalogue article
// composed by the cloud in up to three placements (square feed post,
// portrait story, landscape banner), shown with the formats that failed,
// and carried on to the video studio.

#include "base/stream.h"
#include "campaigns/data/ad_copy_repository.h"
#include "campaigns/models/ad_copy.h"
#include "common/models/catalog_item.h"
#include "session/app_context.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace zerya::ui {

class ProgressRing;

class ImageStudioScreen : public QWidget {
    Q_OBJECT
public:
    // The format keys in their fixed order.
    static const QStringList& formatKeys();

    struct Deps {
        QString tenantId; // empty when nobody is signed in
        std::optional<data::AdCopyRepository> repository; // none: the process's functions
        // The live catalogue the picker lists; none: the workspace's.
        std::function<Stream<QList<models::CatalogItem>>()> catalogue;
        std::function<bool(const QUrl&)> ouvrirUrl; // none: the system's browser
        state::AppContext context; // handed on to the video studio
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ImageStudioScreen(Deps deps, QWidget* parent = nullptr);
    ~ImageStudioScreen() override;

    QCoro::Task<void> choisirArticle();
    QCoro::Task<void> composer();

    const std::optional<ProductChoice>& article() const { return m_article; }
    const QSet<QString>& formats() const { return m_formats; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    const std::optional<models::AdVisuelsResultat>& result() const { return m_result; }

    // "Composer 1 image", "Composer 2 images".
    static QString composeLabel(int count);
    // The known keys' labels; any other key as it is.
    static QString formatLabel(const QString& key);
    // The chosen keys in the fixed order, whatever the order of ticking.
    static QStringList orderedFormats(const QSet<QString>& chosen);
    // What a closed picker leaves chosen: the picked item; the previous
    // article when nothing was picked; no article for "Tous les produits".
    static std::optional<ProductChoice> articleAfterPicking(const std::optional<ProductChoice>& current,
                                                            const std::optional<ProductChoice>& picked);
    // The picture the video starts from: the first portrait, else the first image.
    static QString videoImage(const models::AdVisuelsResultat& result);

private:
    void build();
    void refresh();
    void refreshResults();
    void setFormat(const QString& key, bool on);
    void ouvrirVideo();
    QWidget* imageBlock(const QString& forme, const QString& url, QWidget* parent);

    Deps m_deps;
    data::AdCopyRepository m_repo;
    std::optional<ProductChoice> m_article;
    QSet<QString> m_formats;
    std::optional<models::AdVisuelsResultat> m_result;
    bool m_busy = false;
    QString m_error;

    QPushButton* m_articleButton = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_mood = nullptr;
    QLineEdit* m_staging = nullptr;
    QList<QCheckBox*> m_formatBoxes;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_compose = nullptr;
    ProgressRing* m_composeRing = nullptr;
    QLabel* m_busyLine = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
};

} // namespace zerya::ui
