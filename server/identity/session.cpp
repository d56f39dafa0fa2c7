/*
 * Implements the server functions for a user's own account: signing up a company with its
 * workspace, noting activity, forgetting a device token, and deleting the account after a mailed
 * code. Handlers read their arguments and the caller from CallContext and work on its transaction,
 * committing by hand where later steps depend on stored documents. Sign-up stores the documents
 * before it sets the claims and undoes them if the claims fail. Deletion takes two calls sharing
 * one document under dataDeletionRequests/: requestDataDeletion() writes the code's hash there,
 * and confirmDataDeletion() checks it before erasing.
 */
#include "server/functions.h"
#include "server/identity/accounts.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <iterator>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

// Written both to the profiles and to the claims, and queried by sessionRequireAnotherAdmin(): the
// spelling has to stay the same in all of them.
const QString kTenantAdmin = QStringLiteral("tenant_admin");
// Codes of account deletion: one document per account, outside every
// workspace, so that no client ever reads a code's hash.
const QString kDeletionRequests = QStringLiteral("dataDeletionRequests/");
// Sets both the stored expiry and the delay announced in the mail and in the answer.
constexpr int kDeletionCodeMinutes = 15;
constexpr int kDeletionMaxAttempts = 5;
// Five codes of five tries each give at most 25 guesses, among 1,000,000 possible codes, on the
// codes of one hourly window.
constexpr int kDeletionMaxCodesPerHour = 5;
constexpr qint64 kHourMs = 3600LL * 1000;

const QString kPlatformSender = QStringLiteral("Zerya <ne-pas-repondre@zerya.local>");

// An optional field with a limit, counted in UTF-16 units; `label` opens the French error sentence
// shown to the user.
QString sessionBoundedText(const QVariantMap& data, const QString& key, int maxLength, const QString& label)
{
    const QString text = args::optionalText(data, key);
    if (text.size() > maxLength)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 caractères au plus.").arg(label).arg(maxLength));
    return text;
}

// Sign-up ---------------------------------------------------------------------------

// The sales stages a new workspace starts with; the application completes
// an older workspace with the same list when it finds none.
struct SessionStage {
    const char* name;
    bool won;
    bool lost;
};
// A stage's position gives both its document id and its "order": "Nouveau" becomes stage_0 and
// "Perdu" stage_7. Inserting one in the middle therefore shifts the ids of those after it for new
// workspaces.
constexpr SessionStage kDefaultStages[] = {
    {"Nouveau", false, false},      {"Contacté", false, false}, {"Intéressé", false, false},
    {"Démo faite", false, false},   {"Devis envoyé", false, false}, {"Négociation", false, false},
    {"Client", true, false},        {"Perdu", false, true},
};

// A readable identifier: the company's name in plain letters and a random tail.
QString sessionWorkspaceId(ServerTransaction& tx, const QString& company)
{
    QString slug;
    // Form D splits an accented letter into the letter and a combining mark; the letter is kept
    // and the mark dropped without leaving a dash. Any other character becomes one dash, never a
    // leading or a doubled one: "Été & Co" gives "ete-co".
    for (const QChar c : company.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            slug.append(c);
        else if (c.category() != QChar::Mark_NonSpacing && !slug.isEmpty() && !slug.endsWith(u'-'))
            slug.append(u'-');
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    // The cut can fall just after a dash, as with 31 letters, a dash and more text, so trailing
    // dashes are taken off again afterwards.
    slug = slug.left(32);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    // A name with no plain letter or digit, for example one in Arabic script, leaves nothing to
    // build on.
    if (slug.isEmpty())
        slug = QStringLiteral("entreprise");
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Six characters out of 36 give about 2.2 billion tails per name, so a taken one is rare; the
    // limit of 20 keeps the loop from running on. exists() looks in the transaction that will
    // write the workspace.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString id = slug + u'-';
        for (int i = 0; i < 6; ++i)
            id.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(36)]));
        if (!tx.exists(QStringLiteral("tenants/") + id))
            return id;
    }
    throw HttpsError::internal();
}

