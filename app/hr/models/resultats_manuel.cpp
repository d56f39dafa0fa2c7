/*
 * Turns the cloud's answers about the manual into typed results. Counts are simply read, whereas
 * the Word export can be refused as a whole.
 */
#include "hr/models/resultats_manuel.h"

#include "base/values.h"
#include "hr/models/lecture_resultat.h"

namespace zerya::models {

ResultatImport ResultatImport::fromMap(const QVariantMap& result)
{
    // Filled by position: the order must follow the struct's fields, since swapped integers would
    // still compile.
    return {entierLu(result, QStringLiteral("articles")), entierLu(result, QStringLiteral("envois")),
            entierLu(result, QStringLiteral("sections"))};
}

std::optional<ExportWord> ExportWord::fromMap(const QVariantMap& result)
{
    const QString base64 = values::text(result, QStringLiteral("base64"));
    // Aborting matters: the default mode skips invalid characters and would hand over a damaged
    // document.
    const auto decode = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A text that decodes to nothing would be saved as an empty document.
    if (!decode || decode.decoded.isEmpty())
        return std::nullopt;
    QString nom = values::text(result, QStringLiteral("nomFichier"));
    if (nom.isEmpty())
        nom = QStringLiteral("manuel.docx");
    return ExportWord{nom, decode.decoded};
}

ResultatReformulation ResultatReformulation::fromMap(const QVariantMap& result)
{
    return {entierLu(result, QStringLiteral("examines")), entierLu(result, QStringLiteral("faits"))};
}

} // namespace zerya::models
