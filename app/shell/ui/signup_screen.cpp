/*
 * Shows the company sign-up form and runs the sign-up behind it, from field checks to the finished
 * workspace. submit validates the fields and the terms box, marks the page busy and starts the
 * create coroutine, which first asks the server whether a workspace could be made, then creates
 * the account, or resumes one left without a workspace, and last creates the workspace. The order
 * matters: the question comes before the account so that a refusal leaves no account behind.
 * Errors under a field come from the check functions, while all others go to the single error box
 * through showError. The busy flag blocks a second submission until the coroutine is done with the
 * page.
 */
#include "shell/ui/signup_screen.h"

#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_logo.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kSignupCardMaxWidth = 460;
// Also compared with the error box's text when the terms box is ticked, so the message must be set
// from this same constant to be cleared.
const QString kTermsRequired = QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer.");
const QString kCreationImpossible = QStringLiteral("Création impossible pour le moment. Réessayez dans un instant.");
// Appended only to failures of the workspace question, which is asked before the account is
// created; the later failures must not claim this.
const QString kNoAccountMade = QStringLiteral("\n\nAucun compte n'a été créé.");
constexpr int kSignupCardRadius = 18;
// The page's gradient: the brand's own colours, whatever the workspace's.

// Paints the brand gradient behind the page.
class GradientPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Theme colours are read at each paint, so a repaint after a theme change uses the new ones
    // without any stored state.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        const theme::ThemeData& look = theme::ZeryaTheme::current();
        if (look.dark) {
            g.setColorAt(0, look.pageBackground);
            g.setColorAt(1, theme::signupDarkEnd());
        } else {
            g.setColorAt(0, theme::signupLightStart());
            g.setColorAt(1, theme::loginLightEnd());
        }
        p.fillRect(rect(), g);
    }
};

// The terms' text wraps where a check box's own text would be cut; a click
// on it ticks the box as a click on the box's text does.
class TermsLabel : public QLabel {
public:
    TermsLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), m_box(box)
    {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The release goes to QLabel first, then flips the box. toggle() emits toggled like a direct
    // click does, so the slot that clears the terms message runs too.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (m_box->isEnabled())
            m_box->toggle();
    }

private:
    QCheckBox* m_box;
};

} // namespace

std::optional<QString> SignupScreen::checkCompany(const QString& value)
{
    // Surrounding spaces do not count: " A " trims to one character and is refused, "AB" passes.
    if (value.trimmed().size() < 2)
        return QStringLiteral("Indiquez le nom de votre entreprise.");
    return std::nullopt;
}

std::optional<QString> SignupScreen::checkName(const QString& value)
{
    if (value.trimmed().size() < 2)
        return QStringLiteral("Indiquez votre nom.");
    return std::nullopt;
}

std::optional<QString> SignupScreen::checkEmail(const QString& value)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (value.trimmed().isEmpty())
        return QStringLiteral("Saisissez votre adresse e-mail.");
    if (!pattern.match(value.trimmed()).hasMatch())
        return QStringLiteral("Adresse e-mail invalide.");
    return std::nullopt;
}

std::optional<QString> SignupScreen::checkPassword(const QString& value)
{
    // Unlike the other checks this one does not trim, because submit sends the password exactly as
    // typed; spaces count towards the six.
    if (value.isEmpty())
        return QStringLiteral("Saisissez votre mot de passe.");
    if (value.size() < 6)
        return QStringLiteral("Au moins 6 caractères.");
    return std::nullopt;
}

// Turns an account service error code into a message. An unlisted code is shown as it is: "abc"
// gives "Création impossible (abc).". create also calls this with a literal code when an address
// is taken and cannot be resumed.
QString SignupScreen::authMessage(const QString& code)
{
    if (code == u"email-already-in-use")
        return QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter.");
    if (code == u"invalid-email")
        return QStringLiteral("Adresse e-mail invalide.");
    if (code == u"weak-password")
        return QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères.");
    if (code == u"network-request-failed")
        return QStringLiteral("Réseau indisponible. Vérifiez votre connexion et réessayez.");
    return QStringLiteral("Création impossible (%1).").arg(code);
}

