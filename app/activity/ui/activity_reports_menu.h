#pragma once

// The activity screen's "Rapports" menu: its entries, the period dialog of
// the activity report, and what the report reads of today's attendance.

#include "activity/state/activity_reports_controller.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

// One entry; an empty value is the divider.
struct ReportMenuEntry {
    QString value;
    QString title;
    QString subtitle;
};

// In order: the activity report, the cash report for a cashier, the stock
// report when stock is allowed, the divider, the job description, the manual.
QList<ReportMenuEntry> reportMenuEntries(bool cashier, bool stockAllowed);

// Today's attendance line of the worker linked to the account, read by the
// reports' controller.
using state::lignePresenceDe;

// "Rapport PDF de la période": "Début" and "Fin", both today at first; the
// other day follows a choice that would reverse them.
class ReportPeriodDialog : public QDialog {
    Q_OBJECT
public:
    // The date picker: the row's title, the initial, first and last days;
    // none when closed.
    using DatePicker =
        std::function<std::optional<QDate>(QWidget* parent, const QString& title, QDate initial, QDate first, QDate last)>;

    // `today`: the day both rows start on and the base of the bounds.
    ReportPeriodDialog(QDate today, QWidget* parent = nullptr, DatePicker picker = {});

    QDate debut() const { return m_debut; }
    QDate fin() const { return m_fin; }
    // 1 January three years back; today plus 366 days.
    QDate premierJour() const { return QDate(m_today.year() - 3, 1, 1); }
    QDate dernierJour() const { return m_today.addDays(366); }

    // A choice made in the picker of the row.
    void choisirDebut(QDate day);
    void choisirFin(QDate day);
    // A click on the row: the picker, then the choice.
    void pickDebut();
    void pickFin();

    QPushButton* debutRow() const { return m_debutRow; }
    QPushButton* finRow() const { return m_finRow; }
    QPushButton* generer() const { return m_generer; }
    QPushButton* annuler() const { return m_annuler; }

private:
    void refresh();

    QDate m_today;
    QDate m_debut;
    QDate m_fin;
    DatePicker m_picker;
    QPushButton* m_debutRow = nullptr;
    QPushButton* m_finRow = nullptr;
    QLabel* m_debutValue = nullptr;
    QLabel* m_finValue = nullptr;
    QPushButton* m_generer = nullptr;
    QPushButton* m_annuler = nullptr;
};

} // namespace zerya::ui
