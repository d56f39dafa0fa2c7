/*
 * Shows a voice message as a small player with a slider, a text line and buttons to save and
 * share. The source is settled once, by the finished download or, if that fails, by the remote
 * address; until then a ring takes the place of the play button. Player reports and download
 * events change a few members and then call refresh(), which redraws the controls from them.
 * Saving and sharing run as coroutines that ask the media cache for the file themselves, so they
 * do not depend on the playback source.
 */
#include "conversation/ui/audio_message.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::conversation {

using ui::SnackBar;
using ui::SnackKind;

namespace {

// The save confirmation as a snack bar over the player's window.
class AudioSnackZone final : public services::ZoneMessages {
public:
    // The context widget is borrowed and must outlive this object; enregistrer() creates one on
    // its own frame for a single announcement.
    explicit AudioSnackZone(QWidget* context) : m_context(context) {}
    void afficher(const services::AnnonceRangement& annonce) override
    {
        ui::showAnnonce(m_context, annonce, SnackKind::Success);
    }

private:
    QWidget* m_context;
};

QToolButton* audioIconButton(QWidget* parent, const QString& icon, int size, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(ui::icons::icon(icon, theme::brandRed(), size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The download ring: the share done when the size is known, else turning.
class AudioDownloadRing : public QWidget {
public:
    explicit AudioDownloadRing(QWidget* parent) : QWidget(parent), m_spinner(new ui::ProgressRing(28, 2.5, this))
    {
        setFixedSize(36, 36);
        // Centres the 28 pixel spinner in the 36 pixel square: (36 - 28) / 2 = 4.
        m_spinner->move(4, 4);
    }
    void setFraction(std::optional<double> fraction)
    {
        m_fraction = fraction;
        // The spinner and the painted arc exclude each other: without a fraction the child widget
        // turns and paintEvent() draws nothing.
        m_spinner->setVisible(!fraction);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_fraction)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves a 26 pixel circle, close to the spinner's size, so the ring hardly moves when the
        // size becomes known.
        const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
        painter.setPen(QPen(theme::brandRed(0.2), 2.5));
        painter.drawEllipse(box);
        painter.setPen(QPen(theme::brandRed(), 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise.
        // The arc therefore starts at 90 * 16, the top, and a negative span runs clockwise: a
        // fraction of 0.25 gives -1440, a quarter turn. Clamping keeps a share above 1 from going
        // round again.
        painter.drawArc(box, 90 * 16, -int(std::clamp(*m_fraction, 0.0, 1.0) * 360 * 16));
    }

private:
    ui::ProgressRing* m_spinner;
    std::optional<double> m_fraction;
};

AudioMessage::AudioMessage(QUrl url, QColor textColor, std::optional<qint64> size, std::optional<qint64> durationMs,
                           QWidget* parent, MediaCache* cache)
    : QWidget(parent), m_url(std::move(url)), m_textColor(std::move(textColor)), m_size(size),
      m_cache(cache ? *cache : MediaCache::instance()), m_player(AudioPlayback::create())
{
    // A missing, zero or negative duration is treated as unknown. A valid one lets the total be
    // shown before the player has reported anything.
    if (durationMs && *durationMs > 0)
        m_totalMs = *durationMs;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xs);

    m_lead = new QStackedWidget(this);
    // Fixed to the ring's size, so swapping the ring for the play button does not shift the row.
    m_lead->setFixedSize(36, 36);
    m_ring = new AudioDownloadRing(m_lead);
    m_ring->setToolTip(QStringLiteral("Téléchargement…"));
    m_play = audioIconButton(m_lead, QStringLiteral("play_circle_filled"), 34, {});
    m_play->setObjectName(QStringLiteral("audioToggle"));
    m_lead->addWidget(m_ring);
    m_lead->addWidget(m_play);
    row->addWidget(m_lead);
    connect(m_play, &QToolButton::clicked, this, &AudioMessage::toggle);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }")
                                .arg(theme::brandRed().name()));
    // sliderMoved comes from the user's dragging, not from setValue(), so the position updates
    // made by refresh() do not seek the player.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) {
        if (m_player)
            m_player->seek(ms);
    });
    column->addWidget(m_slider);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(0, 0, 0, 0);
    m_meta = new QLabel(this);
    m_meta->setObjectName(QStringLiteral("audioMeta"));
    QPalette palette = m_meta->palette();
    palette.setColor(QPalette::WindowText, m_textColor);
    m_meta->setPalette(palette);
    // Lets the label shrink below the width of its text; otherwise a long line would widen the
    // bubble instead of being elided.
    m_meta->setMinimumWidth(1);
    info->addWidget(m_meta, 1);
    m_save = audioIconButton(this, QStringLiteral("download"), 18, QStringLiteral("Enregistrer sur l'appareil"));
    m_shareButton = audioIconButton(this, QStringLiteral("share"), 18, QStringLiteral("Partager"));
    info->addWidget(m_save);
    info->addWidget(m_shareButton);
    column->addLayout(info);
    row->addLayout(column, 1);

