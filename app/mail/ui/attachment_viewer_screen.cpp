/*
 * Shows one mail attachment inside the application and offers to share, print or open it
 * elsewhere. The MIME type and title pick a view kind once, at construction, and that kind decides
 * which pane fills the space under the app bar. Images, workbooks and text are read on a
 * background task that returns either a value or an error sentence, and the pane swaps its
 * progress ring for the outcome. PDF and media go through engines that may be absent at run time,
 * so their panes cope with a null view or player. The menu actions work from the file path rather
 * than from what is displayed, and the asynchronous ones must check that the screen still exists
 * after every wait.
 */
#include "mail/ui/attachment_viewer_screen.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/services/file_export.h"
#include "common/services/print_service.h"
#include "common/theme/zerya_theme.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_support.h"
#include "platform/pdf/pdf_pages_view.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/video_frame_view.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <cmath>
#include <stdexcept>

namespace zerya::ui {

namespace {

constexpr char viewerTag[] = "[VISIONNEUSE]";
constexpr int viewerSnackMs = 4000;
// Relative to the fitted picture, not to its pixels: 1.0 is the picture fitted whole, 5.0 five
// times that size.
constexpr qreal viewerMaxImageZoom = 5.0;

// One opener shared by every screen in the process. It stays empty until setSystemOpener stores
// one, and systemOpen reads empty as a request for the desktop's default handler.
AttachmentViewerScreen::SystemOpener& viewerSystemOpener()
{
    static AttachmentViewerScreen::SystemOpener opener;
    return opener;
}

enum class ViewerRead { ToShow, ToCopy };

// The whole file; throws with a French reason when it cannot be read. What is
// shown here is parsed in memory, so a file past the picked files' bound is
// refused before it is read; a copy asked for is not bounded.
QByteArray viewerReadFile(const QString& path, ViewerRead purpose = ViewerRead::ToShow)
{
    QFile file(path);
    // isFile() is also false for a directory, which therefore gets the same message as a missing
    // file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw std::runtime_error(
            QStringLiteral("fichier introuvable (« %1 »)").arg(QFileInfo(path).fileName()).toStdString());
    // The whole division in the message rounds down, so a bound of 10.5 Mo would be announced as
    // 10.
    if (purpose == ViewerRead::ToShow && QFileInfo(path).size() > services::kSpreadsheetMaxFileBytes)
        throw std::runtime_error(QStringLiteral("trop volumineux pour l'aperçu (plus de %1 Mo) : ouvrez-le avec une "
                                                "autre application.")
                                     .arg(services::kSpreadsheetMaxFileBytes / (1024 * 1024))
                                     .toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(fileErrorText(file).toStdString());
    // The size tested above was taken from the path before opening, so reading for display still
    // goes through the bounded helper; a copy takes whatever the file holds.
    return purpose == ViewerRead::ToShow ? services::readWithinFileBound(file) : file.readAll();
}

// Carries the outcome of background work back as a plain value, so that a failure reaches the pane
// as a sentence to display rather than as an exception crossing threads.
template<class T>
struct ViewerResult {
    T value{};
    QString error; // empty when the value is good
};

// A SpreadsheetError brings its own QString message. For the rest, what() is decoded as UTF-8
// because the throws in viewerReadFile encode their French text with toStdString(), which writes
// UTF-8; another decoding would spoil the accents.
QString viewerErrorOf(const std::exception& error)
{
    if (const auto* sheet = dynamic_cast<const services::SpreadsheetError*>(&error))
        return sheet->message();
    return QString::fromUtf8(error.what());
}

// The path is taken by value because a coroutine outlives the call that started it: a reference
// parameter could dangle after the first suspension. Exceptions are caught inside the work itself,
// so awaiting it yields a ViewerResult for unreadable files too.
QCoro::Task<ViewerResult<QByteArray>> viewerReadInBackground(QString path, ViewerRead purpose = ViewerRead::ToShow)
{
    auto work = [path, purpose] {
        ViewerResult<QByteArray> result;
        try {
            result.value = viewerReadFile(path, purpose);
        } catch (const std::exception& error) {
            result.error = viewerErrorOf(error);
        }
        return result;
    };
    co_return co_await inBackground(work);
}

// Gives only the reason; ViewerImageView puts « Image illisible : » in front, hence the lower case
// and the missing full stop.
QString viewerImageErrorText(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("fichier introuvable");
    case QImageReader::DeviceError:
        return QStringLiteral("lecture impossible");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("format non pris en charge");
    case QImageReader::InvalidDataError:
        return QStringLiteral("données d’image invalides");
    default:
        return QStringLiteral("erreur inconnue");
    }
}

// Gives the reason that showFailure completes with its prefix. PdfError::Unknown, which
// ViewerPdfView also uses when no view could be made, ends in the default sentence.
QString viewerPdfErrorText(pdf::PdfError error)
{
    switch (error) {
    case pdf::PdfError::FileNotFound:
        return QStringLiteral("fichier introuvable");
    case pdf::PdfError::InvalidFileFormat:
        return QStringLiteral("ce n’est pas un document PDF valide");
    case pdf::PdfError::IncorrectPassword:
        return QStringLiteral("document protégé par un mot de passe");
    case pdf::PdfError::UnsupportedSecurityScheme:
        return QStringLiteral("protection du document non prise en charge");
    case pdf::PdfError::DataNotYetAvailable:
        return QStringLiteral("document incomplet");
    default:
        return QStringLiteral("erreur inconnue");
    }
}

// A view whose body changes as its file loads: progress, then the content
// or a sentence saying why it could not be shown.
class ViewerPane : public QWidget {
public:
    ViewerPane(const QString& name, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
    {
        setObjectName(name);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    // Holds one body at a time: the layout is emptied before the new widget goes in. The pane
    // becomes the parent and so the owner, which is why callers build their widgets without a
    // parent and keep no duty to delete them.
    void setContent(QWidget* content)
    {
        clearLayout(m_layout);
        content->setParent(this);
        m_layout->addWidget(content);
    }
    void showProgress()
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        auto* ring = new ProgressRing(36, 3, box);
        ring->setObjectName(QStringLiteral("viewerProgress"));
        column->addWidget(ring, 0, Qt::AlignCenter);
        setContent(box);
    }
    // Without a colour, the text colour of the look.
    void showError(const QString& text, std::optional<QColor> colour = std::nullopt)
    {
        auto* label = new QLabel(text);
        label->setObjectName(QStringLiteral("viewerError"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The colour is captured by value because the callback is handed over to the theme. A
        // given colour wins over onSurface; the image and video panes pass one so that the
        // sentence stays legible on their own background.
        theme::ZeryaTheme::styleWith(label, [colour](const theme::ThemeData& t) {
            return QStringLiteral("color: %1;").arg(theme::css(colour.value_or(t.onSurface)));
        });
        setContent(label);
    }

    QVBoxLayout* m_layout;
};

// The picture fitted whole in the view on black; the wheel zooms up to five
// times around the pointer, a drag pans, a double click fits it again.
class ViewerZoomImage : public QWidget {
public:
    ViewerZoomImage(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("zoomableImage"));
        setMinimumSize(80, 80);
        setCursor(Qt::OpenHandCursor);
    }

    qreal zoom() const { return m_zoom; }
    // The new offset is chosen so that the picture point under the focus does not move. In an 800
    // by 600 view at zoom 1 with no offset, doubling around (600, 300) gives 200 - 200 * 2 = -200
    // across: the picture centre goes to x = 200, and the point formerly 200 right of the centre
    // is now 400 right of it, again at 600. keepInside may then shift the result near an edge.
    void zoomAround(qreal factor, QPointF focus)
    {
        const qreal next = std::clamp(m_zoom * factor, 1.0, viewerMaxImageZoom);
        // At either limit the clamped zoom equals the current one, so turning the wheel further
        // neither moves the picture nor repaints it.
        if (next == m_zoom)
            return;
        // Keep the point under the pointer where it is.
        const QPointF centre(width() / 2.0, height() / 2.0);
        m_offset = focus - centre - (focus - centre - m_offset) * (next / m_zoom);
        m_zoom = next;
        keepInside();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::mediaViewerBackground());
        // Empty for a null image or a view without area, in which case only the background is
        // painted.
        const QRectF target = imageRect();
        if (!target.isEmpty()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, m_image);
        }
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // An ordinary wheel notch reports 120, and 1.0015 to the power 120 is about 1.2, so nine
        // notches lead from the fitted picture to the limit. Touchpads send smaller values and
        // zoom by proportionally finer steps; a purely horizontal scroll gives 0 and changes
        // nothing.
        const int steps = event->angleDelta().y();
        if (steps != 0)
            zoomAround(std::pow(1.0015, steps), event->position());
        // Accepted even when nothing changed, so that the wheel does not pass on to a parent
        // widget.
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override { m_drag = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_drag)
            return;
        // Each move adds only the distance since the previous event. The reference point advances
        // even when keepInside absorbs the movement, so after pulling against an edge the picture
        // follows at once when the pointer turns back.
        m_offset += event->position() - *m_drag;
        m_drag = event->position();
        keepInside();
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_drag.reset(); }
    // Any enlargement, however slight, goes back to the fitted picture; only from exactly 1.0 does
    // the double click enlarge, by 2.5 around the pointer.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (m_zoom > 1.0) {
            m_zoom = 1.0;
            m_offset = {};
            update();
        } else {
            zoomAround(2.5, event->position());
        }
    }
    // The zoom is kept, but the fitted size depends on the view, so an offset allowed before the
    // resize may now leave a gap and has to be clamped again.
    void resizeEvent(QResizeEvent*) override { keepInside(); }