// Turns the accounts' codes into errors for the client. Only "unavailable" passes its message on;
// an unlisted code becomes a plain internal error, so its details are not shown.
HttpsError sessionAccountError(const cloud::AuthException& e)
{
    if (e.code() == u"email-already-in-use")
        return HttpsError::alreadyExists(QStringLiteral("Cette adresse a déjà un compte Zerya."));
    if (e.code() == u"invalid-email")
        return HttpsError::invalidArgument(QStringLiteral("Adresse e-mail invalide."));
    if (e.code() == u"weak-password")
        return HttpsError::invalidArgument(QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères."));
    if (e.code() == u"unavailable")
        return HttpsError::unavailable(e.message());
    return HttpsError::internal();
}

QVariant signupTenant(CallContext& ctx)
{
    // The fields are judged before anything is read or written, and the dry run with "check" stops
    // right after them. It does not test the e-mail, the password or whether the caller already
    // has a workspace.
    const QVariantMap& data = ctx.data();
    const QString company = args::requiredText(data, QStringLiteral("company"), QStringLiteral("Le nom de l'entreprise"));
    const QString adminName = args::requiredText(data, QStringLiteral("adminName"), QStringLiteral("Votre nom"));
    const QString phone = sessionBoundedText(data, QStringLiteral("phone"), 40, QStringLiteral("Le téléphone"));
    if (company.size() < 2)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez le nom de votre entreprise."));
    if (company.size() > 120)
        throw HttpsError::invalidArgument(QStringLiteral("Le nom de l'entreprise : 120 caractères au plus."));
    if (adminName.size() < 2)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez votre nom."));
    if (adminName.size() > 120)
        throw HttpsError::invalidArgument(QStringLiteral("Votre nom : 120 caractères au plus."));
    // The '*' lets an empty phone through, since the field is optional; the workspace and the
    // profile then carry no "phone" at all.
    static const QRegularExpression phoneChars(QStringLiteral("^[0-9+ ()./-]*$"));
    if (!phoneChars.match(phone).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Numéro de téléphone invalide."));
    // Asked before the account is made: the workspace could be created.
    if (data.value(QStringLiteral("check")).toBool())
        return QVariantMap{{QStringLiteral("ready"), true}};

    ServerTransaction& tx = ctx.tx();
    Accounts& accounts = ctx.env().accounts();
    const Caller& caller = ctx.caller();
    QString uid;
    QString email;
    bool accountMadeHere = false;
    // Both ways end with a uid and an e-mail; accountMadeHere remembers whether a later failure
    // may delete the account. One that existed before this call is left in place.
    if (caller.signedIn()) {
        // The sign-up page has just made the account and signed it in.
        if (!caller.tenantId.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Ce compte est déjà rattaché à une entreprise."));
        uid = caller.uid;
        email = caller.email.trimmed().toLower();
        // The token may be older than the profile, so the stored profile is asked as well: two
        // quick sign-ups with the same token must not give two workspaces.
        const std::optional<QVariantMap> global = tx.get(QStringLiteral("users/") + uid);
        if (global && !text(*global, QStringLiteral("tenantId")).isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Ce compte est déjà rattaché à une entreprise."));
    } else {
        // Without a session (the command line, a script): the account too.
        email = args::requiredText(data, QStringLiteral("email"), QStringLiteral("L'adresse e-mail")).toLower();
        const QVariant password = data.value(QStringLiteral("password"));
        if (password.typeId() != QMetaType::QString)
            throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe est obligatoire."));
        try {
            uid = accounts.createAccount(email, password.toString(), adminName);
        } catch (const cloud::AuthException& e) {
            throw sessionAccountError(e);
        }
        accountMadeHere = true;
    }

    const QString tenantId = sessionWorkspaceId(tx, company);
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    // Paths of the documents to take back if the claims cannot be set after the commit. Any
    // document added to the sign-up has to be listed here too.
    QStringList written;
    // Covers the commit as well: when storing fails, an account made by this call is deleted, so
    // the same address can sign up again.
    try {
        QVariantMap workspace{
            {QStringLiteral("displayName"), company},
            {QStringLiteral("brandColor"), QStringLiteral("#E4322B")},
            // The WhatsApp sandbox stands in for the platform's account on this computer.
            {QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), true}, {QStringLiteral("email"), true}}},
            {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
            {QStringLiteral("createdBy"), uid},
        };
        if (!phone.isEmpty())
            workspace.insert(QStringLiteral("phone"), phone);
        tx.set(tenantPath, workspace);
        written << tenantPath;

        for (int i = 0; i < int(std::size(kDefaultStages)); ++i) {
            const SessionStage& s = kDefaultStages[i];
            const QString path = tenantPath + QStringLiteral("/stages/stage_%1").arg(i);
            tx.set(path, {{QStringLiteral("name"), QString::fromUtf8(s.name)},
                          {QStringLiteral("order"), qint64(i)},
                          {QStringLiteral("isWon"), s.won},
                          {QStringLiteral("isLost"), s.lost},
                          {QStringLiteral("isDosra"), false},
                          {QStringLiteral("description"), QString()}});
            written << path;
        }
        const QString pipeline = tenantPath + QStringLiteral("/automations/pipeline");
        tx.set(pipeline, {{QStringLiteral("interestedStageAdded"), true}});
        written << pipeline;

        QVariantMap profile{
            {QStringLiteral("displayName"), adminName},
            {QStringLiteral("email"), email},
            {QStringLiteral("role"), kTenantAdmin},
            {QStringLiteral("tenantId"), tenantId},
            {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        };
        if (!phone.isEmpty())
            profile.insert(QStringLiteral("phone"), phone);
        const QString globalPath = QStringLiteral("users/") + uid;
        const QString memberPath = tenantPath + QStringLiteral("/users/") + uid;
        // The same profile is stored twice: under users/ it is found by uid alone, as the test for
        // an existing workspace does, and under the tenant it appears among the members.
        tx.set(globalPath, profile);
        tx.set(memberPath, profile);
        written << globalPath << memberPath;
        // The claims name the workspace only once its documents are stored.
        tx.commit();
    } catch (...) {
        if (accountMadeHere)
            accounts.deleteAccount(uid);
        throw;
    }
    try {
        // setCustomClaims() replaces the whole set, so an existing account's claims are read first
        // and kept. An account made a moment ago has none, which saves the lookup.
        QVariantMap claims = accountMadeHere ? QVariantMap() : accounts.customClaims(uid);
        claims.insert(QStringLiteral("tenantId"), tenantId);
        claims.insert(QStringLiteral("role"), kTenantAdmin);
        accounts.setCustomClaims(uid, claims);
    } catch (...) {
        // The documents are already committed at this point, so a second transaction on the same
        // store removes them. Without it a workspace would remain whose administrator has no claim
        // to it.
        ServerTransaction undo(tx.store());
        for (const QString& path : written)
            undo.remove(path);
        undo.commit();
        if (accountMadeHere)
            accounts.deleteAccount(uid);
        throw;
    }
    return QVariantMap{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("uid"), uid}};
}

// Activity and devices ----------------------------------------------------------------

QVariant pingActivity(CallContext& ctx)
{
    // Both texts are only checked for length; neither is stored nor returned.
    sessionBoundedText(ctx.data(), QStringLiteral("action"), 40, QStringLiteral("L'action"));
    sessionBoundedText(ctx.data(), QStringLiteral("platform"), 40, QStringLiteral("La plateforme"));
    if (ctx.caller().tenantId.isEmpty())
        return QVariantMap{{QStringLiteral("ok"), true}};
    // Only the last-seen time: the session ignores its changes, so a ping
    // never rebuilds the signed-in user.
    const QString path = ctx.tenantPath(QStringLiteral("/users/") + ctx.caller().uid);
    // A member without a profile document is passed over: a ping answers "ok" but does not create
    // a profile holding nothing but a time.
    if (ctx.tx().exists(path))
        ctx.tx().update(path, {{QStringLiteral("lastSeenAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

QVariant unregisterFcmToken(CallContext& ctx)
{
    const QString token = args::requiredText(ctx.data(), QStringLiteral("token"), QStringLiteral("Le jeton"));
    if (token.size() > 4096)
        throw HttpsError::invalidArgument(QStringLiteral("Le jeton est invalide."));
    // Only the caller's own documents are searched: the global profile and, with a workspace, the
    // member profile. The same token held by another user is left alone.
    QStringList paths{QStringLiteral("users/") + ctx.caller().uid};
    if (!ctx.caller().tenantId.isEmpty())
        paths << ctx.tenantPath(QStringLiteral("/users/") + ctx.caller().uid);
    int removed = 0;
    for (const QString& path : paths) {
        const std::optional<QVariantMap> doc = ctx.tx().get(path);
        if (!doc)
            continue;
        QVariantMap changes;
        // A token can sit in the list "fcmTokens", in the single field "fcmToken", or in both;
        // each is cleared only where it matches, so other devices keep theirs.
        if (stringList(*doc, QStringLiteral("fcmTokens")).contains(token))
            changes.insert(QStringLiteral("fcmTokens"), FieldValue::arrayRemove({token}));
        if (text(*doc, QStringLiteral("fcmToken")) == token)
            changes.insert(QStringLiteral("fcmToken"), FieldValue::deleteField());
        if (changes.isEmpty())
            continue;
        ctx.tx().update(path, changes);
        // Counts documents changed, not occurrences: a token in both fields of both profiles gives
        // 2, and an unknown token gives 0 without an error.
        ++removed;
    }
    return QVariantMap{{QStringLiteral("ok"), true}, {QStringLiteral("removed"), removed}};
}

// Account deletion --------------------------------------------------------------------

QString sessionCodeHash(const QString& salt, const QString& uid, const QString& code)
{
    // The uid is part of the input, so a hash copied to another account's document would not match
    // there. Request and confirmation must build the same text; changing its layout makes codes
    // already sent fail.
    const QByteArray input = (salt + u':' + uid + u':' + code).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QString sessionMaskedEmail(const QString& email)
{
    const qsizetype at = email.indexOf(u'@');
    // "abc@…" becomes "a***@…": enough to recognise the mailbox. A text with no '@', or starting
    // with one, is returned unchanged.
    if (at <= 0)
        return email;
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

// The workspace of the caller's own profile: the token's, else the one the
// account's profile names.
QString sessionOwnWorkspace(CallContext& ctx)
{
    if (!ctx.caller().tenantId.isEmpty())
        return ctx.caller().tenantId;
    const std::optional<QVariantMap> global = ctx.tx().get(QStringLiteral("users/") + ctx.caller().uid);
    const QString tenantId = global ? text(*global, QStringLiteral("tenantId")) : QString();
    // The id is joined into document paths, where a '/' would change which document is meant; such
    // a value counts as no workspace.
    return tenantId.contains(u'/') ? QString() : tenantId;
}

// A workspace must keep someone who can manage it.
void sessionRequireAnotherAdmin(CallContext& ctx, const QString& tenantId)
{
    // A caller with no workspace, or who is not its administrator, leaves nobody without a manager
    // and passes at once.
    if (tenantId.isEmpty() || ctx.caller().role != kTenantAdmin)
        return;
    cloud::QuerySpec admins;
    admins.collectionPath = QStringLiteral("tenants/%1/users").arg(tenantId);
    admins.filters.append({QStringLiteral("role"), cloud::FilterOp::Equal, kTenantAdmin});
    // The caller is normally among the results; the first administrator with another uid is
    // enough. Finding only the caller, or nobody, refuses the deletion.
    for (const auto& doc : ctx.tx().query(admins)) {
        if (doc.id != ctx.caller().uid)
            return;
    }
    throw HttpsError::failedPrecondition(
        QStringLiteral("Vous êtes le seul administrateur de l'entreprise : nommez d'abord un autre administrateur, "
                       "puis supprimez vos données."));
}

QVariant requestDataDeletion(CallContext& ctx)
{
    const Caller& caller = ctx.caller();
    QString email = caller.email.trimmed();
    // A session's token may carry no e-mail; the account itself is then asked.
    if (email.isEmpty()) {
        Accounts& accounts = ctx.env().accounts();
        if (const auto account = accounts.account(caller.uid))
            email = account->email.trimmed();
    }
    if (email.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Aucune adresse e-mail n'est rattachée à ce compte : le code ne peut pas être envoyé."));
    const QString tenantId = sessionOwnWorkspace(ctx);
    sessionRequireAnotherAdmin(ctx, tenantId);

    const QString path = kDeletionRequests + caller.uid;
    const QDateTime now = zerya::now().toUTC();
    const std::optional<QVariantMap> previous = ctx.tx().get(path);
    // The hour is a fixed window that starts with its first request. Five codes between 10:00 and
    // 10:20 block a sixth at 10:30, and at 11:00 the count starts again. With no earlier document
    // the start is 0, so the test below opens a new window.
    qint64 windowStart = previous ? integer(*previous, QStringLiteral("windowStartMs")) : 0;
    qint64 requests = previous ? integer(*previous, QStringLiteral("requests")) : 0;
    if (now.toMSecsSinceEpoch() - windowStart >= kHourMs) {
        windowStart = now.toMSecsSinceEpoch();
        requests = 0;
    }
    if (requests >= kDeletionMaxCodesPerHour)
        throw HttpsError(QStringLiteral("RESOURCE_EXHAUSTED"),
                         QStringLiteral("Trop de codes demandés : réessayez dans une heure."));

    // Padded to six digits, so 4271 is sent as "004271"; confirmDataDeletion() takes exactly six
    // digits.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    const QString salt = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16));
    // The document is written anew, so a second request voids the earlier code and sets the
    // attempts back to 0, while windowStartMs and the raised count carry over. The code itself
    // goes only into the mail; what is stored is its salted hash.
    ctx.tx().set(path, {
                           {QStringLiteral("uid"), caller.uid},
                           {QStringLiteral("tenantId"), tenantId},
                           {QStringLiteral("salt"), salt},
                           {QStringLiteral("codeHash"), sessionCodeHash(salt, caller.uid, code)},
                           {QStringLiteral("expiresAt"), now.addSecs(kDeletionCodeMinutes * 60)},
                           {QStringLiteral("attempts"), qint64(0)},
                           {QStringLiteral("windowStartMs"), windowStart},
                           {QStringLiteral("requests"), requests + 1},
                           {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
                       });

    OutgoingMail mail;
    mail.from = kPlatformSender;
    mail.to = {email};
    mail.subject = QStringLiteral("Votre code de suppression de données Zerya");
    mail.text = QStringLiteral("Bonjour,\n\n"
                               "Vous avez demandé la suppression de votre compte Zerya et de vos données personnelles.\n\n"
                               "Votre code de confirmation : %1\n\n"
                               "Il expire dans %2 minutes. Si vous n'êtes pas à l'origine de cette demande, ignorez "
                               "ce message : rien ne sera supprimé.\n\n"
                               "L'équipe Zerya\n")
                    .arg(code)
                    .arg(kDeletionCodeMinutes);
    writeMail(ctx.env(), mail);
    return QVariantMap{{QStringLiteral("expiresInMinutes"), kDeletionCodeMinutes},
                       {QStringLiteral("email"), sessionMaskedEmail(email)}};
}

// Queues the removals in the caller's transaction and does not commit, so they are stored together
// with the rest of the erasure or not at all.
void sessionRemoveWhere(ServerTransaction& tx, const QString& collection, const QList<cloud::Filter>& filters)
{
    cloud::QuerySpec spec;
    spec.collectionPath = collection;
    spec.filters = filters;
    for (const auto& doc : tx.query(spec)) {
        tx.remove(doc.path);
    }
}

// What belongs to the person alone; the workspace's shared records stay.
void sessionEraseOwnData(ServerTransaction& tx, const QString& tenantId, const QString& uid)
{
    using cloud::FilterOp;
    if (!tenantId.isEmpty()) {
        const QString base = QStringLiteral("tenants/") + tenantId;
        // Conversations followed by the person go back to the team's queue.
        cloud::QuerySpec mine;
        mine.collectionPath = base + QStringLiteral("/conversations");
        mine.filters.append({QStringLiteral("assignedTo"), FilterOp::Equal, uid});
        // Both fields are set to null rather than removed, and the conversation itself stays,
        // since it belongs to the workspace.
        for (const auto& doc : tx.query(mine)) {
            tx.update(doc.path, {{QStringLiteral("assignedTo"), QVariant()}, {QStringLiteral("assignedToName"), QVariant()}});
        }
        // Notes lie in a collection under each conversation, so every conversation of the
        // workspace is visited, not just those assigned to this person. The cost grows with the
        // workspace.
        for (const auto& conversation : tx.list(base + QStringLiteral("/conversations")))
            sessionRemoveWhere(tx, conversation.path + QStringLiteral("/notes"),
                               {{QStringLiteral("authorUid"), FilterOp::Equal, uid}});
        // Only messages still waiting are removed; those with another status remain as part of the
        // workspace's history.
        sessionRemoveWhere(tx, base + QStringLiteral("/scheduledMessages"),
                           {{QStringLiteral("createdByUid"), FilterOp::Equal, uid},
                            {QStringLiteral("status"), FilterOp::Equal, QStringLiteral("pending")}});
        sessionRemoveWhere(tx, base + QStringLiteral("/assignmentRules"),
                           {{QStringLiteral("agentUid"), FilterOp::Equal, uid}});
        tx.remove(base + QStringLiteral("/automations/missedCall/agents/") + uid);
        tx.remove(base + QStringLiteral("/users/") + uid);
    }
    // Done even without a workspace. Removing the deletion request as well makes the code usable
    // once.
    tx.remove(QStringLiteral("users/") + uid);
    tx.remove(kDeletionRequests + uid);
}

QVariant confirmDataDeletion(CallContext& ctx)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString code = args::requiredText(ctx.data(), QStringLiteral("code"), QStringLiteral("Le code"));
    if (!sixDigits.match(code).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Le code comporte 6 chiffres."));

    // Only ever the caller's own account: no argument names whose data goes.
    const QString uid = ctx.caller().uid;
    ServerTransaction& tx = ctx.tx();
    const QString path = kDeletionRequests + uid;
    // The document outlives its code: a spent or expired code loses only its "codeHash", so the
    // hourly count in the same document still holds for the next request.
    const std::optional<QVariantMap> request = tx.get(path);
    if (!request)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Aucune demande de suppression en cours : demandez un nouveau code."));
    const std::optional<QDateTime> expiresAt = optionalDate(*request, QStringLiteral("expiresAt"));
    // A missing date counts as expired, and so does the exact end: a code made at 10:00:00 is
    // refused from 10:15:00 on. The change is committed before the throw because the exception
    // leaves the handler at once.
    if (!expiresAt || *expiresAt <= zerya::now()) {
        tx.update(path, {{QStringLiteral("codeHash"), FieldValue::deleteField()}});
        tx.commit();
        throw HttpsError::failedPrecondition(QStringLiteral("Ce code a expiré : demandez-en un nouveau."));
    }
    const QString expected = text(*request, QStringLiteral("codeHash"));
    // An empty hash means that the code was already spent, so even the right digits fail. With a
    // hash present, the first wrong code stores 1 and announces 4 tries left, the fourth announces
    // 1, and the fifth removes the hash.
    if (expected.isEmpty() || sessionCodeHash(text(*request, QStringLiteral("salt")), uid, code) != expected) {
        const qint64 attempts = integer(*request, QStringLiteral("attempts")) + 1;
        if (expected.isEmpty() || attempts >= kDeletionMaxAttempts) {
            // The code is spent: a new one must be asked for.
            tx.update(path, {{QStringLiteral("codeHash"), FieldValue::deleteField()},
                             {QStringLiteral("attempts"), attempts}});
            tx.commit();
            throw HttpsError::invalidArgument(QStringLiteral("Code incorrect. Trop d'essais : demandez un nouveau code."));
        }
        tx.update(path, {{QStringLiteral("attempts"), attempts}});
        // Without this commit the exception would leave the new count unstored, and the limit on
        // tries would not hold.
        tx.commit();
        throw HttpsError::invalidArgument(
            QStringLiteral("Code incorrect. Il vous reste %1 essai(s).").arg(kDeletionMaxAttempts - attempts));
    }

    const QString tenantId = sessionOwnWorkspace(ctx);
    // Checked again because the other administrator may have left since the code was sent. A
    // refusal here writes nothing, so the same code still works until it expires.
    sessionRequireAnotherAdmin(ctx, tenantId);
    sessionEraseOwnData(tx, tenantId, uid);
    // The documents first: an account left behind can ask again, documents
    // of a deleted account could not be reached any more.
    tx.commit();
    Accounts& accounts = ctx.env().accounts();
    // deleteAccount() throws for an unknown account; one already gone is what the caller asked
    // for, so it is passed over and the answer is still "deleted".
    if (accounts.account(uid))
        accounts.deleteAccount(uid);
    return QVariantMap{{QStringLiteral("deleted"), true}};
}

} // namespace

void addSessionFunctions(FunctionTable& table)
{
    // Registered as public because it also serves callers without a session and tests signedIn()
    // itself.
    table.addPublic(QStringLiteral("signupTenant"), signupTenant);
    // Wakes the server ahead of the first real call; nothing to do here.
    table.addPublic(QStringLiteral("warmup"), [](CallContext&) -> QVariant {
        return QVariantMap{{QStringLiteral("ok"), true}};
    });
    // These four handlers use the caller's uid without testing for a session, so they must not be
    // registered with addPublic().
    table.add(QStringLiteral("pingActivity"), pingActivity);
    table.add(QStringLiteral("unregisterFcmToken"), unregisterFcmToken);
    table.add(QStringLiteral("requestDataDeletion"), requestDataDeletion);
    table.add(QStringLiteral("confirmDataDeletion"), confirmDataDeletion);
}

} // namespace zerya::server
