/*
 * Converts providers and trial results from the cloud's maps, builds the map a declaration sends
 * back, and holds the fixed table that ties usages to protocol families. The two small readers at
 * the top set the tone: texts are read loosely, flags only from a true boolean. The family
 * functions all search the one table, so its order decides the defaults. A new usage needs an
 * entry in aiUsages, at least one family in the table and its own branch in aiUsageTexts.
 */
#include "agent/models/ai_provider.h"

#include <QVariantList>

namespace zerya::models {

namespace {

// Plain character pointers keep the table constexpr; the functions below make QStrings from it
// when asked.
struct AiProviderFamily {
    const char* usage;
    const char* key;
    const char* label;
};

// Grouped by usage; the first of a usage is its default.
constexpr AiProviderFamily kAiProviderFamilies[] = {
    {"texte", "openai", "Compatible OpenAI"},
    {"texte", "anthropic", "Anthropic (Claude)"},
    {"image", "openai-image", "Images, protocole OpenAI"},
    {"video", "veo", "Google Veo"},
    {"video", "sora", "OpenAI Sora"},
    {"video", "kling", "Kling AI"},
    {"video", "runway", "Runway"},
    {"video", "luma", "Luma"},
    {"video", "minimax", "MiniMax (Hailuo)"},
};

// The stored value's text (a number becomes its digits); `fallback` when absent.
QString aiProviderText(const QVariantMap& map, const QString& key, const QString& fallback = {})
{
    const QVariant v = map.value(key);
    // The fallback covers a missing key or a null, not a stored empty text, which stays empty.
    if (!v.isValid() || v.isNull())
        return fallback;
    return v.toString();
}

bool aiProviderExactlyTrue(const QVariantMap& map, const QString& key)
{
    // The text "true" or the number 1 does not count, so a provider is not shown as active or
    // holding a key by conversion.
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

} // namespace

AiProvider AiProvider::fromMap(const QVariantMap& map)
{
    AiProvider p;
    p.id = aiProviderText(map, QStringLiteral("id"));
    p.name = aiProviderText(map, QStringLiteral("name"));
    p.family = aiProviderText(map, QStringLiteral("family"), QStringLiteral("anthropic"));
    p.usage = aiProviderText(map, QStringLiteral("usage"), QStringLiteral("texte"));
    p.baseUrl = aiProviderText(map, QStringLiteral("baseUrl"));
    const QVariant models = map.value(QStringLiteral("models"));
    // A list can arrive under either Qt type. Anything else, a lone text included, leaves models
    // empty, since toList() could otherwise convert it.
    if (models.typeId() == QMetaType::QVariantList || models.typeId() == QMetaType::QStringList)
        for (const QVariant& m : models.toList())
            p.models << m.toString();
    p.model = aiProviderText(map, QStringLiteral("model"));
    p.active = aiProviderExactlyTrue(map, QStringLiteral("active"));
    p.hasKey = aiProviderExactlyTrue(map, QStringLiteral("hasKey"));
    return p;
}

bool AiProvider::pretAActiver() const
{
    // Tested first, so a stored key alone is not enough: without a chosen model the answer is
    // false.
    if (model.isEmpty())
        return false;
    return hasKey || family == u"anthropic";
}

QVariantMap AiProviderDraft::toMap() const
{
    QVariantMap m;
    // Only id and apiKey are left out when empty; the other keys are sent even when empty.
    if (!id.isEmpty())
        m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("family"), family);
    m.insert(QStringLiteral("usage"), usage);
    m.insert(QStringLiteral("baseUrl"), baseUrl);
    m.insert(QStringLiteral("models"), QVariant(models));
    m.insert(QStringLiteral("model"), model);
    if (!apiKey.isEmpty())
        m.insert(QStringLiteral("apiKey"), apiKey);
    return m;
}

AiProviderTrial AiProviderTrial::fromMap(const QVariantMap& map)
{
    AiProviderTrial t;
    const QVariant ms = map.value(QStringLiteral("ms"));
    bool number = false;
    const double value = ms.toDouble(&number);
    if (number && ms.typeId() != QMetaType::QString)
        t.ms = static_cast<int>(value);
    t.ok = aiProviderExactlyTrue(map, QStringLiteral("ok"));
    // Relies on ok being set just above. A map without `ok` is a failure, and without `erreur` it
    // reads "échec".
    t.texte = t.ok ? aiProviderText(map, QStringLiteral("reponse"))
                   : aiProviderText(map, QStringLiteral("erreur"), QStringLiteral("échec"));
    return t;
}

const QStringList& aiUsages()
{
    static const QStringList usages{QStringLiteral("texte"), QStringLiteral("image"), QStringLiteral("video")};
    return usages;
}

QStringList aiFamiliesOf(const QString& usage)
{
    QStringList keys;
    for (const AiProviderFamily& f : kAiProviderFamilies)
        if (usage == QLatin1String(f.usage))
            keys << QString::fromLatin1(f.key);
    return keys;
}

QString aiDefaultFamily(const QString& usage)
{
    // "image" gives "openai-image", the first row of that usage; an unknown usage has an empty
    // list and gives "openai".
    return aiFamiliesOf(usage).value(0, QStringLiteral("openai"));
}

QString aiFamilyLabel(const QString& family)
{
    for (const AiProviderFamily& f : kAiProviderFamilies)
        if (family == QLatin1String(f.key))
            return QString::fromUtf8(f.label);
    // Keeps a family added by the cloud visible even before the table knows it.
    return family;
}

AiUsageTexts aiUsageTexts(const QString& usage)
{
    // The five texts are positional: title, line, choice, tab, icon. Swapping two would still
    // compile.
    if (usage == u"image")
        return {QStringLiteral("IA Image"),
                QStringLiteral("Les visuels de campagne, composés à partir de la photo de l'article et des couleurs "
                               "de l'entreprise."),
                QStringLiteral("IA Image — visuels de campagne"), QStringLiteral("Image"), QStringLiteral("image")};
    if (usage == u"video")
        return {QStringLiteral("IA Vidéo"),
                QStringLiteral("Les clips publicitaires courts. Déclarable dès maintenant ; le moteur qui les appelle "
                               "reste à écrire."),
                QStringLiteral("IA Vidéo — clips publicitaires"), QStringLiteral("Vidéo"), QStringLiteral("movie")};
    // Serves "texte" and any usage not matched above.
    return {QStringLiteral("Écrire"), QStringLiteral("L'agent qui répond aux clients, et les annonces publicitaires."),
            QStringLiteral("IA de conversation — agent et annonces"), QStringLiteral("Conversation"),
            QStringLiteral("chat")};
}

} // namespace zerya::models
