#include "shell/ui/login_screen.h"

#include "shell/ui/signup_screen.h"
#include "shell_fixture.h"
#include "store/daos/account_dao.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using ui::LoginScreen;
using ui::SignupScreen;

namespace {

data::LocalAccount account(const QString& email, const QString& name)
{
    data::LocalAccount row;
    row.email = email;
    row.displayName = name;
    return row;
}

TEST(LoginSuggestions, MatchNameOrEmail)
{
    const QList<data::LocalAccount> accounts{account("awa@chez.sn", "Awa Diop"), account("bob@x.fr", "")};
    struct Case {
        const char* typed;
        QStringList emails;
    };
    for (const Case& c : {Case{"", {"awa@chez.sn", "bob@x.fr"}}, Case{"  DIOP ", {"awa@chez.sn"}},
                          Case{"x.fr", {"bob@x.fr"}}, Case{"zzz", {}}}) {
        QStringList found;
        for (const auto& row : LoginScreen::suggestionsFor(accounts, QString::fromUtf8(c.typed)))
            found << row.email;
        EXPECT_EQ(found, c.emails) << c.typed;
    }
}

TEST(SignupRules, FieldsAndAuthMessages)
{
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral(" A ")), QStringLiteral("Indiquez le nom de votre entreprise."));
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral("AB")), std::nullopt);
    EXPECT_EQ(SignupScreen::checkName(QStringLiteral("  ")), QStringLiteral("Indiquez votre nom."));
    for (const char* bad : {"a b@c.d", "abc@def", "@c.d", "a@.", "a@b."})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(bad)), QStringLiteral("Adresse e-mail invalide.")) << bad;
    for (const char* good : {" a@b.c ", "x.y@z.co.uk"})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(good)), std::nullopt) << good;
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("abcde")), QStringLiteral("Au moins 6 caractères."));
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("      ")), std::nullopt);
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("weak-password")),
              QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères."));
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("quota")), QStringLiteral("Création impossible (quota)."));
}

class LoginScreenTest : public test::ShellTest {};

TEST_F(LoginScreenTest, SignInShowsProgressThenTheControllersError)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    state::AppContext context = makeControllers();
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
    LoginScreen screen(context);
    screen.resize(500, 800);
    screen.show();

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* submit = screen.findChild<QPushButton*>(QStringLiteral("signInButton"));
    email->setText(user.email);
    password->setText(QStringLiteral("faux"));
    // While signing in, the inputs are off (the screen follows the controller first).
    bool sawSigningIn = false;
    QObject::connect(auth.get(), &state::AuthController::changed, &screen, [&] {
        if (auth->status() != state::AuthStatus::SigningIn)
            return;
        sawSigningIn = true;
        EXPECT_FALSE(email->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("signupButton"))->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->isEnabled());
    });
    submit->click();

    auto* error = screen.findChild<QLabel*>(QStringLiteral("errorBox"));
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Email ou mot de passe incorrect."));
    EXPECT_TRUE(sawSigningIn);
    EXPECT_TRUE(email->isEnabled());

    // Enter in the password field signs in.
    password->setText(user.password);
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
}

TEST_F(LoginScreenTest, PasswordVisibilityAndRememberedAccounts)
{
    test::await(database->accountDao().remember(QStringLiteral("Awa Diop"), QStringLiteral("awa@chez.sn"), QStringLiteral("t1")));
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    QApplication::setActiveWindow(&screen);

    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* toggle = screen.findChild<QAction*>(QStringLiteral("toggleMask"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Afficher"));
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Masquer"));

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* list = screen.findChild<QListWidget*>(QStringLiteral("emailSuggestions"));
    email->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1 && list->isVisible(); }));
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(email->text(), QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(LoginScreenTest, ForgottenPasswordDialog)
{
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("  inconnu@nulle.part "));

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    QDialog* dialog = screen.forgotDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("forgotEmail"))->text(), QStringLiteral("inconnu@nulle.part"));
    dialog->findChild<QPushButton*>(QStringLiteral("forgotCancel"))->click();
    test::drainEvents();
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    screen.forgotDialog()->findChild<QPushButton*>(QStringLiteral("forgotSend"))->click();
    // An unknown address reads like a known one.
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&screen) != nullptr; }));
    EXPECT_TRUE(ui::SnackBar::current(&screen)->findChild<QLabel*>()->text().contains(
        QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.")));
}

TEST_F(LoginScreenTest, SignupRefusesWithoutTermsAndReportsAUsedAddress)
{
    const test::TestUser existing = cloud.createUser(QStringLiteral("agent"));
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(existing.email.toUpper());
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
    auto* create = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    auto* error = screen.findChild<QLabel*>(QStringLiteral("signupError"));

    create->click();
    EXPECT_EQ(error->text(), QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer."));
    EXPECT_FALSE(screen.isBusy());

    screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    create->click();
    // The address is sent in lower case, and it already has an account.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(error->text(),
              QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter."));
}

TEST_F(LoginScreenTest, SignupWithoutCloudFunctionsKeepsTheNewAccount)
{
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("nouvelle@chez.sn"));
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
    screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("signupError"))->text(),
              QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste."
                             "\n\nVotre compte a bien été créé : "
                             "reconnectez-vous puis contactez-nous si le problème persiste."));
    EXPECT_TRUE(cloud.auth()->currentUser().has_value());
}

} // namespace
