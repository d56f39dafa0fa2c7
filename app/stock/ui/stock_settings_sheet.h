#pragma once

// The sheet "Réglages du stock" in which an administrator sets, for the whole
// workspace, whether stock is managed, whether a sale without stock is
// refused, which catalogue references a stock manager may enter, and
// whether such an entry waits for approval.

#include "common/models/app_user.h"
#include "stock/data/stock_repository.h"
#include "stock/ui/stock_screen.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class StockSettingsSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        StockSettingsSheetArgs args;
        data::StockRepository repo;
        std::optional<models::AppUser> user;
    };

    StockSettingsSheet(Deps deps, QWidget* below, QWidget* parent = nullptr);

    // Opens the sheet over `from`; an administrator only, others get the
    // refusal. Completes when it closes.
    static QCoro::Task<void> ouvrir(QWidget* from, Deps deps);

    const QSet<QString>& entryIds() const { return m_entryIds; }
    bool saving() const { return m_saving; }
    // What "Enregistrer" writes.
    models::StockSettings settings() const;

    QCoro::Task<void> enregistrer();

private:
    void refresh();
    void toutBasculer();

    Deps m_deps;
    QPointer<QWidget> m_below;
    bool m_saving = false;
    QSet<QString> m_entryIds;

    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_block = nullptr;
    QCheckBox* m_approval = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_all = nullptr;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_save = nullptr;
};

} // namespace zerya::ui
