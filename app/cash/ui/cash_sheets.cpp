/*
 * Opens the three cash sheets, for money in, money out and currency exchange, and answers true
 * once an entry was written or submitted. The functions at the end read the form data under a
 * veil, then show a sheet whose builder creates the matching form and await the value it closes
 * with. The forms share a base holding the fields, the busy state and a drawer object that keeps
 * the balances and does the writes. A submit validates, goes busy, asks about unusual amounts and
 * writes; expense and exchange also reread the balances first. Success pops the sheet, while a
 * reported failure frees the form.
 */
#include "cash/ui/cash_sheets.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/currency.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace zerya::ui {

using data::CashRepository;
using data::CashSettings;
using data::CashSuggestions;
using models::CashBalance;
using models::CashBalances;
using models::PaymentMode;

namespace {

// Above the available amount by more than this, an amount is refused.
constexpr double kCashSheetTolerance = 0.009;
// How long a message stays, by how much there is to read: input refusals are shortest, then the
// submitted notice, then the longer explanations such as a missing receipt number, and failed
// reads or writes stay longest.
constexpr int kCashSheetInputMs = 4000;
constexpr int kCashSheetLongMs = 6000;
constexpr int kCashSheetFailureMs = 7000;
constexpr int kCashSheetSubmittedMs = 5000;

// A function-local static, so the string is built on the first call and the returned reference
// stays valid afterwards.
const QString& cashSheetCategoryMissing()
{
    static const QString text = QStringLiteral(
        "Aucune catégorie de dépense. Un administrateur doit d'abord en créer dans Réglages → Catégories de "
        "dépenses.");
    return text;
}

// The loading veil over the calling screen's window: it takes every click
// until it goes.
class CashSheetVeil : public QWidget {
public:
    explicit CashSheetVeil(QWidget* window) : QWidget(window)
    {
        // The object name ties the style rule below to the veil alone; a bare QWidget selector
        // would also paint the ring inside it. A QWidget subclass needs WA_StyledBackground to
        // draw a style sheet background at all.
        setObjectName(QStringLiteral("cashSheetVeil"));
        setAttribute(Qt::WA_StyledBackground);
        // The veil is black at 26 % opacity: 255 * 0.26 = 66.3, rounded to an alpha of 66.
        setStyleSheet(QStringLiteral("QWidget#cashSheetVeil { background: %1; }")
                          .arg(theme::css(theme::black(qRound(255 * 0.26)))));
        auto* layout = new QVBoxLayout(this);
        auto* ring = new ProgressRing(34, 3, this);
        ring->setFixedSize(34, 34);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        // No layout of the window manages the veil, so its size is set by hand here and again by
        // the event filter on each resize.
        setGeometry(window->rect());
        window->installEventFilter(this);
        // A child added to a window that is already visible starts hidden and must be shown
        // explicitly; raising it puts it over its siblings so that it is the one to receive the
        // clicks.
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Follows the window's size while the veil is up, otherwise enlarging the window would
        // uncover a clickable strip along its edges.
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // False lets the window handle its own events as usual; the filter only watches.
        return false;
    }
};

// Shown while it lives.
class CashSheetVeilGuard {
public:
    explicit CashSheetVeilGuard(QWidget* from)
    {
        // With no widget to start from, the guard holds nothing and lift() does nothing.
        if (from && from->window())
            m_veil = new CashSheetVeil(from->window());
    }
    ~CashSheetVeilGuard() { lift(); }
    // Not copyable: a copy going out of scope would take the veil away while the original is still
    // meant to show it.
    CashSheetVeilGuard(const CashSheetVeilGuard&) = delete;
    CashSheetVeilGuard& operator=(const CashSheetVeilGuard&) = delete;

