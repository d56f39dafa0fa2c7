/*
 * Draws one loyalty report as a column of tiles, client lists and relaunch buttons. The
 * constructor, setFields and setFidelisation lead to rebuild, which empties the column and fills
 * it again from m_fields, so a change to the fields shows after the next rebuild. A button click
 * goes through relancer to a dialog, whose onDone calls the onRefresh handler. That handler has to
 * bring back new figures, because nothing here fetches a report. The point-of-sale list is the one
 * widget carried from one drawing to the next, which is why rebuild handles its parent and
 * lifetime by hand.
 */
#include "clientbase/ui/fidelisation/fidelisation_section.h"

#include "clientbase/ui/fidelisation/fidelisation_colors.h"
#include "clientbase/ui/fidelisation/liste_brevlo.h"
#include "clientbase/ui/fidelisation/relance_dialogs.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace fid = fidelisation;

namespace {

QLabel* fsTexte(const QString& text, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, role);
    return l;
}

// Bold is set through the font and the colour through a style sheet, so the two settings do not
// replace one another.
QLabel* fsTitre(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
    return l;
}

// The 4 px radius is half of the 8 px side, which turns the square label into a round dot.
QLabel* fsPoint(const QColor& colour, QWidget* parent)
{
    auto* dot = new QLabel(parent);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(theme::css(colour)));
    return dot;
}

// The company name wins; the row's own name is the fallback when the company is empty.
QString fsNomClient(const models::FidelisationRow& row)
{
    return row.entreprise.isEmpty() ? row.name : row.entreprise;
}

