/*
 * Shows a picture or a video over the whole window, with a bar to go back and a menu to save,
 * share or open it elsewhere. The base page owns the bar, the menu, the closing and the shared
 * save and share coroutines; each screen supplies a body and maps option values to actions. Files
 * come through the media cache, and the page deletes itself once closed. The video screen follows
 * a VideoOpening, whose changed signal drives refresh() to show progress, the video or an error.
 * Its controls are built once, when a player is there.
 */
#include "conversation/ui/media_viewers.h"

#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/media_player_playback.h"
#include "conversation/ui/share_target.h"
#include "conversation/ui/zoomable_image.h"
#include "platform/media/media_playback.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/video_frame_view.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kViewerBarHeight = 56;

// Save confirmations as snack bars over the viewer.
class ViewerSnackZone final : public services::ZoneMessages {
public:
    explicit ViewerSnackZone(QWidget* context) : m_context(context) {}
    // Uses the Success kind because saveFile reports failed attempts itself and returns before it
    // creates a zone.
    void afficher(const services::AnnonceRangement& annonce) override
    {
        showAnnonce(m_context, annonce, SnackKind::Success);
    }

private:
    QWidget* m_context;
};

QToolButton* viewerBarButton(QWidget* parent, const QString& icon, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icons::icon(icon, theme::onMediaViewer(), 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // The QToolButton selector keeps these rules on the button. Without it they would also reach
    // its tooltip and the options menu, which is a child of the button.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; padding: %1px; }").arg(theme::space::s));
    return button;
}

// One entry of the options menu: an icon, the label and an optional small
// second line; a click triggers the action.
class ViewerOptionRow final : public QWidget {
public:
    ViewerOptionRow(QAction* action, const QString& icon, const QString& label, const QString& detail)
        : m_action(action)
    {
        const QColor ink = theme::ZeryaTheme::current().onSurface;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(theme::space::m, theme::space::s, theme::space::l, theme::space::s);
        row->setSpacing(theme::space::m);
        auto* glyph = new QLabel(this);
        icons::setGlyph(glyph, icon, ink, 20);
        row->addWidget(glyph);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(new QLabel(label, this));
        if (!detail.isEmpty()) {
            auto* small = new QLabel(detail, this);
            small->setFont(theme::ZeryaTheme::scaled(small->font(), 0.85));
            theme::ZeryaTheme::setTextRole(small, theme::TextRole::muted);
            column->addWidget(small);
        }
        row->addLayout(column, 1);
        setCursor(Qt::PointingHandCursor);
        setEnabled(action->isEnabled());
        // Follows the action, so setBusy only has to disable the action for the row to grey out
        // with it.
        QObject::connect(action, &QAction::changed, this, [this] { setEnabled(m_action->isEnabled()); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (!m_action->isEnabled())
            return;
        // A widget placed in a menu handles its own clicks, so the menu has to be closed by hand.
        // It is hidden before the trigger, so that it no longer covers the messages the action
        // shows.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(up)) {
                menu->hide();
                break;
            }
        m_action->trigger();
    }

private:
    // Borrowed: the action owns this row through setDefaultWidget, so it lives at least as long.
    QAction* m_action;
};

} // namespace

// The white ring of a download: the share done when known, else turning.
class VideoProgressRing final : public QWidget {
public:
    explicit VideoProgressRing(QWidget* parent) : QWidget(parent), m_spinner(new ProgressRing(44, 3, this))
    {
        m_spinner->setColor(theme::onMediaViewer());
    }
    // Chooses between two drawings: without a value the child spinner is visible and paintEvent
    // draws nothing; with one the spinner hides and paintEvent draws the arc. Zero counts as a
    // known value and shows the empty track.
    void setFraction(std::optional<double> fraction)
    {
        m_fraction = fraction;
        m_spinner->setVisible(!fraction);
        update();
    }
    std::optional<double> fraction() const { return m_fraction; }

protected:
    void resizeEvent(QResizeEvent*) override { m_spinner->move((width() - 44) / 2, (height() - 44) / 2); }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_fraction)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        QColor track = theme::onMediaViewer();
        track.setAlphaF(0.25);
        painter.setPen(QPen(track, 3));
        painter.drawEllipse(box);
        painter.setPen(QPen(theme::onMediaViewer(), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise. Hence
        // the start at 90 * 16, the top, and the negative span, clockwise: a fraction of 0.25
        // gives -1440, a quarter turn. Clamping keeps a share above 1 at one full circle.
        painter.drawArc(box, 90 * 16, -int(std::clamp(*m_fraction, 0.0, 1.0) * 360 * 16));
    }

private:
    ProgressRing* m_spinner;
    std::optional<double> m_fraction;
};

// ---- The page

MediaViewerPage::MediaViewerPage(QUrl url, conversation::MediaCache& cache, QWidget* parent)
    : QWidget(parent), m_cache(cache), m_url(std::move(url))
{
    setObjectName(QStringLiteral("mediaViewer"));
    // A QWidget subclass does not paint a style sheet background without this attribute, and the
    // window below would show through.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#mediaViewer, QWidget#mediaViewerBar { background: %1; }")
                      .arg(theme::css(theme::mediaViewerBackground())));
    // Lets the page take the keyboard focus that showOver() requests, so Escape reaches
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("mediaViewerBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(kViewerBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(theme::space::xs, 0, theme::space::xs, 0);
    m_back = viewerBarButton(bar, QStringLiteral("arrow_back"), QStringLiteral("Retour"));
    m_back->setObjectName(QStringLiteral("viewerBack"));
    row->addWidget(m_back);
    row->addStretch(1);
    m_options = viewerBarButton(bar, QStringLiteral("more_vert"), QStringLiteral("Options"));
    m_options->setObjectName(QStringLiteral("viewerOptions"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_options);
    m_options->setMenu(m_menu);
    row->addWidget(m_options);
    column->addWidget(bar);

    connect(m_back, &QToolButton::clicked, this, &MediaViewerPage::closePage);
}

// With a parent, the page is a child covering the whole window and follows its size through the
// event filter. Without one, it is a window of its own, at least 640 by 480: a from of 300 by 900
// gives 640 by 900. raise() puts it above the siblings already there.
void MediaViewerPage::showOver(QWidget* from)
{
    QWidget* window = parentWidget();
    if (window) {
        m_window = window;
        window->installEventFilter(this);
        setGeometry(window->rect());
    } else {
        setWindowTitle(QStringLiteral("Zerya Business"));
        resize(from ? from->size().expandedTo(QSize(640, 480)) : QSize(900, 700));
    }
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void MediaViewerPage::setBody(QWidget* body)
{
    m_body = body;
    // The cast holds because the constructor installed a QVBoxLayout. The stretch gives the body
    // all the height below the fixed bar.
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

// The value is the option's key: it is stored as the action's data for option() and passed to
// runOption() on a click. Screens add their options in their constructors, but runOption() is
// reached only at the click, when the whole object exists.
void MediaViewerPage::addOption(const QString& value, const QString& icon, const QString& label, const QString& detail)
{
    auto* action = new QWidgetAction(m_menu);
    action->setData(value);
    action->setText(label);
    action->setDefaultWidget(new ViewerOptionRow(action, icon, label, detail));
    connect(action, &QAction::triggered, this, [this, value] { runOption(value); });
    m_menu->addAction(action);
}

// Returns null for an unknown value. setBusy() uses the result unchecked, so the values it names
// must stay registered.
QAction* MediaViewerPage::option(const QString& value) const
{
    for (QAction* action : m_menu->actions())
        if (action->data().toString() == value)
            return action;
    return nullptr;
}

void MediaViewerPage::ouvrir()
{
    QDesktopServices::openUrl(m_url);
}

QRect MediaViewerPage::anchor() const
{
    return isVisible() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
}

// Failures are not caught here; they pass through to saveFile, which turns them into its message
// with attempt.
QCoro::Task<QByteArray> MediaViewerPage::cachedBytes()
{
    const QString path = co_await m_cache.file(m_url);
    co_return co_await services::lireFichier(path);
}

QString MediaViewerPage::proposedName(const QString& fallback) const
{
    // The URL is the sender's: only a safe base name may reach the dialog.
    return services::nomDeFichierSur(services::nomDeFichierDepuisUrl(m_url.toString(), fallback), fallback);
}

// Tries three outcomes in order: the local file, then the address as text, then a message that
// sharing is unavailable. Each step runs only if the one before did not succeed, and an empty
// function in the target counts as not available. The target is held by value, so the same one
// serves before and after the wait.
QCoro::Task<void> MediaViewerPage::shareFile(QString mimeType, QString name, QRect anchor)
{
    const conversation::ShareTarget target = conversation::ShareTarget::current();
    const Attempt<QString> path = co_await attempt(this, m_cache.file(m_url));
    bool shared = false;
    try {
        shared = path && target.file && target.file(*path, mimeType, name, anchor);
    } catch (...) {
    }
    if (!shared)
        shared = target.text && target.text(m_url.toString(), anchor);
    if (!shared)
        SnackBar::showMessage(this, QStringLiteral("Partage indisponible sur cet appareil."), SnackKind::Info, 4000);
}

// The strings are taken by value because the coroutine outlives the call that started it. Reading
// and storing are separate attempts with the same failure message, and either failure ends the
// save. The bytes are moved into the second step and must not be used after it.
QCoro::Task<void> MediaViewerPage::saveFile(QString fallbackName, QString word, QString failure)
{
    Attempt<QByteArray> bytes = co_await attempt(this, cachedBytes());
    if (!bytes) {
        SnackBar::showMessage(this, failure, SnackKind::Failure, 4000);
        co_return;
    }
    QString nom = proposedName(fallbackName);
    const Attempt<services::RangementFichier> rangement =
        co_await attempt(this, services::rangerFichier(std::move(*bytes), std::move(nom)));
    if (!rangement) {
        SnackBar::showMessage(this, failure, SnackKind::Failure, 4000);
        co_return;
    }
    ViewerSnackZone zone(this);
    services::annoncerRangement(zone, *rangement, word);
}

void MediaViewerPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePage();
        // Returning without the base call leaves the event accepted, so Escape does not also act
        // on the window underneath.
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MediaViewerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    return QWidget::eventFilter(watched, event);
}

// The path taken when the system closes the page as a window; closePage() is the one for the back
// button and Escape. Both test and set m_closing, so closed() is emitted once whichever comes
// first.
void MediaViewerPage::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!m_closing) {
        m_closing = true;
        emit closed();
        deleteLater();
    }
}

void MediaViewerPage::closePage()
{
    // exchange returns the old value: the first call gets false and goes on, a second gets true
    // and stops.
    if (std::exchange(m_closing, true))
        return;
    emit closed();
    hide();
    // Deferred because this can run inside the back button's click or a key event, where deleting
    // the page at once would destroy objects still in use.
    deleteLater();
}

// ---- Picture

ImageViewerScreen::ImageViewerScreen(QUrl url, conversation::MediaCache& cache, QWidget* parent)
    : MediaViewerPage(std::move(url), cache, parent)
{
    setObjectName(QStringLiteral("mediaViewer"));
    // Reads the URL back from the base, since the parameter of the same name has already been
    // moved from.
    m_image = new conversation::ZoomableImage(this->url(), cache, this);
    setBody(m_image);
    addOption(QStringLiteral("enregistrer"), QStringLiteral("download"), QStringLiteral("Enregistrer"),
              QStringLiteral("Choisir où le ranger"));
    addOption(QStringLiteral("partager"), QStringLiteral("share"), QStringLiteral("Partager"));
    addOption(QStringLiteral("ouvrir"), QStringLiteral("open_in_browser"), QStringLiteral("Ouvrir dans le navigateur"));
}

// The caller does not own the returned page, which deletes itself on closing. A null from gives no
// parent, so the page opens as a separate window. A cache passed in must outlive the page.
QWidget* ImageViewerScreen::open(QWidget* from, const QUrl& url, conversation::MediaCache* cache)
{
    auto* page = new ImageViewerScreen(url, cache ? *cache : conversation::MediaCache::instance(),
                                       from ? from->window() : nullptr);
    page->showOver(from);
    return page;
}

void ImageViewerScreen::runOption(const QString& value)
{
    if (value == QLatin1String("enregistrer"))
        QCoro::connect(enregistrer(), this, [] {});
    else if (value == QLatin1String("partager"))
        QCoro::connect(partager(), this, [] {});
    else
        ouvrir();
}

QCoro::Task<void> ImageViewerScreen::enregistrer()
{
    SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 2000);
    co_await saveFile(QStringLiteral("image.jpg"), QStringLiteral("Image"),
                      QStringLiteral("Enregistrement impossible : image introuvable."));
}

