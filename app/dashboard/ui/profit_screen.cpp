/*
 * Shows net profit over a chosen period and branch: a total card per currency, then the days one
 * by one, with a PDF export. A choice in the filter, or a pull of the wheel at the top, starts a
 * numbered load; its result is kept in m_jours and m_totaux unless a later load has started.
 * redessiner then rebuilds the messages, refills the kept total cards and adds the first page of
 * days, and scrolling adds the next pages. The days are painted by a single widget that must be
 * told when a batch of additions is over.
 */
#include "dashboard/ui/profit_screen.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/data/profit_repository.h"
#include "dashboard/services/profit_report_pdf.h"
#include "session/auth_controller.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/controls/period_branch_filter.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace zerya::ui {

namespace {

// The screen's figures are rounded to units from 1000 up.
constexpr double kProfitArrondiDes = 1000;

QString profitMontant(double montant, const QString& devise)
{
    return models::montantArrondiTexte(montant, kProfitArrondiDes, devise);
}

using dashboard::profit::Jour;
using dashboard::profit::Periode;

// Upward wheel travel at the top of the list, in eighths of a degree, that reloads it.
constexpr int kProfitPullThreshold = 240;
// Amounts up to this count as nothing for the optional rows: investments of 0.005 stay hidden,
// 0.01 is shown.
constexpr double kProfitSeuil = 0.009;
// The dashboard's warning orange, fixed whatever the theme.

struct ProfitSegment {
    Periode periode;
    const char* key;
};

// The order is a contract with the filter: the index it sends on a click, and the one
// redessinerFiltres gives it, are both positions in this list.
const QList<ProfitSegment>& profitSegments()
{
    static const QList<ProfitSegment> all{
        {Periode::jour, "jour"}, {Periode::semaine, "semaine"}, {Periode::mois, "mois"}, {Periode::plage, "plage"}};
    return all;
}

// The default reader, used when Deps brings none. Its parameters are taken by value so that they
// live in the coroutine's frame while it waits, whatever becomes of the caller's variables.
QCoro::Task<ProfitLu> profitLire(std::shared_ptr<cloud::DocumentStore> documents, data::CallableClient functions,
                                 QString tenantId, ProfitDemande demande)
{
    const data::ProfitRepository repository(tenantId, std::move(documents), std::move(functions));
    QCoro::Task<data::ProfitLecture> lecture =
        repository.lire(demande.from, demande.to, demande.succursale, demande.lireSuccursales);
    data::ProfitLecture lue = co_await std::move(lecture);
    ProfitLu lu;
    lu.succursales = std::move(lue.succursales);
    lu.operationsTronquees = lue.tronque;
    // A filled `sommes` tells chargerNumero that the days and totals are already worked out, so it
    // skips its own aggregation.
    lu.sommes.emplace(std::move(lue.jours), std::move(lue.totaux));
    co_return lu;
}

QLabel* profitLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A wrapped text set once: its height for a width measured once. A label
// measures its text anew at every layout of the screen, and each load lays
// the screen out more than once.
class ProfitTexteFixe : public QLabel {
public:
    using QLabel::QLabel;