private:
    // Largest size with the picture's proportions that fits the view: 4000 by 3000 in an 800 by
    // 800 view gives 800 by 600. Small pictures are enlarged as well, so 100 by 50 in 800 by 600
    // becomes 800 by 400.
    QSizeF fittedSize() const
    {
        if (m_image.isNull() || width() <= 0 || height() <= 0)
            return {};
        return QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    }
    QRectF imageRect() const
    {
        const QSizeF shown = fittedSize() * m_zoom;
        const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
        return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
    }
    // The picture never leaves a gap on a side where it is larger than the view.
    void keepInside()
    {
        // The spare is how far the centre may move on each side. A picture shown 1600 wide in an
        // 800 wide view may shift by 400 either way; one no wider than the view gets 0, which
        // centres it. At zoom 1 both spares are 0, so a drag has no effect.
        const QSizeF shown = fittedSize() * m_zoom;
        const qreal spareX = std::max(0.0, (shown.width() - width()) / 2);
        const qreal spareY = std::max(0.0, (shown.height() - height()) / 2);
        m_offset.setX(std::clamp(m_offset.x(), -spareX, spareX));
        m_offset.setY(std::clamp(m_offset.y(), -spareY, spareY));
    }

    QImage m_image;
    qreal m_zoom = 1.0;
    // Distance from the centre of the view to the centre of the picture, in widget coordinates;
    // zero when centred.
    QPointF m_offset;
    // Last pointer position of the drag in progress; empty when no button is held.
    std::optional<QPointF> m_drag;
};

