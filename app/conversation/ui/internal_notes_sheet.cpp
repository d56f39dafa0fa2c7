/*
 * Builds the notes panel, fills its list from a live stream of the conversation's notes, and adds
 * or deletes notes through a repository. Every delivery goes through showNotes, which rebuilds the
 * cards and then picks the list or the empty page; the loading page stands until the first one
 * arrives. Adding and deleting never touch the cards themselves: a change shows once the stream
 * delivers it. The constructor subscribes last, because the callback needs the widgets, and that
 * step also creates the repository add() relies on.
 */
#include "conversation/ui/internal_notes_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kNoteFieldMaxLines = 4;
constexpr int kNoteFieldPadding = 9; // above and below the note's text
// Share of the window's height the sheet opens at: a window 800 high gives 560.
constexpr double kNotesStartShare = 0.7;
constexpr int kPanelRadius = 18;
constexpr int kSendSize = 36;
constexpr int kNoteEdge = 3; // the orange bar down a card's left side

// The amber of a note card and the orange of its edge, the same in both looks.

// The grey pill at the top of the panel.
class NotesHandle : public QWidget {
public:
    explicit NotesHandle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("internalNotesHandle"));
        // Ten pixels above the pill, four for the pill and six below; paintEvent draws at the same
        // 10 and 4, so the two must change together.
        setFixedHeight(10 + 4 + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Read at each paint rather than stored, so a repaint after a theme change picks up the
        // new colour.
        QColor grip = theme::ZeryaTheme::current().hint;
        grip.setAlphaF(0.5);
        p.setBrush(grip);
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, 10, 40, 4), 2, 2);
    }
};

// A pale amber card with an orange bar down its left edge.
class NoteCard : public QWidget {
public:
    explicit NoteCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("internalNoteCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), theme::radius::l, theme::radius::l);
        // The fill and the bar are plain rectangles; this clip is what rounds their corners to the
        // card's shape.
        p.setClipPath(shape);
        QColor fill = theme::noteAmber();
        // In the dark look the amber drops to about a tenth of full opacity (26 of 255), so the
        // light text stays readable on it.
        if (theme::ZeryaTheme::current().dark)
            fill.setAlpha(26);
        p.fillRect(rect(), fill);
        // Painted after the fill, so the bar keeps its full colour in both looks.
        p.fillRect(QRect(0, 0, kNoteEdge, height()), theme::warningOrange());
    }
};

// The button's own task: a failed write is logged, the sheet already shows
// the field as it was.
QCoro::Task<void> logNoteFailure(QCoro::Task<void> add)
{
    try {
        // The task was taken by value, so it lives in this coroutine's frame until the write ends.
        // add() rethrows its failures, and a click handler has no caller to receive them, so they
        // stop here.
        co_await std::move(add);
    } catch (...) {
        zlog("[NOTES]", QStringLiteral("note non enregistrée : ") + errorText(std::current_exception()));
    }
}

// A failed deletion keeps the note in the list; the log tells why.
QCoro::Task<void> logDeleteFailure(QCoro::Task<void> removal)
{
    try {
        co_await std::move(removal);
    } catch (...) {
        zlog("[NOTES]", QStringLiteral("note non supprimée : ") + errorText(std::current_exception()));
    }
}

} // namespace

