#pragma once

// The sheet in which an administrator chooses and orders the tabs of a bar:
// the workspace's default bar or one account's own. "Réglages" always stands
// last and is never part of the choice. The sheet writes nothing: it returns
// the chosen keys to its caller.

#include "common/models/app_user.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zerya::ui {

class TabLayoutSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxChoisis = 4;

    // Keeps, in their order, the initial keys of tabs the account may be
    // offered; unknown keys, hidden tabs and "reglages" are dropped.
    TabLayoutSheet(models::AppUser account, const QStringList& initial, QString title, QString explanation,
                   QWidget* parent = nullptr);

    // Opens the sheet; the chosen keys (possibly none: the role's default
    // bar), or nothing when it is closed without saving.
    static QCoro::Task<std::optional<QStringList>> ouvrir(QWidget* context, QStringList initial,
                                                          models::AppUser account, QString explanation,
                                                          QString title);

    const QStringList& choix() const { return m_choix; }
    // Keys of the tabs the account may be offered, in table order.
    QStringList proposables() const;
    // The bar the choice gives, "reglages" last.
    QStringList apercu() const;

    // Removes the key when chosen, else appends it while fewer than four are.
    void basculer(const QString& key);
    // Moves the key at `from` to `to`, a position in the list without it.
    void deplacer(int from, int to);
    void revenirAuDefaut();

signals:
    void saved(const QStringList& keys);

private:
    void setChoix(QStringList choix);
    void rebuild();
    QWidget* buildBody();
    void syncFromOrderList();

    models::AppUser m_account;
    QStringList m_choix;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_reset = nullptr;
    bool m_syncQueued = false;
};

} // namespace zerya::ui