    // Can be called early and again by the destructor. The delete clears the QPointer, so the
    // second call finds null.
    void lift()
    {
        if (m_veil)
            delete m_veil.data();
    }

private:
    // A QPointer because the window owns the veil as its child. If the window is destroyed first
    // it takes the veil with it, and this becomes null instead of dangling.
    QPointer<QWidget> m_veil;
};

// The workspace's currencies in order, then the other codes this drawer holds.
QStringList cashSheetDevises(const CashBalances& soldes)
{
    return models::Currency::choix(soldes.keys());
}

// The margin absorbs binary rounding in sums of decimals. With 100 available, 100.005 passes since
// it is not above 100.009, while 100.01, a whole cent too much, is refused.
bool cashSheetExceeds(double amount, double dispo)
{
    return amount > dispo + kCashSheetTolerance;
}

// Finds the mode by its code with a linear search; a code that is not in the list gives a
// default-constructed PaymentMode, not an error.
PaymentMode cashSheetModeOf(int code)
{
    for (const PaymentMode& mode : PaymentMode::all())
        if (mode.code == code)
            return mode;
    return PaymentMode{};
}

QLabel* cashSheetSmall(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so that characters such as < or & in the string are displayed as typed and not
    // taken for rich text.
    label->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// The form the three sheets share: header, fields, the available-amount
// line, the submit button with its busy ring, and the messages.
class CashSheetForm : public QWidget {
public:
    // Subclasses add their parts from their own constructors, in display order, and must call
    // submitButton() there: setBusy(), which the failure handler uses, dereferences the button and
    // the ring it creates.
    CashSheetForm(ZeryaSheet& sheet, CashSheetArgs args, CashBalances soldes, const QString& name)
        : m_sheet(&sheet), m_args(std::move(args))
    {
        setObjectName(name);
        // Reads from m_args, not args, which was moved from in the initializer list. The drawer
        // form is a child of this widget and is destroyed with it.
        m_drawer = new cash::CashDrawerForm(m_args.repo, m_args.city, m_args.uid, m_args.name, std::move(soldes), this);
        // The common exit for failures reported by the drawer: it ends the busy state and says
        // that nothing was recorded. The sheet stays open, so what was typed is kept for another
        // try.
        connect(m_drawer, &cash::CashDrawerForm::failed, this, [this](const QString& reason) {
            setBusy(false);
            SnackBar::showMessage(this, QStringLiteral("Rien n'a été enregistré : ") + cashsheets::messageEchec(reason),
                                  SnackKind::Failure, kCashSheetFailureMs, true);
        });
        // Taken from the drawer form because soldes has been moved into it and can no longer be
        // read here.
        m_devises = cashSheetDevises(m_drawer->balances());
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, theme::space::l);
        root->setSpacing(0);
        // The header has its own slot outside the body, so it escapes the body's side margins and
        // stays on top whenever addHeader() is called.
        m_headerSlot = new QVBoxLayout;
        root->addLayout(m_headerSlot);
        auto* body = new QWidget(this);
        m_body = new QVBoxLayout(body);
        m_body->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, 0);
        m_body->setSpacing(theme::space::m);
        root->addWidget(body);
    }

protected:
    void addHeader(const QString& title, const QString& subtitle)
    {
        auto* header = new SheetHeader(title, subtitle, {}, SheetHeader::standardInsets(), this);
        header->setObjectName(QStringLiteral("cashSheetHeader"));
        m_headerSlot->addWidget(header);
    }

    void addNote(const QString& text)
    {
        m_body->addWidget(cashSheetSmall(text, QStringLiteral("cashNote"), this));
    }