InternalNotesSheet::InternalNotesSheet(QString tenantId, QString conversationId, QString authorUid,
                                       QString authorName, std::shared_ptr<data::CollaborationRepository> repo,
                                       QWidget* parent, bool isAdmin)
    : QWidget(parent)
    , m_tenantId(std::move(tenantId))
    , m_conversationId(std::move(conversationId))
    , m_authorUid(std::move(authorUid))
    , m_authorName(std::move(authorName))
    , m_isAdmin(isAdmin)
    , m_repo(std::move(repo))
{
    setObjectName(QStringLiteral("internalNotesSheet"));
    // Top to bottom: handle, header, the stacked pages, then the entry row. Only the pages get a
    // stretch factor, so they absorb the sheet's changes of height.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, theme::space::m);
    root->setSpacing(0);
    root->addWidget(new NotesHandle(this));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(theme::space::l, theme::space::xxs, theme::space::l, theme::space::s);
    header->setSpacing(theme::space::s);
    auto* noteIcon = new QLabel(this);
    noteIcon->setObjectName(QStringLiteral("internalNotesIcon"));
    icons::setGlyph(noteIcon, u"sticky_note_2", theme::brandRed(), 20);
    header->addWidget(noteIcon);
    auto* title = new QLabel(QStringLiteral("Notes internes"), this);
    title->setObjectName(QStringLiteral("internalNotesTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(theme::text::subtitle);
    titleFont.setBold(true);
    title->setFont(titleFont);
    theme::ZeryaTheme::styleWith(
        title, [](const theme::ThemeData& t) { return QStringLiteral("color:%1;").arg(theme::css(t.onSurface)); });
    header->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("privées à l'équipe"), this);
    subtitle->setObjectName(QStringLiteral("internalNotesSubtitle"));
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(theme::text::hint);
    subtitle->setFont(subtitleFont);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    header->addWidget(subtitle);
    header->addStretch(1);
    root->addLayout(header);

    m_body = new QStackedWidget(this);
    m_loading = loadingPage(m_body, {}, 28, QStringLiteral("internalNotesLoading"));
    m_body->addWidget(m_loading);

    m_empty = new QLabel(QStringLiteral("Aucune note.\nAjoutez un rappel ou un contexte pour l'équipe (non visible "
                                        "par le client)."),
                         m_body);
    m_empty->setObjectName(QStringLiteral("internalNotesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    m_body->addWidget(m_empty);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("internalNotesList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(m_list);
    m_cards->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::s);
    m_cards->setSpacing(theme::space::s);
    // This stretch must stay the last item: it keeps a few cards at the top, and showNotes counts
    // on it when clearing and refilling the layout.
    m_cards->addStretch(1);
    scroll->setWidget(m_list);
    // The panel shows through the list (setWidget turned the fill on).
    m_list->setAutoFillBackground(false);
    m_body->addWidget(scroll);
    m_listArea = scroll;
    m_body->setCurrentWidget(m_loading);
    root->addWidget(m_body, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, 0);
    row->setSpacing(theme::space::s);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("internalNoteField"));
    m_field->setPlaceholderText(QStringLiteral("Ajouter une note interne…"));
    m_field->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of putting a tab character in the note.
    m_field->setTabChangesFocus(true);
    // Its own padding, counted in fitFieldHeight, instead of the application's.
    theme::ZeryaTheme::styleWith(m_field, [](const theme::ThemeData& t) {
        return QStringLiteral("QPlainTextEdit#internalNoteField{background:%1;color:%2;border:none;"
                              "border-radius:20px;padding:%3px %4px;}")
            .arg(theme::css(t.dark ? t.inputFill : t.pageBackground), theme::css(t.onSurface))
            .arg(kNoteFieldPadding)
            .arg(theme::space::m);
    });
    // The height is set by fitFieldHeight alone; the layout may only stretch the width.
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Follows the laid-out size rather than the text, so lines gained by wrapping count as well as
    // typed line breaks.
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitFieldHeight(); });
    row->addWidget(m_field, 1, Qt::AlignBottom);

    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("internalNoteSend"));
    m_send->setFixedSize(kSendSize, kSendSize);
    m_send->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    m_send->setIconSize(QSize(18, 18));
    m_send->setToolTip(QStringLiteral("Ajouter la note"));
    // Stays red while busy: the white spinner stands on it.
    m_send->setStyleSheet(QStringLiteral("QToolButton#internalNoteSend{background:%1;border:none;border-radius:%2px;"
                                         "padding:0;}")
                              .arg(theme::css(theme::brandRed()))
                              .arg(kSendSize / 2));
    // A layout inside the button keeps the ring centred over the place of the icon, which
    // setSending removes while the ring shows.
    auto* inButton = new QHBoxLayout(m_send);
    inButton->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(18, 2, m_send);
    m_ring->setObjectName(QStringLiteral("internalNoteProgress"));
    m_ring->setColor(theme::onBrandRed());
    m_ring->hide();
    inButton->addWidget(m_ring, 0, Qt::AlignCenter);
    // Starts the coroutine from an ordinary slot. The continuation is empty because add() restores
    // the button itself on success and on failure.
    connect(m_send, &QToolButton::clicked, this, [this] { QCoro::connect(logNoteFailure(add()), this, [] {}); });
    row->addWidget(m_send, 0, Qt::AlignBottom);
    root->addLayout(row);
    // Gives the empty field its one-line height before anything is typed.
    fitFieldHeight();

    // One stream per sheet.
    m_watch = repository().watchNotes(m_conversationId).listen([this](const QList<models::InternalNote>& notes) {
        // A delivery is taken as the complete list, not as a change to the previous one.
        showNotes(notes);
    });
}

