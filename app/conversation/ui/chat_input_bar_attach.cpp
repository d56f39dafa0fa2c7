// The composer's attachments menu: files from the computer held against
// WhatsApp's rules before any upload, the interactive composer, a position
// and contact cards.

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/attachment_rules.h"
#include "conversation/ui/chat_input_bar.h"
#include "conversation/ui/envoyer_contact_sheet.h"
#include "conversation/ui/envoyer_position_sheet.h"
#include "conversation/ui/interactive_composer.h"
#include "inbox/state/chat_controller.h"
#include "platform/paths/standard_paths.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// One row of the menu. The key is both the sheet's result when the row is clicked and the suffix
// of the button's object name; an empty subtitle keeps the row on a single line.
struct AttachEntry {
    QString key;
    QString icon;
    QString title;
    QString subtitle;
};

QWidget* attachMenu(ZeryaSheet& sheet)
{
    // These keys are compared as literals in openAttachSheet. A key added or renamed here needs
    // the matching branch there, otherwise its row closes the sheet and nothing follows.
    const QList<AttachEntry> entries{
        {QStringLiteral("image"), QStringLiteral("photo_library"), QStringLiteral("Photo (galerie)"), {}},
        {QStringLiteral("video"), QStringLiteral("videocam"), QStringLiteral("Vidéo"), {}},
        {QStringLiteral("document"), QStringLiteral("insert_drive_file"), QStringLiteral("Document"), {}},
        {QStringLiteral("interactive"), QStringLiteral("touch_app"), QStringLiteral("Menu / boutons interactifs"),
         QStringLiteral("Proposer des options à taper")},
        {QStringLiteral("position"), QStringLiteral("place"), QStringLiteral("Position"),
         QStringLiteral("Une épingle sur laquelle le client appuie pour l'itinéraire")},
        {QStringLiteral("carte"), QStringLiteral("contact_phone"), QStringLiteral("Carte de visite"),
         QStringLiteral("Un contact qu'il enregistre d'un geste")},
    };
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("attachMenu"));
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::xxs);
    // The click handlers run after this function has returned, so they hold the sheet's address.
    // With the menu as their context object, the connections end when the menu is destroyed.
    ZeryaSheet* owner = &sheet;
    for (const AttachEntry& entry : entries) {
        QString text = entry.title;
        if (!entry.subtitle.isEmpty())
            text += QLatin1Char('\n') + entry.subtitle;
        auto* row = new QPushButton(text, menu);
        row->setObjectName(QStringLiteral("attach_") + entry.key);
        row->setFlat(true);
        row->setIcon(icons::icon(entry.icon, menu->palette().color(QPalette::WindowText), 24));
        row->setIconSize(QSize(24, 24));
        row->setStyleSheet(QStringLiteral("text-align:left;padding:%1px;").arg(theme::space::s));
        // Copied per row because the handler captures it by value: the entries list is a local and
        // is gone by the time of a click.
        const QString key = entry.key;
        QObject::connect(row, &QPushButton::clicked, menu, [owner, key] { owner->pop(key); });
        layout->addWidget(row);
    }
    return menu;
}

// The size the check needs; an unreadable file is the picker's failure.
qint64 tailleDuFichier(const QString& path)
{
    // isFile() is false for a directory as well as for a missing path, so both end in the same
    // error as an unreadable file. The exception leaves through choisirImage and its siblings and
    // is turned into a message by protege.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw UserFacingError(QStringLiteral("fichier illisible : ") + path);
    return info.size();
}

} // namespace