// Decodes the file on a background task and builds the zoomable widget back on the pane's side.
// The work captures only the path and produces a QImage, which may be used outside the GUI thread,
// unlike a QPixmap.
class ViewerImageView : public ViewerPane {
public:
    ViewerImageView(const QString& path, QWidget* parent) : ViewerPane(QStringLiteral("imageView"), parent)
    {
        // Without this the palette's Window colour would not be painted for a child widget, and
        // the progress ring and error sentence would sit on the ordinary background.
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, theme::mediaViewerBackground());
        setPalette(black);
        showProgress();
        auto work = [path] {
            ViewerResult<QImage> result;
            if (!QFileInfo(path).isFile()) {
                result.error = QStringLiteral("fichier introuvable (« %1 »)").arg(QFileInfo(path).fileName());
                return result;
            }
            QImageReader reader(path);
            // Applies the orientation stored in the file's metadata; otherwise a photo taken with
            // the camera turned would appear on its side.
            reader.setAutoTransform(true);
            result.value = reader.read();
            if (result.value.isNull())
                result.error = viewerImageErrorText(reader.error());
            return result;
        };
        // The pane is the context object: if it is destroyed before the decoding ends, the
        // callback is not run, so it cannot touch a dead widget.
        QCoro::connect(inBackground(work), this, [this](const ViewerResult<QImage>& result) {
            if (!result.error.isEmpty())
                showError(QStringLiteral("Image illisible : ") + result.error, theme::onMediaViewer());
            else
                setContent(new ViewerZoomImage(result.value, this));
        });
    }
};

// Ctrl and the wheel zoom the pages; the wheel alone scrolls them.
class ViewerPdfZoom : public QObject {
public:
    // Being a child of the view, the filter lives exactly as long as needed. It is installed on
    // the viewport because a scroll area receives its wheel events there, not on the outer widget.
    explicit ViewerPdfZoom(pdf::PdfPagesView* view) : QObject(view), m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        // Same step as for pictures, about 1.2 per notch of 120.
        const qreal factor = std::pow(1.0015, wheel->angleDelta().y());
        const qreal current = m_view->zoomFactor();
        // showPages starts in FitToWidth; an explicit factor takes effect in Custom mode, so the
        // first Ctrl and wheel step gives up fitting to the width. The factor is held between a
        // quarter and five times.
        m_view->setZoomMode(pdf::PdfPagesView::ZoomMode::Custom);
        m_view->setZoomFactor(std::clamp(current * factor, 0.25, 5.0));
        // Consumes the event, otherwise the view would scroll as well as zoom.
        return true;
    }

private:
    pdf::PdfPagesView* m_view;
};

