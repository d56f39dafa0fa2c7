#pragma once

// The template editor's document and the stored delta form, both ways.
// Attributes the editor has no look for (and embedded items) ride along in
// the document's formats so that a round trip keeps them.

#include <QJsonArray>
#include <QString>

#include <optional>

class QTextDocument;

namespace zerya::services {

// Fills `document` (cleared first) from delta operations.
void deltaToDocument(const QJsonArray& ops, QTextDocument& document);
// The delta of the document: adjacent runs with the same attributes merged,
// one line break per paragraph, the last one included.
QJsonArray documentToDelta(const QTextDocument& document);
QString documentToDeltaJson(const QTextDocument& document);

// The operations of a stored body: a JSON array only. Anything else (not
// JSON, an object) gives no value.
std::optional<QJsonArray> parseDeltaArray(const QString& json);

// Point sizes of the editor's size names ("small", "large", "huge"); 0 for
// any other text.
double deltaNamedSize(const QString& name);

} // namespace zerya::services
