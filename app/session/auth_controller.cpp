/*
 * Keeps one signed-in user and a status in step with the cloud's sign-in events, a profile
 * remembered on the device and the workspace's own user document. Start-up opens the remembered
 * session first, then listens to the cloud: a user event leads to resoudre, which finds the
 * workspace and calls ouvrirSession, while a no-user event either closes the session or keeps it
 * unconfirmed and rechecks it on a timer. Server refusals come in through a hook, force a token
 * renewal and, once they persist without a cloud account, end an unconfirmed session. The account
 * operations mostly just call the cloud and let its events move the state. A change others must
 * see ends in notify().
 */
#include "session/auth_controller.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/stream.h"
#include "base/timeout.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/services/boot_trace.h"
#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "platform/prefs/preferences.h"

#include <QDateTime>

namespace zerya::state {

namespace {

// The device's copy of the session lives under these keys. A renamed key would make
// ouvrirDepuisLeDisque miss sessions already stored, so users would have to sign in again.
const QString kUid = QStringLiteral("auth_uid");
const QString kTenant = QStringLiteral("auth_tenant");
const QString kRole = QStringLiteral("auth_role");
const QString kName = QStringLiteral("auth_name");
const QString kEmail = QStringLiteral("auth_email");
const QString kBarre = QStringLiteral("auth_barre");
// The role used wherever claims, document and device name none.
const QString kAgent = QStringLiteral("agent");

// Bounds one cloud wait, not a whole resolution: claims and then the server document can take 8 s
// each, 16 s together, before the cached document is tried.
constexpr qint64 kCloudWaitMs = 8000;
constexpr qint64 kVerificationMs = 20000;
constexpr qint64 kRenewalGapMs = 5000;
constexpr qint64 kRenewalWaitMs = 12000;

prefs::Preferences& prefs()
{
    return prefs::Preferences::instance();
}

// A missing key and a stored empty text look the same to callers, which need only test isEmpty().
QString nonEmptyPref(const QString& key)
{
    return prefs().text(key).value_or(QString());
}

// The part of an e-mail before its first at sign.
QString emailName(const QString& email)
{
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

// Gives an empty code for an exception that is not an AuthException, so callers test isAuthError
// first when the two cases need different messages.
QString authCode(const std::exception& e)
{
    if (const auto* auth = dynamic_cast<const cloud::AuthException*>(&e))
        return auth->code();
    return {};
}

bool isAuthError(const std::exception& e)
{
    return dynamic_cast<const cloud::AuthException*>(&e) != nullptr;
}

// Both flags follow the presence of a local backend. With one, a missing user document and an
// absent cloud user are taken as final answers; without one, they are treated as possibly
// temporary.
AuthController::Deps defaultDeps()
{
    AuthController::Deps deps;
    const cloud::CloudServices& cloud = cloud::cloudServices();
    deps.auth = cloud.auth;
    deps.documents = cloud.documents;
    deps.missingUserDocumentMeansNoWorkspace = cloud.localBackend != nullptr;
    deps.cloudKnowsEverySession = cloud.localBackend != nullptr;
    return deps;
}

} // namespace

QString toText(AuthStatus status)
{
    // SignedIn leaves the switch for the last return, so the function returns a text on every path
    // while the compiler can still warn about an unlisted status.
    switch (status) {
    case AuthStatus::Unknown:
        return QStringLiteral("AuthStatus.unknown");
    case AuthStatus::SignedOut:
        return QStringLiteral("AuthStatus.signedOut");
    case AuthStatus::SigningIn:
        return QStringLiteral("AuthStatus.signingIn");
    case AuthStatus::SignedIn:
        break;
    }
    return QStringLiteral("AuthStatus.signedIn");
}

AuthController::AuthController(QObject* parent) : AuthController(defaultDeps(), parent) {}

// followDocument must be filled in before start(), because start() may open the remembered session
// at once and that already follows the profile document. The default captures the document store
// itself, not the controller.
AuthController::AuthController(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps))
{
    if (!m_deps.followDocument) {
        auto documents = m_deps.documents;
        m_deps.followDocument = [documents](const QString& path) {
            return services::SafeDocSnapshots::safeSnapshots(documents->doc(path));
        };
    }
    start();
}

// The timers and the profile listener hold a bare `this`, so they are cancelled before the members
// go. The refusal hook is set outside this object and is emptied as well.
AuthController::~AuthController()
{
    m_sub.cancel();
    m_profileSub.cancel();
    m_resolution.cancel();
    m_verification.cancel();
    services::setSurRefusServeur({});
}

void AuthController::start()
{
    // The hook can outlive a call's assumptions about the controller, hence the QPointer: once the
    // controller is gone the caller gets a task that has already finished instead of a call on a
    // dead object.
    services::setSurRefusServeur([self = QPointer<AuthController>(this)]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->onServerRefusal();
    });
    // The disk comes before the listener so that the first cloud event finds the remembered user
    // in place. A no-user event then keeps that session unconfirmed instead of showing the sign-in
    // screen.
    ouvrirDepuisLeDisque();
    m_sub = m_deps.auth->authStateChanges().listen([this](const std::optional<cloud::AuthUser>& user) {
        onAuthChanged(user);
    });
}