// Checks and loads the file directly in the constructor, so by the time it returns the pane holds
// either the pages or the reason for the failure, with no progress ring in between.
class ViewerPdfView : public ViewerPane {
public:
    ViewerPdfView(const QString& path, QWidget* parent) : ViewerPane(QStringLiteral("pdfView"), parent)
    {
        if (!QFileInfo(path).isFile()) {
            showFailure(QStringLiteral("fichier introuvable (« %1 »)").arg(QFileInfo(path).fileName()));
            return;
        }
        // Loaded from the path rather than from a buffer: the engine loads a
        // device on a thread of its own, which can deadlock when the document
        // goes while that load is still busy. The engine reads pages lazily.
        // Without libzerya_pdf.so there is no view, and no page to read.
        std::unique_ptr<pdf::PdfPagesView> view(pdf::makePdfPagesView(nullptr));
        // A missing view is reported as an unknown error, so it takes the same path as a document
        // that cannot be loaded. On failure the unique_ptr destroys the view when the constructor
        // ends.
        const pdf::PdfError error = view ? view->loadFile(path) : pdf::PdfError::Unknown;
        if (error == pdf::PdfError::None)
            showPages(std::move(view));
        else
            showFailure(viewerPdfErrorText(error));
    }

private:
    // Takes ownership of a view that has loaded its document. If the pane already contains a pages
    // view, the new one is simply destroyed on return.
    void showPages(std::unique_ptr<pdf::PdfPagesView> view)
    {
        if (findChild<pdf::PdfPagesView*>())
            return;
        view->setObjectName(QStringLiteral("pdfPages"));
        view->setPageMode(pdf::PdfPagesView::PageMode::MultiPage);
        view->setZoomMode(pdf::PdfPagesView::ZoomMode::FitToWidth);
        new ViewerPdfZoom(view.get());
        // Ownership passes from the unique_ptr to the pane, which becomes the Qt parent in
        // setContent; keeping both would delete the view twice.
        setContent(view.release());
    }
    void showFailure(const QString& error)
    {
        showError(QStringLiteral("PDF illisible : ") + error);
    }
};

using media::MediaPlayback;

// A player owned by `owner`; null without libzerya_media.so or on a media
// backend that would crash while building one: the sound then stays silent
// and a video says it cannot be read.
MediaPlayback* newPlayer(QObject* owner)
{
    // Has to come before the creation below, since merely building a player is what can crash.
    if (!media::canPlayMedia())
        return nullptr;
    // The smart pointer is released so that the Qt parent alone owns the player; the factory may
    // still return null, which is passed on.
    MediaPlayback* player = media::makeMediaPlayback().release();
    if (player)
        player->setParent(owner);
    return player;
}

// Keeps its own position, duration and playing flag, fed by the player's signals and by the
// button, and redraws the controls from them in refresh. The flag follows the presses and the end
// of the sound, not the player's reported state, so a change that alters one of the three must
// call refresh afterwards.
class ViewerAudioView : public ViewerPane {
public:
    ViewerAudioView(QString path, const QString& title, QWidget* parent)
        : ViewerPane(QStringLiteral("audioView"), parent), m_path(std::move(path)),
          m_player(newPlayer(this))
    {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
        column->setSpacing(theme::space::m);
        column->addStretch(1);
        auto* note = new QLabel(body);
        theme::ZeryaTheme::follow(note, [note] {
            icons::setGlyph(note, u"music_note", theme::ZeryaTheme::current().onSurface, 64);
        });
        column->addWidget(note, 0, Qt::AlignHCenter);
        auto* name = new QLabel(title, body);
        name->setObjectName(QStringLiteral("audioTitle"));
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(name);
        m_slider = new QSlider(Qt::Horizontal, body);
        m_slider->setObjectName(QStringLiteral("audioSlider"));
        column->addWidget(m_slider);
        m_time = new QLabel(body);
        m_time->setObjectName(QStringLiteral("audioTime"));
        m_time->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(m_time, theme::TextRole::hint);
        column->addWidget(m_time);
        m_button = new QPushButton(body);
        m_button->setObjectName(QStringLiteral("audioToggle"));
        theme::ZeryaTheme::makeFilled(m_button);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        column->addStretch(1);
        setContent(body);

        if (m_player) {
            connect(m_player, &MediaPlayback::positionChanged, this, [this](qint64 position) {
                m_position = position;
                refresh();
            });
            connect(m_player, &MediaPlayback::durationChanged, this, [this](qint64 duration) {
                m_duration = duration;
                refresh();
            });
            connect(m_player, &MediaPlayback::statusChanged, this, [this](MediaPlayback::Status status) {
                // Only the end of the sound matters here: the pane goes back to the start and
                // offers to play again.
                if (status != MediaPlayback::Status::Ended)
                    return;
                m_playing = false;
                m_position = 0;
                refresh();
            });
            // sliderMoved comes from the user dragging the handle, not from setValue, so the
            // updates made in refresh do not turn into seeks.
            connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_player->setPosition(value); });
        }
        connect(m_button, &QPushButton::clicked, this, [this] { toggle(); });
        // Gives the button its first label and the time its « 0:00 / 0:00 »; it needs the slider,
        // label and button created above.
        refresh();
    }

    ~ViewerAudioView() override
    {
        // Stopping here means that any signal the player emits in response still finds the pane's
        // members and widgets alive. The player itself is deleted later, with the pane's other
        // children.
        if (m_player)
            m_player->stop();
    }

