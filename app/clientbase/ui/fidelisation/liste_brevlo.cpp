/*
 * Shows a collapsible list of clients with three segment chips, a search field and one line per
 * match. The state lives in four members: the rows, the open flag, the segment and the normalised
 * query. Each setter changes its part of that state and calls rebuild(), which refreshes the
 * header and, when the list is open, the chips and the lines. rebuild() passes the rows through
 * filtrer() and hands each one it shows to ligne(), which gets its date text from depuis(). The
 * constructor makes the fixed widgets once; the lines are made anew at each rebuild.
 */
#include "clientbase/ui/fidelisation/liste_brevlo.h"

#include "base/clock.h"
#include "clientbase/ui/fidelisation/fidelisation_colors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/zerya_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// Fixed, so that the date column has the same width on every line and the names beside it end at
// the same place.
constexpr int kLbDepuisLargeur = 118;

QLabel* lbNote(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

// Local midnight of a date text, or the moment it names.
std::optional<QDateTime> lbMoment(const QString& text)
{
    // The forms are tried in turn and the first valid one wins. Text that none accepts gives
    // nullopt, and depuis() then prints the date without an age.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace

ListeBrevlo::ListeBrevlo(QList<models::BrevloRow> rows, QWidget* parent) : QWidget(parent), m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("listeBrevlo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::s);

    m_entete = new QPushButton(this);
    m_entete->setObjectName(QStringLiteral("brevloEntete"));
    m_entete->setFlat(true);
    m_entete->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(m_entete, [](const theme::ThemeData&) {
        return QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; color: %1;"
                              " font-weight: 600; padding: 4px 0; }")
            .arg(theme::css(fidelisation::violetClair()));
    });
    connect(m_entete, &QPushButton::clicked, this, &ListeBrevlo::basculer);
    column->addWidget(m_entete, 0, Qt::AlignLeft);

    m_corps = new QWidget(this);
    auto* corps = new QVBoxLayout(m_corps);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(theme::space::s);

    // The chips sit in a strip that scrolls sideways, so a narrow window scrolls them instead of
    // forcing the whole block wider.
    auto* strip = new QScrollArea(m_corps);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setWidgetResizable(true);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* chips = new QWidget(strip);
    auto* chipsRow = new QHBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(theme::space::s);
    // The order here ties chip i to its segment, and rebuild() repeats it in its own labels,
    // counts and segments. A chip added or moved in one place has to follow in the other.
    const QStringList segments{QString(), QStringLiteral("dosra"), QStringLiteral("sans")};
    const QStringList noms{QStringLiteral("brevloTous"), QStringLiteral("brevloAvec"), QStringLiteral("brevloSans")};
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QPushButton(chips);
        chip->setObjectName(noms[i]);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
        const QString segment = segments[i];
        connect(chip, &QPushButton::clicked, this, [this, segment] { setSegment(segment); });
        chipsRow->addWidget(chip);
        m_puces << chip;
    }
    // The stretch keeps the chips packed to the left when the strip is wider than they are.
    chipsRow->addStretch(1);
    strip->setWidget(chips);
    strip->setFixedHeight(chips->sizeHint().height() + theme::space::xs);
    corps->addWidget(strip);

    m_recherche = new ZeryaSearchField([this](const QString& text) { setRecherche(text); },
                                       QStringLiteral("Entreprise, numéro, e-mail…"), QMargins(), QString(), m_corps);
    m_recherche->setObjectName(QStringLiteral("brevloRecherche"));
    corps->addWidget(m_recherche);

    auto* lignes = new QWidget(m_corps);
    // Only this inner layout is emptied by rebuild(). The chips, the search field and the note
    // below stay outside it, so the search keeps its focus while the lines change.
    m_lignes = new QVBoxLayout(lignes);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    m_lignes->setSpacing(0);
    corps->addWidget(lignes);

    corps->addWidget(lbNote(QStringLiteral("« Depuis » = le jour où Brevlo a été facturé, ou celui où la case a été "
                                            "cochée. Vide sur les fiches marquées avant que cette date ne soit "
                                            "mémorisée."),
                            m_corps));
    column->addWidget(m_corps);
    // Has to come last: rebuild() uses the header, the body, the chips and the line layout, and
    // gives the chips their first texts.
    rebuild();
}

