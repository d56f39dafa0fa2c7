/*
 * Collects a new workspace's identity, its WhatsApp settings and its first administrator, and
 * sends them in one provisioning request. The constructor either stops at a refusal text or sets
 * m_repository and builds the form, so m_repository also tells whether the inputs exist. field()
 * records each input with its check in m_fields, and validate() runs through that list. submit()
 * validates, locks the button, copies the values, awaits the call, unlocks, then reports the
 * outcome.
 */
#include "operator/ui/onboarding_screen.h"

#include "agent/data/super_admin_repository.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kOnboardingIcon = 18;
// Space above and below a section's title.
constexpr int kOnboardingSectionGap = theme::space::s + theme::space::xxs;

// Compares plain ASCII ranges because QChar's own letter test would also let in capitals and
// accented letters. Capitals are dropped, not lowered: "Acme-2" becomes "cme-2".
bool onboardingAllowedChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// Drops what the identifier may not hold as it is typed or pasted, keeping
// the cursor after what was kept.
class OnboardingIdentifierValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        // Counts the kept characters left of the cursor, which must happen before input is
        // overwritten. With "a b c" and the cursor at 3, two are kept, so the text becomes "abc"
        // and the cursor goes to 2.
        int before = 0;
        for (int i = 0; i < pos && i < input.size(); ++i)
            if (onboardingAllowedChar(input.at(i)))
                ++before;
        input = OnboardingScreen::identifierFilter(input);
        pos = before;
        // Acceptable whatever was typed: Invalid would make QLineEdit reject the whole edit, and a
        // paste with one space in it would be lost instead of filtered. An empty identifier is
        // left to required().
        return Acceptable;
    }
};

QLabel* onboardingSection(const QString& title, QWidget* parent)
{
    QLabel* label = boldText(title, parent, QStringLiteral("onboardingSection"), theme::text::body);
    label->setContentsMargins(0, kOnboardingSectionGap, 0, kOnboardingSectionGap);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::brandRed()));
    });
    return label;
}

QFrame* onboardingInfo(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("onboardingInfo"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        // The rule names the box because QLabel derives from QFrame: a bare QFrame selector would
        // give the icon and the text their own background and rounded corners too.
        return QStringLiteral("QFrame#onboardingInfo{background:%1;border-radius:%2px;}")
            .arg(theme::css(theme::brandRed(t.dark ? 0.16 : 0.08)))
            .arg(theme::radius::l);
    });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    row->setSpacing(theme::space::s);
    row->addWidget(icons::glyphLabel(u"info_outline", theme::brandRed(), 20, box), 0, Qt::AlignTop);
    QLabel* text = plainText(QStringLiteral("Le client vous fournit son numéro (via Meta ou l'inscription guidée). Vous "
                                            "remplissez ci-dessous : l'entreprise fonctionne aussitôt dans la même "
                                            "application, à ses couleurs."),
                             box, QStringLiteral("onboardingInfoText"));
    QFont f = text->font();
    f.setPixelSize(theme::text::label);
    text->setFont(f);
    row->addWidget(text, 1);
    return box;
}

} // namespace

// As with the other checks, an empty result means the text is valid. Testing the trimmed text
// matches tenantToSend(), so a value of spaces only cannot pass here and then go out empty.
QString OnboardingScreen::required(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Champ requis") : QString();
}

// Measures the text untrimmed, since the password is sent untrimmed too; spaces at either end
// count towards the minimum.
QString OnboardingScreen::passwordCheck(const QString& text)
{
    return text.size() < kPasswordMin ? QStringLiteral("6 caractères minimum") : QString();
}

// Shared by the validator, so typed and pasted text follow the same rule; order is kept and
// nothing is substituted.
QString OnboardingScreen::identifierFilter(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (onboardingAllowedChar(c))
            out.append(c);
    return out;
}