QCoro::Task<void> ImageViewerScreen::partager()
{
    co_await shareFile(QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg"), anchor());
}

// ---- Video

conversation::VideoPlaybackFactory& VideoPlayerScreen::playbackFactory()
{
    // Returned by reference so that another factory can be assigned. The screen's maker reads it
    // when it runs, not when the screen is built.
    static conversation::VideoPlaybackFactory factory = &conversation::makeVideoPlayback;
    return factory;
}

VideoPlayerScreen::VideoPlayerScreen(QUrl url, conversation::MediaCache& cache, QWidget* parent)
    : MediaViewerPage(std::move(url), cache, parent)
{
    m_stack = new QStackedWidget(this);
    m_ring = new VideoProgressRing(m_stack);
    m_stack->addWidget(m_ring);

    m_videoPage = new QWidget(m_stack);
    auto* videoColumn = new QVBoxLayout(m_videoPage);
    videoColumn->setContentsMargins(0, 0, 0, 0);
    videoColumn->setSpacing(0);
    m_surface = new VideoFrameView(m_videoPage);
    videoColumn->addWidget(m_surface, 1);
    // Sits inside the video page and reports errors raised during playback. m_error is a separate
    // page of the stack, for a video that could not be opened at all.
    m_playbackError = new QLabel(m_videoPage);
    m_playbackError->setObjectName(QStringLiteral("videoPlaybackError"));
    m_playbackError->setAlignment(Qt::AlignCenter);
    m_playbackError->setWordWrap(true);
    m_playbackError->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    m_playbackError->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(theme::lightGrey())).arg(theme::text::label));
    m_playbackError->hide();
    videoColumn->addWidget(m_playbackError, 1);
    m_stack->addWidget(m_videoPage);

    m_error = new QLabel(QStringLiteral("Impossible de lire la vidéo."), m_stack);
    m_error->setObjectName(QStringLiteral("videoError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::lightGrey())));
    m_stack->addWidget(m_error);
    setBody(m_stack);

    addOption(QStringLiteral("enregistrer"), QStringLiteral("download"), QStringLiteral("Enregistrer"),
              QStringLiteral("Choisir où la ranger"));
    addOption(QStringLiteral("partager"), QStringLiteral("share"), QStringLiteral("Partager"));
    addOption(QStringLiteral("ouvrir"), QStringLiteral("open_in_new"), QStringLiteral("Ouvrir en externe"));

    // The player shows its frames here from the start.
    QPointer<VideoPlayerScreen> self(this);
    // Handed to the opening and run when it wants a playback, so the screen is held through a
    // QPointer and checked before use. Hooking up the surface here, before the playback is
    // returned, means it is already watching when the opening receives it.
    conversation::VideoPlaybackFactory make = [self]() -> std::unique_ptr<conversation::VideoPlayback> {
        std::unique_ptr<conversation::VideoPlayback> playback = playbackFactory()();
        // Another kind of playback from a replaced factory makes the cast null. m_player is then
        // not set, and refresh() shows the video page without controls.
        auto* qt = dynamic_cast<conversation::MediaPlayerPlayback*>(playback.get());
        if (qt && self) {
            self->m_player = qt->player();
            self->m_surface->watch(qt->player());
        }
        return playback;
    };
    m_opening = new conversation::VideoOpening(this->url(), cache, std::move(make), this);
    // Connected before start(), so no change is missed, and refreshed once by hand to show the
    // first state. The surface and the stack pages must exist by now, as the maker and refresh()
    // use them.
    connect(m_opening, &conversation::VideoOpening::changed, this, &VideoPlayerScreen::refresh);
    refresh();
    m_opening->start();
}

QWidget* VideoPlayerScreen::open(QWidget* from, const QUrl& url, conversation::MediaCache* cache)
{
    auto* page = new VideoPlayerScreen(url, cache ? *cache : conversation::MediaCache::instance(),
                                       from ? from->window() : nullptr);
    page->showOver(from);
    return page;
}

VideoPlayerScreen::Body VideoPlayerScreen::body() const
{
    // Tested first, so an error wins even if a playback exists.
    if (!m_opening->error().isEmpty())
        return Body::Error;
    return m_opening->playback() ? Body::Video : Body::Progress;
}

QString VideoPlayerScreen::errorText() const
{
    // Gives the fixed sentence on the label, not the opening's own error text.
    return body() == Body::Error ? m_error->text() : QString();
}

void VideoPlayerScreen::refresh()
{
    m_ring->setFraction(m_opening->progress());
    const Body shown = body();
    // changed can arrive many times, and the property on the video page, set by buildControls(),
    // stops a second row of controls from being added.
    if (shown == Body::Video && m_player && !m_videoPage->property("controls").toBool())
        buildControls(m_player);
    // The casts give the branches of the conditional one common pointer type.
    m_stack->setCurrentWidget(shown == Body::Error ? static_cast<QWidget*>(m_error)
                              : shown == Body::Video ? m_videoPage
                                                     : static_cast<QWidget*>(m_ring));
}

void VideoPlayerScreen::buildControls(media::MediaPlayback* player)
{
    m_videoPage->setProperty("controls", true);
    auto* controls = new QWidget(m_videoPage);
    controls->setObjectName(QStringLiteral("videoControls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::s);

    auto* toggle = viewerBarButton(controls, QStringLiteral("pause"), QStringLiteral("Pause"));
    row->addWidget(toggle);
    auto* position = new QLabel(controls);
    position->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::onMediaViewer())));
    row->addWidget(position);
    auto* slider = new QSlider(Qt::Horizontal, controls);
    QColor rest = theme::onMediaViewer();
    rest.setAlphaF(0.35);
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }"
                                         "QSlider::add-page:horizontal { background: %2; }"
                                         "QSlider::groove:horizontal { height: 4px; background: %2; }"
                                         "QSlider::handle:horizontal { background: %1; width: 12px;"
                                         " margin: -4px 0; border-radius: 6px; }")
                              .arg(theme::css(theme::brandRed()), theme::css(rest)));
    row->addWidget(slider, 1);
    auto* duration = new QLabel(controls);
    duration->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::onMediaViewer())));
    row->addWidget(duration);
    auto* speed = new QToolButton(controls);
    speed->setText(QStringLiteral("1x"));
    speed->setToolTip(QStringLiteral("Vitesse de lecture"));
    speed->setPopupMode(QToolButton::InstantPopup);
    speed->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                             .arg(theme::css(theme::onMediaViewer())));
    auto* speeds = new QMenu(speed);
    for (double rate : conversation::kVideoSpeeds) {
        // The French locale writes a decimal comma: 1.5 becomes 1,5x, and 1.0 becomes 1x, like the
        // button's first text.
        const QString label = QLocale(QLocale::French).toString(rate) + QLatin1Char('x');
        QAction* action = speeds->addAction(label);
        connect(action, &QAction::triggered, player, [player, speed, rate, label] {
            player->setPlaybackRate(rate);
            speed->setText(label);
        });
    }
    speed->setMenu(speeds);
    row->addWidget(speed);
    static_cast<QVBoxLayout*>(m_videoPage->layout())->addWidget(controls);

    // With the player as context, the connection ends when the player is destroyed, so the
    // captured pointer is not used afterwards.
    connect(toggle, &QToolButton::clicked, player, [player] {
        if (player->state() == media::MediaPlayback::State::Playing)
            player->pause();
        else
            player->play();
    });
    connect(player, &media::MediaPlayback::stateChanged, toggle, [toggle](media::MediaPlayback::State state) {
        const bool playing = state == media::MediaPlayback::State::Playing;
        toggle->setIcon(icons::icon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                    theme::onMediaViewer(), 24));
        toggle->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Lire"));
    });
    auto showTimes = [player, slider, position, duration] {
        const qint64 total = std::max<qint64>(0, player->duration());
        // While the handle is held down, setValue() also emits sliderMoved, which is connected to
        // setPosition() below. Without the blocker, each progress update during a drag would be
        // sent back to the player as a seek.
        const QSignalBlocker quiet(slider);
        // The slider counts milliseconds in an int, so longer values stop at INT_MAX, about 24.8
        // days. The range is set before the value because setValue() clamps to it: under the
        // default range of 0 to 99, a position of 5000 would end up as 99.
        slider->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        slider->setValue(int(std::min<qint64>(player->position(), INT_MAX)));
        position->setText(formatDurationMs(player->position()));
        duration->setText(formatDurationMs(total));
    };
    connect(player, &media::MediaPlayback::positionChanged, slider, showTimes);
    connect(player, &media::MediaPlayback::durationChanged, slider, showTimes);
    connect(slider, &QSlider::sliderMoved, player, [player](int ms) { player->setPosition(ms); });
    // The opening has succeeded by this point, so the stack stays on the video page and the
    // message takes the surface's place above the controls.
    connect(player, &media::MediaPlayback::errorOccurred, m_playbackError,
            [this](media::MediaPlayback::Error, const QString& text) {
        m_surface->hide();
        m_playbackError->setText(text);
        m_playbackError->show();
    });
    // Fills the labels at once, for a player that knew its duration before these connections were
    // made.
    showTimes();
}