// ---- authentication events ------------------------------------------------

QCoro::Task<void> AuthController::onAuthChanged(std::optional<cloud::AuthUser> user)
{
    // Between beginSignup and endSignup events are dropped, not queued. endSignup makes up for it
    // by running this method again with the state reached by then.
    if (m_inscription)
        co_return;
    if (user)
        co_await onUser(*user);
    else
        co_await onNoUser();
}

QCoro::Task<void> AuthController::onNoUser()
{
    // A stale event: the handle has signed in again since.
    if (m_deps.auth->currentUser())
        co_return;
    // Set by signOut and by resoudre when the account has no workspace. The flag is used up here,
    // so a later no-user event is again treated as a possible temporary loss and keeps the
    // session.
    if (m_deconnexionVoulue) {
        m_deconnexionVoulue = false;
        fermerSession();
        co_return;
    }
    if (!m_user) {
        // No user in memory: the device gets one more chance. The session closes when no workspace
        // is stored or the stored profile can't be opened, for example because its uid is missing.
        if (nonEmptyPref(kTenant).isEmpty() || !ouvrirDepuisLeDisque() || !m_user) {
            fermerSession();
            co_return;
        }
    }
    if (m_deps.cloudKnowsEverySession && !m_sessionConfirmee) {
        // Nothing will confirm it: every read would be refused behind a
        // false "offline".
        zlog(LogTag::auth, QStringLiteral("session de l'appareil inconnue de ce dossier de données : retour à la connexion"));
        clearCachedProfile();
        // Set before fermerSession, which leaves m_error alone and notifies, so the sign-in screen
        // appears together with its reason.
        m_error = QStringLiteral("Ce dossier de données ne connaît pas votre session : reconnectez-vous — vos données "
                                 "restent en place.");
        fermerSession();
        co_return;
    }
    // The cloud lost an account it had confirmed. The user stays signed in, but refusals count
    // again from here, since noterRefusServeur ignores them while the session is confirmed.
    if (m_sessionConfirmee) {
        m_sessionConfirmee = false;
        notify();
    }
    if (m_user)
        armVerification();
}

QCoro::Task<void> AuthController::onUser(cloud::AuthUser user)
{
    // A stale event: the handle has signed out, or in as someone else, since.
    const auto current = m_deps.auth->currentUser();
    if (!current || current->uid != user.uid)
        co_return;
    if (!m_user || m_user->uid != user.uid) {
        const QString cachedUid = nonEmptyPref(kUid);
        const QString cachedTenant = nonEmptyPref(kTenant);
        // The remembered workspace is used only for the same uid, so one account never opens in
        // another's workspace.
        if (cachedUid == user.uid && !cachedTenant.isEmpty()) {
            const QString role = prefs().text(kRole).value_or(kAgent);
            ouvrirSession(user, cachedTenant, role.isEmpty() ? kAgent : role);
            // Not awaited: the session is already usable, and the QCoro task keeps running on its
            // own copy of `user`. `true` stops a failed confirmation from scheduling a retry.
            resoudre(user, true); // confirms rights and workspace in the background
            co_return;
        }
    }
    co_await resoudre(user, m_user.has_value());
}

