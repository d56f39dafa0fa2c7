#pragma once

// The letter composer's choice of channels before a sending.

#include "hr/models/lettre.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace zerya::ui {

class ToggleSwitch;

// "Par quel canal ?": WhatsApp and e-mail, each possible only when some
// recipient can be reached that way.
class CanalSheet : public QWidget {
    Q_OBJECT
public:
    struct Choix {
        bool mail = false;
        bool wa = false;
        bool operator==(const Choix&) const = default;
    };

    CanalSheet(models::FormeLettre forme, int avecNumero, int avecAdresse, const QString& libelle,
               QWidget* parent = nullptr);

    // Over the context's window; none when dismissed.
    static QCoro::Task<std::optional<Choix>> ouvrir(QWidget* context, models::FormeLettre forme, int avecNumero,
                                                    int avecAdresse, QString libelle);

    Choix choix() const;

signals:
    void choisi();

private:
    void rafraichir();

    ToggleSwitch* m_wa = nullptr;
    ToggleSwitch* m_mail = nullptr;
    QPushButton* m_bouton = nullptr;
};

} // namespace zerya::ui
