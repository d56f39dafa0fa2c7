/*
 * Builds the account form and sends its result to the server, either as a new account or as
 * changes to an existing row; the presence of that row decides between the two. Fields and
 * switches write into one working state, m_etat, while the row stays as received and serves as the
 * reference when changes are computed. Most handlers then call refresh(), which redraws the
 * derived texts and the switches from that state. The email and the password stay in their fields
 * until submit() validates them, sends the request and emits finished(). ouvrirFormulaireCompte()
 * puts the form in a sheet, closes the sheet on that signal and starts loading the cities.
 */
#include "users/ui/user_account_form.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "users/data/admin_repository.h"
#include "users/data/users_repository.h"
#include "users/tab_layout_sheet.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kUfCivilityWidth = 108;
// Compared with QString::size(), so it counts UTF-16 units. The refusal text in validate() spells
// the number out and has to change with it.
constexpr int kUfMinPassword = 6;

// Plain text is forced because names, emails and descriptions pass through here: a value
// containing "<b>" shows as typed instead of being read as markup. The role call is skipped for
// body text, which keeps the label's default look.
QLabel* ufLabel(const QString& text, const QString& name, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// A field's caption above it and its refusal under it (hidden while none).
QLabel* ufField(QVBoxLayout* column, const QString& caption, QWidget* field, const QString& errorName,
                QWidget* parent)
{
    column->addWidget(ufLabel(caption, QString(), parent, theme::TextRole::caption));
    column->addWidget(field);
    // Created empty and hidden, then returned so that validate() can fill it later through
    // ufShowError().
    auto* error = ufLabel(QString(), errorName, parent, theme::TextRole::error);
    error->hide();
    column->addWidget(error);
    return error;
}

// An empty text hides the label, so the same call shows a refusal and clears an earlier one.
void ufShowError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QLabel* ufHeading(const QString& text, const QString& name, QWidget* parent)
{
    return ufLabel(text, name, parent, theme::TextRole::subtitle);
}

} // namespace

