/*
 * Builds a form for choosing contact cards and hands the chosen ones to the code awaiting it. Two
 * plain functions do the filtering and the composing, and the widget's methods of the same names
 * feed them its current fields. Ticks live in a set of worker ids kept apart from the list, which
 * is rebuilt when the search changes, so a worker ticked earlier stays chosen while filtered out
 * of sight. The button's label and state are worked out again from the resulting cards after an
 * edit. The static opener waits for the sheet to close, then returns what the button stored.
 */
#include "conversation/ui/envoyer_contact_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace cartes {

QList<models::Travailleur> vus(const QList<models::Travailleur>& staff, const QString& search)
{
    const QString q = search.trimmed().toLower();
    QList<models::Travailleur> out;
    for (const models::Travailleur& t : staff) {
        if (!t.actif || t.telephone.trimmed().isEmpty())
            continue;
        // An empty search skips this test. Names and job titles are lower-cased to match the
        // search, but the telephone is compared as stored, spaces included: "24381" does not find
        // "243 81".
        if (!q.isEmpty() && !t.nom.toLower().contains(q) && !t.telephone.contains(q)
            && !t.posteNom.toLower().contains(q))
            continue;
        out << t;
    }
    return out;
}

// Walks the whole staff, not the filtered list, so the current search has no effect on the cards.
// An id in the set that matches no worker is ignored.
QList<models::FicheContact> fiches(const QList<models::Travailleur>& staff, const QSet<QString>& selected,
                                   const QString& nom, const QString& numeros, const QString& entreprise)
{
    QList<models::FicheContact> out;
    for (const models::Travailleur& t : staff) {
        if (!selected.contains(t.id))
            continue;
        QStringList telephones;
        for (const QString& n : {t.telephone, t.telephone2})
            if (!n.trimmed().isEmpty())
                telephones << n; // as stored
        out << models::FicheContact{t.nom, telephones, t.posteNom};
    }
    const QString libre = nom.trimmed();
    // The name alone decides whether there is a free card: numbers typed without a name are left
    // out, and a name without numbers gives a card with an empty telephone list.
    if (!libre.isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[,;]"));
        QStringList telephones;
        // Blank pieces are dropped, so doubled or trailing separators do no harm: "0810, ;0820"
        // splits into "0810", " " and "0820" and gives two numbers.
        for (const QString& part : numeros.split(separators))
            if (!part.trimmed().isEmpty())
                telephones << part.trimmed();
        out << models::FicheContact{libre, telephones, entreprise.trimmed()};
    }
    return out;
}

} // namespace cartes

