/*
 * Builds the counter-sale screen's sections and wires them to the screen's state. Each builder
 * creates its widgets once, stores in members those that a later redraw must reach, and returns
 * the section for the caller to lay out. User input follows one path: a signal handler updates a
 * member or calls a screen method, then a redraw shows the result. The builders must therefore run
 * before any redraw, since redrawSuccursale, for one, uses its widget pointers unchecked. Handlers
 * listen to signals that Qt emits for user actions only, so redraws can set values without
 * triggering them.
 */
#include "operations/ui/sale/sale_screen.h"

#include "common/theme/zerya_theme.h"
#include "operations/ui/sale/sale_screen_parts.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

QFrame* saleScreenBox(QWidget* parent, const QString& name)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    return box;
}

// Plain text is forced because QLabel otherwise guesses the format: a name or message containing
// tags would be rendered as rich text. An empty name leaves the object name unset.
QLabel* saleScreenLabel(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Building -----------------------------------------------------------------------------

QWidget* SaleScreen::buildNature()
{
    auto* box = new QWidget(this);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_natureSale = new QPushButton(QStringLiteral("Vente payée"), box);
    m_natureSale->setObjectName(QStringLiteral("saleNatureSale"));
    m_natureInvoice = new QPushButton(QStringLiteral("Facture à payer"), box);
    m_natureInvoice->setObjectName(QStringLiteral("saleNatureInvoice"));
    // A click toggles a checkable button by itself, even one already checked, and no button group
    // links these two. Their checked states therefore have to be set again from the chosen nature.
    for (QPushButton* b : {m_natureSale, m_natureInvoice}) {
        b->setCheckable(true);
        row->addWidget(b, 1);
    }
    connect(m_natureSale, &QPushButton::clicked, this, [this] { setNature(models::OperationKind::sale); });
    connect(m_natureInvoice, &QPushButton::clicked, this, [this] { setNature(models::OperationKind::invoice); });
    lay->addLayout(row);
    m_dueDate = new QPushButton(box);
    m_dueDate->setObjectName(QStringLiteral("saleDueDate"));
    m_dueDate->setFlat(true);
    connect(m_dueDate, &QPushButton::clicked, this, [this] { choisirEcheance(); });
    lay->addWidget(m_dueDate);
    return box;
}

QWidget* SaleScreen::buildSuccursale()
{
    m_branchBox = new QWidget(this);
    m_branchBox->setObjectName(QStringLiteral("saleBranchBox"));
    auto* lay = new QVBoxLayout(m_branchBox);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(saleScreenLabel(QStringLiteral("Succursale"), m_branchBox));
    m_branch = new DropDown(m_branchBox);
    m_branch->setObjectName(QStringLiteral("saleBranch"));
    m_branch->setPlaceholderText(QStringLiteral("Choisir la succursale"));
    // activated fires for a user's choice even when the same entry is picked again, so the id is
    // compared with the current branch to avoid reading the same stock levels twice.
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        const QString id = m_branch->itemData(index).toString();
        if (!id.isEmpty() && id != m_controller->cityId())
            startTask(choisirSuccursale(id));
    });
    lay->addWidget(m_branch);
    m_branchHint = saleScreenLabel(QStringLiteral("Votre compte n'est rattaché à aucune succursale : la vente prend "
                                                  "le stock de celle choisie ici."),
                                   m_branchBox, QStringLiteral("saleBranchHint"));
    theme::ZeryaTheme::setTextRole(m_branchHint, theme::TextRole::hint);
    lay->addWidget(m_branchHint);
    // Hidden until redrawSuccursale knows the branches and whether this seller has to choose one.
    m_branchBox->setVisible(false);
    return m_branchBox;
}

void SaleScreen::redrawSuccursale()
{
    // Only a choice to make is shown: one branch is taken by itself.
    const QList<models::City>& branches = m_controller->branches();
    // With a seller who must choose, three branches show the box, while one or none keeps it
    // hidden.
    m_branchBox->setVisible(m_controller->choosesBranch() && branches.size() > 1);
    // Refilling the list and moving its index would otherwise emit index-change signals for a
    // choice nobody made.
    const QSignalBlocker quiet(m_branch);
    if (m_branch->count() != branches.size()) {
        m_branch->clear();
        // The id travels as item data, which the activated handler and findData below rely on. It
        // also serves as the label when the name is blank.
        for (const models::City& city : branches)
            m_branch->addItem(city.name.trimmed().isEmpty() ? city.id : city.name.trimmed(), city.id);
    }
    const QString& cityId = m_controller->cityId();
    // Index -1 selects nothing, so the placeholder shows. findData also returns -1 when the
    // current branch is not in the list.
    m_branch->setCurrentIndex(cityId.isEmpty() ? -1 : m_branch->findData(cityId));
}