void AuthController::handleCurrentCloudUser()
{
    if (const auto current = m_deps.auth->currentUser())
        onAuthChanged(*current);
}

// Checks again every 20 s as long as a user is shown and the cloud has none. Once the cloud has
// one, it goes through onAuthChanged and the timer is not armed again here; ouvrirSession and
// fermerSession cancel it.
void AuthController::armVerification()
{
    m_verification.cancel();
    m_verification = Clock::current().singleShot(kVerificationMs, [this] {
        if (const auto current = m_deps.auth->currentUser())
            onAuthChanged(*current);
        else if (m_user)
            armVerification();
    });
}

// ---- resolution --------------------------------------------------------------

QCoro::Task<void> AuthController::resoudre(cloud::AuthUser user, bool sansRelance)
{
    // Looks for the workspace in falling order of trust: token claims, the user document from the
    // server, the same document from the cache, then the device's profile. A source is asked only
    // while tenantId is still empty, and failures move on to the next one.
    QString tenantId;
    QString role = kAgent;

    try {
        auto claimsTask = m_deps.auth->getIdTokenResult(false);
        const cloud::IdTokenResult token = co_await guarded(this, withDeadline(std::move(claimsTask), kCloudWaitMs));
        tenantId = values::text(token.claims, QStringLiteral("tenantId"));
        const QString claimRole = values::text(token.claims, QStringLiteral("role"));
        if (!claimRole.isEmpty())
            role = claimRole;
    } catch (const std::exception&) {
        // No claims: the documents below decide.
    }

    try {
        // Becomes true only on an answer strong enough to sign the account out. A timeout or a
        // cached copy leaves it false, so being offline leads to a retry and not to a sign-out.
        bool lacksWorkspace = false;
        if (tenantId.isEmpty()) {
            const QString path = cloudpath::user(user.uid);
            std::optional<cloud::DocumentSnapshot> snap;
            try {
                auto serverTask = m_deps.documents->getDocument(path, cloud::Source::Server);
                snap = co_await guarded(this, withDeadline(std::move(serverTask), kCloudWaitMs));
            } catch (const std::exception&) {
            }
            if (!snap) {
                try {
                    auto cacheTask = m_deps.documents->getDocument(path, cloud::Source::Cache);
                    snap = co_await guarded(this, std::move(cacheTask));
                } catch (const std::exception&) {
                }
            }
            if (snap && snap->exists) {
                const QVariant stored = snap->data.value(QStringLiteral("tenantId"));
                // A tenantId stored as something other than a string counts as absent and is not
                // converted.
                const QString docTenant = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
                if (!docTenant.isEmpty()) {
                    tenantId = docTenant;
                    const QString docRole = values::text(snap->data, QStringLiteral("role"));
                    if (!docRole.isEmpty())
                        role = docRole;
                } else {
                    // A cached document may predate the account's attachment to a workspace, so
                    // only a server copy can prove that there is none.
                    lacksWorkspace = !snap->metadata.fromCache;
                }
            } else if (snap && !snap->metadata.fromCache && m_deps.missingUserDocumentMeansNoWorkspace) {
                lacksWorkspace = true;
            }
        }

        // The role is replaced along with the workspace, so the pair comes from one source and a
        // role read earlier from the claims is not mixed with the device's workspace.
        if (tenantId.isEmpty() && nonEmptyPref(kUid) == user.uid && !nonEmptyPref(kTenant).isEmpty()) {
            tenantId = nonEmptyPref(kTenant);
            const QString cachedRole = nonEmptyPref(kRole);
            role = cachedRole.isEmpty() ? kAgent : cachedRole;
        }

        if (!tenantId.isEmpty()) {
            const QString name = user.displayName.isEmpty() ? emailName(user.email) : user.displayName;
            cacheProfile(user.uid, tenantId, role, user.email, name);
            ouvrirSession(user, tenantId, role);
            co_return;
        }
        if (lacksWorkspace) {
            // Must be set before signOut: the resulting no-user event then closes the session in
            // onNoUser instead of keeping it as a passing loss. The message set below survives
            // that closing and is shown with it.
            m_deconnexionVoulue = true;
            clearCachedProfile();
            m_error = QStringLiteral(
                "Ce compte n'est rattaché à aucune entreprise. Contactez votre administrateur.");
            auto signOutTask = m_deps.auth->signOut();
            co_await guarded(this, std::move(signOutTask));
            co_return;
        }
    } catch (const std::exception& e) {
        zlog(LogTag::auth, QStringLiteral("résolution impossible : ") + QString::fromUtf8(e.what()));
    }
    // Reached when no session was opened and no sign-out was made, either for want of an answer or
    // after an exception.
    if (!sansRelance)
        replanifierResolution();
}

