/*
 * Presents an attachment as one row whose status line, progress bar and buttons all follow a
 * single state value. The constructor builds every widget once, looks for a file kept earlier,
 * then lets refresh() decide what is visible. download() moves the state from idle or failed to
 * downloading, then to ready or failed, redrawing and emitting stateChanged at each step. Opening
 * depends on the local path, which is filled in just before the state becomes ready.
 */
#include "mail/ui/email/attachment_tile.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "mail/services/attachment_download.h"
#include "mail/ui/attachment_viewer_screen.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tonal_button.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int tileIconSize = 28;
constexpr int tileNoAppSnackMs = 7000;
// The bar counts in thousandths, so it advances more finely than the whole percentages of the
// status text.
constexpr int tileBarSteps = 1000;

} // namespace

AttachmentTile::AttachmentTile(models::EmailAttachment attachment, QWidget* parent)
    : QFrame(parent), m_attachment(std::move(attachment))
{
    setObjectName(QStringLiteral("attachmentTile"));
    setAttribute(Qt::WA_StyledBackground);
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData&) {
        // The selector names the object, which keeps the tinted background and rounded corners off
        // the labels and buttons inside the tile; it must match the object name set above.
        return QStringLiteral("#attachmentTile{background:%1;border-radius:%2px;}")
            .arg(theme::css(theme::brandRed(0.06)))
            .arg(theme::radius::l);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    row->setSpacing(theme::space::m);
    QLabel* kind =
        icons::glyphLabel(models::iconFor(m_attachment.contentType, m_attachment.name), theme::brandRed(), tileIconSize, this);
    kind->setObjectName(QStringLiteral("attachmentIcon"));
    row->addWidget(kind, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* name = new ElidedLabel(m_attachment.name, this);
    name->setObjectName(QStringLiteral("attachmentName"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(name);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("attachmentStatus"));
    texts->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("attachmentProgress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(theme::space::xs);
    theme::ZeryaTheme::styleWith(m_bar, [](const theme::ThemeData& t) {
        QColor track = t.hint;
        track.setAlphaF(0.16f);
        return QStringLiteral("QProgressBar{border:none;border-radius:2px;background:%1;}"
                              "QProgressBar::chunk{border-radius:2px;background:%2;}")
            .arg(theme::css(track), theme::css(t.progress));
    });
    texts->addWidget(m_bar);
    row->addLayout(texts, 1);

    m_download = tonalButton(QStringLiteral("Télécharger"), u"download", this);
    m_download->setObjectName(QStringLiteral("attachmentDownload"));
    m_open = tonalButton(QStringLiteral("Ouvrir"), u"visibility", this);
    m_open->setObjectName(QStringLiteral("attachmentOpen"));
    m_openWith = iconToolButton(QStringLiteral("open_in_new"), QStringLiteral("Ouvrir avec une autre application"),
                                QStringLiteral("attachmentOpenWith"), 20, this);
    m_retry = tonalButton(QStringLiteral("Réessayer"), u"refresh", this);
    m_retry->setObjectName(QStringLiteral("attachmentRetry"));
    m_spinner = new ProgressRing(22, 2, this);
    m_spinner->setObjectName(QStringLiteral("attachmentSpinner"));
    // All five controls join the same row at once. Hidden widgets take no room in a layout, so the
    // row closes up around those that refresh() shows for the current state.
    for (QWidget* control : {static_cast<QWidget*>(m_download), static_cast<QWidget*>(m_spinner),
                             static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_openWith),
                             static_cast<QWidget*>(m_retry)})
        row->addWidget(control, 0, Qt::AlignVCenter);

    connect(m_download, &QPushButton::clicked, this, [this] { QCoro::connect(download(), this, [] {}); });
    connect(m_retry, &QPushButton::clicked, this, [this] { QCoro::connect(download(), this, [] {}); });
    connect(m_open, &QPushButton::clicked, this, [this] { QCoro::connect(open(), this, [] {}); });
    connect(m_openWith, &QToolButton::clicked, this, &AttachmentTile::openExternally);

    // Must come before refresh(), so that a file already on the device shows the open buttons from
    // the first display. No stateChanged is emitted here: the owner reads state() after
    // construction.
    checkExisting();
    refresh();
}

void AttachmentTile::checkExisting()
{
    // Built from the same URL and name as the target in download(); if the two calls ever
    // differed, a finished download would not be found again by the next tile.
    const QString path = services::cheminPieceJointe(m_attachment.url, m_attachment.name);
    // False for a missing path and for a directory, in which case the tile stays idle with an
    // empty local path.
    if (QFileInfo(path).isFile()) {
        m_localPath = path;
        m_state = State::ready;
    }
}

QString AttachmentTile::statusText() const
{
    const QString size = m_attachment.sizeLabel();
    switch (m_state) {
    case State::idle:
        return size;
    case State::downloading:
        // Progress is a fraction: 0.426 becomes 42.6 and is shown as 43 %.
        return QStringLiteral("Téléchargement… %1 %").arg(std::lround(m_progress * 100));
    case State::ready:
        return size.isEmpty() ? QStringLiteral("Prête à ouvrir") : size + QStringLiteral(" · téléchargée");
    case State::failed:
        // Failure leaves the switch for the final return, which adds the message kept by
        // download().
        break;
    }
    return QStringLiteral("Échec : ") + m_failure;
}

void AttachmentTile::refresh()
{
    m_status->setText(statusText());
    const theme::TextRole role = m_state == State::failed ? theme::TextRole::error : theme::TextRole::hint;
    // The initial role is already hint, so comparing roles alone would skip the very first
    // styling; the missing property forces it once.
    if (role != m_statusRole || !m_status->property("textRole").isValid()) {
        m_statusRole = role; // restyled only on a change: progress redraws often
        theme::ZeryaTheme::setTextRole(m_status, role);
    }
    const bool downloading = m_state == State::downloading;
    m_bar->setVisible(downloading);
    if (downloading) {
        // Without a known size the bar runs without a value.
        if (m_progress > 0) {
            m_bar->setRange(0, tileBarSteps);
            // With a progress of 0.426 the bar stands at 426 out of 1000.
            m_bar->setValue(int(std::lround(m_progress * tileBarSteps)));
        } else {
            // Equal bounds of zero put a QProgressBar in its busy animation. The first progress
            // above zero brings the normal range back.
            m_bar->setRange(0, 0);
        }
    }
    m_spinner->setVisible(downloading);
    m_download->setVisible(m_state == State::idle);
    m_open->setVisible(m_state == State::ready);
    m_openWith->setVisible(m_state == State::ready);
    m_retry->setVisible(m_state == State::failed);
}

// Called from the progress callback. A report that arrives outside a download is dropped, so it
// cannot alter a tile that is already ready or failed.
void AttachmentTile::setProgress(double progress)
{
    if (m_state != State::downloading)
        return;
    m_progress = progress;
    refresh();
}

QCoro::Task<void> AttachmentTile::download()
{
    // Lets only idle and failed through, so a second click during a transfer starts nothing and a
    // ready file is not fetched again.
    if (m_state == State::downloading || m_state == State::ready)
        co_return;
    // The coroutine can outlive the tile, so this guarded pointer is what the callback and the
    // code after the wait rely on.
    const QPointer<AttachmentTile> self(this);
    // Set before the first suspension, so that a new call meets the guard above; progress and
    // message are cleared so a retry shows nothing of the previous attempt.
    m_state = State::downloading;
    m_progress = 0;
    m_failure.clear();
    refresh();
    emit stateChanged(m_state);

    services::TelechargementPieceJointe demande;
    demande.url = m_attachment.url;
    demande.chemin = services::cheminPieceJointe(m_attachment.url, m_attachment.name);
    demande.tailleAttendue = m_attachment.size;
    demande.progression = [self](double progress) {
        if (self)
            self->setProgress(progress);
    };
    // Copied out now because the request is moved into the service below and its path can no
    // longer be read afterwards.
    const QString path = demande.chemin;
    QString failure;
    try {
        co_await services::telechargerPieceJointe(std::move(demande));
    } catch (...) {
        // The exception is turned into text while it is still being handled; the outcome then
        // travels in this string, where empty stands for success.
        failure = errorText(std::current_exception());
    }
    // A tile closed meanwhile: the file is kept, nothing else to do.
    endIfGone(self);
    if (failure.isEmpty()) {
        // Path and state are both set before stateChanged is emitted, so a listener told of ready
        // can read localPath() immediately.
        m_localPath = path;
        m_state = State::ready;
    } else {
        m_failure = failure;
        m_state = State::failed;
    }
    refresh();
    emit stateChanged(m_state);
}

QCoro::Task<void> AttachmentTile::open()
{
    // Nothing to open until a download has ended well or checkExisting() has found the file.
    if (m_localPath.isEmpty())
        co_return;
    if (!AttachmentViewerScreen::canView(m_attachment)) {
        openExternally();
        co_return;
    }
    ScreenArgs args;
    args.showBack = true;
    // The viewer receives its input by these keys; the title and type also matter there, since
    // they determine the kind of view.
    args.params = {{QStringLiteral("path"), m_localPath},
                   {QStringLiteral("title"), m_attachment.name},
                   {QStringLiteral("mimeType"), m_attachment.contentType}};
    // Named locals: GCC 12 mishandles temporaries inside a co_await expression.
    const QString name = QStringLiteral("AttachmentViewerScreen");
    const QPointer<QWidget> from(this);
    co_await openSheet(name, std::move(args), from);
}

void AttachmentTile::openExternally()
{
    if (m_localPath.isEmpty())
        return;
    // False means the system did not open the file. The message then gives the full local path, so
    // the user can still find it.
    if (AttachmentViewerScreen::systemOpen(QUrl::fromLocalFile(m_localPath)))
        return;
    SnackBar::showMessage(this,
                          QStringLiteral("Aucune application ne sait ouvrir « ") + m_attachment.name
                              + QStringLiteral(" ». Le fichier est enregistré : ") + m_localPath,
                          SnackKind::Failure, tileNoAppSnackMs, true);
}

} // namespace zerya::ui
