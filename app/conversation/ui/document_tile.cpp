#include "conversation/ui/message_bubble.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/document_actions.h"
#include "conversation/ui/bubble_pieces.h"
#include "conversation/ui/media_viewers.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

// The confirmation of a saved document over the row's window.
class BubbleSnackZone final : public services::ZoneMessages {
public:
    explicit BubbleSnackZone(QWidget* context) : m_context(context) {}
    void afficher(const services::AnnonceRangement& annonce) override
    {
        showAnnonce(m_context, annonce, SnackKind::Success);
    }

private:
    QWidget* m_context;
};

} // namespace

DocumentTile::DocumentTile(QString name, QUrl url, QColor textColor, std::optional<qint64> size, QString mimeType,
                           QWidget* parent, conversation::MediaCache* cache)
    : QWidget(parent), m_name(std::move(name))
{
    m_actions = new conversation::DocumentActions(m_name, std::move(url), std::move(mimeType),
                                                  cache ? *cache : conversation::MediaCache::instance(), this);
    connect(m_actions, &conversation::DocumentActions::busyChanged, this, &DocumentTile::showBusy);
    connect(m_actions, &conversation::DocumentActions::saved, this,
            [this](const services::RangementFichier& rangement) {
                BubbleSnackZone zone(this);
                services::annoncerRangement(zone, rangement, QStringLiteral("Document"));
            });
    connect(m_actions, &conversation::DocumentActions::saveFailed, this, [this] {
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : fichier introuvable."),
                              SnackKind::Failure, 4000);
    });
    setObjectName(QStringLiteral("documentTile"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(theme::space::s);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("documentIcon"));
    icons::setGlyph(icon, u"insert_drive_file", theme::brandRed(), 22);
    auto* spinner = new ProgressRing(22, 2, this);
    spinner->setObjectName(QStringLiteral("documentSpinner"));
    spinner->hide();
    m_icon = icon;
    m_spinner = spinner;
    row->addWidget(icon);
    row->addWidget(spinner);

    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xxs);
    auto* title = new bubble::BubbleLine(m_name, this);
    title->setObjectName(QStringLiteral("documentName"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; text-decoration: underline; color: %2;")
                             .arg(theme::text::body)
                             .arg(theme::css(textColor)));
    column->addWidget(title);
    const QString bytes = formatBytes(size);
    if (!bytes.isEmpty())
        column->addWidget(bubble::styledLabel(bytes, QStringLiteral("documentSize"),
                                      QStringLiteral("font-size: %1px; color: %2;")
                                          .arg(theme::text::caption)
                                          .arg(theme::css(bubble::withAlpha(textColor, 0.7))),
                                      this));
    row->addLayout(column, 1);

    auto* save = new QToolButton(this);
    save->setObjectName(QStringLiteral("documentSave"));
    save->setAutoRaise(true);
    save->setIcon(icons::icon(QStringLiteral("download"), theme::brandRed(), 18));
    save->setIconSize(QSize(18, 18));
    save->setToolTip(QStringLiteral("Enregistrer sur l'appareil"));
    save->setStyleSheet(QStringLiteral("QToolButton { border-radius: 14px; padding: 5px; }"));
    connect(save, &QToolButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    row->addWidget(save);
}

bool DocumentTile::isPdf(const QString& mimeType, const QString& name)
{
    return conversation::DocumentActions::isPdf(mimeType, name);
}

bool DocumentTile::busy() const
{
    return m_actions->busy();
}

void DocumentTile::showBusy(bool busy)
{
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
}

void DocumentTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        QCoro::connect(open(), this, [] {});
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> DocumentTile::open()
{
    return m_actions->open(conversation::MediaViewers::current().external);
}

QCoro::Task<void> DocumentTile::enregistrer()
{
    if (!m_actions->busy())
        SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 2000);
    return m_actions->save();
}

} // namespace zerya::ui
