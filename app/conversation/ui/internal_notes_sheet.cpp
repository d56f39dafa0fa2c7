#include "conversation/ui/internal_notes_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/sheet_header.h"
#include "widgets/time_format.h"
#include "widgets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kNoteFieldMaxLines = 4;
constexpr double kNotesStartShare = 0.7;

// The button's own task: a failed write is logged, the sheet already shows
// the field as it was.
QCoro::Task<void> logNoteFailure(QCoro::Task<void> add)
{
    try {
        co_await std::move(add);
    } catch (...) {
        zlog("[NOTES]", QStringLiteral("note non enregistrée : ") + errorText(std::current_exception()));
    }
}

QString noteLine(const models::InternalNote& note)
{
    return note.text + u'\n' + note.authorName + QStringLiteral(" · ") + TimeFormat::noteStamp(note.createdAt, now());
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
    setAttribute(Qt::WA_StyledBackground);
    const auto& look = theme::ZeryaTheme::current();
    setStyleSheet(QStringLiteral("#internalNotesSheet{background:%1;border-top-left-radius:16px;"
                                 "border-top-right-radius:16px;}")
                      .arg(theme::css(look.surface)));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->addWidget(new SheetHeader(QStringLiteral("Notes internes"), QStringLiteral("privées à l'équipe"), {},
                                    SheetHeader::standardInsets(), this));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("internalNotesList"));
    m_list->setWordWrap(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    root->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("Aucune note.\nAjoutez un rappel ou un contexte pour l'équipe (non visible "
                                        "par le client)."),
                         this);
    m_empty->setObjectName(QStringLiteral("internalNotesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("color:grey;"));
    m_empty->hide();
    root->addWidget(m_empty, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    m_field = new QTextEdit(this);
    m_field->setObjectName(QStringLiteral("internalNoteField"));
    m_field->setAcceptRichText(false);
    m_field->setPlaceholderText(QStringLiteral("Ajouter une note interne…"));
    const int line = m_field->fontMetrics().lineSpacing();
    const int frame = 2 * m_field->frameWidth() + 2 * int(m_field->document()->documentMargin());
    m_field->setMinimumHeight(line + frame);
    m_field->setMaximumHeight(kNoteFieldMaxLines * line + frame);
    row->addWidget(m_field, 1);

    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("internalNoteSend"));
    m_send->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    m_send->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:16px;padding:6px;}"
                                         "QToolButton:disabled{background:%2;}")
                              .arg(theme::css(theme::brandRed()), theme::css(theme::brandRed(0.38))));
    connect(m_send, &QToolButton::clicked, this, [this] { QCoro::connect(logNoteFailure(add()), this, [] {}); });
    row->addWidget(m_send);
    m_ring = new ProgressRing(20, 2, this);
    m_ring->setObjectName(QStringLiteral("internalNoteProgress"));
    m_ring->hide();
    row->addWidget(m_ring);
    root->addLayout(row);

    // One stream per sheet.
    m_watch = repository().watchNotes(m_conversationId).listen([this](const QList<models::InternalNote>& notes) {
        showNotes(notes);
    });
}

InternalNotesSheet::~InternalNotesSheet() = default;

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

void InternalNotesSheet::showNotes(const QList<models::InternalNote>& notes)
{
    m_notes = notes;
    m_list->clear();
    m_list->setVisible(!notes.isEmpty());
    m_empty->setVisible(notes.isEmpty());
    for (const auto& note : notes) {
        auto* item = new QListWidgetItem(noteLine(note), m_list);
        if (!mayDelete(note))
            continue;
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        auto* remove = new QToolButton(holder);
        remove->setObjectName(QStringLiteral("internalNoteDelete"));
        remove->setIcon(icons::icon(u"delete_outline", QColor(Qt::gray), 16));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Supprimer la note"));
        const QString noteId = note.id;
        connect(remove, &QToolButton::clicked, this, [this, noteId] {
            QCoro::connect(logDeleteFailure(repository().deleteNote(m_conversationId, noteId, m_authorUid, m_isAdmin)),
                           this, [] {});
        });
        row->addWidget(remove, 0, Qt::AlignBottom);
        m_list->setItemWidget(item, holder);
    }
}

bool InternalNotesSheet::mayDelete(const models::InternalNote& note) const
{
    return m_isAdmin || (!m_authorUid.isEmpty() && note.authorUid == m_authorUid);
}

void InternalNotesSheet::setSending(bool sending)
{
    m_sending = sending;
    m_send->setEnabled(!sending);
    m_send->setVisible(!sending);
    m_ring->setVisible(sending);
}

QCoro::Task<void> InternalNotesSheet::add()
{
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    setSending(true);
    QPointer<InternalNotesSheet> self(this);
    const std::shared_ptr<data::CollaborationRepository> repository = m_repo;
    try {
        co_await repository->addNote(m_conversationId, text, m_authorUid, m_authorName);
    } catch (...) {
        if (self)
            setSending(false);
        throw;
    }
    if (!self)
        co_return;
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
    options.backgroundColor = QColor(Qt::transparent);
    options.heightRange = std::make_pair(0.4, 0.95);
    const int height = parent ? int(parent->window()->height() * kNotesStartShare) : 0;
    SheetBuilder builder = [=](ZeryaSheet& sheet) -> QWidget* {
        if (height > 0)
            sheet.setInitialHeight(height);
        return new InternalNotesSheet(tenantId, conversationId, authorUid, authorName, repo, nullptr, isAdmin);
    };
    co_await showZeryaSheet(parent, builder, options);
}

} // namespace zerya::ui
