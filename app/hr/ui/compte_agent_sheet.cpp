/*
 * Builds the account form, checks it, asks the cloud to create the account and hands the outcome
 * back to whoever opened the sheet. A call to ouvrir builds the widget inside a sheet and waits;
 * the button runs creer, which validates, awaits the repository, then pops the sheet with a map
 * that ouvrir turns back into a CompteAgentCree. On failure the sheet stays open with its fields
 * as they were, so the user can try again. The chosen role lives in m_role as a key from roles(),
 * which also feeds the drop-down and the explanation under it.
 */
#include "hr/ui/compte_agent_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/theme/zerya_theme.h"
#include "users/data/admin_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The hint under the field and the error message both spell this number out as "Six", so changing
// it means changing those two texts as well.
constexpr int kCompteMotDePasseMin = 6;

// An empty text stands for "no error" throughout these helpers: it hides the label, so a corrected
// field loses its message on the next check.
void compteMontrerErreur(QLabel* label, const QString& erreur)
{
    label->setText(erreur);
    label->setVisible(!erreur.isEmpty());
}

QString compteErreurNom(const QString& nom)
{
    return nom.trimmed().isEmpty() ? QStringLiteral("Le nom est obligatoire.") : QString();
}

// Returns the message to show, or an empty string when the address passes. Surrounding blanks are
// ignored here, and creer trims the address in the same way before sending it.
QString compteErreurEmail(const QString& saisie)
{
    const QString email = saisie.trimmed();
    if (email.isEmpty())
        return QStringLiteral("L'adresse est obligatoire.");
    static const QRegularExpression forme(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!forme.match(email).hasMatch())
        return QStringLiteral("Cette adresse ne ressemble pas à une adresse.");
    return {};
}

QString compteErreurMotDePasse(const QString& motDePasse)
{
    // The length is taken without trimming, because the password is sent with its blanks: "abc de"
    // counts as six characters and passes.
    return motDePasse.size() < kCompteMotDePasseMin ? QStringLiteral("Six caractères au moins.") : QString();
}

} // namespace

// The keys are what is sent as the account's role, the other two texts are only shown. The list is
// built on first use and lives until the program ends, so the reference stays valid; its order is
// the order of the drop-down.
const QList<RoleCompteAgent>& CompteAgentSheet::roles()
{
    static const QList<RoleCompteAgent> list{
        {QStringLiteral("agent"), QStringLiteral("Agent"),
         QStringLiteral("Le rôle courant : conversations, contacts, ce que vous lui accorderez ensuite.")},
        {QStringLiteral("commercial"), QStringLiteral("Agent commercial"),
         QStringLiteral("Porte-à-porte. Il ne voit QUE ses propres contacts — son portefeuille est à lui.")},
        {QStringLiteral("technicien"), QStringLiteral("Technicien"),
         QStringLiteral("Interventions de terrain. Vue réduite : son téléphone perdu chez un client reste inoffensif.")},
        {QStringLiteral("presence"), QStringLiteral("Poste de pointage"),
         QStringLiteral("Un rôle pour un APPAREIL partagé, pas pour une personne. Il n'ouvre que le pointage.")},
    };
    return list;
}

