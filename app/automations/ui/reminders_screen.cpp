/*
 * Builds the reminders page: a search field and channel chips over three tabs of tiles, a floating
 * button that schedules a new reminder, and the sheets and dialog that close, cancel or delete
 * one. State lives in the controller: filters go down to it through setQuery() and
 * setChannelFilter(), and its tabChanged and allTabsChanged signals make each RemindersList read
 * its view again and rebuild its tiles. Tiles call back into the screen, whose coroutines open a
 * sheet or dialog, wait for the answer and start the controller's work. Sheets may outlive what
 * they point to, so they hold QPointers and shared results.
 */
#include "automations/ui/reminders_screen.h"

#include "automations/ui/reminder_form.h"
#include "base/guarded_await.h"
#include "base/clock.h"
#include "base/errors.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/fact_columns.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace zerya::ui {

using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;
using Controller = automations::RemindersController;

namespace {

// These are filled once, when the program initialises its globals, so they stay the same when the
// look changes. Colours that must change with the look are read inside a ZeryaTheme::follow
// callback instead.
const QColor kRemRed700 = theme::failedRed();
const QColor kRemBlueGrey = theme::neutralBlueGrey();
const QColor kRemBlueGrey700 = theme::strongBlueGrey();
const QColor kRemGreen700 = theme::settledGreen();
const QColor kRemOrange800 = theme::warningOrange();
const QColor kRemGrey600 = theme::mutedGrey();
const QColor kRemGrey700 = theme::strongGrey();

// QColor::name() writes #rrggbb and drops the alpha channel, so this suits opaque colours. The
// avatar of the contact picker, which needs a translucent background, goes through theme::css()
// instead.
QString remindersCss(const QColor& c)
{
    return QStringLiteral("color: %1;").arg(c.name());
}

// An icon in the hint colour of the look of the moment.
void remindersHintIcon(QAbstractButton* button, QStringView glyph, int size)
{
    // The callback outlives this call, and a QStringView does not own its characters, so the
    // glyph's name is copied into a QString of the callback's own.
    theme::ZeryaTheme::follow(button, [button, glyph = glyph.toString(), size] {
        button->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().hint, size));
    });
}

// The icon and its colour for a reminder's status.
std::pair<QString, QColor> remindersIcon(const Reminder& r, const QDateTime& now)
{
    // `now` matters for pending reminders alone: the alarm glyph stays and its colour turns from
    // blue-grey to red once the reminder is overdue. The other statuses look the same at whatever
    // time they are drawn.
    switch (r.status) {
    case ReminderStatus::Pending:
        return r.isOverdue(now) ? std::pair{QStringLiteral("alarm"), kRemRed700}
                                : std::pair{QStringLiteral("alarm"), kRemBlueGrey};
    case ReminderStatus::Done:
        // The paper-plane glyph needs both autoSent and a sentAt. A done reminder that lacks
        // either one, such as a task ticked by hand, gets the check mark, in the same green.
        return r.autoSent && r.sentAt ? std::pair{QStringLiteral("send"), kRemGreen700}
                                      : std::pair{QStringLiteral("check_circle"), kRemGreen700};
    case ReminderStatus::Skipped:
        return {QStringLiteral("remove_circle_outline"), kRemOrange800};
    case ReminderStatus::Failed:
        return {QStringLiteral("error_outline"), kRemRed700};
    case ReminderStatus::Canceled:
        return {QStringLiteral("cancel"), kRemGrey600};
    }
    // Reached only by a value outside the enumeration; without it the function would end with no
    // return value.
    return {QStringLiteral("alarm"), kRemBlueGrey};
}

// The text counterpart of remindersIcon(). It follows the same cases, with a stronger tone for
// pending and canceled, so a status added to one must be added to the other, or a tile's icon and
// its text will disagree.
QColor remindersStatusColour(const Reminder& r, const QDateTime& now)
{
    switch (r.status) {
    case ReminderStatus::Pending:
        return r.isOverdue(now) ? kRemRed700 : kRemBlueGrey700;
    case ReminderStatus::Done:
        return kRemGreen700;
    case ReminderStatus::Failed:
        return kRemRed700;
    case ReminderStatus::Canceled:
        return kRemGrey700;
    case ReminderStatus::Skipped:
        return kRemOrange800;
    }
    return kRemGrey700;
}