// The flag stops a second save or share from starting, and disabling the two actions shows it in
// the menu. Opening outside stays available.
void VideoPlayerScreen::setBusy(bool busy)
{
    m_busy = busy;
    option(QStringLiteral("enregistrer"))->setEnabled(!busy);
    option(QStringLiteral("partager"))->setEnabled(!busy);
}

void VideoPlayerScreen::runOption(const QString& value)
{
    if (value == QLatin1String("enregistrer"))
        QCoro::connect(enregistrer(), this, [] {});
    else if (value == QLatin1String("partager"))
        QCoro::connect(partager(), this, [] {});
    else
        ouvrir();
}

QCoro::Task<void> VideoPlayerScreen::enregistrer()
{
    if (m_busy)
        co_return;
    setBusy(true);
    SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 3000);
    QCoro::Task<void> saving = saveFile(QStringLiteral("video.mp4"), QStringLiteral("Vidéo"),
                                        QStringLiteral("Enregistrement impossible : vidéo introuvable."));
    // Goes through guarded with this because setBusy(false) touches the page again after the wait.
    co_await guarded(this, std::move(saving));
    setBusy(false);
}

QCoro::Task<void> VideoPlayerScreen::partager()
{
    if (m_busy)
        co_return;
    setBusy(true);
    // Read while the page is on screen; once it is hidden, anchor() returns an empty rectangle.
    const QRect where = anchor();
    SnackBar::showMessage(this, QStringLiteral("Préparation du partage…"), SnackKind::Info, 4000);
    QCoro::Task<void> sharing = shareFile(QStringLiteral("video/mp4"), QStringLiteral("video.mp4"), where);
    co_await guarded(this, std::move(sharing));
    setBusy(false);
}

} // namespace zerya::ui