// Rounds to the nearest whole number, halves away from zero: 87.5 gives "88" and 87.4 gives "87".
// The digits come without decimals or thousands separators.
QString fsEntier(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

// The column must exist before rebuild runs, since rebuild clears it and adds to it without
// testing the pointer.
FidelisationSection::FidelisationSection(Fields fields, QWidget* parent) : QWidget(parent), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("fidelisationSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme::space::m);
    rebuild();
}

// Replaces the whole set, including the user, the rights and the refresh handler. A caller that
// wants to change one value starts from a copy of fields(), as setFidelisation does.
void FidelisationSection::setFields(Fields fields)
{
    m_fields = std::move(fields);
    rebuild();
}

// Two parts are optional: the health rate and the revenue bracket. With 42 tracked, no rate, 5
// renewals and no revenue the text is "42 abonné(s) suivis · 5 réabonnement(s) sur la période."
QString FidelisationSection::resume(const models::FidelisationReport& r)
{
    QString text = QString::number(r.tracked) + QStringLiteral(" abonné(s) suivis · ");
    // The test is on the presence of a rate, not on its value, so a rate of 0 is still written as
    // "0 % en règle".
    if (const std::optional<double> rate = r.healthRate())
        text += fsEntier(*rate) + QStringLiteral(" % en règle · ");
    text += QString::number(r.renewals) + QStringLiteral(" réabonnement(s) sur la période");
    if (r.renewalRevenue > 0)
        text += QStringLiteral(" (") + fsEntier(r.renewalRevenue) + QStringLiteral(" USD)");
    return text + QStringLiteral(".");
}

QString FidelisationSection::guideLecture(bool canRelaunch)
{
    QString text = QStringLiteral(
        "Lecture : un abonné « À jour » n'a besoin de rien ; « Expire ≤ 15 j » se relance MAINTENANT (c'est le "
        "meilleur moment) ; « Expiré < 90 j » se rattrape encore ; au-delà de 90 jours, le retour passe par une "
        "offre, plus par une relance.");
    // The added sentence brings its own leading space, because the two texts are joined as they
    // are.
    if (canRelaunch)
        text += QStringLiteral(
            " Chaque relance de famille crée une campagne : suivez envoyés, délivrés et lus dans Campagnes → Suivi.");
    return text;
}

// Expects days from 0 up, the day count left before the end: 0 gives "aujourd'hui", 5 gives "J-5".
QString FidelisationSection::texteExpireBientot(const models::FidelisationRow& row)
{
    return row.days == 0 ? QStringLiteral("aujourd'hui") : QStringLiteral("J-") + QString::number(row.days);
}

// Days are negative once the end has passed, so the sign is turned for display: -12 gives "depuis
// 12 j".
QString FidelisationSection::texteExpire(const models::FidelisationRow& row)
{
    return QStringLiteral("depuis ") + QString::number(-row.days) + QStringLiteral(" j");
}

// The result goes to the dialog as its count of declared-lost clients left out. It is 0 for the
// lost category, where those clients are the very target, and for the whole installed base. The
// two other point-of-sale categories get report.lost like the subscription ones.
int FidelisationSection::perdusPour(const QString& category, const models::FidelisationReport& report)
{
    if (category == models::relance::kLost || category == models::relance::kBrevloAll)
        return 0;
    return report.lost;
}

// The order matters: the kept list is first taken out of its old block, then the column is
// cleared, then the blocks are made again from top to bottom. Sections without content are left
// out, while the four tiles, the summary and the guide are drawn even for an empty report.
void FidelisationSection::rebuild()
{
    const models::FidelisationReport& r = m_fields.report;
    // The list keeps its state while it stays shown.
    const bool garderListe = m_fields.modeBrevlo && !r.brevloRows.isEmpty();
    // m_brevlo is a child of the block that is about to go, and a Qt parent destroys its children.
    // Moving it under the section saves it from that; hiding it keeps it from showing loose while
    // it is in no layout.
    if (m_brevlo) {
        if (garderListe) {
            m_brevlo->setParent(this);
            m_brevlo->hide();
        } else {
            // Deleted here and set to null together, so that a later rebuild with rows makes a
            // fresh list instead of reaching through a stale pointer.
            delete m_brevlo;
            m_brevlo = nullptr;
        }
    }
    clearLayout(m_column);

    if (m_fields.modeBrevlo) {
        auto* bloc = new QFrame(this);
        bloc->setObjectName(QStringLiteral("brevloBloc"));
        // The rule is tied to the object name, otherwise the background and rounded corners would
        // also reach the labels and buttons inside the block.
        bloc->setStyleSheet(QStringLiteral("#brevloBloc { background: %1; border-radius: %2px; }")
                                .arg(theme::css(fid::tint(fid::violet(), 0.10)))
                                .arg(theme::radius::xl));
        auto* b = new QVBoxLayout(bloc);
        b->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        b->setSpacing(theme::space::s);
        auto* tete = new QHBoxLayout();
        tete->setSpacing(theme::space::s);
        auto* icone = new QLabel(bloc);
        theme::ZeryaTheme::follow(icone, [icone] { icons::setGlyph(icone, u"point_of_sale", fid::violetClair(), 22); });
        tete->addWidget(icone);
        auto* total = fsTitre(QString::number(r.brevloTotal) + QStringLiteral(" client(s) équipés de Brevlo"),
                              fid::violetClair(), bloc);
        total->setObjectName(QStringLiteral("brevloTotal"));
        tete->addWidget(total, 1);
        b->addLayout(tete);
        b->addWidget(fsTexte(QStringLiteral("Le parc installé, abonnement ou non. Les chiffres d'abonnement ci-dessous "
                                            "ne concernent que ceux d'entre eux qui ont une échéance suivie."),
                             bloc, theme::TextRole::hint));
        auto* repartition = fsTexte(QString::number(r.brevloAvecDosra) + QStringLiteral(" avec compte Dosra  ·  ")
                                        + QString::number(r.brevloSansDosra) + QStringLiteral(" sans compte Dosra"),
                                    bloc);
        repartition->setObjectName(QStringLiteral("brevloRepartition"));
        repartition->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(fid::violetClair())));
        b->addWidget(repartition);
        // relanceRow returns null when there is nothing to offer, hence the test before adding.
        // The row is created as a child of the section; adding it to this layout moves it under
        // the block, so it goes away with the block at the next rebuild.
        if (QWidget* w = relanceRow(models::relance::kBrevloAll, r.brevloTotal, fid::violet(),
                                    QStringLiteral("Tout le parc — e-mail"), QStringLiteral("Tout le parc — WhatsApp")))
            b->addWidget(w);
        if (QWidget* w = relanceRow(models::relance::kBrevloDosra, r.brevloAvecDosra, fid::sarcelle(),
                                    QStringLiteral("Avec Dosra — e-mail"), QStringLiteral("Avec Dosra — WhatsApp")))
            b->addWidget(w);
        if (QWidget* w = relanceRow(models::relance::kBrevloSansDosra, r.brevloSansDosra, fid::orange(),
                                    QStringLiteral("Sans Dosra — e-mail"), QStringLiteral("Sans Dosra — WhatsApp")))
            b->addWidget(w);
        if (garderListe) {
            // A list that survived the clearing only receives the new rows, which is how it keeps
            // its state; a new one is made the first time or after a drawing without rows.
            if (m_brevlo)
                m_brevlo->setRows(r.brevloRows);
            else
                m_brevlo = new ListeBrevlo(r.brevloRows, bloc);
            // Brings a kept list back from the section into the new block; for a list just created
            // the parent is already right.
            m_brevlo->setParent(bloc);
            b->addWidget(m_brevlo);
            // Needed for the kept list: it was hidden above, and a change of parent also leaves a
            // widget hidden until it is shown again.
            m_brevlo->show();
        }
        m_column->addWidget(bloc);
    }

    // The equal stretch of 1 shares the width among the four tiles, and a counter at 0 keeps its
    // tile.
    auto* pills = new QHBoxLayout();
    pills->setSpacing(theme::space::s);
    pills->addWidget(pill(QStringLiteral("À jour"), r.aJour, fid::vert()), 1);
    pills->addWidget(pill(QStringLiteral("Expire ≤ 15 j"), r.expireSoon, fid::orange()), 1);
    pills->addWidget(pill(QStringLiteral("Expiré < 90 j"), r.expired, fid::rouge()), 1);
    pills->addWidget(pill(QStringLiteral("Perdu ≥ 90 j"), r.longExpired, fid::gris()), 1);
    m_column->addLayout(pills);

    auto* resumeLabel = fsTexte(resume(r), this, theme::TextRole::hint);
    resumeLabel->setObjectName(QStringLiteral("fidelisationResume"));
    m_column->addWidget(resumeLabel);

    if (!r.byProduit.isEmpty()) {
        auto* tags = new QWidget(this);
        tags->setObjectName(QStringLiteral("fidelisationProduits"));
        auto* flow = new FlowLayout(tags, theme::space::s);
        flow->setContentsMargins(0, 0, 0, 0);
        // The revenue is rounded and the count follows in brackets: a revenue of 599.6 with a
        // count of 5 ends in "600 USD (5)".
        for (const models::ProduitRevenue& p : r.byProduit) {
            auto* tag = new QLabel(p.produit + QStringLiteral(" : ") + fsEntier(p.revenue) + QStringLiteral(" USD (")
                                       + QString::number(p.count) + QStringLiteral(")"),
                                   tags);
            tag->setObjectName(QStringLiteral("fidelisationProduit"));
            // The two colours fill %1 and %2 in one call; the radius is a number and fills %3 in a
            // call of its own, as the form with several arguments takes strings.
            tag->setStyleSheet(QStringLiteral("#fidelisationProduit { color: %1; background: %2; border-radius: %3px;"
                                              " padding: 3px 8px; font-weight: 600; }")
                                   .arg(theme::css(fid::sarcelle()), theme::css(fid::tint(fid::sarcelle(), 0.12)))
                                   .arg(theme::radius::s));
            flow->addWidget(tag);
        }
        m_column->addWidget(tags);
    }

    // The title shows the report's counter, not the length of the list. The list and the buttons
    // below are also decided apart: no rows hides the names, a counter of 0 hides the buttons, so
    // one can appear without the other.
    if (QWidget* w = clientRows(QStringLiteral("⚠ À relancer avant expiration (") + QString::number(r.expireSoon)
                                    + QStringLiteral(")"),
                                r.expiringSoon, fid::orange(), &FidelisationSection::texteExpireBientot))
        m_column->addWidget(w);
    if (QWidget* w = relanceRow(models::relance::kExpireSoon, r.expireSoon, fid::orange()))
        m_column->addWidget(w);
    // Same pattern as the block above with the recently expired rows, whose days are negative,
    // hence the other text function.
    if (QWidget* w = clientRows(QStringLiteral("Expirés à rattraper (") + QString::number(r.expired)
                                    + QStringLiteral(")"),
                                r.recentlyExpired, fid::rouge(), &FidelisationSection::texteExpire))
        m_column->addWidget(w);
    if (QWidget* w = relanceRow(models::relance::kExpired, r.expired, fid::rouge()))
        m_column->addWidget(w);

    // This group gets a heading and buttons but no names: only its counter is read here. The
    // heading stays for a user who may not relaunch, while relanceRow then gives no buttons.
    if (r.longExpired > 0) {
        auto* t = fsTitre(QStringLiteral("Perdus de vue (") + QString::number(r.longExpired)
                              + QStringLiteral(") — expirés depuis plus de 90 jours"),
                          fid::gris(), this);
        t->setObjectName(QStringLiteral("fidelisationPerdusDeVue"));
        m_column->addWidget(t);
        if (QWidget* w = relanceRow(models::relance::kLongExpired, r.longExpired, fid::gris()))
            m_column->addWidget(w);
    }

    // Decided by the counter, so the heading and the explanation appear even when lostRows is
    // empty.
    if (r.lost > 0) {
        auto* bloc = new QWidget(this);
        bloc->setObjectName(QStringLiteral("fidelisationPerdus"));
        auto* v = new QVBoxLayout(bloc);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(theme::space::xs);
        v->addWidget(fsTitre(QStringLiteral("✖ Perdus — étape perdante (") + QString::number(r.lost)
                                 + QStringLiteral(")"),
                             fid::violet(), bloc));
        for (const models::FidelisationRow& row : r.lostRows) {
            auto* line = new QHBoxLayout();
            line->setSpacing(theme::space::s);
            line->addWidget(fsPoint(fid::violet(), bloc), 0, Qt::AlignVCenter);
            QString text = fsNomClient(row);
            // The reason is optional; without one the line is the client name alone, with no
            // trailing dash.
            if (!row.reason.isEmpty())
                text += QStringLiteral(" — ") + row.reason;
            auto* l = fsTexte(text, bloc);
            l->setObjectName(QStringLiteral("fidelisationPerdu"));
            line->addWidget(l, 1);
            v->addLayout(line);
        }
        v->addWidget(fsTexte(QStringLiteral("Exclus des relances d'abonnement : on ne relance pas « votre abonnement "
                                            "expire » à un dossier déclaré perdu. Leur relance est un message de "
                                            "reconquête, distinct."),
                             bloc, theme::TextRole::hint));
        m_column->addWidget(bloc);
        // This row goes into the section's column, below the block and not inside it.
        if (QWidget* w = relanceRow(models::relance::kLost, r.lost, fid::violet()))
            m_column->addWidget(w);
    }

    auto* guide = fsTexte(guideLecture(m_fields.canRelaunch), this, theme::TextRole::hint);
    guide->setObjectName(QStringLiteral("fidelisationGuide"));
    m_column->addWidget(guide);
    // Takes up the spare height, so the blocks stay packed at the top when the section is taller
    // than its content.
    m_column->addStretch(1);
}

