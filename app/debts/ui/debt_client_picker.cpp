/*
 * A search field drives a list of clients, and the picked one closes the sheet and becomes the
 * result of show. Typing runs saisie, which records the trimmed text and has planifier wait before
 * chercher asks the search function. The other path is creer, which asks for the new client's
 * details, has the record created and picks a conversation built on the device. Both paths meet in
 * choisir. The handlers change m_query, m_results and m_loading first and then call redessiner,
 * which rebuilds the list from those three, so a change to them stays invisible until it is
 * called.
 */
#include "debts/ui/debt_client_picker.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/client_phone.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Keeps the digits in their order and drops the rest: "+243 812-345-678" gives "243812345678", and
// a plain name gives an empty string.
QString pickerDigits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out.append(c);
    return out;
}

// Builds the default form behind m_dialogue. It completes with nothing when the dialog ends in
// anything but Accepted; otherwise it returns the trimmed fields, with the number reduced to
// digits. It does not check the number's length, which creer does for whichever dialogue is in
// use.
QCoro::Task<std::optional<DebtClientPicker::NouveauClient>>
pickerAsk(QWidget* from, DebtClientPicker::NouveauClient initial, bool focusNumero)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("newClientDialog"), QStringLiteral("Nouveau client"));
    auto* box = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* numero = new QLineEdit(initial.numero, dialog);
    numero->setObjectName(QStringLiteral("newClientNumber"));
    numero->setPlaceholderText(QStringLiteral("243812345678"));
    // Letters, spaces and "+" are refused while typing. The pattern also accepts an empty field,
    // so the form can be confirmed without a number.
    numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), numero));
    auto* nom = new QLineEdit(initial.nom, dialog);
    nom->setObjectName(QStringLiteral("newClientName"));
    auto* entreprise = new QLineEdit(initial.entreprise, dialog);
    entreprise->setObjectName(QStringLiteral("newClientCompany"));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton* no = addDialogAction(actions, dialog, QStringLiteral("newClientCancel"), QStringLiteral("Annuler"));
    QPushButton* yes = addDialogAction(actions, dialog, QStringLiteral("newClientCreate"), QStringLiteral("Créer"));
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    if (box) {
        box->addWidget(new QLabel(QStringLiteral("Numéro WhatsApp"), dialog));
        box->addWidget(numero);
        auto* help = new QLabel(QStringLiteral("Avec l'indicatif du pays, sans + ni espaces."), dialog);
        theme::ZeryaTheme::setTextRole(help, theme::TextRole::muted);
        box->addWidget(help);
        box->addWidget(new QLabel(QStringLiteral("Nom du contact"), dialog));
        box->addWidget(nom);
        box->addWidget(new QLabel(QStringLiteral("Entreprise (facultatif)"), dialog));
        box->addWidget(entreprise);
        box->addLayout(actions);
    }
    (focusNumero ? numero : nom)->setFocus();
    DebtClientPicker::NouveauClient read;
    // The fields are copied out inside this callback, so nothing after the await touches the
    // dialog's widgets. The captures by reference hold because these locals live in the
    // coroutine's frame, which stays in place while it is suspended.
    std::function<void(int)> readFields = [&](int) {
        read = {pickerDigits(numero->text()), nom->text().trimmed(), entreprise->text().trimmed()};
    };
    const int answer = co_await runAlertDialog(dialog, std::move(readFields));
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return read;
}

} // namespace

