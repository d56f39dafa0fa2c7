/*
 * Turns pasted text into coordinates and sends them to a conversation, closing the sheet only once
 * the send has succeeded. Each change of the link field is parsed again, and the outcome drives
 * the error line, the line of found coordinates and the send button. Sending works on a copy of
 * the position taken at the start and is refused while another send runs. On success that copy
 * travels through the sheet's result as a map, which the static opener turns back into a position;
 * on failure the sheet stays open with its fields untouched.
 */
#include "conversation/ui/envoyer_position_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLineEdit* positionField(const QString& label, const QString& hint, const QString& name, QWidget* parent,
                         QVBoxLayout* layout)
{
    layout->addWidget(sheetCaption(label, parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    layout->addWidget(field);
    return field;
}

// Writes the fewest digits that read back as the same double, so -4.3 shows as "-4.3" without
// rounding noise. QString::number ignores the user's locale: the decimal mark stays a point and
// cannot be confused with the comma between the two coordinates.
QString positionNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

EnvoyerPositionSheet::EnvoyerPositionSheet(state::ChatController& chat, QWidget* parent)
    : QWidget(parent), m_chat(&chat)
{
    setObjectName(QStringLiteral("envoyerPositionSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, theme::space::l);
    root->addWidget(new SheetHeader(QStringLiteral("Envoyer une position"), {}, {}, SheetHeader::standardInsets(), this));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    layout->setSpacing(theme::space::s);
    root->addWidget(body);

    layout->addWidget(sheetHint(QStringLiteral("Dans Google Maps : appui long sur le lieu → Partager → copier le "
                                                  "lien. Collez-le ci-dessous."),
                                   body));
    m_lien = positionField(QStringLiteral("Lien Maps, ou « latitude, longitude »"),
                           position::kMapLinkExample.toString(),
                           QStringLiteral("positionLien"), body, layout);
    // relire() touches labels and the button that are created further down, so nothing may change
    // this field's text before the constructor has built them.
    connect(m_lien, &QLineEdit::textChanged, this, [this] { relire(); });

    m_erreurLabel = new QLabel(body);
    m_erreurLabel->setObjectName(QStringLiteral("positionErreur"));
    m_erreurLabel->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_erreurLabel, theme::TextRole::error);
    layout->addWidget(m_erreurLabel);

    const QColor green = SnackBar::colorFor(SnackKind::Success);
    m_trouve = new QWidget(body);
    m_trouve->setObjectName(QStringLiteral("positionTrouvee"));
    auto* found = new QHBoxLayout(m_trouve);
    found->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(m_trouve);
    check->setPixmap(icons::icon(u"check_circle", green, 18).pixmap(18, 18));
    found->addWidget(check);
    m_trouveTexte = new QLabel(m_trouve);
    m_trouveTexte->setObjectName(QStringLiteral("positionCoordonnees"));
    m_trouveTexte->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(green)));
    found->addWidget(m_trouveTexte, 1);
    layout->addWidget(m_trouve);

    m_nom = positionField(QStringLiteral("Nom du lieu"), QStringLiteral("Notre magasin de la Gombe"),
                          QStringLiteral("positionNom"), body, layout);
    m_adresse = positionField(QStringLiteral("Adresse (facultative)"), QString(), QStringLiteral("positionAdresse"),
                              body, layout);
    layout->addWidget(sheetHint(QStringLiteral("Le nom s'affiche sur la carte que reçoit le client."), body));

    m_envoyer = new QPushButton(QStringLiteral("Envoyer la position"), body);
    m_envoyer->setObjectName(QStringLiteral("positionEnvoyer"));
    m_envoyer->setIcon(icons::icon(u"place", theme::onBrandRed(), 18));
    // The first arg() call fills %1 to %3 with the colours; the two chained calls then take the
    // lowest marker left, %4 for the padding and %5 for the radius. Adding a marker means keeping
    // this order.
    m_envoyer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;padding:%4px;border-radius:%5px;}"
                                            "QPushButton:disabled{background:%3;}")
                                 .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                      theme::css(theme::brandRed(0.38)))
                                 .arg(theme::space::s)
                                 .arg(theme::radius::s));
    connect(m_envoyer, &QPushButton::clicked, this, [this] { QCoro::connect(send(), this, [] {}); });
    layout->addWidget(m_envoyer);
    root->addStretch(1);

    // Puts the empty form in its starting state: no coordinates, so the found line is hidden and
    // the button disabled. It comes last because it needs all the widgets it updates.
    relire();
}