// Builds the e-mail and WhatsApp buttons for one category, or returns null when the user may not
// relaunch, the count is 0, or neither a repository nor a user is there. An empty label selects
// the general wording, and the count is added to both: for 7 clients, "Relancer par e-mail (7)".
// The caller places the returned row in a layout.
QWidget* FidelisationSection::relanceRow(const QString& category, int count, const QColor& colour,
                                         const QString& emailLabel, const QString& waLabel)
{
    if (!m_fields.canRelaunch || count == 0)
        return nullptr;
    // Without a repository, a plain one is made for the signed-in user.
    if (!m_fields.repository && !m_fields.user)
        return nullptr;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("relance_") + category);
    auto* flow = new FlowLayout(row, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString suffixe = QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
    // The lambda runs only while this function does; the copied pointers to the row and its flow
    // layout are enough for it.
    const auto bouton = [row, flow](const QString& name, const QString& text, const QString& icon,
                                    const QColor& c) {
        auto* b = new QPushButton(text, row);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(icons::icon(icon, c, 18));
        // Each arg call fills the lowest marker left, at every place it occurs, so the first
        // colour serves both the text and the border.
        b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                        " border-radius: %2px; padding: 6px 12px; font-weight: 600; }"
                                        " QPushButton:hover { background: %3; }")
                             .arg(theme::css(c))
                             .arg(theme::radius::l)
                             .arg(theme::css(fid::tint(c, 0.08))));
        flow->addWidget(b);
        return b;
    };
    QPushButton* email = bouton(QStringLiteral("relanceEmail"),
                                (emailLabel.isEmpty() ? QStringLiteral("Relancer par e-mail") : emailLabel) + suffixe,
                                QStringLiteral("email"), colour);
    QPushButton* wa = bouton(QStringLiteral("relanceWhatsapp"),
                             (waLabel.isEmpty() ? QStringLiteral("Relancer par WhatsApp") : waLabel) + suffixe,
                             QStringLiteral("chat"), fid::vert());
    // Category and count are captured by value because the references end with this function, long
    // before a click. The click therefore sends the count written on the button, while relancer
    // reads the other fields as they stand at that moment.
    connect(email, &QPushButton::clicked, this, [this, category, count] { relancer(category, count, true); });
    connect(wa, &QPushButton::clicked, this, [this, category, count] { relancer(category, count, false); });
    return row;
}