QCoro::Task<std::optional<ChatInputBar::PickedFile>> ChatInputBar::systemPicker(QWidget* context, Picker kind)
{
    QString title;
    QString filter;
    QString folder;
    // The extension filters only shape what the dialog lists. The verdict on the file itself is
    // taken afterwards, in choisirImage, choisirVideo and choisirDocument.
    switch (kind) {
    case Picker::Image:
        title = QStringLiteral("Choisir une photo");
        filter = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.gif *.heic *.heif)");
        folder = paths::pickerFolder(paths::PickerFolder::Pictures);
        break;
    case Picker::Video:
        title = QStringLiteral("Choisir une vidéo");
        filter = QStringLiteral("Vidéos (*.mp4 *.m4v *.3gp *.3gpp *.mov)");
        folder = paths::pickerFolder(paths::PickerFolder::Movies);
        break;
    case Picker::Document:
        title = QStringLiteral("Choisir un document");
        filter = QStringLiteral("Tous les fichiers (*)");
        folder = paths::pickerFolder(paths::PickerFolder::Documents);
        break;
    }
    const QString path = QFileDialog::getOpenFileName(context, title, folder, filter);
    // Qt returns an empty path when the user cancels, which becomes "nothing picked" and not an
    // error.
    if (path.isEmpty())
        co_return std::nullopt;
    // The MIME type is left unset, so choisirImage derives it from the file name.
    co_return PickedFile{path, QFileInfo(path).fileName(), std::nullopt};
}

// Shows the menu, then runs the one action whose key came back. A result that matches no key, such
// as the empty string of an invalid QVariant, falls through the branches and does nothing.
QCoro::Task<void> ChatInputBar::openAttachSheet()
{
    // Started but not awaited, so the menu opens without waiting for the staff list.
    // envoyerUneCarte reads whatever the composer holds by the time it runs.
    chargerLEquipe();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [](ZeryaSheet& sheet) { return attachMenu(sheet); };
    const QVariant choice = co_await guarded(this, showZeryaSheet(this, builder, options));
    const QString key = choice.toString();
    if (key == QLatin1String("image")) {
        co_await pickImage();
    } else if (key == QLatin1String("video")) {
        co_await pickVideo();
    } else if (key == QLatin1String("document")) {
        co_await pickDocument();
    } else if (key == QLatin1String("interactive")) {
        // The controller may be gone once the sheet closes; the choice is then dropped silently.
        if (QPointer<state::ChatController> chat = m_deps.chat)
            co_await InteractiveComposer::show(this, *chat);
    } else if (key == QLatin1String("position")) {
        co_await envoyerUnePosition();
    } else if (key == QLatin1String("carte")) {
        co_await envoyerUneCarte();
    }
}

// choisirImage does the work and this wrapper adds the error handling. The label opens the message
// shown on failure: "La galerie" gives "La galerie indisponible sur cet appareil."
QCoro::Task<void> ChatInputBar::pickImage()
{
    // A QCoro task starts running as soon as it is called, before protege receives it. An
    // exception thrown that early is kept in the task and comes out when attempt awaits it, so it
    // is still caught.
    QCoro::Task<void> action = choisirImage();
    co_await protege(std::move(action), QStringLiteral("La galerie"));
}

QCoro::Task<void> ChatInputBar::pickVideo()
{
    QCoro::Task<void> action = choisirVideo();
    co_await protege(std::move(action), QStringLiteral("Le choix d'une vidéo"));
}

QCoro::Task<void> ChatInputBar::pickDocument()
{
    QCoro::Task<void> action = choisirDocument();
    co_await protege(std::move(action), QStringLiteral("Le choix d'un document"));
}

// Both parameters are taken by value so that they live in the coroutine frame through the wait. An
// exception from the action comes back as a failed Attempt: its real reason goes to the log, while
// the user reads only the label and a fixed sentence.
QCoro::Task<void> ChatInputBar::protege(QCoro::Task<void> action, QString label)
{
    const Attempt<void> done = co_await attempt(this, std::move(action));
    if (!done) {
        const QString reason = errorText(done.error());
        zlog("", QStringLiteral("Sélecteur ") + label + QStringLiteral(" : ") + reason);
        SnackBar::failure(this, label + QStringLiteral(" indisponible sur cet appareil."));
    }
}