SignupScreen::SignupScreen(state::AppContext context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("signupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new GradientPage(this);
    outer->addWidget(page);
    auto* pageLayout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    m_back = new QToolButton(page);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setToolTip(QStringLiteral("Retour à la connexion"));
    m_back->setIcon(icons::icon(QStringLiteral("arrow_back"), Qt::white, 24));
    m_back->setAutoRaise(true);
    top->addWidget(m_back);
    top->addWidget(new ZeryaLogo(32, page));
    top->addStretch();
    pageLayout->addLayout(top);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport must not fill its background either, or it would cover the gradient around the
    // card.
    scroll->viewport()->setAutoFillBackground(false);
    auto* centre = new QWidget;
    auto* centreLayout = new QHBoxLayout(centre);
    auto* card = new QFrame(centre);
    card->setObjectName(QStringLiteral("signupCard"));
    card->setMaximumWidth(kSignupCardMaxWidth);
    card->setAutoFillBackground(true);
    card->setStyleSheet(
        QStringLiteral("QFrame#signupCard { border-radius: %1px; background: palette(base); }").arg(kSignupCardRadius));
    centreLayout->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(centre);
    // QScrollArea makes its widget fill its background; one that fills but
    // never paints counts as opaque and hides the gradient beneath it.
    centre->setAutoFillBackground(false);
    pageLayout->addWidget(scroll, 1);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    auto* title = new QLabel(QStringLiteral("Créer le compte entreprise"), card);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
    title->setWordWrap(true);
    auto* subtitle = new QLabel(QStringLiteral("Votre espace est prêt en une minute."), card);
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    // Each field call creates the edit and the error label and stores them in the members passed
    // by reference, so these calls must come before anything that uses m_email, m_password or
    // m_phone.
    layout->addWidget(field(m_company, m_companyError, QStringLiteral("storefront"),
                            QStringLiteral("Nom de l'entreprise"), QStringLiteral("company"), &checkCompany));
    layout->addWidget(field(m_name, m_nameError, QStringLiteral("person"), QStringLiteral("Votre nom"),
                            QStringLiteral("name"), &checkName));
    layout->addWidget(field(m_email, m_emailError, QStringLiteral("email"), QStringLiteral("E-mail professionnel"),
                            QStringLiteral("email"), &checkEmail));
    layout->addWidget(field(m_password, m_passwordError, QStringLiteral("lock_outline"),
                            QStringLiteral("Mot de passe"), QStringLiteral("password"), &checkPassword));
    // The phone is optional: a null rule means no check, and submit does not look at it.
    layout->addWidget(field(m_phone, m_phoneError, QStringLiteral("phone"), QStringLiteral("Téléphone (facultatif)"),
                            QStringLiteral("phone"), nullptr));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addPasswordToggle(m_password, theme::ZeryaTheme::current().hint);

    const QString termsText =
        QStringLiteral("J'accepte les conditions d'utilisation et la politique de confidentialité de Zerya.");
    auto* termsRow = new QHBoxLayout;
    m_terms = new QCheckBox(card);
    m_terms->setObjectName(QStringLiteral("termsBox"));
    // The box carries no text of its own, so screen readers get the terms from here.
    m_terms->setAccessibleName(termsText);
    m_termsLabel = new TermsLabel(termsText, m_terms, card);
    m_termsLabel->setObjectName(QStringLiteral("termsLabel"));
    termsRow->addWidget(m_terms, 0, Qt::AlignTop);
    termsRow->addWidget(m_termsLabel, 1);
    layout->addLayout(termsRow);

    auto* note = new QLabel(QStringLiteral("✔ Sans carte bancaire. Le module e-mail est actif immédiatement ; "
                                           "WhatsApp Business peut être ajouté ensuite par notre équipe."),
                            card);
    note->setWordWrap(true);
    QColor noteTint = theme::successGreen();
    noteTint.setAlphaF(0.1);
    // The two-argument arg fills %1 and %2 in one pass; the single ones that follow take the
    // lowest marker left, %3 then %4.
    note->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px; }")
                            .arg(theme::css(theme::successGreen()), theme::css(noteTint))
                            .arg(theme::radius::m)
                            .arg(theme::space::s));
    layout->addWidget(note);

    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("signupError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px; }")
                               .arg(theme::css(theme::brandRed()), theme::css(theme::errorBackground()))
                               .arg(theme::radius::m)
                               .arg(theme::space::s));
    m_error->hide();
    layout->addWidget(m_error);

    m_submit = new QPushButton(QStringLiteral("Créer mon espace"), card);
    m_submit->setObjectName(QStringLiteral("createButton"));
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; min-height: 50px;"
                                           "border-radius: %3px; font-weight: 600; }")
                                .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                .arg(theme::radius::l));
    // A layout on the button itself keeps the ring centred inside it; setBusy empties the button's
    // text while the ring shows.
    auto* submitLayout = new QHBoxLayout(m_submit);
    submitLayout->setAlignment(Qt::AlignCenter);
    m_ring = new ProgressRing(20, 2, m_submit);
    m_ring->setColor(Qt::white);
    m_ring->hide();
    submitLayout->addWidget(m_ring);
    layout->addWidget(m_submit);

    // Ticking the box clears only the terms message; a server failure shown in the same box stays.
    connect(m_terms, &QCheckBox::toggled, this, [this](bool accepted) {
        if (accepted && m_error->text() == kTermsRequired)
            showError(std::nullopt);
    });
    // The same signal is emitted at the end of a successful sign-up, so a receiver cannot tell
    // from it whether the user went back or finished.
    connect(m_back, &QToolButton::clicked, this, &SignupScreen::closed);
    connect(m_submit, &QPushButton::clicked, this, &SignupScreen::submit);
}

