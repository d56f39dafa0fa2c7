/*
 * Builds a two-button question on the shared alert dialog and suspends the caller until it closes.
 * The buttons only accept or reject the dialog, and the dialog's result code becomes the answer.
 */
#include "clientbase/ui/parc/digest_confirmation.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

QCoro::Task<bool> confirmerEnvoiDigest(QWidget* from, QString name, QString titre, QString texte)
{
    QDialog* dialog = alertDialog(from, name + QStringLiteral("Dialog"), titre);
    // The cast is unchecked: it relies on alertDialog giving the dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* label = new QLabel(texte, dialog);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    label->setMaximumWidth(480);
    lay->addWidget(label);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* annuler = addDialogAction(actions, dialog, name + QStringLiteral("Cancel"), QStringLiteral("Annuler"));
    auto* envoyer = new QPushButton(QStringLiteral("Envoyer"), dialog);
    envoyer->setObjectName(name + QStringLiteral("Confirm"));
    // In a QDialog a push button is auto-default unless told otherwise and can then be triggered
    // by Enter; sending should take a deliberate press.
    envoyer->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(envoyer);
    envoyer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                                          "padding:6px 16px;}")
                               .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                               .arg(theme::radius::m));
    actions->addWidget(envoyer);
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(envoyer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QCoro::Task<int> question = runAlertDialog(dialog);
    const int result = co_await std::move(question);
    // Escape ends a QDialog as rejected, just like the cancel button, so it yields false too.
    co_return result == QDialog::Accepted;
}

} // namespace zerya::ui