private:
    void toggle()
    {
        if (m_playing) {
            if (m_player)
                m_player->pause();
            m_playing = false;
        } else {
            // The player gets the file only now, so nothing sounds before the press.
            if (m_player) {
                m_player->setSource(QUrl::fromLocalFile(m_path));
                m_player->play();
            }
            m_playing = true;
        }
        refresh();
    }
    void refresh()
    {
        // While the duration is unknown the slider gets a range of 0 to 1, so that it still has a
        // start and an end.
        const qint64 maximum = m_duration > 0 ? m_duration : 1;
        const QSignalBlocker quiet(m_slider);
        // Sliders count in int while positions are 64-bit milliseconds; the cap is reached at
        // about 24.8 days. The maximum is set before the value because setValue clamps to the
        // current range and would cut a position beyond the old maximum.
        m_slider->setMaximum(static_cast<int>(std::min<qint64>(maximum, INT_MAX)));
        m_slider->setValue(static_cast<int>(std::clamp<qint64>(m_position, 0, m_slider->maximum())));
        m_time->setText(viewerPositionText(m_position) + QStringLiteral(" / ") + viewerPositionText(m_duration));
        const QColor on = theme::ZeryaTheme::current().onPrimary;
        m_button->setIcon(icons::icon(m_playing ? u"pause" : u"play_arrow", on, 20));
        m_button->setText(m_playing ? QStringLiteral("Pause") : QStringLiteral("Écouter"));
    }

    QString m_path;
    MediaPlayback* m_player;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_button = nullptr;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_playing = false;
};

// Shows progress until the player reports the file loaded, then builds the picture and controls
// once and starts playing. A failure at any moment replaces the content with a sentence and is
// final: m_failed then keeps showVideo from building anything.
class ViewerVideoView : public ViewerPane {
public:
    ViewerVideoView(QString path, QWidget* parent)
        : ViewerPane(QStringLiteral("videoView"), parent), m_path(std::move(path))
    {
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, theme::mediaViewerBackground());
        setPalette(black);
        showProgress();
        if (!QFileInfo(m_path).isFile()) {
            showFailure(QStringLiteral("fichier introuvable (« %1 »)").arg(QFileInfo(m_path).fileName()));
            return;
        }
        m_player = newPlayer(this);
        if (!m_player) {
            showFailure(QStringLiteral("lecture impossible"));
            return;
        }
        // Both handlers are connected before setSource below, so an error or status reported
        // during that call is not missed.
        connect(m_player, &MediaPlayback::errorOccurred, this, [this](MediaPlayback::Error, const QString& text) {
            showFailure(text.isEmpty() ? QStringLiteral("lecture impossible") : text);
        });
        connect(m_player, &MediaPlayback::statusChanged, this, [this](MediaPlayback::Status status) {
            if (status == MediaPlayback::Status::Invalid)
                showFailure(QStringLiteral("format non pris en charge"));
            else if (!m_ready && (status == MediaPlayback::Status::Loaded || status == MediaPlayback::Status::Buffered))
                showVideo();
        });
        m_player->setSource(QUrl::fromLocalFile(m_path));
    }

    ~ViewerVideoView() override
    {
        if (m_player)
            m_player->stop();
    }

private:
    void showFailure(const QString& error)
    {
        // Set before stop(), so that a status arriving from then on cannot bring the video back
        // over the error. The player is null when the constructor fails before creating one.
        m_failed = true;
        if (m_player)
            m_player->stop();
        showError(QStringLiteral("Vidéo illisible : ") + error, theme::onMediaViewer());
    }
    void showVideo()
    {
        if (m_failed)
            return;
        m_ready = true;
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* video = new VideoFrameView(body);
        video->setObjectName(QStringLiteral("videoSurface"));
        video->watch(m_player);
        column->addWidget(video, 1);
        column->addSpacing(theme::space::xs);
        auto* progress = new QSlider(Qt::Horizontal, body);
        progress->setObjectName(QStringLiteral("videoProgress"));
        column->addWidget(progress);
        column->addSpacing(theme::space::s);
        auto* button = new QToolButton(body);
        button->setObjectName(QStringLiteral("videoToggle"));
        button->setAutoRaise(true);
        button->setIconSize(QSize(34, 34));
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addSpacing(theme::space::s);
        setContent(body);

        // Reads the player's real state rather than a flag of its own, so the icon is also right
        // when playback stops at the end of the file.
        auto showState = [this, button] {
            const bool playing = m_player->state() == MediaPlayback::State::Playing;
            button->setIcon(icons::icon(playing ? u"pause" : u"play_arrow", theme::onMediaViewer(), 34));
            button->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Lecture"));
        };
        // The button and the slider are the context objects of these connections: when an error
        // replaces the body and they are destroyed, their handlers are disconnected with them.
        connect(m_player, &MediaPlayback::stateChanged, button, showState);
        connect(m_player, &MediaPlayback::durationChanged, progress,
                [progress](qint64 duration) { progress->setMaximum(static_cast<int>(std::min<qint64>(duration, INT_MAX))); });
        connect(m_player, &MediaPlayback::positionChanged, progress, [progress](qint64 position) {
            // While the user holds the handle, playback must not pull it back to the current
            // position.
            if (!progress->isSliderDown())
                progress->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
        });
        connect(progress, &QSlider::sliderMoved, m_player, [this](int value) { m_player->setPosition(value); });
        connect(button, &QToolButton::clicked, m_player, [this] {
            if (m_player->state() == MediaPlayback::State::Playing)
                m_player->pause();
            else
                m_player->play();
        });
        // The duration may have been announced before this slider existed, so it is read once
        // here; durationChanged covers later corrections.
        progress->setMaximum(static_cast<int>(std::min<qint64>(m_player->duration(), INT_MAX)));
        showState();
        // Last, once stateChanged is connected, so that the button switches to the pause icon when
        // playback starts.
        m_player->play();
    }

    QString m_path;
    MediaPlayback* m_player = nullptr;
    bool m_ready = false;
    bool m_failed = false;
};