SignupScreen::~SignupScreen() = default;

// Builds one labelled input with its error line and hands both back through the reference
// parameters. The box has no parent until the caller adds it to a layout. The object names derive
// from name: "email" gives "emailField" and "emailError".
QWidget* SignupScreen::field(QLineEdit*& edit, QLabel*& error, const QString& icon, const QString& label,
                             const QString& name, Rule rule)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, theme::space::xs, 0, 0);
    layout->setSpacing(theme::space::xxs);
    edit = new QLineEdit(box);
    edit->setObjectName(name + QStringLiteral("Field"));
    edit->setPlaceholderText(label);
    QAction* lead = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    theme::ZeryaTheme::follow(lead, [lead, icon] {
        lead->setIcon(icons::icon(icon, theme::ZeryaTheme::current().hint, 20));
    });
    const QString errorName = name + QStringLiteral("Error");
    error = rule ? reservedFieldError(errorName, box) : sheetFieldError(errorName, box);
    layout->addWidget(edit);
    layout->addWidget(error);
    // A message goes as soon as its field is corrected.
    if (rule)
        clearFieldErrorOnceValid(edit, error, [rule](const QString& text) { return !rule(text); });
    return box;
}

// Disabling the back button along with the inputs keeps the user from leaving through it midway.
// Each path of create that still has its page must call this with false, or the form stays locked.
void SignupScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{m_company, m_name, m_email, m_password, m_phone, m_terms,
                                                      m_termsLabel, m_back, m_submit})
        w->setEnabled(!busy);
    m_submit->setText(busy ? QString() : QStringLiteral("Créer mon espace"));
    m_ring->setVisible(busy);
}

