/*
 * Builds the editing form for one branch and returns the edited copy through a bottom sheet. The
 * constructor copies the branch into working members, lays out the fields, then has the person
 * rows and chips drawn from those members. Clicks change the working lists first and redraw
 * afterwards, so the lists hold the truth and the widgets are disposable. The sectors arrive later
 * from a coroutine and only fill their own combo box. Saving gathers everything into a new City
 * and emits it; open() catches that signal, closes the sheet and hands the value to its caller.
 * Nothing here writes the branch to the store.
 */
#include "settings/ui/city_form.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "contacts/business_sector_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::City;
using models::CityAgent;

namespace {

// Chip index i lands in row i / 4 and column i % 4, for the ad ids and the keywords alike.
constexpr int kChipsPerRow = 4;

QLabel* smallHint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold; color: %2;")
                         .arg(theme::text::label)
                         .arg(theme::css(theme::brandRed())));
    return l;
}

QToolButton* removeButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("remove"));
    theme::ZeryaTheme::follow(b, [b] { b->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 16)); });
    b->setToolTip(QStringLiteral("Retirer"));
    b->setAutoRaise(true);
    return b;
}

// On-duty agents and relation agents keep their hours only as a full range.
QList<CityAgent> withFullRanges(const QList<CityAgent>& list)
{
    // The test is whether both hours are present, not their value, so 0 h counts as set. 22 to 6
    // is kept as it is; 8 with no end loses both hours and becomes an empty range, which the
    // form's help text describes as round the clock.
    QList<CityAgent> out;
    for (const CityAgent& a : list)
        out << (a.start && a.end ? a : CityAgent{a.uid, a.name, std::nullopt, std::nullopt});
    return out;
}

} // namespace

// The label is the key of a zone, since several zones share an offset: keep labels unique. Entries
// without an offset are the continent headings. Order matters too, because labelFor() returns the
// first zone that has a given offset. The list is built on the first call and shared by reference
// afterwards.
const QList<CityForm::TimeZone>& CityForm::timeZones()
{
    static const QList<TimeZone> zones = {
        {QStringLiteral("Kinshasa (UTC+1)"), 1},
        {QStringLiteral("Katanga — Kolwezi/Lubumbashi (UTC+2)"), 2},
        {QStringLiteral("Reste de la RDC (UTC+2)"), 2},
        {QStringLiteral("— Afrique —"), std::nullopt},
        {QStringLiteral("Abidjan (UTC+0)"), 0},
        {QStringLiteral("Lagos / Douala (UTC+1)"), 1},
        {QStringLiteral("Johannesburg / Le Caire (UTC+2)"), 2},
        {QStringLiteral("Nairobi (UTC+3)"), 3},
        {QStringLiteral("— Europe —"), std::nullopt},
        {QStringLiteral("Londres (UTC+0)"), 0},
        {QStringLiteral("Paris / Bruxelles (UTC+1)"), 1},
        {QStringLiteral("Athènes (UTC+2)"), 2},
        {QStringLiteral("Moscou (UTC+3)"), 3},
        {QStringLiteral("— Asie —"), std::nullopt},
        {QStringLiteral("Dubaï (UTC+4)"), 4},
        {QStringLiteral("Karachi (UTC+5)"), 5},
        {QStringLiteral("Inde (~+5h30, arrondi UTC+5)"), 5},
        {QStringLiteral("Bangkok (UTC+7)"), 7},
        {QStringLiteral("Pékin / Hong Kong (UTC+8)"), 8},
        {QStringLiteral("Tokyo (UTC+9)"), 9},
        {QStringLiteral("— Amérique —"), std::nullopt},
        {QStringLiteral("New York (UTC-5)"), -5},
        {QStringLiteral("Chicago (UTC-6)"), -6},
        {QStringLiteral("Denver (UTC-7)"), -7},
        {QStringLiteral("Los Angeles (UTC-8)"), -8},
        {QStringLiteral("Sao Paulo (UTC-3)"), -3},
    };
    return zones;
}