QWidget* SaleScreen::buildClient()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("saleClient"));
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(saleScreenLabel(QStringLiteral("Client (facultatif)"), box));
    auto* row = new QHBoxLayout;
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("saleClientName"));
    m_name->setPlaceholderText(QStringLiteral("Nom"));
    m_nameChosen = m_name->addAction(icons::icon(u"check_circle", theme::successGreen(), 18),
                                     QLineEdit::TrailingPosition);
    m_nameChosen->setObjectName(QStringLiteral("saleClientChosenIcon"));
    m_nameChosen->setVisible(false);
    m_whatsapp = new QLineEdit(box);
    m_whatsapp->setObjectName(QStringLiteral("saleClientWhatsapp"));
    m_whatsapp->setPlaceholderText(QStringLiteral("243…"));
    // This only suggests a keypad to on-screen keyboards; it does not restrict what can be typed,
    // and no validator is set here.
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    row->addWidget(m_name, 1);
    row->addWidget(m_whatsapp, 1);
    lay->addLayout(row);
    // textEdited is not emitted by setText, so the correction below does not call this handler
    // again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Words capitalised as they are typed.
        QString shown = text;
        // Only the first letter of each word is raised and the rest is kept: "jean paul" becomes
        // "Jean Paul", and "jean-paul" becomes "Jean-paul" because only whitespace starts a new
        // word.
        for (int i = 0; i < shown.size(); ++i) {
            if ((i == 0 || shown.at(i - 1).isSpace()) && shown.at(i).isLower())
                shown[i] = shown.at(i).toUpper();
        }
        if (shown != text) {
            // setText moves the cursor to the end, which would disrupt typing in the middle of a
            // name. The old position stays valid because each character is replaced by exactly
            // one.
            const int at = m_name->cursorPosition();
            m_name->setText(shown);
            m_name->setCursorPosition(at);
        }
        // Once the name is edited by hand, it may no longer be that of the client picked from the
        // proposals, so the pick is dropped before the search and the redraw.
        m_client.reset();
        chercherClient(shown);
        redrawClient();
    });
    connect(m_whatsapp, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Dropped first, so that the full redraw no longer sees the client picked earlier.
        m_client.reset();
        redraw();
        chercherClient(text);
    });
    m_proposals = new QWidget(box);
    m_proposals->setObjectName(QStringLiteral("saleProposals"));
    m_proposalsBox = new QVBoxLayout(m_proposals);
    m_proposalsBox->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_proposals);
    return box;
}

QWidget* SaleScreen::buildPaiement()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("salePayment"));
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(saleScreenLabel(QStringLiteral("Paiement"), box));
    lay->addWidget(saleScreenLabel(QStringLiteral("Mode"), box));
    m_mode = new DropDown(box);
    m_mode->setObjectName(QStringLiteral("saleMode"));
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        // The row number is used directly as an index into this list, so the drop-down must be
        // filled in the same order. The bounds check keeps the current mode if the row has no
        // match.
        const QList<models::PaymentMode>& modes = models::PaymentMode::all();
        if (index >= 0 && index < modes.size())
            m_modePaiement = modes.at(index);
        redraw();
    });
    lay->addWidget(m_mode);
    m_amountLabel = saleScreenLabel({}, box, QStringLiteral("saleAmountLabel"));
    lay->addWidget(m_amountLabel);
    m_amount = new QLineEdit(box);
    m_amount->setObjectName(QStringLiteral("saleAmount"));
    // The pattern limits the characters, not the shape of the number: empty text and "1.2,3" both
    // pass, so whoever reads the field must still parse it.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        // Marks the amount as typed by the cashier. Filling the field with setText does not come
        // through here, so the flag tells the two apart.
        m_montantSaisi = true;
        redrawPaiement();
    });
    lay->addWidget(m_amount);
    m_change = saleScreenLabel({}, box, QStringLiteral("saleChange"));
    lay->addWidget(m_change);
    return box;
}