// Reads and parses the workbook in the same background task, since parsing can take as long as
// reading. Errors of either step come back as one sentence, and a workbook without rows is told
// apart from an unreadable one.
class ViewerExcelView : public ViewerPane {
public:
    ViewerExcelView(const QString& path, QWidget* parent) : ViewerPane(QStringLiteral("excelView"), parent)
    {
        showProgress();
        auto work = [path] {
            ViewerResult<QList<QStringList>> result;
            try {
                result.value = viewerSheetRows(viewerReadFile(path));
            } catch (const std::exception& error) {
                result.error = viewerErrorOf(error);
            }
            return result;
        };
        QCoro::connect(inBackground(work), this, [this](const ViewerResult<QList<QStringList>>& result) {
            if (!result.error.isEmpty())
                showError(QStringLiteral("Classeur illisible : ") + result.error);
            else if (result.value.isEmpty())
                showError(QStringLiteral("Feuille vide."));
            else
                showTable(result.value);
        });
    }

private:
    // Needs at least one row, which the caller has checked: the first becomes the headings and the
    // rest the body. Rows of 3, 0 and 5 texts give a table of 2 rows and 5 columns, with two blank
    // headings added.
    void showTable(const QList<QStringList>& rows)
    {
        // Rows differ in length, as each ends at its last filled cell and blank ones are empty, so
        // the widest sets the number of columns.
        qsizetype columns = 0;
        for (const QStringList& row : rows)
            columns = std::max(columns, row.size());
        auto* table = new QTableWidget(int(rows.size() - 1), int(columns));
        table->setObjectName(QStringLiteral("sheetTable"));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        QFont small = table->font();
        small.setPixelSize(theme::text::hint);
        table->setFont(small);
        QStringList headings = rows.first();
        // A column left without a label would show its number, which could be taken for content of
        // the sheet.
        while (headings.size() < columns)
            headings << QString();
        table->setHorizontalHeaderLabels(headings);
        table->horizontalHeader()->setFixedHeight(36);
        table->verticalHeader()->setMinimumSectionSize(30);
        table->verticalHeader()->setMaximumSectionSize(40);
        table->verticalHeader()->setDefaultSectionSize(32);
        // value(c) gives an empty text past the end of a short row, where operator[] would be out
        // of range. The table owns the items.
        for (qsizetype r = 1; r < rows.size(); ++r)
            for (qsizetype c = 0; c < columns; ++c)
                table->setItem(int(r - 1), int(c), new QTableWidgetItem(rows[r].value(c)));
        auto* frame = new QWidget;
        auto* margin = new QVBoxLayout(frame);
        margin->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        margin->addWidget(table);
        setContent(frame);
    }
};

// Shows the file as plain text in a fixed-width font; it also receives the kinds of file that no
// other pane claims.
class ViewerTextView : public ViewerPane {
public:
    ViewerTextView(const QString& path, QWidget* parent) : ViewerPane(QStringLiteral("textView"), parent)
    {
        showProgress();
        QCoro::connect(viewerReadInBackground(path), this, [this](const ViewerResult<QByteArray>& read) {
            if (!read.error.isEmpty()) {
                showError(QStringLiteral("Fichier illisible : ") + read.error);
                return;
            }
            showText(QString::fromUtf8(read.value)); // malformed bytes become U+FFFD
        });
    }

private:
    void showText(const QString& text)
    {
        auto* edit = new QTextEdit;
        edit->setObjectName(QStringLiteral("textContent"));
        edit->setReadOnly(true);
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        edit->setFrameShape(QFrame::NoFrame);
        edit->document()->setDocumentMargin(theme::space::l);
        QFont mono(QStringLiteral("monospace"));
        // If no family of that name is installed, the hint makes Qt look for another fixed-width
        // font, which keeps columns aligned.
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(theme::text::label);
        edit->setFont(mono);
        // The text goes in before the spacing below is applied: the block format is merged into
        // the paragraphs that exist at that moment. Plain text also keeps markup in the file from
        // being interpreted.
        edit->setPlainText(text);
        QTextBlockFormat spacing;
        // Proportional height is a percentage, so 150 means one and a half lines.
        spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        QTextCursor all(edit->document());
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(spacing);
        setContent(edit);
    }
};