    QPointer<AudioMessage> self(this);
    connect(m_save, &QToolButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->enregistrer(), self.data(), [] {});
    });
    connect(m_shareButton, &QToolButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->share(), self.data(), [] {});
    });

    // These calls come last because refresh() uses the widgets built above, and a download event
    // may call it as soon as resolveSource() listens.
    listen();
    resolveSource();
    refresh();
}

AudioMessage::~AudioMessage()
{
    // The download and the player are stopped before the members and child widgets go, since their
    // callbacks end in refresh(), which touches them.
    m_download.cancel();
    m_player.reset();
}

void AudioMessage::listen()
{
    // The player dies with the view, so its reports never outlive it.
    AudioPlayback::Listener listener;
    listener.duration = [this](qint64 ms) {
        // The player's own figure replaces the one given to the constructor. Zero stands for an
        // unknown length: it disables the slider and changes the text line.
        m_totalMs = std::max<qint64>(0, ms);
        refresh();
    };
    listener.position = [this](qint64 ms) {
        m_positionMs = std::max<qint64>(0, ms);
        refresh();
    };
    listener.state = [this](AudioPlayerState state) {
        m_state = state;
        refresh();
    };
    listener.ended = [this] {
        m_state = AudioPlayerState::Stopped;
        // Puts the slider back at the start, so the finished message looks ready to be played
        // again.
        m_positionMs = 0;
        refresh();
    };
    listener.failed = [this](const QString& text) {
        // Nothing plays any more: the control offers to play again.
        m_state = AudioPlayerState::Stopped;
        // Unlike at a normal end, the position is kept, so the slider stays where playback broke
        // off.
        refresh();
        ui::SnackBar::failure(this, QStringLiteral("Lecture impossible : ") + text);
    };
    m_player->setListener(std::move(listener));
}

void AudioMessage::resolveSource()
{
    QPointer<AudioMessage> self(this);
    auto onEvent = [self](const MediaDownloadEvent& event) {
        // The first source wins: once it is set, later events change nothing, and a message being
        // played does not switch from one source to another.
        if (!self || self->m_source)
            return;
        if (event.isReady()) {
            self->m_source = QUrl::fromLocalFile(event.file);
            // Cleared because the ring has done its work; refresh() now shows the play button.
            self->m_progress.reset();
        } else {
            self->m_progress = downloadFraction(event.received, event.total);
        }
        self->refresh();
    };
    // A failed download is not shown: the player streams the URL instead.
    auto onError = [self](std::exception_ptr) {
        if (!self || self->m_source)
            return;
        self->m_source = self->m_url;
        self->m_progress.reset();
        self->refresh();
    };
    // Kept in a member because the destructor cancels it. An end without a file or an error does
    // nothing, which leaves the ring in place.
    m_download = m_cache.download(m_url).listen(std::move(onEvent), std::move(onError), [] {});
}

void AudioMessage::toggle()
{
    // Clicks do nothing until a source is known.
    if (!m_source || !m_player)
        return;
    if (m_state == AudioPlayerState::Playing)
        m_player->pause();
    else
        m_player->play(*m_source);
}

QWidget* AudioMessage::ring() const
{
    return m_ring;
}

