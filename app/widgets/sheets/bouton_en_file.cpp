/*
 * Shows a toolbar button with a count while money operations are queued on this device, and a
 * sheet that details them. suivre() subscribes to the current workspace's queue, and each list
 * received goes through afficher(), which stores it in m_operations and updates icon, tooltip,
 * badge and visibility. A click passes a copy of that list to ouvrirDetailEnFile, whose sheet is
 * built by contenuDetail. A single refused operation is enough to turn the button, the badge and
 * the sheet's title from orange to red.
 */
#include "widgets/sheets/bouton_en_file.h"

#include "base/clock.h"
#include "common/models/app_user.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/queued_money.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kIconSize = 24;

// Used for the button, its badge and the sheet's title icon, so the three agree for the same list.
QColor couleurPour(int refusees)
{
    return refusees > 0 ? theme::brandRed() : theme::warningOrange();
}

QString iconePour(int refusees)
{
    return refusees > 0 ? QStringLiteral("cloud_off") : QStringLiteral("cloud_queue");
}

int compterRefusees(const QList<models::ArgentEnFile>& operations)
{
    return static_cast<int>(std::count_if(operations.cbegin(), operations.cend(),
                                          [](const models::ArgentEnFile& op) { return op.isFailed(); }));
}

// Plain text is forced because labels and server reasons come from data: a "<" in them is shown as
// typed and not read as markup.
QLabel* texte(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// HexArgb keeps the alpha, which the default name() drops. The sheet's green tint needs it: an
// alpha of 0.09 is about 23 out of 255, written #17 before the colour.
QString css(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// A text in the hint colour, which follows the look.
QLabel* texteGris(const QString& text, const QString& style, QWidget* parent)
{
    QLabel* label = texte(text, QString(), parent);
    // `style` must still hold one free placeholder for the colour. It is filled again on each
    // theme change, which is why the pattern is captured and not a finished style.
    theme::ZeryaTheme::styleWith(label, [style](const theme::ThemeData& t) { return style.arg(css(t.hint)); });
    return label;
}

// One line of the sheet: icon, label, then the server's reason or the age.
QWidget* ligne(const models::ArgentEnFile& op, const QDateTime& now, QWidget* parent)
{
    const bool refusee = op.isFailed();
    const QColor rouge = theme::brandRed();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ligneEnFile"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    layout->setSpacing(theme::space::m);
    auto* icon = new QLabel(row);
    // The refusal red is set once, while the hint grey depends on the theme and so is drawn
    // through follow().
    if (refusee)
        icons::setGlyph(icon, u"error_outline", rouge, 20);
    else
        theme::ZeryaTheme::follow(
            icon, [icon] { icons::setGlyph(icon, u"schedule", theme::ZeryaTheme::current().hint, 20); });
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    QLabel* libelle = texte(op.label, QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body), row);
    libelle->setObjectName(QStringLiteral("ligneLibelle"));
    // A refused operation that came without a reason falls back to its age, still shown in the
    // error role.
    const QString detail =
        refusee && !op.lastError.isEmpty() ? op.lastError : BoutonEnFile::depuis(op.at, now);
    QLabel* sous = texte(detail, QString(), row);
    theme::ZeryaTheme::setTextRole(sous, refusee ? theme::TextRole::error : theme::TextRole::hint);
    sous->setObjectName(QStringLiteral("ligneDetail"));
    texts->addWidget(libelle);
    texts->addWidget(sous);
    layout->addLayout(texts, 1);
    // What a sale or a payment brought in; stock moves carry no amount.
    if (op.amount > 0) {
        auto* montant = new QLabel(models::montantTexte(op.amount, op.devise), row);
        montant->setObjectName(QStringLiteral("ligneMontant"));
        montant->setTextFormat(Qt::PlainText);
        montant->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::body));
        layout->addWidget(montant, 0, Qt::AlignTop);
    }
    return row;
}

