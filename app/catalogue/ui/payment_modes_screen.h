#pragma once

// "Moyens de paiement": the ways a client can pay, live, withdrawn ones
// included, each edited in a dialog or switched in and out of the lists of
// choice; cash (code 1) is always there. Administrators only. Every change
// reloads the session's list.

#include "base/subscription.h"
#include "catalogue/data/payment_mode_repository.h"
#include "catalogue/ui/list_screen_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class PaymentModesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentModesScreen(ReferenceListDeps deps, QWidget* parent = nullptr);
    ~PaymentModesScreen() override;

    bool ready() const { return m_ready; }
    // The editor (none: a new mode, `order` then unused), then the save.
    QCoro::Task<void> edit(std::optional<models::PaymentMode> existing, qint64 order = 0);
    QCoro::Task<void> setActive(int code, bool active);

    // "Moyen par défaut, non retirable", "Dosra : …" and "Retiré des listes
    // de choix", those that apply, joined by " · ".
    static QString subtitleOf(const data::ListedPaymentMode& listed);

signals:
    void changeDone(); // a save or a switch ended, written or not

private:
    QCoro::Task<void> prepare();
    void showModes(const QList<data::ListedPaymentMode>& modes);
    QWidget* rowFor(const data::ListedPaymentMode& listed);

    ReferenceListDeps m_deps;
    std::optional<data::PaymentModeRepository> m_repository;
    bool m_ready = false;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_add = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
