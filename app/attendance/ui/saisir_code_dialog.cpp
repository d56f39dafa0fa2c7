/*
 * Builds a modal sheet around one digits-only field and suspends the caller until it closes. A
 * complete code or the Enter key accepts the dialog. The typed text is copied out by the closing
 * callback, and the resumed coroutine returns that copy.
 */
#include "attendance/ui/saisir_code_dialog.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

constexpr int kSaisirChiffres = 6;
// Wide spacing between the digits, in percent of the normal.
constexpr int kSaisirEspacement = 140;

} // namespace

QCoro::Task<std::optional<QString>> saisirCode(QWidget* from)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("saisirCodeDialog"), QStringLiteral("Le code du poste"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());

    auto* champ = new QLineEdit(dialog);
    champ->setObjectName(QStringLiteral("saisirCodeChamp"));
    champ->setAlignment(Qt::AlignCenter);
    champ->setPlaceholderText(QStringLiteral("000000"));
    champ->setMaxLength(kSaisirChiffres);
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    // Partial and empty entries match too: QLineEdit emits returnPressed only for input its
    // validator accepts, so a pattern demanding six digits would leave Enter dead on "123". The 6
    // repeats kSaisirChiffres and must change with it.
    static const QRegularExpression chiffres(QStringLiteral("[0-9]{0,6}"));
    champ->setValidator(new QRegularExpressionValidator(chiffres, champ));
    QFont f = champ->font();
    f.setPixelSize(theme::text::headline);
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, kSaisirEspacement);
    champ->setFont(f);
    lay->addWidget(champ);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* annuler = addDialogAction(actions, dialog, QStringLiteral("saisirCodeAnnuler"),
                                           QStringLiteral("Annuler"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    lay->addLayout(actions);

    QObject::connect(champ, &QLineEdit::textChanged, dialog, [dialog](const QString& texte) {
        if (texte.size() == kSaisirChiffres)
            dialog->accept();
    });
    QObject::connect(champ, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    // Runs from the event loop, after runAlertDialog below has been called.
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });

    // Shared with the callback because the field belongs to the dialog and may be gone when the
    // coroutine resumes.
    auto lu = std::make_shared<QString>();
    // A named local: GCC 12 mishandles a capturing lambda temporary in a co_await.
    std::function<void(int)> lire = [champ, lu](int) { *lu = champ->text(); };
    const int fin = co_await runAlertDialog(dialog, std::move(lire));
    // Enter on an empty field gives an empty string, which callers must tell apart from the
    // nullopt of a cancelled dialog.
    if (fin != QDialog::Accepted)
        co_return std::nullopt;
    co_return *lu;
}

} // namespace zerya::ui