// The working state is filled first because the widgets take their initial values from it. The
// handlers are connected after those values are set, so building the form does not write back into
// the state.
UserAccountForm::UserAccountForm(UserFormDeps deps, std::optional<models::UserRow> row, QWidget* messenger,
                                 QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_row(std::move(row)), m_messenger(messenger)
{
    setObjectName(edition() ? QStringLiteral("editUserForm") : QStringLiteral("createUserForm"));
    m_etat = m_row ? models::EtatCompte::depuis(*m_row) : models::EtatCompte::nouveau();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, theme::space::l);
    column->setSpacing(theme::space::s);
    auto* header = m_row ? new SheetHeader(QStringLiteral("Modifier le compte"), m_row->email, {},
                                           SheetHeader::standardInsets(), this)
                         : new SheetHeader(QStringLiteral("Nouveau compte"), QString(), {},
                                           SheetHeader::standardInsets(), this);
    column->addWidget(header);

    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    v->setSpacing(theme::space::xs);
    column->addWidget(body);

    // Civility and name on one line.
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(theme::space::m);
    auto* civBox = new QVBoxLayout;
    m_civility = new DropDown(body);
    m_civility->setObjectName(QStringLiteral("userCivility"));
    m_civility->setFixedWidth(kUfCivilityWidth);
    for (const models::Civilite& c : models::civilites())
        m_civility->addItem(c.libelle, c.valeur);
    // findData() gives -1 for a civility the list lacks; the box then shows its first entry, while
    // m_etat keeps the stored value until the user picks another.
    m_civility->setCurrentIndex(std::max(0, m_civility->findData(m_etat.civility)));
    civBox->addWidget(ufLabel(QStringLiteral("Civilité"), QString(), body, theme::TextRole::caption));
    civBox->addWidget(m_civility);
    civBox->addStretch(1);
    nameRow->addLayout(civBox);
    auto* nameBox = new QVBoxLayout;
    m_name = new QLineEdit(m_row ? m_row->displayName : QString(), body);
    m_name->setObjectName(QStringLiteral("userName"));
    m_nameError = ufField(nameBox, QStringLiteral("Nom complet"), m_name, QStringLiteral("userNameError"), body);
    nameRow->addLayout(nameBox, 1);
    v->addLayout(nameRow);
    m_preview = ufLabel(QString(), QStringLiteral("userPreview"), body, theme::TextRole::hint);
    v->addWidget(m_preview);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_etat.displayName = text;
        refresh();
    });
    // activated fires on a user's choice only, unlike currentIndexChanged, so setting the index
    // from code never changes the state.
    connect(m_civility, &QComboBox::activated, this, [this](int index) {
        m_etat.civility = m_civility->itemData(index).toString();
        refresh();
    });

    // The address can be entered only at creation. In the edit form m_email stays null, which is
    // what validate() tests before reading it.
    if (!m_row) {
        m_email = new QLineEdit(body);
        m_email->setObjectName(QStringLiteral("userEmail"));
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        m_emailError = ufField(v, QStringLiteral("Email"), m_email, QStringLiteral("userEmailError"), body);
    }
    m_password = new QLineEdit(body);
    m_password->setObjectName(QStringLiteral("userPassword"));
    addPasswordToggle(m_password, theme::ZeryaTheme::current().hint);
    m_passwordError = ufField(v,
                              m_row ? QStringLiteral("Nouveau mot de passe (laisser vide = inchangé)")
                                    : QStringLiteral("Mot de passe initial"),
                              m_password, QStringLiteral("userPasswordError"), body);

    buildRoleList(v);

    // "À moi" first.
    v->addWidget(switchTile(QStringLiteral("inboxMineFirst"), QStringLiteral("Ouvrir sur « À moi »"),
                            QStringLiteral("Ses conversations en premier, « Toutes » juste après. Ne concerne que ce "
                                           "compte."),
                            body));
    // Both panels are created with the form as parent; adding them to this layout moves them under
    // body.
    v->addWidget(buildTerrain());
    v->addWidget(buildAutorisations());

    m_submit = new QPushButton(m_row ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le compte"), body);
    m_submit->setObjectName(QStringLiteral("userSubmit"));
    theme::ZeryaTheme::makeFilled(m_submit);
    // The button gets its own layout so the ring sits in its centre; setSaving() empties the
    // button's text while the ring is visible.
    auto* submitLay = new QHBoxLayout(m_submit);
    submitLay->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(18, 2, m_submit);
    m_ring->setObjectName(QStringLiteral("userSubmitRing"));
    m_ring->hide();
    submitLay->addWidget(m_ring, 0, Qt::AlignCenter);
    // Nothing waits for the task here, hence the empty continuation: submit() reports its outcome
    // itself through snack bars and finished().
    connect(m_submit, &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
    v->addSpacing(theme::space::m);
    v->addWidget(m_submit);

    // Has to come last: refresh() uses m_preview and m_tabsLine without a null test, and they
    // exist only once the parts above are built.
    refresh();
}

// The role list is left out when editing a super administrator, and when creating without an
// administrator signed in. m_role then stays null: an edited account keeps its role, and submit()
// gives a new one the "agent" role.
void UserAccountForm::buildRoleList(QVBoxLayout* v)
{
    // The column is the layout installed on body, so this is body, and the role widgets become its
    // children.
    QWidget* parent = v->parentWidget();
    const bool offered = m_row ? m_row->role != models::roles::superAdmin
                               : (m_deps.user && m_deps.user->isAdmin());
    if (!offered)
        return;
    m_role = new DropDown(parent);
    m_role->setObjectName(QStringLiteral("userRole"));
    for (const QString& role : models::rolesDuFormulaire(edition()))
        m_role->addItem(models::libelleRole(role), role);
    // A stored role the list does not offer shows none and stays.
    m_role->setCurrentIndex(m_role->findData(m_etat.role));
    v->addWidget(ufLabel(QStringLiteral("Rôle"), QString(), parent, theme::TextRole::caption));
    v->addWidget(m_role);
    connect(m_role, &QComboBox::activated, this,
            [this](int index) { choisirRole(m_role->itemData(index).toString()); });
    // The hint exists only in the create form, so refresh() checks the pointer before writing to
    // it.
    if (!edition()) {
        m_roleHint = ufLabel(QString(), QStringLiteral("userRoleHint"), parent, theme::TextRole::hint);
        v->addWidget(m_roleHint);
    }
}

// Builds one line with its switch and wires it by key. "inboxMineFirst" is a field of its own in
// the state and gets its own pointer; other keys are rights, registered in m_switches so that
// refresh() can set and lock them. A key must be built once only: a second switch would replace
// the first in the map, and the first would no longer be refreshed.
QWidget* UserAccountForm::switchTile(const QString& key, const QString& title, const QString& description,
                                     QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("userDroitTile"));
    tile->setProperty("key", key);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    h->setSpacing(theme::space::m);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(ufLabel(title, QStringLiteral("userDroitTitle"), tile));
    if (!description.isEmpty())
        texts->addWidget(ufLabel(description, QStringLiteral("userDroitDescription"), tile, theme::TextRole::hint));
    h->addLayout(texts, 1);
    auto* sw = new ToggleSwitch(tile);
    sw->setObjectName(QStringLiteral("userDroit_") + key);
    h->addWidget(sw, 0, Qt::AlignVCenter);
    if (key == u"inboxMineFirst") {
        m_mineFirst = sw;
        // clicked is emitted for user clicks but not by setChecked(), so refresh() can set the
        // switches without calling these handlers again.
        connect(sw, &QCheckBox::clicked, this, [this](bool on) {
            m_etat.mineFirst = on;
            refresh();
        });
    } else {
        m_switches.insert(key, sw);
        m_tiles.insert(key, tile);
        // The key is captured by copy because the handler outlives the reference passed to this
        // method.
        connect(sw, &QCheckBox::clicked, this, [this, key](bool on) { poserDroit(key, on); });
    }
    return tile;
}