    // A labelled field (`_dec`): the label over the editor, the hint inside it.
    QWidget* fieldColumn(const QString& label, QWidget* editor)
    {
        // The editor must already have its object name, since the label's name derives from it:
        // cashAmount gives cashAmountLabel. The column becomes the editor's parent and so its
        // owner.
        auto* column = new QWidget(this);
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(theme::space::xxs);
        auto* title = new QLabel(label, column);
        title->setObjectName(editor->objectName() + QStringLiteral("Label"));
        title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::hint));
        v->addWidget(title);
        editor->setParent(column);
        v->addWidget(editor);
        return column;
    }

    QLineEdit* lineEdit(const QString& name, const QString& hint = {})
    {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        return edit;
    }

    // No validator: one that drops keys turns "1e20" into "120" and "-50"
    // into "50" in silence; the parser refuses them with its reason instead.
    QLineEdit* amountEdit(const QString& name, const QString& hint = {})
    {
        QLineEdit* edit = lineEdit(name, hint);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        return edit;
    }

    DropDown* deviseList(const QString& name, int initial)
    {
        auto* list = new DropDown(this);
        list->setObjectName(name);
        list->addItems(m_devises);
        // An index outside the list leaves the drop-down's own choice in place, which also covers
        // an empty currency list.
        if (initial >= 0 && initial < m_devises.size())
            list->setCurrentIndex(initial);
        return list;
    }

    DropDown* modeList(const QString& name)
    {
        auto* list = new DropDown(this);
        list->setObjectName(name);
        // The mode's code travels as item data, which modeOf() reads back. Cash is then
        // preselected if the list has it, wherever it stands in the order.
        for (const PaymentMode& mode : PaymentMode::all())
            list->addItem(mode.label, mode.code);
        const int cash = list->findData(PaymentMode::kCash);
        if (cash >= 0)
            list->setCurrentIndex(cash);
        return list;
    }

    // Turns the selection back into a mode through the stored code. With nothing selected, where
    // currentIndex() is -1, it falls back to cash.
    static PaymentMode modeOf(const DropDown* list)
    {
        return cashSheetModeOf(list->currentIndex() >= 0 ? list->currentData().toInt() : PaymentMode::kCash);
    }

    // A text field offering up to 8 of the options that contain what is typed.
    QLineEdit* suggestionEdit(const QString& name, const QStringList& options, const QString& hint = {})
    {
        QLineEdit* edit = lineEdit(name, hint);
        // Starts with the suggestions for an empty text. The model and the completer are children
        // of the field and go with it.
        auto* model = new QStringListModel(cashsheets::suggestionsPour(options, {}), edit);
        auto* completer = new QCompleter(model, edit);
        // The matching is done by suggestionsPour(), so the completer must show the model as it
        // stands. Its default mode would filter a second time, by prefix, and hide options that
        // merely contain the text.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edit->setCompleter(completer);
        // textEdited fires for the user's typing and not for setText(), so filling the field from
        // code leaves the list alone. The options are captured by value because the lambda
        // outlives the caller's reference.
        connect(edit, &QLineEdit::textEdited, edit, [model, options](const QString& text) {
            model->setStringList(cashsheets::suggestionsPour(options, text));
        });
        return edit;
    }

    // The available-amount line (`_dispo`).
    QLabel* dispoLine()
    {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("cashDispo"));
        label->setTextFormat(Qt::PlainText);
        return label;
    }

    // Shows what the drawer holds for one currency and one payment mode together; call it again
    // when either changes or when the balances have been reread.
    void showDispo(QLabel* line, const QString& devise, const PaymentMode& mode) const
    {
        const double dispo = m_drawer->available(devise, mode.code);
        line->setText(QStringLiteral("Disponible en %1 : %2 %3")
                          .arg(mode.label.toLower(), models::montantTexte(dispo), devise));
        // Written as a negated comparison so that zero, negative and NaN amounts all count as
        // empty and get the error style.
        const bool empty = !(dispo > 0);
        line->setProperty("empty", empty);
        theme::ZeryaTheme::setTextRole(line, empty ? theme::TextRole::error : theme::TextRole::hint);
        line->setStyleSheet(empty ? QStringLiteral("font-weight: 700;") : QString());
    }

    // Also adds the button to the body, so it lands below whatever was added before the call. The
    // label is remembered because setBusy() blanks it and has to put it back.
    QPushButton* submitButton(const QString& label)
    {
        m_submit = new QPushButton(label, this);
        m_submit->setObjectName(QStringLiteral("cashSubmit"));
        theme::ZeryaTheme::makeRaised(m_submit);
        m_submitText = label;
        m_ring = new ProgressRing(18, 2, m_submit);
        m_ring->setColor(theme::onBrandRed());
        m_ring->setFixedSize(18, 18);
        m_ring->hide();
        m_body->addSpacing(theme::space::s);
        m_body->addWidget(m_submit);
        return m_submit;
    }

    // Disables the button and swaps its label for the ring, or undoes both. A submit sets it
    // before its first await; each path that then leaves the sheet open has to clear it, or the
    // form stays locked.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_submit->setEnabled(!busy);
        m_submit->setText(busy ? QString() : m_submitText);
        if (busy) {
            // The ring is in no layout, so it is centred by hand from the button's current size:
            // at 300 by 40 it goes to (141, 11).
            m_ring->move((m_submit->width() - 18) / 2, (m_submit->height() - 18) / 2);
            m_ring->show();
        } else {
            m_ring->hide();
        }
    }

    void say(const QString& text, int ms) { SnackBar::showMessage(this, text, SnackKind::Info, ms); }

    // The amount typed, or nothing once the sheet has said why it is refused.
    std::optional<double> montantLu(const QLineEdit* field)
    {
        const models::MontantSaisi lu = cashsheets::lectureMontant(field->text());
        // An empty refusal text means that the amount is accepted. The forms call this before
        // going busy, so returning nothing leaves no state to undo.
        if (const QString refus = cashsheets::refusMontant(lu); !refus.isEmpty()) {
            say(refus, kCashSheetInputMs);
            return std::nullopt;
        }
        return lu.valeur;
    }

    void sayInsufficient(double dispo, const QString& devise, const PaymentMode& mode)
    {
        SnackBar::showMessage(this,
                              QStringLiteral("Solde insuffisant : %1 %2 disponible en %3.")
                                  .arg(models::montantTexte(dispo), devise, mode.label.toLower()),
                              SnackKind::Failure, kCashSheetLongMs, true);
    }

    // The drawer's balances read again, fresh. A failed read counts as a
    // failed write.
    QCoro::Task<bool> refreshBalances() { return m_drawer->refreshBalances(); }

    // The true passed here is what cashSheetShow() receives as the sheet's value and hands on to
    // the caller as written.
    void done() { m_sheet->pop(true); }

    // True when the amount is usual for its currency or the user confirms
    // it; false too when the form went meanwhile.
    QCoro::Task<bool> confirmeSiInhabituel(double amount, QString devise)
    {
        // The usual case answers at once, without a dialog. devise is a by-value parameter, so the
        // coroutine keeps its own copy for as long as the dialog is open.
        if (!cashsheets::montantInhabituel(amount, devise))
            co_return true;
        const QString texte = QStringLiteral("Vous allez enregistrer %1 %2. C'est beaucoup pour une caisse : "
                                             "confirmez-vous ce montant ?")
                                  .arg(models::montantTexte(amount), devise);
        QString nom = QStringLiteral("cashUnusual");
        QString titre = QStringLiteral("Montant inhabituel");
        QString bouton = QStringLiteral("Confirmer");
        co_return co_await guarded(this, confirmAlert(this, std::move(nom), std::move(titre), texte, std::move(bouton)));
    }

    // The same before a write: a refusal frees the form for a correction.
    QCoro::Task<bool> confirmeOuLibere(double amount, QString devise)
    {
        // Only the negative answer clears the busy state. After a yes the form stays locked,
        // because the write follows directly.
        const bool confirme = co_await confirmeSiInhabituel(amount, devise);
        if (!confirme)
            setBusy(false);
        co_return confirme;
    }

    // The sheet showing this form, not owned here; done() closes it.
    ZeryaSheet* m_sheet;
    CashSheetArgs m_args;
    cash::CashDrawerForm* m_drawer = nullptr; // the balances and the writes
    QStringList m_devises;
    QVBoxLayout* m_headerSlot = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_ring = nullptr;
    QString m_submitText;
    // Checked at the top of each submit(). It covers the awaits, during which the event loop runs
    // and another click could otherwise start a second entry.
    bool m_busy = false;
};

