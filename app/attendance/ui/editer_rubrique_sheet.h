#pragma once

// The sheet of one pay item: its name, whether it adds to or takes from the
// net pay, and how a worker's value is usually given. Gives back the item to
// save; the caller writes it.

#include "common/models/rubrique_paie.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class EditerRubriqueSheet : public QWidget {
    Q_OBJECT
public:
    // `rubrique`: the item edited; none for a new one.
    explicit EditerRubriqueSheet(std::optional<models::RubriquePaie> rubrique, QWidget* parent = nullptr);
    ~EditerRubriqueSheet() override;

    using QWidget::show;
    // Over the context's window; the item to save, or none when dismissed.
    static QCoro::Task<std::optional<models::RubriquePaie>> show(QWidget* context,
                                                                 std::optional<models::RubriquePaie> rubrique);

    // The edited item, or the blank one, with the trimmed name, the chosen
    // direction and mode, and active; its identifier, position and default
    // value kept.
    models::RubriquePaie resultat() const;
    const QString& sens() const { return m_sens; }
    const QString& modeDefaut() const { return m_mode; }

signals:
    // "Enregistrer" was pressed.
    void enregistre();

private:
    void rafraichir();

    models::RubriquePaie m_base;
    QString m_sens;
    QString m_mode;
    QLineEdit* m_nom = nullptr;
    QList<QPushButton*> m_sensBoutons;
    QList<QPushButton*> m_modeBoutons;
    QLabel* m_aideSens = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
