#pragma once

// The drop-down that picks the sales stage an automation applies. It keeps
// no value of its own: the owner stores what the callback receives and sets
// the field again (setValue) or rebuilds it.

#include "common/models/sale_stage.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace zerya::ui {

class StageField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString& value)>;

    // `icon`: a Material icon name shown before the value; empty for none.
    StageField(QString value, QList<models::SaleStage> stages, OnChanged onChanged, QString label,
               QString help = {}, QString icon = {}, QWidget* parent = nullptr);

    // "inchangée", "étape suivante" or the trimmed stage name.
    static QString describe(const QString& value);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    void setStages(const QList<models::SaleStage>& stages);

    QComboBox* comboBox() const { return m_combo; }

signals:
    // The value the user picked (also given to the callback).
    void valueChanged(const QString& value);

private:
    void fill();

    QString m_value;
    QList<models::SaleStage> m_stages;
    OnChanged m_onChanged;
    QComboBox* m_combo = nullptr;
};

} // namespace zerya::ui
