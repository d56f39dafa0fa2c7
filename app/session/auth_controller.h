#pragma once

// The session: who is signed in, to which workspace, with which role and
// rights. Opens at once from the profile cached on the device so that the
// application starts offline, confirms it when the cloud authentication
// reports its user, follows the user's rights document, renews the ID token
// when the document store refuses a read, and gives up a session the server
// keeps refusing.

#include "base/subscription.h"
#include "common/models/app_user.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya {
class Completion;
template<class T>
class Stream;
}

namespace zerya::cloud {
class Auth;
class DocumentStore;
struct AuthUser;
struct DocumentSnapshot;
} // namespace zerya::cloud

namespace zerya::state {

enum class AuthStatus { Unknown, SignedOut, SigningIn, SignedIn };
// "AuthStatus.unknown", …
QString toText(AuthStatus status);

class AuthController : public QObject {
    Q_OBJECT

public:
    // What the controller talks to; the defaults are the process's cloud.
    struct Deps {
        std::shared_ptr<cloud::Auth> auth;
        std::shared_ptr<cloud::DocumentStore> documents;
        // Follows one document resiliently (the safe reads by default).
        std::function<Stream<cloud::DocumentSnapshot>(const QString& path)> followDocument;
        // The embedded backend has no cloud function that could still write
        // the user document: missing on its server, the account has no workspace.
        bool missingUserDocumentMeansNoWorkspace = false;
        // The embedded backend's sign-in lives in the data folder and is read
        // before its first event: with no user there, a session cached on the
        // device is one this data folder does not know.
        bool cloudKnowsEverySession = false;
    };

    // How a sign-up ended: no account made, an account without its
    // workspace, or both.
    enum class SignupEnd { NoAccount, WithoutWorkspace, WithWorkspace };

    explicit AuthController(QObject* parent = nullptr);
    explicit AuthController(Deps deps, QObject* parent = nullptr);
    ~AuthController() override;

    AuthStatus status() const { return m_status; }
    const std::optional<models::AppUser>& user() const { return m_user; }
    const std::optional<QString>& error() const { return m_error; }
    bool sessionConfirmee() const { return m_sessionConfirmee; }
    const QStringList& barre() const { return m_barre; }

    QCoro::Task<void> signIn(QString email, QString password);
    QCoro::Task<void> signOut();
    // None on success, else the French message to show.
    QCoro::Task<std::optional<QString>> sendPasswordReset(QString email);
    QCoro::Task<std::optional<QString>> updatePassword(QString current, QString next);
    QCoro::Task<std::optional<QString>> updateDisplayName(QString name);
    // Resolves the session again with a fresh ID token (after a sign-up).
    QCoro::Task<void> reloadProfile();
    // While a sign-up makes an account and then its workspace, the new
    // account's authentication events are left to it, so the pages shown
    // stay. Its end resolves the session of the new workspace, or signs the
    // device out of an account left without one, so that neither the next
    // sign-in nor the next start waits on it (the account itself stays).
    void beginSignup();
    QCoro::Task<void> endSignup(SignupEnd end);
    bool signupRunning() const { return m_inscription; }
    // Remembers the tab bar on the device; listeners are not told.
    void retenirLaBarre(const QStringList& keys);

    // The comparable summary of a profile map: activity times, push tokens
    // and time stamps left out, lists and maps flattened to text.
    static QVariantMap partUtile(const QVariantMap& map);
    // The server keeps refusing a session that the cloud no longer knows.
    static bool sessionMorte(bool compteCloud, qint64 ecouleMs, int refus, bool utilisateur);
    // Delay before resolution attempt `attempt` (1-based): 2, 4, 8, 16, 16 … s.
    static qint64 resolutionDelayMs(int attempt);
    static QString messageFor(const QString& code);

    // The refusal action the resilient streams call (count, then renew the
    // ID token, one renewal at a time).
    QCoro::Task<void> onServerRefusal();

signals:
    void changed();

private:
    void start();
    void notify() { emit changed(); }
    QCoro::Task<void> onAuthChanged(std::optional<cloud::AuthUser> user);
    QCoro::Task<void> onNoUser();
    QCoro::Task<void> onUser(cloud::AuthUser user);
    QCoro::Task<void> resoudre(cloud::AuthUser user, bool sansRelance);
    void replanifierResolution();
    bool ouvrirDepuisLeDisque();
    void ouvrirSession(const cloud::AuthUser& user, const QString& tenantId, const QString& role);
    void fermerSession();
    void watchProfile(const QString& tenantId, const QString& uid);
    void applyProfile(const QString& uid, const QVariantMap& data);
    void armVerification();
    void cacheProfile(const QString& uid, const QString& tenantId, const QString& role, const QString& email,
                      const QString& name);
    void clearCachedProfile();
    bool noterRefusServeur();
    QCoro::Task<void> renouveler();
    void handleCurrentCloudUser();

    Deps m_deps;
    Subscription m_sub;
    std::shared_ptr<Completion> m_renouvellement;
    std::optional<QDateTime> m_dernierRenouvellement;
    int m_refusServeur = 0;
    std::optional<QDateTime> m_premierRefus;
    Subscription m_profileSub;
    Subscription m_verification;
    bool m_deconnexionVoulue = false;
    bool m_inscription = false; // a sign-up runs
    AuthStatus m_status = AuthStatus::Unknown;
    std::optional<models::AppUser> m_user;
    std::optional<QString> m_error;
    bool m_sessionConfirmee = false;
    QStringList m_barre;
    int m_tentatives = 0;
    Subscription m_resolution;
    std::optional<QVariantMap> m_dernierProfil;
};

} // namespace zerya::state