QWidget* UserAccountForm::buildTerrain()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("userFieldRights"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, theme::space::l, 0, 0);
    v->setSpacing(theme::space::xs);
    v->addWidget(ufHeading(QStringLiteral("Terrain & encaissements"), QStringLiteral("userFieldRightsHeading"), panel));

    m_idSuc = new QLineEdit(m_etat.idSuc, panel);
    m_idSuc->setObjectName(QStringLiteral("userIdSuc"));
    v->addWidget(ufLabel(QStringLiteral("Point de vente Dosra (id_suc)"), QString(), panel, theme::TextRole::caption));
    v->addWidget(m_idSuc);
    v->addWidget(ufLabel(QStringLiteral("Décide de quel stock ses ventes sont décomptées."), QString(), panel,
                         theme::TextRole::hint));
    // Nothing else in the form displays this value, so it is stored without a refresh, and
    // changed() is not emitted for it.
    connect(m_idSuc, &QLineEdit::textChanged, this, [this](const QString& text) { m_etat.idSuc = text; });

    m_cityBox = new QWidget(panel);
    m_cityBox->setObjectName(QStringLiteral("userCityBox"));
    auto* cv = new QVBoxLayout(m_cityBox);
    cv->setContentsMargins(0, theme::space::s, 0, 0);
    cv->setSpacing(theme::space::xs);
    m_city = new DropDown(m_cityBox);
    m_city->setObjectName(QStringLiteral("userCity"));
    cv->addWidget(ufLabel(QStringLiteral("Succursale de rattachement"), QString(), m_cityBox, theme::TextRole::caption));
    cv->addWidget(m_city);
    cv->addWidget(ufLabel(QStringLiteral("Ses ventes décomptent le stock de cette succursale ; s'il gère le stock, il "
                                         "gère celui-ci."),
                          QString(), m_cityBox, theme::TextRole::hint));
    connect(m_city, &QComboBox::activated, this,
            [this](int index) { m_etat.cityId = m_city->itemData(index).toString(); });
    // Stays hidden until setCities() receives at least one city. If loading fails or the list is
    // empty, the form works without this choice.
    m_cityBox->hide();
    v->addWidget(m_cityBox);

    const bool op = m_deps.espaceOperateur();
    // A right that does not apply is hidden, not skipped: its switch is still registered and its
    // value stays in the state.
    const auto tileOf = [&](const models::DroitCompte& d) {
        QWidget* tile = switchTile(d.cle, d.titre, d.description, panel);
        tile->setVisible(models::droitVisible(d.cle, op, edition()));
        return tile;
    };
    // Placed by hand to come first in the panel. The pointer is dereferenced directly, so this key
    // must remain in the catalogue of rights.
    v->addWidget(tileOf(*models::droitParCle(QStringLiteral("canManageStock"))));

    auto* tabs = new TapFrame(panel);
    tabs->setObjectName(QStringLiteral("userTabsLine"));
    tabs->setCursor(Qt::PointingHandCursor);
    auto* th = new QHBoxLayout(tabs);
    th->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    th->setSpacing(theme::space::m);
    th->addWidget(icons::glyphLabel(u"view_week", theme::ZeryaTheme::current().hint, 22, tabs));
    auto* tt = new QVBoxLayout;
    tt->setSpacing(theme::space::xxs);
    tt->addWidget(ufLabel(QStringLiteral("Écrans de la barre du bas"), QString(), tabs));
    m_tabsLine = ufLabel(QString(), QStringLiteral("userTabsSummary"), tabs, theme::TextRole::hint);
    tt->addWidget(m_tabsLine);
    th->addLayout(tt, 1);
    th->addWidget(icons::glyphLabel(u"chevron_right", theme::ZeryaTheme::current().hint, 22, tabs));
    tabs->onTap = [this] { QCoro::connect(choisirOnglets(), this, [] {}); };
    v->addWidget(tabs);

    // The stock right is excluded because its tile was already added above the tabs line.
    for (const models::DroitCompte& d : models::droitsCompte())
        if (d.groupe == models::GroupeDroit::terrain && d.cle != u"canManageStock")
            v->addWidget(tileOf(d));
    return panel;
}

