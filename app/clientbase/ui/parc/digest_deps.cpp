/*
 * Gathers the helpers used by the digest screens around one DigestDeps value. digestDeps fills it
 * from the registry's arguments, digestBarre and digestRepository read it, and digestRefus and
 * digestEchec cover the cases where a screen cannot be shown or a call has failed.
 */
#include "clientbase/ui/parc/digest_deps.h"

#include "base/errors.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>

namespace zerya::ui {

DigestDeps digestDeps(const ScreenArgs& args)
{
    // The store, the client, and the operator override keep their defaults here; a caller that
    // needs others sets them on the returned value.
    DigestDeps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return deps;
}

ZeryaAppBar* digestBarre(const QString& titre, const QList<QWidget*>& actions, const QString& nom,
                         const DigestDeps& deps, QWidget* parent)
{
    auto* barre = new ZeryaAppBar(titre, actions, nullptr, deps.showBack, parent);
    barre->setObjectName(nom);
    if (deps.context.tenant)
        barre->followWorkspace(deps.context.tenant);
    // The callback is copied into the connection, so it does not depend on how long deps lives. An
    // empty std::function would throw when called, hence the test.
    QObject::connect(barre, &ZeryaAppBar::backRequested, parent, [onBack = deps.onBack] {
        if (onBack)
            onBack();
    });
    return barre;
}

std::optional<data::DigestRepository> digestRepository(const DigestDeps& deps)
{
    if (!deps.user || deps.user->tenantId.isEmpty())
        return std::nullopt;
    // An override that is present wins even when it holds an empty string; the process setting is
    // read only when there is none.
    const QString op =
        deps.operatorTenantId ? *deps.operatorTenantId : data::DigestRepository::operatorTenantIdDuProcessus();
    return data::DigestRepository(*deps.user, op, deps.client, deps.documents);
}

QLabel* digestRefus(bool entreprise, const QString& nom, QWidget* parent)
{
    // It sends to real clients: opening it by name is not enough.
    QLabel* refus = roleLabel(entreprise ? QStringLiteral("Réservé aux administrateurs de la plateforme.")
                                         : QStringLiteral("Aucune entreprise."),
                              nom, parent, theme::TextRole::muted);
    refus->setAlignment(Qt::AlignCenter);
    refus->setMargin(theme::space::xl);
    return refus;
}

QString digestEchec(std::exception_ptr echec, const QString& quoi, const QPointer<QWidget>& fenetre,
                    const QString& prefixe)
{
    const QString texte = errorText(echec);
    zlog("[DIGEST]", quoi + QStringLiteral(" : ") + texte);
    // A silent failure would read as done.
    if (fenetre)
        SnackBar::failure(fenetre, prefixe + texte);
    return texte;
}

} // namespace zerya::ui