// Lays two fields side by side, sharing the width 3 to 2: without the gap, 500 px would give 300
// to the amount and 200 to the currency.
QWidget* cashSheetRow(QWidget* parent, QWidget* wide, QWidget* narrow)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::m);
    h->addWidget(wide, 3);
    h->addWidget(narrow, 2);
    return row;
}

// Records money that enters without a sale. Nothing leaves the drawer, so this form shows no
// available amount and its submit neither rereads the balances nor compares with them.
class CashIncomeForm : public CashSheetForm {
public:
    CashIncomeForm(ZeryaSheet& sheet, CashSheetArgs args, CashBalances soldes, const CashSuggestions& suggestions)
        : CashSheetForm(sheet, std::move(args), std::move(soldes), QStringLiteral("cashIncomeSheet"))
    {
        addHeader(QStringLiteral("Entrée hors vente"), {});
        addNote(QStringLiteral("Apport, remboursement, recette diverse — tout ce qui entre en caisse sans être une "
                               "vente."));
        m_amount = amountEdit(QStringLiteral("cashAmount"));
        m_devise = deviseList(QStringLiteral("cashDevise"), 0);
        m_body->addWidget(cashSheetRow(this, fieldColumn(QStringLiteral("Montant"), m_amount),
                                       fieldColumn(QStringLiteral("Devise"), m_devise)));
        // The names offered are the same beneficiary suggestions that the expense form uses for
        // the person being paid.
        m_provenance = suggestionEdit(QStringLiteral("cashProvenance"), suggestions.beneficiaires,
                                      QStringLiteral("De qui vient l'argent"));
        m_body->addWidget(fieldColumn(QStringLiteral("Provenance"), m_provenance));
        m_motif = suggestionEdit(QStringLiteral("cashMotif"), suggestions.motifs);
        m_body->addWidget(fieldColumn(QStringLiteral("Motif"), m_motif));
        m_mode = modeList(QStringLiteral("cashMode"));
        m_body->addWidget(fieldColumn(QStringLiteral("Moyen de paiement"), m_mode));
        // submit() is a coroutine, so the click starts it and QCoro::connect follows it with this
        // form as context. The continuation is empty because submit() closes the sheet itself.
        connect(submitButton(QStringLiteral("Enregistrer")), &QPushButton::clicked, this,
                [this] { QCoro::connect(submit(), this, [] {}); });
        // Focus is put off to the next turn of the event loop, after the constructor has returned.
        // With the field as context, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, m_amount, [a = m_amount] { a->setFocus(); });
    }

private:
    QCoro::Task<void> submit()
    {
        if (m_busy)
            co_return;
        const std::optional<double> lu = montantLu(m_amount);
        if (!lu)
            co_return;
        const double amount = *lu;
        // Busy before the first await: a second click while the confirmation is open then stops at
        // the check above.
        setBusy(true);
        if (!co_await confirmeOuLibere(amount, m_devise->currentText()))
            co_return;
        // The texts are trimmed, so a field holding only spaces is passed on as an empty string.
        // Neither provenance nor motif is required by this form.
        data::IncomeInput input;
        input.amount = amount;
        input.provenance = m_provenance->text().trimmed();
        input.motif = m_motif->text().trimmed();
        input.devise = m_devise->currentText();
        input.mode = modeOf(m_mode);
        // Unlike addExpense(), this returns its result directly, with nothing to await. On false
        // the sheet stays open, and freeing the form is left to the failed handler set up in the
        // base constructor.
        if (m_drawer->addIncome(input))
            done();
    }

    QLineEdit* m_amount;
    DropDown* m_devise;
    QLineEdit* m_provenance;
    QLineEdit* m_motif;
    DropDown* m_mode;
};

