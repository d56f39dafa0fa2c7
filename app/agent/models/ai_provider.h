#pragma once

// The platform's registry of outside AI providers: one list for every
// workspace, kept by the cloud. The application learns whether a key is
// stored, never the key.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

// One declared provider, as the list call gives it.
struct AiProvider {
    QString id;
    QString name;
    QString family = QStringLiteral("anthropic");
    QString usage = QStringLiteral("texte");
    QString baseUrl;
    QStringList models;
    QString model;
    bool active = false;
    bool hasKey = false;

    static AiProvider fromMap(const QVariantMap& map);

    // A model is chosen, and a key is stored or the Anthropic protocol can
    // fall back on the platform's historic configuration.
    bool pretAActiver() const;
};

// What the declaration form sends. The key goes once, to the platform's
// vault: an empty one keeps the stored key, so it is left out.
struct AiProviderDraft {
    QString id; // empty: a new provider
    QString name;
    QString family;
    QString usage;
    QString baseUrl;
    QStringList models;
    QString model;
    QString apiKey;

    QVariantMap toMap() const;
};

// The answer of one real call made to the provider.
struct AiProviderTrial {
    int ms = 0;
    bool ok = false;
    QString texte; // the answer when ok, else the error

    static AiProviderTrial fromMap(const QVariantMap& map);
};

// The usages, in the order the screens show them.
const QStringList& aiUsages();

// The protocol families of a usage, the first being its default.
QStringList aiFamiliesOf(const QString& usage);
QString aiDefaultFamily(const QString& usage);
// "Compatible OpenAI", …; an unknown key as it is.
QString aiFamilyLabel(const QString& family);

// The words of a usage on the screen, the form and the catalogue.
struct AiUsageTexts {
    QString title;  // the section's title, shown in capitals
    QString line;   // under the title
    QString choice; // in the form's "Emploi"
    QString tab;    // the catalogue's tab
    QString icon;   // Material Icons name
};
AiUsageTexts aiUsageTexts(const QString& usage);

} // namespace zerya::models