// The form is laid out in call order: each field() and section title appends to m_form, so moving
// a call moves the input on screen and in m_fields.
OnboardingScreen::OnboardingScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("onboardingScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Ajouter une entreprise"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    // onBack may be unset, and calling an empty std::function throws, hence the test here and at
    // the end of submit().
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // A new workspace is the platform's business: the operator alone.
    if (!m_deps.user || !m_deps.user->isSuperAdmin()) {
        // This branch returns before m_repository and the inputs are created; tenantToSend() and
        // submit() test m_repository for that reason before they touch a field.
        QLabel* refused = plainText(data::SuperAdminException::kRefused, this, QStringLiteral("onboardingRefused"));
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        return;
    }
    // A client passed in Deps takes precedence; without one, a default-constructed client is used.
    m_repository.emplace(m_deps.client ? *m_deps.client : data::CallableClient());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("onboardingForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // Must be set before the first field() call, which adds its widgets to this layout.
    m_form = new QVBoxLayout(content);
    m_form->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    m_form->setSpacing(0);
    m_form->addWidget(onboardingInfo(content));
    m_form->addSpacing(theme::space::s);

    const auto requiredCheck = [](const QString& text) { return required(text); };
    m_form->addWidget(onboardingSection(QStringLiteral("Entreprise"), content));
    m_tenantId = field(QStringLiteral("Identifiant (ex. acme)"), QStringLiteral("onboardingTenantId"),
                       QStringLiteral("minuscules, sans espaces"), QString(), requiredCheck, content);
    // QLineEdit does not take ownership of a validator, so the input is also made its parent and
    // deletes it.
    m_tenantId->setValidator(new OnboardingIdentifierValidator(m_tenantId));
    m_tenantId->setInputMethodHints(Qt::ImhPreferLowercase | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_name = field(QStringLiteral("Nom de l'entreprise"), QStringLiteral("onboardingName"), QString(), QString(),
                   requiredCheck, content);
    // The brand red is both the starting value and the placeholder. Once the field is cleared the
    // colour still shows as a hint, but the required check fails.
    m_brandColor = field(QStringLiteral("Couleur de marque (hex)"), QStringLiteral("onboardingBrandColor"),
                         theme::css(theme::brandRed()).toUpper(), theme::css(theme::brandRed()).toUpper(), requiredCheck,
                         content);
    // The empty check makes this field optional: validate() accepts it blank, and an empty
    // language is then sent.
    m_lang = field(QStringLiteral("Langue des modèles"), QStringLiteral("onboardingLang"), QStringLiteral("fr"),
                   QStringLiteral("fr"), {}, content);

    m_form->addWidget(onboardingSection(QStringLiteral("WhatsApp Business"), content));
    m_phoneNumberId = field(QStringLiteral("phone_number_id"), QStringLiteral("onboardingPhoneNumberId"), QString(),
                            QString(), requiredCheck, content);
    m_wabaId = field(QStringLiteral("WABA id (optionnel)"), QStringLiteral("onboardingWabaId"), QString(), QString(), {},
                     content);
    m_token = field(QStringLiteral("Token permanent WhatsApp"), QStringLiteral("onboardingToken"), QString(), QString(),
                    requiredCheck, content);
    m_token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_token, theme::ZeryaTheme::current().hint);

    m_form->addWidget(onboardingSection(QStringLiteral("Administrateur de l'entreprise"), content));
    m_adminName = field(QStringLiteral("Nom complet"), QStringLiteral("onboardingAdminName"), QString(), QString(),
                        requiredCheck, content);
    m_adminEmail = field(QStringLiteral("Email"), QStringLiteral("onboardingAdminEmail"), QString(), QString(),
                         requiredCheck, content);
    m_adminEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Uses the length check in place of requiredCheck; an empty password fails it as well.
    m_adminPassword = field(QStringLiteral("Mot de passe (initial)"), QStringLiteral("onboardingAdminPassword"),
                            QString(), QString(), [](const QString& text) { return passwordCheck(text); }, content);
    m_adminPassword->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_adminPassword, theme::ZeryaTheme::current().hint);

    m_form->addSpacing(theme::space::s);
    m_create = new QPushButton(content);
    m_create->setObjectName(QStringLiteral("onboardingCreate"));
    theme::ZeryaTheme::makeRaised(m_create);
    connect(m_create, &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
    m_form->addWidget(m_create, 0, Qt::AlignLeft);
    m_form->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    lay->addWidget(scroll, 1);
    // The button was created without text or icon; this gives it both, so it has to come after
    // m_create is set.
    setSubmitting(false);
}

OnboardingScreen::~OnboardingScreen() = default;

// Adds the caption, the input and its error label to m_form, top to bottom, then registers the
// input for validate(). An input created any other way would not be checked on submit.
QLineEdit* OnboardingScreen::field(const QString& label, const QString& name, const QString& hint,
                                   const QString& initial, std::function<QString(const QString&)> check,
                                   QWidget* parent)
{
    m_form->addWidget(sheetCaption(label, parent));
    auto* edit = new QLineEdit(initial, parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(hint);
    m_form->addWidget(edit);
    // The error label's object name derives from the input's: "onboardingName" gives
    // "onboardingNameError".
    QLabel* error = sheetFieldError(name + QStringLiteral("Error"), parent);
    m_form->addWidget(error);
    m_form->addSpacing(theme::space::m);
    m_fields.append(Field{edit, error, std::move(check)});
    return edit;
}

// Goes through the whole list without stopping at the first error, so the user sees each wrong
// field at once. Fields that have become valid lose their old message in the same pass.
bool OnboardingScreen::validate()
{
    bool ok = true;
    for (const Field& f : m_fields) {
        const QString error = f.check ? f.check(f.edit->text()) : QString();
        f.error->setText(error);
        f.error->setVisible(!error.isEmpty());
        ok = ok && error.isEmpty();
    }
    return ok;
}

// Keeps m_submitting and the button in step; the flag is what submit() tests, so a direct call
// during a request is refused too.
void OnboardingScreen::setSubmitting(bool on)
{
    m_submitting = on;
    if (!m_create)
        return;
    m_create->setEnabled(!on);
    m_create->setText(on ? QStringLiteral("Création…") : QStringLiteral("Créer l'entreprise"));
    // While sending, the icon is one still frame of the ring; nothing here animates it.
    m_create->setIcon(on ? QIcon(ProgressRing::frame(kOnboardingIcon, 2, theme::onBrandRed(), 0))
                         : icons::icon(u"business", theme::onBrandRed(), kOnboardingIcon));
}

// Gives a default-built NewTenant on a refused screen, where there are no inputs to read.
data::NewTenant OnboardingScreen::tenantToSend() const
{
    data::NewTenant t;
    if (!m_repository)
        return t;
    t.tenantId = m_tenantId->text().trimmed();
    t.name = m_name->text().trimmed();
    t.brandColor = m_brandColor->text().trimmed();
    t.lang = m_lang->text().trimmed();
    t.phoneNumberId = m_phoneNumberId->text().trimmed();
    t.wabaId = m_wabaId->text().trimmed();
    t.token = m_token->text().trimmed();
    t.adminName = m_adminName->text().trimmed();
    t.adminEmail = m_adminEmail->text().trimmed();
    t.adminPassword = m_adminPassword->text(); // exactly as typed
    return t;
}

// Past the first guard, each outcome emits submitted(), a failed validation included: the signal
// means the attempt is over, not that it succeeded.
QCoro::Task<void> OnboardingScreen::submit()
{
    if (!m_repository || m_submitting)
        co_return;
    if (!validate()) {
        emit submitted();
        co_return;
    }
    // focusWidget() is null when no child of the screen has held the focus.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    setSubmitting(true);
    // Taken before the wait because only the button is locked, not the fields: the success message
    // names the workspace that was sent, even if the name was edited meanwhile.
    const data::NewTenant tenant = tenantToSend();
    // A copy held by the coroutine, so the request does not rely on the screen's m_repository
    // while it is pending.
    const data::AdminRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.provisionTenant(tenant));
    // Unlocks before looking at the result, so success and failure both give the button back.
    // After a failure the form keeps its values for another try.
    setSubmitting(false);
    if (!done) {
        SnackBar::failure(this, failureText(done.error()));
        emit submitted();
        co_return;
    }
    SnackBar::success(this, QStringLiteral("Entreprise « ") + tenant.name + QStringLiteral(" » créée ✅"));
    // Emitted before onBack, which may take the screen away; nothing uses the screen after that
    // call.
    emit submitted();
    if (m_deps.onBack)
        m_deps.onBack();
}

// Without an auth controller the user stays empty, and the constructor then shows the refusal
// instead of the form.
QWidget* creerOnboardingScreen(const ScreenArgs& args, QWidget* parent)
{
    OnboardingScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new OnboardingScreen(std::move(deps), parent);
}

} // namespace zerya::ui