void SignupScreen::showError(const std::optional<QString>& message)
{
    // With no message the text is emptied as well as hidden, so the comparison with the terms
    // message cannot match a stale one.
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void SignupScreen::submit()
{
    // The flag is tested besides disabling the button, so any other route to this method cannot
    // start a second sign-up.
    if (m_busy)
        return;
    bool ok = true;
    // All four checks run even after one has failed, so every wrong field shows its message at
    // once and a corrected one is cleared. An empty verdict means the value passed.
    const auto check = [&ok](QLabel* label, const std::optional<QString>& verdict) {
        setFieldError(label, verdict);
        ok = ok && !verdict;
    };
    check(m_companyError, checkCompany(m_company->text()));
    check(m_nameError, checkName(m_name->text()));
    check(m_emailError, checkEmail(m_email->text()));
    check(m_passwordError, checkPassword(m_password->text()));
    if (!ok)
        return;
    // Reached only once the fields are valid, so the terms message does not appear on top of field
    // errors.
    if (!m_terms->isChecked()) {
        showError(kTermsRequired);
        return;
    }
    // Must come before create: a QCoro task runs at once up to its first suspension, and create
    // itself ends the busy state.
    setBusy(true);
    showError(std::nullopt);
    create(m_company->text().trimmed(), m_name->text().trimmed(), m_email->text().trimmed().toLower(),
           m_password->text(), m_phone->text().trimmed());
}

// Asks the sign-up function whether it would accept this workspace; an empty result means go on.
// The arguments are a copy, so the "check" entry added here does not reach the real call that
// create makes later with the same map.
QCoro::Task<std::optional<QString>> SignupScreen::workspaceRefusal(QVariantMap args)
{
    args.insert(QStringLiteral("check"), true);
    try {
        data::CallableClient client;
        auto call = client.call(QStringLiteral("signupTenant"), args);
        co_await std::move(call);
    } catch (const data::CallableException& e) {
        // A server that reads the caller first refuses the unsigned question: it is there.
        if (e.status() == u"UNAUTHENTICATED")
            co_return std::nullopt;
        // The server's own words are shown, followed by the assurance that holds because no
        // account has been requested yet.
        co_return e.message() + kNoAccountMade;
    } catch (const std::exception&) {
        co_return kCreationImpossible + kNoAccountMade;
    }
    co_return std::nullopt;
}

// Signs in with the typed password and returns true only if the account has no tenantId claim,
// leaving it signed in for the workspace call. Each other outcome signs out and returns false. It
// touches no member of the page, so it can run on after the page is destroyed.
QCoro::Task<bool> SignupScreen::resumeAccountWithoutWorkspace(QString email, QString password)
{
    // A shared pointer of its own keeps the service alive across the suspensions below.
    const std::shared_ptr<cloud::Auth> accounts = cloud::cloudServices().auth;
    try {
        auto signIn = accounts->signInWithEmailAndPassword(email, password);
        co_await std::move(signIn);
        auto token = accounts->getIdTokenResult(true);
        const cloud::IdTokenResult result = co_await std::move(token);
        // A missing claim reads as an invalid QVariant, whose string is empty, so it counts as
        // having no workspace.
        if (result.claims.value(QStringLiteral("tenantId")).toString().isEmpty())
            co_return true;
    } catch (const std::exception&) {
    }
    // Not this person's password, or an account that already has its workspace.
    if (accounts->currentUser()) {
        // When the account already has its workspace, the sign-in above has succeeded and has to
        // be undone. This stands after the handler because C++ allows no co_await inside a catch
        // block. A failed sign-out is ignored and the answer is still false.
        try {
            auto signOut = accounts->signOut();
            co_await std::move(signOut);
        } catch (const std::exception&) {
        }
    }
    co_return false;
}

// The strings are taken by value because submit passes temporaries that are gone once the
// coroutine first suspends. After the workspace question it works on locals alone until the page
// is known to still exist, and failure, once set, makes the remaining creation steps be skipped.
QCoro::Task<void> SignupScreen::create(QString company, QString name, QString email, QString password, QString phone)
{
    using End = state::AuthController::SignupEnd;
    // Becomes null when the page is destroyed, which is how the end of the sign-up can tell.
    QPointer<SignupScreen> self(this);
    // Read before the first suspension, so that later steps need not reach m_context through a
    // page that may be gone.
    state::AuthController* auth = m_context.auth;
    const QVariantMap args{{QStringLiteral("company"), company},
                           {QStringLiteral("adminName"), name},
                           {QStringLiteral("phone"), phone}};

    // No account is made for a workspace that its server could not create.
    std::optional<QString> failure = co_await guarded(this, workspaceRefusal(args));
    if (failure) {
        // This return comes before beginSignup, so there is nothing to end yet.
        setBusy(false);
        showError(failure);
        co_return;
    }

    // Records how far the sign-up got and rises only after a step has succeeded. A new address
    // goes from NoAccount to WithoutWorkspace to WithWorkspace; a refused weak password stays at
    // NoAccount.
    End end = End::NoAccount;
    bool addressTaken = false;
    auth->beginSignup();
    try {
        auto account = cloud::cloudServices().auth->createUserWithEmailAndPassword(email, password);
        co_await std::move(account);
        end = End::WithoutWorkspace;
    } catch (const cloud::AuthException& e) {
        // A taken address is not yet a failure. It is only noted here, since the attempt to resume
        // needs co_await, which a handler cannot contain.
        addressTaken = e.code() == u"email-already-in-use";
        if (!addressTaken)
            failure = authMessage(e.code());
    } catch (const std::exception&) {
        failure = kCreationImpossible;
    }
    // An account that an earlier sign-up left without its workspace finishes
    // here, given its own password.
    if (addressTaken) {
        if (co_await resumeAccountWithoutWorkspace(email, password))
            end = End::WithoutWorkspace;
        else
            failure = authMessage(QStringLiteral("email-already-in-use"));
    }
    // The typed name is the account's own, so that the session opens with it;
    // should this fail, the workspace's user document still carries it.
    if (!failure)
        co_await auth->updateDisplayName(name);
    if (!failure) {
        // Runs for a new account and a resumed one alike. The map has no "check" entry this time,
        // so this is the request that creates the workspace.
        try {
            data::CallableClient client;
            auto call = client.call(QStringLiteral("signupTenant"), args);
            co_await std::move(call);
            end = End::WithWorkspace;
        } catch (const data::CallableException& e) {
            // The account exists by now, so the message says so. The end state stays
            // WithoutWorkspace, the case a later attempt with the same address and password can
            // resume.
            failure = e.message()
                      + QStringLiteral("\n\nVotre compte a bien été créé : reconnectez-vous puis contactez-nous si le "
                                       "problème persiste.");
        } catch (const std::exception&) {
            failure = kCreationImpossible;
        }
    }
    // The page stays while the session of the new workspace is resolved.
    try {
        // Reached after failures too, so that the sign-up begun above is closed with the state it
        // really got to. An error thrown here is shown only if no earlier one is, since the first
        // cause says more.
        auto ended = auth->endSignup(end);
        co_await std::move(ended);
    } catch (const std::exception&) {
        if (!failure)
            failure = kCreationImpossible;
    }
    // Begun, the sign-up goes to its end even once the page is gone.
    endIfGone(self);
    // Members are used again from here on, so these lines must stay after the check that the page
    // still exists.
    setBusy(false);
    if (failure) {
        showError(failure);
        co_return;
    }
    // Emitted last: a receiver may dispose of the page, and nothing after it touches a member.
    emit closed();
}

} // namespace zerya::ui
