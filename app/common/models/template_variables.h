#pragma once

// The numbered placeholders of a WhatsApp template's texts, "{{1}}",
// "{{ 2 }}" (spaces allowed inside the braces).

#include <QString>
#include <QStringList>

namespace zerya::models {

// The distinct placeholder spellings of a body.
int countTemplateVariables(const QString& body);

// Each placeholder holding the number i replaced by the i-th value; those
// without a value stay as written. Values go in exactly as typed.
QString fillTemplateVariables(const QString& text, const QStringList& values);

} // namespace zerya::models
