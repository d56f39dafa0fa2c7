/*
 * Turns a conversation into a collapsible panel listing the client's details. sectionsFor() first
 * reduces the record to plain sections and rows, leaving out blank values, and the constructor
 * then builds one widget per row. The text helpers for ages, numbers and dates serve both the
 * header and the body. The content is fixed at construction; afterwards only the header button's
 * checked state changes, and it decides whether the body is visible.
 */
#include "contacts/ui/contact_details_block.h"

#include "base/clock.h"
#include "base/subscription.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

using models::Conversation;
using Row = ContactDetailsBlock::Row;
using Section = ContactDetailsBlock::Section;

namespace {

// One fixed width for all labels, so that the values line up in a column across sections; longer
// labels wrap.
constexpr int kDetailLabelWidth = 130;
// How long the left button must be held on a row before its value is copied.
constexpr qint64 kCopyPressMs = 500;

const QString kDetailMapsSearch = QStringLiteral("https://www.google.com/maps/search/");

// Converted to local time before the date is taken: 23:30 UTC already belongs to the next day in a
// zone one hour ahead.
QString detailDayStamp(const QDateTime& at)
{
    return models::jourLongTexte(at.toLocalTime().date());
}

QString detailTimeStamp(const QDateTime& at)
{
    // Converted once, so that the day and the hour come from the same local moment.
    const QDateTime local = at.toLocalTime();
    return models::jourLongTexte(local.date()) + QStringLiteral(" · ") + models::heureTexte(local);
}

// The filter that keeps unknown fields off the panel: an absent, empty or blank value adds no row,
// and others are stored trimmed. Callers can therefore pass fields without testing them. The map
// link is left empty, so these rows get no map button.
void addDetailRow(QList<Row>& rows, const QString& label, const std::optional<QString>& value, bool copy = false)
{
    const QString v = value.value_or(QString()).trimmed();
    if (!v.isEmpty())
        rows << Row{label, v, copy, {}};
}

QString detailStatusLabel(const QString& status)
{
    if (status == u"open")
        return QStringLiteral("Ouvert");
    if (status == u"pending")
        return QStringLiteral("En attente");
    if (status == u"resolved")
        return QStringLiteral("Résolu");
    // A status outside the three known ones gives an empty text, which addDetailRow() then drops,
    // so the raw word is not shown to the user.
    return {};
}

QString detailMapUrl(double latitude, double longitude)
{
    QUrl url(kDetailMapsSearch);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    // Latitude first, then longitude, separated by a comma. plainNumber() writes a decimal point
    // whatever the system language, so the comma can only be the separator: 48.5 and 2 give
    // 48.5,2.0.
    query.addQueryItem(QStringLiteral("query"), ContactDetailsBlock::plainNumber(latitude) + u','
                                                    + ContactDetailsBlock::plainNumber(longitude));
    url.setQuery(query);
    return url.toString();
}

// A label and its value; a long press copies the value when the row allows it.
class ContactDetailRow : public QWidget {
public:
    ContactDetailRow(const Row& row, QWidget* parent) : QWidget(parent), m_row(row)
    {
        setObjectName(QStringLiteral("detailRow"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        line->setSpacing(theme::space::s);
        auto* label = new QLabel(row.label, this);
        label->setFixedWidth(kDetailLabelWidth);
        label->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        line->addWidget(label, 0, Qt::AlignTop);
        auto* value = new QLabel(row.value, this);
        value->setObjectName(QStringLiteral("detailValue"));
        // The value is data from the record. Left to detect the format, QLabel could take text
        // with tags for markup; this shows it as typed.
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        line->addWidget(value, 1);
        // Only the coordinates row built in sectionsFor() carries a link.
        if (!row.mapUrl.isEmpty()) {
            auto* map = new QPushButton(QStringLiteral("Carte"), this);
            map->setObjectName(QStringLiteral("detailMap"));
            theme::ZeryaTheme::follow(map, [map] {
                map->setIcon(icons::icon(u"map", theme::ZeryaTheme::current().primary, 16));
            });
            theme::ZeryaTheme::makeTextButton(map);
            // Copied for the lambda, since row is a reference to the caller's object, which may be
            // gone by the time of the click.
            const QString url = row.mapUrl;
            connect(map, &QPushButton::clicked, this, [this, url] {
                // openUrl() returns false when the system could not open the address. The message
                // then includes it, so the user can still read it.
                if (!QDesktopServices::openUrl(QUrl(url)))
                    SnackBar::failure(this, QStringLiteral("Impossible d'ouvrir : ") + url);
            });
            line->addWidget(map);
        }
    }

    const Row& row() const { return m_row; }

    // What a long press does.
    void copyValue()
    {
        // Copies the value alone, as displayed after trimming, without its label.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_row.value);
        SnackBar::showMessage(this, m_row.label + QStringLiteral(" copié"), SnackKind::Info, 2000);
    }

protected:
    // Starts the wait for a long press, on rows that allow copying and for the left button only.
    // The pending shot is held in m_press, a member, because its callback uses this row. A press
    // released after 300 ms copies nothing; one held longer copies at 500 ms, before the release.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_row.copy && event->button() == Qt::LeftButton)
            m_press = Clock::current().singleShot(kCopyPressMs, [this] { copyValue(); });
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Drops the pending shot, so that a short click does not copy.
        m_press = {};
        QWidget::mouseReleaseEvent(event);
    }

private:
    // A copy, because the sections the row came from exist only while the panel is being built,
    // whereas copyValue() needs the label and value later.
    Row m_row;
    Subscription m_press;
};

} // namespace

// Shortest digits that read back as the same double, with ".0" added to whole numbers: 2 gives
// "2.0" and 48.8566 stays as it is. Texts with an exponent, such as 1e+20, and infinite or NaN
// values are left alone, as a suffix would spoil them.
QString ContactDetailsBlock::plainNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += QStringLiteral(".0");
    return text;
}