namespace {

QLineEdit* carteField(const QString& label, const QString& name, QWidget* parent, QVBoxLayout* layout)
{
    layout->addWidget(sheetCaption(label, parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    layout->addWidget(field);
    return field;
}

// Joins only the parts that are not blank, so a worker without a job title gets the telephone
// alone, with no separator in front.
QString carteSubtitle(const models::Travailleur& t)
{
    QStringList parts;
    for (const QString& p : {t.posteNom, t.telephone})
        if (!p.trimmed().isEmpty())
            parts << p;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

EnvoyerContactSheet::EnvoyerContactSheet(QList<models::Travailleur> staff, QWidget* parent)
    : QWidget(parent), m_staff(std::move(staff))
{
    setObjectName(QStringLiteral("envoyerContactSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, theme::space::l);
    root->addWidget(
        new SheetHeader(QStringLiteral("Envoyer une carte de visite"), {}, {}, SheetHeader::standardInsets(), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    layout->setSpacing(theme::space::s);

    m_staffSection = new QWidget(body);
    m_staffSection->setObjectName(QStringLiteral("carteEquipe"));
    auto* staffLayout = new QVBoxLayout(m_staffSection);
    staffLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(m_staffSection);
    m_search->setObjectName(QStringLiteral("carteRecherche"));
    m_search->setPlaceholderText(QStringLiteral("Chercher dans l'équipe"));
    QAction* glass = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    theme::ZeryaTheme::follow(
        glass, [glass] { glass->setIcon(icons::icon(u"search", theme::ZeryaTheme::current().hint, 18)); });
    staffLayout->addWidget(m_search);
    m_list = new QListWidget(m_staffSection);
    m_list->setObjectName(QStringLiteral("carteListe"));
    m_list->setMaximumHeight(210);
    staffLayout->addWidget(m_list);
    m_nobody = new QLabel(QStringLiteral("Personne ne correspond."), m_staffSection);
    m_nobody->setObjectName(QStringLiteral("cartePersonne"));
    staffLayout->addWidget(m_nobody);
    auto* divider = new QFrame(m_staffSection);
    divider->setFrameShape(QFrame::HLine);
    staffLayout->addWidget(divider);
    layout->addWidget(m_staffSection);

    auto* caption = new QLabel(QStringLiteral("OU UNE FICHE LIBRE"), body);
    theme::ZeryaTheme::styleWith(caption, [](const theme::ThemeData& t) {
        return QStringLiteral("font-size:%1px;font-weight:bold;color:%2;")
            .arg(theme::text::caption)
            .arg(theme::css(t.hint));
    });
    layout->addWidget(caption);
    m_nom = carteField(QStringLiteral("Nom"), QStringLiteral("carteNom"), body, layout);
    m_numeros = carteField(QStringLiteral("Numéro(s), séparés par une virgule"), QStringLiteral("carteNumeros"), body,
                           layout);
    m_numeros->setPlaceholderText(QStringLiteral("243810000001, 243820000002"));
    m_numeros->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_entreprise = carteField(QStringLiteral("Fonction ou entreprise (facultatif)"), QStringLiteral("carteEntreprise"),
                              body, layout);

    m_envoyer = new QPushButton(body);
    m_envoyer->setObjectName(QStringLiteral("carteEnvoyer"));
    m_envoyer->setIcon(icons::icon(u"person_add", theme::onBrandRed(), 20));
    layout->addSpacing(theme::space::s);
    layout->addWidget(m_envoyer);
    layout->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // The list must be rebuilt first, because refresh() reads its row count to decide what to
    // show.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        refreshList();
        refresh();
    });
    // Copies the tick into m_selected at once, since the items are destroyed at the next search.
    // The id stored under Qt::UserRole links a row to its worker.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            m_selected.insert(id);
        else
            m_selected.remove(id);
        refresh();
    });
    for (QLineEdit* field : {m_nom, m_numeros, m_entreprise})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The cards are composed again at the click, from the fields as they stand then. Nothing
    // happens when there is none or when onSend was not set.
    connect(m_envoyer, &QPushButton::clicked, this, [this] {
        const QList<models::FicheContact> cards = fiches();
        if (!cards.isEmpty() && onSend)
            onSend(cards);
    });
    // First fill, once the widgets exist and the connections are made; it also gives the button
    // its first text and state.
    refreshList();
    refresh();
}

EnvoyerContactSheet::~EnvoyerContactSheet() = default;

QList<models::Travailleur> EnvoyerContactSheet::vus() const
{
    return cartes::vus(m_staff, m_search->text());
}

QList<models::FicheContact> EnvoyerContactSheet::fiches() const
{
    return cartes::fiches(m_staff, m_selected, m_nom->text(), m_numeros->text(), m_entreprise->text());
}

void EnvoyerContactSheet::refreshList()
{
    // An item built with the list as parent is in it at once, so the setters below would emit
    // itemChanged. The handler would then see a row not yet ticked, remove its id from m_selected,
    // and the tick would be lost before it is read back.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const models::Travailleur& t : vus()) {
        auto* item = new QListWidgetItem(t.nom + QLatin1Char('\n') + carteSubtitle(t), m_list);
        item->setData(Qt::UserRole, t.id);
        // The flags leave out Qt::ItemIsSelectable: a row can be ticked but not highlighted, so
        // there is one notion of "chosen".
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_selected.contains(t.id) ? Qt::Checked : Qt::Unchecked);
    }
}

void EnvoyerContactSheet::refresh()
{
    const bool anyone = m_list->count() > 0;
    // The section disappears only when there is nobody to offer and no search. If it also went
    // when a search finds nobody, the search field would go with it and the user could not clear
    // the text.
    m_staffSection->setVisible(anyone || !m_search->text().isEmpty());
    m_list->setVisible(anyone);
    m_nobody->setVisible(!anyone);
    // Counts real cards, the free one included: two ticked workers and a typed name give "Envoyer
    // 3 fiches". Zero keeps the singular label, with the button disabled.
    const qsizetype count = fiches().size();
    m_envoyer->setText(count <= 1 ? QStringLiteral("Envoyer la fiche")
                                  : QStringLiteral("Envoyer %1 fiches").arg(count));
    m_envoyer->setEnabled(count > 0);
}

QCoro::Task<std::optional<QList<models::FicheContact>>> EnvoyerContactSheet::show(QWidget* parent,
                                                                                 QList<models::Travailleur> staff)
{
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // Shared by this coroutine and the onSend callback, so the cards outlive the form that made
    // them. It stays empty unless the button is used, which is how a dismissed sheet gives none.
    auto result = std::make_shared<std::optional<QList<models::FicheContact>>>();
    SheetBuilder builder = [result, staff](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new EnvoyerContactSheet(staff);
        ZeryaSheet* owner = &sheet;
        // The cards must be stored before pop(), since closing the sheet is what lets the awaiting
        // coroutine go on and read them.
        content->onSend = [result, owner](QList<models::FicheContact> cards) {
            *result = std::move(cards);
            owner->pop(true);
        };
        return content;
    };
    co_await showZeryaSheet(parent, builder, options);
    co_return *result;
}

} // namespace zerya::ui