// Members go in reverse order of declaration, so the subscription is released before the notes and
// the repository, and the child widgets go later still, in QWidget's destructor.
InternalNotesSheet::~InternalNotesSheet() = default;

// Creates the repository once and keeps it in m_repo. Without a cloud app it is built on a null
// document store.
data::CollaborationRepository& InternalNotesSheet::repository()
{
    if (!m_repo) {
        std::shared_ptr<cloud::DocumentStore> documents;
        if (cloud::hasCloudApp())
            documents = cloud::cloudServices().documents;
        m_repo = std::make_shared<data::CollaborationRepository>(m_tenantId, documents);
    }
    return *m_repo;
}

void InternalNotesSheet::fitFieldHeight()
{
    // One to four lines, then it scrolls.
    const QFontMetrics metrics(m_field->font());
    // Counts lines as displayed, not paragraphs: one paragraph wrapped over three lines plus a
    // blank one makes 4. A block not laid out yet counts as one.
    int lines = 0;
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Must come before the clamp, after which the count could no longer exceed the maximum and the
    // scroll bar would never appear.
    m_field->setVerticalScrollBarPolicy(lines > kNoteFieldMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, kNoteFieldMaxLines);
    // The style sheet's padding sits around the document's own margin.
    const int frame = int(m_field->document()->documentMargin() * 2) + 2 * kNoteFieldPadding + 2;
    m_field->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

QWidget* InternalNotesSheet::noteCard(const models::InternalNote& note)
{
    auto* card = new NoteCard(m_list);
    auto* column = new QVBoxLayout(card);
    // The left margin includes the bar's width so that the text clears it.
    column->setContentsMargins(kNoteEdge + theme::space::m, theme::space::s, theme::space::s, theme::space::xs);
    column->setSpacing(theme::space::xs);
    auto* text = new QLabel(note.text, card);
    text->setObjectName(QStringLiteral("internalNoteText"));
    // Without this QLabel guesses the format, and a note containing tags would be rendered as rich
    // text instead of shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont textFont = text->font();
    textFont.setPixelSize(theme::text::body);
    text->setFont(textFont);
    theme::ZeryaTheme::styleWith(text, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;background:transparent;").arg(theme::css(t.onSurface));
    });
    column->addWidget(text);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::space::xs);
    // The stamp is worked out when the card is built and stays as it is until the next delivery
    // rebuilds the card.
    auto* meta = new QLabel(note.authorName + QStringLiteral(" · ") + TimeFormat::noteStamp(note.createdAt, now()),
                            card);
    meta->setObjectName(QStringLiteral("internalNoteMeta"));
    meta->setTextFormat(Qt::PlainText);
    QFont metaFont = meta->font();
    metaFont.setPixelSize(theme::text::caption);
    meta->setFont(metaFont);
    theme::ZeryaTheme::setTextRole(meta, theme::TextRole::muted);
    line->addWidget(meta, 1);
    // Decided per note while building the card; a reader without the right gets no button at all.
    if (mayDelete(note)) {
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("internalNoteDelete"));
        theme::ZeryaTheme::follow(remove, [remove] {
            remove->setIcon(icons::icon(u"delete_outline", theme::ZeryaTheme::current().hint, 18));
        });
        remove->setIconSize(QSize(18, 18));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Supprimer la note"));
        // A copy, because the click comes long after the list that `note` refers to may have been
        // replaced.
        const QString noteId = note.id;
        connect(remove, &QToolButton::clicked, this, [this, noteId] {
            // The card is not removed here, so a refused deletion needs no undoing on screen.
            QCoro::connect(logDeleteFailure(repository().deleteNote(m_conversationId, noteId, m_authorUid, m_isAdmin)),
                           this, [] {});
        });
        line->addWidget(remove);
    }
    column->addLayout(line);
    return card;
}