// Turns a stored offset back into a combo label. The first match wins, so 2 gives the Katanga
// entry even if another UTC+2 zone had been picked; the offset is the same. Headings hold no
// offset and never match. An offset outside the table gets a made-up label: 6 gives "UTC+6 (valeur
// enregistrée)" and -4 gives "UTC-4 (valeur enregistrée)", the minus sign coming from the number
// itself.
QString CityForm::labelFor(int offset)
{
    for (const TimeZone& z : timeZones())
        if (z.offset == offset)
            return z.label;
    return QStringLiteral("UTC") + (offset < 0 ? QString() : QStringLiteral("+")) + QString::number(offset)
           + QStringLiteral(" (valeur enregistrée)");
}

// Returns true only when the list grew, which callers use to decide whether to clear the input
// field. Blank text and duplicates leave both list and field alone. Lowercasing comes before the
// duplicate check: with lowercase on, " Kolwezi " is stored as "kolwezi", and typing "KOLWEZI"
// later is refused.
bool CityForm::addTo(QStringList& list, const QString& typed, bool lowercase)
{
    QString value = typed.trimmed();
    if (lowercase)
        value = value.toLower();
    if (value.isEmpty() || list.contains(value))
        return false;
    list << value;
    return true;
}

CityForm::CityForm(std::optional<City> city, QList<Member> members, std::shared_ptr<cloud::DocumentStore> documents,
                   QWidget* parent)
    : QWidget(parent), m_city(std::move(city)), m_members(std::move(members))
{
    setObjectName(QStringLiteral("cityForm"));
    // The lists, offset and sector are edited on these copies while m_city stays as it was
    // received. It is still needed later for the id and for the name of a sector that the fetched
    // list may not contain. A new branch keeps the members' initial values.
    if (m_city) {
        m_agents = m_city->agents;
        m_relations = m_city->relations;
        m_cashiers = m_city->cashiers;
        m_adIds = m_city->adIds;
        m_keywords = m_city->keywords;
        m_utc = m_city->utcOffsetHours;
        m_sectorId = m_city->sectorId;
    }
    // Must be set before fillTimeZones(), which selects the row by this label.
    m_tzLabel = labelFor(m_utc);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    lay->setSpacing(theme::space::s);

    auto* title = new QLabel(m_city ? QStringLiteral("Modifier la succursale") : QStringLiteral("Nouvelle succursale"), body);
    title->setObjectName(QStringLiteral("cityFormTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    lay->addWidget(title);

    lay->addWidget(new QLabel(QStringLiteral("Nom de la succursale"), body));
    m_name = new QLineEdit(m_city ? m_city->name : QString(), body);
    m_name->setObjectName(QStringLiteral("cityName"));
    m_name->setPlaceholderText(QStringLiteral("ex. Kolwezi"));
    lay->addWidget(m_name);
    if (!m_city)
        m_name->setFocus();

    lay->addWidget(new QLabel(QStringLiteral("Fuseau horaire"), body));
    m_timeZone = new QComboBox(body);
    m_timeZone->setObjectName(QStringLiteral("cityTimeZone"));
    lay->addWidget(m_timeZone);
    fillTimeZones();
    // activated fires on a user's choice only, not on setCurrentIndex(), so filling the combo
    // cannot change the offset. The label is remembered beside the offset because the offset alone
    // cannot tell Lagos from Paris, both UTC+1.
    connect(m_timeZone, &QComboBox::activated, this, [this](int index) {
        m_tzLabel = m_timeZone->itemData(index).toString();
        for (const TimeZone& z : timeZones())
            if (z.label == m_tzLabel && z.offset)
                m_utc = *z.offset;
    });
    lay->addWidget(smallHint(QStringLiteral("Les plages de garde des agents s'interprètent dans ce fuseau."), body));

    lay->addWidget(new QLabel(QStringLiteral("Succursale Dosra (id_suc) — facultatif"), body));
    m_idSuc = new QLineEdit(m_city ? m_city->idSuc : QString(), body);
    m_idSuc->setObjectName(QStringLiteral("cityIdSuc"));
    lay->addWidget(m_idSuc);
    lay->addWidget(smallHint(QStringLiteral("Si la succursale a un dépôt Dosra, ses entrées / sorties / inventaires "
                                            "de stock y sont recopiés automatiquement."),
                             body));

    m_sectorBox = new QWidget(body);
    {
        auto* v = new QVBoxLayout(m_sectorBox);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel(QStringLiteral("Secteur d'activité — facultatif"), m_sectorBox));
        m_sector = new QComboBox(m_sectorBox);
        m_sector->setObjectName(QStringLiteral("citySector"));
        v->addWidget(m_sector);
        v->addWidget(smallHint(QStringLiteral("Le secteur ouvrira plus tard des modules réservés à certains métiers. "
                                              "La liste est commune à toute la plateforme : elle est tenue par "
                                              "l'éditeur, pas par votre entreprise."),
                               m_sectorBox));
        // Here too activated matters: clearing and refilling the combo when the sectors arrive
        // does not overwrite the saved m_sectorId.
        connect(m_sector, &QComboBox::activated, this,
                [this](int index) { m_sectorId = m_sector->itemData(index).toString(); });
    }
    // Stays hidden until fillSectors() has at least one sector to offer. If the fetch fails or
    // returns nothing, the user never sees an empty combo and the saved sector id is left as it
    // was.
    m_sectorBox->hide();
    lay->addWidget(m_sectorBox);

    // Adds a heading and its help text, then returns an empty layout at that place in the form.
    // rebuildLists() fills and clears these layouts, so all three must exist before its first
    // call. Capturing by reference is fine as the lambda is used only inside the constructor.
    auto section = [&](const QString& name, const QString& help) {
        lay->addSpacing(theme::space::s);
        lay->addWidget(sectionTitle(name, body));
        lay->addWidget(smallHint(help, body));
        auto* box = new QVBoxLayout;
        box->setSpacing(theme::space::xs);
        lay->addLayout(box);
        return box;
    };
    m_agentsBox = section(QStringLiteral("Agents de garde"),
                          QStringLiteral("Les conversations de la succursale sont assignées à tour de rôle aux agents "
                                         "de garde à l'heure du message. Plage vide = 24 h/24 ; « De » supérieur à "
                                         "« À » = la garde passe minuit."));
    m_relationsBox = section(
        QStringLiteral("Chargés de relation client"),
        QStringLiteral("Ils ne prennent pas le tour de rôle : ils SUIVENT la succursale. Leur écran « Activités » et "
                       "leur rapport PDF gagnent le suivi publicitaire de la succursale (messages reçus, appels, "
                       "réponses, non lus, temps de réponse) et la conversion du produit phare. Plusieurs comptes "
                       "possibles pour une même succursale.\nLa plage horaire ne les met pas de garde : elle borne "
                       "leur TEMPS DE RÉPONSE. Un message arrivé hors de cette plage ne leur est pas compté. "
                       "Vide = 24 h/24."));
    m_cashiersBox = section(
        QStringLiteral("Caissiers de la succursale"),
        QStringLiteral("La caisse est un LIEU, pas une personne : plusieurs comptes peuvent tenir la même. Ils "
                       "enregistrent les dépenses, les entrées hors vente et les opérations de change, voient le solde "
                       "du jour et éditent le rapport de caisse. Une vente n'entre dans leur caisse qu'une fois envoyée "
                       "vers Dosra."));

    // Creates the chip area and input row for one list. field and chips are references to members,
    // so the call itself assigns them; rebuildChips() and submit() rely on that having happened
    // for both lists.
    auto chipsEditor = [&](const QString& key, const QString& hint, QLineEdit*& field, QWidget*& chips,
                           QStringList& list, bool lowercase) {
        chips = new QWidget(body);
        chips->setObjectName(key + QStringLiteral("Chips"));
        // rebuildChips() casts the layout of this widget to QGridLayout, so the type has to stay
        // the same in both places.
        new QGridLayout(chips);
        chips->layout()->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(chips);
        auto* row = new QHBoxLayout;
        field = new QLineEdit(body);
        field->setObjectName(key + QStringLiteral("Field"));
        field->setPlaceholderText(hint);
        auto* plus = new QToolButton(body);
        plus->setObjectName(key + QStringLiteral("Add"));
        plus->setIcon(icons::icon(u"add", theme::brandRed(), 20));
        plus->setToolTip(QStringLiteral("Ajouter"));
        row->addWidget(field, 1);
        row->addWidget(plus);
        lay->addLayout(row);
        // The handler outlives this lambda and its parameters, so it copies plain pointers instead
        // of capturing the references. target points at a member list, which lives as long as the
        // form that receives the signal.
        QLineEdit* f = field;
        QStringList* target = &list;
        // Shared by the Return key and the plus button. A refused value stays in the field so that
        // the user can correct it.
        auto add = [this, f, target, lowercase] {
            if (addTo(*target, f->text(), lowercase)) {
                f->clear();
                rebuildChips();
            }
        };
        connect(field, &QLineEdit::returnPressed, this, add);
        connect(plus, &QToolButton::clicked, this, add);
    };

    lay->addSpacing(theme::space::s);
    {
        auto* head = new QHBoxLayout;
        head->addWidget(sectionTitle(QStringLiteral("Publicités (source_id)"), body));
        auto* info = new QToolButton(body);
        info->setObjectName(QStringLiteral("adIdHelp"));
        theme::ZeryaTheme::follow(info, [info] {
            info->setIcon(icons::icon(u"info_outline", theme::ZeryaTheme::current().hint, 16));
        });
        info->setToolTip(QStringLiteral("Où trouver l'id de la publicité ?"));
        info->setAutoRaise(true);
        connect(info, &QToolButton::clicked, this, &CityForm::showAdIdHelp);
        head->addWidget(info);
        head->addStretch(1);
        lay->addLayout(head);
    }
    lay->addWidget(
        smallHint(QStringLiteral("Collez l'id de la pub depuis le bandeau publicité d'une conversation (bouton copier)."),
                  body));
    chipsEditor(QStringLiteral("adIds"), QStringLiteral("ex. 120212345678901234"), m_adIdField, m_adIdChips, m_adIds,
                false);
    m_adIdField->setInputMethodHints(Qt::ImhDigitsOnly);

    lay->addSpacing(theme::space::s);
    lay->addWidget(sectionTitle(QStringLiteral("Mots-clés de repli"), body));
    lay->addWidget(
        smallHint(QStringLiteral("Cherchés dans le premier message — repli si la pub ne transmet pas son id."), body));
    chipsEditor(QStringLiteral("keywords"), QStringLiteral("ex. kolwezi"), m_keywordField, m_keywordChips, m_keywords,
                true);

    lay->addSpacing(theme::space::m);
    auto* save = new QPushButton(QStringLiteral("Enregistrer"), body);
    save->setObjectName(QStringLiteral("cityFormSave"));
    theme::ZeryaTheme::makeRaised(save);
    connect(save, &QPushButton::clicked, this, &CityForm::submit);
    lay->addWidget(save);
    lay->addStretch(1);

    // These calls come last because they use the layouts and chip widgets created above.
    // loadSectors() starts running at once, up to its first suspension, and then goes on by
    // itself: the constructor does not wait for it, and the form is usable before the sectors are
    // there.
    rebuildLists();
    rebuildChips();
    loadSectors(std::move(documents));
}

// Each row carries its label as data, not its offset: looking up an offset would select the first
// zone that shares it. The model is a child of the combo and is freed with it.
void CityForm::fillTimeZones()
{
    auto* model = new QStandardItemModel(m_timeZone);
    bool known = false;
    for (const TimeZone& z : timeZones())
        known = known || z.label == m_tzLabel;
    // A stored offset the table does not know, such as 6, gets an extra row at the top. Without it
    // findData() would return -1 and the combo would show no selection.
    if (!known) {
        auto* item = new QStandardItem(m_tzLabel);
        item->setData(m_tzLabel, Qt::UserRole);
        model->appendRow(item);
    }
    for (const TimeZone& z : timeZones()) {
        auto* item = new QStandardItem(z.label);
        item->setData(z.label, Qt::UserRole);
        // Headings are shown in the list but can't be picked, so the user's choice always lands on
        // a row that stands for a real offset.
        if (!z.offset) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            QFont f = item->font();
            f.setBold(true);
            f.setPixelSize(theme::text::hint);
            item->setFont(f);
            item->setForeground(theme::ZeryaTheme::current().hint);
        }
        model->appendRow(item);
    }
    m_timeZone->setModel(model);
    m_timeZone->setCurrentIndex(m_timeZone->findData(m_tzLabel));
}