// Stretches above and below keep the glyph and the text in the middle at whatever height the stack
// has. The caller owns the placing: RemindersList adds the box to its stack as an extra page and
// discards it at the next refresh.
QWidget* remindersCentered(const QString& icon, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("remindersCentered"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    v->addStretch(1);
    auto* glyph = new QLabel(box);
    theme::ZeryaTheme::follow(glyph,
                              [glyph, icon] { icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().hint, 46); });
    v->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("remindersCenteredText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    v->addWidget(label);
    v->addStretch(1);
    return box;
}

// A tile that opens its conversation when clicked.
class RemindersTile : public TapFrame {
public:
    // The click handler goes into TapFrame's onTap. The handlers given in this file copy what they
    // need, because a tile can remain for a moment after the list that made it has been replaced.
    RemindersTile(std::function<void()> onClick, QWidget* parent) : TapFrame(parent)
    {
        onTap = std::move(onClick);
        setCursor(Qt::PointingHandCursor);
    }

    // The facts' layout, and its two first labels (their columns keep a width of their own).
    void setFacts(QBoxLayout* facts, QLabel* name, QLabel* status)
    {
        // FactColumns calls the function back with whether the facts stand in columns. The name
        // wraps in that case, where its width is limited, and stays on one line when the facts are
        // stacked.
        m_facts.emplace(facts, QList<FactColumns::Column>{{name, 0.2, 140, 240}, {status, 0.24, 160, 260}},
                        [name](bool columns) { name->setWordWrap(columns); });
        // The columns' widths never hold the list wider than its window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Arranged at once with the width of the moment, since the labels were added after
        // construction; later widths come through resizeEvent().
        m_facts->arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TapFrame::resizeEvent(event);
        // A resize can arrive before setFacts() has run, and tiles of the contact picker never
        // call it, so the facts may be absent.
        if (m_facts)
            m_facts->arrange(width());
    }

private:
    std::optional<FactColumns> m_facts;
};

// The sheet that ticks a pending reminder done or not done.
class RemindersCloseSheet : public QWidget {
public:
    struct Offset {
        const char* label;
        int days; // 0: no next date
    };
    // Each entry becomes one chip, and `days` serves three times: in the chip's object name, in
    // the computed date and in the test for which chip is lit. The values must therefore differ
    // from one another.
    static constexpr Offset kOffsets[] = {
        {"Ne pas reprogrammer", 0}, {"Demain", 1}, {"Dans 3 jours", 3}, {"Dans 1 semaine", 7}, {"Dans 1 mois", 30}};

    // The sheet is both parent and pointer target: the parent owns this widget, while the QPointer
    // lets the answer, which comes later, find out whether the sheet is still there. refresh()
    // comes last because it touches the chips, the error label and both buttons.
    RemindersCloseSheet(Controller* controller, Reminder reminder, ZeryaSheet& sheet)
        : QWidget(&sheet), m_controller(controller), m_reminder(std::move(reminder)), m_sheet(&sheet)
    {
        setObjectName(QStringLiteral("reminderCloseSheet"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::l);
        auto* name = new QLabel(m_reminder.displayName(), this);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        v->addWidget(name);
        auto* due = new QLabel(QStringLiteral("Échéance : ") + automations::reminderStamp(m_reminder.dueAt, zerya::now()),
                               this);
        due->setObjectName(QStringLiteral("reminderCloseDue"));
        theme::ZeryaTheme::setTextRole(due, theme::TextRole::muted);
        v->addWidget(due);
        // The row is left out when there is no note, so no empty gap stands between the due date
        // and the report.
        if (!m_reminder.note.isEmpty()) {
            auto* note = new QLabel(m_reminder.note, this);
            note->setWordWrap(true);
            theme::ZeryaTheme::setTextRole(note, theme::TextRole::muted);
            v->addWidget(note);
        }
        v->addWidget(new QLabel(QStringLiteral("Compte rendu"), this));
        m_report = new QPlainTextEdit(this);
        m_report->setObjectName(QStringLiteral("reminderReport"));
        m_report->setPlaceholderText(QStringLiteral("Ce qui s'est dit, ou pourquoi ça n'a pas pu se faire."));
        // Three text lines of the current font plus 16 pixels for the frame and margins, so the
        // height follows the font size. A longer report scrolls inside the field.
        m_report->setFixedHeight(m_report->fontMetrics().lineSpacing() * 3 + 16);
        v->addWidget(m_report);

        auto* chips = new QGridLayout;
        int i = 0;
        for (const Offset& offset : kOffsets) {
            auto* chip = new QPushButton(QString::fromUtf8(offset.label), this);
            chip->setObjectName(QStringLiteral("reminderNext%1").arg(offset.days));
            chip->setCheckable(true);
            theme::ZeryaTheme::makeOutlined(chip);
            const int days = offset.days;
            // A checkable button has already toggled itself when clicked() arrives. reschedule()
            // ends in refresh(), which sets every chip from m_next again, so the chips act as one
            // exclusive choice and a second click on the lit chip leaves it lit.
            connect(chip, &QPushButton::clicked, this, [this, days] { reschedule(days); });
            // Three chips to a row: with i = 4, the fifth chip, 4 / 3 gives row 1 and 4 % 3 gives
            // column 1.
            chips->addWidget(chip, i / 3, i % 3);
            m_chips.append({chip, days});
            ++i;
        }
        v->addLayout(chips);

        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("reminderCloseError"));
        m_error->setWordWrap(true);
        m_error->setStyleSheet(remindersCss(theme::brandRed()));
        m_error->hide();
        v->addWidget(m_error);

        auto* buttons = new QHBoxLayout;
        m_notDone = new QPushButton(icons::icon(u"remove_circle_outline", kRemOrange800, 18), QStringLiteral("Pas fait"),
                                    this);
        m_notDone->setObjectName(QStringLiteral("reminderNotDone"));
        theme::ZeryaTheme::makeOutlined(m_notDone);
        m_done = new QPushButton(icons::icon(u"check", theme::onBrandRed(), 18), QStringLiteral("Fait"), this);
        m_done->setObjectName(QStringLiteral("reminderDone"));
        theme::ZeryaTheme::makeFilled(m_done);
        buttons->addWidget(m_notDone, 1);
        buttons->addWidget(m_done, 1);
        v->addLayout(buttons);
        connect(m_notDone, &QPushButton::clicked, this, [this] { submit(false); });
        connect(m_done, &QPushButton::clicked, this, [this] { submit(true); });
        refresh();
    }

    const std::optional<QDateTime>& next() const { return m_next; }

private:
    // Turns a chip's offset into a moment counted from the click: 3 days is 3 × 24 × 3600 =
    // 259,200 seconds later. Zero clears the date, and an empty m_next is what submit() passes on
    // to ask for no next reminder.
    void reschedule(int days)
    {
        if (days == 0)
            m_next.reset();
        else
            m_next = zerya::now().toLocalTime().addSecs(qint64(days) * 24 * 3600);
        refresh();
    }

    // Writes the whole visible state from m_next, m_errorText and m_busy. Callers change those
    // fields first and then call it, so no widget is updated on its own elsewhere.
    void refresh()
    {
        const QDateTime now = zerya::now();
        for (const auto& [chip, days] : m_chips) {
            // The zero-day chip is lit exactly when there is no next date; the others are compared
            // below.
            bool selected = !m_next;
            if (days != 0)
                selected = m_next && std::abs(m_next->secsTo(now.addSecs(qint64(days) * 24 * 3600))) < 120;
            chip->setChecked(selected);
        }
        m_error->setText(m_errorText);
        m_error->setVisible(!m_errorText.isEmpty());
        m_notDone->setEnabled(!m_busy);
        m_done->setEnabled(!m_busy);
    }

    // Sends the answer for both buttons; `done` tells them apart. The report is trimmed, so one
    // made of spaces goes out empty, and an empty one is accepted here.
    void submit(bool done)
    {
        if (!m_controller)
            return;
        // Set and shown before the call, so both buttons are disabled while the answer is on its
        // way and a second click cannot send the reminder twice. The old refusal goes too, so it
        // is not read as the answer to this attempt.
        m_busy = true;
        m_errorText.clear();
        refresh();
        const QString report = m_report->toPlainText().trimmed();
        // An empty string means the controller accepted. A refusal is shown and the sheet stays
        // open with the report and the chosen date intact, ready for another try. `this` is the
        // context, so nothing runs here if the sheet's content is destroyed before the answer.
        QCoro::connect(m_controller->close(m_reminder.id, done, report, m_next), this, [this](const QString& refusal) {
            m_errorText = refusal;
            m_busy = false;
            refresh();
            if (refusal.isEmpty() && m_sheet)
                m_sheet->pop(true);
        });
    }

    QPointer<Controller> m_controller; // the screen's: it may close first
    Reminder m_reminder;
    QPointer<ZeryaSheet> m_sheet;
    QPlainTextEdit* m_report;
    // Each chip with its offset in days, in the order of kOffsets; refresh() walks these pairs.
    QList<std::pair<QPushButton*, int>> m_chips;
    QLabel* m_error;
    QPushButton* m_notDone;
    QPushButton* m_done;
    std::optional<QDateTime> m_next;
    QString m_errorText;
    bool m_busy = false;
};

// Finds a conversation to schedule a reminder for.
class RemindersContactPicker : public QWidget {
public:
    using Search = std::function<QCoro::Task<QList<models::Conversation>>(QString text)>;

    // `chosen` is shared with the coroutine that opened the sheet: the picker writes the
    // conversation into it, and it survives the picker's destruction. Nothing is written when the
    // sheet is dismissed, which is how the caller recognises that case.
    RemindersContactPicker(Search searcher, ZeryaSheet& sheet, std::shared_ptr<std::optional<models::Conversation>> chosen)
        : QWidget(&sheet), m_search(std::move(searcher)), m_sheet(&sheet), m_chosen(std::move(chosen))
    {
        setObjectName(QStringLiteral("reminderContactPicker"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::l);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("reminderContactSearch"));
        m_field->setPlaceholderText(QStringLiteral("Chercher un contact…"));
        v->addWidget(m_field);
        m_stack = new QStackedWidget(this);
        // A fixed height keeps the sheet from jumping as the ring, a message and a long list take
        // turns in the same place.
        m_stack->setFixedHeight(320);
        auto* ringBox = new QWidget(m_stack);
        auto* ringLayout = new QVBoxLayout(ringBox);
        ringLayout->addWidget(new ProgressRing(24, 2, ringBox), 0, Qt::AlignCenter);
        ringBox->setObjectName(QStringLiteral("reminderContactsLoading"));
        // The pages are chosen by number in show(): 0 is the ring, 1 the message and 2 the list.
        // The order of these addWidget() calls therefore has to stay as it is.
        m_stack->addWidget(ringBox);
        m_message = new QLabel(m_stack);
        m_message->setObjectName(QStringLiteral("reminderContactsMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        m_stack->addWidget(m_message);
        auto* scroll = new QScrollArea(m_stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        scroll->setWidget(list);
        m_stack->addWidget(scroll);
        v->addWidget(m_stack);
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
        m_field->setFocus();
        // The empty text makes a first search, so the list can fill before anything is typed. It
        // comes last because the coroutine runs at once up to its first wait, and its show()
        // already uses the stack.
        search(QString());
    }

private:
    // Starts the search without waiting for it. run() reports through the fields and show(), so
    // there is nothing left to do in the callback.
    void search(const QString& text) { QCoro::connect(run(text), this, [] {}); }

    // One search from start to end: the ring appears, the wait follows, then rows or a message.
    // `text` is taken by value because a reference to the field's text could be gone after the
    // wait.
    QCoro::Task<void> run(QString text)
    {
        m_searching = true;
        m_failure.clear();
        show();
        // The callable is copied into the coroutine's own frame, so it does not depend on the
        // member while the search is under way.
        const Search search = m_search;
        const auto found = co_await attempt(this, search(text));
        // A failure leaves m_results as they were, but show() looks at m_failure first, so the
        // message replaces the old rows. The next success clears the failure and puts fresh rows
        // in their place.
        if (found)
            m_results = *found;
        m_failure = found ? QString() : failureText(found.error());
        m_searching = false;
        show();
    }

    // Hides QWidget::show() within this class: it does not make the widget visible but picks the
    // page that fits the state. The order of the tests matters: a search under way wins over a
    // failure, and a failure wins over old results.
    void show()
    {
        if (m_searching) {
            m_stack->setCurrentIndex(0);
            return;
        }
        if (!m_failure.isEmpty() || m_results.isEmpty()) {
            // The same label serves both messages, so the font is set each time: full size for the
            // short "no contact" text, 0.85 of it for a failure, which can be longer.
            m_message->setFont(theme::ZeryaTheme::scaled(font(), m_failure.isEmpty() ? 1.0 : 0.85));
            m_message->setText(m_failure.isEmpty() ? QStringLiteral("Aucun contact.") : m_failure);
            m_stack->setCurrentIndex(1);
            return;
        }
        // takeAt() hands over the layout item but not the widget in it, so each is disposed of
        // separately. The stretch at the end has no widget, hence the test. Rows go through
        // deleteLater() because one of them may still be handling an event.
        while (QLayoutItem* item = m_rows->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        QWidget* list = m_rows->parentWidget();
        for (const models::Conversation& c : m_results) {
            // The conversation is stored before the sheet closes, since create() reads it as soon
            // as its wait on the sheet ends. `c` is captured by value because m_results is
            // replaced by the next search.
            auto* row = new RemindersTile([this, c] {
                *m_chosen = c;
                if (m_sheet)
                    m_sheet->pop(true);
            }, list);
            row->setObjectName(QStringLiteral("reminderContactRow"));
            row->setProperty("conversationId", c.conversationId);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
            // The first letter stands in for a picture: "léa" gives "L", and an empty name gives
            // "?".
            auto* avatar = new QLabel(c.contactName.isEmpty() ? QStringLiteral("?") : c.contactName.left(1).toUpper(), row);
            avatar->setFixedSize(36, 36);
            avatar->setAlignment(Qt::AlignCenter);
            avatar->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 18px;")
                                      .arg(theme::css(theme::brandRed()), theme::css(theme::brandRed(0.14))));
            h->addWidget(avatar);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            for (const QString& line : {c.contactName, c.phone}) {
                auto* label = new QLabel(line, row);
                // Names and numbers are shown as typed. By default a QLabel guesses the format,
                // and a name that contains tags would be rendered as rich text.
                label->setTextFormat(Qt::PlainText);
                texts->addWidget(label);
            }
            h->addLayout(texts, 1);
            m_rows->addWidget(row);
        }
        // Pushes a short list to the top. The clearing loop removed the previous stretch along
        // with the rows, so it is added again each time.
        m_rows->addStretch(1);
        m_stack->setCurrentIndex(2);
    }

    Search m_search;
    QPointer<ZeryaSheet> m_sheet;
    // Written by a row's click and read by the coroutine that opened the sheet.
    std::shared_ptr<std::optional<models::Conversation>> m_chosen;
    QLineEdit* m_field;
    QStackedWidget* m_stack;
    QLabel* m_message;
    QVBoxLayout* m_rows;
    QList<models::Conversation> m_results;
    QString m_failure;
    bool m_searching = false;
};

// The picker's search, through the screen's controller while it lasts.
QCoro::Task<QList<models::Conversation>> remindersSearch(QPointer<Controller> controller, QString text)
{
    // With the screen's controller gone the search ends as an empty list, so the picker shows its
    // "no contact" message and no error. Both parameters are by value and so live in the
    // coroutine's frame, whatever happens to the callable that started it.
    if (!controller)
        co_return QList<models::Conversation>{};
    co_return co_await controller->searchContacts(std::move(text));
}

// Shared by the two sheets that hold a text field, the closing sheet and the contact picker. The
// administrator's menu sets its own, smaller set.
SheetOptions remindersSheetOptions()
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.useSafeArea = true;
    return options;
}

} // namespace

// One tab's list.
class RemindersList : public QWidget {
public:
    // Builds the ring page and the scroll page and loads nothing. The ring was added first, so it
    // stays in view until the screen calls refresh().
    RemindersList(RemindersScreen* screen, int tab, QString emptyText, QWidget* parent)
        : QWidget(parent), m_screen(screen), m_tab(tab), m_emptyText(std::move(emptyText))
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(this);
        v->addWidget(m_stack);
        auto* ringBox = new QWidget(m_stack);
        ringBox->setObjectName(QStringLiteral("remindersLoading"));
        auto* ringLayout = new QVBoxLayout(ringBox);
        ringLayout->addWidget(new ProgressRing(28, 3, ringBox), 0, Qt::AlignCenter);
        m_stack->addWidget(ringBox);
        m_scroll = new QScrollArea(m_stack);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_stack->addWidget(m_scroll);

    }

    // The tiles' reminders, in order (tests read them).
    QStringList shownIds() const { return m_shown; }

    // Rebuilds the whole tab from the controller's view: nothing is kept from the previous tiles,
    // so filters, statuses and the clock need no updates of their own. Each path leaves m_shown
    // matching the tiles on the page, and empty when a ring or a message is shown.
    void refresh()
    {
        m_shown.clear();
        if (m_centered) {
            // Deletion waits for the event loop, so the old message is taken out of the stack and
            // hidden now. The pointer is cleared so that a later refresh() does not touch it
            // again.
            m_stack->removeWidget(m_centered);
            m_centered->hide();
            m_centered->deleteLater();
            m_centered = nullptr;
        }
        const Controller::TabView view = m_screen->m_controller->view(m_tab);
        switch (view.kind) {
        case Controller::TabView::unavailable:
            showCentered(QStringLiteral("error_outline"), QStringLiteral("Liste indisponible."));
            return;
        case Controller::TabView::loading:
            m_stack->setCurrentIndex(0);
            return;
        case Controller::TabView::noMatch:
        case Controller::TabView::empty:
            // Two different kinds of nothing: reminders exist but the filters exclude them, or the
            // tab itself is empty and gives its own text.
            showCentered(QStringLiteral("alarm_off"), view.kind == Controller::TabView::noMatch
                                                          ? QStringLiteral("Aucune relance ne correspond.")
                                                          : m_emptyText);
            return;
        case Controller::TabView::rows:
            break;
        }
        const QList<Reminder>& kept = view.reminders;
        // One moment for all the tiles, so two reminders due at the same time cannot land on
        // either side of "overdue" within one pass.
        const QDateTime now = zerya::now();
        auto* list = new QWidget(m_scroll);
        list->setObjectName(QStringLiteral("remindersList"));
        auto* rows = new QVBoxLayout(list);
        // The floating button never hides the last one.
        rows->setContentsMargins(0, 0, 0, theme::space::fabRoom + theme::space::xxs);
        rows->setSpacing(0);
        for (int i = 0; i < kept.size(); ++i) {
            // Dividers go between tiles, not around them: three reminders give two lines.
            if (i > 0)
                rows->addWidget(theme::ZeryaTheme::divider(list));
            rows->addWidget(tile(kept.at(i), now, list));
            m_shown << kept.at(i).id;
        }
        rows->addStretch(1);
        // The old tiles may be running the click that got us here.
        if (QWidget* old = m_scroll->takeWidget())
            old->deleteLater();
        // The previous list was taken out first because setWidget() deletes the widget it replaces
        // at once, which would destroy a tile in the middle of its own click. The new list is
        // given last, with its layout already set, as QScrollArea requires.
        m_scroll->setWidget(list);
        m_stack->setCurrentWidget(m_scroll);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // Showing the tab again would otherwise start one more timer each time. The other two tabs
        // do not tick; they change when the controller says so.
        if (m_tab == Controller::open && !m_tick.isActive()) {
            QPointer<RemindersList> self(this);
            // Countdowns and overdue colours follow the clock.
            m_tick = Clock::current().periodic(60 * 1000, [self] {
                // A hidden tab skips the rebuild, and the QPointer covers a tick that arrives once
                // the list is gone.
                if (self && self->isVisible())
                    self->refresh();
            });
        }
    }

private:
    // Makes a new panel each time. refresh() has already discarded the previous one, so at most
    // one is in the stack; calling this without that step would leave the old panel behind.
    void showCentered(const QString& icon, const QString& text)
    {
        m_centered = remindersCentered(icon, text, m_stack);
        m_stack->addWidget(m_centered);
        m_stack->setCurrentWidget(m_centered);
    }

    // Builds one reminder's row: icon, facts, then the buttons its status allows. The click
    // handlers keep their own copy of the reminder, because the view it came from ends with
    // refresh(), and a QPointer to the screen, which may close first.
    QWidget* tile(const Reminder& r, const QDateTime& now, QWidget* parent)
    {
        QPointer<RemindersScreen> screen(m_screen);
        auto* tile = new RemindersTile([screen, r] {
            if (screen)
                screen->openConversation(r);
        }, parent);
        tile->setObjectName(QStringLiteral("reminderTile"));
        tile->setProperty("reminderId", r.id);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
        const auto [iconName, iconColour] = remindersIcon(r, now);
        auto* icon = new QLabel(tile);
        icon->setObjectName(QStringLiteral("reminderIcon"));
        // The glyph's name and colour cannot be read back from a drawn label, so they are also
        // kept as properties; the status label does the same with its colour.
        icon->setProperty("iconName", iconName);
        icon->setProperty("iconColour", iconColour.name());
        icons::setGlyph(icon, iconName, iconColour, 24);
        h->addWidget(icon, 0, Qt::AlignTop);

        auto* texts = new QBoxLayout(QBoxLayout::TopToBottom);
        auto* title = new QLabel(r.displayName(), tile);
        title->setObjectName(QStringLiteral("reminderTitle"));
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        // A canceled reminder stays readable but is struck through and muted. The font is changed
        // here and set once below, so both weight and strike-out apply.
        if (r.status == ReminderStatus::Canceled) {
            titleFont.setStrikeOut(true);
            theme::ZeryaTheme::setTextRole(title, theme::TextRole::muted);
        }
        title->setFont(titleFont);
        texts->addWidget(title, 0, Qt::AlignTop);
        const QColor statusColour = remindersStatusColour(r, now);
        auto* status = new QLabel(automations::reminderStatusLine(r, now), tile);
        status->setObjectName(QStringLiteral("reminderStatus"));
        status->setProperty("colour", statusColour.name());
        status->setWordWrap(true);
        QFont medium = status->font();
        medium.setWeight(QFont::Medium);
        status->setFont(medium);
        status->setStyleSheet(remindersCss(statusColour));
        texts->addWidget(status, 0, Qt::AlignTop);
        auto* details = new QLabel(automations::reminderDetailsLine(r), tile);
        details->setObjectName(QStringLiteral("reminderDetails"));
        details->setWordWrap(true);
        details->setFont(theme::ZeryaTheme::scaled(details->font(), 0.9));
        theme::ZeryaTheme::setTextRole(details, theme::TextRole::muted);
        texts->addWidget(details, 1, Qt::AlignTop);
        h->addLayout(texts, 1);
        // Called once the labels are in the layout, since it arranges them straight away. The
        // details label is not passed; it takes the room that is left through its stretch of 1.
        tile->setFacts(texts, title, status);

        // Adds one icon button at the right, in call order. The tile is the connection's context,
        // so the handler goes with it, and `run` receives the screen only after the check that it
        // still exists.
        auto button = [&](const char* name, const QString& tip, const QString& glyph, auto run) {
            auto* b = new QToolButton(tile);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(tip);
            b->setAutoRaise(true);
            remindersHintIcon(b, glyph, 22);
            QObject::connect(b, &QToolButton::clicked, tile, [screen, r, run] {
                if (screen)
                    run(screen.data(), r);
            });
            h->addWidget(b, 0, Qt::AlignVCenter);
        };
        // A pending reminder can be closed or canceled. Any other can only be opened, with one
        // more button for administrators: a reminder already done shows one button to an ordinary
        // user and two to an administrator.
        if (r.status == ReminderStatus::Pending) {
            button("reminderClose", QStringLiteral("Fait / Pas fait"), QStringLiteral("check_circle_outline"),
                   [](RemindersScreen* s, const Reminder& x) { QCoro::connect(s->closeReminder(x), s, [] {}); });
            button("reminderCancel", QStringLiteral("Annuler la relance"), QStringLiteral("close"),
                   [](RemindersScreen* s, const Reminder& x) { QCoro::connect(s->cancelReminder(x), s, [] {}); });
        } else {
            button("reminderOpen", QStringLiteral("Ouvrir la conversation"), QStringLiteral("chat_bubble"),
                   [](RemindersScreen* s, const Reminder& x) { s->openConversation(x); });
            if (m_screen->isAdmin())
                button("reminderMore", QStringLiteral("Autres actions"), QStringLiteral("more_vert"),
                       [](RemindersScreen* s, const Reminder& x) { QCoro::connect(s->otherActions(x), s, [] {}); });
        }
        return tile;
    }

    RemindersScreen* m_screen;
    int m_tab;
    QString m_emptyText;
    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_centered = nullptr;
    QStringList m_shown;
    Subscription m_tick;
};

// The order below matters: the controller first, then the filters, then the lists that read the
// controller, then the connections that refresh those lists, and the first filter last.
RemindersScreen::RemindersScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("remindersScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Relances"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    // Without a workspace there is nothing to list, so the page is the bar and one sentence. No
    // controller is made on this path, which is why query(), channelFilter() and the coroutines
    // further down test for it.
    if (!m_deps.user || m_deps.user->tenantId.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Entreprise inconnue."), this);
        none->setObjectName(QStringLiteral("remindersNoWorkspace"));
        none->setAlignment(Qt::AlignCenter);
        root->addWidget(none, 1);
        return;
    }
    const models::AppUser& user = *m_deps.user;
    // A repository handed in is used as it is; otherwise one is made for the user's workspace.
    if (!m_deps.repository)
        m_deps.repository.emplace(user.tenantId);
    // The screen owns the controller as its parent, so the two end together; this is why sheets
    // and pending searches hold it through a QPointer.
    m_controller = new Controller(user, *m_deps.repository, m_deps.watchScope, m_deps.searchContacts, this);
    // cancel() and remove() are started further down with their results ignored, so this signal is
    // the way their failures reach the user.
    connect(m_controller, &Controller::actionFailed, this, [this](const QString& m) { SnackBar::failure(this, m); });
    connect(m_controller, &Controller::actionFinished, this, &RemindersScreen::actionFinished);

    const PageBody body = pageBody(this, QStringLiteral("remindersPageLoading"));
    root->addWidget(body.widget, 1);
    auto* page = new QWidget(body.stack);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The filters.
    auto* filters = new QWidget(page);
    auto* fv = new QVBoxLayout(filters);
    fv->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* searchRow = new QHBoxLayout;
    auto* searchIcon = new QLabel(filters);
    theme::ZeryaTheme::follow(
        searchIcon, [searchIcon] { icons::setGlyph(searchIcon, u"search", theme::ZeryaTheme::current().hint, 20); });
    searchRow->addWidget(searchIcon);
    m_search = new QLineEdit(filters);
    m_search->setObjectName(QStringLiteral("remindersSearch"));
    m_search->setPlaceholderText(QStringLiteral("Nom, numéro ou e-mail…"));
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton(filters);
    m_clear->setObjectName(QStringLiteral("remindersClearSearch"));
    m_clear->setAutoRaise(true);
    remindersHintIcon(m_clear, u"close", 18);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    fv->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, &RemindersScreen::setQuery);
    // Clearing the field fires textChanged, so setQuery() runs with an empty text: that resets the
    // filter and hides this button too. Nothing else needs to be reset here.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    auto* chips = new QHBoxLayout;
    // An empty value stands for all channels. The click handler copies `value`, since the handler
    // outlives this constructor; the lambda's own by-reference captures are used only while it
    // runs.
    auto addChip = [&](const QString& label, std::optional<ReminderChannel> value) {
        auto* chip = new QPushButton(label, filters);
        chip->setObjectName(value ? QStringLiteral("remindersChip_") + models::toText(*value)
                                  : QStringLiteral("remindersChip_all"));
        chip->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(chip);
        connect(chip, &QPushButton::clicked, this, [this, value] { setChannelFilter(value); });
        chips->addWidget(chip);
        m_chips.append(chip);
    };
    // "Tous" must be the first chip and the channels must follow in the order of
    // kReminderChannels, because setChannelFilter() works out each chip's channel from its
    // position.
    addChip(QStringLiteral("Tous"), std::nullopt);
    for (const ReminderChannel channel : models::kReminderChannels)
        addChip(models::channelLabel(channel), channel);
    chips->addStretch(1);
    fv->addLayout(chips);
    v->addWidget(filters);
    v->addWidget(theme::ZeryaTheme::divider(page));

    // The tabs.
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("remindersTabs"));
    // A list's place in m_lists has to equal its tab number in the controller: tabChanged carries
    // that number, and it is used below as the index.
    m_lists[0] = new RemindersList(this, Controller::open, QStringLiteral("Aucune relance en attente."), tabs);
    m_lists[1] = new RemindersList(this, Controller::sent, QStringLiteral("Rien n'est encore parti."), tabs);
    m_lists[2] = new RemindersList(this, Controller::unsent, QStringLiteral("Aucun échec, aucune annulation."), tabs);
    m_lists[0]->setObjectName(QStringLiteral("remindersOpen"));
    m_lists[1]->setObjectName(QStringLiteral("remindersSent"));
    m_lists[2]->setObjectName(QStringLiteral("remindersUnsent"));
    tabs->addTab(m_lists[0], QStringLiteral("À venir"));
    tabs->addTab(m_lists[1], QStringLiteral("Envoyés"));
    tabs->addTab(m_lists[2], QStringLiteral("Échecs / annulés"));
    v->addWidget(tabs, 1);
    body.stack->addWidget(page);
    body.stack->setCurrentWidget(page);

    auto* add = new QPushButton(icons::icon(u"alarm", theme::onBrandRed(), 20), QStringLiteral("Programmer"),
                                body.widget);
    add->setObjectName(QStringLiteral("remindersCreate"));
    theme::ZeryaTheme::makeRaised(add);
    // Placed in the body's grid, not in the page's layout, so it floats over the tabs and takes no
    // room from them. The lists leave a bottom margin for it.
    placeFloatingButton(body.grid, add);
    connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(create(), this, [] {}); });

    // One tab's change rebuilds that list alone; the other signal rebuilds all three.
    connect(m_controller, &Controller::tabChanged, this, [this](int tab) { m_lists.at(tab)->refresh(); });
    connect(m_controller, &Controller::allTabsChanged, this, [this] {
        for (RemindersList* list : m_lists)
            list->refresh();
    });
    // Lights "Tous" and gives the controller its first, empty filter. It runs last so that the
    // chips and lists exist and the connections above can carry whatever the controller emits in
    // response.
    setChannelFilter(std::nullopt);
}