QWidget* UserAccountForm::buildAutorisations()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("userPermissions"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, theme::space::l, 0, 0);
    v->setSpacing(theme::space::xs);
    v->addWidget(ufHeading(QStringLiteral("Autorisations"), QStringLiteral("userPermissionsHeading"), panel));
    const bool op = m_deps.espaceOperateur();
    for (const models::DroitCompte& d : models::droitsCompte()) {
        if (d.groupe != models::GroupeDroit::autorisations)
            continue;
        QWidget* tile = switchTile(d.cle, d.titre, d.description, panel);
        tile->setVisible(models::droitVisible(d.cle, op, edition()));
        v->addWidget(tile);
    }
    return panel;
}

// When editing, only the role changes, and an empty one becomes "agent". When creating, the model
// function receives the whole state, not just the role, so the switches are redrawn afterwards
// from whatever it left there.
void UserAccountForm::choisirRole(const QString& role)
{
    if (edition())
        m_etat.role = role.isEmpty() ? QStringLiteral("agent") : role;
    else
        models::choisirRoleCreation(m_etat, role);
    refresh();
}

// The model function decides what the map holds after the click. The clicked switch has already
// flipped on screen, so the refresh brings it, and the others, back in line with the map.
void UserAccountForm::poserDroit(const QString& key, bool on)
{
    models::poserDroit(m_etat.droits, key, on);
    refresh();
}