// documents is taken by value so that the coroutine owns it across the suspension, and the
// repository is a local of the coroutine for the same reason. A failure is only logged: sectors
// are optional, and the rest of the form can still be saved with the sector it came with.
QCoro::Task<void> CityForm::loadSectors(std::shared_ptr<cloud::DocumentStore> documents)
{
    const data::BusinessSectorRepository repository(std::move(documents));
    Attempt<QList<models::BusinessSector>> sectors = co_await attempt(this, repository.fetch());
    if (!sectors) {
        zlog("", QStringLiteral("Secteurs d'activité : ") + errorText(sectors.error()));
        co_return;
    }
    m_sectors = std::move(*sectors);
    fillSectors();
}

// Needs m_sectors and the sector id already set. The box's visibility is decided before the early
// return, so an empty list hides it again.
void CityForm::fillSectors()
{
    m_sector->clear();
    m_sectorBox->setVisible(!m_sectors.isEmpty());
    if (m_sectors.isEmpty())
        return;
    bool loaded = false;
    for (const models::BusinessSector& s : m_sectors)
        loaded = loaded || s.id == m_sectorId;
    // "Aucun" carries an empty string, so choosing it clears m_sectorId and the branch is saved
    // without a sector.
    m_sector->addItem(QStringLiteral("Aucun"), QString());
    // A saved sector missing from the fetched list gets its own row with its old id and the name
    // stored in the branch, since the list can no longer supply one.
    if (!m_sectorId.isEmpty() && !loaded)
        m_sector->addItem((m_city ? m_city->sectorName : QString()) + QStringLiteral(" (retiré)"), m_sectorId);
    for (const models::BusinessSector& s : m_sectors)
        m_sector->addItem(s.name, s.id);
    m_sector->setCurrentIndex(loaded ? m_sector->findData(m_sectorId) : 0);
}