// An accepted file passes without a word. A refusal shows the verdict's own message, for a time
// that depends on the verdict, and the false result makes the caller stop before sendFile.
bool ChatInputBar::accepte(const services::VerdictTaille& verdict)
{
    if (verdict.accepte)
        return true;
    SnackBar::showMessage(this, verdict.message, SnackKind::Failure, attachments::refusalDurationMs(verdict));
    return false;
}

// The order is pick, measure, judge, send: nothing reaches sendFile before the verdict. A
// cancelled picker ends the coroutine quietly.
QCoro::Task<void> ChatInputBar::choisirImage()
{
    // The copy sits in the coroutine frame, so the callable being awaited stays valid through the
    // wait even if pickFile is replaced meanwhile.
    auto picker = pickFile;
    const std::optional<PickedFile> picked = co_await guarded(this, picker(this, Picker::Image));
    if (!picked || picked->path.isEmpty())
        co_return;
    if (!accepte(attachments::verdictImage(tailleDuFichier(picked->path), picked->path)))
        co_return;
    // The picker's own file name wins over the last part of the path. For a photo it serves only
    // to find a MIME type, and only when the picker gave none.
    const QString name = picked->fileName.isEmpty() ? QFileInfo(picked->path).fileName() : picked->fileName;
    const QString mime = picked->mimeType.value_or(attachments::mimeForName(name));
    co_await sendFile(picked->path, models::MessageType::Image, mime);
}

QCoro::Task<void> ChatInputBar::choisirVideo()
{
    auto picker = pickFile;
    const std::optional<PickedFile> picked = co_await guarded(this, picker(this, Picker::Video));
    if (!picked || picked->path.isEmpty())
        co_return;
    if (!accepte(attachments::verdictVideo(tailleDuFichier(picked->path), picked->path)))
        co_return;
    co_await sendFile(picked->path, models::MessageType::Video, QStringLiteral("video/mp4"));
}

QCoro::Task<void> ChatInputBar::choisirDocument()
{
    auto picker = pickFile;
    const std::optional<PickedFile> picked = co_await guarded(this, picker(this, Picker::Document));
    if (!picked || picked->path.isEmpty())
        co_return;
    // Unlike photos and videos, a document is judged on its size alone; the path is not passed.
    if (!accepte(attachments::verdictDocument(tailleDuFichier(picked->path))))
        co_return;
    // The name counts twice here: it gives the MIME type and is itself handed to sendFile, which
    // the photo and video calls do not do.
    const QString name = picked->fileName.isEmpty() ? QFileInfo(picked->path).fileName() : picked->fileName;
    co_await sendFile(picked->path, models::MessageType::Document, attachments::mimeForName(name), std::nullopt,
                      name);
}

QCoro::Task<void> ChatInputBar::envoyerUnePosition()
{
    if (!m_deps.chat)
        co_return;
    // The sheet sends the position through the controller itself.
    co_await EnvoyerPositionSheet::show(this, *m_deps.chat);
}

// The sheet only chooses the cards; the sending happens here through the composer, whereas the
// position sheet sends by itself.
QCoro::Task<void> ChatInputBar::envoyerUneCarte()
{
    if (!m_deps.chat)
        co_return;
    // A snapshot: staff that finishes loading after this line does not reach the sheet being
    // opened.
    const QList<models::Travailleur> staff = m_composer->staff();
    const std::optional<QList<models::FicheContact>> cards =
        co_await guarded(this, EnvoyerContactSheet::show(this, staff));
    if (!cards || cards->isEmpty())
        co_return;
    // A failed send is reported as a text, and an empty text means success.
    const QString reason = co_await m_composer->sendContacts(*cards);
    if (!reason.isEmpty())
        SnackBar::failure(this, QStringLiteral("Échec de l'envoi : ") + reason);
}

// An ordinary function, not a coroutine: it hands back loadStaff's task, which the caller may
// await or let run.
QCoro::Task<void> ChatInputBar::chargerLEquipe()
{
    return m_composer->loadStaff(m_deps.tenantId);
}

} // namespace zerya::ui