qint64 AuthController::resolutionDelayMs(int attempt)
{
    // Attempts 1, 2, 3 and 4 wait 2, 4, 8 and 16 s; attempt 9 is held at 4 and waits 16 s. The
    // clamp also keeps the shift from going negative for attempt 0.
    const int capped = std::clamp(attempt, 1, 4);
    return 2000LL << (capped - 1);
}

void AuthController::replanifierResolution()
{
    m_resolution.cancel();
    // A shown session is not sent back to Unknown because a resolution failed; retries serve only
    // a start without a user.
    if (m_user)
        return;
    if (m_status != AuthStatus::Unknown) {
        m_status = AuthStatus::Unknown;
        notify();
    }
    ++m_tentatives;
    // The timer rereads the current cloud user when it fires, so an account that changed in the
    // meantime is not resolved under the old one.
    m_resolution = Clock::current().singleShot(resolutionDelayMs(m_tentatives), [this] { handleCurrentCloudUser(); });
}

// ---- session ----------------------------------------------------------------

bool AuthController::ouvrirDepuisLeDisque()
{
    if (m_user)
        return false;
    const auto uid = prefs().text(kUid);
    const QString tenant = nonEmptyPref(kTenant);
    // Without both a uid and a workspace nothing is opened. The other fields have defaults: a
    // missing name gives "Agent", a missing role kAgent.
    if (!uid || tenant.isEmpty())
        return false;
    m_barre = prefs().textList(kBarre).value_or(QStringList());
    // The device alone proves nothing, so the session stays unconfirmed until ouvrirSession runs
    // for a cloud user.
    m_sessionConfirmee = false;
    const QString name = nonEmptyPref(kName);
    const QString role = nonEmptyPref(kRole);
    m_user = models::AppUser(*uid, name.isEmpty() ? QStringLiteral("Agent") : name, nonEmptyPref(kEmail), tenant,
                             role.isEmpty() ? kAgent : role);
    m_status = AuthStatus::SignedIn;
    services::BootTrace::instance().mark(services::BootTrace::kSession);
    notify();
    watchProfile(tenant, *uid);
    return true;
}

void AuthController::ouvrirSession(const cloud::AuthUser& user, const QString& tenantId, const QString& role)
{
    // Read before the flag is raised, to know below whether confirmation itself is news for the
    // listeners.
    const bool wasUnconfirmed = !m_sessionConfirmee;
    m_sessionConfirmee = true;
    m_refusServeur = 0;
    m_premierRefus.reset();
    m_verification.cancel();

    QString name = user.displayName;
    if (name.isEmpty())
        name = emailName(user.email);
    if (name.isEmpty())
        name = QStringLiteral("Agent");

    // Same person, workspace, role and name: the profile listener is kept and no new user is
    // built. A session opened from disk and then confirmed unchanged therefore costs one notify(),
    // and a second confirmation none.
    if (m_user && m_user->uid == user.uid && m_user->tenantId == tenantId && m_user->role == role
        && m_user->displayName == name && m_status == AuthStatus::SignedIn) {
        if (wasUnconfirmed)
            notify();
        return;
    }
    std::optional<QString> photo;
    if (!user.photoUrl.isEmpty())
        photo = user.photoUrl;
    m_user = models::AppUser(user.uid, name, user.email, tenantId, role, photo);
    m_status = AuthStatus::SignedIn;
    m_error.reset();
    m_resolution.cancel();
    m_tentatives = 0;
    services::BootTrace::instance().mark(services::BootTrace::kSession);
    notify();
    watchProfile(tenantId, user.uid);
}