// The fetched name wins, so saving a branch also refreshes the name of a sector renamed since. The
// name stored in the branch serves when the fetch failed, is still running, or no longer lists
// that id. An id found in neither gives an empty string.
QString CityForm::sectorName(const QString& sectorId) const
{
    for (const models::BusinessSector& s : m_sectors)
        if (s.id == sectorId)
            return s.name;
    if (m_city && m_city->sectorId == sectorId)
        return m_city->sectorName;
    return QString();
}

// Returns a reference to the member itself, so appending or removing through it edits the form's
// state. Cashiers leave the switch by break and reach the final return, which gives every path a
// value.
QList<CityAgent>& CityForm::listOf(ListKind kind)
{
    switch (kind) {
    case ListKind::Agents:
        return m_agents;
    case ListKind::Relations:
        return m_relations;
    case ListKind::Cashiers:
        break;
    }
    return m_cashiers;
}

// Row 0 is the dash with data -1, so hour h sits at index h + 1: 8 selects index 9, and midnight,
// hour 0, selects index 1 and stays distinct from no hour. The box has no parent until the caller
// adds it to a layout.
QComboBox* CityForm::hourDropdown(const QString& objectName, std::optional<int> hour)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    box->addItem(QStringLiteral("—"), -1);
    for (int h = 0; h < 24; ++h)
        box->addItem(QString::number(h) + QStringLiteral(" h"), h);
    box->setCurrentIndex(hour ? *hour + 1 : 0);
    return box;
}

