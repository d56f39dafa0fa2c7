/*
 * Derives a MIME type from a file's extension and has the storage rules judge the file by it. Two
 * separate tables serve two needs: one gives a type to send with and falls back to a generic one,
 * the other covers image, video and audio types and reports an unknown extension as absent. The
 * verdict functions build on the second table or on a fixed type, and add no limits of their own.
 */
#include "conversation/ui/attachment_rules.h"

#include <QHash>

namespace zerya::ui::attachments {

namespace {

// "photo.final.JPG" gives "jpg"; text without a dot, or ending in one, gives an empty string. On a
// path the last dot may belong to a folder: "/a.b/photo" gives "b/photo", which matches no entry
// in the tables.
QString lastExtension(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1).toLower();
}

} // namespace

QString mimeForName(const QString& fileName)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    if (!fileName.contains(QLatin1Char('.')))
        return QStringLiteral("application/octet-stream");
    return types.value(lastExtension(fileName), QStringLiteral("application/octet-stream"));
}

// Several extensions share a type: "m4v" is judged as "video/mp4", "aac" as "audio/mp4" and "opus"
// as "audio/ogg". Documents such as "pdf" are absent here, although mimeForName() knows them.
std::optional<QString> mimeDepuisChemin(const QString& path)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},   {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},    {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},    {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4v"), QStringLiteral("video/mp4")},    {QStringLiteral("3gp"), QStringLiteral("video/3gpp")},
        {QStringLiteral("3gpp"), QStringLiteral("video/3gpp")},  {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},   {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("aac"), QStringLiteral("audio/mp4")},    {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("opus"), QStringLiteral("audio/ogg")},   {QStringLiteral("wav"), QStringLiteral("audio/wav")},
    };
    const auto found = types.constFind(lastExtension(path));
    if (found == types.constEnd())
        return std::nullopt;
    return *found;
}

services::VerdictTaille verdictImage(qint64 size, const QString& path)
{
    // An unknown extension is passed on as an empty type, which leaves the refusal to
    // verifierMedia().
    return services::verifierMedia(size, mimeDepuisChemin(path).value_or(QString()));
}

services::VerdictTaille verdictVideo(qint64 size, const QString& path)
{
    // The format is judged by the real extension before the size. A ".mov" file is checked as
    // "video/quicktime", and if that is accepted its size is then measured as "video/mp4". Using
    // the MP4 type for both steps would let any container through.
    services::VerdictTaille format = services::verifierFormat(mimeDepuisChemin(path).value_or(QString()));
    if (!format.accepte)
        return format;
    return services::verifierMedia(size, QStringLiteral("video/mp4"));
}

services::VerdictTaille verdictDocument(qint64 size)
{
    // The generic type is used whatever the document is, so its extension plays no part in the
    // verdict.
    return services::verifierMedia(size, QStringLiteral("application/octet-stream"));
}

int refusalDurationMs(const services::VerdictTaille& verdict)
{
    // Eight seconds leave time to read and act on the proposal; a plain refusal gets five.
    return verdict.proposerDocument ? 8000 : 5000;
}

} // namespace zerya::ui::attachments
