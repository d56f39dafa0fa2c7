#pragma once

// The numbers of a client that receive the evening digest: its main number
// and the extra ones, each with its WhatsApp and call buttons, which leave
// the sheet open so that several numbers can be tried in a row.

#include "clientbase/models/contact_client.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace zerya::ui {

class NumerosSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& chiffres)> whatsapp;
        std::function<void(const QString& chiffres)> appeler;
    };

    // `erreur`: why the extra numbers did not read (empty: they did).
    NumerosSheet(const QString& nom, const QString& principal, const QList<models::LigneNumero>& supplementaires,
                 const QString& erreur, Actions actions, QWidget* parent = nullptr);

private:
    void ajouterLigne(const QString& chiffres, const QString& libelle, bool principale);

    Actions m_actions;
    class QVBoxLayout* m_layout = nullptr;
};

} // namespace zerya::ui
