#include "mail/register.h"

#include "common/services/file_export.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/ui/attachment_viewer_screen.h"
#include "mail/ui/email/email_compose_screen.h"
#include "mail/ui/email/email_inbox_screen.h"
#include "mail/ui/email/email_view_screen.h"
#include "mail/ui/social/import_historique_sheet.h"
#include "mail/ui/social/social_comments_screen.h"
#include "mail/ui/social/social_inbox_screen.h"
#include "mail/ui/social/social_thread_screen.h"
#include "session/home_notices.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "widgets/controls/app_nav_menu.h"

#include <QPointer>

namespace zerya {

namespace {

session::EmailNotice mailNotice(const models::EmailMessage& m)
{
    session::EmailNotice n;
    n.id = m.id;
    n.read = m.read;
    n.date = m.date;
    n.received = m.isIncoming;
    n.contactName = m.contactName;
    n.fromName = m.fromName;
    n.from = m.from;
    n.to = m.to;
    n.subject = m.subject;
    return n;
}

void mailDeclare()
{
    using namespace ui;
    // Parameters: path (a local file), title (its name) and mimeType (may be empty).
    registerScreen(QStringLiteral("AttachmentViewerScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        AttachmentViewerScreen::Inputs inputs;
        inputs.path = args.params.value(QStringLiteral("path")).toString();
        inputs.title = args.params.value(QStringLiteral("title")).toString();
        inputs.mimeType = args.params.value(QStringLiteral("mimeType")).toString();
        inputs.showBack = args.showBack;
        inputs.onBack = args.onBack;
        return new AttachmentViewerScreen(std::move(inputs), parent);
    });
    // Every document a screen has just written opens in the viewer, as a page
    // over the screen that asked, until the user leaves it.
    services::setPdfViewer([](QObject* ecran, QString chemin, QString titre, QString type) -> QCoro::Task<void> {
        ScreenArgs args;
        args.showBack = true;
        args.params = {{QStringLiteral("path"), chemin},
                       {QStringLiteral("title"), titre},
                       {QStringLiteral("mimeType"), type}};
        // Named locals: GCC 12 mishandles temporaries inside a co_await expression.
        const QString name = QStringLiteral("AttachmentViewerScreen");
        const QPointer<QWidget> from(qobject_cast<QWidget*>(ecran));
        co_await openSheet(name, std::move(args), from);
    });

    // The shared mailbox.
    registerScreen(QStringLiteral("EmailInboxScreen"), &creerEmailInboxScreen);
    // "message": the e-mail (models::EmailMessage).
    registerScreen(QStringLiteral("EmailViewScreen"), &creerEmailViewScreen);
    // "to", "subject", "conversationId", "contactName", "inReplyToId"; or
    // "draft" (models::EmailMessage), a draft taken up again.
    registerScreen(QStringLiteral("EmailComposeScreen"), &creerEmailComposeScreen);

    // The social inbox: private threads and page comments.
    registerScreen(QStringLiteral("SocialInboxScreen"), &creerSocialInboxScreen);
    // "fil": the thread as its row showed it (models::FilSocial).
    registerScreen(QStringLiteral("SocialThreadScreen"), &creerSocialThreadScreen);
    registerScreen(QStringLiteral("SocialCommentsScreen"), &creerSocialCommentsScreen);
    // The content of the settings' history sheet: "reseau", "compteId", "nom".
    registerScreen(QStringLiteral("ImportHistoriqueSheet"), &creerImportHistoriqueSheet);

    // The home shell notifies the newest received e-mails.
    session::emailNotices.provide([](const QString& tenantId) {
        return data::EmailInboxRepository(tenantId).watchInbox(10).map([](const QList<models::EmailMessage>& mails) {
            QList<session::EmailNotice> notices;
            notices.reserve(mails.size());
            for (const models::EmailMessage& m : mails)
                notices.append(mailNotice(m));
            return notices;
        });
    });
}

} // namespace

const session::Module& mailModule()
{
    static const session::DeclaringModule module(QStringLiteral("mail"), mailDeclare);
    return module;
}

void registerMail()
{
    session::installModule(mailModule());
}

} // namespace zerya