CompteAgentSheet::CompteAgentSheet(const QString& nom, const QString& email, const QString& role, QWidget* context,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_role(QStringLiteral("agent"))
{
    setObjectName(QStringLiteral("compteAgentSheet"));
    // A key that is not in roles() is dropped and "agent" stays, so m_role always names an entry
    // of the list. The lookup in the drop-down and montrerRole both count on that.
    for (const RoleCompteAgent& r : roles())
        if (r.cle == role)
            m_role = role;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::l);
    layout->setSpacing(theme::space::xs);

    auto* header = new SheetHeader(QStringLiteral("Ouvrir un compte"),
                                   QStringLiteral("Il sera relié à cette fiche tout de suite"), {},
                                   SheetHeader::standardInsets(), this);
    header->setObjectName(QStringLiteral("compteAgentHeader"));
    layout->addWidget(header);

    auto* body = new QWidget(this);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, 0);
    form->setSpacing(theme::space::xs);
    layout->addWidget(body);

    // Adds caption, field and error label to the form in that order, and fills the caller's label
    // pointer through the reference. The label is named after its field: "compteAgentNom" gives
    // "compteAgentNomErreur".
    auto champ = [&](const QString& caption, const QString& name, const QString& value, QLabel*& erreur) {
        form->addWidget(sheetCaption(caption, body));
        auto* field = new QLineEdit(value, body);
        field->setObjectName(name);
        form->addWidget(field);
        erreur = sheetFieldError(name + QStringLiteral("Erreur"), body);
        form->addWidget(erreur);
        return field;
    };

    m_nom = champ(QStringLiteral("Nom affiché"), QStringLiteral("compteAgentNom"), nom, m_nomErreur);
    form->addSpacing(theme::space::s);
    m_email = champ(QStringLiteral("Adresse e-mail"), QStringLiteral("compteAgentEmail"), email, m_emailErreur);
    // These hints only steer on-screen keyboards; the typed text is still checked by
    // compteErreurEmail.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_emailAide = sheetHint(QStringLiteral("C'est avec elle qu'il se connectera."), body);
    form->addWidget(m_emailAide);
    form->addSpacing(theme::space::s);
    m_motDePasse = champ(QStringLiteral("Mot de passe provisoire"), QStringLiteral("compteAgentMotDePasse"), QString(),
                         m_motDePasseErreur);
    addPasswordToggle(m_motDePasse, theme::ZeryaTheme::current().hint);
    m_motDePasseAide = sheetHint(QStringLiteral("Six caractères au moins. Il pourra le changer lui-même."), body);
    m_motDePasseAide->setWordWrap(true);
    form->addWidget(m_motDePasseAide);
    form->addSpacing(theme::space::s);

    form->addWidget(sheetCaption(QStringLiteral("Rôle"), body));
    m_roleBox = new DropDown(body);
    m_roleBox->setObjectName(QStringLiteral("compteAgentRole"));
    for (const RoleCompteAgent& r : roles())
        m_roleBox->addItem(r.nom, r.cle);
    m_roleBox->setCurrentIndex(m_roleBox->findData(m_role));
    // The activated signal comes from a user's choice and not from setCurrentIndex, which is why
    // the constructor calls montrerRole itself at the end.
    connect(m_roleBox, &QComboBox::activated, this, [this](int index) {
        m_role = m_roleBox->itemData(index).toString();
        montrerRole();
    });
    form->addWidget(m_roleBox);
    m_roleQuoi = sheetHint(QString(), body);
    m_roleQuoi->setObjectName(QStringLiteral("compteAgentRoleQuoi"));
    m_roleQuoi->setWordWrap(true);
    form->addWidget(m_roleQuoi);
    form->addSpacing(theme::space::m);

    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("compteAgentInfo"));
    // The selector names the frame by its object name, so the tinted background and rounded
    // corners do not spread to the labels inside it.
    theme::ZeryaTheme::styleWith(info, [](const theme::ThemeData&) {
        QColor fond = theme::infoBlue();
        fond.setAlphaF(0.08);
        return QStringLiteral("QFrame#compteAgentInfo{background:%1;border-radius:%2px;}")
            .arg(theme::css(fond))
            .arg(theme::radius::l);
    });
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    infoRow->setSpacing(theme::space::s);
    infoRow->addWidget(icons::glyphLabel(u"info_outline", theme::infoBlue(), 20, info), 0, Qt::AlignTop);
    auto* infoText = new QLabel(QStringLiteral("Le compte naît SANS AUCUN DROIT particulier. Les autorisations se "
                                               "donnent dans Réglages → Gérer les utilisateurs, où elles sont toutes "
                                               "réunies avec ce qu'elles ouvrent."),
                                info);
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    form->addWidget(info);
    form->addSpacing(theme::space::m);

    m_creer = new QPushButton(body);
    m_creer->setObjectName(QStringLiteral("compteAgentCreer"));
    theme::ZeryaTheme::makeRaised(m_creer);
    m_creer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click returns at once while the coroutine goes on. The final callback is empty because
    // creer reports success or failure by itself.
    connect(m_creer, &QPushButton::clicked, this, [this] { QCoro::connect(creer(), this, [] {}); });
    form->addWidget(m_creer);
    layout->addStretch(1);

    montrerRole();
    // Gives the button its first text and icon, which are set nowhere else.
    setBusy(false);
}

CompteAgentSheet::~CompteAgentSheet() = default;

void CompteAgentSheet::montrerRole()
{
    for (const RoleCompteAgent& r : roles())
        if (r.cle == m_role)
            m_roleQuoi->setText(r.quoi);
}