// Opens the dialog for one category and returns without waiting for it to finish. Reached from the
// buttons of relanceRow, which are made only if a repository or a user is present.
void FidelisationSection::relancer(const QString& category, int count, bool email)
{
    // The repository is copied, not moved out of the fields, so the next click finds it again.
    // Reading *m_fields.user relies on relanceRow's check: without a repository there must be a
    // user.
    data::FidelisationRepository repository =
        m_fields.repository ? *m_fields.repository : data::FidelisationRepository(*m_fields.user);
    RelanceOptions options;
    options.category = category;
    options.count = count;
    options.lost = perdusPour(category, m_fields.report);
    // A count given in the fields wins even when it is 0; the report's own figure is used only
    // when none was given.
    options.workers = m_fields.workersExcluded.value_or(m_fields.report.workersExcluded);
    options.user = m_fields.user;
    // The section may be destroyed while the dialog is still open. The guarded pointer then turns
    // null and the refresh is skipped; a plain this would be left dangling.
    QPointer<FidelisationSection> self(this);
    // The handler is looked up when the relaunch is done, so one replaced through setFields in the
    // meantime is the one that gets called.
    options.onDone = [self] {
        if (self && self->m_fields.onRefresh)
            self->m_fields.onRefresh();
    };
    // Only one branch of the choice runs, so the repository and the options are moved once even
    // though both branches name them.
    QCoro::Task<void> dialog = email ? RelanceDialogs::email(this, std::move(repository), category, std::move(options))
                                     : RelanceDialogs::whatsapp(this, std::move(repository), category,
                                                                std::move(options));
    // Ties the running task to the section without blocking the click. The completion callback is
    // empty because the refresh already comes through onDone.
    QCoro::connect(std::move(dialog), this, [] {});
}

