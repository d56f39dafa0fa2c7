#include "mail/register.h"

#include "common/services/file_export.h"
#include "mail/ui/attachment_viewer_screen.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "widgets/controls/app_nav_menu.h"

#include <QPointer>

namespace zerya {

namespace {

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