    // Keeps one height per width asked. The text is not part of the key, so a label of this class
    // must keep the text it was created with.
    int heightForWidth(int width) const override
    {
        auto it = m_hauteurs.constFind(width);
        if (it == m_hauteurs.cend())
            it = m_hauteurs.insert(width, QLabel::heightForWidth(width));
        return *it;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A new font or style makes the kept heights wrong. They are dropped before QLabel handles
        // the event, so that a new layout measures again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hauteurs.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QHash<int, int> m_hauteurs;
};

// Small text in the hint colour, bold when asked.
void profitHint(QWidget* widget, int px, bool bold = false)
{
    theme::ZeryaTheme::styleWith(widget, [px, bold](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;%3")
            .arg(theme::css(t.hint))
            .arg(px)
            .arg(bold ? QStringLiteral("font-weight:bold;") : QString());
    });
}

// Font and palette rather than a style sheet: a load rebuilds dozens of
// these, and a style sheet each makes every one of them polished anew.
void profitTexte(QLabel* label, int px, bool bold, bool italic, std::function<QColor()> colour)
{
    QFont f = label->font();
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    label->setFont(f);
    // Without a colour the label keeps the palette it inherits; the total card uses this for bold
    // amounts, whose colour it sets itself.
    if (!colour)
        return;
    theme::ZeryaTheme::follow(label, [label, colour = std::move(colour)] {
        // Starts from the label's present palette and replaces one role. The colour is a function
        // so that it is worked out at each run and not fixed at creation.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour());
        label->setPalette(palette);
    });
}

QColor profitHintColour()
{
    return theme::ZeryaTheme::current().hint;
}

// One line of a card: the label on the left, the amount and its currency on the right.
struct ProfitLigne {
    // The day's date, a currency's heading, or a label with its amount. The first two leave
    // `montant` empty.
    enum class Sorte { titre, sousTitre, ligne };
    Sorte sorte = Sorte::ligne;
    QString label;
    QString montant; // with its currency
    bool discret = false;
    bool gras = false;
    // Kept apart because `montant` is already text when the line is painted, and the sign decides
    // the colour of a bold amount.
    bool negatif = false;
};

ProfitLigne profitLigne(const QString& label, const QString& devise, double montant, bool discret = false,
                        bool gras = false)
{
    return {ProfitLigne::Sorte::ligne, label, profitMontant(montant, devise), discret, gras, montant < 0};
}

// Turns a day into the lines of its card. A day in one currency gives 1 + 3 = 4 lines; a day in
// two gives 1 + 2 * 4 = 9, the fourth being the "EN" heading. Investments above the threshold add
// a line per currency.
QList<ProfitLigne> profitLignesJour(const Jour& jour)
{
    QList<ProfitLigne> out{{ProfitLigne::Sorte::titre, dashboard::profit::dateFr(jour.date), {}}};
    const QStringList devises = jour.devisesTriees();
    for (const QString& d : devises) {
        if (devises.size() > 1)
            out << ProfitLigne{ProfitLigne::Sorte::sousTitre, QStringLiteral("EN ") + d, {}};
        // Charges are held as positive amounts and negated here, so that they read as a deduction
        // from the gross margin above them.
        out << profitLigne(QStringLiteral("Marge brute"), d, jour.brut(d))
            << profitLigne(QStringLiteral("Charges"), d, -jour.charges.value(d, 0))
            << profitLigne(QStringLiteral("Bénéfice net"), d, jour.net(d), false, true);
        const double investi = jour.investissements.value(d, 0);
        if (investi > kProfitSeuil)
            out << profitLigne(QStringLiteral("Investissements"), d, investi, true);
    }
    return out;
}

// A currency's total, in a rounded outline of one pixel, painted. Kept from
// one load to the next: its texts and colours change in place.
class ProfitCarteTotal : public QFrame {
public:
    explicit ProfitCarteTotal(QWidget* parent) : QFrame(parent)
    {
        // Keeps the contents off the outline, which paintEvent draws along the widget's edge.
        setContentsMargins(theme::space::hairline, theme::space::hairline, theme::space::hairline,
                           theme::space::hairline);
        m_v = new QVBoxLayout(this);
        m_v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
        m_v->setSpacing(theme::space::xs);
        auto* head = new QHBoxLayout;
        m_titre = profitLabel(QString(), QStringLiteral("profitTotalHeading"), this);
        m_titre->setWordWrap(false);
        profitTexte(m_titre, theme::text::caption, true, false, profitHintColour);
        head->addWidget(m_titre, 1);
        m_net = profitLabel(QString(), QStringLiteral("profitTotalNet"), this);
        m_net->setWordWrap(false);
        // The sign is read from the card at each run, so a change of theme keeps the colour that
        // suits the figure now shown.
        profitTexte(m_net, theme::text::headline, true, false,
                    [this] { return m_positif ? theme::surplusTeal() : theme::brandRed(); });
        head->addWidget(m_net);
        m_v->addLayout(head);
        m_v->addWidget(theme::ZeryaTheme::divider(this));
    }

    // Refills the card for a currency, which may differ from the one it showed before: cards are
    // handed out by position, so the object name changes with the currency too.
    void montrer(const QString& devise, const Jour& total)
    {
        const double net = total.net(devise);
        setObjectName(QStringLiteral("profitTotal_") + devise);
        // A net of exactly 0 counts as positive. m_colore forces the first colouring: m_positif
        // starts true, so a first positive net would otherwise look unchanged and leave the amount
        // uncoloured.
        if (m_positif != (net >= 0) || !m_colore) {
            m_positif = net >= 0;
            m_colore = true;
            QPalette palette = m_net->palette();
            palette.setColor(QPalette::WindowText, m_positif ? theme::surplusTeal() : theme::brandRed());
            m_net->setPalette(palette);
            // The outline painted in paintEvent depends on the sign as well, and no label's change
            // would repaint it.
            update();
        }
        m_titre->setText(QStringLiteral("BÉNÉFICE NET ") + devise);
        // The currency is left out because the heading beside the amount already names it.
        m_net->setText(models::montantArrondiTexte(net, kProfitArrondiDes));
        const double remises = total.remises.value(devise, 0);
        const double investi = total.investissements.value(devise, 0);
        // The first argument is the row's fixed place, 0 to 6, and its index in m_lignes; a
        // further row needs a larger array. Rows 3 and 6 are optional and depend on the threshold.
        ligne(0, QStringLiteral("Ventes hors taxes"), devise, total.ventes.value(devise, 0));
        ligne(1, QStringLiteral("Coût de la marchandise"), devise, -total.cout.value(devise, 0));
        ligne(2, QStringLiteral("Marge brute"), devise, total.brut(devise), false, true);
        ligne(3, QStringLiteral("dont remises accordées"), devise, -remises, true, false, remises > kProfitSeuil);
        ligne(4, QStringLiteral("Charges"), devise, -total.charges.value(devise, 0));
        ligne(5, QStringLiteral("Marge nette (brut \u2212 charges)"), devise, net, false, true);
        ligne(6, QStringLiteral("Investissements (hors calcul)"), devise, investi, true, false, investi > kProfitSeuil);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_positif ? theme::investmentTeal(0.35) : theme::brandRed(0.35), 1));
        p.setBrush(Qt::NoBrush);
        // A pen of one pixel is centred on its path. Moving the path in by half a pixel puts the
        // line on whole pixels and keeps it inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);
    }

private:
    struct Ligne {
        QLabel* label = nullptr;
        QLabel* montant = nullptr;
    };

