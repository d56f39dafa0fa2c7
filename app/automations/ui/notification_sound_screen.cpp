/*
 * Builds the notification sound page once, then redraws it from two pieces of state: the last
 * sound delivered by the repository's watch and the busy flag. The actions write to the repository
 * and leave the stored sound alone, so the page shows a change when the watch delivers it.
 * Choosing a sound uploads the file, stores the setting, deletes the replaced file and configures
 * the device, in that order. Deleting clears the setting before the file goes. Both chains work on
 * copies, so they can finish after the widget is destroyed.
 */
#include "automations/ui/notification_sound_screen.h"

#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/services/file_export.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

// Used for both size checks in chooseSound. The figure in the text follows kMaxBytes: 5 × 1024 ×
// 1024 = 5,242,880 bytes.
const QString kTooHeavy = QStringLiteral("Fichier trop lourd (max 5 Mo).");
const QString kUploadFailed = QStringLiteral("Échec du téléversement du son.");

// Returns the name and the path with no bytes, which tells chooseSound to measure and read the
// file itself. A cancelled dialog gives an empty path and so no file.
std::optional<NotificationSoundScreen::ChosenFile> pickSoundFile(QWidget* parent)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un son"), QString(),
                                     QStringLiteral("Sons (*.mp3 *.m4a *.aac *.ogg *.wav)"));
    if (path.isEmpty())
        return std::nullopt;
    return NotificationSoundScreen::ChosenFile{QFileInfo(path).fileName(), {}, path};
}