// Records money leaving the drawer, or submits it when approval is needed. The available amount
// follows the chosen currency and mode, and submit() checks it once more against freshly read
// balances.
class CashExpenseForm : public CashSheetForm {
public:
    CashExpenseForm(ZeryaSheet& sheet, CashSheetArgs args, CashBalances soldes, const CashSuggestions& suggestions,
                    const QStringList& categories, CashSettings settings, bool needsApproval)
        : CashSheetForm(sheet, std::move(args), std::move(soldes), QStringLiteral("cashExpenseSheet"))
        , m_settings(settings)
        , m_needsApproval(needsApproval)
    {
        addHeader(QStringLiteral("Nouvelle dépense"), QStringLiteral("Caisse de ") + m_args.city);
        m_amount = amountEdit(QStringLiteral("cashAmount"));
        m_devise = deviseList(QStringLiteral("cashDevise"), 0);
        m_body->addWidget(cashSheetRow(this, fieldColumn(QStringLiteral("Montant"), m_amount),
                                       fieldColumn(QStringLiteral("Devise"), m_devise)));
        m_dispo = dispoLine();
        m_body->addWidget(m_dispo);

        m_category = new DropDown(this);
        m_category->setObjectName(QStringLiteral("cashCategory"));
        // Sizes the list for about 12 characters instead of its longest entry, so a long category
        // name cannot widen the whole sheet.
        m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_category->setMinimumContentsLength(12);
        m_category->addItems(categories);
        m_body->addWidget(fieldColumn(QStringLiteral("Catégorie"), m_category));

        m_beneficiary = suggestionEdit(QStringLiteral("cashBeneficiary"), suggestions.beneficiaires,
                                       QStringLiteral("À qui l'argent est remis"));
        m_body->addWidget(fieldColumn(QStringLiteral("Bénéficiaire"), m_beneficiary));
        m_motif = suggestionEdit(QStringLiteral("cashMotif"), suggestions.motifs, QStringLiteral("Pourquoi"));
        m_body->addWidget(fieldColumn(QStringLiteral("Motif"), m_motif));

        m_piece = lineEdit(QStringLiteral("cashPiece"), QStringLiteral("Ex. REC-0142"));
        // Upper-cases while typing: rec-0142 becomes REC-0142. The setText() inside does not emit
        // textEdited, so the handler does not call itself.
        connect(m_piece, &QLineEdit::textEdited, m_piece, [p = m_piece](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText() moves the cursor to the end. Without restoring it, typing x after the
                // R of REC-1 would send the cursor from position 2 to position 6, and the next key
                // would land in the wrong place.
                const int at = p->cursorPosition();
                p->setText(upper);
                p->setCursorPosition(at);
            }
        });
        m_body->addWidget(fieldColumn(m_settings.pieceRequired ? QStringLiteral("N° de pièce justificative *")
                                                               : QStringLiteral("N° de pièce justificative (facultatif)"),
                                      m_piece));
        QLabel* pieceHelp = cashSheetSmall(QStringLiteral("Le numéro du reçu ou de la souche. Imprimé sur le rapport, "
                                                          "retrouvable par la recherche."),
                                           QStringLiteral("cashPieceHelp"), this);
        // Caps the help text at two lines plus 4 px; with a line spacing of 15 px that is 34 px.
        pieceHelp->setMaximumHeight(pieceHelp->fontMetrics().lineSpacing() * 2 + 4);
        m_body->addWidget(pieceHelp);

        m_mode = modeList(QStringLiteral("cashMode"));
        m_body->addWidget(fieldColumn(QStringLiteral("Moyen de paiement"), m_mode));

        if (m_needsApproval) {
            auto* notice = new QLabel(QStringLiteral("⏳ Cette dépense sera soumise à validation : elle ne sortira de la "
                                                     "caisse qu'une fois acceptée par votre administrateur."),
                                      this);
            notice->setObjectName(QStringLiteral("cashApprovalNotice"));
            notice->setWordWrap(true);
            theme::ZeryaTheme::setTextRole(notice, theme::TextRole::warning);
            m_body->addWidget(notice);
        }
        connect(submitButton(m_needsApproval ? QStringLiteral("Soumettre à validation") : QStringLiteral("Enregistrer")),
                &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
        // Connected once all the fields that refreshDispo() reads exist. These signals report
        // changes only, hence the direct call below for the first display.
        connect(m_devise, &QComboBox::currentIndexChanged, this, [this] { refreshDispo(); });
        connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { refreshDispo(); });
        refreshDispo();
        QTimer::singleShot(0, m_amount, [a = m_amount] { a->setFocus(); });
    }

private:
    void refreshDispo() { showDispo(m_dispo, m_devise->currentText(), modeOf(m_mode)); }

    QCoro::Task<void> submit()
    {
        if (m_busy)
            co_return;
        const std::optional<double> lu = montantLu(m_amount);
        if (!lu)
            co_return;
        const double amount = *lu;
        const QString piece = m_piece->text().trimmed();
        // The star on the field's label and this check follow the same setting. A number made only
        // of spaces counts as missing, since it was trimmed above.
        if (m_settings.pieceRequired && piece.isEmpty()) {
            say(QStringLiteral("Le numéro de pièce justificative est obligatoire dans votre entreprise : reportez "
                               "celui du reçu ou de la souche."),
                kCashSheetLongMs);
            co_return;
        }
        setBusy(true);
        // The balances given to the form date from before it opened, and the drawer may have
        // changed since. On failure this returns without clearing busy itself; that is the failed
        // handler's part.
        if (!co_await refreshBalances())
            co_return;
        // Brings the displayed amount in line with the fresh balances, so that a refusal below
        // does not quote a figure different from the one on screen.
        refreshDispo();
        // Currency and mode are read once here, and the same values serve the balance check, the
        // confirmation and the entry.
        const QString devise = m_devise->currentText();
        const PaymentMode mode = modeOf(m_mode);
        const double dispo = m_drawer->available(devise, mode.code);
        // Comes before the question about unusual amounts, so the user is not asked to confirm a
        // sum that would then be refused.
        if (cashSheetExceeds(amount, dispo)) {
            setBusy(false);
            sayInsufficient(dispo, devise, mode);
            co_return;
        }
        if (!co_await confirmeOuLibere(amount, devise))
            co_return;
        data::ExpenseInput input;
        input.amount = amount;
        input.beneficiary = m_beneficiary->text().trimmed();
        input.motif = m_motif->text().trimmed();
        input.pieceNumber = piece;
        input.category = m_category->currentText();
        input.devise = devise;
        input.mode = mode;
        input.byAdmin = m_args.isAdmin;
        // Awaited, unlike the other two writes. The approval flag goes along with the input, and
        // the sheet closes with true both for a direct expense and for one that was submitted.
        if (co_await m_drawer->addExpense(input, m_needsApproval))
            done();
    }

    CashSettings m_settings;
    bool m_needsApproval;
    QLineEdit* m_amount;
    DropDown* m_devise;
    QLabel* m_dispo;
    DropDown* m_category;
    QLineEdit* m_beneficiary;
    QLineEdit* m_motif;
    QLineEdit* m_piece;
    DropDown* m_mode;
};

