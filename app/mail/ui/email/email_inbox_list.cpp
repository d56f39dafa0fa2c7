/*
 * Turns the loaded messages of one mailbox folder into painted rows. The free functions build a
 * row's texts and filter messages by a query. EmailListModel holds the rows together with the time
 * they were set at, and EmailRowDelegate reads messages straight from that model, not through
 * data(), to measure and paint. Painting, clicks and tooltips share rowHeight() and
 * trailingArea(), so the button is found where it is drawn. A click on it is signalled by the
 * delegate first and then reported by the view as a row click, which the list's owner must discard
 * with takeTrailingClick().
 */
#include "mail/ui/email/email_inbox_list.h"

#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace zerya::ui {

namespace emailrows {

QString whenLabel(const QDateTime& date, const QDateTime& now)
{
    // A date on any other day, a later one included, falls through to the day and month form.
    if (TimeFormat::dayDifference(date, now) == 0)
        return TimeFormat::hm(date);
    // Moved to the device's zone first: a message of 23:30 UTC on 4 May reads 05/05 on a device
    // two hours ahead.
    return models::jourMoisTexte(date.toTimeZone(QTimeZone::systemTimeZone()));
}

QString purgeNotice(const models::EmailMessage& message, const QDateTime& now)
{
    const std::optional<int> hours = message.heuresAvantPurge(now);
    // No value means the hour cannot be told, so the general limit is shown. A count of 3 gives
    // "effacé dans 3 h"; 0 or a negative count falls to the last text.
    if (!hours)
        return QStringLiteral("effacement sous 24 h");
    if (*hours > 0)
        return QStringLiteral("effacé dans %1 h").arg(*hours);
    return QStringLiteral("effacement imminent");
}

QString spamLine(const models::EmailMessage& message, const QDateTime& now)
{
    const QString notice = purgeNotice(message, now);
    // Without a reason the notice stands alone, so the line does not begin with a separator. The
    // reason "pub" with 3 hours left gives "pub · effacé dans 3 h".
    if (message.spamReason.isEmpty())
        return notice;
    return message.spamReason + QStringLiteral(" · ") + notice;
}

bool matches(const models::EmailMessage& message, const QString& lowered)
{
    const QString* const fields[] = {&message.from, &message.fromName, &message.to, &message.subject, &message.snippet};
    // Tested apart because it is the result of a call, not a field the array above can point to; a
    // row can thus be found by the name it shows.
    if (message.displayName().toLower().contains(lowered))
        return true;
    for (const QString* field : fields) {
        if (field->toLower().contains(lowered))
            return true;
    }
    return false;
}

QList<models::EmailMessage> filtered(const QList<models::EmailMessage>& messages, const QString& query)
{
    // QList shares its data, so the whole list is returned without copying or lowering a single
    // message.
    if (query.isEmpty())
        return messages;
    // Lowered once for the whole list, since matches() lowers the message's side alone: "Devis" is
    // looked for as "devis".
    const QString lowered = query.toLower();
    QList<models::EmailMessage> out;
    for (const models::EmailMessage& m : messages) {
        if (matches(m, lowered))
            out << m;
    }
    return out;
}

bool isUnread(EmailFolderKind kind, const models::EmailMessage& message)
{
    // Sent mail, drafts and spam do not count as unread, whatever their read flag says.
    return kind == EmailFolderKind::Inbox && !message.read;
}

} // namespace emailrows