void ListeBrevlo::setRows(QList<models::BrevloRow> rows)
{
    m_rows = std::move(rows);
    rebuild();
}

// The segment and the query aren't reset, so a list closed and opened again shows the same
// selection.
void ListeBrevlo::basculer()
{
    m_ouverte = !m_ouverte;
    rebuild();
}

void ListeBrevlo::setSegment(const QString& segment)
{
    m_segment = segment;
    rebuild();
}

void ListeBrevlo::setRecherche(const QString& text)
{
    // Text that came from the field itself is already there, so it isn't written back, which would
    // move the cursor. The test also ends the loop if setText() calls back into this method.
    if (m_recherche->text() != text)
        m_recherche->lineEdit()->setText(text);
    // Brought to the form filtrer() expects; it lowers the rows' text but not the query.
    m_requete = text.trimmed().toLower();
    rebuild();
}

// An empty segment, or one that is neither "dosra" nor "sans", keeps all the rows. The order of
// the input is kept.
QList<models::BrevloRow> ListeBrevlo::filtrer(const QList<models::BrevloRow>& rows, const QString& segment,
                                              const QString& requete)
{
    QList<models::BrevloRow> out;
    for (const models::BrevloRow& r : rows) {
        if (segment == u"dosra" && !r.dosra)
            continue;
        if (segment == u"sans" && r.dosra)
            continue;
        if (!requete.isEmpty()) {
            // The three fields are joined with spaces and searched as one text, so a query can run
            // from the end of the name into the phone.
            const QString texte = (r.nom + QLatin1Char(' ') + r.phone + QLatin1Char(' ') + r.email).toLower();
            if (!texte.contains(requete))
                continue;
        }
        out << r;
    }
    return out;
}