// Text is both a case and the way out of the switch, so a value without a case of its own would
// end in the text view. The result belongs to the given parent.
QWidget* viewerBodyFor(AttachmentViewerScreen::ViewKind kind, const QString& path, const QString& title,
                       QWidget* parent)
{
    using Kind = AttachmentViewerScreen::ViewKind;
    switch (kind) {
    case Kind::Image:
        return new ViewerImageView(path, parent);
    case Kind::Pdf:
        return new ViewerPdfView(path, parent);
    case Kind::Audio:
        return new ViewerAudioView(path, title, parent);
    case Kind::Video:
        return new ViewerVideoView(path, parent);
    case Kind::Spreadsheet:
        return new ViewerExcelView(path, parent);
    case Kind::Text:
        break;
    }
    return new ViewerTextView(path, parent);
}

} // namespace

// Minutes and two-digit seconds, rounded down, without an hours part: 65000 gives « 1:05 »,
// 3725000 gives « 62:05 » and 999 gives « 0:00 ». Negative positions count as zero.
QString viewerPositionText(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Turns the first sheet into lists of texts indexed by position; the other sheets are ignored.
// Rows missing from the file stay as empty lists, so later rows keep their place. It touches no
// widget, and ViewerExcelView calls it from background work.
QList<QStringList> viewerSheetRows(const QByteArray& bytes)
{
    const QList<services::SpreadsheetSheetRows> sheets = services::readXlsxSheets(bytes);
    if (sheets.isEmpty())
        return {};
    const services::SpreadsheetSheetRows& first = sheets.first();
    // The cap limits how many rows the table must build; rows beyond it are dropped without notice
    // to the caller.
    const qsizetype count = std::min<qsizetype>(first.rowCount, kViewerMaxSheetRows);
    QList<QStringList> rows(count);
    for (const services::SpreadsheetRow& row : first.rows) {
        if (row.position < 0 || row.position >= count || row.cells.isEmpty())
            continue;
        QStringList& texts = rows[row.position];
        // Takes the last cell's column as the greatest, so it relies on cells being in ascending
        // column order. Cells in columns 0 and 3 give four texts, the two between them empty.
        texts.resize(row.cells.last().column + 1);
        for (const services::SpreadsheetCell& cell : row.cells)
            texts[cell.column] = cell.text;
    }
    return rows;
}

bool AttachmentViewerScreen::canView(const QString& contentType, const QString& name)
{
    const QString lower = name.toLower();
    if (contentType.startsWith(QLatin1String("image/")))
        return true;
    if (contentType == QLatin1String("application/pdf"))
        return true;
    if (lower.endsWith(QLatin1String(".pdf")))
        return true;
    if (contentType.startsWith(QLatin1String("audio/")))
        return true;
    if (contentType.startsWith(QLatin1String("video/")))
        return false;
    if (lower.endsWith(QLatin1String(".txt")) || lower.endsWith(QLatin1String(".csv")))
        return true;
    if (contentType.startsWith(QLatin1String("text/")))
        return true;
    return lower.endsWith(QLatin1String(".xlsx"));
}

bool AttachmentViewerScreen::canView(const models::EmailAttachment& attachment)
{
    return canView(attachment.contentType, attachment.name);
}

// Either sign is enough, because a PDF is often sent with a generic type. The constructor uses the
// same test to decide whether to offer printing.
bool AttachmentViewerScreen::isPdf(const QString& mimeType, const QString& title)
{
    return mimeType == QLatin1String("application/pdf") || title.toLower().endsWith(QLatin1String(".pdf"));
}

// The image type is tested first, so image/png titled scan.pdf is shown as a picture. Unlike
// canView it refuses nothing: video has its own kind, and whatever is not recognised is treated as
// text.
AttachmentViewerScreen::ViewKind AttachmentViewerScreen::viewKindFor(const QString& mimeType, const QString& title)
{
    if (mimeType.startsWith(QLatin1String("image/")))
        return ViewKind::Image;
    if (isPdf(mimeType, title))
        return ViewKind::Pdf;
    if (mimeType.startsWith(QLatin1String("audio/")))
        return ViewKind::Audio;
    if (mimeType.startsWith(QLatin1String("video/")))
        return ViewKind::Video;
    if (title.toLower().endsWith(QLatin1String(".xlsx")))
        return ViewKind::Spreadsheet;
    return ViewKind::Text;
}

// Replaces the opener for all screens; passing an empty one brings back the desktop's default
// handler.
void AttachmentViewerScreen::setSystemOpener(SystemOpener opener)
{
    viewerSystemOpener() = std::move(opener);
}

bool AttachmentViewerScreen::systemOpen(const QUrl& url)
{
    const SystemOpener opener = viewerSystemOpener(); // a copy: the opener may replace itself
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// m_kind is computed from m_inputs after the move, which requires m_inputs to be declared before
// m_kind, since members are initialised in declaration order.
AttachmentViewerScreen::AttachmentViewerScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_kind(viewKindFor(m_inputs.mimeType, m_inputs.title))
{
    setObjectName(QStringLiteral("attachmentViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("optionsButton"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setAutoRaise(true);
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_menu = new QMenu(m_options);
    // The value names the action in three ways: as object name, as data that option() looks up,
    // and as the key that runOption receives. A new entry therefore needs a matching branch in
    // runOption, or it opens the file with the system.
    auto addEntry = [this](const QString& value, QStringView icon, const QString& label) {
        QAction* action = m_menu->addAction(label);
        const QString glyph = icon.toString();
        theme::ZeryaTheme::follow(action, [action, glyph] {
            action->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().onSurface, 20));
        });
        action->setObjectName(value);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { runOption(value); });
    };
    addEntry(QStringLiteral("partager"), u"share", QStringLiteral("Partager"));
    if (isPdf(m_inputs.mimeType, m_inputs.title))
        addEntry(QStringLiteral("imprimer"), u"print", QStringLiteral("Imprimer"));
    addEntry(QStringLiteral("ouvrir"), u"open_in_new", QStringLiteral("Ouvrir avec une autre application"));
    m_options->setMenu(m_menu);

    m_bar = new ZeryaAppBar(m_inputs.title, {m_options}, nullptr, m_inputs.showBack, this);
    // Connected only when a callback was given; calling an empty one would throw.
    if (m_inputs.onBack)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_inputs.onBack);
    layout->addWidget(m_bar);
    layout->addWidget(viewerBodyFor(m_kind, m_inputs.path, m_inputs.title, this), 1);
}

