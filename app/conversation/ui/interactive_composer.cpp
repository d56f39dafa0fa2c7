/*
 * Composes a message with choices, either a few buttons or a list menu, and sends it to a
 * conversation. The kind and the rows of options are the shared state: changing the kind, adding
 * or removing a row alters them, then a single refresh brings numbers, limits and visibility back
 * in line. The limits and the final check of the input come from the functions in the interactive
 * namespace, not from the widgets. Sending copies the fields first, blocks a second send while it
 * runs, and closes the sheet on success; on failure the form remains for another try.
 */
#include "conversation/ui/interactive_composer.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/interactive_rules.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

} // namespace

InteractiveComposer::InteractiveComposer(state::ChatController& chat, QWidget* parent) : QWidget(parent), m_chat(&chat)
{
    setObjectName(QStringLiteral("interactiveComposer"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::l);
    root->setSpacing(theme::space::s);

    auto* title = new QLabel(QStringLiteral("Message interactif"), this);
    title->setObjectName(QStringLiteral("composerTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    root->addWidget(title);
    root->addWidget(sheetHint(
        QStringLiteral("Proposez un menu au client (il tape sur une option). Utilisable dans la fenêtre de 24h."), this));

    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    m_buttonsSegment = new QPushButton(QStringLiteral("Boutons"), this);
    m_buttonsSegment->setObjectName(QStringLiteral("kindButton"));
    m_listSegment = new QPushButton(QStringLiteral("Menu (liste)"), this);
    m_listSegment->setObjectName(QStringLiteral("kindList"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QPushButton* segment : {m_buttonsSegment, m_listSegment}) {
        segment->setCheckable(true);
        group->addButton(segment);
        segments->addWidget(segment, 1);
    }
    m_buttonsSegment->setChecked(true);
    // Listens to clicked, which setChecked() does not emit, so the refresh can set the checked
    // segment without coming back into setKind().
    connect(m_buttonsSegment, &QPushButton::clicked, this, [this] { setKind(QStringLiteral("button")); });
    connect(m_listSegment, &QPushButton::clicked, this, [this] { setKind(QStringLiteral("list")); });
    root->addLayout(segments);

    root->addWidget(sheetCaption(QStringLiteral("Message"), this));
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("composerMessage"));
    m_message->setPlaceholderText(QStringLiteral("Bonjour 👋 Dites-nous ce dont vous avez besoin."));
    // Two to four lines.
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    m_message->setMinimumHeight(2 * line + 16);
    m_message->setMaximumHeight(4 * line + 16);
    root->addWidget(m_message);

    m_labelBox = new QWidget(this);
    m_labelBox->setObjectName(QStringLiteral("composerMenuLabelBox"));
    auto* labelLayout = new QVBoxLayout(m_labelBox);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(sheetCaption(QStringLiteral("Libellé du bouton du menu"), m_labelBox));
    // The default is real text, not just a placeholder, so a list can be sent without touching
    // this field. The placeholder shows only once the user empties it.
    m_label = new QLineEdit(QStringLiteral("Voir les options"), m_labelBox);
    m_label->setObjectName(QStringLiteral("composerMenuLabel"));
    m_label->setPlaceholderText(QStringLiteral("Voir les options"));
    labelLayout->addWidget(m_label);
    root->addWidget(m_labelBox);

    auto* optionsBar = new QHBoxLayout();
    m_optionsTitle = new QLabel(this);
    m_optionsTitle->setObjectName(QStringLiteral("composerOptionsTitle"));
    m_optionsTitle->setStyleSheet(QStringLiteral("font-weight:bold;"));
    optionsBar->addWidget(m_optionsTitle, 1);
    m_add = new QPushButton(QStringLiteral("Ajouter"), this);
    m_add->setObjectName(QStringLiteral("composerAddOption"));
    m_add->setFlat(true);
    connect(m_add, &QPushButton::clicked, this, [this] { addOption(); });
    optionsBar->addWidget(m_add);
    root->addLayout(optionsBar);

    m_optionRows = new QVBoxLayout();
    m_optionRows->setSpacing(theme::space::xs);
    root->addLayout(m_optionRows);
    // Starts with two rows. A new row must go both into m_options, which the logic reads, and into
    // the layout, which shows it; makeOption() does neither.
    for (int i = 0; i < 2; ++i) {
        m_options.append(makeOption());
        m_optionRows->addWidget(m_options.last().row);
    }

    m_sendButton = new QPushButton(this);
    m_sendButton->setObjectName(QStringLiteral("composerSend"));
    m_sendButton->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:%3px;border-radius:%4px;")
                                    .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                    .arg(theme::space::s)
                                    .arg(theme::radius::s));
    // The small ring that stands for the icon while sending.
    auto* inButton = new QHBoxLayout(m_sendButton);
    // This layout sits inside the button, over its own text and icon. The stretch after the ring
    // keeps it at the left edge.
    inButton->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    m_sendingRing = new ProgressRing(16, 2, m_sendButton);
    m_sendingRing->setObjectName(QStringLiteral("composerSending"));
    m_sendingRing->setColor(theme::onBrandRed());
    inButton->addWidget(m_sendingRing, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inButton->addStretch(1);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { QCoro::connect(send(), this, [] {}); });
    root->addWidget(m_sendButton);
    root->addStretch(1);

    // These two calls finish the form: the first gives the button its text and icon and hides the
    // ring, the second numbers the rows and applies the limits of the kind. Both need the widgets
    // built above.
    setSending(false);
    refreshOptions();
}

InteractiveComposer::~InteractiveComposer() = default;

// Builds one row and returns pointers to its pieces, which belong to the row through Qt's parent
// links. The number, the title's placeholder and its length limit are left out here because they
// depend on position or kind; refreshOptions() sets them, so it must run after a row is added.
InteractiveComposer::Opt InteractiveComposer::makeOption()
{
    Opt opt;
    opt.row = new QWidget(this);
    opt.row->setObjectName(QStringLiteral("composerOption"));
    auto* line = new QHBoxLayout(opt.row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QVBoxLayout();
    fields->setSpacing(theme::space::xs);
    opt.number = sheetCaption(QString(), opt.row);
    fields->addWidget(opt.number);
    opt.title = new QLineEdit(opt.row);
    opt.title->setObjectName(QStringLiteral("optionTitle"));
    fields->addWidget(opt.title);
    opt.description = new QLineEdit(opt.row);
    opt.description->setObjectName(QStringLiteral("optionDescription"));
    opt.description->setPlaceholderText(QStringLiteral("Description (optionnelle)"));
    opt.description->setMaxLength(interactive::kDescriptionLength);
    fields->addWidget(opt.description);
    line->addLayout(fields, 1);
    opt.remove = new QToolButton(opt.row);
    opt.remove->setObjectName(QStringLiteral("optionRemove"));
    opt.remove->setToolTip(QStringLiteral("Retirer"));
    opt.remove->setAutoRaise(true);
    QToolButton* remove = opt.remove;
    theme::ZeryaTheme::follow(remove, [remove] {
        remove->setIcon(icons::icon(u"remove_circle_outline", theme::ZeryaTheme::current().hint, 20));
    });
    QWidget* row = opt.row;
    // Captures the row and looks up its index at the click, because indexes shift: once the first
    // of three rows is gone, the third sits at index 1 and a captured 2 would miss it. The loop
    // returns right after the removal, as the list it walks has just changed.
    connect(opt.remove, &QToolButton::clicked, this, [this, row] {
        for (int i = 0; i < m_options.size(); ++i) {
            if (m_options[i].row == row) {
                removeOption(i);
                return;
            }
        }
    });
    line->addWidget(opt.remove, 0, Qt::AlignTop);
    return opt;
}

// Takes the row out of m_options at once, so optionCount() is right immediately, while the widget
// itself lives a little longer. The index must be valid, and the caller must refresh afterwards,
// since the remaining rows keep their old numbers until then.
void InteractiveComposer::releaseOption(int index)
{
    // Later: the row's own remove button may be the one being clicked.
    QWidget* row = m_options.takeAt(index).row;
    // Hidden now because deletion waits for the event loop; until then a visible row would still
    // take up space in the layout.
    row->hide();
    row->deleteLater();
}

int InteractiveComposer::maxOptions() const
{
    return interactive::maxOptions(m_kind);
}

// Stores one of exactly two values, whatever text comes in: what isButtons() does not accept
// becomes "list". The kind is set before the rows are dropped because the limits read from it.
void InteractiveComposer::setKind(const QString& kind)
{
    m_kind = interactive::isButtons(kind) ? QStringLiteral("button") : QStringLiteral("list");
    // Each index applies to the list as the earlier releases left it, so the indexes must come
    // highest first. With five rows, releasing 3 before 4 would leave 4 out of range.
    for (int index : interactive::droppedOnKindChange(m_kind, optionCount()))
        releaseOption(index);
    refreshOptions();
}

void InteractiveComposer::addOption()
{
    // Tests the limit again although the button is hidden at the maximum, so the rule holds
    // however this method is reached.
    if (!interactive::canAddOption(m_kind, optionCount()))
        return;
    m_options.append(makeOption());
    m_optionRows->addWidget(m_options.last().row);
    refreshOptions();
}

// Does nothing when the rules forbid another removal or the index is out of range, which protects
// the unchecked takeAt() in releaseOption().
void InteractiveComposer::removeOption(int index)
{
    if (!interactive::canRemoveOption(optionCount()) || index < 0 || index >= optionCount())
        return;
    releaseOption(index);
    refreshOptions();
}

// Derives the whole look of the options from m_kind and m_options, so it can be called repeatedly
// and must be called after either changes.
void InteractiveComposer::refreshOptions()
{
    const bool buttons = interactive::isButtons(m_kind);
    const QSignalBlocker blockButtons(m_buttonsSegment);
    const QSignalBlocker blockList(m_listSegment);
    (buttons ? m_buttonsSegment : m_listSegment)->setChecked(true);
    // Hidden fields keep their text: switching to buttons and back brings the menu label and the
    // descriptions of the surviving rows back as typed.
    m_labelBox->setVisible(!buttons);
    const int count = optionCount();
    m_optionsTitle->setText(QStringLiteral("Options (%1/%2)").arg(count).arg(maxOptions()));
    m_add->setVisible(interactive::canAddOption(m_kind, count));
    // Numbers follow the position, not the row: when "Option 2" of three is removed, the former
    // third row becomes "Option 2".
    for (int i = 0; i < count; ++i) {
        const Opt& opt = m_options[i];
        const QString name = QStringLiteral("Option %1").arg(i + 1);
        opt.number->setText(name);
        opt.title->setPlaceholderText(name);
        // A longer title typed for a list is cut when the kind becomes buttons.
        opt.title->setMaxLength(interactive::titleLength(m_kind));
        opt.description->setVisible(!buttons);
        opt.remove->setEnabled(interactive::canRemoveOption(count));
    }
}

// Swaps the icon for the ring and changes the text together, so the button has one of the two at
// its left. Only this button is disabled; the fields can still be edited during a send.
void InteractiveComposer::setSending(bool sending)
{
    m_sending = sending;
    m_sendButton->setEnabled(!sending);
    m_sendButton->setText(sending ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    m_sendButton->setIcon(sending ? QIcon() : icons::icon(u"send", theme::onBrandRed(), 18));
    m_sendingRing->setVisible(sending);
}

QCoro::Task<void> InteractiveComposer::send()
{
    // A second call during a send ends here without a message, whether it comes from the button or
    // from other code.
    if (m_sending)
        co_return;
    // Gathers the options of all rows, blank ones and hidden descriptions included. Sorting out
    // what counts for the kind is left to sendOf(), which gives no request when the input is not
    // enough.
    QList<interactive::TypedOption> typed;
    for (const Opt& opt : m_options)
        typed.append({opt.title->text(), opt.description->text()});
    const std::optional<interactive::InteractiveSend> request =
        interactive::sendOf(m_kind, m_message->toPlainText(), m_label->text(), typed);
    if (!request) {
        SnackBar::showMessage(this, QStringLiteral("Ajoutez un message et au moins une option."), SnackKind::Info,
                              4000);
        co_return;
    }
    setSending(true);
    std::exception_ptr failure;
    // The QPointer is null once the conversation has been destroyed. An error is made for it so
    // that the message at the end covers this case too.
    if (!m_chat) {
        failure = std::make_exception_ptr(UserFacingError(QStringLiteral("la conversation n'est plus ouverte")));
    } else {
        // The request and this list are locals of the coroutine, so they stay alive across the
        // wait, and later edits in the form do not alter what is being sent.
        const QList<data::InteractiveOption> options = request->options;
        QCoro::Task<void> sending =
            m_chat->sendInteractive(request->body, request->kind, request->buttonLabel, options);
        const Attempt<void> sent = co_await attempt(this, std::move(sending));
        failure = sent.error();
    }
    // Done before the outcome is looked at, so the button works again after a failure.
    setSending(false);
    if (!failure) {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(true);
        co_return;
    }
    SnackBar::failure(this, QStringLiteral("Échec de l'envoi : ") + errorText(failure)); // everything typed stays
}

QCoro::Task<bool> InteractiveComposer::show(QWidget* parent, state::ChatController& chat)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.showDragHandle = true;
    options.heightRange = std::pair{0.50, 0.95};
    // Stays 0 without a parent, and the sheet then gets no initial height from here. Otherwise it
    // opens at three quarters of the window: 600 for a height of 800.
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 0;
    QPointer<state::ChatController> controller(&chat);
    SheetBuilder builder = [controller, windowHeight](ZeryaSheet& sheet) -> QWidget* {
        if (windowHeight > 0)
            sheet.setInitialHeight(int(windowHeight * 0.75));
        return new InteractiveComposer(*controller);
    };
    const QVariant result = co_await showZeryaSheet(parent, builder, options);
    // The type is checked before the value because toBool() also converts other types, such as a
    // non-empty text. Only the pop(true) of a successful send gives true; any other way of closing
    // gives false.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace zerya::ui
