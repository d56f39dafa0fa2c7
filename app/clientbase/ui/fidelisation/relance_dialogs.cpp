/*
 * Loads what a relaunch dialog needs before it appears, opens it, waits until it closes, and
 * supplies the wording both dialogs show. The two openers turn screen params into options and a
 * repository, then hand over to the WhatsApp or the e-mail coroutine. The WhatsApp path ends with
 * a red message when a load fails or no template is approved, while the e-mail path opens even
 * without a sender list. In both, the loads come first, then the check that the calling widget
 * still exists, then the dialog that takes over the repository and options.
 */
#include "clientbase/ui/fidelisation/relance_dialogs.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/ui/fidelisation/relance_email_dialog.h"
#include "clientbase/ui/fidelisation/relance_whatsapp_dialog.h"
#include "mail/data/email_inbox_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QWidget>

namespace zerya::ui {

namespace {

constexpr int kRelanceSnackMs = 8000;

// The emoji form of the envelope.
const QString kRelanceEnveloppe = QStringLiteral("✉") + QChar(0xFE0F);

// An injected reader takes precedence over the repository. `sources` is a reference and is not
// copied into the coroutine's frame, so the caller must keep it alive until the task ends;
// `tenantId` is taken by value and needs no such care.
QCoro::Task<QStringList> relanceAdresses(const RelanceSources& sources, QString tenantId)
{
    if (sources.senderAddresses) {
        QCoro::Task<QStringList> read = sources.senderAddresses(tenantId);
        co_return co_await std::move(read);
    }
    // A local of the coroutine, so it outlives the read awaited below.
    const data::EmailInboxRepository inbox(tenantId);
    QCoro::Task<QStringList> read = inbox.senderAddresses();
    co_return co_await std::move(read);
}

// What an opener needs from the screen arguments. `user` is set in each value relanceAppel()
// returns, which is why the openers dereference it without a test.
struct RelanceAppel {
    std::optional<models::AppUser> user;
    RelanceOptions options;
    QString kind;
};

// The banner's call: one client, with the category of its end as the key
// of the remembered choice and of the e-mail defaults.
std::optional<RelanceAppel> relanceAppel(const ScreenArgs& args)
{
    // A missing auth controller and a signed-out session end the same way: no call, and the opener
    // returns without a dialog.
    std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    if (!user)
        return std::nullopt;
    RelanceAppel appel;
    appel.kind = args.params.value(QStringLiteral("kind")).toString();
    const QString conversationId = args.params.value(QStringLiteral("conversationId")).toString();
    // An empty param leaves the optional unset instead of holding an empty string. `category` is
    // not set here at all, so the dialogs opened by name run in their one-client form.
    if (!conversationId.isEmpty())
        appel.options.conversationId = conversationId;
    // Copied here, moved on the next line: in the other order the options would receive a
    // moved-from user.
    appel.options.user = user;
    appel.user = std::move(user);
    return appel;
}

} // namespace

QString RelanceDialogs::label(const QString& category)
{
    // Built once, on the first call. A key without an entry is shown as it is, so a new category
    // needs a line here to get a readable title.
    static const QHash<QString, QString> labels{
        {models::relance::kExpireSoon, QStringLiteral("Expire dans les 15 jours")},
        {models::relance::kExpired, QStringLiteral("Expiré depuis moins de 90 jours")},
        {models::relance::kLongExpired, QStringLiteral("Expiré depuis plus de 90 jours")},
        {models::relance::kLost, QStringLiteral("Perdus (étape perdante)")},
        {models::relance::kBrevloAll, QStringLiteral("Tous les clients Brevlo")},
        {models::relance::kBrevloDosra, QStringLiteral("Clients Brevlo ayant aussi un compte Dosra")},
        {models::relance::kBrevloSansDosra, QStringLiteral("Clients Brevlo sans compte Dosra")},
    };
    return labels.value(category, category);
}

// Tests the prefix, not a list of keys: a new key starting with "brevlo" gets the point-of-sale
// subject and body with no change here. The match is case-sensitive.
bool RelanceDialogs::estParc(const QString& category)
{
    return category.startsWith(QStringLiteral("brevlo"));
}

// The last return serves both expired categories and also an unknown or empty key. {date} stays
// literal here, to be filled for each client later.
QString RelanceDialogs::defaultSubject(const QString& category)
{
    if (estParc(category))
        return QStringLiteral("Votre point de vente Brevlo");
    if (category == models::relance::kLost)
        return QStringLiteral("On aimerait vous retrouver sur Dosra");
    if (category == models::relance::kExpireSoon)
        return QStringLiteral("Votre abonnement Dosra arrive à échéance le {date}");
    return QStringLiteral("Votre abonnement Dosra a expiré — réactivation en un clic");
}

// Follows the same branches as defaultSubject(); change the two together, or a subject will go out
// with the body of another case. The point-of-sale text carries neither {date} nor {lien}, and the
// lost one carries only {lien}.
QString RelanceDialogs::defaultBody(const QString& category)
{
    if (estParc(category))
        return QStringLiteral(
            "Bonjour {entreprise},\n\nVous utilisez Brevlo pour votre point de vente. Nous vous écrivons pour vous "
            "tenir au courant de ce qui bouge de notre côté — et pour savoir comment il vous sert au quotidien.\n\n"
            "Répondez simplement à ce message : nous lisons chaque réponse.\n\nBien cordialement.");
    if (category == models::relance::kLost)
        return QStringLiteral(
            "Bonjour {entreprise},\n\nVotre compte Dosra est resté ouvert et vos données sont intégralement "
            "conservées. Si les choses ont changé de votre côté, nous serions heureux de vous accompagner à nouveau "
            "— la réactivation prend quelques secondes, depuis votre lien personnel :\n\n{lien}\n\nEt si quelque "
            "chose vous a déplu, répondez simplement à ce message : nous lisons chaque réponse.\n\nBien "
            "cordialement.");
    if (category == models::relance::kExpireSoon)
        return QStringLiteral(
            "Bonjour {entreprise},\n\nVotre abonnement Dosra prend fin le {date}. Pour éviter toute interruption de "
            "votre gestion (stock, ventes, facturation), vous pouvez le renouveler dès maintenant, en quelques "
            "secondes, depuis votre lien personnel :\n\n{lien}\n\nCe lien est propre à votre compte — aucun "
            "identifiant à saisir.\n\nMerci de votre confiance.");
    return QStringLiteral(
        "Bonjour {entreprise},\n\nVotre abonnement Dosra a expiré le {date}. Vos données sont intégralement "
        "conservées : il vous suffit de réactiver votre compte depuis votre lien personnel pour reprendre exactement "
        "où vous vous étiez arrêté :\n\n{lien}\n\nCe lien est propre à votre compte — aucun identifiant à "
        "saisir.\n\nNous restons à votre disposition.");
}

// `count` is printed as given, with nothing subtracted from it. An exclusion of zero is dropped:
// 12, 3, 0 gives "12 destinataire(s) — perdus (3) exclus.", and 12, 0, 0 gives "12
// destinataire(s)."
QString RelanceDialogs::audienceNote(int count, int lost, int workers)
{
    const QString debut = QString::number(count) + QStringLiteral(" destinataire(s)");
    QStringList parts;
    if (lost > 0)
        parts << QStringLiteral("perdus (") + QString::number(lost) + QStringLiteral(")");
    if (workers > 0)
        parts << QStringLiteral("travailleurs (") + QString::number(workers) + QStringLiteral(")");
    if (parts.isEmpty())
        return debut + QStringLiteral(".");
    return debut + QStringLiteral(" — ") + parts.join(QStringLiteral(" et ")) + QStringLiteral(" exclus.");
}

// For one client the counts are ignored. For a category, total 40 and noIdm 2 start the text with
// "Relance terminée : 40 en file 🟢 · 2 sans idm"; with noIdm 0 the middle part is left out.
QString RelanceDialogs::finWhatsapp(bool categorie, int total, int noIdm)
{
    if (!categorie)
        return QStringLiteral("Modèle de relance envoyé 🟢 — visible dans la conversation.");
    QString text = QStringLiteral("Relance terminée : ") + QString::number(total) + QStringLiteral(" en file 🟢");
    if (noIdm >= 1)
        text += QStringLiteral(" · ") + QString::number(noIdm) + QStringLiteral(" sans idm");
    return text + QStringLiteral(" — envoyés, délivrés et lus se suivent dans Campagnes → Suivi.");
}

// Built like finWhatsapp(), with two optional parts: total 30, noEmail 0 and failed 2 show "30
// envoyé(s)", then "2 échec(s)", and no mention of addresses.
QString RelanceDialogs::finEmail(bool categorie, int total, int noEmail, int failed)
{
    if (!categorie)
        return QStringLiteral("E-mail de relance envoyé ") + kRelanceEnveloppe;
    QString text = QStringLiteral("Relance terminée : ") + QString::number(total) + QStringLiteral(" envoyé(s) ")
                   + kRelanceEnveloppe;
    if (noEmail >= 1)
        text += QStringLiteral(" · ") + QString::number(noEmail) + QStringLiteral(" sans adresse");
    if (failed >= 1)
        text += QStringLiteral(" · ") + QString::number(failed) + QStringLiteral(" échec(s)");
    return text + QStringLiteral(" — campagne suivie dans Campagnes → Suivi.");
}

void RelanceDialogs::snack(QWidget* context, const QString& text, bool ok)
{
    SnackBar::showMessage(context, text, ok ? SnackKind::Success : SnackKind::Failure, kRelanceSnackMs, true);
}

QCoro::Task<void> RelanceDialogs::whatsapp(QWidget* context, data::FidelisationRepository repository,
                                           QString prefsCategory, RelanceOptions options, RelanceSources sources)
{
    // The widget can be destroyed while the coroutine is suspended; the QPointer then becomes null
    // where the raw pointer would dangle.
    const QPointer<QWidget> ctx(context);
    // Both at once; each awaited on its own so that neither is left running.
    QCoro::Task<QList<models::WhatsAppTemplate>> listing = sources.templates.list();
    QCoro::Task<QMap<QString, models::RelancePrefs>> remembered = repository.prefs();
    QList<models::WhatsAppTemplate> templates;
    QMap<QString, models::RelancePrefs> prefs;
    std::exception_ptr failure;
    try {
        templates = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        prefs = co_await std::move(remembered);
    } catch (...) {
        // When both loads fail, the error of the template listing is the one kept, since a single
        // message is shown.
        if (!failure)
            failure = std::current_exception();
    }
    // Placed after the last loading await and before the first use of ctx, because the widget may
    // have gone during either wait.
    endIfGone(ctx);
    // A failed read of the remembered choices stops the opening too, even when the templates have
    // arrived.
    if (failure) {
        snack(ctx, QStringLiteral("Modèles indisponibles : ") + errorText(failure), false);
        co_return;
    }
    QList<models::WhatsAppTemplate> approuves;
    for (const models::WhatsAppTemplate& t : templates) {
        if (t.isApproved())
            approuves << t;
    }
    // Upholds the dialog's precondition that its template list is not empty.
    if (approuves.isEmpty()) {
        snack(ctx,
              QStringLiteral("Aucun modèle approuvé. Créez le modèle de relance dans l'onglet Modèles (catégorie "
                             "Utilitaire)."),
              false);
        co_return;
    }
    // A category uses its own key; for one client the key comes from the caller. It must be read
    // before `options` is moved into the dialog.
    const QString cle = options.category.value_or(prefsCategory);
    std::optional<models::RelancePrefs> memo;
    // The test keeps "nothing remembered" distinct from a default-constructed value, which the
    // dialog would take for a real choice and use for its button switch.
    if (prefs.contains(cle))
        memo = prefs.value(cle);
    auto* dialog = new RelanceWhatsappDialog(ctx, std::move(repository), std::move(options), std::move(approuves),
                                             std::move(memo), ctx->window());
    QCoro::Task<int> shown = runAlertDialog(dialog);
    co_await std::move(shown);
}

QCoro::Task<void> RelanceDialogs::email(QWidget* context, data::FidelisationRepository repository,
                                        QString prefsCategory, RelanceOptions options, RelanceSources sources)
{
    const QPointer<QWidget> ctx(context);
    // Read before `options` is moved. With no user or an empty tenant the lookup is skipped, and
    // the dialog opens without a sender field.
    const QString tenantId = options.user ? options.user->tenantId : QString();
    QStringList expediteurs;
    if (!tenantId.isEmpty()) {
        try {
            // `sources` is this coroutine's own parameter, so the reference passed on stays valid
            // throughout the await.
            QCoro::Task<QStringList> read = relanceAdresses(sources, tenantId);
            expediteurs = co_await std::move(read);
        } catch (...) {
            // Without the list the channel's own sender goes.
            expediteurs.clear();
        }
    }
    endIfGone(ctx);
    // No remembered choice is loaded for e-mail: here prefsCategory only selects the default
    // subject and body.
    auto* dialog = new RelanceEmailDialog(ctx, std::move(repository), std::move(options), std::move(prefsCategory),
                                          std::move(expediteurs), ctx->window());
    QCoro::Task<int> shown = runAlertDialog(dialog);
    co_await std::move(shown);
}

// `args` is read in full before the first co_await, so the caller's reference need not outlive
// that point.
QCoro::Task<void> ouvrirRelanceWhatsappDialog(QWidget* from, const ScreenArgs& args)
{
    std::optional<RelanceAppel> appel = relanceAppel(args);
    if (!appel)
        co_return;
    // Built from the user before the options are moved away. The sources keep their defaults, and
    // the counts and onDone keep their initial values.
    data::FidelisationRepository repository(*appel->user);
    QCoro::Task<void> dialog =
        RelanceDialogs::whatsapp(from, std::move(repository), appel->kind, std::move(appel->options));
    co_await std::move(dialog);
}

// Same path as the WhatsApp opener, but "kind" selects the default texts here; when the param is
// absent, the client gets the "a expiré" subject and body.
QCoro::Task<void> ouvrirRelanceEmailDialog(QWidget* from, const ScreenArgs& args)
{
    std::optional<RelanceAppel> appel = relanceAppel(args);
    if (!appel)
        co_return;
    data::FidelisationRepository repository(*appel->user);
    QCoro::Task<void> dialog =
        RelanceDialogs::email(from, std::move(repository), appel->kind, std::move(appel->options));
    co_await std::move(dialog);
}

} // namespace zerya::ui