// Replaces the hours of one person in place, keeping uid, name and position in the list. An
// unknown uid changes nothing. A half range is accepted here, because the user sets the two hours
// one after the other; submit() settles it through withFullRanges().
void CityForm::setSlot(ListKind kind, const QString& uid, std::optional<int> start, std::optional<int> end)
{
    QList<CityAgent>& list = listOf(kind);
    for (CityAgent& a : list)
        if (a.uid == uid) {
            a = CityAgent{a.uid, a.name, start, end};
            return;
        }
}

QWidget* CityForm::personRow(ListKind kind, const CityAgent& entry, bool withHours)
{
    // Indexed by the numeric value of ListKind, so the order must follow the enum: agents,
    // relations, cashiers. The same goes for the names in addControl().
    static const char* const prefixes[] = {"agentRow_", "relationRow_", "cashierRow_"};
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(prefixes[int(kind)]) + entry.uid);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    auto* top = new QHBoxLayout;
    if (kind != ListKind::Agents) {
        auto* icon = new QLabel(row);
        icons::setGlyph(icon, kind == ListKind::Relations ? u"support_agent" : u"point_of_sale", theme::brandRed(), 18);
        top->addWidget(icon);
    }
    auto* name = new QLabel(entry.name, row);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    top->addWidget(name, 1);
    auto* remove = removeButton(row);
    top->addWidget(remove);
    v->addLayout(top);
    // Copied because entry refers to an element of the list, and the remove handler deletes that
    // very element.
    const QString uid = entry.uid;
    connect(remove, &QToolButton::clicked, this, [this, kind, uid] {
        listOf(kind).removeIf([&](const CityAgent& a) { return a.uid == uid; });
        // A full redraw, not just the removal of this row: the person must also come back into the
        // section's add menu.
        rebuildLists();
    });
    if (withHours) {
        auto* hours = new QHBoxLayout;
        auto* start = hourDropdown(QStringLiteral("start"), entry.start);
        auto* end = hourDropdown(QStringLiteral("end"), entry.end);
        hours->addWidget(new QLabel(QStringLiteral("De (h)"), row));
        hours->addWidget(start);
        hours->addWidget(new QLabel(QStringLiteral("À (h)"), row));
        hours->addWidget(end);
        hours->addStretch(1);
        v->addLayout(hours);
        // Turns the dash's -1 back into "no hour"; 0 is a real hour and passes through.
        auto hourOf = [](QComboBox* box) -> std::optional<int> {
            const int h = box->currentData().toInt();
            return h < 0 ? std::nullopt : std::optional<int>(h);
        };
        // Either box writes both hours, so the list entry always matches what the two boxes show.
        // No redraw is needed, but the write must be immediate: adding or removing anyone
        // recreates all rows from the lists, and hours held only in the widgets would be lost.
        connect(start, &QComboBox::activated, this, [this, kind, uid, start, end, hourOf] {
            setSlot(kind, uid, hourOf(start), hourOf(end));
        });
        connect(end, &QComboBox::activated, this, [this, kind, uid, start, end, hourOf] {
            setSlot(kind, uid, hourOf(start), hourOf(end));
        });
    }
    return row;
}