// Builds the sheet's content from the list as it stands: title, reassurance box, then the waiting
// and the refused operations, each section only if it has rows. With 5 operations of which 2 are
// refused, the title announces the 2, the first section lists 3 and the second 2.
QWidget* contenuDetail(const QList<models::ArgentEnFile>& operations)
{
    // Read once, so that all the rows measure their age from the same instant.
    const QDateTime now = zerya::now();
    const int refusees = compterRefusees(operations);
    const int total = static_cast<int>(operations.size());

    // The sheet scrolls it and gives it its card.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("detailEnFile"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    column->setSpacing(theme::space::s);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(theme::space::s);
    auto* titleIcon = new QLabel(body);
    titleIcon->setObjectName(QStringLiteral("detailEnFileIcone"));
    titleIcon->setProperty("symbole", iconePour(refusees));
    icons::setGlyph(titleIcon, iconePour(refusees), couleurPour(refusees), 26);
    titleRow->addWidget(titleIcon);
    const QString titre = refusees > 0 ? QString::number(refusees) + QStringLiteral(" opération(s) refusée(s)")
                                       : QString::number(total) + QStringLiteral(" opération(s) sur cet appareil");
    QLabel* title = texte(titre, QString(), body);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    title->setObjectName(QStringLiteral("detailEnFileTitre"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("detailEnFileRassurance"));
    QColor tint = theme::settledGreen();
    tint.setAlphaF(0.09);
    // The selector by object name keeps the background and the rounded corners off the labels
    // inside the box.
    box->setStyleSheet(QStringLiteral("#detailEnFileRassurance { background: %1; border-radius: %2px; }")
                           .arg(css(tint))
                           .arg(theme::radius::xl));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    boxLayout->setSpacing(theme::space::xs);
    auto* boxHead = new QHBoxLayout;
    auto* verified = new QLabel(box);
    icons::setGlyph(verified, u"verified", theme::settledGreen(), 20);
    boxHead->addWidget(verified);
    boxHead->addWidget(texte(QStringLiteral("Rien n'est perdu."),
                             QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                                 .arg(theme::text::body)
                                 .arg(css(theme::settledGreen())),
                             box),
                       1);
    boxLayout->addLayout(boxHead);
    // Only %1 is filled here; %2 is left for texteGris(), which puts the hint colour in it.
    const QString hintStyle = QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::label);
    boxLayout->addWidget(texteGris(
        QStringLiteral("Ces opérations sont enregistrées SUR CET ORDINATEUR, et elles comptent déjà : la caisse, le stock "
                       "et les rapports les incluent. Elles partiront seules dès que la connexion reviendra — même si "
                       "vous fermez l'application."),
        hintStyle, box));
    boxLayout->addWidget(texteGris(
        QStringLiteral("Chacune porte un numéro unique : si l'envoi est tenté deux fois, le serveur n'en garde qu'une. "
                       "Il n'y aura ni double vente ni double sortie de stock."),
        hintStyle, box));
    column->addWidget(box);

    if (total - refusees > 0) {
        QLabel* heading =
            texteGris(QStringLiteral("En attente d'envoi"),
                      QStringLiteral("font-size: %1px; font-weight: 800; color: %2;").arg(theme::text::hint), body);
        heading->setObjectName(QStringLiteral("sectionEnAttente"));
        column->addSpacing(theme::space::xs);
        column->addWidget(heading);
        // Each section walks the full list and skips the other kind, so the rows keep the order of
        // the queue.
        for (const models::ArgentEnFile& op : operations) {
            if (!op.isFailed())
                column->addWidget(ligne(op, now, body));
        }
    }
    if (refusees > 0) {
        QLabel* heading = texte(QStringLiteral("Refusées par le serveur"),
                                QStringLiteral("font-size: %1px; font-weight: 800; color: %2;")
                                    .arg(theme::text::hint)
                                    .arg(css(theme::brandRed())),
                                body);
        heading->setObjectName(QStringLiteral("sectionRefusees"));
        column->addSpacing(theme::space::xs);
        column->addWidget(heading);
        column->addWidget(texteGris(QStringLiteral("Celles-ci ne partiront pas seules : le serveur a donné une raison. "
                                               "Corrigez-la, et l'opération repartira."),
                                hintStyle, body));
        for (const models::ArgentEnFile& op : operations) {
            if (op.isFailed())
                column->addWidget(ligne(op, now, body));
        }
    }
    column->addStretch();
    return body;
}

} // namespace