// All three checks run before any result is shown, so one press reveals every faulty field rather
// than just the first.
bool CompteAgentSheet::valider()
{
    const QString nom = compteErreurNom(m_nom->text());
    const QString email = compteErreurEmail(m_email->text());
    const QString motDePasse = compteErreurMotDePasse(m_motDePasse->text());
    compteMontrerErreur(m_nomErreur, nom);
    compteMontrerErreur(m_emailErreur, email);
    compteMontrerErreur(m_motDePasseErreur, motDePasse);
    m_emailAide->setVisible(email.isEmpty());
    m_motDePasseAide->setVisible(motDePasse.isEmpty());
    return nom.isEmpty() && email.isEmpty() && motDePasse.isEmpty();
}

// The disabled button stops clicks, while the flag stops direct calls to creer, which is public.
void CompteAgentSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_creer->setEnabled(!busy);
    m_creer->setText(busy ? QStringLiteral("Création…") : QStringLiteral("Créer le compte"));
    m_creer->setIcon(busy ? QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0))
                          : icons::icon(u"person_add", theme::onBrandRed(), 18));
}

QCoro::Task<void> CompteAgentSheet::creer()
{
    // The flag is tested first, so a call made during a creation does not even touch the error
    // labels. Nothing is awaited between this test and setBusy(true), so two calls cannot both get
    // through.
    if (m_busy || !valider())
        co_return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    setBusy(true);

    data::NewAccount compte;
    compte.displayName = m_nom->text().trimmed();
    compte.email = m_email->text().trimmed();
    compte.password = m_motDePasse->text(); // exactly as typed
    compte.role = m_role;
    // Copied before the await: the fields stay editable while the request runs, and the result
    // must describe what was sent, not what was typed since.
    const CompteAgentCree cree{compte.email, compte.displayName, QString()};

    // The widget behind the sheet may be destroyed during the await; the pointer then turns null
    // and the message falls back to this sheet.
    QPointer<QWidget> context = m_context;
    const data::AdminRepository repository{data::CallableClient()};
    QCoro::Task<QString> creation = repository.createUser(compte);
    const auto reponse = co_await attempt(this, std::move(creation));
    const QString uid = reponse ? *reponse : QString();
    // Three outcomes meet here: an error gives its own text, a reply with an empty identifier
    // counts as a failure because the caller could not link the worker without it, and a real
    // identifier leaves echec empty.
    QString echec;
    if (!reponse)
        echec = failureText(reponse.error());
    else if (uid.isEmpty())
        echec = failureText(std::make_exception_ptr(
            data::AdminException(QStringLiteral("Le compte a été créé mais son identifiant ne nous est pas "
                                                "revenu. Reliez-le depuis la liste ci-dessus."))));
    if (echec.isEmpty()) {
        // ouvrir reads these three keys back by name, so both places must change together.
        QVariantMap valeur{{QStringLiteral("email"), cree.email},
                           {QStringLiteral("nom"), cree.nom},
                           {QStringLiteral("uid"), uid}};
        SnackBar::success(context ? context.data() : this, QStringLiteral("Compte créé et relié ✅"));
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(valeur);
        // Leaves the busy state on, so the button cannot start a second creation while the sheet
        // closes.
        co_return;
    }
    SnackBar::failure(this, echec);
    setBusy(false);
}

// The two texts are taken by value so that the coroutine holds its own copies across the await.
QCoro::Task<std::optional<CompteAgentCree>> CompteAgentSheet::ouvrir(QWidget* context, QString email, QString nom)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QPointer<QWidget> over(context);
    SheetBuilder builder = [over, email, nom](ZeryaSheet&) -> QWidget* {
        // The constructor takes the name first and the address second, the reverse of ouvrir. Both
        // are strings, so the compiler would not notice a swap.
        return new CompteAgentSheet(nom, email, QStringLiteral("agent"), over);
    };
    const QVariant valeur = co_await showZeryaSheet(context, builder, options);
    // Only creer pops a map. A sheet closed any other way yields another type, or no value at all,
    // and the caller gets nothing.
    if (valeur.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap m = valeur.toMap();
    co_return CompteAgentCree{m.value(QStringLiteral("email")).toString(), m.value(QStringLiteral("nom")).toString(),
                              m.value(QStringLiteral("uid")).toString()};
}

} // namespace zerya::ui