// Picks the largest unit that fits. Up to days the divisions drop the remainder: 90 minutes reads
// "il y a 1 h". Months and years are rounded to the nearest instead.
QString ContactDetailsBlock::ageText(const QDateTime& moment, const QDateTime& now)
{
    const qint64 seconds = moment.secsTo(now);
    // Also catches a moment later than now, whose difference is negative, for instance when two
    // clocks disagree.
    if (seconds < 60)
        return QStringLiteral("à l'instant");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("il y a %1 h").arg(hours);
    const qint64 days = hours / 24;
    if (days < 31)
        return QStringLiteral("il y a %1 j").arg(days);
    // Starts at 31 days, which gives 31 / 30.44 = 1.02, so the count is at least 1. 45 days still
    // reads 1 month and 46 days reads 2.
    const qint64 months = std::llround(double(days) / 30.44);
    // Tested on the rounded months, so years begin at 351 days: 351 / 30.44 = 11.53 rounds to 12,
    // and 351 / 365.25 = 0.96 rounds to 1. The text can thus never say zero years.
    if (months >= 12)
        return QStringLiteral("il y a %1 an(s)").arg(std::llround(double(days) / 365.25));
    return QStringLiteral("il y a %1 mois").arg(months);
}

// Freshness line of the header, readable while the panel is closed. The age is counted against the
// now passed in, not against the clock.
QString ContactDetailsBlock::subtitleFor(const Conversation& conversation, const QDateTime& now)
{
    const std::optional<QDateTime>& sync = conversation.business.dosraSyncAt;
    if (!sync)
        return QStringLiteral("Jamais actualisée depuis Dosra");
    return QStringLiteral("Dosra : ") + detailTimeStamp(*sync) + QStringLiteral(" (") + ageText(*sync, now) + u')';
}

