/*
 * Registers three functions around the evening digest and sets who may call them. The preview and
 * the send check their arguments and, when these pass, end in an unavailable error, because the
 * figures can't be reached from here; neither writes anything. The third validates a whole list of
 * extra phone numbers, then stores it on one conversation of the caller's tenant through the
 * call's transaction. The handlers stay in an unnamed namespace, so the table is the way in to
 * them.
 */
#include "server/functions.h"

#include "base/values.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/server_environment.h"

namespace zerya::server {

namespace {

constexpr int kDigestExtraMax = 10;
constexpr int kDigestIdsMax = 2000;

// The digest is composed from what each client recorded in Dosra: this
// computer reaches neither Dosra nor the cloud's snapshot of its figures.
const char kDigestDosraMissing[] =
    "Le résumé du soir se compose avec les chiffres de Dosra, qui n'est pas joignable depuis ce poste.";

// The dry run and the sends write to real clients: administrators of the
// platform operator's own workspace only.
void digestRequireOperatorAdmin(CallContext& ctx)
{
    // Two gates in turn: the caller must be an administrator, then either a super administrator or
    // working in the operator's workspace. An ordinary administrator of another workspace passes
    // the first and is refused by the second.
    ctx.requireAdmin();
    if (!ctx.caller().isSuperAdmin() && !ctx.inOperatorWorkspace())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé aux administrateurs de la plateforme."));
}

// Keeps the ASCII digits 0 to 9 and drops the rest, so spaces, dashes and a leading plus vanish:
// "+00 123-456-789" becomes "00123456789".
QString digestDigits(const QVariant& value)
{
    QString out;
    for (const QChar c : values::asText(value))
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

QVariant previewDosraDigest(CallContext& ctx)
{
    // An absent or null flag counts as not given. Text or a number is refused, because QVariant
    // would otherwise convert "true" or 1 to a boolean unnoticed.
    for (const char* key : {"envoyer", "tout", "frais"}) {
        const QVariant v = ctx.data().value(QLatin1String(key));
        if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::Bool)
            throw HttpsError::invalidArgument(QStringLiteral("« %1 » doit être vrai ou faux.").arg(QLatin1String(key)));
    }
    throw HttpsError::unavailable(QString::fromUtf8(kDigestDosraMissing));
}

QVariant sendDosraDigest(CallContext& ctx)
{
    const QStringList ids = args::textList(ctx.data(), QStringLiteral("ids"), QStringLiteral("La liste des clients"),
                                           kDigestIdsMax);
    if (ids.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez au moins un client."));
    // There is no default channel: the value must match one of the three words exactly, in lower
    // case.
    const QString canal = args::optionalText(ctx.data(), QStringLiteral("canal"));
    if (canal != u"whatsapp" && canal != u"email" && canal != u"les_deux")
        throw HttpsError::invalidArgument(QStringLiteral("Canal inconnu : whatsapp, email ou les_deux."));
    throw HttpsError::unavailable(QString::fromUtf8(kDigestDosraMissing));
}

// Replaces the client's whole list: at most ten numbers of 9 to 15 digits,
// each with an optional name.
QVariant setDigestExtraNumbers(CallContext& ctx)
{
    const QString conversationId =
        args::documentId(ctx.data(), QStringLiteral("conversationId"), QStringLiteral("La conversation"));
    // The raw value must already be a list. An omitted or null field is refused here instead of
    // passing for an empty list, since the write below replaces what is stored.
    const QVariant brut = ctx.data().value(QStringLiteral("numeros"));
    if (brut.typeId() != QMetaType::QVariantList)
        throw HttpsError::invalidArgument(QStringLiteral("La liste des numéros est obligatoire."));
    const QVariantList numeros =
        args::list(ctx.data(), QStringLiteral("numeros"), kDigestExtraMax, QStringLiteral("Les numéros"));
    // Filled completely before the single write, so one bad element rejects the call and leaves
    // the stored list as it was. Duplicates are kept.
    QVariantList lignes;
    for (const QVariant& element : numeros) {
        if (element.typeId() != QMetaType::QVariantMap)
            throw HttpsError::invalidArgument(QStringLiteral("Chaque numéro est attendu avec « phone » et « nom »."));
        const QVariantMap m = element.toMap();
        const QVariant phone = m.value(QStringLiteral("phone"));
        // A phone sent as a number instead of text gives an empty string here and so fails the
        // length test.
        const QString chiffres = phone.typeId() == QMetaType::QString ? digestDigits(phone) : QString();
        if (chiffres.size() < 9 || chiffres.size() > 15)
            throw HttpsError::invalidArgument(
                QStringLiteral("Numéro incomplet ou trop long : 9 à 15 chiffres, indicatif compris."));
        const QVariant nom = m.value(QStringLiteral("nom"));
        if (nom.isValid() && !nom.isNull() && nom.typeId() != QMetaType::QString)
            throw HttpsError::invalidArgument(QStringLiteral("Le nom d'un numéro doit être un texte."));
        lignes << QVariantMap{{QStringLiteral("phone"), chiffres}, {QStringLiteral("nom"), nom.toString().trimmed()}};
    }
    const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + conversationId);
    if (!ctx.tx().exists(path))
        throw HttpsError::notFound(QStringLiteral("Cette conversation n'existe plus."));
    ctx.tx().update(path, {{QStringLiteral("digestExtra"), lignes}});
    return QVariantMap{{QStringLiteral("count"), lignes.size()}};
}

} // namespace

void addDigestFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("previewDosraDigest"), previewDosraDigest, Access::by(digestRequireOperatorAdmin));
    table.add(QStringLiteral("sendDosraDigest"), sendDosraDigest, Access::by(digestRequireOperatorAdmin));
    table.add(QStringLiteral("setDigestExtraNumbers"), setDigestExtraNumbers, Access::right(QStringLiteral("canDigestNumbers")));
}

} // namespace zerya::server