namespace {

constexpr int kEmailRowPad = 10;
constexpr int kEmailBadge = 40;
// Where the texts and the separator line begin: after the left margin, the badge and the gap that
// follows it.
constexpr int kEmailTextLeft = theme::space::l + kEmailBadge + theme::space::m;
constexpr int kEmailTrailing = 36;
// Fixed line heights: rowHeight() adds them up and paint() steps down by them, so both must go on
// using the same constants.
constexpr int kEmailTitleLine = 20;
constexpr int kEmailLine = 18;

QStringView emailFolderIcon(EmailFolderKind kind)
{
    switch (kind) {
    case EmailFolderKind::Inbox: return u"email";
    case EmailFolderKind::Sent: return u"send";
    case EmailFolderKind::Drafts: return u"note";
    case EmailFolderKind::Spam: return u"report";
    }
    // Reached by a value outside the enumerators alone.
    return u"email";
}

void emailPaintGlyph(QPainter* p, const QRect& rect, QStringView name, const QColor& colour, int size)
{
    p->setFont(icons::font(size));
    p->setPen(colour);
    p->drawText(rect, Qt::AlignCenter, icons::glyph(name));
}

void emailPaintText(QPainter* p, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
                    Qt::Alignment align = Qt::AlignLeft)
{
    p->setFont(font);
    p->setPen(colour);
    // Measured in the font it is drawn with, so a long text ends in an ellipsis at the rectangle's
    // edge.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    p->drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

const EmailListModel* emailModelOf(const QModelIndex& index)
{
    // Null for an index without a model or with a model of another class. A proxy model put in
    // between would give null too, and paint() would then draw nothing.
    return qobject_cast<const EmailListModel*>(index.model());
}

} // namespace

EmailListModel::EmailListModel(EmailFolderKind kind, QObject* parent) : QAbstractListModel(parent), m_kind(kind) {}

void EmailListModel::setRows(QList<models::EmailMessage> rows, bool more, const QDateTime& now)
{
    // A full reset makes the view drop its indexes and the widgets set on them, so the progress
    // ring must be set again after this call.
    beginResetModel();
    m_rows = std::move(rows);
    m_more = more;
    // Kept so that paint() judges "today" and the hours left by one moment for the whole list, not
    // by the clock at each repaint.
    m_now = now;
    endResetModel();
}

void EmailListModel::setAdmin(bool admin)
{
    if (m_admin == admin)
        return;
    beginResetModel();
    m_admin = admin;
    endResetModel();
}

int EmailListModel::rowCount(const QModelIndex& parent) const
{
    // The progress row counts as one more: 50 messages with more to come make 51 rows. A valid
    // parent gets 0 because the list is flat.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_more ? 1 : 0);
}

QVariant EmailListModel::data(const QModelIndex& index, int role) const
{
    // Also covers the progress row, whose index equals m_rows.size() and has no message behind it.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const models::EmailMessage& m = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return m.displayName();
    case Qt::UserRole: return m.id;
    default: return {};
    }
}

bool EmailListModel::hasTrailing() const
{
    return m_kind == EmailFolderKind::Spam || m_kind == EmailFolderKind::Drafts || m_admin;
}

QString EmailListModel::trailingTip() const
{
    switch (m_kind) {
    case EmailFolderKind::Spam: return QStringLiteral("Ce n'est pas un indésirable");
    case EmailFolderKind::Drafts: return QStringLiteral("Supprimer le brouillon");
    default: return QStringLiteral("Supprimer définitivement");
    }
}

QString EmailListModel::trailingIcon() const
{
    return m_kind == EmailFolderKind::Spam ? QStringLiteral("move_to_inbox") : QStringLiteral("delete_outline");
}

int EmailRowDelegate::rowHeight(EmailFolderKind kind)
{
    // Padding, title, subject and snippet: 20 + 20 + 36 = 76 pixels, plus two small gaps. A spam
    // row adds a line of 18 and its gap for the purge notice.
    const int base = 2 * kEmailRowPad + kEmailTitleLine + 2 * kEmailLine + 2 * theme::space::xxs;
    return kind == EmailFolderKind::Spam ? base + kEmailLine + theme::space::xxs : base;
}

QRect EmailRowDelegate::trailingArea(const QRect& rowRect, EmailFolderKind kind)
{
    // Centred on rowHeight() and not on the rectangle's height, because the last row's rectangle
    // includes the room kept under it.
    const int height = rowHeight(kind);
    // QRect::right() is left + width - 1, hence the + 1: in a row from 0 that is 400 wide, the
    // button ends theme::space::s before 400.
    return {rowRect.right() - theme::space::s - kEmailTrailing + 1, rowRect.top() + (height - kEmailTrailing) / 2,
            kEmailTrailing, kEmailTrailing};
}

QSize EmailRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const EmailListModel* model = emailModelOf(index);
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    // rowCount() includes the progress row, so the extra room goes under that row when there is
    // one, else under the last message.
    const bool last = index.row() == model->rowCount() - 1;
    const int height = model->isMoreRow(index.row()) ? kMoreHeight : rowHeight(model->kind());
    return {option.rect.width(), height + (last ? kRoom : 0)};
}

void EmailRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const EmailListModel* model = emailModelOf(index);
    if (!model || model->isMoreRow(index.row()))
        return; // the list puts its progress ring there
    const models::EmailMessage& m = model->messageAt(index.row());
    const EmailFolderKind kind = model->kind();
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Not the full option.rect: hover colour and separator must stop above the extra room of the
    // last row.
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), rowHeight(kind));

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(row, t.divider);
    p->fillRect(QRect(row.left() + kEmailTextLeft, row.bottom(), row.width() - kEmailTextLeft, 1), t.divider);

    const bool unread = emailrows::isUnread(kind, m);
    const QColor accent = unread ? theme::brandRed() : t.hint;
    QColor tint = accent;
    tint.setAlphaF(0.15);
    const QRect badge(row.left() + theme::space::l, row.top() + (row.height() - kEmailBadge) / 2, kEmailBadge,
                      kEmailBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(badge);
    emailPaintGlyph(p, badge, emailFolderIcon(kind), accent, 20);

    const bool trailing = model->hasTrailing();
    const QRect button = trailingArea(row, kind);
    const int right = trailing ? button.left() - theme::space::xs : row.right() - theme::space::l;
    const int left = row.left() + kEmailTextLeft;
    // A very narrow row would make the difference negative, hence the floor at 0.
    const int width = std::max(0, right - left);
    if (trailing)
        emailPaintGlyph(p, button, model->trailingIcon(), t.hint, 22);

    QFont strong = option.font;
    strong.setPixelSize(theme::text::body);
    strong.setWeight(unread ? QFont::Bold : QFont::Medium);
    QFont small = option.font;
    small.setPixelSize(theme::text::hint);
    QFont body = option.font;
    body.setPixelSize(theme::text::label);

    int y = row.top() + kEmailRowPad;
    const QString when = emailrows::whenLabel(m.date, model->now());
    // The time is measured first and keeps the right end of the line; the name gets what is left
    // and is elided rather than drawn under the time.
    const int whenWidth = QFontMetrics(small).horizontalAdvance(when) + theme::space::s;
    emailPaintText(p, QRect(right - whenWidth, y, whenWidth, kEmailTitleLine), when, small, t.hint, Qt::AlignRight);
    emailPaintText(p, QRect(left, y, std::max(0, width - whenWidth), kEmailTitleLine), m.displayName(), strong,
                   t.onSurface);
    y += kEmailTitleLine + theme::space::xxs;
    QFont subject = body;
    subject.setWeight(unread ? QFont::Bold : QFont::Medium);
    emailPaintText(p, QRect(left, y, width, kEmailLine), m.subject, subject, t.onSurface);
    y += kEmailLine + theme::space::xxs;
    int snippetLeft = left;
    if (m.attachments > 0) {
        // The count may be above 0 while the list of files is empty; a plain clip is drawn then,
        // else the icon of the first file.
        const QString icon = m.attachmentsList.isEmpty()
                                 ? QStringLiteral("attach_file")
                                 : models::iconFor(m.attachmentsList.first().contentType, m.attachmentsList.first().name);
        emailPaintGlyph(p, QRect(left, y + 1, 16, 16), icon, t.hint, 14);
        snippetLeft += 16 + theme::space::xs;
    }
    emailPaintText(p, QRect(snippetLeft, y, std::max(0, right - snippetLeft), kEmailLine), m.snippet, body, t.hint);
    if (kind == EmailFolderKind::Spam) {
        y += kEmailLine + theme::space::xxs;
        emailPaintText(p, QRect(left, y, width, kEmailLine), emailrows::spamLine(m, model->now()), small,
                       theme::warningOrange());
    }
    p->restore();
}

bool EmailRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Drops a mark that an earlier click left untaken, which would make the view's next row click
    // be ignored.
    if (event->type() == QEvent::MouseButtonPress)
        m_trailingClick = false;
    const EmailListModel* list = emailModelOf(index);
    if (list && !list->isMoreRow(index.row()) && list->hasTrailing()
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (trailingArea(option.rect, list->kind()).contains(mouse->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                // Set before the signal and before the view reports the same click, so the list
                // can tell it from a click on the row.
                m_trailingClick = true;
                emit trailingClicked(index.row());
            }
            return true; // the button's click does not open the row
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool EmailRowDelegate::takeTrailingClick()
{
    // Reads and clears in one step, so the mark cancels one row click and not the next.
    return std::exchange(m_trailingClick, false);
}

bool EmailRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const EmailListModel* list = emailModelOf(index);
    if (event->type() == QEvent::ToolTip && list && !list->isMoreRow(index.row()) && list->hasTrailing()
        && trailingArea(option.rect, list->kind()).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), list->trailingTip(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace zerya::ui
