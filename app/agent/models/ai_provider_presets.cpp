/*
 * Holds the built-in catalogue of provider guides: for each service, the values that describe it
 * (family, usage, base address, models) and French text on getting a key, what the service suits
 * and how it is paid. aiPresetsTable writes the rows with their own steps, then adds the closing
 * steps common to all from aiPresetsLastSteps. aiProviderPresets builds that table on first use
 * and keeps it as one constant list; presetPour searches the same list by id and returns a pointer
 * into it. Nothing is read from the workspace or the network, so changing a model name or a piece
 * of advice takes a new build.
 */
#include "agent/models/ai_provider_presets.h"

namespace zerya::models {

namespace {

// Every guide ends the same way, once the key is made.
QStringList aiPresetsLastSteps()
{
    // Three steps, separated by the commas; neighbouring literals without a comma are joined by
    // the compiler, so a lost comma would silently merge two steps into one. Their order carries
    // meaning: the key is copied while its window is still open, the trial comes before
    // activation, and activation comes last because it switches every workspace at once. The
    // quoted words are what the user must look for on the screen, so they have to change with the
    // form's labels. The accents and « » rely on QString reading plain literals as UTF-8.
    return {
        "Copiez la clé IMMÉDIATEMENT : la plupart des fournisseurs ne la réaffichent jamais après la fermeture de la "
        "fenêtre.",
        "Revenez dans Zerya, collez-la dans « Clé d'API », choisissez le modèle, puis touchez « Essayer » — cet essai "
        "appelle vraiment le service et vous dit s'il répond.",
        "Si l'essai réussit, touchez « Activer » : tout le parc bascule sur ce fournisseur au message suivant.",
    };
}

// Rows are filled by position and nearly every field is text, so two swapped values compile and
// only show on the screen. The id must be unique, since presetPour stops at the first match.
// Family and usage must be a pair from the table in ai_provider.cpp: an unknown family would show
// its raw key as a label. One service gets one row per usage, hence "openai" for texte and
// "openai-images" for image. Apart from "anthropic", the texte rows share the family "openai" and
// differ by address and models.
QList<AiProviderPreset> aiPresetsTable()
{
    // id, name, family, usage, baseUrl, models, consoleUrl, steps (before the common ones), advice, payment.
    QList<AiProviderPreset> table{
        {"anthropic", "Anthropic (Claude)", "anthropic", "texte", "",
         {"claude-haiku-4-5", "claude-sonnet-5", "claude-opus-5"},
         "https://console.anthropic.com/settings/keys",
         {"Ouvrez console.anthropic.com et connectez-vous.", "Menu de gauche → « API Keys ».",
          "Bouton « Create Key », donnez-lui un nom (par exemple « Zerya »).",
          "Vérifiez d'abord dans « Plans & Billing » qu'un crédit est chargé : sans crédit, la clé est valide mais "
          "chaque appel échoue."},
         "Le fournisseur actuel de Zerya. Seul à proposer un cache de prompt que l'on pilote explicitement — décisif "
         "ici, car la base de connaissance repart à chaque message.",
         "Carte bancaire internationale. Crédits prépayés."},
        {"openai", "OpenAI (ChatGPT)", "openai", "texte", "https://api.openai.com/v1",
         {"gpt-4o-mini", "gpt-4o", "gpt-4.1-mini", "gpt-4.1"},
         "https://platform.openai.com/api-keys",
         {"Ouvrez platform.openai.com (la plateforme des développeurs, pas chatgpt.com) et connectez-vous.",
          "Allez dans « Settings » → « Billing » et chargez un crédit : sans lui, la clé répondra « insufficient_quota "
          "».",
          "Menu de gauche → « API keys » → « Create new secret key ».",
          "Nommez-la « Zerya » et laissez les permissions par défaut."},
         "Très bon en français, outils fiables. Attention : le compte ChatGPT Plus n'ouvre AUCUN accès à l'API — ce "
         "sont deux facturations séparées, c'est l'erreur la plus fréquente.",
         "Carte bancaire. Crédits prépayés, à recharger."},
        {"deepseek", "DeepSeek", "openai", "texte", "https://api.deepseek.com",
         {"deepseek-v4-flash", "deepseek-v4-pro", "deepseek-chat", "deepseek-reasoner"},
         "https://platform.deepseek.com/api_keys",
         {"Ouvrez platform.deepseek.com et créez un compte.",
          "« Top up » : chargez un crédit (quelques dollars suffisent pour essayer longtemps).",
          "Menu de gauche → « API keys » → « Create new API key »."},
         "Nettement moins cher que les autres à qualité comparable en français. Plus faible sur les langues locales "
         "(lingala, swahili, tshiluba) — à vérifier avec vos propres messages avant de basculer.\n\n"
         "Prenez « flash » : « pro » coûte trois fois plus cher pour un gain que la conversation commerciale ne voit "
         "pas.\n\n"
         "Attention aux HEURES PLEINES : les tarifs DOUBLENT de 01h à 04h et de 06h à 10h UTC du lundi au vendredi — "
         "soit 03h-06h et 08h-12h à Lubumbashi, c'est-à-dire une partie de la matinée de travail.",
         "Carte bancaire. Crédits prépayés."},
        {"xai", "xAI (Grok)", "openai", "texte", "https://api.x.ai/v1", {"grok-4", "grok-3-mini"},
         "https://console.x.ai",
         {"Ouvrez console.x.ai et connectez-vous avec un compte X.",
          "Créez une « Team » si l'on vous le demande, puis chargez un crédit dans « Billing ».",
          "Onglet « API Keys » → « Create API Key »."},
         "", "Carte bancaire."},
        {"gemini", "Google Gemini", "openai", "texte", "https://generativelanguage.googleapis.com/v1beta/openai",
         {"gemini-2.5-flash", "gemini-2.5-pro"},
         "https://aistudio.google.com/apikey",
         {"Ouvrez aistudio.google.com/apikey avec un compte Google.",
          "« Create API key » → choisissez un projet Google Cloud (ou laissez-le en créer un).",
          "La clé s'affiche : copiez-la."},
         "Google expose une porte compatible OpenAI, c'est celle que Zerya utilise. Un palier gratuit existe, avec des "
         "limites de débit.",
         "Gratuit jusqu'à un certain volume, puis carte bancaire."},
        {"mistral", "Mistral AI", "openai", "texte", "https://api.mistral.ai/v1",
         {"mistral-large-latest", "mistral-small-latest"},
         "https://console.mistral.ai/api-keys",
         {"Ouvrez console.mistral.ai et connectez-vous.",
          "Renseignez la facturation dans « Billing » (une carte est exigée même pour le palier d'essai).",
          "« API Keys » → « Create new key »."},
         "Européen, excellent en français. Hébergement en Europe — utile si la localisation des données compte pour "
         "un client.",
         "Carte bancaire."},
        {"groq", "Groq", "openai", "texte", "https://api.groq.com/openai/v1",
         {"llama-3.3-70b-versatile", "openai/gpt-oss-120b"},
         "https://console.groq.com/keys",
         {"Ouvrez console.groq.com et créez un compte.", "Menu « API Keys » → « Create API Key »."},
         "Le plus RAPIDE, de loin — réponses quasi instantanées. Il sert des modèles ouverts, pas les siens.",
         "Palier gratuit généreux, puis carte bancaire."},
        {"openrouter", "OpenRouter", "openai", "texte", "https://openrouter.ai/api/v1",
         {"anthropic/claude-haiku-4.5", "openai/gpt-4o-mini", "deepseek/deepseek-chat"},
         "https://openrouter.ai/keys",
         {"Ouvrez openrouter.ai et créez un compte.", "« Credits » → chargez un montant.", "« Keys » → « Create Key ».",
          "Les modèles s'écrivent « fournisseur/modele », par exemple « deepseek/deepseek-chat » : la liste complète "
          "est sur openrouter.ai/models."},
         "UNE seule clé pour des centaines de modèles de tous les fournisseurs : le plus simple pour comparer sans "
         "ouvrir dix comptes. Il prend une petite commission au passage.",
         "Carte bancaire, et aussi crypto — utile là où la carte internationale pose problème."},
        {"together", "Together AI", "openai", "texte", "https://api.together.xyz/v1",
         {"meta-llama/Llama-3.3-70B-Instruct-Turbo", "Qwen/Qwen2.5-72B-Instruct-Turbo"},
         "https://api.together.ai/settings/api-keys",
         {"Ouvrez together.ai et créez un compte.", "« Settings » → « API Keys » → copiez la clé affichée."},
         "", "Carte bancaire. Crédit offert à l'inscription."},
        {"fireworks", "Fireworks AI", "openai", "texte", "https://api.fireworks.ai/inference/v1",
         {"accounts/fireworks/models/llama-v3p3-70b-instruct"},
         "https://fireworks.ai/account/api-keys",
         {"Ouvrez fireworks.ai et créez un compte.", "« Account » → « API Keys » → « Create API Key »."},
         "", "Carte bancaire."},
        {"perplexity", "Perplexity", "openai", "texte", "https://api.perplexity.ai", {"sonar", "sonar-pro"},
         "https://www.perplexity.ai/settings/api",
         {"Ouvrez perplexity.ai, puis « Settings » → « API ».", "Chargez un crédit, puis « Generate »."},
         "Ses modèles cherchent sur le web en répondant. Peu adapté à un agent de service client qui doit s'en tenir à "
         "VOTRE base de connaissance.",
         "Carte bancaire."},
        {"qwen", "Alibaba Qwen (DashScope)", "openai", "texte",
         "https://dashscope-intl.aliyuncs.com/compatible-mode/v1", {"qwen-plus", "qwen-turbo", "qwen-max"},
         "https://bailian.console.alibabacloud.com/?apiKey=1",
         {"Créez un compte Alibaba Cloud international.", "Ouvrez la console DashScope et activez le service.",
          "« API-KEY » → « Create new API key »."},
         "Bon rapport qualité-prix. Prenez bien la console INTERNATIONALE : la console chinoise a une autre adresse "
         "d'API.",
         "Carte bancaire (compte Alibaba Cloud international)."},
        {"moonshot", "Moonshot (Kimi)", "openai", "texte", "https://api.moonshot.ai/v1",
         {"kimi-k2-0905-preview", "moonshot-v1-8k"},
         "https://platform.moonshot.ai/console/api-keys",
         {"Ouvrez platform.moonshot.ai et créez un compte.", "Chargez un crédit, puis « API Keys » → « Create »."},
         "", "Carte bancaire."},
        {"zhipu", "Zhipu AI (GLM)", "openai", "texte", "https://open.bigmodel.cn/api/paas/v4",
         {"glm-4-plus", "glm-4-flash"},
         "https://open.bigmodel.cn/usercenter/apikeys",
         {"Ouvrez open.bigmodel.cn et créez un compte.", "Console → « API Keys » → copiez la clé."},
         "", "Carte bancaire."},
        {"deepinfra", "DeepInfra", "openai", "texte", "https://api.deepinfra.com/v1/openai",
         {"meta-llama/Llama-3.3-70B-Instruct", "deepseek-ai/DeepSeek-V3"},
         "https://deepinfra.com/dash/api_keys",
         {"Ouvrez deepinfra.com et connectez-vous (un compte GitHub est accepté).",
          "« Dashboard » → « API Keys » → « New token »."},
         "Parmi les moins chers pour les modèles ouverts.", "Carte bancaire."},
        {"cerebras", "Cerebras", "openai", "texte", "https://api.cerebras.ai/v1",
         {"llama-3.3-70b", "qwen-3-235b-a22b-instruct"},
         "https://cloud.cerebras.ai",
         {"Ouvrez cloud.cerebras.ai et créez un compte.", "« API Keys » → « Generate key »."},
         "Très rapide, comme Groq. Palier gratuit à limite de débit basse.", "Palier gratuit, puis carte bancaire."},
        {"sambanova", "SambaNova", "openai", "texte", "https://api.sambanova.ai/v1", {"Meta-Llama-3.3-70B-Instruct"},
         "https://cloud.sambanova.ai/apis",
         {"Ouvrez cloud.sambanova.ai et créez un compte.", "« APIs » → générez une clé."},
         "", "Palier gratuit, puis carte bancaire."},
        {"nebius", "Nebius AI Studio", "openai", "texte", "https://api.studio.nebius.com/v1",
         {"meta-llama/Llama-3.3-70B-Instruct", "deepseek-ai/DeepSeek-V3"},
         "https://studio.nebius.com/settings/api-keys",
         {"Ouvrez studio.nebius.com et créez un compte.", "« API Keys » → « Create »."},
         "Européen, modèles ouverts, prix bas.", "Carte bancaire, crédit offert à l'inscription."},
        {"ollama", "Ollama (sur votre serveur)", "openai", "texte", "http://localhost:11434/v1",
         {"llama3.3", "qwen2.5", "mistral"},
         "https://ollama.com/download",
         {"Installez Ollama sur un serveur accessible depuis Internet (pas un poste de bureau).",
          "Lancez « ollama pull llama3.3 » puis « ollama serve ».",
          "Ouvrez le port et mettez l'adresse PUBLIQUE du serveur dans « Adresse de l'API », par exemple "
          "https://ia.votre-entreprise.com/v1.",
          "Ollama n'exige pas de clé : mettez n'importe quelle valeur, mais PROTÉGEZ l'accès par un proxy, sinon "
          "n'importe qui l'utilise à vos frais."},
         "Aucune donnée ne sort de l'entreprise, et aucun coût par message.\n\n"
         "Mais la plateforme tourne sur Google Cloud : elle ne peut pas joindre une adresse qui n'existe que sur un "
         "poste local. Il faut une machine allumée en permanence, avec une adresse publique. Et ces modèles sont "
         "faibles sur les langues locales.",
         "Gratuit. Le coût est le matériel et l'électricité."},
        {"lmstudio", "LM Studio (sur votre serveur)", "openai", "texte", "http://localhost:1234/v1", {"local-model"},
         "https://lmstudio.ai",
         {"Dans LM Studio, onglet « Developer » → démarrez le serveur local.",
          "Chargez un modèle et relevez son identifiant exact.",
          "Comme pour Ollama, la plateforme tourne sur Google Cloud : il lui faut une adresse PUBLIQUE, pas le nom de "
          "la machine locale."},
         "Pensé pour le poste de travail, pas pour tenir une charge. Utile pour ESSAYER un modèle sans payer ; pour la "
         "production, préférez Ollama ou vLLM sur un vrai serveur.",
         "Gratuit."},
        {"openai-images", "OpenAI — Images", "openai-image", "image", "https://api.openai.com/v1",
         {"gpt-image-1", "dall-e-3"},
         "https://platform.openai.com/api-keys",
         {"Ouvrez platform.openai.com et connectez-vous.",
          "Si vous avez déjà une clé pour le texte, elle suffit : reprenez-la.",
          "Sinon → « API keys » → « Create new secret key ».",
          "Vérifiez que votre organisation est vérifiée : « gpt-image-1 » l'exige, et le refus n'est pas explicite."},
         "PRENEZ « gpt-image-1 ». Lui seul sait composer autour de la photo de votre article ; « dall-e-3 » ne fait "
         "que générer à partir du texte, et tous vos visuels montreront un produit inventé.\n\n"
         "La même clé que pour le texte fonctionne : c'est le même compte, facturé à l'image et non au jeton.",
         "Carte bancaire. Crédits prépayés, comme pour le texte."},
        {"xai-images", "xAI — Images (Grok)", "openai-image", "image", "https://api.x.ai/v1", {"grok-2-image"},
         "https://console.x.ai",
         {"Ouvrez console.x.ai et créez une clé d'API.", "Chargez un crédit."},
         "Moins cher qu'OpenAI. Mais il GÉNÈRE seulement : il ne compose pas autour d'une photo. Vos visuels "
         "montreront un produit ressemblant, jamais le vôtre — Zerya vous le signalera à chaque fois.",
         "Carte bancaire."},
        {"veo", "Google Veo", "veo", "video", "https://generativelanguage.googleapis.com/v1beta",
         {"veo-3.1-generate-preview", "veo-3.0-generate-001", "veo-3.0-fast-generate-001"},
         "https://aistudio.google.com/apikey",
         {"Ouvrez aistudio.google.com et connectez-vous avec un compte Google.",
          "« Get API key » → « Create API key ». Choisissez un projet Google Cloud, ou laissez-en créer un.",
          "Activez la facturation sur ce projet : Veo n'est pas dans le palier gratuit, contrairement aux modèles de "
          "texte de Gemini.",
          "Relevez le nom exact du modèle dans la documentation — il change à chaque version, et une lettre de travers "
          "ne se voit qu'à l'appel."},
         "LE PLUS ABOUTI aujourd'hui, et le seul à produire le SON en même temps que l'image — voix, ambiance, "
         "bruitages. Pour une publicité, cela change tout : ailleurs, il faut monter la bande-son à part.\n\n"
         "Prenez « fast » : la version complète coûte environ trois fois plus pour une différence que personne ne voit "
         "sur un téléphone.\n\n"
         "Sait aussi partir d'une IMAGE — donc du visuel que vous venez de composer, ce qui garde votre article intact "
         "d'un format à l'autre.",
         "Carte bancaire, via Google Cloud. Facturé à la seconde produite."},
        {"sora", "OpenAI Sora", "sora", "video", "https://api.openai.com/v1", {"sora-2", "sora-2-pro"},
         "https://platform.openai.com/api-keys",
         {"Ouvrez platform.openai.com, puis « API keys ».",
          "Si vous avez déjà une clé pour le texte ou les images, reprenez-la.", "Sinon → « Create new secret key ».",
          "Vérifiez que votre organisation est vérifiée : Sora l'exige, et le refus n'est pas explicite."},
         "Très bon sur le mouvement et la cohérence d'une scène à l'autre. Produit aussi le son.\n\n"
         "AVANTAGE PRATIQUE : si vous avez déjà une clé OpenAI pour le texte ou les images, la MÊME fonctionne. Un "
         "compte de moins à ouvrir, une facture de moins à suivre.\n\n"
         "La modération est stricte : un visage réel, une marque connue ou une affirmation commerciale trop appuyée "
         "peuvent faire refuser le rendu — après facturation de la tentative.",
         "Carte bancaire. Crédits prépayés, comme le reste d'OpenAI."},
        {"kling", "Kling AI", "kling", "video", "https://api-singapore.klingai.com",
         {"kling-v2-master", "kling-v2-1", "kling-v1-6"},
         "https://app.klingai.com/global/dev",
         {"Ouvrez app.klingai.com et créez un compte.",
          "Allez dans l'espace développeur (« API » ou « Open Platform ») et demandez l'accès : il n'est pas ouvert "
          "d'office.",
          "Relevez l'ACCESS KEY et le SECRET KEY : les deux sont nécessaires.",
          "Choisissez la région la plus proche — Singapour depuis Kinshasa."},
         "Le meilleur rapport qualité-prix du lot, et particulièrement bon pour partir d'une PHOTO de produit et "
         "l'animer — exactement notre usage : on ne réinvente pas l'article, on le fait bouger.\n\n"
         "Pas de son : il faudra le monter à part.\n\n"
         "La clé n'est pas une chaîne unique mais un COUPLE identifiant + secret, avec un jeton à signer. C'est le "
         "fournisseur le plus long à brancher des six.",
         "Carte bancaire. Formules par lots de crédits."},
        {"runway", "Runway", "runway", "video", "https://api.dev.runwayml.com/v1", {"gen4_turbo", "gen3a_turbo"},
         "https://dev.runwayml.com",
         {"Ouvrez dev.runwayml.com, le portail DÉVELOPPEUR (pas runwayml.com).",
          "Créez une organisation, puis chargez un crédit.", "« API Keys » → « New API Key »."},
         "Le plus rapide : une dizaine de secondes de rendu là où les autres en prennent une à trois minutes. Utile "
         "quand on essaie dix idées de suite.\n\n"
         "Excellent en image-vers-vidéo, correct en texte-vers-vidéo. Pas de son.\n\n"
         "ATTENTION : l'abonnement du site (l'éditeur en ligne) n'ouvre AUCUN accès à l'API. Ce sont deux "
         "facturations distinctes — la même confusion que chez OpenAI avec ChatGPT Plus.",
         "Carte bancaire. Crédits prépayés sur le portail développeur."},
        {"luma", "Luma (Dream Machine)", "luma", "video", "https://api.lumalabs.ai/dream-machine/v1",
         {"ray-2", "ray-flash-2"},
         "https://lumalabs.ai/api/keys",
         {"Ouvrez lumalabs.ai/api et créez un compte.", "« API Keys » → créez une clé.",
          "Chargez un crédit si vous dépassez le palier gratuit."},
         "Bon marché et honnête sur les plans simples : un produit qui tourne, une caméra qui avance. Il décroche sur "
         "les scènes chargées.\n\n"
         "Sait prolonger un clip existant et boucler une vidéo — pratique pour une story qui repasse en continu. Pas "
         "de son.",
         "Carte bancaire. Palier gratuit limité pour essayer."},
        {"minimax", "MiniMax (Hailuo)", "minimax", "video", "https://api.minimax.io/v1",
         {"MiniMax-Hailuo-02", "T2V-01-Director"},
         "https://www.minimax.io/platform",
         {"Ouvrez minimax.io et créez un compte sur la plateforme INTERNATIONALE (le site chinois est facturé à "
          "part).",
          "Espace développeur → créez une clé d'API.", "Relevez aussi votre GroupID : plusieurs appels l'exigent.",
          "Chargez un crédit."},
         "LE MOINS CHER DES SIX, d'assez loin. La qualité tient largement pour une story de six secondes regardée sur "
         "un téléphone — c'est-à-dire notre cas.\n\n"
         "À essayer EN PREMIER si le budget compte : rien ne sert de payer dix fois plus tant que vous ne savez pas si "
         "vos clients regardent ces vidéos.\n\n"
         "Le modèle « Director » accepte des instructions de caméra en clair (« travelling avant », « plan fixe ») — "
         "utile pour une publicité.",
         "Carte bancaire. Crédits prépayés."},
    };
    // The common steps are added here rather than written in each row, so a row must not repeat
    // them. They come after the row's own steps, because they start from a key that has just been
    // created: "anthropic" has 4 steps of its own and ends with 7, "groq" has 2 and ends with 5.
    // The list is made once, before the loop, and appended to every row, those of local servers
    // included.
    const QStringList last = aiPresetsLastSteps();
    // The reference matters: with a copy, the steps would be added to a temporary and the table
    // would keep only the short guides. Streaming a whole list into steps appends its items one by
    // one, not as a single entry. As the table is a fresh local on each call, the closing steps
    // cannot pile up if the function runs again.
    for (AiProviderPreset& p : table)
        p.steps << last;
    // The rows leave in the order written: twenty for texte, two for image, six for video. Some
    // texts depend on other parts of the table and must be reread when it changes. The advice of
    // "kling" and "minimax" speaks of "des six", which holds only while there are six video rows.
    // Others name models of their own row, such as "flash" and "pro" for "deepseek" or
    // "gpt-image-1" for "openai-images". "deepseek" also gives its peak hours twice, in UTC and in
    // Lubumbashi time two hours ahead: 06h-10h becomes 08h-12h.
    return table;
}

} // namespace

// Callers receive a reference to the shared list, with no copy made. It is constant because
// presetPour gives out addresses of its elements: adding, removing or sorting rows after the first
// use could leave such a pointer on the wrong row or on freed memory. A screen that needs a
// filtered or sorted list should work on its own copy.
const QList<AiProviderPreset>& aiProviderPresets()
{
    // Built at the first call, not at program start, so a session that never opens the catalogue
    // does not pay for these texts. The language guarantees a single construction even if two
    // threads arrive together. Being const also keeps Qt's implicit sharing from detaching the
    // list when it is iterated.
    static const QList<AiProviderPreset> presets = aiPresetsTable();
    return presets;
}

// The result points into the shared list: the caller does not own it, must not delete it, and may
// keep it while the program runs. The argument is a preset's id, not a family. The two sometimes
// coincide, as with "veo", but "openai-images" finds a row while its family "openai-image" finds
// none.
const AiProviderPreset* presetPour(const QString& id)
{
    // A plain walk is enough for a few dozen rows. It has to go over the list itself by reference,
    // as the address of a loop copy would be dead on return. The comparison is exact and
    // case-sensitive: "groq" matches, "Groq" does not.
    for (const AiProviderPreset& p : aiProviderPresets())
        if (p.id == id)
            return &p;
    // An unknown id is an ordinary outcome, not an error, for example a provider declared by hand
    // without a guide. Callers must test for null before reading a field.
    return nullptr;
}

} // namespace zerya::models