// Reads the workspace from the signed-in user and listens to the controller's changed(). The
// QPointer gives an empty id, hence an empty queue, once the controller is gone or when there is
// no user.
BoutonEnFile::BoutonEnFile(state::AuthController* auth, bool sansMarge, QWidget* parent)
    : BoutonEnFile(
          [a = QPointer<state::AuthController>(auth)]() -> QString {
              return a && a->user() ? a->user()->tenantId : QString();
          },
          auth, [](const QString& tenantId) { return session::queuedMoney.watch(tenantId); }, sansMarge, parent)
{
}

// The general form: `workspace` names the queue to follow, `source` opens it and `notifier` tells
// when to ask again. The badge is a child of the button, so it moves with it and is placed in the
// button's coordinates.
BoutonEnFile::BoutonEnFile(Workspace workspace, QObject* notifier, Source source, bool sansMarge, QWidget* parent)
    : QWidget(parent), m_workspace(std::move(workspace)), m_source(std::move(source)), m_bouton(new QToolButton(this)),
      m_pastille(new QLabel(m_bouton))
{
    setObjectName(QStringLiteral("boutonEnFileZone"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, sansMarge ? 0 : theme::space::xs, 0);
    layout->setSpacing(0);
    m_bouton->setObjectName(QStringLiteral("boutonEnFile"));
    m_bouton->setAutoRaise(true);
    m_bouton->setCursor(Qt::PointingHandCursor);
    m_bouton->setIconSize(QSize(kIconSize, kIconSize));
    m_bouton->setFixedSize(44, 40);
    // Lets eventFilter() see the button's resizes, after which the badge has to be placed again.
    m_bouton->installEventFilter(this);
    layout->addWidget(m_bouton);

    m_pastille->setObjectName(QStringLiteral("boutonEnFilePastille"));
    // The badge covers part of the button; clicks on it must reach the button beneath.
    m_pastille->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pastille->setAlignment(Qt::AlignCenter);

    QPointer<BoutonEnFile> self(this);
    connect(m_bouton, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // The list is passed by value: deliveries that arrive while the sheet is open change
        // m_operations but not the sheet's content.
        QCoro::connect(ouvrirDetailEnFile(self, self->m_operations), self.data(), [] {});
    });
    // `notifier` is a plain QObject, so its changed() signal is looked up by name at run time;
    // renaming that signal or the suivre() slot would break the link without a compile error.
    if (notifier)
        connect(notifier, SIGNAL(changed()), this, SLOT(suivre()));
    // Hidden until a list with operations arrives; suivre() below makes the first subscription.
    hide();
    theme::ZeryaTheme::follow(m_pastille, [this] { peindrePastille(); });
    suivre();
}

int BoutonEnFile::refusees() const
{
    return compterRefusees(m_operations);
}

// Moves the subscription to the current workspace. It may be called on every changed(): the same
// workspace again returns early and keeps the subscription and the list shown.
void BoutonEnFile::suivre()
{
    const QString tenantId = m_workspace ? m_workspace() : QString();
    // m_suivi marks that a first pass was made. Without it an empty id could not be told from the
    // initial state.
    if (m_suivi && tenantId == m_tenantId)
        return;
    m_suivi = true;
    m_tenantId = tenantId;
    // The old subscription ends and the display is emptied before the new one starts, so one
    // workspace's operations are not left showing under another.
    m_abonnement.cancel();
    afficher({});
    if (tenantId.isEmpty() || !m_source)
        return;
    QPointer<BoutonEnFile> self(this);
    m_abonnement = m_source(tenantId).listen([self](const QList<models::ArgentEnFile>& operations) {
        if (self)
            self->afficher(operations);
    });
}

