#pragma once

// Small pieces the contract screens and sheets share: a tappable row with
// an icon, a title and a subtitle, and the muted text style.

#include <QColor>
#include <QPushButton>
#include <QString>

class QLabel;

namespace zerya::ui {

QString contractHintStyle(double px);

// A flat button laid out as a list row.
class ContractRow : public QPushButton {
    Q_OBJECT
public:
    ContractRow(const QString& objectName, QStringView icon, const QColor& iconColor, const QString& title,
                const QString& subtitle, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // A push button sizes itself by its own text, which is empty here:
    // the row's layout gives the size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace zerya::ui