QPushButton* soundButton(QStringView icon, const QColor& colour, const QString& text, const QString& name,
                         QWidget* parent)
{
    auto* button = new QPushButton(icons::icon(icon, colour, 18), text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

NotificationSoundScreen::NotificationSoundScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    // Empty hooks get their real implementation here, so the actions further down call them
    // without testing them.
    if (!m_deps.pickFile)
        m_deps.pickFile = pickSoundFile;
    if (!m_deps.deleteFile)
        m_deps.deleteFile = [](std::optional<QString> url) { return services::deleteStorageByUrl(std::move(url)); };
    if (!m_deps.configureDevice) {
        m_deps.configureDevice = [](bool enabled, std::optional<QString> url) {
            return services::NotificationService::instance().configureSound(enabled, std::move(url));
        };
    }
    // The repository is created only with a non-empty workspace id and a document store. Its
    // presence is what the rest of the class tests before doing anything.
    if (m_deps.tenantId && !m_deps.tenantId->isEmpty()) {
        auto documents = m_deps.documents;
        // The process's connection is asked for only when no store was passed in and a cloud app
        // exists.
        if (!documents && cloud::hasCloudApp())
            documents = cloud::cloudServices().documents;
        if (documents)
            m_repo.emplace(*m_deps.tenantId, std::move(documents));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Son de notification"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    // Construction stops here without a repository. The card and the buttons stay null, which is
    // why refresh() tests m_card and each action tests m_repo first.
    if (!m_repo) {
        auto* none = new QLabel(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("soundNoWorkspace"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
        return;
    }

    auto* body = new QWidget(this);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    list->setSpacing(theme::space::l);

    auto* explanation = new QLabel(
        QStringLiteral("Choisissez un son (mp3, m4a, wav…) joué à chaque réception de message. Il est téléchargé une "
                       "fois puis lu depuis l'appareil, sans ralentir l'application."),
        body);
    explanation->setObjectName(QStringLiteral("soundExplanation"));
    explanation->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(explanation, theme::TextRole::muted);
    list->addWidget(explanation);

    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("soundCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* cardLayout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* note = new QLabel(card);
    note->setPixmap(icons::pixmap(u"music_note", theme::brandRed(), 24));
    top->addWidget(note);
    m_name = new QLabel(card);
    m_name->setObjectName(QStringLiteral("soundName"));
    m_name->setMinimumWidth(0);
    // With the Ignored policy a long file name does not widen the card: the label takes whatever
    // width the row leaves it, and refresh() shortens the text.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_name, 1);
    cardLayout->addLayout(top);
    // Stays empty until showPlayer() puts the current sound's player in it.
    m_playerSlot = new QVBoxLayout;
    m_playerSlot->setContentsMargins(0, 0, 0, 0);
    cardLayout->addLayout(m_playerSlot);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(new QLabel(QStringLiteral("Activer le son"), card), 1);
    m_switch = new ToggleSwitch(card);
    m_switch->setObjectName(QStringLiteral("soundSwitch"));
    // Connected to clicked, which only a user's action emits. With toggled, the setChecked() in
    // refresh() would write the stored value back on each delivery.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { setSoundEnabled(on); });
    switchRow->addWidget(m_switch);
    cardLayout->addLayout(switchRow);
    m_card = card;
    list->addWidget(card);

    auto* row = new QHBoxLayout;
    m_choose = soundButton(u"upload", theme::ZeryaTheme::current().onPrimary, QStringLiteral("Choisir un son"),
                           QStringLiteral("soundChoose"), body);
    // This icon takes its colour from the current theme, so it is set again through follow(). The
    // delete icon uses the brand red and is set once.
    theme::ZeryaTheme::follow(m_choose, [choose = m_choose] {
        choose->setIcon(icons::icon(u"upload", theme::ZeryaTheme::current().onPrimary, 18));
    });
    theme::ZeryaTheme::makeFilled(m_choose);
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseSound(); });
    row->addWidget(m_choose);
    m_delete = soundButton(u"delete_outline", theme::brandRed(), QStringLiteral("Supprimer"),
                           QStringLiteral("soundDelete"), body);
    theme::ZeryaTheme::makeOutlined(m_delete);
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteSound(); });
    row->addWidget(m_delete);
    row->addStretch(1);
    list->addLayout(row);

    m_ring = new ProgressRing(24, 2, body);
    m_ring->setObjectName(QStringLiteral("soundBusy"));
    list->addWidget(m_ring, 0, Qt::AlignLeft);

    if (!m_deps.isAdmin) {
        auto* readOnly =
            new QLabel(QStringLiteral("Seul un administrateur peut modifier le son de notification."), body);
        readOnly->setObjectName(QStringLiteral("soundReadOnly"));
        readOnly->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(readOnly, theme::TextRole::muted);
        list->addWidget(readOnly);
    }
    list->addStretch(1);
    layout->addWidget(body, 1);

    // The callback holds a guarded pointer, so a delivery that comes once the widget is gone does
    // nothing. All the widgets refresh() touches exist by now, so an immediate delivery would work
    // too.
    QPointer<NotificationSoundScreen> self(this);
    m_watch = m_repo->watch().listen([self](const data::NotificationSound& sound) {
        if (!self)
            return;
        self->m_sound = sound;
        self->refresh();
    });
    // Gives the page its state before the first delivery: no card, no delete button, no ring, and
    // the controls enabled for administrators only.
    refresh();
}

NotificationSoundScreen::~NotificationSoundScreen() = default;

// "Alerte.v2.MP3" has its last dot before "MP3", so the extension is "mp3" and the result
// audio/mpeg. A name without a dot, or with an extension not listed here, gives
// application/octet-stream.
QString NotificationSoundScreen::mimeTypeFor(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (ext == u"mp3")
        return QStringLiteral("audio/mpeg");
    if (ext == u"m4a" || ext == u"aac")
        return QStringLiteral("audio/mp4");
    if (ext == u"ogg")
        return QStringLiteral("audio/ogg");
    if (ext == u"wav")
        return QStringLiteral("audio/wav");
    return QStringLiteral("application/octet-stream");
}

// Tells whether the file behind the address may be deleted. The default sound is not the
// workspace's own, so replacing or removing it must leave its file in place.
bool NotificationSoundScreen::isWorkspaceSound(const QString& url) const
{
    return !url.isEmpty() && url != data::NotificationSoundRepository::defaultSoundUrl();
}

// The flag is changed here so that the ring and the buttons follow it at once; the actions also
// test it to refuse a second run.
void NotificationSoundScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void NotificationSoundScreen::refresh()
{
    if (!m_card)
        return;
    // No delivery yet and a delivered setting with an empty address look the same: no current
    // sound.
    const bool hasUrl = m_sound && !m_sound->url.isEmpty();
    m_card->setVisible(hasUrl);
    if (hasUrl) {
        const QString name = m_sound->name.isEmpty() ? QStringLiteral("Son personnalisé") : m_sound->name;
        m_name->setToolTip(name);
        // Before the first layout the label's width means little, so at least 200 pixels are
        // assumed: a width of 90 elides at 200, a width of 350 at 350. The tooltip keeps the full
        // name.
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, qMax(m_name->width(), 200)));
        // Also brings the switch back to the stored value after a failed write.
        m_switch->setChecked(m_sound->enabled);
    }
    showPlayer();
    m_choose->setText(hasUrl ? QStringLiteral("Changer le son") : QStringLiteral("Choisir un son"));
    m_delete->setVisible(hasUrl);
    m_ring->setVisible(m_busy);
    const bool editable = m_deps.isAdmin && !m_busy;
    m_switch->setEnabled(editable);
    m_choose->setEnabled(editable);
    m_delete->setEnabled(editable);
}

// A new sound gets a new player; the same one keeps playing through a
// change of name or of the switch.
void NotificationSoundScreen::showPlayer()
{
    // Nothing to do when the address is unchanged and its player exists, or when there was no
    // sound and there still is none. The test on m_player makes a sound without a player get one.
    const QString url = m_sound ? m_sound->url : QString();
    if (url == m_playerUrl && (m_player || url.isEmpty()))
        return;
    // Gone at once: a later look for the player must not find the old one.
    delete std::exchange(m_player, nullptr);
    m_playerUrl = url;
    if (url.isEmpty())
        return;
    // A non-empty address can only come from m_sound, so reading its name below is valid.
    ScreenArgs args;
    args.params = {{QStringLiteral("type"), QStringLiteral("audio")},
                   {QStringLiteral("url"), url},
                   {QStringLiteral("fileName"), m_sound->name}};
    m_player = createScreen(QStringLiteral("MediaPreview"), args, m_card);
    m_player->setObjectName(QStringLiteral("soundPlayer"));
    m_playerSlot->addWidget(m_player);
    m_player->show(); // a layout would only show it on a later turn of the event loop
}