RemindersScreen::~RemindersScreen() = default;

// A missing key gives an empty string and no error, so a map with only "phone" yields a
// conversation with a number and an empty id, name and e-mail.
models::Conversation RemindersScreen::conversationFromParams(const QVariantMap& params)
{
    models::Conversation c;
    c.conversationId = params.value(QStringLiteral("conversationId")).toString();
    c.contactName = params.value(QStringLiteral("contactName")).toString();
    c.phone = params.value(QStringLiteral("phone")).toString();
    c.business.email = params.value(QStringLiteral("email")).toString();
    return c;
}

const QString& RemindersScreen::query() const
{
    // The function returns a reference, so the case without a controller needs a string that
    // outlives the call.
    static const QString none;
    return m_controller ? m_controller->query() : none;
}

std::optional<ReminderChannel> RemindersScreen::channelFilter() const
{
    return m_controller ? m_controller->channelFilter() : std::nullopt;
}

// Reached on every change of the search field. filtersChanged is emitted after the controller has
// been given the text, so a listener that then calls query() asks a controller that has already
// been told.
void RemindersScreen::setQuery(const QString& query)
{
    if (m_clear)
        m_clear->setVisible(!query.isEmpty());
    m_controller->setQuery(query);
    emit filtersChanged();
}

void RemindersScreen::setChannelFilter(std::optional<ReminderChannel> channel)
{
    if (!m_controller)
        return;
    // Chip 0 is lit when there is no filter; chip i stands for kReminderChannels[i - 1], so chip 2
    // is compared with entry 1. Setting every chip also undoes the toggle Qt made on the click, so
    // clicking the active chip leaves it lit.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(i == 0 ? !channel : channel && *channel == models::kReminderChannels[i - 1]);
    m_controller->setChannelFilter(channel);
    emit filtersChanged();
}