// Ends the session in memory only. The stored profile and m_error are left to the callers, which
// clear or set them according to why the session ends.
void AuthController::fermerSession()
{
    m_profileSub.cancel();
    m_dernierProfil.reset();
    m_resolution.cancel();
    m_verification.cancel();
    m_sessionConfirmee = false;
    m_user.reset();
    m_status = AuthStatus::SignedOut;
    notify();
}

void AuthController::watchProfile(const QString& tenantId, const QString& uid)
{
    m_profileSub.cancel();
    // Forgetting the last summary makes the first snapshot of the new listener count as a change,
    // even when its content equals the previous one.
    m_dernierProfil.reset();
    const QString path = cloudpath::tenantUser(tenantId, uid);
    m_profileSub = m_deps.followDocument(path).listen(
        [this, uid](const cloud::DocumentSnapshot& snap) { applyProfile(uid, snap.data); },
        [](std::exception_ptr) {
            // The user keeps the rights it had.
        });
}

void AuthController::applyProfile(const QString& uid, const QVariantMap& data)
{
    // A snapshot may arrive after the session closed or passed to another account; it must not
    // alter that user.
    if (!m_user || m_user->uid != uid)
        return;
    const QString name = values::text(data, QStringLiteral("displayName")).trimmed();
    if (!name.isEmpty() && name != m_user->displayName) {
        m_user = m_user->copyWith(name);
        notify();
    }
    const QVariant storedNotify = data.value(QStringLiteral("notifyOperations"));
    // A stored value counts only when it is a real boolean: the text "true" gives false. With the
    // field absent, administrators get notifications and others don't.
    const bool notifyOperations = data.contains(QStringLiteral("notifyOperations"))
                                      ? (storedNotify.typeId() == QMetaType::Bool && storedNotify.toBool())
                                      : m_user->isAdmin();

    QVariantMap copy = data;
    // The session's role and workspace overwrite the document's, so an edit of this document can't
    // change rights. Those come from resoudre alone.
    copy.insert(QStringLiteral("role"), m_user->role);
    copy.insert(QStringLiteral("tenantId"), m_user->tenantId);
    const QVariantMap summary = partUtile(copy);
    // A snapshot that differs only in what partUtile leaves out, such as a new lastSeenAt, stops
    // here and causes no redraw.
    if (m_dernierProfil && *m_dernierProfil == summary)
        return;
    m_dernierProfil = summary;

    const QString email = m_user->email;
    const std::optional<QString> photo = m_user->photoUrl;
    const QString keptName = name.isEmpty() ? m_user->displayName : name;
    models::AppUser fresh = models::AppUser::fromMap(uid, copy).copyWith(keptName, email, photo, notifyOperations);
    // Assigned directly so that the session's photo wins even when it has none, whatever the
    // document held.
    fresh.photoUrl = photo;
    m_user = fresh;
    notify();
}