QWidget* SaleScreen::buildOptions()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("saleOptions"));
    auto* lay = new QVBoxLayout(box);
    m_optionsHeader = new QToolButton(box);
    m_optionsHeader->setObjectName(QStringLiteral("saleOptionsHeader"));
    m_optionsHeader->setText(QStringLiteral("Options"));
    m_optionsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_optionsHeader->setAutoRaise(true);
    connect(m_optionsHeader, &QToolButton::clicked, this, [this] {
        m_optionsOpen = !m_optionsOpen;
        redrawOptions();
    });
    lay->addWidget(m_optionsHeader);
    m_optionsSummary = saleScreenLabel({}, box, QStringLiteral("saleOptionsSummary"));
    theme::ZeryaTheme::setTextRole(m_optionsSummary, theme::TextRole::hint);
    lay->addWidget(m_optionsSummary);
    m_optionsBody = new QWidget(box);
    auto* body = new QVBoxLayout(m_optionsBody);
    body->setContentsMargins(0, 0, 0, 0);
    // Adds a checkbox with a hint line under it, named after the checkbox plus "Hint". The hint is
    // handed back through the pointer when the caller needs to set its text; null is accepted.
    auto option = [this, body](const QString& name, const QString& title, QLabel** hint) {
        auto* check = new QCheckBox(title, m_optionsBody);
        check->setObjectName(name);
        body->addWidget(check);
        auto* sub = saleScreenLabel({}, m_optionsBody, name + QStringLiteral("Hint"));
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        body->addWidget(sub);
        if (hint)
            *hint = sub;
        return check;
    };
    // A local is enough here: this hint's text is fixed, whereas the other two are kept in members
    // for later updates.
    QLabel* printHint = nullptr;
    m_optPrint = option(QStringLiteral("saleOptPrint"), QStringLiteral("Imprimer le ticket"), &printHint);
    printHint->setText(QStringLiteral("Ne demande aucun réseau."));
    m_optSave = option(QStringLiteral("saleOptSave"), QStringLiteral("Enregistrer dans mes clients"), &m_optSaveHint);
    m_optSaveHint->setText(QStringLiteral("Crée sa fiche s'il n'en a pas encore."));
    m_optWhatsapp =
        option(QStringLiteral("saleOptWhatsapp"), QStringLiteral("Envoyer le reçu par WhatsApp"), &m_optWhatsappHint);
    // clicked, unlike toggled, is not emitted by setChecked, so redrawOptions can set the boxes
    // from these flags without looping back.
    connect(m_optPrint, &QCheckBox::clicked, this, [this](bool on) {
        m_optionPrint = on;
        redrawOptions();
    });
    connect(m_optSave, &QCheckBox::clicked, this, [this](bool on) {
        m_optionSave = on;
        redrawOptions();
    });
    connect(m_optWhatsapp, &QCheckBox::clicked, this, [this](bool on) {
        m_optionWhatsapp = on;
        redrawOptions();
    });
    lay->addWidget(m_optionsBody);
    return box;
}

QWidget* SaleScreen::buildBarre()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("saleBottomBar"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* left = new QVBoxLayout;
    m_lineCount = saleScreenLabel({}, bar, QStringLiteral("saleLineCount"));
    m_total = saleScreenLabel({}, bar, QStringLiteral("saleTotal"));
    // The size is derived from the label's own font, so the total keeps its proportion to the base
    // text size.
    QFont big = m_total->font();
    big = theme::ZeryaTheme::scaled(big, 1.4);
    big.setBold(true);
    m_total->setFont(big);
    m_vat = saleScreenLabel({}, bar, QStringLiteral("saleVat"));
    left->addWidget(m_lineCount);
    left->addWidget(m_total);
    left->addWidget(m_vat);
    lay->addLayout(left, 1);
    m_submit = new QPushButton(bar);
    m_submit->setObjectName(QStringLiteral("saleSubmit"));
    // The bounds limit how far the button's width follows its text; the totals column, the only
    // stretched item, takes the remaining width.
    m_submit->setMinimumWidth(140);
    m_submit->setMaximumWidth(190);
    // encaisser() is a coroutine, so the click returns at its first suspension and startTask takes
    // charge of the rest.
    connect(m_submit, &QPushButton::clicked, this, [this] { startTask(encaisser()); });
    lay->addWidget(m_submit);
    return bar;
}

} // namespace zerya::ui
