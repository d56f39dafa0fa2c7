/*
 * Plays the WhatsApp Business account of a workspace: links and unlinks it, reports its state, and
 * stores its profile, logo and switches. The state lies in two documents, the workspace's whatsapp
 * map and a separate account document, which tplaState reads together for the status and info
 * answers. Profile, logo and switches are merged into the account document, so each change writes
 * only its own fields. The application identifier is the exception: it is shared by the workspaces
 * and kept outside them.
 */
#include "server/outbound/templates_store.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/paths/standard_paths.h"
#include "server/call_context.h"
#include "server/function_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

// The workspace's WhatsApp Business account, played by the sandbox: linked
// by its WABA ID, reporting a verified number and an approved account, with
// the business profile, logo, calling switch and analytics switch that the
// administrator sets. Values that only Meta could know are marked as the
// sandbox's.

namespace zerya::server {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

// One document for the whole server, not under tenants/, so a change to it concerns every
// workspace.
const QString kTplaSettingsPath = QStringLiteral("serverSettings/whatsapp");
const QString kTplaSandboxCountry = QStringLiteral("Bac à sable");
// Measured on the decoded bytes: exactly 5242880 pass, one more is refused.
constexpr qint64 kTplaMaxLogoBytes = 5 * 1024 * 1024;

// The workspace the application names beside the token's: it may only be the
// caller's own.
QString tplaTenant(CallContext& ctx)
{
    // The tenant comes from the call's context. A tenantId in the request can only confirm it, and
    // leaving it out is accepted.
    const QString tenant = ctx.tenant();
    const QString named = args::optionalText(ctx.data(), QStringLiteral("tenantId"));
    if (!named.isEmpty() && named != tenant)
        throw HttpsError::permissionDenied(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    return tenant;
}

// Several functions are registered without an access rule and rely on this call for their role
// check, so it has to stay their first step.
QString tplaAdminTenant(CallContext& ctx)
{
    const QString tenant = tplaTenant(ctx);
    ctx.requireAdmin();
    return tenant;
}

struct TplaState {
    QVariantMap whatsapp; // of the workspace document
    QVariantMap account;  // the server's own
    QString displayName;
};

// A missing document becomes an empty map, so the functions below read empty texts instead of
// failing when, for example, no account document has been written yet.
TplaState tplaState(ServerTransaction& tx, const QString& tenant)
{
    const QVariantMap workspace = tx.get(QStringLiteral("tenants/") + tenant).value_or(QVariantMap());
    TplaState s;
    s.whatsapp = map(workspace, QStringLiteral("whatsapp"));
    s.account = tx.get(whatsappAccountPath(tenant)).value_or(QVariantMap());
    s.displayName = text(workspace, QStringLiteral("displayName")).trimmed();
    // A name made of spaces counts as none after trimming. The tenant identifier then stands in,
    // so that tplaVerifiedName has something to show.
    if (s.displayName.isEmpty())
        s.displayName = tenant;
    return s;
}

// Falls back in steps: the verified name, then the workspace's display name, then the tenant
// identifier that tplaState put in its place.
QString tplaVerifiedName(const TplaState& s)
{
    const QString name = text(s.whatsapp, QStringLiteral("verifiedName")).trimmed();
    return name.isEmpty() ? s.displayName : name;
}

// NOT_SET means no choice has been stored yet; tplaSetCalling writes only ENABLED or DISABLED.
QString tplaCallingStatus(const TplaState& s)
{
    const QString status = text(s.account, QStringLiteral("calling"));
    return status.isEmpty() ? QStringLiteral("NOT_SET") : status;
}

// Shared by tplaStatus and tplaInfo. The identifier, the names and the number come from the stored
// state, while quality, approval, verification and limit are fixed values.
QVariantMap tplaNumber(const TplaState& s)
{
    return {{QStringLiteral("id"), text(s.whatsapp, QStringLiteral("phoneNumberId"))},
            {QStringLiteral("verified_name"), tplaVerifiedName(s)},
            {QStringLiteral("display_phone_number"), text(s.whatsapp, QStringLiteral("displayPhoneNumber"))},
            {QStringLiteral("quality_rating"), QStringLiteral("GREEN")},
            {QStringLiteral("name_status"), QStringLiteral("APPROVED")},
            {QStringLiteral("code_verification_status"), QStringLiteral("VERIFIED")},
            {QStringLiteral("messaging_limit_tier"), QStringLiteral("TIER_1K")},
            {QStringLiteral("is_official_business_account"), false}};
}

// An unlinked workspace is a normal state here and gets a short answer with both flags false,
// whereas tplaInfo refuses it with an error.
QVariant tplaStatus(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    ServerTransaction& tx = ctx.tx();
    if (!whatsappConnected(tx, tenant))
        return QVariantMap{{QStringLiteral("etat"), QVariantMap{{QStringLiteral("raccorde"), false},
                                                                {QStringLiteral("relie"), false}}}};
    const TplaState s = tplaState(tx, tenant);
    const QVariantMap etat{
        {QStringLiteral("raccorde"), true},
        {QStringLiteral("relie"), true},
        {QStringLiteral("sandbox"), true},
        {QStringLiteral("profil"), map(s.account, QStringLiteral("profile"))},
        {QStringLiteral("numero"), tplaNumber(s)},
        {QStringLiteral("compte"), QVariantMap{{QStringLiteral("id"), text(s.whatsapp, QStringLiteral("wabaId"))},
                                               {QStringLiteral("account_review_status"), QStringLiteral("APPROVED")},
                                               {QStringLiteral("country"), kTplaSandboxCountry}}},
        {QStringLiteral("evenements"), QVariantMap{}},
        // Nothing is billed here: the payment item reads as settled.
        {QStringLiteral("financement"), QStringLiteral("Bac à sable : aucune facturation")},
        {QStringLiteral("refuses"), QVariantList{}},
    };
    return QVariantMap{{QStringLiteral("etat"), etat}};
}

QVariant tplaInfo(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    ServerTransaction& tx = ctx.tx();
    requireWhatsappConnected(tx, tenant);
    const TplaState s = tplaState(tx, tenant);
    // Only ENABLED gives the DEFAULT icon visibility in the answer below; DISABLED and NOT_SET
    // both give DISABLE_ALL.
    const QString calling = tplaCallingStatus(s);
    // A copy made to be trimmed: this answer leaves out two fields that tplaStatus reports for the
    // same number.
    QVariantMap phone = tplaNumber(s);
    phone.remove(QStringLiteral("name_status"));
    phone.remove(QStringLiteral("code_verification_status"));
    const QString waba = text(s.whatsapp, QStringLiteral("wabaId"));
    return QVariantMap{
        {QStringLiteral("wabaId"), waba},
        {QStringLiteral("name"), tplaVerifiedName(s) + QStringLiteral(" (bac à sable)")},
        {QStringLiteral("account_review_status"), QStringLiteral("APPROVED")},
        {QStringLiteral("business_verification_status"), QStringLiteral("verified")},
        {QStringLiteral("message_template_namespace"), QStringLiteral("sandbox_") + waba},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("calling"),
         QVariantMap{{QStringLiteral("status"), calling},
                     {QStringLiteral("call_icon_visibility"),
                      calling == u"ENABLED" ? QStringLiteral("DEFAULT") : QStringLiteral("DISABLE_ALL")}}},
        {QStringLiteral("sandbox"), true},
    };
}

// Does not ask for a linked account, since this is the call that makes the link.
QVariant tplaSetWaba(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    const QString waba = args::requiredText(ctx.data(), QStringLiteral("wabaId"), QStringLiteral("Le WABA ID"));
    // The anchored pattern must match the whole text, 5 to 20 digits from 0 to 9: 12345 passes,
    // while 1234 and "12 345" do not.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{5,20}")));
    if (!digits.match(waba).hasMatch())
        throw HttpsError::invalidArgument(
            QStringLiteral("WABA ID invalide : il ne contient que des chiffres (ex. 1029384756…)."));
    linkSandboxWhatsapp(ctx.tx(), tenant, waba);
    return QVariantMap{{QStringLiteral("wabaId"), waba}};
}

// Absent and null count as empty, while a number or a list is refused. The length is taken after
// trimming, so 139 characters followed by a space still fit a limit of 139.
QString tplaProfileText(const QVariantMap& data, const char* key, int limit, const QString& label)
{
    const QVariant v = data.value(QString::fromLatin1(key));
    if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : un texte est attendu.").arg(label));
    const QString t = v.toString().trimmed();
    if (t.size() > limit)
        throw HttpsError::invalidArgument(
            QStringLiteral("%1 : trop long, %2 caractères pour %3 au maximum.").arg(label).arg(t.size()).arg(limit));
    return t;
}

// Saves the texts and websites as one set: a text left out of the request is stored empty, not
// kept. The checks all come before the single merge, so a refused profile changes nothing.
QVariant tplaSetProfile(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    requireWhatsappConnected(ctx.tx(), tenant);
    const QVariantMap& data = ctx.data();
    // The platform's limits for a business profile.
    const QString about = tplaProfileText(data, "about", 139, QStringLiteral("Slogan"));
    const QString description = tplaProfileText(data, "description", 512, QStringLiteral("Description"));
    const QString address = tplaProfileText(data, "address", 256, QStringLiteral("Adresse"));
    const QString email = tplaProfileText(data, "email", 128, QStringLiteral("E-mail"));
    const QString vertical = tplaProfileText(data, "vertical", 32, QStringLiteral("Catégorie d'activité"));
    // Tests the shape only: one @, no spaces, and a dot inside the domain with something on both
    // sides. An empty e-mail is accepted and clears the field.
    static const QRegularExpression mail(QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    if (!email.isEmpty() && !mail.match(email).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("E-mail invalide : « %1 ».").arg(email));
    // Tests the form of the code, capitals and underscores, without comparing it with a list of
    // known categories. Empty is accepted.
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z_]+")));
    if (!vertical.isEmpty() && !code.match(vertical).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Catégorie d'activité inconnue : « %1 ».").arg(vertical));
    const QStringList websites = args::textList(data, QStringLiteral("websites"), QStringLiteral("Sites web"), 2);
    for (const QString& site : websites) {
        if (site.size() > 256)
            throw HttpsError::invalidArgument(QStringLiteral("Site web trop long : 256 caractères au maximum."));
        // The comparison is case-sensitive, so a scheme written in capitals is refused.
        if (!site.startsWith(QLatin1String("http://")) && !site.startsWith(QLatin1String("https://")))
            throw HttpsError::invalidArgument(
                QStringLiteral("Site web : l'adresse doit commencer par https:// (ex. https://www.exemple.com)."));
    }
    // Leaves out profile_picture_url, which tplaSetLogo writes into this same profile map.
    const QVariantMap profile{{QStringLiteral("about"), about},
                              {QStringLiteral("description"), description},
                              {QStringLiteral("address"), address},
                              {QStringLiteral("email"), email},
                              {QStringLiteral("vertical"), vertical},
                              {QStringLiteral("websites"), QVariant(websites).toList()}};
    ctx.tx().merge(whatsappAccountPath(tenant), {{QStringLiteral("profile"), profile},
                                                  {QStringLiteral("profileUpdatedAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("success"), true}};
}

// The order matters: the image is checked, written to disk under its new name, and only then is
// the former file removed and the new path recorded. A refusal or a failed write therefore leaves
// the former logo in place.
QVariant tplaSetLogo(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    ServerTransaction& tx = ctx.tx();
    requireWhatsappConnected(tx, tenant);
    const QString mime = args::requiredText(ctx.data(), QStringLiteral("mimeType"), QStringLiteral("Le type de l'image"));
    if (mime != u"image/png" && mime != u"image/jpeg")
        throw HttpsError::invalidArgument(QStringLiteral("Le logo doit être une image PNG ou JPEG."));
    const QString encoded = args::requiredText(ctx.data(), QStringLiteral("base64"), QStringLiteral("L'image"));
    // Strict decoding: a stray character makes it fail instead of being skipped. toLatin1 replaces
    // characters it cannot hold, usually with a question mark, which is not in the base64
    // alphabet, so those fail too.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("L'image est illisible."));
    const QByteArray& bytes = decoded.decoded;
    if (bytes.size() > kTplaMaxLogoBytes)
        throw HttpsError::invalidArgument(QStringLiteral("Ce logo dépasse 5 Mo — Meta le refusera."));
    // The first bytes tell what the file really is, and the declared type must agree: JPEG bytes
    // announced as image/png are refused.
    const bool png = bytes.startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    if ((mime == u"image/png" && !png) || (mime == u"image/jpeg" && !jpeg))
        throw HttpsError::invalidArgument(QStringLiteral("Le fichier n'est pas l'image %1 annoncée.")
                                              .arg(mime == u"image/png" ? QStringLiteral("PNG") : QStringLiteral("JPEG")));

    // Stored with the workspace's objects, under a new name each time so that
    // no screen shows a cached older picture.
    const QString folder = QStringLiteral("tenants/") + tenant + QStringLiteral("/whatsapp-profile/");
    // After the checks above, what is not PNG is JPEG, so one flag is enough to choose the
    // extension.
    const QString objectPath = folder + QStringLiteral("logo-%1.%2").arg(zerya::now().toMSecsSinceEpoch())
                                            .arg(png ? QStringLiteral("png") : QStringLiteral("jpg"));
    // Tested before a QDir is built, because QDir takes an empty path as the current directory.
    if (tx.store().storageFolder().isEmpty())
        throw HttpsError::unavailable(QStringLiteral("Le logo n'a pas pu être enregistré. Réessayez."));
    const QDir root(QDir::cleanPath(QDir(tx.store().storageFolder()).absolutePath()));
    const QString file = root.filePath(objectPath);
    if (!paths::makePrivateFolder(QFileInfo(file).path()))
        throw HttpsError::unavailable(QStringLiteral("Le logo n'a pas pu être enregistré. Réessayez."));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves no partial picture under the final name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw HttpsError::unavailable(QStringLiteral("Le logo n'a pas pu être enregistré. Réessayez."));
    // Comes after the commit, since only then does the file exist under this name.
    paths::makePrivateFile(file);

    const QVariantMap account = tx.get(whatsappAccountPath(tenant)).value_or(QVariantMap());
    const QString previous = text(account, QStringLiteral("logoPath"));
    // The former file is removed only when its path lies in this workspace's logo folder. The last
    // test covers two logos saved in the same millisecond: they share one name, and removing the
    // previous one would delete the new picture.
    if (previous.startsWith(folder) && !previous.contains(QLatin1String("..")) && previous != objectPath)
        QFile::remove(root.filePath(previous));
    // A file address on the server's own disk, fully encoded so that spaces and accents in the
    // folder names are kept.
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    tx.merge(whatsappAccountPath(tenant), {{QStringLiteral("logoPath"), objectPath},
                                            {QStringLiteral("profile"), QVariantMap{{QStringLiteral("profile_picture_url"), url}}}});
    return QVariantMap{{QStringLiteral("success"), true}, {QStringLiteral("url"), url}};
}

// Deletes three fields of the workspace's whatsapp map. The dotted keys reach them one by one;
// writing a new map instead would lose the verified name with them.
QVariant tplaUnlink(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    ServerTransaction& tx = ctx.tx();
    if (!whatsappConnected(tx, tenant))
        throw HttpsError::failedPrecondition(QStringLiteral("Aucun compte WhatsApp n'est raccordé à cette entreprise."));
    // Must equal the tenant identifier exactly, capitals included; a missing confirmation is
    // refused like a wrong one.
    const QString confirmation = args::optionalText(ctx.data(), QStringLiteral("confirmation"));
    if (confirmation != tenant)
        throw HttpsError::invalidArgument(
            QStringLiteral("Confirmation incorrecte : tapez exactement « %1 » pour délier le compte.").arg(tenant));
    // The verified name stays: the top bars may still show it.
    tx.update(QStringLiteral("tenants/") + tenant, {{QStringLiteral("whatsapp.wabaId"), FieldValue::deleteField()},
                                                    {QStringLiteral("whatsapp.phoneNumberId"), FieldValue::deleteField()},
                                                    {QStringLiteral("whatsapp.displayPhoneNumber"), FieldValue::deleteField()}});
    // The account document is marked, not deleted, so the profile, the logo path and the switches
    // remain stored.
    tx.merge(whatsappAccountPath(tenant), {{QStringLiteral("linked"), false},
                                            {QStringLiteral("unlinkedAt"), FieldValue::serverTimestamp()},
                                            {QStringLiteral("unlinkedBy"), ctx.caller().uid}});
    // The null erreurMeta stands for no error, as the unlinking is done wholly in this store.
    return QVariantMap{{QStringLiteral("desabonne"), true}, {QStringLiteral("erreurMeta"), QVariant()}};
}

QVariant tplaSetCalling(CallContext& ctx)
{
    const QString tenant = tplaAdminTenant(ctx);
    requireWhatsappConnected(ctx.tx(), tenant);
    // Only a real boolean is taken. Converting instead would read a missing value as false and
    // switch the calls off without being asked.
    const QVariant enabled = ctx.data().value(QStringLiteral("enabled"));
    if (enabled.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Précisez s'il faut activer ou désactiver les appels."));
    const QString status = enabled.toBool() ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED");
    ctx.tx().merge(whatsappAccountPath(tenant), {{QStringLiteral("calling"), status}});
    return QVariantMap{{QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), status}}}};
}

// Gives an empty text, not an error, when no identifier has been saved yet.
QVariant tplaGetAppId(CallContext& ctx)
{
    const QVariantMap settings = ctx.tx().get(kTplaSettingsPath).value_or(QVariantMap());
    return QVariantMap{{QStringLiteral("appId"), text(settings, QStringLiteral("metaAppId"))}};
}

// Being an administrator of a workspace is not enough, because the value is shared. The check is
// made here, as the registration below states no rule for this function.
QVariant tplaSetAppId(CallContext& ctx)
{
    // The platform's own application at Meta, shared by every workspace.
    ctx.tenant();
    if (!ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé au super administrateur."));
    const QString appId = args::requiredText(ctx.data(), QStringLiteral("appId"), QStringLiteral("L'App ID"));
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{5,20}")));
    if (!digits.match(appId).hasMatch())
        throw HttpsError::invalidArgument(
            QStringLiteral("App ID invalide : il ne contient que des chiffres (ex. 1234567890123456)."));
    // Merged, so that other settings in the shared document stay, and signed with the date and the
    // caller.
    ctx.tx().merge(kTplaSettingsPath, {{QStringLiteral("metaAppId"), appId},
                                     {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
                                     {QStringLiteral("updatedBy"), ctx.caller().uid}});
    return QVariantMap{{QStringLiteral("appId"), appId}};
}

// The same zeros for a linked or an unlinked workspace, which is why the context is not used.
QVariant tplaBilling(CallContext&)
{
    // The sandbox bills nothing.
    return QVariantMap{
        {QStringLiteral("currency"), QStringLiteral("USD")},
        {QStringLiteral("totals"), QVariantMap{{QStringLiteral("cost"), 0.0},
                                               {QStringLiteral("conversations"), 0},
                                               {QStringLiteral("avgPerConversation"), 0.0}}},
        {QStringLiteral("byCategory"), QVariantList{}},
        {QStringLiteral("sandbox"), true},
    };
}

// Takes the tenant from the context without looking at a tenantId in the request, and leaves the
// administrator check to the registration. Calling it again only renews the date.
QVariant tplaEnableInsights(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    requireWhatsappConnected(ctx.tx(), tenant);
    ctx.tx().merge(whatsappAccountPath(tenant), {{QStringLiteral("insightsEnabled"), true},
                                                  {QStringLiteral("insightsEnabledAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("enabled"), true}};
}

} // namespace

// A function registered here without an access rule checks the role in its own code: setMetaAppId
// asks for a super administrator, the others go through tplaAdminTenant. A new administrator
// function needs one of the two.
void addWhatsappAccountFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("whatsappStatus"), tplaStatus);
    table.add(QStringLiteral("wabaInfo"), tplaInfo);
    table.add(QStringLiteral("setTenantWaba"), tplaSetWaba);
    table.add(QStringLiteral("whatsappSetProfile"), tplaSetProfile);
    table.add(QStringLiteral("whatsappSetLogo"), tplaSetLogo);
    table.add(QStringLiteral("whatsappUnlink"), tplaUnlink);
    table.add(QStringLiteral("setCalling"), tplaSetCalling);
    table.add(QStringLiteral("getMetaAppId"), tplaGetAppId, Access::admin());
    table.add(QStringLiteral("setMetaAppId"), tplaSetAppId);
    table.add(QStringLiteral("billingSummary"), tplaBilling, Access::admin());
    table.add(QStringLiteral("enableTemplateInsights"), tplaEnableInsights, Access::admin());
}

} // namespace zerya::server