    // A row of the card; an optional one is made the first time it shows.
    void ligne(int rang, const QString& label, const QString& devise, double montant, bool discret = false,
               bool gras = false, bool visible = true)
    {
        // A null label means the row has not been built yet. Once built, a row is kept and only
        // its amount, its visibility and, when bold, its colour change.
        Ligne& l = m_lignes[rang];
        if (!l.label) {
            if (!visible)
                return;
            auto* row = new QHBoxLayout;
            l.label = profitLabel(label, QStringLiteral("profitTotalLabel"), this);
            // One line: a wrapped label is measured and shaped again at every layout and paint.
            l.label->setWordWrap(false);
            profitTexte(l.label, discret ? theme::text::hint : theme::text::label, false, discret, profitHintColour);
            l.montant = profitLabel(QString(), QStringLiteral("profitTotalAmount"), this);
            l.montant->setWordWrap(false);
            l.montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (gras)
                profitTexte(l.montant, theme::text::subtitle, true, false, {});
            row->addWidget(l.label, 1);
            row->addWidget(l.montant);
            // Counts the rows already built before this one, as optional ones may be missing. With
            // rows 0 to 2 built and 3 missing, row 4 goes in at 2 + 3 = 5; when row 3 is built
            // later it also goes in at 5 and pushes row 4 down.
            int at = 2; // after the heading and its line
            for (int i = 0; i < rang; ++i)
                at += m_lignes[i].label ? 1 : 0;
            m_v->insertLayout(at, row);
        }
        l.montant->setText(profitMontant(montant, devise));
        // Only the bold rows, gross margin and net margin, turn red below zero. Costs and charges
        // are negated by design, so red would say nothing there.
        if (gras) {
            if (montant < 0) {
                QPalette palette = l.montant->palette();
                palette.setColor(QPalette::WindowText, theme::brandRed());
                l.montant->setPalette(palette);
            } else {
                // An empty palette returns the label to its inherited colours, which clears the
                // red left by an earlier load.
                l.montant->setPalette(QPalette());
            }
        }
        // Both labels are hidden while their layout keeps its place, so the row can come back
        // without being inserted again.
        l.label->setVisible(visible);
        l.montant->setVisible(visible);
    }

    QVBoxLayout* m_v = nullptr;
    QLabel* m_titre = nullptr;
    QLabel* m_net = nullptr;
    Ligne m_lignes[7];
    bool m_positif = true;
    bool m_colore = false;
};

// Replaced widgets go later, hidden and still in the screen.
void profitRetirer(QLayout* layout, QWidget* owner)
{
    // takeAt hands over the item, which must be deleted here. Deleting a widget's item leaves the
    // widget alive, hence the deleteLater; a nested layout is its own item, so it is emptied first
    // and then deleted with it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // The new parent owns the widget until the deferred deletion runs, so it is still
            // destroyed if the screen goes first.
            widget->setParent(owner);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            profitRetirer(inner, owner);
        }
        delete item;
    }
}

} // namespace

// The days' cards, painted one under the other in a single widget: a long
// period holds hundreds of them, and a widget each costs its creation, its
// polish and its place in the layout at every load.
class ProfitJours : public QWidget {
public:
    explicit ProfitJours(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("profitJours"));
        // With a fixed vertical policy the layout gives the widget exactly the height of sizeHint,
        // which is the sum of the cards.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    int count() const { return int(m_cartes.size()); }
    void vider()
    {
        m_cartes.clear();
        m_hauteur = 0;
        updateGeometry();
        update();
    }
    // Adds a card without asking for a layout or a repaint, so that a whole page costs one of
    // each. The caller must finish with montrer.
    void ajouter(const Jour& jour)
    {
        // The starting height is the padding above and below the lines; peindre starts its first
        // line one such padding below the card's top.
        Carte carte{profitLignesJour(jour), 2 * theme::space::m};
        for (const ProfitLigne& l : carte.lignes)
            carte.hauteur += hauteur(l);
        // The gap goes between cards, with none before the first. paintEvent must step by the same
        // gap, or the cards would no longer fit the height announced.
        if (!m_cartes.isEmpty())
            m_hauteur += kEcart;
        m_hauteur += carte.hauteur;
        m_cartes << std::move(carte);
    }
    // After the cards added.
    void montrer()
    {
        updateGeometry();
        update();
    }