// Has three outcomes: a hint label when the team is empty, null when everyone is already in this
// list, otherwise a button with a menu of those left. In a Member, first is the name and second
// the uid. Only the list of this kind is checked, so one person may be agent and cashier of the
// same branch.
QWidget* CityForm::addControl(ListKind kind)
{
    static const char* const names[] = {"addAgent", "addRelation", "addCashier"};
    if (m_members.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucun utilisateur dans l'équipe."));
        none->setObjectName(QLatin1String(names[int(kind)]) + QStringLiteral("None"));
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::hint);
        return none;
    }
    const QList<CityAgent>& list = listOf(kind);
    QList<Member> candidates;
    for (const Member& m : m_members) {
        bool listed = false;
        for (const CityAgent& a : list)
            listed = listed || a.uid == m.second;
        // Leaving out people already listed is what keeps a uid from being added twice, as the
        // handler below appends without checking. setSlot() edits only the first entry with a
        // given uid, so it depends on this.
        if (!listed)
            candidates << m;
    }
    if (candidates.isEmpty())
        return nullptr;
    QString label = QStringLiteral("Ajouter un agent");
    QStringView icon = u"person_add";
    if (kind == ListKind::Relations) {
        label = QStringLiteral("Désigner un chargé de relation");
        icon = u"support_agent";
    } else if (kind == ListKind::Cashiers) {
        label = QStringLiteral("Désigner un caissier");
        icon = u"point_of_sale";
    }
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(names[int(kind)]));
    button->setText(label);
    button->setToolTip(label);
    button->setIcon(icons::icon(icon, theme::brandRed(), 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    for (const Member& m : candidates) {
        QAction* action = menu->addAction(m.first);
        action->setData(m.second);
        // m is captured as a copy, since candidates is gone once this method returns while the
        // menu stays. The new entry starts without hours.
        connect(action, &QAction::triggered, this, [this, kind, m] {
            listOf(kind).append(CityAgent{m.second, m.first, std::nullopt, std::nullopt});
            rebuildLists();
        });
    }
    button->setMenu(menu);
    return button;
}

// Recreates the three sections from the lists. Call it after every addition or removal, so that
// the rows and the add menus agree. Cashiers get no hour boxes, and submit() drops any hours they
// carry.
void CityForm::rebuildLists()
{
    const struct {
        ListKind kind;
        QVBoxLayout* box;
        bool hours;
    } sections[] = {{ListKind::Agents, m_agentsBox, true},
                    {ListKind::Relations, m_relationsBox, true},
                    {ListKind::Cashiers, m_cashiersBox, false}};
    for (const auto& s : sections) {
        clearLayout(s.box);
        for (const CityAgent& a : listOf(s.kind))
            s.box->addWidget(personRow(s.kind, a, s.hours));
        // Null means there is nobody left to add, and the section then ends with its last person.
        if (QWidget* add = addControl(s.kind))
            s.box->addWidget(add, 0, Qt::AlignLeft);
    }
}

// Redraws both chip editors from their lists, hiding an editor's chip area when its list is empty
// so that it leaves no gap. With six values, the last one has index 5 and goes to row 1, column 1.
void CityForm::rebuildChips()
{
    const struct {
        QWidget* host;
        QStringList* list;
    } editors[] = {{m_adIdChips, &m_adIds}, {m_keywordChips, &m_keywords}};
    for (const auto& e : editors) {
        auto* grid = static_cast<QGridLayout*>(e.host->layout());
        clearLayout(grid);
        e.host->setVisible(!e.list->isEmpty());
        for (int i = 0; i < e.list->size(); ++i) {
            const QString value = e.list->at(i);
            auto* chip = new QToolButton(e.host);
            chip->setObjectName(QStringLiteral("chip"));
            chip->setText(value);
            theme::ZeryaTheme::follow(chip, [chip] {
                chip->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 14));
            });
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // Reversing the direction of the chip puts the cross to the right of the text.
            chip->setLayoutDirection(Qt::RightToLeft);
            // The handler keeps the list pointer and its own copy of the value: e is a local of
            // this method, and an index would no longer fit once another chip had been removed.
            QStringList* list = e.list;
            connect(chip, &QToolButton::clicked, this, [this, list, value] {
                list->removeAll(value);
                rebuildChips();
            });
            grid->addWidget(chip, i / kChipsPerRow, i % kChipsPerRow, Qt::AlignLeft);
        }
    }
}

