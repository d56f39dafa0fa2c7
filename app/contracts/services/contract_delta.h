#pragma once

// The template editor's document and the stored delta form, both ways.
// Attributes the editor has no look for (and embedded items) ride along in
// the document's formats so that a round trip keeps them.

#include <QJsonArray>
#include <QString>

#include <optional>

class QTextCursor;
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

// Sets (or, with a null value, removes) one inline attribute on the
// cursor's selection, or on what is typed next at a collapsed cursor.
void deltaFormatInline(QTextCursor& cursor, const QString& key, const QJsonValue& value);
// Sets or removes one line attribute ("align", "header", "indent", "list")
// on every line the cursor touches.
void deltaFormatLines(QTextCursor& cursor, const QString& key, const QJsonValue& value);
// Every inline attribute off over the selection.
void deltaClearInline(QTextCursor& cursor);

// Point sizes of the editor's size names ("small", "large", "huge"); 0 for
// any other text.
double deltaNamedSize(const QString& name);

} // namespace zerya::services