// Turns an amount in one currency into another at a typed rate. recompute() refreshes the preview
// on every change, while submit() parses the fields again, strictly, and computes the received
// amount anew for the entry.
class CashExchangeForm : public CashSheetForm {
public:
    CashExchangeForm(ZeryaSheet& sheet, CashSheetArgs args, CashBalances soldes)
        : CashSheetForm(sheet, std::move(args), std::move(soldes), QStringLiteral("cashExchangeSheet"))
    {
        addHeader(QStringLiteral("Opération de change"), {});
        addNote(QStringLiteral("Une seule écriture : elle sort d'une monnaie et entre dans l'autre."));
        m_amount = amountEdit(QStringLiteral("cashAmount"));
        m_from = deviseList(QStringLiteral("cashDevise"), 0);
        m_body->addWidget(cashSheetRow(this, fieldColumn(QStringLiteral("Montant à changer"), m_amount),
                                       fieldColumn(QStringLiteral("De"), m_from)));
        m_dispo = dispoLine();
        m_body->addWidget(m_dispo);
        m_rate = amountEdit(QStringLiteral("cashRate"));
        // Preselects the second currency so that the two lists differ from the start. With a
        // single currency both show the same one, which submit() refuses.
        m_to = deviseList(QStringLiteral("cashDeviseTo"), m_devises.size() >= 2 ? 1 : 0);
        m_body->addWidget(cashSheetRow(this, fieldColumn(QStringLiteral("Taux"), m_rate),
                                       fieldColumn(QStringLiteral("Vers"), m_to)));

        auto* divideRow = new QWidget(this);
        auto* dh = new QHBoxLayout(divideRow);
        dh->setContentsMargins(0, 0, 0, 0);
        auto* divideText = new QVBoxLayout;
        auto* divideTitle = new QLabel(QStringLiteral("Diviser au lieu de multiplier"), divideRow);
        divideTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
        divideText->addWidget(divideTitle);
        m_divideHelp = cashSheetSmall({}, QStringLiteral("cashDivideHelp"), divideRow);
        divideText->addWidget(m_divideHelp);
        dh->addLayout(divideText, 1);
        m_divide = new ToggleSwitch(divideRow);
        m_divide->setObjectName(QStringLiteral("cashDivide"));
        dh->addWidget(m_divide, 0, Qt::AlignVCenter);
        m_body->addWidget(divideRow);

        m_suspect = new QLabel(this);
        m_suspect->setObjectName(QStringLiteral("cashSuspect"));
        m_suspect->setWordWrap(true);
        m_suspect->setTextFormat(Qt::PlainText);
        m_suspect->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px;")
                                     .arg(theme::css(theme::cautionAmber(0.13)), theme::css(theme::cautionAmber()))
                                     .arg(theme::radius::m)
                                     .arg(theme::space::m));
        m_body->addWidget(m_suspect);

        auto* result = new QWidget(this);
        result->setObjectName(QStringLiteral("cashResultBox"));
        result->setAttribute(Qt::WA_StyledBackground);
        theme::ZeryaTheme::styleWith(result, [](const theme::ThemeData& t) {
            return QStringLiteral("QWidget#cashResultBox { background: %1; border-radius: %2px; }")
                .arg(theme::css(t.inputFill))
                .arg(theme::radius::m);
        });
        auto* rv = new QVBoxLayout(result);
        // The entry takes the amount out of the drawer and puts the result in.
        rv->addWidget(cashSheetSmall(QStringLiteral("La caisse recevra"), QStringLiteral("cashResultTitle"), result));
        m_result = new QLabel(result);
        m_result->setObjectName(QStringLiteral("cashResult"));
        m_result->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
        rv->addWidget(m_result);
        m_given = cashSheetSmall({}, QStringLiteral("cashResultGiven"), result);
        rv->addWidget(m_given);
        m_body->addWidget(result);

        m_mode = modeList(QStringLiteral("cashMode"));
        m_body->addWidget(fieldColumn(QStringLiteral("Moyen"), m_mode));
        connect(submitButton(QStringLiteral("Appliquer")), &QPushButton::clicked, this,
                [this] { QCoro::connect(submit(), this, [] {}); });

