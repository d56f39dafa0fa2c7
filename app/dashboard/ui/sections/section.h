#pragma once

// The card each section of the dashboard is drawn in.

#include <QFrame>
#include <QString>

class QWidget;

namespace zerya::dashboard::sections {

// The flat card of a section: title, optional text, then the content (which
// it takes over). The 12 points above it are the column's.
class Section : public QFrame {
public:
    Section(const QString& title, const QString& text, QWidget* content, QWidget* parent = nullptr);
};

} // namespace zerya::dashboard::sections