// Does nothing for a reminder without a conversation. A callback from the owner takes over
// completely; otherwise the id is left with the notification service.
void RemindersScreen::openConversation(const Reminder& reminder)
{
    if (reminder.conversationId.isEmpty())
        return;
    if (m_deps.openConversation) {
        m_deps.openConversation(reminder.conversationId);
        return;
    }
    // The id is stored before going back, so it is already in place when the page underneath
    // returns to view. Where there is no way back, it is simply left there.
    services::NotificationService::instance().setPendingConversationId(reminder.conversationId);
    if (m_deps.showBack && m_deps.onBack)
        m_deps.onBack();
}

// Only opens the sheet. RemindersCloseSheet sends the answer to the controller itself, so the
// sheet's result is not read here.
QCoro::Task<void> RemindersScreen::closeReminder(Reminder reminder)
{
    // The status tested is that of the copy taken when the tile was drawn, not a fresh one; a
    // later change is for the controller to answer.
    if (!m_controller || reminder.status != ReminderStatus::Pending)
        co_return;
    SheetBuilder builder = [controller = m_controller, reminder](ZeryaSheet& sheet) -> QWidget* {
        return new RemindersCloseSheet(controller, reminder, sheet);
    };
    const SheetOptions options = remindersSheetOptions();
    co_await showZeryaSheet(this, std::move(builder), options);
}