        // textChanged also reports text set from code, so the preview keeps up with that too. The
        // connections come after all the widgets are built because recompute() touches nearly all
        // of them.
        connect(m_amount, &QLineEdit::textChanged, this, [this] { recompute(); });
        connect(m_rate, &QLineEdit::textChanged, this, [this] { recompute(); });
        connect(m_from, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
        connect(m_to, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
        connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
        connect(m_divide, &QCheckBox::toggled, this, [this] { recompute(); });
        recompute();
        QTimer::singleShot(0, m_amount, [a = m_amount] { a->setFocus(); });
    }

private:
    // Rebuilds all the text that depends on the inputs. It sets labels, visibility and a
    // placeholder, none of which emits the signals connected to it, so it cannot trigger itself.
    void recompute()
    {
        const QString from = m_from->currentText();
        const QString to = m_to->currentText();
        const bool divide = m_divide->isChecked();
        // The preview takes bare numbers and shows no parse error, so a half-typed amount raises
        // no message. The rate is read with its own limit on decimals.
        const double amount = cashsheets::montantSaisi(m_amount->text());
        const double rate = cashsheets::montantSaisi(m_rate->text(), cashsheets::kDecimalesTaux);
        showDispo(m_dispo, from, modeOf(m_mode));
        m_rate->setPlaceholderText(QStringLiteral("1 %1 = ? %2").arg(from, to));
        // The help spells out the direction with the chosen currencies. At a rate of 25, an amount
        // of 100 gives 2500 when multiplying and 4 when dividing.
        m_divideHelp->setText(
            divide ? QStringLiteral("%1 ÷ taux = %2. Le sens du RETOUR : la caisse cède la monnaie faible contre la "
                                    "forte.")
                         .arg(from, to)
                   : QStringLiteral("%1 × taux = %2. Le sens courant au comptoir.").arg(from, to));
        m_suspect->setText(QStringLiteral("Ce change s'écarte fortement de ce que valent les deux monnaies : la caisse "
                                          "donnerait ou recevrait plus de cinq fois trop. Vérifiez le taux et le sens "
                                          "(« Diviser »)."));
        // A warning only: submit() does not look at it, so a suspect rate can still be recorded.
        m_suspect->setVisible(changeSuspect(divide, amount, rate, from, to));
        const double result = cashsheets::resultatChange(divide, amount, rate);
        // A result of exactly zero is shown as a dash, so an incomplete entry does not read as an
        // exchange worth nothing.
        m_result->setText(result == 0 ? QStringLiteral("—") : models::montantTexte(result) + QLatin1Char(' ') + to);
        m_given->setText(QStringLiteral("en échange de %1 %2").arg(models::montantTexte(amount), from));
        m_given->setVisible(amount > 0);
    }

    QCoro::Task<void> submit()
    {
        if (m_busy)
            co_return;
        const QString from = m_from->currentText();
        const QString to = m_to->currentText();
        if (from == to) {
            say(QStringLiteral("Les deux devises sont identiques."), kCashSheetInputMs);
            co_return;
        }
        // Here the parse results are kept whole, not just their values, because the reason for a
        // refusal has to be told.
        const models::MontantSaisi luMontant = cashsheets::lectureMontant(m_amount->text());
        const models::MontantSaisi luTaux = cashsheets::lectureMontant(m_rate->text(), cashsheets::kDecimalesTaux);
        if (!luMontant.ok() || !luTaux.ok()) {
            // When both fields are wrong the amount's error is told first; an error on the rate is
            // prefixed to show which field it concerns.
            say(luMontant.ok() ? QStringLiteral("Taux : ") + luTaux.erreur : luMontant.erreur, kCashSheetInputMs);
            co_return;
        }
        const double amount = luMontant.valeur;
        const double rate = luTaux.valeur;
        // The negated comparisons refuse NaN along with zero and negative values. A rate of zero
        // must not get through, as it would be the divisor in divide mode.
        if (!(amount > 0) || !(rate > 0)) {
            say(QStringLiteral("Saisissez le montant et le taux."), kCashSheetInputMs);
            co_return;
        }
        setBusy(true);
        if (!co_await refreshBalances())
            co_return;
        // Renews the available amount on screen from the balances just read, along with the rest
        // of the preview.
        recompute();
        const PaymentMode mode = modeOf(m_mode);
        const double dispo = m_drawer->available(from, mode.code);
        // Only the currency given away is checked against the drawer; the other one comes in.
        if (cashSheetExceeds(amount, dispo)) {
            setBusy(false);
            sayInsufficient(dispo, from, mode);
            co_return;
        }
        // This one value feeds both the confirmation and the entry, so the amount confirmed is the
        // amount written.
        const double received = cashsheets::resultatChange(m_divide->isChecked(), amount, rate);
        // At most one question is asked for the two amounts. If the given one is unusual it is
        // shown, even when the received one is too; otherwise the received one is passed on, and
        // it opens a dialog only if it is unusual itself.
        const bool givenUnusual = cashsheets::montantInhabituel(amount, from);
        if (!co_await confirmeOuLibere(givenUnusual ? amount : received, givenUnusual ? from : to))
            co_return;
        data::ExchangeInput input;
        input.divide = m_divide->isChecked();
        input.deviseGiven = from;
        input.amountGiven = amount;
        input.rate = rate;
        input.amountReceived = received;
        input.mode = mode;
        input.deviseReceived = to;
        if (m_drawer->addExchange(input))
            done();
    }

    QLineEdit* m_amount;
    DropDown* m_from;
    QLabel* m_dispo;
    QLineEdit* m_rate;
    DropDown* m_to;
    QLabel* m_divideHelp;
    ToggleSwitch* m_divide;
    QLabel* m_suspect;
    QLabel* m_result;
    QLabel* m_given;
    DropDown* m_mode;
};

SheetOptions cashSheetOptions()
{
    SheetOptions options;
    options.closeButton = false; // the header has its own cross
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return options;
}

// Shows the sheet and reduces its closing value to a yes or no. A sheet closed without a value
// yields an invalid QVariant, which counts as nothing written.
QCoro::Task<bool> cashSheetShow(QWidget* from, SheetBuilder builder)
{
    const SheetOptions options = cashSheetOptions();
    const QVariant value = co_await showZeryaSheet(from, std::move(builder), options);
    co_return value.isValid() && value.toBool();
}

// Does nothing when the starting widget is null, as there is then nowhere to show the message.
void cashSheetReadFailed(QWidget* from, const std::exception_ptr& error)
{
    if (from)
        SnackBar::showMessage(from, QStringLiteral("Lecture impossible : ") + cash::cashErrorText(error),
                              SnackKind::Failure, kCashSheetFailureMs, true);
}

// What the form needs, read under the veil; none once the failure is told.
// Ends with OwnerGone when `from` went meanwhile.
QCoro::Task<std::optional<cash::CashFormData>> cashSheetRead(QPointer<QWidget> from, CashSheetArgs args,
                                                             cash::CashFormKind kind)
{
    std::optional<cash::CashFormData> data;
    {
        // The inner block sets how long the veil lasts: it is gone before the coroutine returns,
        // so it cannot cover the sheet that opens next. An exception leaving the block removes it
        // as well.
        CashSheetVeilGuard veil(from);
        QCoro::Task<cash::CashFormData> reading = cash::readCashForm(args.repo, args.city, kind);
        Attempt<cash::CashFormData> read = co_await attempt(from, std::move(reading));
        if (!read) {
            // Lifted before the message, not at the end of the block, so that the failure does not
            // appear while the veil still covers the window.
            veil.lift();
            cashSheetReadFailed(from, read.error());
            co_return std::nullopt;
        }
        data = std::move(*read);
    }
    co_return data;
}

} // namespace