// Reduces a profile to what is worth a notification: listed bookkeeping keys and top-level dates
// go, lists and maps become text. A list of "a" and "b" gives "a|b"; a map with x 1 and y 2 gives
// "x=1|y=2". QVariantMap iterates in key order, so equal maps give equal text.
QVariantMap AuthController::partUtile(const QVariantMap& map)
{
    static const QStringList kSkipped = {
        QStringLiteral("createdAt"),   QStringLiteral("updatedAt"), QStringLiteral("lastSeenAt"),
        QStringLiteral("lastActionAt"), QStringLiteral("fcmToken"), QStringLiteral("fcmTokens"),
        QStringLiteral("pushTokens"),
    };
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (kSkipped.contains(it.key()))
            continue;
        const QVariant& v = it.value();
        const int type = v.typeId();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate)
            continue;
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            QStringList parts;
            for (const QVariant& item : v.toList())
                parts << item.toString();
            out.insert(it.key(), parts.join(u'|'));
        } else if (type == QMetaType::QVariantMap) {
            QStringList parts;
            const QVariantMap inner = v.toMap();
            for (auto e = inner.cbegin(); e != inner.cend(); ++e)
                parts << e.key() + u'=' + e.value().toString();
            out.insert(it.key(), parts.join(u'|'));
        } else {
            out.insert(it.key(), v);
        }
    }
    return out;
}

// ---- preferences ----------------------------------------------------------------

void AuthController::cacheProfile(const QString& uid, const QString& tenantId, const QString& role,
                                  const QString& email, const QString& name)
{
    prefs().setValue(kUid, uid);
    prefs().setValue(kTenant, tenantId);
    prefs().setValue(kRole, role);
    // An empty name or e-mail is not written, so the value stored before stays.
    if (!name.isEmpty())
        prefs().setValue(kName, name);
    if (!email.isEmpty())
        prefs().setValue(kEmail, email);
    prefs().sync();
}

void AuthController::clearCachedProfile()
{
    // Removes the whole set together: a leftover uid or workspace could otherwise reopen part of
    // the old session at the next start.
    for (const QString& key : {kUid, kTenant, kRole, kName, kEmail, kBarre})
        prefs().remove(key);
    prefs().sync();
    m_barre.clear();
}

void AuthController::retenirLaBarre(const QStringList& keys)
{
    // An empty list is ignored and so never erases the remembered one; only clearCachedProfile
    // does. An unchanged list saves a disk write.
    if (keys.isEmpty() || keys == m_barre)
        return;
    m_barre = keys;
    prefs().setValue(kBarre, keys);
    prefs().sync();
}

// ---- server refusals ----------------------------------------------------------

bool AuthController::sessionMorte(bool compteCloud, qint64 ecouleMs, int refus, bool utilisateur)
{
    // Both thresholds must be met: 8 refusals within 10 s are not enough, nor are 7 over a minute,
    // while 8 over 25 s are. A cloud account, or the absence of a shown user, rules it out
    // whatever the counts.
    return !compteCloud && utilisateur && refus >= 8 && ecouleMs >= 25000;
}

bool AuthController::noterRefusServeur()
{
    // A confirmed session or a sign-out under way makes refusals meaningless for this count, which
    // starts over so that old ones don't add to a later series.
    if (m_sessionConfirmee || m_deconnexionVoulue) {
        m_refusServeur = 0;
        m_premierRefus.reset();
        return false;
    }
    const QDateTime now = zerya::now();
    // The first refusal of a series starts the clock, so its own elapsed time is 0.
    if (!m_premierRefus)
        m_premierRefus = now;
    ++m_refusServeur;
    const qint64 ecoule = m_premierRefus->msecsTo(now);
    if (!sessionMorte(m_deps.auth->currentUser().has_value(), ecoule, m_refusServeur, m_user.has_value()))
        return false;
    zlog(LogTag::auth, QStringLiteral("session morte : le serveur refuse depuis %1 tentatives et Firebase Auth "
                                      "n'a aucun compte — retour à l'écran de connexion")
                           .arg(m_refusServeur));
    m_refusServeur = 0;
    m_premierRefus.reset();
    clearCachedProfile();
    m_error = QStringLiteral("Votre session a expiré sur cet appareil. Reconnectez-vous — vos données restent en place.");
    fermerSession();
    return true;
}

