/*
 * Builds a row of chips that insert a variable token into a text editor, and the dialog that
 * explains those variables. A chip click goes to the QWidget overload of insertVariable, which
 * finds the editor's real type; the text and selection then go to MessageVariables::insert, and
 * the range and replacement it returns are applied through the editor. Whether the selection is
 * passed on depends on a property that an event filter sets on the editor at FocusIn.
 * trackVariableFocus therefore has to run before the person first enters the field, and the bar's
 * constructor calls it.
 */
#include "automations/ui/message_variables_bar.h"

#include "automations/models/message_variables.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::MessageVariables;

// Dynamic property on the editor, set by the watch and read by selectionCounts(). Nothing here
// sets it back to false, so it still holds after focus has moved elsewhere.
constexpr const char* kHadFocus = "messageVariablesHadFocus";

constexpr const char* kFocusWatchName = "messageVariablesFocusWatch";

// Found again by its name: without Q_OBJECT a typed search would take any
// child of the field (a text edit's viewport) for it.
class VariableFocusWatch : public QObject {
public:
    // The editor is the parent, so the watch is deleted along with the field it filters and needs
    // no other owner.
    explicit VariableFocusWatch(QWidget* editor) : QObject(editor)
    {
        setObjectName(QLatin1String(kFocusWatchName));
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            watched->setProperty(kHadFocus, true);
        // Returning false lets the event go on to the editor; true would swallow it and the field
        // would stop reacting.
        return false;
    }
};

// Without focus ever, Qt still reports a cursor; the field's selection only
// counts once the person has been in it.
bool selectionCounts(const QWidget* editor)
{
    // hasFocus() covers a field that was already focused when the watch was installed, because no
    // FocusIn passed through the filter then.
    return editor->hasFocus() || editor->property(kHadFocus).toBool();
}

// A template because QPlainTextEdit and QTextEdit offer the same cursor functions without sharing
// a base class that declares them.
template<class TextEdit>
void insertIntoDocument(TextEdit* editor, const QString& token)
{
    QTextCursor cursor = editor->textCursor();
    const bool counts = selectionCounts(editor);
    // A pair of -1 stands for "no position": an untouched field reports cursor 0, which would
    // otherwise put the token before the existing text.
    const auto insertion = MessageVariables::insert(editor->toPlainText(), counts ? cursor.selectionStart() : -1,
                                                    counts ? cursor.selectionEnd() : -1, token);
    // The first call moves anchor and position together, the second moves the position alone,
    // which selects from..to. insertText() then replaces that selection. Editing through the
    // cursor also keeps the undo history, which setting the whole text again would clear.
    cursor.setPosition(insertion.from);
    cursor.setPosition(insertion.to, QTextCursor::KeepAnchor);
    cursor.insertText(insertion.inserted);
    // textCursor() returned a copy, so the visible cursor has to be set from it.
    editor->setTextCursor(cursor);
}

QLabel* helpTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing at rich text, so angle brackets in a help text would show
    // as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void insertVariable(QLineEdit* editor, const QString& token)
{
    const bool counts = selectionCounts(editor);
    // Without a selection, start and end are both the cursor position. QLineEdit reports a
    // selectionStart() of -1 in that case, hence the check before reading it.
    int start = editor->cursorPosition();
    int end = start;
    if (editor->hasSelectedText()) {
        start = editor->selectionStart();
        end = editor->selectionEnd();
    }
    const auto insertion =
        MessageVariables::insert(editor->text(), counts ? start : -1, counts ? end : -1, token);
    // insert() replaces what is selected, so the range is selected first. When from equals to the
    // length is 0 and this just moves the cursor. The final position is set last because insert()
    // moves the cursor itself.
    editor->setSelection(insertion.from, insertion.to - insertion.from);
    editor->insert(insertion.inserted);
    editor->setCursorPosition(insertion.cursor);
}

void insertVariable(QPlainTextEdit* editor, const QString& token)
{
    insertIntoDocument(editor, token);
}

void insertVariable(QTextEdit* editor, const QString& token)
{
    insertIntoDocument(editor, token);
}

void insertVariable(QWidget* editor, const QString& token)
{
    // qobject_cast gives null for a null pointer too, so an editor that has since been destroyed
    // falls through all three tests and nothing happens.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        insertVariable(line, token);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        insertVariable(plain, token);
    else if (auto* rich = qobject_cast<QTextEdit*>(editor))
        insertVariable(rich, token);
}

void trackVariableFocus(QWidget* editor)
{
    // The name lookup makes repeated calls harmless: a second call finds the first watch and adds
    // none. The new object is not stored because the editor owns it.
    if (editor && !editor->findChild<QObject*>(QLatin1String(kFocusWatchName), Qt::FindDirectChildrenOnly))
        new VariableFocusWatch(editor);
}