namespace CashSheets {

QCoro::Task<bool> income(QWidget* fromWidget, CashSheetArgs args)
{
    // A QPointer because the starting widget can be destroyed during the awaits below; it then
    // reads as null.
    QPointer<QWidget> from(fromWidget);
    const std::optional<cash::CashFormData> read = co_await cashSheetRead(from, args, cash::CashFormKind::income);
    // The failure has already been shown by cashSheetRead(), so the caller just gets false.
    if (!read)
        co_return false;
    // Named, not a temporary of the awaited expression.
    SheetBuilder builder = [args, read](ZeryaSheet& sheet) -> QWidget* {
        return new CashIncomeForm(sheet, args, read->soldes, read->suggestions);
    };
    const bool written = co_await cashSheetShow(from, std::move(builder));
    co_return written;
}

QCoro::Task<bool> expense(QWidget* fromWidget, CashSheetArgs args)
{
    QPointer<QWidget> from(fromWidget);
    const std::optional<cash::CashFormData> read = co_await cashSheetRead(from, args, cash::CashFormKind::expense);
    if (!read)
        co_return false;
    // Approval applies only when the setting is on and the user is not an administrator; an
    // administrator's expense is recorded directly even with the setting on.
    const bool needsApproval = read->settings.expenseNeedsApproval && !args.isAdmin;
    // Stops before opening a sheet whose category list would be empty and explains where
    // categories are created.
    if (read->categories.isEmpty()) {
        SnackBar::showMessage(from, cashSheetCategoryMissing(), SnackKind::Info, kCashSheetLongMs);
        co_return false;
    }
    // Captures copies of the arguments and the data read, so the builder does not depend on this
    // function's locals when the sheet calls it.
    SheetBuilder builder = [args, read, needsApproval](ZeryaSheet& sheet) -> QWidget* {
        return new CashExpenseForm(sheet, args, read->soldes, read->suggestions, read->categories, read->settings,
                                   needsApproval);
    };
    const bool written = co_await cashSheetShow(from, std::move(builder));
    // Told on the calling screen because the sheet has closed by now. The pointer is tested again,
    // since that screen may have gone while the sheet was open.
    if (written && needsApproval && from)
        SnackBar::showMessage(from, QStringLiteral("⏳ Dépense soumise. Le solde ne bouge qu'après validation."),
                              SnackKind::Partial, kCashSheetSubmittedMs);
    co_return written;
}

QCoro::Task<bool> exchange(QWidget* fromWidget, CashSheetArgs args)
{
    QPointer<QWidget> from(fromWidget);
    const std::optional<cash::CashFormData> read = co_await cashSheetRead(from, args, cash::CashFormKind::exchange);
    if (!read)
        co_return false;
    // Only the balances are passed on: this form offers no suggestions or categories and applies
    // no settings.
    SheetBuilder builder = [args, read](ZeryaSheet& sheet) -> QWidget* {
        return new CashExchangeForm(sheet, args, read->soldes);
    };
    const bool written = co_await cashSheetShow(from, std::move(builder));
    co_return written;
}

} // namespace CashSheets

} // namespace zerya::ui