void CityForm::showAdIdHelp()
{
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Où trouver l'id de la publicité ?"));
    box.setText(QStringLiteral("Où trouver l'id de la publicité ?"));
    box.setInformativeText(
        QStringLiteral("1. Le plus simple : quand un contact écrit via la pub, un bandeau « Publicité » apparaît en "
                       "haut de sa conversation Zerya — touchez « Copier l'id » et collez-le ici.\n\n"
                       "2. Sinon, dans Meta Ads Manager (Gestionnaire de publicités) : sélectionnez la campagne → "
                       "colonne « Identifiant de la publicité » (ajoutez la colonne via « Colonnes → Personnaliser » "
                       "si elle est absente).\n\n"
                       "3. L'id est un long nombre (ex. 120212345678901234)."));
    box.addButton(QStringLiteral("Compris"), QMessageBox::AcceptRole);
    runOverWindow(box);
}

void CityForm::submit()
{
    // Text still sitting in the input fields is added first, so an id or keyword typed without
    // pressing the plus button is saved too. This happens before the name check, hence the redraw
    // below: if the name is missing, the form stays open and must show the new chips.
    if (addTo(m_adIds, m_adIdField->text(), false))
        m_adIdField->clear();
    if (addTo(m_keywords, m_keywordField->text(), true))
        m_keywordField->clear();
    rebuildChips();
    const QString name = m_name->text().trimmed();
    // A name made only of spaces counts as missing. Nothing is emitted, so the sheet stays open
    // with all edits in place.
    if (name.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Le nom de la succursale est requis."));
        return;
    }
    // Starts from an empty City, not from a copy of m_city, so a field added to City has to be
    // copied here or it is reset on save. An empty id marks a new branch.
    City city;
    city.id = m_city ? m_city->id : QString();
    city.name = name;
    city.agents = withFullRanges(m_agents);
    city.relations = withFullRanges(m_relations);
    for (const CityAgent& c : m_cashiers)
        city.cashiers << CityAgent{c.uid, c.name, std::nullopt, std::nullopt};
    city.adIds = m_adIds;
    city.keywords = m_keywords;
    city.utcOffsetHours = m_utc;
    city.idSuc = m_idSuc->text().trimmed();
    city.sectorId = m_sectorId;
    // Id and name are stored together, which lets the form name the sector later even if the
    // fetched list no longer has it.
    city.sectorName = sectorName(m_sectorId);
    emit submitted(city);
}

