#pragma once

// How a run of document text looks; sizes in points.

#include <QColor>
#include <QString>

namespace zerya::documents {

struct TextStyle {
    double size = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = QColor(Qt::black);
    // The documents' base font; each system maps it to its own sans serif.
    QString family = QStringLiteral("Helvetica");
    // Points added between the lines of a wrapped text.
    double leading = 0;
};

} // namespace zerya::documents