// The order of appending is the order on screen. Identity, contact details, sales follow-up and
// history are always present, even if a section ends up with few or no rows; the others are added
// only when their data exists. Being given the record and the time, it needs no widget.
QList<Section> ContactDetailsBlock::sectionsFor(const Conversation& c, const QDateTime& now)
{
    const models::ClientDetails& d = c.business;
    QList<Section> out;

    Section identity{QStringLiteral("Identité"), {}, {}};
    addDetailRow(identity.rows, QStringLiteral("Nom du contact"), c.contactName);
    addDetailRow(identity.rows, QStringLiteral("Entreprise"), d.entreprise);
    addDetailRow(identity.rows, QStringLiteral("Secteur"), d.secteur);
    if (c.isWorker)
        addDetailRow(identity.rows, QStringLiteral("Membre de l'équipe"), QStringLiteral("Oui"));
    out << identity;

    Section contact{QStringLiteral("Coordonnées"), {}, {}};
    // The last argument allows the long-press copy. It is given to numbers, the e-mail and
    // identifiers, not to descriptive text.
    addDetailRow(contact.rows, QStringLiteral("WhatsApp"), c.phone, true);
    addDetailRow(contact.rows, QStringLiteral("Téléphone d'appel"), d.telAppel, true);
    addDetailRow(contact.rows, QStringLiteral("E-mail"), d.email, true);
    addDetailRow(contact.rows, QStringLiteral("Adresse"), d.adresse);
    // Shows the number as it was read, in quotes, so that a wrong entry can be recognised and
    // corrected.
    if (c.invalidPhone)
        addDetailRow(contact.rows, QStringLiteral("Numéro invalide"), QStringLiteral("lu « ") + c.rawPhone + QStringLiteral(" »"));
    out << contact;

    // Tests whether both values are present, not whether they differ from zero: a latitude of 0,
    // on the equator, counts. A single coordinate is not enough for a point.
    const bool coordinates = d.latitude && d.longitude;
    if (!d.lieu().isEmpty() || coordinates) {
        Section place{QStringLiteral("Localisation déclarée (Dosra)"), {}, {}};
        addDetailRow(place.rows, QStringLiteral("Succursale"), d.ville);
        addDetailRow(place.rows, QStringLiteral("Province / État"), d.etat);
        addDetailRow(place.rows, QStringLiteral("Pays"), d.pays);
        // Built directly because addDetailRow() has no way to pass the map link. The displayed
        // text and the link use the same number format.
        if (coordinates)
            place.rows << Row{QStringLiteral("Coordonnées"),
                              plainNumber(*d.latitude) + QStringLiteral(", ") + plainNumber(*d.longitude), false,
                              detailMapUrl(*d.latitude, *d.longitude)};
        out << place;
    }

    Section sales{QStringLiteral("Suivi commercial"), {}, {}};
    // Same label as in the declared location, but another field: that one shows d.ville, this one
    // c.city. The two can differ, so they must not be merged.
    addDetailRow(sales.rows, QStringLiteral("Succursale"), c.city);
    addDetailRow(sales.rows, QStringLiteral("Étape de vente"), c.stage);
    if (c.stageAt)
        addDetailRow(sales.rows, QStringLiteral("Depuis le"), detailDayStamp(*c.stageAt));
    addDetailRow(sales.rows, QStringLiteral("Motif de perte"), c.lostReason);
    addDetailRow(sales.rows, QStringLiteral("Observation"), c.stageNote);
    addDetailRow(sales.rows, QStringLiteral("Agent assigné"), c.assignedToName);
    addDetailRow(sales.rows, QStringLiteral("Statut"), detailStatusLabel(c.status));
    out << sales;

    if (d.hasBrevlo)
        out << Section{QStringLiteral("Nos logiciels chez ce client"),
                       {Row{QStringLiteral("Brevlo"), QStringLiteral("Oui"), false, {}}},
                       {}};

    // One known field is enough for the section. The amount is tested for presence, so a
    // subscription of 0 is displayed, as "0.0 USD".
    if (!d.idmClient.isEmpty() || !d.finAbonnement.isEmpty() || d.montantAbonnement) {
        Section dosra{QStringLiteral("Abonnement Dosra"), {}, {}};
        addDetailRow(dosra.rows, QStringLiteral("Idm client"), d.idmClient, true);
        addDetailRow(dosra.rows, QStringLiteral("Fin d'abonnement"), d.finAbonnement);
        if (d.montantAbonnement)
            addDetailRow(dosra.rows, QStringLiteral("Montant mensuel"), plainNumber(*d.montantAbonnement) + QStringLiteral(" USD"));
        out << dosra;
    }

    // The two origins are independent: either alone opens the section, and with both present their
    // rows follow one another.
    if (c.referral || c.externalOrigin) {
        Section origin{QStringLiteral("Provenance"), {}, {}};
        if (c.referral) {
            addDetailRow(origin.rows, QStringLiteral("Publicité"), c.referral->headline);
            addDetailRow(origin.rows, QStringLiteral("Id de la publicité"), c.referral->sourceId, true);
        }
        if (c.externalOrigin)
            addDetailRow(origin.rows, QStringLiteral("Modèle envoyé hors Zerya"), c.externalOrigin->templateName);
        out << origin;
    }

    Section history{QStringLiteral("Historique"), {}, {}};
    // A contact without messages carries the epoch: no row.
    if (c.lastMessageTime.toMSecsSinceEpoch() > 0)
        addDetailRow(history.rows, QStringLiteral("Dernier message"), detailTimeStamp(c.lastMessageTime));
    // Unlike the other rows this one does not disappear when the value is missing: it says
    // "jamais", since never having been refreshed is itself useful to know.
    addDetailRow(history.rows, QStringLiteral("Actualisée depuis Dosra"),
           d.dosraSyncAt ? detailTimeStamp(*d.dosraSyncAt) + QStringLiteral(" (") + ageText(*d.dosraSyncAt, now) + u')'
                         : QStringLiteral("jamais"));
    history.footnote = QStringLiteral("L'actualisation Dosra ne reprend que les informations de l'entreprise. "
                                      "Elle ne touche ni l'étape, ni l'assignation, ni la succursale.");
    out << history;
    return out;
}

