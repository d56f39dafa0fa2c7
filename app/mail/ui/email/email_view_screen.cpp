/*
 * Builds the page of one message in a single pass in the constructor: a bar, a scrolled column of
 * heading, parties, date, attachments and body, and a floating reply button for incoming mail. The
 * message stays in m_deps, so a later click derives the composer's parameters from the same copy
 * that was drawn. Pages are reached by name with a parameter map: open() stores the message under
 * "message", and the factory at the end reads that key back.
 */
#include "mail/ui/email/email_view_screen.h"

#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "mail/ui/email/attachment_tile.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The body reads in a type a little above the body text, lines well apart.
constexpr qreal kEmailViewReadingSize = 14.5;
constexpr qreal kEmailViewLineHeight = 1.55;
constexpr int kEmailViewIcon = 20;
// Room under the body so that the floating button never covers its end.
constexpr int kEmailViewButtonRoom = 88;

QString emailViewTitle(const models::EmailMessage& m)
{
    return m.subject.isEmpty() ? QStringLiteral("(sans objet)") : m.subject;
}

// Incoming mail gives "De : name — address", or "De : address" when the sender has no name. Other
// mail gives "À : recipients", followed by " — envoyé par name" only if byName is filled.
QString emailViewParties(const models::EmailMessage& m)
{
    if (m.isIncoming) {
        QString line = QStringLiteral("De : ");
        if (!m.fromName.isEmpty())
            line += m.fromName + QStringLiteral(" — ");
        return line + m.from;
    }
    QString line = QStringLiteral("À : ") + m.to;
    if (!m.byName.isEmpty())
        line += QStringLiteral(" — envoyé par ") + m.byName;
    return line;
}

QLabel* emailViewLabel(const QString& text, QWidget* parent, const QString& name, theme::TextRole role)
{
    QLabel* label = plainText(text, parent, name);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// Selectable, as tall as its text: the page scrolls, not the body.
QTextEdit* emailViewBody(const QString& text, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(QStringLiteral("emailViewBody"));
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setFrameShape(QFrame::NoFrame);
    // The height is fitted to the text below, so no bar is needed; one that appeared would also
    // narrow the lines and wrap them again.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Part of the page, not a field: no box of its own.
    theme::ZeryaTheme::styleWith(edit, [](const theme::ThemeData&) {
        return QStringLiteral("QTextEdit{background:transparent;border:none;padding:0;}");
    });
    edit->viewport()->setAutoFillBackground(false);
    edit->document()->setDocumentMargin(0);
    QFont reading = edit->font();
    reading.setPixelSize(theme::text::body);
    // setPixelSize takes whole pixels only, so the 14.5 target is passed as a ratio to the body
    // size set just above.
    reading = theme::ZeryaTheme::scaled(reading, kEmailViewReadingSize / theme::text::body);
    edit->setFont(reading);
    // Markup in the mail shows as plain characters. The text must be in place before the block
    // format is merged, since the merge reaches only the blocks that exist at that moment.
    edit->setPlainText(text);
    // Lines kLineHeight times the type's size apart, empty lines too.
    QTextBlockFormat spacing;
    // A height in pixels, rounded: a pixel size of 14 gives 14 × 1.55 = 21.7, so 22; a size of 15
    // gives 23.
    spacing.setLineHeight(qRound(reading.pixelSize() * kEmailViewLineHeight), QTextBlockFormat::FixedHeight);
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    // int() drops the fraction of the document's height; the extra xs makes up for it, so the last
    // line is not cut.
    const auto fit = [edit] {
        edit->setFixedHeight(int(edit->document()->size().height()) + 2 * edit->frameWidth() + theme::space::xs);
    };
    // A change of width wraps the text anew and changes the document's height, so the fit has to
    // run again each time. Only the height is fixed; the width stays with the layout.
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit,
                     fit);
    fit();
    return edit;
}

} // namespace

// The test looks at the very start of the subject: "RE: devis" is kept as it is, " re: devis" with
// a leading space gets the prefix, and an empty subject becomes "Re: ".
QString replySubject(const QString& subject)
{
    if (subject.toLower().startsWith(QStringLiteral("re:")))
        return subject;
    return QStringLiteral("Re: ") + subject;
}

// The zone is applied before formatting: 13:07 UTC reads as 14h07 in a zone one hour ahead, and
// the day may change too.
QString emailDateText(const QDateTime& at, const QTimeZone& zone)
{
    return models::dateAHeureTexte(at.toTimeZone(zone));
}