QCoro::Task<void> NotificationSoundScreen::chooseSound()
{
    // These tests are repeated here because the method is public and can be called without going
    // through the disabled button.
    if (!m_repo || m_busy || !m_deps.isAdmin)
        co_return;
    QPointer<NotificationSoundScreen> self(this);
    // Taken before anything is awaited: the watch may replace m_sound during the chain, and the
    // old address would then be lost.
    const QString previousUrl = m_sound ? m_sound->url : QString();
    const bool previousIsOurs = isWorkspaceSound(previousUrl);
    const std::optional<ChosenFile> file = m_deps.pickFile(this);
    const bool onDisk = file && !file->path.isEmpty();
    // A cancelled choice, or given bytes that are empty, ends without a message. settled() is
    // still emitted for whoever waits on it.
    if (!file || (!onDisk && file->bytes.isEmpty())) {
        emit settled();
        co_return;
    }
    // A file on disk is measured before it is read: one above the limit is never read at all.
    if ((onDisk ? QFileInfo(file->path).size() : file->bytes.size()) > kMaxBytes) {
        SnackBar::failure(this, kTooHeavy);
        emit settled();
        co_return;
    }
    setBusy(true);
    QByteArray bytes = file->bytes;
    if (onDisk) {
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(file->path));
        // Grown past the limit since it was measured: refused as well.
        const bool tooHeavy = read && read->size() > kMaxBytes;
        // An unreadable or empty file ends the action quietly; only the size has its own message.
        // Busy is cleared here because the chain below is not reached.
        if (!read || read->isEmpty() || tooHeavy) {
            if (tooHeavy)
                SnackBar::failure(this, kTooHeavy);
            setBusy(false);
            emit settled();
            co_return;
        }
        bytes = std::move(*read);
    }
    // Copies kept in the coroutine's frame. Members could not be used after an await, since the
    // screen may have been destroyed meanwhile.
    const data::NotificationSoundRepository repo = *m_repo;
    const auto deleteFile = m_deps.deleteFile;
    const auto configureDevice = m_deps.configureDevice;
    bool ok = false;
    // The chain goes to its end even once the screen is gone.
    try {
        // The upload comes first, so the setting is given an address only once the upload has
        // returned one.
        const QString url = co_await repo.uploadSound(bytes, file->name, mimeTypeFor(file->name));
        co_await repo.setSound(file->name, url);
        // The old file goes only after the setting names the new one. If both addresses are equal,
        // deleting would remove the file just uploaded.
        if (previousIsOurs && previousUrl != url)
            co_await deleteFile(previousUrl);
        co_await configureDevice(true, url);
        // Reached only when no step has thrown; an exception anywhere in the chain leaves it false
        // and leads to the failure message.
        ok = true;
    } catch (...) {
    }
    // What follows touches the widget, so the coroutine must stop here if it no longer exists.
    endIfGone(self);
    if (ok)
        SnackBar::success(this, QStringLiteral("Son enregistré ✅"));
    else
        SnackBar::failure(this, kUploadFailed);
    setBusy(false);
    emit settled();
}

QCoro::Task<void> NotificationSoundScreen::setSoundEnabled(bool enabled)
{
    if (!m_repo || m_busy || !m_deps.isAdmin)
        co_return;
    const data::NotificationSoundRepository repo = *m_repo;
    // Busy is not set for this short write. On success nothing is redrawn here, because the switch
    // already shows the value the user clicked.
    const Attempt<void> ok = co_await attempt(this, repo.setEnabled(enabled));
    if (!ok) {
        SnackBar::failure(this, QStringLiteral("Impossible de modifier le son. Vérifiez la connexion et réessayez."));
        refresh(); // back to the stored value
    }
    emit settled();
}

QCoro::Task<void> NotificationSoundScreen::deleteSound()
{
    if (!m_repo || m_busy || !m_deps.isAdmin)
        co_return;
    QPointer<NotificationSoundScreen> self(this);
    // Read before clear(), after which the watch may deliver a setting without an address.
    const QString url = m_sound ? m_sound->url : QString();
    const bool ours = isWorkspaceSound(url);
    setBusy(true);
    const data::NotificationSoundRepository repo = *m_repo;
    const auto deleteFile = m_deps.deleteFile;
    const auto configureDevice = m_deps.configureDevice;
    bool ok = false;
    // The chain goes to its end even once the screen is gone.
    try {
        // The setting is cleared before its file is deleted, so it no longer names that file when
        // the file disappears.
        co_await repo.clear();
        if (ours)
            co_await deleteFile(url);
        // Switches the sound off on this device and passes no address.
        co_await configureDevice(false, std::nullopt);
        ok = true;
    } catch (...) {
    }
    endIfGone(self);
    if (ok)
        SnackBar::showMessage(this, QStringLiteral("Son supprimé."));
    else
        SnackBar::failure(this, QStringLiteral("Échec de la suppression du son."));
    setBusy(false);
    emit settled();
}

} // namespace zerya::ui
