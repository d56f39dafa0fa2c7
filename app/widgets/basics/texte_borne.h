#pragma once

// A wrapped text kept to a few lines, the last one cut with "…" when the
// text runs over (titles, quoted answers).

#include <QLabel>

namespace zerya::ui {

class TexteBorne : public QLabel {
public:
    TexteBorne(const QString& text, int lignes, QWidget* parent = nullptr);

    int lignes() const { return m_lignes; }
    // The lines painted at this width.
    QStringList lignesPour(int width) const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lignes;
};

} // namespace zerya::ui