EnvoyerPositionSheet::~EnvoyerPositionSheet() = default;

// Focuses the link field on the first showing only, so that hiding and showing the sheet again
// does not take the focus away from another field.
void EnvoyerPositionSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_lien->setFocus();
    }
}

// The one place where m_coordonnees and m_erreur change; both come from the same text, so they
// stay in step with the field.
void EnvoyerPositionSheet::relire()
{
    const QString text = m_lien->text();
    m_coordonnees = position::coordonneesDe(text);
    m_erreur = position::erreurDuLien(text);
    m_erreurLabel->setText(m_erreur);
    m_erreurLabel->setVisible(!m_erreur.isEmpty());
    // Without coordinates the label keeps its old text, which is harmless because the whole row is
    // hidden just below.
    if (m_coordonnees)
        m_trouveTexte->setText(positionNumber(m_coordonnees->latitude) + QStringLiteral(", ")
                               + positionNumber(m_coordonnees->longitude));
    m_trouve->setVisible(m_coordonnees.has_value());
    // Passes the current value back unchanged, only to have the button's state worked out again
    // from the new coordinates. A link edited during a send therefore does not enable the button
    // early.
    setSending(m_sending);
}

// Only the coordinates are required. The name and the address are trimmed and may be empty.
std::optional<PositionChoisie> EnvoyerPositionSheet::choix() const
{
    if (!m_coordonnees)
        return std::nullopt;
    return PositionChoisie{m_adresse->text().trimmed(), m_coordonnees->latitude, m_coordonnees->longitude,
                           m_nom->text().trimmed()};
}

// The button is enabled only when no send runs and coordinates are known, so ending a send does
// not enable it if the link was spoilt meanwhile.
void EnvoyerPositionSheet::setSending(bool sending)
{
    m_sending = sending;
    m_envoyer->setEnabled(!sending && m_coordonnees.has_value());
}

QCoro::Task<void> EnvoyerPositionSheet::send()
{
    // This copy lives in the coroutine until the end. The fields stay editable during the send,
    // yet what is sent and what the sheet returns are the same position.
    const std::optional<PositionChoisie> position = choix();
    // The disabled button already prevents this, but send() is public and can be called directly;
    // such a call ends silently.
    if (m_sending || !position)
        co_return;
    setSending(true);
    std::exception_ptr failure;
    // The conversation is held by a QPointer, which becomes null when it is destroyed while the
    // sheet is open. That case takes the same failure path as a failed send.
    if (!m_chat) {
        failure = std::make_exception_ptr(UserFacingError(QStringLiteral("la conversation n'est plus ouverte")));
    } else {
        QCoro::Task<void> sending =
            m_chat->sendLocation(position->address, position->name, position->latitude, position->longitude);
        const Attempt<void> sent = co_await attempt(this, std::move(sending));
        failure = sent.error();
    }
    // Must run on success and on failure alike, or the button would stay disabled after an error
    // and the user could not try again.
    setSending(false);
    if (!failure) {
        // The keys must match those read in show(): a misspelt one would not fail there but give
        // an empty text or a coordinate of 0.
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(QVariantMap{{QStringLiteral("address"), position->address},
                                   {QStringLiteral("latitude"), position->latitude},
                                   {QStringLiteral("longitude"), position->longitude},
                                   {QStringLiteral("name"), position->name}});
        co_return;
    }
    // The sheet keeps what was typed.
    SnackBar::failure(this, QStringLiteral("Échec de l'envoi : ") + errorText(failure));
}

QCoro::Task<std::optional<PositionChoisie>> EnvoyerPositionSheet::show(QWidget* parent, state::ChatController& chat)
{
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    state::ChatController* controller = &chat;
    SheetBuilder builder = [controller](ZeryaSheet&) -> QWidget* { return new EnvoyerPositionSheet(*controller); };
    const QVariant result = co_await showZeryaSheet(parent, builder, options);
    // Only a successful send closes the sheet with a map, so any other result means that nothing
    // was sent from it.
    if (result.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = result.toMap();
    co_return PositionChoisie{map.value(QStringLiteral("address")).toString(),
                              map.value(QStringLiteral("latitude")).toDouble(),
                              map.value(QStringLiteral("longitude")).toDouble(),
                              map.value(QStringLiteral("name")).toString()};
}

} // namespace zerya::ui