// The date is cut out by position, year first: "2026-03-15T09:00" gives "15/03/2026". The age in
// brackets then goes from days to months to years as it grows.
QString ListeBrevlo::depuis(const QString& stocke, const QDateTime& maintenant)
{
    if (stocke.size() < 10)
        return {};
    const QString date = stocke.mid(8, 2) + QLatin1Char('/') + stocke.mid(5, 2) + QLatin1Char('/') + stocke.left(4);
    const std::optional<QDateTime> moment = lbMoment(stocke);
    if (!moment)
        return date;
    // Whole periods of 24 hours, with the rest dropped: 47 hours count as 1 day.
    const qint64 jours = moment->msecsTo(maintenant) / (qint64(24) * 3600 * 1000);
    if (jours < 31)
        return date + QStringLiteral(" (") + QString::number(jours) + QStringLiteral(" j)");
    // Rounded to the nearest average month. 31 days give 1 month and 350 days give 11; 351 days
    // round to 12 and move on to years.
    const long mois = std::lround(double(jours) / 30.44);
    if (mois < 12)
        return date + QStringLiteral(" (") + QString::number(mois) + QStringLiteral(" mois)");
    // The years start at 351 days, which round to 1, so "0 an" can't appear. 547 days still give 1
    // and 548 give 2, where the plural begins.
    const long ans = std::lround(double(jours) / 365.25);
    return date + QStringLiteral(" (") + QString::number(ans) + QStringLiteral(" an")
           + (ans >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(")");
}

// The widget is returned without a parent; rebuild() gives it one before adding it to the layout.
QWidget* ListeBrevlo::ligne(const models::BrevloRow& row, const QDateTime& maintenant)
{
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("brevloLigne"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    h->setSpacing(theme::space::s);
    auto* icon = new QLabel(w);
    const bool dosra = row.dosra;
    // The glyph is drawn in a callback given to the theme, so its colours can be redone when the
    // look changes. dosra is copied because row may be gone by then.
    theme::ZeryaTheme::follow(icon, [icon, dosra] {
        icons::setGlyph(icon, dosra ? u"verified" : u"storefront",
                        dosra ? fidelisation::sarcelle() : fidelisation::gris(), 20);
    });
    h->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(theme::space::xxs);
    // A client without a name is titled by the phone, which then also appears in the detail line.
    auto* titre = new ElidedLabel(row.nom.isEmpty() ? QStringLiteral("+") + row.phone : row.nom, w);
    titre->setObjectName(QStringLiteral("brevloNom"));
    QFont tf = titre->font();
    tf.setWeight(QFont::DemiBold);
    titre->setFont(tf);
    texts->addWidget(titre);
    QStringList pieces;
    if (!row.phone.isEmpty())
        pieces << QStringLiteral("+") + row.phone;
    if (!row.email.isEmpty())
        pieces << row.email;
    if (!row.dosra)
        pieces << QStringLiteral("sans compte Dosra");
    auto* detail = new ElidedLabel(pieces.join(QStringLiteral(" · ")), w);
    detail->setObjectName(QStringLiteral("brevloDetail"));
    theme::ZeryaTheme::setTextRole(detail, theme::TextRole::hint);
    texts->addWidget(detail);
    h->addLayout(texts, 1);

    auto* date = new QLabel(w);
    date->setObjectName(QStringLiteral("brevloDepuis"));
    date->setFixedWidth(kLbDepuisLargeur);
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    date->setWordWrap(true);
    if (row.depuis.isEmpty()) {
        date->setText(QStringLiteral("date inconnue"));
        theme::ZeryaTheme::setTextRole(date, theme::TextRole::hint);
    } else {
        date->setText(depuis(row.depuis, maintenant));
        QFont df = date->font();
        df.setWeight(QFont::DemiBold);
        date->setFont(df);
    }
    h->addWidget(date);
    return w;
}

void ListeBrevlo::rebuild()
{
    m_entete->setText(m_ouverte ? QStringLiteral("Masquer la liste")
                                : QStringLiteral("Voir la liste des ") + QString::number(m_rows.size())
                                      + QStringLiteral(" clients"));
    m_entete->setIcon(icons::icon(m_ouverte ? u"keyboard_arrow_up" : u"keyboard_arrow_down",
                                  fidelisation::violetClair(), 20));
    m_corps->setVisible(m_ouverte);
    // Done before the test below, so a closed list keeps no lines and opening it builds them
    // afresh.
    clearLayout(m_lignes);
    if (!m_ouverte)
        return;

    // Counted over all the rows, before segment and search: the figures on the chips don't move
    // while the user types.
    int avec = 0;
    for (const models::BrevloRow& r : m_rows)
        avec += r.dosra ? 1 : 0;
    const int counts[3] = {int(m_rows.size()), avec, int(m_rows.size()) - avec};
    const QString labels[3] = {QStringLiteral("Tous"), QStringLiteral("Avec Dosra"), QStringLiteral("Sans Dosra")};
    const QString segments[3] = {QString(), QStringLiteral("dosra"), QStringLiteral("sans")};
    for (int i = 0; i < 3; ++i) {
        m_puces[i]->setText(labels[i] + QStringLiteral(" (") + QString::number(counts[i]) + QStringLiteral(")"));
        // The chips are checkable but not in an exclusive group, so a click toggles just its own
        // chip. This sets all three from m_segment, and checks again an active chip that was
        // clicked.
        m_puces[i]->setChecked(m_segment == segments[i]);
    }

    const QList<models::BrevloRow> restent = filtrer(m_rows, m_segment, m_requete);
    QWidget* host = m_lignes->parentWidget();
    if (restent.isEmpty()) {
        auto* vide = lbNote(QStringLiteral("Aucun client ne correspond."), host);
        vide->setObjectName(QStringLiteral("brevloVide"));
        m_lignes->addWidget(vide);
        return;
    }
    // Read once, so that all the ages are measured from the same moment.
    const QDateTime maintenant = zerya::now();
    for (qsizetype i = 0; i < restent.size() && i < kLignesMax; ++i) {
        QWidget* l = ligne(restent[i], maintenant);
        l->setParent(host);
        m_lignes->addWidget(l);
    }
    // With 200 matches, 80 lines are shown and the note announces 120 others.
    if (restent.size() > kLignesMax) {
        auto* plus = lbNote(QStringLiteral("… et ") + QString::number(restent.size() - kLignesMax)
                                + QStringLiteral(" autres. Affinez la recherche pour les voir ; les campagnes visent "
                                                 "tout le parc de toute façon."),
                            host);
        plus->setObjectName(QStringLiteral("brevloPlus"));
        m_lignes->addWidget(plus);
    }
}

} // namespace zerya::ui