    // The height is the real one; the 200 is a nominal width, since the painting uses the width
    // the layout gives.
    QSize sizeHint() const override { return {200, m_hauteur}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Cards have no stored position: their tops are added up from the first card. Those
        // outside the exposed area are stepped over, and the loop ends at the first top below it,
        // so a scroll does not paint hundreds of cards.
        const QRect zoneVue = event->rect();
        int haut = 0;
        for (const Carte& carte : m_cartes) {
            const QRect cadre(0, haut, width(), carte.hauteur);
            if (cadre.bottom() >= zoneVue.top() && cadre.top() <= zoneVue.bottom())
                peindre(p, t, carte, cadre);
            haut += carte.hauteur + kEcart;
            if (haut > zoneVue.bottom())
                break;
        }
    }

private:
    static constexpr int kEcart = theme::space::s;
    struct Carte {
        QList<ProfitLigne> lignes;
        int hauteur = 0;
    };

    void peindre(QPainter& p, const theme::ThemeData& t, const Carte& carte, const QRect& cadre) const
    {
        p.setPen(QPen(t.divider, 1));
        p.setBrush(t.surface);
        p.drawRoundedRect(QRectF(cadre).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);
        int y = cadre.top() + theme::space::m;
        const int gauche = theme::space::l;
        const int largeur = cadre.width() - 2 * theme::space::l;
        for (const ProfitLigne& l : carte.lignes) {
            // Must be the height ajouter added up for the same line, otherwise the lines would run
            // past the card's frame.
            const int h = hauteur(l);
            const QRect zone(gauche, y, largeur, h);
            p.setFont(police(l, false));
            p.setPen(l.sorte == ProfitLigne::Sorte::titre ? t.onSurface : t.hint);
            const QFontMetrics& fl = mesures(l, false);
            // Headings have no amount on the right, so they may use the full width before being
            // cut.
            if (l.sorte != ProfitLigne::Sorte::ligne) {
                p.drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, fl.elidedText(l.label, Qt::ElideRight, largeur));
            } else {
                const QFont& fm = police(l, true);
                const int montantLarge = mesures(l, true).horizontalAdvance(l.montant);
                // The amount is drawn whole and the label takes what is left. With 300 pixels and
                // an amount of 90, the label gets 210 less the gap, then an ellipsis. The floor of
                // 0 covers a widget narrower than its amount.
                const int reste = std::max(0, largeur - montantLarge - theme::space::s);
                p.drawText(QRect(gauche, y, reste, h), Qt::AlignLeft | Qt::AlignVCenter,
                           fl.elidedText(l.label, Qt::ElideRight, reste));
                p.setFont(fm);
                // Red is kept for a bold negative amount, which in these cards is a net loss;
                // charges are negative too but not bold.
                p.setPen(l.gras && l.negatif ? theme::brandRed() : t.onSurface);
                p.drawText(zone, Qt::AlignRight | Qt::AlignVCenter, l.montant);
            }
            y += h;
        }
    }
    // 0 titre, 1 sous-titre, 2 ligne, 3 ligne discrète; 4 montant, 5 montant gras.
    static int rang(const ProfitLigne& l, bool montant)
    {
        // The result indexes the fonts, their metrics, the kept heights and the table of sizes, so
        // these four must keep the same order and length. An amount's rank depends on boldness
        // alone.
        if (montant)
            return l.gras ? 5 : 4;
        switch (l.sorte) {
        case ProfitLigne::Sorte::titre:
            return 0;
        case ProfitLigne::Sorte::sousTitre:
            return 1;
        case ProfitLigne::Sorte::ligne:
            break;
        }
        return l.discret ? 3 : 2;
    }
    // Every card draws with the same six fonts: made and measured once.
    const QFont& police(const ProfitLigne& l, bool montant) const
    {
        const int r = rang(l, montant);
        // The font and its metrics are filled together, once. A filled slot is not replaced
        // afterwards, so the references returned stay valid while peindre holds several of them.
        if (!m_polices[r]) {
            QFont f = font();
            static constexpr int tailles[] = {theme::text::body,  theme::text::caption, theme::text::label,
                                              theme::text::hint,  theme::text::label,   theme::text::subtitle};
            f.setPixelSize(tailles[r]);
            // Bold for the date, the currency's heading and the bold amount; italic for the
            // discreet label alone.
            f.setBold(r == 0 || r == 1 || r == 5);
            f.setItalic(r == 3);
            m_polices[r].emplace(f);
            m_mesures[r].emplace(f);
        }
        return *m_polices[r];
    }
    const QFontMetrics& mesures(const ProfitLigne& l, bool montant) const
    {
        // Called for its effect: it fills the metrics slot read on the next line.
        police(l, montant);
        return *m_mesures[rang(l, montant)];
    }
    int hauteur(const ProfitLigne& l) const
    {
        const auto haut = [this, &l](bool montant) {
            int& cache = m_hauteurs[rang(l, montant)];
            // -1 marks a height not measured yet.
            if (cache < 0)
                cache = mesures(l, montant).height();
            return cache;
        };
        // A line with an amount takes the taller of its two fonts, since label and amount share
        // the same band. The date then gets more space around it than the other lines.
        const int texte = l.sorte == ProfitLigne::Sorte::ligne ? std::max(haut(false), haut(true)) : haut(false);
        return texte + (l.sorte == ProfitLigne::Sorte::titre ? theme::space::s : theme::space::xxs);
    }

    QList<Carte> m_cartes;
    mutable std::optional<QFont> m_polices[6];
    // Optional because QFontMetrics has no default constructor, and mutable because the const
    // painting and measuring methods fill the slots on first use.
    mutable std::optional<QFontMetrics> m_mesures[6];
    mutable int m_hauteurs[6] = {-1, -1, -1, -1, -1, -1};
    int m_hauteur = 0;
};