// Stores the list first, because the badge's colour and the visibility are both worked out from
// m_operations. An empty list only hides the button; icon and badge are redone with the next list
// that has content.
void BoutonEnFile::afficher(const QList<models::ArgentEnFile>& operations)
{
    m_operations = operations;
    if (operations.isEmpty()) {
        appliquerVisibilite();
        return;
    }
    const int refusees = compterRefusees(operations);
    const QColor couleur = couleurPour(refusees);
    m_bouton->setIcon(icons::icon(iconePour(refusees), couleur, kIconSize));
    m_bouton->setProperty("symbole", iconePour(refusees));
    // Tooltip and badge may give different numbers: with 5 operations of which 2 are refused, the
    // tooltip speaks of the 2 and the badge shows 5.
    m_bouton->setToolTip(refusees > 0 ? QString::number(refusees) + QStringLiteral(" opération(s) refusée(s)")
                                      : QString::number(operations.size()) + QStringLiteral(" opération(s) à envoyer"));
    m_pastille->setText(QString::number(operations.size()));
    peindrePastille();
    // Comes after the text and the style, since both change the width the badge needs.
    placerPastille();
    appliquerVisibilite();
}

// Hidden takes no space; never shown as a window of its own before it has
// been placed in a bar.
void BoutonEnFile::appliquerVisibilite()
{
    // With operations but no parent, nothing happens here; event() calls this again when a parent
    // is set.
    if (m_operations.isEmpty())
        hide();
    else if (parentWidget())
        show();
}

// Kept apart from afficher() because a theme change must also repaint it: the border takes the
// page's background colour. The first arg() call fills %1 and %2 together, and the second fills %3
// with the font size.
void BoutonEnFile::peindrePastille()
{
    // Half its height: a round end on either side of the count.
    m_pastille->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: 700; font-size: %3px;"
                                             " border: 2px solid %2; border-radius: 9px; padding: 0 4px; }")
                                  .arg(css(couleurPour(compterRefusees(m_operations))),
                                       css(theme::ZeryaTheme::current().pageBackground))
                                  .arg(theme::text::caption));
}

// A list may arrive before the button is put in a bar, so the visibility is decided again at each
// change of parent.
bool BoutonEnFile::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        appliquerVisibilite();
    return QWidget::event(event);
}

// Sizes the badge to its text and sets it over the icon's corner, without letting it pass the
// button's right or top edge.
void BoutonEnFile::placerPastille()
{
    m_pastille->adjustSize();
    const int height = 18;
    // Never narrower than it is high, so a single digit sits in a circle and longer counts stretch
    // it sideways.
    const int width = std::max(height, m_pastille->sizeHint().width());
    m_pastille->setFixedSize(width, height);
    // Over the icon's top right corner.
    const int iconRight = (m_bouton->width() + kIconSize) / 2;
    const int iconTop = (m_bouton->height() - kIconSize) / 2;
    // In the 44 by 40 button the 24-pixel icon ends at x = 34 and starts at y = 8. A badge 18 wide
    // goes to x = min(25, 26) = 25 and y = max(0, 1) = 1; one 30 wide is held back to x = 14 by
    // the button's edge.
    m_pastille->move(std::min(iconRight - width / 2, m_bouton->width() - width), std::max(0, iconTop - height / 2 + 2));
    m_pastille->raise();
}

// Only watches: the event goes on to the base class, so the button still handles its own resize.
bool BoutonEnFile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bouton && event->type() == QEvent::Resize)
        placerPastille();
    return QWidget::eventFilter(watched, event);
}

// Gives an age in words, in minutes, hours or days. A time later than `now` gives a negative count
// and reads as "à l'instant".
QString BoutonEnFile::depuis(const QDateTime& at, const QDateTime& now)
{
    const qint64 minutes = at.msecsTo(now) / 60000; // truncated
    if (minutes < 1)
        return QStringLiteral("à l'instant");
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(minutes);
    // Hours and days are rounded, unlike minutes: 89 minutes give 1 h, 90 give 2 h and 1439 give
    // 24 h. From 1440 the unit is the day, and 2160 minutes give 2 j.
    if (minutes < 1440)
        return QStringLiteral("il y a %1 h").arg(std::lround(minutes / 60.0));
    return QStringLiteral("il y a %1 j").arg(std::lround(minutes / 1440.0));
}

QCoro::Task<void> ouvrirDetailEnFile(QWidget* context, QList<models::ArgentEnFile> operations)
{
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    // The builder holds its own copy of the list, so it does not depend on the caller's.
    SheetBuilder builder = [operations](ZeryaSheet&) -> QWidget* { return contenuDetail(operations); };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