// Returns null for an empty list, so the title never stands alone. The texte function is called
// while the rows are built and is not stored, which makes the reference enough.
QWidget* FidelisationSection::clientRows(const QString& title, const QList<models::FidelisationRow>& rows,
                                         const QColor& colour,
                                         const std::function<QString(const models::FidelisationRow&)>& texte)
{
    if (rows.isEmpty())
        return nullptr;
    auto* bloc = new QWidget(this);
    bloc->setObjectName(QStringLiteral("fidelisationClients"));
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    v->addWidget(fsTitre(title, colour, bloc));
    for (const models::FidelisationRow& row : rows) {
        auto* line = new QHBoxLayout();
        line->setSpacing(theme::space::s);
        line->addWidget(fsPoint(colour, bloc), 0, Qt::AlignVCenter);
        // The name takes the stretch and can be shortened, so a long one gives way and the days
        // text on the right keeps its place.
        auto* nom = new ElidedLabel(fsNomClient(row), bloc);
        nom->setObjectName(QStringLiteral("fidelisationClient"));
        line->addWidget(nom, 1);
        auto* t = new QLabel(texte(row), bloc);
        t->setObjectName(QStringLiteral("fidelisationClientTexte"));
        QFont f = t->font();
        f.setWeight(QFont::DemiBold);
        t->setFont(f);
        t->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
        line->addWidget(t);
        v->addLayout(line);
    }
    return bloc;
}

