#pragma once

// The sheet that sets the workspace's brand colour: twelve presets or the
// exact code of the firm's graphic charter. Nothing is written before
// "Appliquer cette couleur".

#include "settings/data/brand_color.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zerya::ui::settings {

class BrandColorSheet : public QWidget {
    Q_OBJECT
public:
    // The presets, in display order (all opaque).
    static QList<QColor> presets();

    // Without `mayEdit` (administrators only) the sheet only says so.
    BrandColorSheet(QColor start, bool mayEdit, std::optional<data::BrandColorRepository> repository,
                    QWidget* parent = nullptr);

    // Opens the sheet over the context's window; completes when it closes.
    static QCoro::Task<void> showSheet(QWidget* context, QColor start, QString tenantId, bool mayEdit);

    QColor selected() const { return m_selected; }

signals:
    // The colour was written.
    void applied(const QColor& color);

private:
    void pick(const QColor& color);
    void onHex(const QString& text);
    QCoro::Task<void> save();
    void refresh();

    std::optional<data::BrandColorRepository> m_repository;
    QColor m_selected;
    bool m_busy = false;
    QString m_error;

    QList<QToolButton*> m_discs;
    QLabel* m_preview = nullptr;
    QLineEdit* m_hex = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace zerya::ui::settings
