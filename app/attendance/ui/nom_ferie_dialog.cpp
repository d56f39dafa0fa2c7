/*
 * Builds an alert dialog around a single text field and suspends the caller until it closes. The
 * button and the Enter key both lead to accept, so one callback decides between the typed text and
 * none.
 */
#include "attendance/ui/nom_ferie_dialog.h"

#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

QCoro::Task<std::optional<QString>> demanderNomFerie(QWidget* from)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("nomFerieDialog"), QStringLiteral("Quel jour férié ?"));
    // The cast is unchecked: alertDialog has to give the dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* champ = new QLineEdit(dialog);
    champ->setObjectName(QStringLiteral("nomFerieChamp"));
    champ->setPlaceholderText(QStringLiteral("Fête de l'indépendance"));
    champ->setAccessibleName(QStringLiteral("Quel jour férié ?"));
    lay->addWidget(champ);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("nomFerieAnnuler"), QStringLiteral("Annuler"));
    auto* ajouter = addDialogAction(actions, dialog, QStringLiteral("nomFerieAjouter"), QStringLiteral("Ajouter"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ajouter, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(champ, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // Deferred to the event loop because the dialog is not running yet at this point. With champ
    // as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });

    // Read before the dialog goes with its field.
    auto nom = std::make_shared<std::optional<QString>>();
    // Any result other than Accepted leaves the slot at none, which stays distinct from an
    // accepted empty text.
    const std::function<void(int)> lire = [nom, champ](int resultat) {
        if (resultat == QDialog::Accepted)
            *nom = champ->text();
    };
    co_await runAlertDialog(dialog, lire);
    co_return *nom;
}

} // namespace zerya::ui