QWidget* FidelisationSection::pill(const QString& label, int value, const QColor& colour)
{
    auto* tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("fidelisationPill"));
    // Tied to the object name because QLabel is itself a QFrame: a general rule would paint the
    // same tinted background behind the number and the label.
    tile->setStyleSheet(QStringLiteral("#fidelisationPill { background: %1; border-radius: %2px; }")
                            .arg(theme::css(fid::tint(colour, 0.12)))
                            .arg(theme::radius::xl));
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(theme::space::s, theme::space::m, theme::space::s, theme::space::m);
    v->setSpacing(theme::space::xxs);
    auto* n = new QLabel(QString::number(value), tile);
    n->setObjectName(QStringLiteral("pillValeur"));
    n->setAlignment(Qt::AlignCenter);
    QFont f = n->font();
    f.setPixelSize(theme::text::headline);
    f.setWeight(QFont::ExtraBold);
    n->setFont(f);
    n->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
    v->addWidget(n);
    auto* l = new QLabel(label, tile);
    l->setObjectName(QStringLiteral("pillLibelle"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::caption);
    v->addWidget(l);
    tile->setAccessibleName(label);
    return tile;
}

namespace {

// Whoever hands the figures by name, a map of the wrong shape shows the
// empty section rather than ending the program.
models::FidelisationReport fsLire(const QVariantMap& fidelisation)
{
    // Only a FormatError is turned into a default report; other exceptions pass on to the caller.
    try {
        return models::FidelisationReport::fromMap(fidelisation);
    } catch (const models::FormatError&) {
        return {};
    }
}

} // namespace

// Starts from a copy of the current fields and changes the report alone, so the user, the rights
// and the refresh handler survive. A map that cannot be read replaces the former figures with an
// empty report.
void FidelisationSection::setFidelisation(const QVariantMap& fidelisation)
{
    Fields f = m_fields;
    f.report = fsLire(fidelisation);
    setFields(std::move(f));
}

// Made in two steps, because the refresh handler needs a pointer to a section that must exist
// first: it is built from a copy of the fields, then drawn again with the handler in place.
// Point-of-sale mode stays off here.
QWidget* creerFidelisationSection(const ScreenArgs& args, QWidget* parent)
{
    FidelisationSection::Fields f;
    f.report = fsLire(args.params.value(QStringLiteral("fidelisation")).toMap());
    // Without a sign-in controller the user stays unset. As no repository is set here either,
    // relanceRow then gives no buttons, even with canRelaunch true.
    if (args.context.auth)
        f.user = args.context.auth->user();
    // A missing parameter reads as false, so the buttons have to be asked for explicitly.
    f.canRelaunch = args.params.value(QStringLiteral("canRelaunch")).toBool();
    auto* section = new FidelisationSection(f, parent);
    QPointer<FidelisationSection> self(section);
    // The refresh becomes a signal: whoever embeds the section reloads on it and can hand the new
    // map to setFidelisation. The handler is stored in the section itself, and the guarded pointer
    // keeps it harmless once the section is gone.
    f.onRefresh = [self] {
        if (self)
            emit self->rechargementDemande();
    };
    section->setFields(std::move(f));
    return section;
}

} // namespace zerya::ui
