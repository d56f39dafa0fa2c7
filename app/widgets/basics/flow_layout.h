/*
 * A height-for-width layout that owns its items and keeps them in insertion order.
 */
#pragma once

// Lays its items out left to right, wrapping to new lines (chips, tiles).

#include <QLayout>
#include <QList>

namespace zerya::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Returns the height needed at rect's width, margins included; items move only when `apply` is
    // true, which lets the const measuring calls share it.
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

} // namespace zerya::ui
