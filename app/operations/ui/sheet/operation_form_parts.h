#pragma once

// The operation sheet's pieces: its fields and titles, its questions (a
// price below the tariff, how mobile money arrives) and what it shows where
// it was opened once it may have closed: the ticket's printing, the bar's
// "Imprimer le ticket", the A4 copy.

#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "operations/ui/sheet/operation_form.h"
#include "operations/ui/sheet/operation_sheet_rules.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui {

class SnackBar;

// The kind and discount buttons, as segments.
QString opFormSegmentStyle(const theme::ThemeData& t);
QLabel* opFormTitle(const QString& text, QWidget* parent);
QLabel* opFormHintLabel(const QString& text, QWidget* parent, const QString& name = {});
QLineEdit* opFormLine(const QString& label, const QString& name, QWidget* parent);
QPlainTextEdit* opFormText(const QString& label, const QString& name, QWidget* parent);

// True "Le client doit", false "Remise accordée", none "Corriger le prix".
QCoro::Task<std::optional<bool>> opFormAskEcart(QWidget* from, QString text);
// True "Demander le paiement", false "Déjà payé", none "Annuler".
QCoro::Task<std::optional<bool>> opFormAskMobile(QWidget* from, models::PaymentMode mode);
QCoro::Task<void> opFormOpenViewer(QWidget* from, QString path, QString title);
// "Tarif 10 · saisi 9 · écart 2 USD" lines, then the question.
QString opFormEcartText(const QList<LigneFeuille>& cart, const QList<EcartTarif>& ecarts);
// A ticket that cannot be printed says so and stops nothing.
QCoro::Task<void> opFormPrintTicket(OperationFormDeps deps, QPointer<QWidget> host, models::FieldOperation operation);
// The bar's "Imprimer le ticket": prints the operation's ticket and closes the bar.
void opFormPrintAction(SnackBar* bar, OperationFormDeps deps, QPointer<QWidget> host, models::FieldOperation operation);
// The A4 copy kept on this device, over the host while it is there.
QCoro::Task<void> opFormShowCopy(OperationFormDeps deps, QPointer<QWidget> host, QString path, QString name);

} // namespace zerya::ui