// Whole seconds, rounded down, with the seconds padded to two digits: 125999 ms gives 125 s and so
// "2:05". Negative values count as zero.
QString AudioMessage::fmt(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg((seconds / 60) % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString AudioMessage::metaLine() const
{
    // Without a known total, times would mean little, so a label replaces them. The size is added
    // in both cases when formatBytes() returns some text.
    QString line = m_totalMs == 0 ? QStringLiteral("🎤 Message vocal")
                                  : fmt(m_positionMs) + QStringLiteral(" / ") + fmt(m_totalMs);
    const QString size = ui::formatBytes(m_size);
    if (!size.isEmpty())
        line += QStringLiteral("  ·  ") + size;
    return line;
}

QString AudioMessage::nomParDefaut(const QDateTime& at)
{
    // Local time down to the minute, with no colon between hours and minutes since some file
    // systems refuse it in names.
    return QStringLiteral("vocal-%1.m4a").arg(at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

void AudioMessage::refresh()
{
    // The cast gives both branches of the conditional one common type, which the compiler
    // requires.
    m_lead->setCurrentWidget(m_source ? static_cast<QWidget*>(m_play) : m_ring);
    m_ring->setFraction(m_progress);
    m_play->setIcon(ui::icons::icon(m_state == AudioPlayerState::Playing ? QStringLiteral("pause_circle_filled")
                                                                         : QStringLiteral("play_circle_filled"),
                                    theme::brandRed(), 34));
    m_play->setToolTip(m_state == AudioPlayerState::Playing ? QStringLiteral("Pause") : QStringLiteral("Lire"));
    // Keeps the range and value changes below from sending the slider's signals, as they do not
    // come from the user.
    const QSignalBlocker quiet(m_slider);
    // QSlider works with int, so longer durations are capped at INT_MAX. An unknown duration uses
    // the range 0 to 1, which keeps the handle at the start.
    m_slider->setRange(0, m_totalMs > 0 ? int(std::min<qint64>(m_totalMs, INT_MAX)) : 1);
    // Must follow setRange(), because the position is limited by the new maximum. A position
    // reported slightly past the end stays on the last step.
    m_slider->setValue(int(std::clamp<qint64>(m_positionMs, 0, m_slider->maximum())));
    m_slider->setEnabled(m_totalMs > 0);
    showMetaLine();
    emit changed();
}

void AudioMessage::showMetaLine()
{
    const QString line = metaLine();
    // A width of 1 or less means the label has not been laid out yet, so the text is set in full;
    // resizeEvent() elides it once there is a real width. The tooltip carries the whole line in
    // both cases.
    m_meta->setText(m_meta->fontMetrics().elidedText(line, Qt::ElideRight, m_meta->width() > 1 ? m_meta->width()
                                                                                                : QWIDGETSIZE_MAX));
    m_meta->setToolTip(line);
}

void AudioMessage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cut text depends on the width, so it is computed again from the full line, not from the
    // shortened one.
    showMetaLine();
}

QCoro::Task<void> AudioMessage::share()
{
    // Taken before the wait, so the share sheet is anchored where the message was when the user
    // asked. A hidden widget gives an empty rectangle.
    const QRect anchor = isVisible() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
    const ShareTarget target = ShareTarget::current();
    const Attempt<QString> path = co_await attempt(this, m_cache.file(m_url));
    bool shared = false;
    try {
        // The file is tried first. A failed fetch, a target that takes no files, a refusal or an
        // exception leaves shared false, and the address is then offered as text.
        shared = path && target.file
                 && target.file(*path, QString::fromLatin1(kMimeType), QStringLiteral("audio.m4a"), anchor);
    } catch (...) {
    }
    if (!shared)
        shared = target.text && target.text(m_url.toString(), anchor);
    if (!shared)
        SnackBar::showMessage(this, QStringLiteral("Partage indisponible sur cet appareil."), SnackKind::Info, 4000);
}

QCoro::Task<void> AudioMessage::enregistrer()
{
    SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 2000);
    // Fetching, reading and storing share this one message, so the user is not told which step
    // failed.
    const auto introuvable = [this] {
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : fichier introuvable."),
                              SnackKind::Failure, 4000);
    };
    const Attempt<QString> path = co_await attempt(this, m_cache.file(m_url));
    if (!path) {
        introuvable();
        co_return;
    }
    // Not const, because the bytes are moved into the storing step below instead of being copied.
    Attempt<QByteArray> bytes = co_await attempt(this, services::lireFichier(*path));
    if (!bytes) {
        introuvable();
        co_return;
    }
    // Already reduced to a safe base name.
    QString nom = services::nomDeFichierDepuisUrl(m_url.toString(), nomParDefaut(zerya::now()));
    const Attempt<services::RangementFichier> rangement =
        co_await attempt(this, services::rangerFichier(std::move(*bytes), std::move(nom)));
    if (!rangement) {
        introuvable();
        co_return;
    }
    AudioSnackZone zone(this);
    services::annoncerRangement(zone, *rangement, QStringLiteral("Vocal"));
}

} // namespace zerya::conversation
