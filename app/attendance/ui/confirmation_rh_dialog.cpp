/*
 * Shows a dialog that takes an e-mail and a password, hands them to the caller's check and gives
 * back the uid that check returns. confirmerParUnResponsable builds the fields and buttons, while
 * ConfirmationRhControle, a child of the dialog, holds pointers to them and runs the check.
 * Confirmer, or Return in the password field, starts it; a success accepts the dialog and a
 * failure leaves it open for another try. The uid goes from the controller to a shared optional
 * that does not depend on the dialog's life.
 */
#include "attendance/ui/confirmation_rh_dialog.h"

#include "attendance/models/message_presence.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// What the dialog's buttons do: the check runs while the dialog stays open.
class ConfirmationRhControle : public QObject {
public:
    ConfirmationRhControle(QDialog* dialog, VerifierResponsable verifier)
        : QObject(dialog), m_dialog(dialog), m_verifier(std::move(verifier))
    {
    }

    // Filled in by confirmerParUnResponsable before the signals are connected; verifier uses them
    // without a null test.
    QLineEdit* email = nullptr;
    QLineEdit* motDePasse = nullptr;
    QLabel* erreur = nullptr;
    QPushButton* annuler = nullptr;
    QPushButton* confirmer = nullptr;
    // Stays empty until a check passes, so a cancelled dialog yields none.
    std::optional<QString> uid;

    void lancer()
    {
        // Disabling the button does not silence Return in the password field, so this flag is what
        // keeps a second check from starting beside the first.
        if (m_enCours)
            return;
        // A QCoro task starts at once, so m_enCours is already set when lancer returns.
        QCoro::connect(verifier(), this, [] {});
    }

private:
    QCoro::Task<void> verifier()
    {
        m_enCours = true;
        confirmer->setEnabled(false);
        erreur->hide();
        QCoro::Task<QString> check = m_verifier(email->text(), motDePasse->text());
        const auto confirme = co_await attempt(this, std::move(check));
        // m_enCours stays true on this path: the dialog is closing and no other check may start.
        if (confirme) {
            uid = *confirme;
            m_dialog->accept();
            co_return;
        }
        const QString echec = models::echecPresence(confirme.error());
        m_enCours = false;
        confirmer->setEnabled(true);
        // A refused password is typed again, not edited.
        motDePasse->clear();
        motDePasse->setFocus();
        erreur->setText(echec);
        erreur->show();
    }

    QDialog* m_dialog;
    VerifierResponsable m_verifier;
    bool m_enCours = false;
};

} // namespace

QCoro::Task<std::optional<QString>> confirmerParUnResponsable(QWidget* from, QString objet,
                                                              VerifierResponsable verifier)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("confirmationRhDialog"),
                                  QStringLiteral("Confirmation d'un responsable"));
    // The cast is unchecked: alertDialog has to supply a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* controle = new ConfirmationRhControle(dialog, std::move(verifier));

    auto* texte = new QLabel(QStringLiteral("Pour enregistrer %1, un responsable des ressources humaines "
                                            "confirme avec son e-mail et son mot de passe.")
                                 .arg(objet),
                             dialog);
    texte->setObjectName(QStringLiteral("confirmationRhTexte"));
    texte->setWordWrap(true);
    lay->addWidget(texte);

    controle->email = new QLineEdit(dialog);
    controle->email->setObjectName(QStringLiteral("confirmationRhEmail"));
    controle->email->setPlaceholderText(QStringLiteral("E-mail"));
    lay->addWidget(controle->email);

    controle->motDePasse = new QLineEdit(dialog);
    controle->motDePasse->setObjectName(QStringLiteral("confirmationRhMotDePasse"));
    controle->motDePasse->setPlaceholderText(QStringLiteral("Mot de passe"));
    addPasswordToggle(controle->motDePasse, theme::ZeryaTheme::current().hint);
    lay->addWidget(controle->motDePasse);

    controle->erreur = new QLabel(dialog);
    controle->erreur->setObjectName(QStringLiteral("confirmationRhErreur"));
    controle->erreur->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(controle->erreur, theme::TextRole::error);
    controle->erreur->hide();
    lay->addWidget(controle->erreur);
    lay->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    controle->annuler =
        addDialogAction(actions, dialog, QStringLiteral("confirmationRhAnnuler"), QStringLiteral("Annuler"));
    controle->confirmer =
        addDialogAction(actions, dialog, QStringLiteral("confirmationRhConfirmer"), QStringLiteral("Confirmer"));
    lay->addLayout(actions);
    QObject::connect(controle->annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(controle->confirmer, &QPushButton::clicked, controle, [controle] { controle->lancer(); });
    QObject::connect(controle->motDePasse, &QLineEdit::returnPressed, controle, [controle] { controle->lancer(); });
    controle->email->setFocus();

    // Shared between this coroutine and the closing callback, so the result is read below without
    // touching controle, which is destroyed with the dialog.
    auto uid = std::make_shared<std::optional<QString>>();
    // The result code is ignored: an accepted and a cancelled dialog differ only in whether
    // controle->uid is set.
    std::function<void(int)> lire = [controle, uid](int) {
        *uid = controle->uid;
        controle->motDePasse->clear();
    };
    co_await runAlertDialog(dialog, lire);
    co_return *uid;
}

} // namespace zerya::ui