ProfitScreen::ProfitScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("profitScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Profit"), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("profitAppBar"));
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    // Cost prices, margins and every branch's figures: administrators only.
    m_admin = m_deps.user && m_deps.user->isAdmin();
    // A user who is missing or not an administrator gets a message, and the constructor stops
    // before the filter, the list and the first load. The later methods therefore test m_admin,
    // m_filter, m_results or m_scroll before going on.
    if (!m_admin) {
        auto* denied = profitLabel(QStringLiteral("Réservé à l'administrateur."), QStringLiteral("profitDenied"), this);
        denied->setAlignment(Qt::AlignCenter);
        root->addWidget(denied, 1);
        m_loading = false;
        return;
    }
    m_tenantId = m_deps.user->tenantId;

    m_export = new QToolButton(bar);
    m_export->setObjectName(QStringLiteral("profitExport"));
    m_export->setToolTip(QStringLiteral("Exporter en PDF"));
    m_export->setAccessibleName(QStringLiteral("Exporter en PDF"));
    m_export->setAutoRaise(true);
    m_export->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::follow(m_export, [button = m_export] {
        button->setIcon(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().onSurface, 22));
    });
    connect(m_export, &QToolButton::clicked, this, [this] { QCoro::connect(exporter(), this, [] {}); });
    bar->addActionWidget(m_export);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("profitList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    column->setSpacing(theme::space::m);

    auto* explanation = new ProfitTexteFixe(
        QStringLiteral("Ce qui reste une fois la marchandise et les charges payées. La TVA n'y figure pas : elle est "
                       "collectée pour l'État. Les investissements sont montrés à part — ils sortent de l'argent sans "
                       "appauvrir l'entreprise."),
        content);
    explanation->setObjectName(QStringLiteral("profitExplanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    profitHint(explanation, theme::text::hint);
    column->addWidget(explanation);

    QList<PeriodBranchFilter::Segment> segments;
    for (const ProfitSegment& s : profitSegments())
        segments << PeriodBranchFilter::Segment{QLatin1String(s.key), dashboard::profit::libelle(s.periode),
                                                s.periode == Periode::plage};
    m_filter = new PeriodBranchFilter(QStringLiteral("profit"), std::move(segments),
                                      {choiceChipStyle, theme::space::xs, 16, theme::text::hint}, content);
    // A plain period reloads at once, even when it is the one already chosen. The range segment
    // opens the date dialog instead, and does nothing here while a range is already in force.
    connect(m_filter, &PeriodBranchFilter::segmentClicked, this, [this](int index) {
        const Periode p = profitSegments().at(index).periode;
        if (p != Periode::plage)
            choisirPeriode(p);
        else if (m_periode != Periode::plage)
            QCoro::connect(choisirPlage(), this, [] {});
    });
    connect(m_filter, &PeriodBranchFilter::branchChosen, this, [this](const QString& b) { choisirSuccursale(b); });
    column->addWidget(m_filter);

    // Holds what a redraw throws away: the ring, a message, the warning. The total cards and the
    // days' heading go into m_totals, which is not emptied, so they outlive a load.
    m_results = new QVBoxLayout;
    m_results->setSpacing(theme::space::m);
    column->addLayout(m_results);
    m_totals = new QVBoxLayout;
    m_totals->setSpacing(theme::space::m);
    column->addLayout(m_totals);
    m_days = new ProfitJours(content);
    m_days->hide();
    column->addWidget(m_days);
    column->addStretch(1);
    m_scroll->setWidget(readableColumn(content, m_scroll));
    // Wheel events over the list are delivered to the viewport, not to the scroll area, so the
    // pull is watched there.
    m_scroll->viewport()->installEventFilter(this);
    // Adds a page when the end is near and days remain. The added cards lengthen the scroll range,
    // which calls this again, so pages follow one another until the window is filled or the days
    // run out.
    const auto suite = [this] {
        if (m_days->count() < m_jours.size() && nearScrollEnd(m_scroll))
            ajouterJours(kRowsPerPage);
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, suite);
    // Short cards may not fill a tall window: the next page follows the layout.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, suite);
    root->addWidget(m_scroll, 1);

    // The filter and the list get a first state here, before there is data, so that the screen is
    // not blank while the first load is pending.
    redessinerFiltres();
    redessiner();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { QCoro::connect(charger(), this, [] {}); });
}

ProfitScreen::~ProfitScreen()
{
    // Takes the lists out of the members, so that destroying a long period's days does not hold up
    // the closing of the screen.
    releaseInBackground(std::exchange(m_jours, {}), std::exchange(m_totaux, {}));
}

// The range is kept as date-times and turned into local days here. It is passed along whatever the
// period, and m_periode says which one counts. The clock is read at each call, so the bounds of a
// period tied to today move on at midnight.
std::pair<QDateTime, QDateTime> ProfitScreen::bornes() const
{
    std::optional<std::pair<QDate, QDate>> plage;
    if (m_plage)
        plage.emplace(m_plage->start.toLocalTime().date(), m_plage->end.toLocalTime().date());
    return dashboard::profit::bornes(m_periode, plage, zerya::now());
}

QString ProfitScreen::libellePeriode() const
{
    const auto [from, to] = bornes();
    // A single day is named by its date alone rather than by two equal ends.
    if (m_periode == Periode::jour)
        return dashboard::profit::dateFr(from);
    return QStringLiteral("Du ") + dashboard::profit::dateFr(from) + QStringLiteral(" au ") +
           dashboard::profit::dateFr(to);
}

QCoro::Task<void> ProfitScreen::charger()
{
    if (!m_admin || m_tenantId.isEmpty())
        co_return;
    // The number is the load's claim to the screen. If load 3 is waiting when a click starts load
    // 4, m_chargements becomes 4 and the result of 3 is dropped when it arrives, even if it
    // arrives last.
    const quint64 numero = ++m_chargements;
    co_await chargerNumero(numero);
}

// Shows the ring, reads the period's figures, aggregates them if the reader has not, then stores
// and shows them. Because the screen may be destroyed during a wait, the values needed afterwards
// are copied into locals, and members are touched again only once perime has answered no.
QCoro::Task<void> ProfitScreen::chargerNumero(quint64 numero)
{
    const QPointer<ProfitScreen> self(this);
    // Loads overlap (a period, a branch, a pull each start one): only the
    // last one started may show, whatever the order they end in.
    const auto perime = [self, numero] { return !self || numero != self->m_chargements; };
    m_loading = true;
    m_error.reset();
    redessiner();
    // The choices are copied when the load starts, so a click during the wait cannot mix two
    // periods or two branches in one result.
    ProfitDemande demande;
    std::tie(demande.from, demande.to) = bornes();
    demande.succursale = m_succursale;
    // The branches are asked for until a load has brought some; after that the list is kept and
    // the request is spared.
    demande.lireSuccursales = m_succursales.isEmpty();
    const QString tenantId = m_tenantId;
    const QString succursale = m_succursale;
    Lecteur lire = m_deps.lire;
    if (!lire) {
        // The clients are captured by value, so the reader does not depend on the screen's members
        // while it runs.
        lire = [documents = m_deps.documents, functions = m_deps.functions.value_or(data::CallableClient())](
                   QString tenant, ProfitDemande d) {
            return profitLire(documents, functions, std::move(tenant), std::move(d));
        };
    }
    std::optional<std::pair<QList<Jour>, OrderedMap<QString, Jour>>> jours;
    std::optional<QString> echec;
    ProfitLu lu;
    try {
        QCoro::Task<ProfitLu> lecture = lire(tenantId, std::move(demande));
        lu = co_await std::move(lecture);
        // A first test before the aggregation spares the work for a result nobody will see. The
        // members are not read if the screen is gone, as perime tests the pointer first.
        if (perime())
            co_return;
        // A reader may return finished sums or raw operations, expenses and their kinds; only the
        // raw form is aggregated here.
        if (lu.sommes) {
            jours = std::move(lu.sommes);
        } else {
            // One pass over each source, away from the UI thread.
            QCoro::Task<std::pair<QList<Jour>, OrderedMap<QString, Jour>>> calcul =
                inBackground([ops = lu.operations, deps = lu.depenses, natures = lu.natures, succursale] {
                    QList<Jour> days = dashboard::profit::agreger(ops, deps, natures, succursale);
                    OrderedMap<QString, Jour> totals = dashboard::profit::totalParDevise(days);
                    return std::make_pair(std::move(days), std::move(totals));
                });
            jours = co_await std::move(calcul);
        }
    } catch (...) {
        // The failure is kept as text and shown further down, so an outdated load fails without a
        // word.
        echec = zerya::errorText(std::current_exception());
    }
    // Tested again because the aggregation waited too, and because a failed read comes straight
    // here from the catch block.
    if (perime())
        co_return;
    if (lu.succursales && m_succursales.isEmpty())
        m_succursales = *lu.succursales;
    if (jours) {
        // Either source being cut is enough to make the totals incomplete.
        m_truncated = lu.operationsTronquees || lu.depensesTronquees;
        m_totaux = std::move(jours->second);
        // The new days take the place of the old, which are released off the UI thread together
        // with what is left of the read.
        releaseInBackground(std::exchange(m_jours, std::move(jours->first)), std::move(lu));
    } else {
        m_error = echec;
    }
    m_loading = false;
    // The filters are redrawn as well, since the list of branches may have come with this load.
    redessinerFiltres();
    redessiner();
}

void ProfitScreen::choisirPeriode(Periode periode)
{
    // A range needs dates, so it is refused here and goes through choisirPlage.
    if (periode == Periode::plage)
        return;
    m_periode = periode;
    // Drawn before the load, so the chosen segment shows at once and not when the figures arrive.
    redessinerFiltres();
    QCoro::connect(charger(), this, [] {});
}

QCoro::Task<void> ProfitScreen::choisirPlage()
{
    // The dialog opens on the range chosen before, or on plageDuJour's when there is none yet.
    const std::optional<DateRange> initial = m_plage ? m_plage : std::optional<DateRange>(plageDuJour());
    std::optional<DateRange> picked;
    if (m_deps.pickRange) {
        picked = co_await guarded(this, m_deps.pickRange(this, initial));
    } else {
        const QDate today = zerya::now().toLocalTime().date();
        // The earliest day offered is 1 January five years back: from any day of 2025, it is 1
        // January 2020.
        const QDate first(today.year() - 5, 1, 1);
        picked = co_await guarded(this, DateRangeDialog::pick(this, QStringLiteral("Période à analyser"), first, today,
                                                              initial));
    }
    // On cancel m_periode has not changed, so redrawing the filter puts the mark back on the
    // period still in force.
    if (!picked) {
        redessinerFiltres();
        co_return;
    }
    // Set together before the load: bornes needs the dates as soon as the period is a range.
    m_plage = picked;
    m_periode = Periode::plage;
    redessinerFiltres();
    co_await charger();
}

void ProfitScreen::choisirSuccursale(const QString& succursale)
{
    // An empty name stands for all the branches, as the label in exporter shows.
    m_succursale = succursale;
    redessinerFiltres();
    QCoro::connect(charger(), this, [] {});
}

// Makes the PDF from the days already loaded; only the invoice settings are read anew. The bounds,
// the labels, the rows and the truncation mark are copied before the first wait, so they describe
// the same state whatever the user does meanwhile.
QCoro::Task<void> ProfitScreen::exporter()
{
    if (!m_admin || m_tenantId.isEmpty())
        co_return;
    const QPointer<ProfitScreen> self(this);
    // The loading state replaces the figures with the ring and hides the export button, so a
    // second click cannot start another export.
    m_loading = true;
    redessiner();
    const QString tenantId = m_tenantId;
    const auto [from, to] = bornes();
    const QString branchLabel = m_succursale.isEmpty() ? QStringLiteral("Toutes les succursales") : m_succursale;
    // Names both ends even for a single day, unlike libellePeriode.
    const QString periodLabel = QStringLiteral("Du ") + dashboard::profit::dateFr(from) + QStringLiteral(" au ") +
                                dashboard::profit::dateFr(to);
    const QList<dashboard::LigneProfit> rows = dashboard::profit::lignes(m_jours);
    const bool truncated = m_truncated;
    QString path;
    std::optional<QString> echec;
    // Covers the settings and the building of the document alike, so either failure ends in the
    // same message below.
    try {
        const data::CatalogRepository catalog(tenantId, m_deps.documents);
        QCoro::Task<models::InvoiceSettings> lecture = catalog.fetchInvoice();
        const models::InvoiceSettings settings = co_await std::move(lecture);
        QCoro::Task<QString> building = dashboard::profitReportPdf(rows, branchLabel, periodLabel, settings, truncated);
        path = co_await std::move(building);
    } catch (...) {
        echec = zerya::errorText(std::current_exception());
    }
    // Must come before the members are used again: the screen may have been closed while the
    // document was being built.
    endIfGone(self);
    m_loading = false;
    redessiner();
    if (echec) {
        SnackBar::failure(this, QStringLiteral("Génération impossible : ") + *echec);
        co_return;
    }
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    co_await services::ouvrirPdf(this, bytes, QFileInfo(path).fileName());
}

void ProfitScreen::redessinerFiltres()
{
    if (!m_filter)
        return;
    // Looks for the position of the period in force in profitSegments; a month, for instance,
    // gives 2.
    int checked = 0;
    while (checked < profitSegments().size() && profitSegments().at(checked).periode != m_periode)
        ++checked;
    m_filter->setState(checked, m_succursales, m_succursale, libellePeriode());
}

// Brings the list in line with the state: loading first, then an error or an empty period, then
// the figures. The throwaway widgets are made anew, while the total cards and the heading are
// hidden and shown again.
void ProfitScreen::redessiner()
{
    if (!m_results)
        return;
    m_export->setVisible(!m_loading && !m_jours.isEmpty());
    QWidget* content = m_scroll->widget();
    // Painting is held back while widgets come and go, so the half-built list is not seen. The
    // scope guard below turns it on again at whichever return ends the method.
    content->setUpdatesEnabled(false);
    profitRetirer(m_results, content);
    // The totals and the days stay, hidden until they show again.
    for (QWidget* card : std::as_const(m_totalCards))
        card->hide();
    if (m_daysHeading)
        m_daysHeading->hide();
    // The days start again from the first page, as the list behind them may have been replaced.
    m_days->vider();
    m_days->hide();
    const auto fin = qScopeGuard([content] { content->setUpdatesEnabled(true); });
    if (m_loading) {
        auto* ring = new ProgressRing(32, 3, content);
        ring->setObjectName(QStringLiteral("profitLoading"));
        m_results->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    // An error is tested together with the empty list but wins over it in the text, so a failed
    // read is not reported as a period without sales.
    if (m_error || m_jours.isEmpty()) {
        auto* message = profitLabel(m_error ? QStringLiteral("Lecture impossible : ") + *m_error
                                            : QStringLiteral("Aucune vente ni dépense sur cette période."),
                                    QStringLiteral("profitMessage"), content);
        message->setAlignment(Qt::AlignCenter);
        if (m_error)
            message->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        else
            theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        m_results->addWidget(message);
        return;
    }
    if (m_truncated) {
        auto* box = new QFrame(content);
        box->setObjectName(QStringLiteral("profitTruncated"));
        QColor fill = theme::orangeFill();
        // A light tint of the icon's orange, at 12 % opacity, so the text stays readable on it.
        fill.setAlphaF(0.12);
        box->setStyleSheet(QStringLiteral("QFrame#profitTruncated{background:%1;border-radius:%2px;}")
                               .arg(theme::css(fill))
                               .arg(theme::radius::m));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        h->addWidget(icons::glyphLabel(u"warning_amber", theme::orangeFill(), 20, box), 0, Qt::AlignTop);
        h->addWidget(profitLabel(QStringLiteral("Période trop large : tout n'a pas été lu, les totaux sont incomplets. "
                                                "Resserrez les dates."),
                                 QStringLiteral("profitTruncatedText"), box),
                     1);
        m_results->addWidget(box);
    }
    const OrderedMap<QString, Jour>& totaux = m_totaux;
    const QStringList devises = totaux.keys();
    // Cards are added when there are more currencies than before and are not removed when there
    // are fewer. After three currencies, a load with one refills the first card and leaves the
    // other two hidden.
    while (m_totalCards.size() < devises.size()) {
        auto* card = new ProfitCarteTotal(content);
        // Inserted by count, which keeps the card after the others but ahead of the days' heading,
        // the last item once it exists.
        m_totals->insertWidget(int(m_totalCards.size()), card);
        m_totalCards << card;
    }
    for (qsizetype i = 0; i < devises.size(); ++i) {
        static_cast<ProfitCarteTotal*>(m_totalCards.at(i))->montrer(devises.at(i), totaux.value(devises.at(i)));
        m_totalCards.at(i)->show();
    }
    // Made after the first cards and then kept, so it needs no placing on later loads.
    if (!m_daysHeading) {
        m_daysHeading = profitLabel(QStringLiteral("JOUR PAR JOUR"), QStringLiteral("profitDaysHeading"), content);
        profitTexte(m_daysHeading, theme::text::caption, true, false, profitHintColour);
        m_totals->addWidget(m_daysHeading);
    }
    m_daysHeading->show();
    ajouterJours(kRowsPerPage);
}

void ProfitScreen::ajouterJours(int combien)
{
    // Continues after the cards already there and stops at the last day: with 45 days, 40 shown
    // and 20 asked, it adds days 40 to 44.
    const int fin = std::min(int(m_jours.size()), m_days->count() + combien);
    for (int i = m_days->count(); i < fin; ++i)
        m_days->ajouter(m_jours.at(i));
    // One layout and one repaint for the whole batch; ajouter asks for neither.
    m_days->montrer();
    m_days->setVisible(m_days->count() > 0);
}

// Turns upward wheel travel at the top of the list into a reload. The event is only watched: it
// still goes on to the base class, so scrolling works as usual.
bool ProfitScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (m_scroll->verticalScrollBar()->value() == 0 && wheel->angleDelta().y() > 0) {
            // An ordinary wheel notch is 120 units, so two notches up at the top reach the 240
            // needed. A smoother device adds up smaller steps.
            m_pullTravel += wheel->angleDelta().y();
            if (m_pullTravel >= kProfitPullThreshold) {
                // Back to zero before the load, so another reload takes the full travel again.
                m_pullTravel = 0;
                QCoro::connect(charger(), this, [] {});
            }
        } else {
            // A wheel event away from the top, or not going up, starts the count afresh, so
            // separate small pulls do not add up across a scroll.
            m_pullTravel = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the screen from the application's context. Without a session there is no user, and the
// constructor then shows its refusal. The reader and the range picker are left unset, so
// profitLire and the standard date dialog are used.
QWidget* creerProfitScreen(const ScreenArgs& args, QWidget* parent)
{
    ProfitScreen::Deps deps;
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new ProfitScreen(std::move(deps), parent);
}

} // namespace zerya::ui