// An empty dialogue falls back to pickerAsk, so creer can call m_dialogue without testing it. The
// title label and the list layout must exist before the closing redessiner call, which writes to
// both.
DebtClientPicker::DebtClientPicker(Recherche recherche, Creation creation, QString depart, ZeryaSheet* sheet,
                                   QWidget* parent, Dialogue dialogue)
    : QWidget(parent)
    , m_chercher(std::move(recherche))
    , m_creer(std::move(creation))
    , m_dialogue(dialogue ? std::move(dialogue) : Dialogue(pickerAsk))
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("debtClientPicker"));
    auto* layout = new QVBoxLayout(this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("pickerSearch"));
    m_field->setPlaceholderText(QStringLiteral("Nom, entreprise ou numéro…"));
    m_field->setClearButtonEnabled(true);
    layout->addWidget(m_field);

    auto* create = new QPushButton(this);
    create->setObjectName(QStringLiteral("pickerCreate"));
    create->setFlat(true);
    auto* createLayout = new QVBoxLayout(create);
    m_createTitle = new QLabel(create);
    m_createTitle->setObjectName(QStringLiteral("pickerCreateTitle"));
    createLayout->addWidget(m_createTitle);
    auto* createSub = new QLabel(QStringLiteral("Pour un client qui n'a jamais écrit sur WhatsApp."), create);
    theme::ZeryaTheme::setTextRole(createSub, theme::TextRole::muted);
    createLayout->addWidget(createSub);
    // A push button sizes itself from its own text and icon and ignores a layout placed inside it.
    // Without this minimum the two labels would be squeezed into the height of an empty button.
    create->setMinimumHeight(createLayout->sizeHint().height());
    connect(create, &QPushButton::clicked, this, [this] { creer(); });
    layout->addWidget(create);
    layout->addWidget(theme::ZeryaTheme::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    // The starting text is set before textChanged is connected, so saisie does not run for it. The
    // query and loading flag are therefore set by hand, with a shorter wait than for typed text
    // (120 ms against 280), since no further keystroke is expected.
    const QString start = depart.trimmed();
    m_field->setText(start);
    m_query = start;
    if (!start.isEmpty()) {
        m_loading = true;
        planifier(120);
    }
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { saisie(text); });
    m_field->setFocus();
    redessiner();
}

// The company comes first; a company of spaces counts as none and the contact name takes its
// place.
QString DebtClientPicker::titre(const models::Conversation& c)
{
    const QString entreprise = c.business.entreprise.trimmed();
    return entreprise.isEmpty() ? c.contactName : entreprise;
}

// The contact name appears here only when titre already shows the company. Company "Kin", contact
// "Awa" and phone 243812345678 give "Awa · +243812345678" under "Kin"; without the company, "Awa"
// is the title and this line is just "+243812345678".
QString DebtClientPicker::sousTitre(const models::Conversation& c)
{
    if (!c.business.entreprise.trimmed().isEmpty() && !c.contactName.trimmed().isEmpty())
        return c.contactName + QStringLiteral(" · +") + c.phone;
    return QStringLiteral("+") + c.phone;
}

// The same digits serve as conversation id, phone and WhatsApp number, so the caller must pass
// them already normalised, without "+" or spaces.
models::Conversation DebtClientPicker::nouvelleConversation(const QString& chiffres, const QString& nom,
                                                            const QString& entreprise)
{
    models::Conversation c;
    c.conversationId = chiffres;
    c.phone = chiffres;
    c.contactName = nom;
    c.business.telWhatsapp = chiffres;
    c.business.entreprise = entreprise;
    c.status = QStringLiteral("open");
    c.lastMessageTime = zerya::now().toLocalTime();
    return c;
}

// Runs on each change of the field. Earlier rows stay in m_results while a new search is pending,
// so the list does not blink between keystrokes. Emptying the field clears them at once and starts
// no search; an answer still on its way is then dropped by chercher, as its text differs from the
// empty query.
void DebtClientPicker::saisie(const QString& text)
{
    m_query = text.trimmed();
    m_debounce = {};
    if (m_query.isEmpty()) {
        m_results.clear();
        m_loading = false;
    } else {
        m_loading = true;
        planifier(280);
    }
    redessiner();
}

// The timer may fire after the picker is destroyed, hence the guarded pointer instead of a plain
// this. The query is read when the timer fires, not when it is set.
void DebtClientPicker::planifier(qint64 delayMs)
{
    QPointer<DebtClientPicker> self(this);
    m_debounce = Clock::current().singleShot(delayMs, [self] {
        if (self)
            self->chercher(self->m_query);
    });
}

// The text is taken by value: a reference to m_query would follow later typing, and the comparison
// after the await would then compare the query with itself.
QCoro::Task<void> DebtClientPicker::chercher(QString text)
{
    // The number tells apart two searches for the same text. If "kin" is searched, changed to
    // "kina" and back to "kin", the second "kin" search raises the counter to 2 and a late answer
    // from search 1 is dropped although its text matches. A dropped answer leaves m_loading alone,
    // because the newer search or the emptied field settles it.
    const int mine = ++m_counter;
    Attempt<QList<models::Conversation>> found = co_await attempt(this, m_chercher(text, 30));
    // An answer for a text the field no longer holds is dropped, even
    // before the next search has started.
    if (mine != m_counter || text != m_query)
        co_return;
    if (found) {
        m_results = std::move(*found);
    } else {
        m_results.clear();
        zlog("", QStringLiteral("Recherche client : ") + errorText(found.error()));
    }
    m_loading = false;
    redessiner();
}