// Refilling the list does not emit activated, so m_etat.cityId survives clear(). The "none" entry
// takes index 0 and shifts the cities by one: with three cities and the second one stored,
// findData() returns 2.
void UserAccountForm::setCities(QList<models::City> cities)
{
    m_cities = std::move(cities);
    m_city->clear();
    m_city->addItem(QStringLiteral("— Aucune —"), QString());
    for (const models::City& c : m_cities)
        m_city->addItem(c.name, c.id);
    // An identifier that matches no branch shows none and stays stored.
    m_city->setCurrentIndex(std::max(0, m_city->findData(m_etat.cityId)));
    m_cityBox->setVisible(!m_cities.isEmpty());
}

// Goes one way, from the state to the widgets, so a handler must store its value before calling
// it. Text fields and drop-downs are not rewritten here, which leaves the cursor alone while the
// user types.
void UserAccountForm::refresh()
{
    m_preview->setText(models::apercuMessagesAuto(m_etat.civility, m_etat.displayName));
    if (m_roleHint) {
        const QString hint = models::indiceRole(m_etat.role);
        m_roleHint->setText(hint);
        m_roleHint->setVisible(!hint.isEmpty());
    }
    if (m_mineFirst)
        m_mineFirst->setChecked(m_etat.mineFirst);
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        // A right absent from the map counts as off.
        it.value()->setChecked(m_etat.droits.value(it.key(), false));
        // Setting one right can change which others may be modified, so the lock is computed again
        // for each switch at every refresh. A save in progress locks them all.
        it.value()->setEnabled(!m_saving && models::droitModifiable(m_etat.droits, it.key()));
    }
    m_tabsLine->setText(models::resumeOnglets(m_etat.tabs));
    emit changed();
}

// Each check runs even after an earlier one failed, so all the refusals appear together and those
// since corrected disappear.
bool UserAccountForm::validate()
{
    bool ok = true;
    // Trimming serves the test only: a name made of spaces is refused, but the text in the state
    // is not altered.
    const QString required = m_name->text().trimmed().isEmpty() ? QStringLiteral("Champ requis") : QString();
    ufShowError(m_nameError, required);
    ok = ok && required.isEmpty();
    if (m_email) {
        const QString bad = m_email->text().contains(u'@') ? QString() : QStringLiteral("Email invalide");
        ufShowError(m_emailError, bad);
        ok = ok && bad.isEmpty();
    }
    const QString pw = m_password->text();
    // An empty password means "unchanged" when editing and is refused when creating. With the
    // minimum of 6, "abc" is refused in both forms and "abcdef" accepted in both.
    const bool shortPw = edition() ? (!pw.isEmpty() && pw.size() < kUfMinPassword) : pw.size() < kUfMinPassword;
    ufShowError(m_passwordError, shortPw ? QStringLiteral("6 caractères minimum") : QString());
    return ok && !shortPw;
}

