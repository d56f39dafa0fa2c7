#pragma once

// The catalogue of known AI providers, in the order the screens show it.
// A preset pre-fills a declaration and gives it its identifier, so that
// declaring it twice updates the same provider.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct AiProviderPreset {
    QString id;
    QString name;
    QString family;
    QString usage;
    QString baseUrl;    // may be empty (the Anthropic client knows its own)
    QStringList models; // the first is proposed as the model to use
    QString consoleUrl; // where the provider's keys are made
    QStringList steps;  // the guide to obtain a key, in order
    QString advice;     // may be empty; paragraphs split by a blank line
    QString payment;
};

const QList<AiProviderPreset>& aiProviderPresets();

// The first preset of that exact identifier; null when none.
const AiProviderPreset* presetPour(const QString& id);

} // namespace zerya::models