QCoro::Task<void> DebtClientPicker::creer()
{
    // The typed text is sorted into the right field of the form. "+243 812 345 678" holds 12
    // digits and prefills the number, with the cursor on the name; "Kin 12" holds 2, so the whole
    // text prefills the name and the cursor goes to the number.
    const QString chiffres = pickerDigits(m_query);
    const bool court = chiffres.size() < 8;
    NouveauClient initial;
    if (court)
        initial.nom = m_query;
    else
        initial.numero = chiffres;
    const std::optional<NouveauClient> answer = co_await guarded(this, m_dialogue(this, initial, court));
    if (!answer)
        co_return;
    // Checked again on the answer, since the number may have been left empty or shortened in the
    // form. Nothing has been created or marked as loading at this point, so returning needs no
    // undoing.
    if (answer->numero.size() < 8) {
        SnackBar::showMessage(this, QStringLiteral("Numéro incomplet : indicatif du pays compris."), SnackKind::Failure,
                              4000);
        co_return;
    }
    m_loading = true;
    redessiner();
    // This id goes both to the creation call and into the local conversation, so the two refer to
    // the same client.
    const QString id = models::idClientDepuisTelephone(answer->numero);
    // The argument order differs from nouvelleConversation below: company, name, digits here, and
    // digits, name, company there. All are strings, so the compiler does not catch a swap.
    const Attempt<void> created = co_await attempt(this, m_creer(answer->entreprise, answer->nom, id));
    if (created) {
        choisir(nouvelleConversation(id, answer->nom, answer->entreprise));
    } else {
        m_loading = false;
        redessiner();
        SnackBar::failure(this, QStringLiteral("Création impossible : ") + failureText(created.error()));
    }
}

// The conversation travels in a QVariant, and show looks for exactly this type. With no sheet, or
// one already destroyed, nothing happens.
void DebtClientPicker::choisir(const models::Conversation& c)
{
    if (m_sheet)
        m_sheet->pop(QVariant::fromValue(c));
}

// Throws the rows away and builds them again. With no rows, the message depends on the order of
// the tests: an empty query gives the typing hint, a running search the waiting text, and only a
// finished search says that nobody matches.
void DebtClientPicker::redessiner()
{
    m_createTitle->setText(m_query.isEmpty() ? QStringLiteral("Créer un nouveau client")
                                             : QStringLiteral("Créer « ") + m_query + QStringLiteral(" »"));
    clearLayout(m_listLayout);
    const QList<models::Conversation> shown = m_query.isEmpty() ? QList<models::Conversation>{} : m_results;
    if (shown.isEmpty()) {
        QString text;
        if (m_query.isEmpty())
            text = QStringLiteral("Tapez un nom, une entreprise ou un numéro.");
        else if (m_loading)
            text = QStringLiteral("Recherche…");
        else
            text = QStringLiteral("Aucun client ne correspond à « ") + m_query + QStringLiteral(" ».")
                   + QLatin1Char('\n') + QStringLiteral("Créez-le avec le bouton ci-dessus.");
        auto* label = new QLabel(text, m_list);
        label->setObjectName(QStringLiteral("pickerEmpty"));
        label->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(label);
    } else {
        for (const models::Conversation& c : shown) {
            auto* row = new QPushButton(titre(c) + QLatin1Char('\n') + sousTitre(c), m_list);
            row->setObjectName(QStringLiteral("pickerRow"));
            row->setFlat(true);
            // The conversation is captured by copy, because the loop's reference and m_results may
            // be gone or replaced by the time the row is clicked.
            connect(row, &QPushButton::clicked, this, [this, c] { choisir(c); });
            m_listLayout->addWidget(row);
        }
    }
    m_listLayout->addStretch();
}

// The functions are copied into the builder, and each picker it makes receives its own. A result
// that holds no conversation, as when the sheet closes without a choice, becomes nothing.
QCoro::Task<std::optional<models::Conversation>> DebtClientPicker::show(QWidget* context, Recherche recherche,
                                                                        Creation creation, QString depart)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [=](ZeryaSheet& sheet) -> QWidget* {
        return new DebtClientPicker(recherche, creation, depart, &sheet);
    };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    if (!value.canConvert<models::Conversation>())
        co_return std::nullopt;
    co_return value.value<models::Conversation>();
}

} // namespace zerya::ui