// Returns null for an entry that was not added, such as « imprimer » when the attachment is not a
// PDF.
QAction* AttachmentViewerScreen::option(const QString& value) const
{
    for (QAction* action : m_menu->actions())
        if (action->data().toString() == value)
            return action;
    return nullptr;
}

// Sharing and printing are coroutines: the menu handler returns while they go on, and the
// callbacks are empty because each reports its own outcome. Any other value, « ouvrir » included,
// goes to the system.
void AttachmentViewerScreen::runOption(const QString& value)
{
    if (value == QLatin1String("partager"))
        QCoro::connect(share(), this, [] {});
    else if (value == QLatin1String("imprimer"))
        QCoro::connect(printPdf(), this, [] {});
    else
        openWithSystem();
}

// Reads the file, offers to save a copy, and falls back on the system's application if either step
// throws. The screen may be destroyed during each wait, so endIfGone comes before any further use
// of it.
QCoro::Task<void> AttachmentViewerScreen::share()
{
    const QPointer<AttachmentViewerScreen> self(this);
    // Copied into the coroutine before the first wait, because m_inputs disappears with the screen
    // while the log and the fallback still need both.
    const QString path = m_inputs.path;
    const QString title = m_inputs.title;
    bool failed = false;
    try {
        const ViewerResult<QByteArray> read = co_await viewerReadInBackground(path, ViewerRead::ToCopy);
        // A read error is turned back into an exception so that it meets the same handler as a
        // failed save.
        if (!read.error.isEmpty())
            throw std::runtime_error(read.error.toStdString());
        endIfGone(self);
        const std::optional<QString> saved = co_await services::enregistrerSous(read.value, title);
        endIfGone(self);
        // No saved path is not treated as a failure: nothing is announced and the fallback does
        // not run.
        if (saved)
            if (const auto note = services::annonceDeRangement({saved, true}))
                showAnnonce(this, *note);
    } catch (const std::exception& error) {
        zlog(viewerTag, QStringLiteral("Partage de « %1 » impossible : %2").arg(title, QString::fromUtf8(error.what())));
        // Only noted here, so that the fallback runs after the handler has finished.
        failed = true;
    }
    if (!failed)
        co_return;
    // The system still opens the file once the screen is gone.
    systemOpen(QUrl::fromLocalFile(path));
    endIfGone(self);
    // A message would be pointless on a screen that exists but is hidden.
    if (isVisible())
        SnackBar::showMessage(this, QStringLiteral("Partage indisponible sur cet appareil."), SnackKind::Failure,
                              viewerSnackMs);
}

// The wait is tied to the screen through guarded, as the code after it uses the screen again. A
// false result covers both a cancelled and an unavailable print, hence the wording of the message.
QCoro::Task<void> AttachmentViewerScreen::printPdf()
{
    QCoro::Task<bool> printing = services::PrintService::instance().printFile(m_inputs.path, m_inputs.title);
    const bool printed = co_await guarded(this, std::move(printing));
    if (!printed && isVisible())
        SnackBar::showMessage(this, QStringLiteral("Impression annulée ou indisponible."), SnackKind::Failure,
                              viewerSnackMs);
}

// A refusal by the system is only logged; the user gets no message from here.
void AttachmentViewerScreen::openWithSystem() const
{
    if (!systemOpen(QUrl::fromLocalFile(m_inputs.path)))
        zlog(viewerTag, QStringLiteral("Aucune application pour ouvrir « %1 ».").arg(m_inputs.title));
}

} // namespace zerya::ui