ContactDetailsBlock::ContactDetailsBlock(const Conversation& conversation, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contactDetailsBlock"));
    // Read once for both header and body, so the age shown in each is the same even if a minute
    // passes during construction.
    const QDateTime now = zerya::now();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The panel's header: icon, title, freshness of the Dosra data, and an
    // arrow; a click anywhere on it opens or closes the panel.
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("detailsToggle"));
    // The checked state is the only record of open or closed: isExpanded() reads it and
    // setExpanded() writes it.
    m_toggle->setCheckable(true);
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; background: transparent; }"));
    auto* head = new QHBoxLayout(m_toggle);
    head->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    head->setSpacing(theme::space::m);
    auto* icon = new QLabel(m_toggle);
    theme::ZeryaTheme::follow(icon, [icon] {
        icons::setGlyph(icon, u"checklist", theme::ZeryaTheme::current().primary, 22);
    });
    head->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Tous les détails de la fiche"), m_toggle);
    title->setObjectName(QStringLiteral("detailsTitle"));
    texts->addWidget(title);
    auto* subtitle = new QLabel(subtitleFor(conversation, now), m_toggle);
    subtitle->setObjectName(QStringLiteral("detailsSubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(subtitle);
    head->addLayout(texts, 1);
    auto* arrow = new QLabel(m_toggle);
    head->addWidget(arrow);
    // The labels lie on top of the button. Being transparent to the mouse, they leave clicks and
    // hovering to it, which makes the whole header react.
    for (QLabel* l : {icon, title, subtitle, arrow})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton computes its size from its own text and icon, not from a layout placed inside
    // it. Without this minimum the two lines of text would be squeezed.
    m_toggle->setMinimumHeight(52);
    outer->addWidget(m_toggle);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("detailsBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::m);
    body->setSpacing(theme::space::xxs);
    for (const Section& section : sectionsFor(conversation, now)) {
        auto* title = new QLabel(section.title.toUpper(), m_body);
        title->setObjectName(QStringLiteral("detailSection"));
        theme::ZeryaTheme::styleWith(title, [](const theme::ThemeData& t) {
            return QStringLiteral("font-size: %1px; font-weight: bold; color: %2; margin-top: %3px;")
                .arg(theme::text::caption)
                .arg(theme::css(t.hint))
                .arg(theme::space::s);
        });
        body->addWidget(title);
        for (const Row& row : section.rows)
            body->addWidget(new ContactDetailRow(row, m_body));
        if (!section.footnote.isEmpty()) {
            auto* note = new QLabel(section.footnote, m_body);
            note->setWordWrap(true);
            theme::ZeryaTheme::styleWith(note, [](const theme::ThemeData& t) {
                return QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::caption).arg(theme::css(t.hint));
            });
            body->addWidget(note);
        }
    }
    outer->addWidget(m_body);
    // Closed at first, to match the button's unchecked state. It is set by hand because toggled is
    // not emitted for an initial state.
    m_body->setVisible(false);
    // Reads the checked state each time it runs, so a redraw for another reason, such as a theme
    // change, keeps the arrow's direction.
    const auto drawArrow = [this, arrow] {
        icons::setGlyph(arrow, m_toggle->isChecked() ? u"expand_less" : u"expand_more",
                        theme::ZeryaTheme::current().hint, 22);
    };
    // toggled is emitted for clicks and for setChecked() alike, so the user and setExpanded() take
    // the same path.
    connect(m_toggle, &QPushButton::toggled, this, [this, drawArrow](bool on) {
        m_body->setVisible(on);
        drawArrow();
    });
    // Nothing else draws the arrow before the first toggle.
    theme::ZeryaTheme::follow(arrow, drawArrow);
}

bool ContactDetailsBlock::isExpanded() const
{
    return m_toggle->isChecked();
}

// Asking for the state already in place has no effect, as setChecked() emits toggled only on a
// change.
void ContactDetailsBlock::setExpanded(bool expanded)
{
    m_toggle->setChecked(expanded);
}

} // namespace zerya::ui