// Asks for confirmation and an optional reason, then starts the cancellation without waiting for
// its outcome.
QCoro::Task<void> RemindersScreen::cancelReminder(Reminder reminder)
{
    if (!m_controller || reminder.status != ReminderStatus::Pending)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("reminderCancelDialog"), QStringLiteral("Annuler cette relance ?"));
    auto* text = new QLabel(QStringLiteral("Elle ne partira pas. Elle restera dans « Échecs / annulés » avec votre nom "
                                           "et votre motif."),
                            dialog);
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    dialog->layout()->addWidget(new QLabel(QStringLiteral("Motif (facultatif)"), dialog));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("reminderCancelReason"));
    field->setPlaceholderText(QStringLiteral("Client déjà rappelé, commande passée…"));
    dialog->layout()->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* keep = addDialogAction(actions, dialog, QStringLiteral("reminderCancelKeep"), QStringLiteral("Garder"));
    auto* yes = addDialogAction(actions, dialog, QStringLiteral("reminderCancelYes"),
                                QStringLiteral("Annuler la relance"));
    // QDialog::layout() returns the base class, which has no addLayout(). The cast holds only as
    // long as alertDialog() gives its dialog a QVBoxLayout.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    field->setFocus();
    // The text field belongs to the dialog, so the reason is kept outside it: `read` copies the
    // trimmed text into a shared string, and the code after the wait uses that string and not the
    // field.
    auto reason = std::make_shared<QString>();
    const std::function<void(int)> read = [field, reason](int) { *reason = field->text().trimmed(); };
    const int answer = co_await guarded(this, runAlertDialog(dialog, read));
    // Anything but Accepted leaves the reminder as it was. An empty reason is passed on as an
    // empty string, since the field is optional.
    if (answer == QDialog::Accepted)
        QCoro::connect(m_controller->cancel(reminder.id, *reason), this, [] {});
}

