/*
 * Shows a form for the export's options and hands the answers back through a coroutine. The
 * widgets are built first, then runAlertDialog shows the dialog and the coroutine waits for its
 * result. The fields are read in the callback given to runAlertDialog, which stores the parsed
 * options in a shared optional that the coroutine returns after the wait.
 */
#include "dashboard/ui/meta_options_dialog.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

QLabel* modField(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

} // namespace

QCoro::Task<std::optional<dashboard::ReportExport::MetaOptions>> askMetaOptions(QWidget* from)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("metaOptionsDialog"), QStringLiteral("Export pour Meta"));
    // The cast is unchecked: it relies on alertDialog giving the dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());

    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the scroll area's width, so the wrapped texts break at the dialog's edge.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    auto* intro = new QLabel(QStringLiteral("Fichier d'événements hors ligne à importer dans le Gestionnaire "
                                            "d'événements Meta. Il permet d'optimiser vos campagnes sur les "
                                            "conversions réelles, pas sur les clics."),
                             content);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("font-size:%1px;").arg(theme::text::label));
    v->addWidget(intro);

    v->addWidget(new QLabel(QStringLiteral("Valeur moyenne d'un client converti"), content));
    auto* value = new QLineEdit(QStringLiteral("0"), content);
    value->setObjectName(QStringLiteral("metaOptionsValue"));
    // A hint for on-screen keyboards; it restricts nothing. The text reaches metaOptions as typed.
    value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    v->addWidget(value);
    v->addWidget(modField(QStringLiteral("Laisser 0 si vous ne souhaitez pas transmettre de montant"), content));

    v->addWidget(new QLabel(QStringLiteral("Devise (code ISO)"), content));
    auto* currency = new QLineEdit(QStringLiteral("USD"), content);
    currency->setObjectName(QStringLiteral("metaOptionsCurrency"));
    // textEdited fires for the user's edits and not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the saved position: typing "e" before
    // "UR" gives "EUR" with the cursor at 1, not 3.
    QObject::connect(currency, &QLineEdit::textEdited, currency, [currency](const QString& text) {
        const int at = currency->cursorPosition();
        currency->setText(text.toUpper());
        currency->setCursorPosition(at);
    });
    v->addWidget(currency);

    auto* leads = new QCheckBox(QStringLiteral("Inclure les prospects (Lead)"), content);
    leads->setObjectName(QStringLiteral("metaOptionsLeads"));
    leads->setChecked(true);
    v->addWidget(leads);
    v->addWidget(modField(QStringLiteral("En plus des conversions (Purchase)"), content));
    scroll->setWidget(content);
    lay->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("metaOptionsCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("metaOptionsConfirm"), QStringLiteral("Exporter"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);

    // Shared between this coroutine and the callback, which is moved into runAlertDialog and so
    // needs its own hold on the result.
    auto chosen = std::make_shared<std::optional<dashboard::ReportExport::MetaOptions>>();
    // Guarded pointers turn null if the fields are destroyed before the callback runs; the result
    // then stays empty.
    const QPointer<QLineEdit> valueField(value);
    const QPointer<QLineEdit> currencyField(currency);
    const QPointer<QCheckBox> leadsBox(leads);
    std::function<void(int)> read = [chosen, valueField, currencyField, leadsBox](int result) {
        if (result == QDialog::Accepted && valueField && currencyField && leadsBox)
            *chosen = dashboard::ReportExport::metaOptions(valueField->text(), currencyField->text(),
                                                           leadsBox->isChecked());
    };
    auto run = runAlertDialog(dialog, std::move(read));
    // From here on the dialog and its fields are not touched, since they may be gone once the wait
    // ends.
    const int result = co_await std::move(run);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Still empty if the callback found a field missing, so acceptance alone does not guarantee
    // options.
    co_return *chosen;
}

} // namespace zerya::ui