// Completes with the edited branch, or with nothing when the sheet is closed without saving. A new
// branch is requested by passing no city.
QCoro::Task<std::optional<City>> CityForm::open(QWidget* context, std::optional<City> city, QList<Member> members,
                                                std::shared_ptr<cloud::DocumentStore> documents)
{
    // Shared between this coroutine and the builder's signal handler, so the slot stays alive for
    // whichever of them finishes last.
    auto result = std::make_shared<std::optional<City>>();
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    SheetBuilder builder = [city, members, documents, result, context](ZeryaSheet& sheet) -> QWidget* {
        // The sheet first opens at 85 % of the window's height, so 680 px for a window of 800.
        // With no context, the initial height is left to the sheet.
        if (QWidget* window = context ? context->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.85));
        auto* form = new CityForm(city, members, documents);
        ZeryaSheet* s = &sheet;
        // The value is stored before pop(), because closing the sheet lets the awaiting coroutine
        // resume and read it.
        QObject::connect(form, &CityForm::submitted, s, [s, result](const City& c) {
            *result = c;
            s->pop(true);
        });
        return form;
    };
    const QVariant closed = co_await showZeryaSheet(context, std::move(builder), options);
    // pop(true) yields a valid QVariant, so an invalid one means that the form never submitted.
    if (!closed.isValid())
        co_return std::nullopt;
    co_return *result;
}

} // namespace zerya::ui