// The administrator's menu for reminders that are no longer pending, the reverse of the condition
// in closeReminder() and cancelReminder(). The menu only returns a word; the action is taken here
// once the sheet has closed.
QCoro::Task<void> RemindersScreen::otherActions(Reminder reminder)
{
    if (!isAdmin() || !m_controller || reminder.status == ReminderStatus::Pending)
        co_return;
    SheetBuilder builder = [](ZeryaSheet& sheet) -> QWidget* {
        auto* box = new QWidget(&sheet);
        box->setObjectName(QStringLiteral("reminderMenu"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::l);
        auto* open = new QPushButton(icons::icon(u"chat_bubble", kRemGrey700, 20),
                                     QStringLiteral("Ouvrir la conversation"), box);
        open->setObjectName(QStringLiteral("reminderMenuOpen"));
        theme::ZeryaTheme::makeTextButton(open);
        v->addWidget(open);
        auto* remove = new QPushButton(icons::icon(u"delete_outline", theme::brandRed(), 20),
                                       QStringLiteral("Supprimer la relance"), box);
        remove->setObjectName(QStringLiteral("reminderMenuDelete"));
        theme::ZeryaTheme::makeTextButton(remove);
        remove->setStyleSheet(remindersCss(theme::brandRed()));
        v->addWidget(remove);
        auto* note = new QLabel(QStringLiteral("Efface la trace : préférez l'annulation."), box);
        theme::ZeryaTheme::setTextRole(note, theme::TextRole::muted);
        v->addWidget(note);
        // The buttons reach the sheet through a QPointer, because `sheet` is a reference that is
        // good only while the sheet exists.
        QPointer<ZeryaSheet> s(&sheet);
        QObject::connect(open, &QPushButton::clicked, box, [s] {
            if (s)
                s->pop(QStringLiteral("open"));
        });
        QObject::connect(remove, &QPushButton::clicked, box, [s] {
            if (s)
                s->pop(QStringLiteral("delete"));
        });
        return box;
    };
    SheetOptions options;
    options.showDragHandle = true;
    const QVariant choice = co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    // A dismissed sheet gives neither word, so nothing happens. The words must match those passed
    // to pop() above.
    if (choice.toString() == QLatin1String("open"))
        openConversation(reminder);
    else if (choice.toString() == QLatin1String("delete"))
        QCoro::connect(m_controller->remove(reminder.id), this, [] {});
}

// Two steps in a row: pick a conversation in one sheet, then fill in the form for it in another.
QCoro::Task<void> RemindersScreen::create()
{
    if (!m_controller)
        co_return;
    auto chosen = std::make_shared<std::optional<models::Conversation>>();
    // A plain function that forwards to a coroutine, not a coroutine itself: a coroutine lambda
    // would read its captures from the lambda object after each wait, and that object may be gone
    // by then. remindersSearch() gets its own copy of the pointer.
    RemindersContactPicker::Search search = [controller = QPointer<Controller>(m_controller)](QString text) {
        return remindersSearch(controller, std::move(text));
    };
    SheetBuilder builder = [search, chosen](ZeryaSheet& sheet) -> QWidget* {
        return new RemindersContactPicker(search, sheet, chosen);
    };
    const SheetOptions options = remindersSheetOptions();
    co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    // Still empty when the sheet was dismissed without a choice; reading **chosen past this point
    // relies on this test.
    if (!*chosen)
        co_return;
    // Both are copied into this coroutine's frame, so they remain valid while the form is open.
    const data::ReminderRepository repository = m_controller->repository();
    const models::Conversation conversation = **chosen;
    // An owner can supply its own form, which then replaces the built-in one. In either case the
    // outcome is not read here.
    if (m_deps.openForm) {
        co_await m_deps.openForm(this, repository, conversation);
        co_return;
    }
    co_await ReminderForm::show(this, repository, conversation, m_deps.tenant);
}

} // namespace zerya::ui