void InternalNotesSheet::showNotes(const QList<models::InternalNote>& notes)
{
    m_notes = notes;
    // Drop the old cards, keep the closing stretch.
    while (m_cards->count() > 1) {
        // takeAt only detaches the item, leaving both it and its widget to be deleted here. With
        // three cards the count falls from 4 to 1, and the stretch remains.
        QLayoutItem* item = m_cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Inserting at the note's own index keeps the delivered order and leaves the stretch behind
    // the last card.
    for (qsizetype i = 0; i < notes.size(); ++i)
        m_cards->insertWidget(int(i), noteCard(notes[i]));
    m_body->setCurrentWidget(notes.isEmpty() ? static_cast<QWidget*>(m_empty) : m_listArea);
}

bool InternalNotesSheet::mayDelete(const models::InternalNote& note) const
{
    // The check for an empty uid matters: without it, a user with no uid would match every note
    // whose author uid is empty too.
    return m_isAdmin || (!m_authorUid.isEmpty() && note.authorUid == m_authorUid);
}

// Keeps the flag, the button and the ring in step, so both ends of add() go through here.
void InternalNotesSheet::setSending(bool sending)
{
    m_sending = sending;
    m_send->setEnabled(!sending);
    m_send->setIcon(sending ? QIcon() : icons::icon(u"send", theme::onBrandRed(), 18));
    m_ring->setVisible(sending);
}

QCoro::Task<void> InternalNotesSheet::add()
{
    const QString text = m_field->toPlainText().trimmed();
    // The flag is tested as well as the button's state, since add() is public and can be called
    // without a click.
    if (text.isEmpty() || m_sending)
        co_return;
    setSending(true);
    // The constructor has already filled m_repo through repository(). This local copy keeps the
    // repository alive while the write is suspended, whatever happens to the sheet.
    const std::shared_ptr<data::CollaborationRepository> repository = m_repo;
    QCoro::Task<void> adding = repository->addNote(m_conversationId, text, m_authorUid, m_authorName);
    // The failure comes back as a value, which lets the button be released before the exception
    // goes on to the caller.
    const Attempt<void> added = co_await attempt(this, std::move(adding));
    if (!added) {
        setSending(false);
        std::rethrow_exception(added.error());
    }
    m_field->clear();
    setSending(false);
}

QCoro::Task<void> InternalNotesSheet::show(QWidget* parent, QString authorName, QString authorUid,
                                           QString conversationId, QString tenantId,
                                           std::shared_ptr<data::CollaborationRepository> repo, bool isAdmin)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The panel's colour, under the resize grip too.
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    options.cornerRadius = kPanelRadius;
    options.heightRange = std::make_pair(0.4, 0.95);
    // Zero stands for no parent; the builder then leaves the sheet's initial height alone.
    const int height = parent ? int(parent->window()->height() * kNotesStartShare) : 0;
    // Captures by copy, so the builder does not depend on this function's variables.
    SheetBuilder builder = [=](ZeryaSheet& sheet) -> QWidget* {
        if (height > 0)
            sheet.setInitialHeight(height);
        // The constructor takes the four strings in the reverse order of show(). All are QString,
        // so a swap would compile without complaint.
        return new InternalNotesSheet(tenantId, conversationId, authorUid, authorName, repo, nullptr, isAdmin);
    };
    co_await showZeryaSheet(parent, builder, options);
}

} // namespace zerya::ui
