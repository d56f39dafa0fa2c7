#pragma once

// The form that links a sale imported from Dosra without a client file to
// a client: the company and its numbers, e-mail and address. It checks
// nothing: every field may stay empty, and the server decides.

#include "clientbase/data/product_followup_repository.h"
#include "clientbase/models/acheteur_produit.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

namespace zerya::ui {
class ZeryaSheet;
}

namespace zerya::ui::parc {

class CompleterVenteSheet : public QWidget {
    Q_OBJECT
public:
    CompleterVenteSheet(const QString& entreprise, ZeryaSheet& sheet);

    // The five fields as sent: trimmed, with the sale's own keys left empty.
    data::VenteACompleter saisie() const;

private:
    QLineEdit* champ(const QString& nom, const QString& libelle, const QString& exemple, Qt::InputMethodHints clavier,
                     const QString& valeur);

    QLineEdit* m_entreprise = nullptr;
    QLineEdit* m_whatsapp = nullptr;
    QLineEdit* m_appel = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_adresse = nullptr;
};

// Opens the form, the company prefilled with the buyer's name, over
// `context`; the typed fields, none when cancelled or dismissed.
QCoro::Task<std::optional<data::VenteACompleter>> demanderCompletion(QWidget* context, models::AcheteurProduit acheteur);

} // namespace zerya::ui::parc
