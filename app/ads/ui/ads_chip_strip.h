#pragma once

// A row of choice chips of the ad analysis: a small bold caption above a
// sideways-scrolling strip, one chip per key, the current value's chip
// selected. Drawn as one list view, so a row of a thousand ads costs no
// thousand widgets.

#include <QAbstractListModel>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;

namespace zerya::ui {

class AdsChipStrip : public QWidget {
    Q_OBJECT
public:
    AdsChipStrip(const QString& caption, std::function<void(const QString& key)> onChoose, QWidget* parent = nullptr);

    void setChips(const QStringList& keys, const QStringList& labels);
    void setCurrent(const QString& key);
    QString current() const { return m_current; }
    QStringList keys() const { return m_keys; }
    QStringList labels() const { return m_labels; }
    // As a tap on the chip of that key.
    void choose(const QString& key);
    QListView* view() const { return m_view; }

private:
    class Model;
    std::function<void(const QString&)> m_onChoose;
    QStringList m_keys;
    QStringList m_labels;
    QString m_current;
    Model* m_model = nullptr;
    QListView* m_view = nullptr;
};

} // namespace zerya::ui