// Several refused reads can arrive together. The first one renews the token and the others wait
// for that same renewal, so one request serves them all; each is still counted by
// noterRefusServeur first.
QCoro::Task<void> AuthController::onServerRefusal()
{
    QPointer<AuthController> self(this);
    noterRefusServeur();
    if (m_renouvellement) {
        // The local shared pointer keeps the completion alive while waiting, since the renewing
        // call resets the member.
        auto pending = m_renouvellement;
        co_await Completion::wait(pending);
        co_return;
    }
    auto done = std::make_shared<Completion>();
    m_renouvellement = done;
    // Held back until the waiters are released; rethrowing at once would leave them waiting for
    // good.
    std::exception_ptr failure;
    try {
        co_await renouveler();
    } catch (...) {
        failure = std::current_exception();
    }
    // Those waiting on this renewal are let go even once the controller is gone.
    ifAlive(self, [&] {
        if (m_renouvellement == done)
            m_renouvellement.reset();
    });
    done->finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AuthController::renouveler()
{
    if (!m_deps.auth->currentUser())
        co_return;
    const QDateTime now = zerya::now();
    // The gap runs from the start of the last renewal, failed or not: with one begun at 0 s, a
    // refusal at 3 s does nothing and one at 5 s renews again.
    if (m_dernierRenouvellement && m_dernierRenouvellement->msecsTo(now) < kRenewalGapMs)
        co_return;
    m_dernierRenouvellement = now;
    try {
        auto tokenTask = m_deps.auth->getIdToken(true);
        // No member is touched after this wait, so the controller may go away during it.
        co_await withDeadline(std::move(tokenTask), kRenewalWaitMs);
    } catch (const std::exception&) {
        // The stream retries by itself; a late token still lands in the cache.
    }
}

// ---- account operations ----------------------------------------------------------

QString AuthController::messageFor(const QString& code)
{
    if (code == u"invalid-email")
        return QStringLiteral("Adresse email invalide.");
    if (code == u"user-disabled")
        return QStringLiteral("Ce compte a été désactivé.");
    // One message for the three codes, so the screen doesn't reveal whether the e-mail or the
    // password was wrong.
    if (code == u"user-not-found" || code == u"wrong-password" || code == u"invalid-credential")
        return QStringLiteral("Email ou mot de passe incorrect.");
    if (code == u"too-many-requests")
        return QStringLiteral("Trop de tentatives. Réessayez dans quelques minutes.");
    if (code == u"network-request-failed")
        return QStringLiteral("Pas de connexion réseau.");
    return QStringLiteral("Échec de la connexion (%1).").arg(code);
}

QCoro::Task<void> AuthController::signIn(QString email, QString password)
{
    m_error.reset();
    m_status = AuthStatus::SigningIn;
    notify();
    std::optional<QString> failure;
    try {
        // The e-mail is trimmed but the password is sent as typed, as spaces may belong to it.
        auto task = m_deps.auth->signInWithEmailAndPassword(email.trimmed(), password);
        co_await guarded(this, std::move(task));
    } catch (const std::exception& e) {
        failure = isAuthError(e) ? messageFor(authCode(e))
                                 : QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
    }
    // Success leaves the status at SigningIn: the cloud's user event goes on to resoudre, which
    // opens the session or schedules a retry.
    if (!failure)
        co_return;
    m_error = failure;
    m_status = AuthStatus::SignedOut;
    notify();
}

QCoro::Task<void> AuthController::signOut()
{
    // The local session closes before the cloud is asked, so signing out works offline. The flag
    // comes first, so that the no-user event is taken as wanted and doesn't restore the session.
    m_deconnexionVoulue = true;
    clearCachedProfile();
    fermerSession();
    m_error.reset();
    try {
        auto task = m_deps.auth->signOut();
        co_await std::move(task);
    } catch (const std::exception&) {
    }
}

// Returns nothing on success and otherwise a message to show, as do updateDisplayName and
// sendPasswordReset.
QCoro::Task<std::optional<QString>> AuthController::updatePassword(QString current, QString next)
{
    const auto cloudUser = m_deps.auth->currentUser();
    if (!cloudUser || cloudUser->email.isEmpty())
        co_return QStringLiteral("Non connecté.");
    if (next.size() < 6)
        co_return QStringLiteral("Le nouveau mot de passe doit faire 6 caractères minimum.");
    try {
        // Proves the current password before the change; a wrong one throws here and the new
        // password is never sent.
        auto reauth = m_deps.auth->reauthenticate(cloudUser->email, current);
        co_await std::move(reauth);
        auto update = m_deps.auth->updatePassword(next);
        co_await std::move(update);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        if (!isAuthError(e))
            co_return QStringLiteral("Échec du changement de mot de passe.");
        const QString code = authCode(e);
        if (code == u"wrong-password" || code == u"invalid-credential")
            co_return QStringLiteral("Mot de passe actuel incorrect.");
        if (code == u"weak-password")
            co_return QStringLiteral("Nouveau mot de passe trop faible.");
        if (code == u"too-many-requests")
            co_return QStringLiteral("Trop de tentatives. Réessaie plus tard.");
        co_return QStringLiteral("Échec du changement (%1).").arg(code);
    }
}

QCoro::Task<std::optional<QString>> AuthController::updateDisplayName(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return QStringLiteral("Le nom ne peut pas être vide.");
    if (!m_deps.auth->currentUser())
        co_return QStringLiteral("Non connecté.");
    try {
        auto task = m_deps.auth->updateDisplayName(trimmed);
        co_await guarded(this, std::move(task));
    } catch (const std::exception&) {
        co_return QStringLiteral("Échec de la mise à jour du nom.");
    }
    if (m_user) {
        // The shown user is updated directly, without waiting for a cloud event to bring the new
        // name.
        m_user = m_user->copyWith(trimmed);
        notify();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthController::sendPasswordReset(QString email)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty() || !trimmed.contains(u'@'))
        co_return QStringLiteral("Saisissez une adresse email valide.");
    try {
        auto task = m_deps.auth->sendPasswordResetEmail(trimmed);
        co_await std::move(task);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        if (!isAuthError(e))
            co_return QStringLiteral("Échec de l'envoi. Réessayez.");
        const QString code = authCode(e);
        if (code == u"invalid-email")
            co_return QStringLiteral("Adresse email invalide.");
        // Never tell whether an account exists.
        if (code == u"user-not-found")
            co_return std::nullopt;
        if (code == u"too-many-requests")
            co_return QStringLiteral("Trop de tentatives. Réessayez plus tard.");
        if (code == u"network-request-failed")
            co_return QStringLiteral("Pas de connexion réseau.");
        co_return QStringLiteral("Échec de l'envoi (%1).").arg(code);
    }
}

QCoro::Task<void> AuthController::reloadProfile()
{
    const auto current = m_deps.auth->currentUser();
    if (!current)
        co_return;
    try {
        // Forces a new token so that claims changed on the server are seen by the resolution
        // below. If this fails, the resolution still runs with what is at hand.
        auto task = m_deps.auth->getIdToken(true);
        co_await guarded(this, std::move(task));
    } catch (const std::exception&) {
    }
    co_await onAuthChanged(*current);
}

void AuthController::beginSignup()
{
    m_inscription = true;
}

QCoro::Task<void> AuthController::endSignup(SignupEnd end)
{
    // Signs out while m_inscription is still set, so an event arriving during the call is ignored
    // and the outcome is handled once, at the end.
    if (end == SignupEnd::WithoutWorkspace && m_deps.auth->currentUser()) {
        try {
            auto task = m_deps.auth->signOut();
            co_await guarded(this, std::move(task));
        } catch (const std::exception&) {
        }
    }
    // Must be cleared before the calls below, because onAuthChanged returns at once while it is
    // set.
    m_inscription = false;
    if (end == SignupEnd::WithWorkspace) {
        co_await reloadProfile();
        co_return;
    }
    // The events the sign-up held back are settled by the state they led to.
    co_await onAuthChanged(m_deps.auth->currentUser());
}

} // namespace zerya::state
