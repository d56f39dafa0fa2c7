/*
 * Converts a web page record between its stored map and WebPage, and checks an address typed for
 * it. Reading tolerates bad values field by field, while writing sends back only the four fields
 * the app owns.
 */
#include "agent/models/web_page.h"

#include "common/models/internal_address.h"
#include "common/models/record_reading.h"

#include <QUrl>

namespace zerya::models {

namespace {

QString webPageText(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // No conversion is attempted: a number 12 stored under "label" reads as empty, not as "12".
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

WebPage WebPage::fromMap(const QString& id, const QVariantMap& data)
{
    WebPage p;
    p.id = id;
    p.label = webPageText(data, QStringLiteral("label"));
    p.url = webPageText(data, QStringLiteral("url"));
    p.description = webPageText(data, QStringLiteral("description"));
    const QVariant enabled = data.value(QStringLiteral("enabled"));
    // Only a real boolean false disables the page; a missing key or the string "false" leaves it
    // enabled.
    p.enabled = !(enabled.typeId() == QMetaType::Bool && !enabled.toBool());
    // An unreadable count must not make the whole page fail, so the exception ends here as 0.
    try {
        p.cachedChars = reading::truncatedNumber(data, QStringLiteral("cachedChars")).value_or(0);
    } catch (const FormatError&) {
        p.cachedChars = 0;
    }
    p.cachedAt = reading::cloudTimestamp(data.value(QStringLiteral("cachedAt")));
    p.fetchError = webPageText(data, QStringLiteral("fetchError"));
    return p;
}

QVariantMap WebPage::toMap() const
{
    // The cached fields stay out so that saving does not send old values over the cloud's.
    return QVariantMap{{QStringLiteral("label"), label.trimmed()},
                       {QStringLiteral("url"), url.trimmed()},
                       {QStringLiteral("description"), description.trimmed()},
                       {QStringLiteral("enabled"), enabled}};
}

WebPage WebPage::copyWith(bool nowEnabled) const
{
    WebPage p = *this;
    p.enabled = nowEnabled;
    return p;
}

std::optional<QString> WebPage::valider(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Adresse obligatoire.");
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.authority().isEmpty() || url.host().isEmpty())
        return QStringLiteral("Adresse incomplète — commencez par https://");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Seules les adresses http et https sont acceptées.");
    if (hoteInterne(url.host()))
        return QStringLiteral("Cette adresse est interne : elle n'est pas publique.");
    return std::nullopt;
}

} // namespace zerya::models
