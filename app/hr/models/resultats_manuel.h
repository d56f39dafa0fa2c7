#pragma once

// What the manual's cloud functions answer: an import, the Word export and
// an AI rewording.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The answer of "importerManuelRH".
struct ResultatImport {
    int articles = 0; // created
    int envois = 0;   // total days of sending
    int sections = 0; // parts found

    static ResultatImport fromMap(const QVariantMap& result);

    bool operator==(const ResultatImport&) const = default;
};

// The manual as a Word document ("rhExporterManuelWord").
struct ExportWord {
    QString nom; // "manuel.docx" when the cloud gives none
    QByteArray octets;

    // Nothing when the result holds no document: no "base64", an empty one,
    // or one that is not Base64 of any byte.
    static std::optional<ExportWord> fromMap(const QVariantMap& result);

    bool operator==(const ExportWord&) const = default;
};

// The answer of "rhReformulerArticle".
struct ResultatReformulation {
    int examines = 0;
    int faits = 0; // rewritten

    static ResultatReformulation fromMap(const QVariantMap& result);

    bool operator==(const ResultatReformulation&) const = default;
};

} // namespace zerya::models
