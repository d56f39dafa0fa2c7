#pragma once

// Outside text (a WhatsApp profile name, a message, a product) that a label
// left to guess its format would render as HTML, and the check that no
// label of the open widgets does.

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QStringList>

namespace zerya::test {

inline const QString kHostileMarkup = QStringLiteral("<img src=\"/tmp/zerya-hostile.png\"><b>Kin</b>");

// The labels, by object name and text, showing `marker` as anything but
// plain text once polished (as each is before it is first drawn).
inline QStringList labelsRenderingMarkup(const QString& marker = kHostileMarkup)
{
    QStringList out;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || !label->text().contains(marker))
            continue;
        label->ensurePolished();
        if (label->textFormat() != Qt::PlainText)
            out << label->objectName() + QStringLiteral(": ") + label->text();
    }
    return out;
}

} // namespace zerya::test