// m_saving is set before refresh(), which reads it to lock or release the rights' switches.
void UserAccountForm::setSaving(bool saving)
{
    m_saving = saving;
    m_submit->setEnabled(!saving);
    m_ring->setVisible(saving);
    m_submit->setText(saving ? QString()
                             : (edition() ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le compte")));
    refresh();
}

// Without a workspace no request is made. A failure is silent: the city box simply stays hidden,
// and the stored city remains in the state.
QCoro::Task<void> UserAccountForm::loadCities()
{
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    if (tenantId.isEmpty())
        co_return;
    const data::CityRepository repository(tenantId, m_deps.documents);
    const Attempt<QList<models::City>> got = co_await attempt(this, repository.fetch());
    if (got)
        setCities(*got);
}

QCoro::Task<void> UserAccountForm::choisirOnglets()
{
    // Built from the working state, so the sheet is given the choices made in the form, even those
    // not yet saved.
    const models::AppUser account = models::comptePourOnglets(m_etat, edition());
    const QStringList initial = m_etat.tabs;
    const QString explanation = kExplicationOnglets;
    const QString title = QStringLiteral("Écrans de ce compte");
    const std::optional<QStringList> chosen =
        co_await guarded(this, TabLayoutSheet::ouvrir(this, initial, account, explanation, title));
    // No value means the sheet was closed without a choice, and the current tabs are kept. A
    // chosen list only enters the state; it reaches the server with submit().
    if (!chosen)
        co_return;
    m_etat.tabs = *chosen;
    refresh();
}

QCoro::Task<void> UserAccountForm::submit()
{
    // Stops a second send while the first is still waiting for its answer.
    if (m_saving || !validate())
        co_return;
    // Set before the comparison below, since that comparison is made from m_etat.
    m_etat.motDePasse = !m_password->text().isEmpty();
    // A local weak pointer: if the widget behind the form is destroyed during the wait, it becomes
    // null and the messages fall back to the form itself.
    const QPointer<QWidget> messenger = m_messenger;
    // Nothing changed, so no request is sent; the form says so and closes. Testing edition() first
    // guarantees that m_row holds a value.
    if (edition() && models::carteEtat(m_etat) == models::carteEtatInitial(*m_row)) {
        SnackBar::showMessage(messenger ? messenger.data() : this, models::kAucuneModification, SnackKind::Info,
                              SnackBar::kDefaultDurationMs);
        emit finished();
        co_return;
    }
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    setSaving(true);
    const data::AdminRepository repository(m_deps.client ? m_deps.client() : data::CallableClient(),
                                           m_deps.user ? m_deps.user->tenantId : QString(),
                                           m_deps.operatorTenantId);
    QString done;
    // Starts as a success so that both branches end in the same test: editing replaces it with the
    // server's answer, creating only when the call failed.
    Attempt<void> sent = Attempt<void>::success();
    if (edition()) {
        // The changes and the summary are both computed before the wait, so the message describes
        // what was sent even if the state changes meanwhile.
        const data::AccountChanges changes = data::changementsDepuis(*m_row, m_etat, m_password->text());
        done = models::resumeMiseAJour(m_etat, *m_row);
        sent = co_await attempt(this, repository.updateUser(changes));
    } else {
        // Works on a copy, so the default role given when no role list was offered does not enter
        // the form's own state.
        models::EtatCompte etat = m_etat;
        if (!m_role)
            etat.role = QStringLiteral("agent");
        const data::NewAccount account = data::nouveauCompteDepuis(etat, m_email->text(), m_password->text());
        done = QStringLiteral("Compte ") + account.email + QStringLiteral(" créé ✅");
        // The returned string is not used; only an error is carried over into the common result.
        const Attempt<QString> created = co_await attempt(this, repository.createUser(account));
        if (!created)
            sent = Attempt<void>::failure(created.error());
    }
    // Done before the result is examined, so that after a failure the button works again and the
    // user can retry with the entries intact.
    setSaving(false);
    if (!sent) {
        // Shown on the form, which stays open after a failure. A success goes to the messenger
        // instead, because finished() is about to close the sheet.
        SnackBar::failure(this, failureText(sent.error()));
        co_return;
    }
    SnackBar::success(messenger ? messenger.data() : this, done);
    emit finished();
}

QCoro::Task<void> ouvrirFormulaireCompte(QWidget* context, UserFormDeps deps, std::optional<models::UserRow> row)
{
    const QPointer<QWidget> messenger(context);
    // Captures its data by value and the messenger weakly, so the builder depends neither on this
    // function's parameters nor on the context widget staying alive.
    SheetBuilder builder = [deps, row, messenger](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new UserAccountForm(deps, row, messenger.data());
        // The sheet is the connection's context object, so the reference captured here is not used
        // once the sheet is destroyed.
        QObject::connect(form, &UserAccountForm::finished, &sheet, [&sheet] { sheet.pop(); });
        // The form is shown without waiting for the cities; their box appears when the list
        // arrives.
        QCoro::connect(form->loadCities(), form, [] {});
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false;
    co_await showZeryaSheet(context, std::move(builder), options);
}

} // namespace zerya::ui
