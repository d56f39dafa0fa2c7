#pragma once

// The detail table of the ad analysis: every figure of every shown ad, with
// its own text filter. A model over the shown lines: a keystroke only
// changes which rows the view reads.

#include "ads/models/ad_perf.h"

#include <QAbstractTableModel>
#include <QFrame>

#include <functional>

class QLabel;
class QTableView;

namespace zerya::ui {

class ZeryaSearchField;

class AdsDetailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLignes(const QList<models::AdPerf>& affichees, const QList<qsizetype>& rangees, const QString& devise);
    void setRangees(const QList<qsizetype>& rangees);
    const models::AdPerf& ligne(int row) const { return m_lignes.at(m_rangees.at(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<models::AdPerf> m_lignes;
    QList<qsizetype> m_rangees;
    QString m_devise;
};

class AdsDetailTable : public QFrame {
    Q_OBJECT
public:
    // `onFilter` gets the field's text at each change.
    explicit AdsDetailTable(std::function<void(const QString&)> onFilter, QWidget* parent = nullptr);

    void setLignes(const QList<models::AdPerf>& affichees, const QList<qsizetype>& rangees, const QString& devise,
                   const QString& note);
    void setRangees(const QList<qsizetype>& rangees, const QString& note);

    AdsDetailModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    ZeryaSearchField* filterField() const { return m_filter; }
    QLabel* note() const { return m_note; }

private:
    void fitHeight();
    void fitColumns();

    AdsDetailModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    ZeryaSearchField* m_filter = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace zerya::ui