QDialog* openMessageVariablesHelp(QWidget* from)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("messageVariablesHelp"), QStringLiteral("Personnaliser vos messages"));
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer should
    // hold it in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::s);
    column->addWidget(helpTextLabel(QStringLiteral("Ces variables sont remplacées au moment de l'envoi. Vous écrivez un "
                                                  "seul message, chaque client reçoit le sien."),
                                   body));
    // The same list feeds the chips, so a variable added to it appears in both places.
    for (const models::MessageVariable& variable : MessageVariables::all()) {
        auto* token = new QLabel(variable.token, body);
        token->setTextFormat(Qt::PlainText);
        theme::ZeryaTheme::styleWith(token, [](const theme::ThemeData& t) {
            return QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(t.primary));
        });
        column->addWidget(token);
        auto* help = helpTextLabel(variable.help, body);
        theme::ZeryaTheme::setTextRole(help, theme::TextRole::muted);
        column->addWidget(help);
    }
    column->addWidget(theme::ZeryaTheme::divider(body));
    auto* heading = new QLabel(QStringLiteral("Exemple"), body);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(heading);
    // The sample and its result below are fixed strings, not run through the real substitution.
    // Renaming a token means editing them by hand.
    auto* sample = helpTextLabel(
        QStringLiteral("{salutation} {client}, je suis {agent} de {entreprise}. Quelle est votre activité ?"), body);
    sample->setStyleSheet(QStringLiteral("font-style: italic;"));
    column->addWidget(sample);
    column->addWidget(helpTextLabel(
        QStringLiteral("devient « Bonjour Luano, je suis Mme Mabéla de Brevlo. Quelle est votre activité ? »"), body));
    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("messageVariablesCivility"));
    // The rule is limited to the box by its object name; a bare declaration would also apply to
    // the label inside it.
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        QColor tint = t.primary;
        tint.setAlphaF(0.08);
        return QStringLiteral("#messageVariablesCivility { background: %1; border-radius: %2px; }")
            .arg(theme::css(tint))
            .arg(theme::radius::m);
    });
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    boxLayout->addWidget(helpTextLabel(
        QStringLiteral("La civilité (M. / Mme) se règle sur chaque compte, dans « Gérer les utilisateurs ». Sans agent "
                       "attribué, c'est le nom de repli de la règle qui est utilisé."),
        box));
    column->addWidget(box);
    column->addStretch(1);
    scroll->setWidget(body);
    dialog->layout()->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* understood = addDialogAction(actions, dialog, QStringLiteral("messageVariablesHelpClose"), QStringLiteral("Compris"));
    // The cast relies on alertDialog() having given the dialog a QVBoxLayout, since QLayout itself
    // has no addLayout().
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    QObject::connect(understood, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(420, 520);
    // open() shows the dialog and returns at once, so the caller gets it while it is still on
    // screen.
    dialog->open();
    return dialog;
}

// The editor is not owned: m_editor is a QPointer and turns null if the field is destroyed before
// the bar. An empty onInserted is allowed.
MessageVariablesBar::MessageVariablesBar(QWidget* editor, std::function<void()> onInserted, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_onInserted(std::move(onInserted))
{
    setObjectName(QStringLiteral("messageVariablesBar"));
    trackVariableFocus(editor);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::xs);

    auto* header = new QHBoxLayout;
    header->setSpacing(theme::space::xs);
    auto* sparkle = new QLabel(this);
    header->addWidget(sparkle);
    auto* caption = new QLabel(QStringLiteral("Personnaliser : touchez pour insérer"), this);
    theme::ZeryaTheme::setTextRole(caption, theme::TextRole::hint);
    header->addWidget(caption, 1);
    auto* help = new QToolButton(this);
    help->setObjectName(QStringLiteral("messageVariablesHelpButton"));
    // Both glyphs are painted in theme colours, so they are set in the callback given to the theme
    // and not just once here.
    theme::ZeryaTheme::follow(this, [sparkle, help] {
        icons::setGlyph(sparkle, u"auto_awesome", theme::ZeryaTheme::current().primary, 14);
        help->setIcon(icons::icon(u"help_outline", theme::ZeryaTheme::current().hint, 18));
    });
    help->setToolTip(QStringLiteral("À quoi servent ces variables ?"));
    help->setAutoRaise(true);
    connect(help, &QToolButton::clicked, this, [this] { openMessageVariablesHelp(this); });
    header->addWidget(help);
    lay->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(theme::space::xs);
    for (const models::MessageVariable& variable : MessageVariables::all()) {
        auto* chip = new QPushButton(variable.token, this);
        // The first and last characters of the token are dropped: "{client}" has 8 characters,
        // mid(1, 6) gives "client", and the chip is named "variableChip_client".
        chip->setObjectName(QStringLiteral("variableChip_") + variable.token.mid(1, variable.token.size() - 2));
        // The editor keeps its focus and selection while a chip is clicked.
        chip->setFocusPolicy(Qt::NoFocus);
        theme::ZeryaTheme::makeOutlined(chip);
        // The token is copied into the handler, which lives longer than the loop variable. The
        // callback comes after the insertion so that it sees the new text.
        connect(chip, &QPushButton::clicked, this, [this, token = variable.token] {
            insertVariable(m_editor, token);
            if (m_onInserted)
                m_onInserted();
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    lay->addLayout(chips);
}

} // namespace zerya::ui