EmailViewScreen::EmailViewScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("emailViewScreen"));
    // Bound to the member, because the deps parameter has already been moved from.
    const models::EmailMessage& m = m_deps.message;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(emailViewTitle(m), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("emailViewBar"));
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    // onBack may be empty, and calling an empty std::function throws.
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    root->addLayout(grid, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("emailViewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(theme::space::l, theme::space::l, theme::space::l,
                              m.isIncoming ? kEmailViewButtonRoom : theme::space::l);
    lines->setSpacing(theme::space::s);

    lines->addWidget(boldText(emailViewTitle(m), column, QStringLiteral("emailViewHeading"), theme::text::headline));
    lines->addWidget(emailViewLabel(emailViewParties(m), column, QStringLiteral("emailViewParties"),
                                    theme::TextRole::hint));
    lines->addWidget(emailViewLabel(emailDateText(m.date), column, QStringLiteral("emailViewDate"),
                                    theme::TextRole::hint));

    // The detailed list wins over the bare count: m.attachments is read only when the list is
    // empty. With neither, the page shows nothing about attachments.
    if (!m.attachmentsList.isEmpty()) {
        lines->addSpacing(theme::space::s);
        QLabel* count = plainText(QString::number(m.attachmentsList.size()) + QStringLiteral(" pièce(s) jointe(s)"),
                                  column, QStringLiteral("emailViewAttachmentCount"));
        QFont bold = count->font();
        bold.setBold(true);
        count->setFont(bold);
        lines->addWidget(count);
        for (const models::EmailAttachment& a : m.attachmentsList) {
            // An attachment without an address gets a warning line instead of a tile, yet it is
            // included in the count above.
            if (!a.url.isEmpty()) {
                lines->addWidget(new AttachmentTile(a, column));
                continue;
            }
            lines->addWidget(emailViewLabel(
                QStringLiteral("📎 ") + a.name +
                    QStringLiteral(" — trop lourde pour être rapatriée, consultez-la dans votre messagerie habituelle."),
                column, QStringLiteral("emailViewAttachmentTooLarge"), theme::TextRole::warning));
        }
    } else if (m.attachments > 0) {
        lines->addWidget(emailViewLabel(QStringLiteral("📎 ") + QString::number(m.attachments) +
                                            QStringLiteral(" pièce(s) jointe(s) non rapatriée(s)."),
                                        column, QStringLiteral("emailViewAttachmentsMissing"),
                                        theme::TextRole::warning));
    }

    lines->addSpacing(theme::space::s);
    lines->addWidget(theme::ZeryaTheme::divider(column));
    lines->addSpacing(theme::space::s);
    lines->addWidget(emailViewBody(m.text, column));
    lines->addStretch(1);
    scroll->setWidget(readableColumn(column, scroll));
    grid->addWidget(scroll, 0, 0);

    if (m.isIncoming) {
        auto* answer = new QPushButton(QStringLiteral("Répondre"), this);
        answer->setObjectName(QStringLiteral("emailViewReply"));
        answer->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeRaised(answer);
        theme::ZeryaTheme::follow(answer, [answer] {
            answer->setIcon(icons::icon(u"reply", theme::ZeryaTheme::current().onPrimary, kEmailViewIcon));
        });
        connect(answer, &QPushButton::clicked, this, &EmailViewScreen::reply);
        placeFloatingButton(grid, answer);
    }
}

// The sender's address becomes the recipient. A message with no conversation still carries the
// "conversationId" key, with an empty string, so the composer finds the same five keys for each
// incoming mail.
QVariantMap EmailViewScreen::replyParams() const
{
    const models::EmailMessage& m = m_deps.message;
    if (!m.isIncoming)
        return {};
    return {{QStringLiteral("to"), m.from},
            {QStringLiteral("subject"), replySubject(m.subject)},
            {QStringLiteral("conversationId"), m.conversationId.value_or(QString())},
            {QStringLiteral("contactName"), m.contactName},
            {QStringLiteral("inReplyToId"), m.id}};
}

void EmailViewScreen::reply()
{
    ScreenArgs args;
    args.context = m_deps.context;
    args.showBack = true;
    args.params = replyParams();
    openPage(QStringLiteral("EmailComposeScreen"), args, this);
}

// The message and context are taken by value: the coroutine keeps its own copies while the page is
// open, whatever the caller does with its own.
QCoro::Task<void> EmailViewScreen::open(QWidget* from, state::AppContext context, models::EmailMessage message)
{
    ScreenArgs args;
    args.context = context;
    args.showBack = true;
    args.params = {{QStringLiteral("message"), QVariant::fromValue(std::move(message))}};
    const QString name = QStringLiteral("EmailViewScreen");
    const QPointer<QWidget> over(from);
    co_await openSheet(name, std::move(args), over);
}

QWidget* creerEmailViewScreen(const ScreenArgs& args, QWidget* parent)
{
    EmailViewScreen::Deps deps;
    // A missing or mistyped "message" gives a default-constructed e-mail rather than an error, so
    // the key must match the one set in open().
    deps.message = args.params.value(QStringLiteral("message")).value<models::EmailMessage>();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new EmailViewScreen(std::move(deps), parent);
}

} // namespace zerya::ui
