/*
 * Follows WhatsApp templates and the account behind them from end to end: creation, review,
 * editing, deletion, statistics, account linking and test messages. Most tests first link an
 * account for the signed-in workspace, then work through the repositories the app uses, or call
 * the server by name when they need to send arguments or read refusals directly. Review runs in
 * the background, so a test that needs an approved template must wait for it before going on.
 * Stored documents serve both as input, for the statistics, and as evidence of what was sent.
 */
#include "tests/server/server_fixture.h"

#include "automations/data/test_message_repository.h"
#include "common/models/auto_message_content.h"
#include "templates/data/template_repository.h"
#include "templates/data/whatsapp_admin_repository.h"
#include "templates/models/template_analytics.h"
#include "templates/models/whatsapp_state.h"

#include <QDeadlineTimer>

namespace zerya::test {
namespace {

QVariantMap templatesBody(const QString& text)
{
    return {{QStringLiteral("type"), QStringLiteral("BODY")}, {QStringLiteral("text"), text}};
}

// A template that passes the checks: the variable is numbered from 1 and the text does not open on
// it. The footer is there so that the edit test can see it disappear.
QList<QVariantMap> templatesStandard(const QString& body = QStringLiteral("Bonjour {{1}}, votre commande est prête."))
{
    return {templatesBody(body),
            {{QStringLiteral("type"), QStringLiteral("FOOTER")}, {QStringLiteral("text"), QStringLiteral("Merci")}}};
}

// Arguments for calling createTemplate by name, without the repository. The category defaults to
// UTILITY, which the refusal case about the copy code button relies on.
QVariantMap templatesCreateArgs(const QString& name, const QVariantList& components,
                                const QString& category = QStringLiteral("UTILITY"))
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("category"), category},
            {QStringLiteral("language"), QStringLiteral("fr")},
            {QStringLiteral("components"), components},
            {QStringLiteral("allowCategoryChange"), false}};
}

// The repositories take a list of maps, while the raw call data needs a list of variants. This
// converts one into the other and keeps the order.
QVariantList templatesVariants(const QList<QVariantMap>& maps)
{
    QVariantList out;
    for (const QVariantMap& m : maps)
        out << m;
    return out;
}

class TemplatesTest : public ServerTest {
protected:
    // An administrator of t1 with the sandbox's account linked.
    TestUser templatesAdmin(const QString& tenant = QStringLiteral("t1"))
    {
        TestUser admin = signInAs(QStringLiteral("tenant_admin"), tenant);
        await(data::TemplateRepository().setWabaId(QStringLiteral("1029384756")));
        return admin;
    }

    // Lists with the current session, so it sees the signed-in workspace's templates. It returns
    // the first one with that name whatever its language; an empty result therefore means that no
    // language of it is left.
    std::optional<models::WhatsAppTemplate> templatesListed(const QString& name)
    {
        for (const models::WhatsAppTemplate& t : await(data::TemplateRepository().list())) {
            if (t.name() == name)
                return t;
        }
        return std::nullopt;
    }

    // Lists the templates until this one is approved: the review is a job of the server's worker.
    std::optional<models::WhatsAppTemplate> templatesAwaitApproved(const QString& name)
    {
        // Each round lists again and then lets pending events run, until approval or the deadline.
        // Running out of time gives an empty result, so callers assert on it before reading the
        // template.
        QDeadlineTimer deadline(test::patienceMs());
        while (!deadline.hasExpired()) {
            const auto listed = templatesListed(name);
            if (listed && listed->isApproved())
                return listed;
            drainEvents();
        }
        return std::nullopt;
    }

    // The message of a refused call ("" when it succeeded).
    QString templatesRefusalText(const QString& name, const QVariantMap& data)
    {
        try {
            call(name, data);
        } catch (const data::CallableException& e) {
            return e.message();
        }
        return {};
    }

    // Replaces the server while keeping the same backend, so stored documents outlive the restart.
    // The old server is released before the new one starts on that backend, and installApp() comes
    // last, once there is a new server. Call it before signing in, as the review test does.
    void templatesRestart(int reviewDelayMs)
    {
        server.reset();
        server::ServerOptions options = quickServerOptions(mailOutFolder());
        options.templateReviewDelayMs = reviewDelayMs;
        server = server::EmbeddedServer::start(cloud.backend, options);
        installApp();
    }
};

TEST_F(TemplatesTest, CreatedTemplateIsListedWithItsDateAndApprovedAfterReview)
{
    templatesAdmin();
    data::TemplateRepository repository;
    EXPECT_EQ(await(repository.currentWabaId(QStringLiteral("t1"))), QStringLiteral("1029384756"));

    // The reply comes before the review, so its status is PENDING even though the template is
    // approved shortly after. Its id must be the one the list shows later.
    const QVariantMap reply = await(repository.create(QStringLiteral("commande_prete"), QStringLiteral("UTILITY"),
                                                      QStringLiteral("fr"), templatesStandard(), false));
    EXPECT_EQ(reply.value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));

    const auto approved = templatesAwaitApproved(QStringLiteral("commande_prete"));
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->id(), reply.value(QStringLiteral("id")).toString());
    EXPECT_EQ(approved->language(), QStringLiteral("fr"));
    EXPECT_EQ(approved->category(), QStringLiteral("UTILITY"));
    EXPECT_EQ(approved->bodyText(), QStringLiteral("Bonjour {{1}}, votre commande est prête."));
    EXPECT_EQ(approved->footerText(), QStringLiteral("Merci"));
    EXPECT_EQ(approved->variableCount(), 1);
    // The template list's creation date comes from the workspace's own documents.
    EXPECT_TRUE(await(repository.creations(QStringLiteral("t1"))).contains(QStringLiteral("commande_prete")));
}

TEST_F(TemplatesTest, TemplateUnderReviewIsListedPendingAndCannotBeEdited)
{
    // The delay is in milliseconds: 3,600,000 is one hour, far longer than the test runs, so the
    // template is still pending when the edit is tried. With the quick options it could be
    // approved in between, and the edit would then be accepted.
    templatesRestart(3'600'000);
    templatesAdmin();
    data::TemplateRepository repository;
    const QVariantMap reply = await(repository.create(QStringLiteral("relance_douce"), QStringLiteral("MARKETING"),
                                                      QStringLiteral("fr"), templatesStandard(), true));
    const auto listed = templatesListed(QStringLiteral("relance_douce"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status(), QStringLiteral("PENDING"));
    // The id, category and components are the template's own, so what remains to refuse is its
    // state: under review, it cannot be changed.
    EXPECT_EQ(refusal(QStringLiteral("editTemplate"), {{QStringLiteral("id"), reply.value(QStringLiteral("id"))},
                                                       {QStringLiteral("category"), QStringLiteral("MARKETING")},
                                                       {QStringLiteral("components"), templatesVariants(templatesStandard())}}),
              QStringLiteral("FAILED_PRECONDITION"));
}

TEST_F(TemplatesTest, CallsAreCheckedForArgumentsRoleAndWorkspace)
{
    // The order matters: t2 is linked first and t1 last, so the session ends in t1 and bienvenue
    // is created there. Linking t2 as well means that its refusals below are about the template
    // and not about a missing account.
    templatesAdmin(QStringLiteral("t2"));
    templatesAdmin();
    const QVariantMap created = call(QStringLiteral("createTemplate"),
                                     templatesCreateArgs(QStringLiteral("bienvenue"), templatesVariants(templatesStandard())));
    const QString id = created.value(QStringLiteral("id")).toString();
    const QVariantMap edit{{QStringLiteral("id"), id},
                           {QStringLiteral("category"), QStringLiteral("UTILITY")},
                           {QStringLiteral("components"), templatesVariants(templatesStandard())}};
    // The bounds are in seconds and 86,400 apart, which is one day. A case below swaps them to get
    // a period that ends before it starts.
    const QVariantMap analytics{{QStringLiteral("templateId"), id},
                                {QStringLiteral("start"), 1'700'000'000},
                                {QStringLiteral("end"), 1'700'086'400}};

    struct Case {
        const char* what;
        QString role;
        QString tenant;
        QString function;
        QVariantMap data;
        QString status;
    };
    const QString admin = QStringLiteral("tenant_admin");
    const QString agent = QStringLiteral("agent");
    const QString t1 = QStringLiteral("t1");
    const QString t2 = QStringLiteral("t2");
    // An empty status means the call is accepted. Agents may create and list templates, but
    // editing, deleting and the account settings are refused to them. Naming another workspace
    // gives PERMISSION_DENIED, while using another workspace's template id gives NOT_FOUND, the
    // same answer as for a template that does not exist.
    const Case cases[] = {
        {"an agent submits a template", agent, t1, QStringLiteral("createTemplate"),
         templatesCreateArgs(QStringLiteral("rappel_agent"), templatesVariants(templatesStandard())), QString()},
        {"an agent lists them", agent, t1, QStringLiteral("listTemplates"), {}, QString()},
        {"the same name and language twice", admin, t1, QStringLiteral("createTemplate"),
         templatesCreateArgs(QStringLiteral("bienvenue"), templatesVariants(templatesStandard())),
         QStringLiteral("ALREADY_EXISTS")},
        {"a name with capitals", admin, t1, QStringLiteral("createTemplate"),
         templatesCreateArgs(QStringLiteral("Bienvenue"), templatesVariants(templatesStandard())),
         QStringLiteral("INVALID_ARGUMENT")},
        {"components that are no list", admin, t1, QStringLiteral("createTemplate"),
         {{QStringLiteral("name"), QStringLiteral("x1")}, {QStringLiteral("language"), QStringLiteral("fr")},
          {QStringLiteral("category"), QStringLiteral("UTILITY")}, {QStringLiteral("components"), QStringLiteral("BODY")}},
         QStringLiteral("INVALID_ARGUMENT")},
        {"an identifier with a slash", admin, t1, QStringLiteral("editTemplate"),
         {{QStringLiteral("id"), QStringLiteral("a/b")}}, QStringLiteral("INVALID_ARGUMENT")},
        {"a WABA ID in letters", admin, t1, QStringLiteral("setTenantWaba"),
         {{QStringLiteral("wabaId"), QStringLiteral("mon-compte")}}, QStringLiteral("INVALID_ARGUMENT")},
        {"a test number too short", agent, t1, QStringLiteral("sendTestMessage"),
         {{QStringLiteral("phone"), QStringLiteral("+243 90")},
          {QStringLiteral("content"), QVariantMap{{QStringLiteral("text"), QStringLiteral("Bonjour")}}}},
         QStringLiteral("INVALID_ARGUMENT")},
        {"a period ending before it starts", agent, t1, QStringLiteral("templateAnalytics"),
         {{QStringLiteral("templateId"), id}, {QStringLiteral("start"), 1'700'086'400}, {QStringLiteral("end"), 1'700'000'000}},
         QStringLiteral("INVALID_ARGUMENT")},
        {"an agent edits", agent, t1, QStringLiteral("editTemplate"), edit, QStringLiteral("PERMISSION_DENIED")},
        {"an agent deletes", agent, t1, QStringLiteral("deleteTemplate"), {{QStringLiteral("name"), QStringLiteral("bienvenue")}},
         QStringLiteral("PERMISSION_DENIED")},
        {"an agent sets the WABA ID", agent, t1, QStringLiteral("setTenantWaba"),
         {{QStringLiteral("wabaId"), QStringLiteral("123456789")}}, QStringLiteral("PERMISSION_DENIED")},
        {"an agent reads the account", agent, t1, QStringLiteral("whatsappStatus"), {{QStringLiteral("tenantId"), t1}},
         QStringLiteral("PERMISSION_DENIED")},
        {"an agent switches calling", agent, t1, QStringLiteral("setCalling"), {{QStringLiteral("enabled"), true}},
         QStringLiteral("PERMISSION_DENIED")},
        {"a workspace admin sets the App ID", admin, t1, QStringLiteral("setMetaAppId"),
         {{QStringLiteral("appId"), QStringLiteral("1234567890123456")}}, QStringLiteral("PERMISSION_DENIED")},
        {"t2 reads t1's account", admin, t2, QStringLiteral("whatsappStatus"), {{QStringLiteral("tenantId"), t1}},
         QStringLiteral("PERMISSION_DENIED")},
        {"t2 unlinks t1", admin, t2, QStringLiteral("whatsappUnlink"),
         {{QStringLiteral("tenantId"), t1}, {QStringLiteral("confirmation"), t1}}, QStringLiteral("PERMISSION_DENIED")},
        {"t2 edits t1's template", admin, t2, QStringLiteral("editTemplate"), edit, QStringLiteral("NOT_FOUND")},
        {"t2 deletes t1's template", admin, t2, QStringLiteral("deleteTemplate"),
         {{QStringLiteral("name"), QStringLiteral("bienvenue")}, {QStringLiteral("id"), id}}, QStringLiteral("NOT_FOUND")},
        {"t2 reads t1's statistics", agent, t2, QStringLiteral("templateAnalytics"), analytics, QStringLiteral("NOT_FOUND")},
    };
    // Signs in anew for each row, so no case inherits the role or workspace of the one before. The
    // cases do share stored data: the duplicate name is refused because bienvenue was created
    // above.
    for (const Case& c : cases) {
        signInAs(c.role, c.tenant);
        EXPECT_EQ(refusal(c.function, c.data), c.status) << c.what;
    }

    // Nothing of t1 reached t2's list, and t1's template is still there.
    signInAs(admin, t2);
    // The deletions tried by an agent and by t2 were both aimed at bienvenue, so finding it in
    // t1's list shows that neither took effect before being refused.
    EXPECT_TRUE(await(data::TemplateRepository().list()).isEmpty());
    signInAs(agent, t1);
    EXPECT_TRUE(templatesListed(QStringLiteral("bienvenue")));
}

TEST_F(TemplatesTest, RefusalsNameTheFieldAsTheComposerDoes)
{
    templatesAdmin();
    const QVariantMap quick{{QStringLiteral("type"), QStringLiteral("QUICK_REPLY")}, {QStringLiteral("text"), QStringLiteral("Oui")}};
    const QVariantMap link{{QStringLiteral("type"), QStringLiteral("URL")},
                           {QStringLiteral("text"), QStringLiteral("Voir")},
                           {QStringLiteral("url"), QStringLiteral("https://exemple.com")}};
    // The body is fixed and acceptable, so a refusal can only come from the buttons passed in.
    const auto withButtons = [](const QVariantList& buttons) {
        return QVariantList{templatesBody(QStringLiteral("Votre rendez-vous est confirmé.")),
                            QVariantMap{{QStringLiteral("type"), QStringLiteral("BUTTONS")}, {QStringLiteral("buttons"), buttons}}};
    };
    // A one-tap code button without the Android package it needs; the missing name is the point of
    // the case that uses it.
    const QVariantMap oneTap{{QStringLiteral("type"), QStringLiteral("OTP")}, {QStringLiteral("otp_type"), QStringLiteral("ONE_TAP")}};

    struct Case {
        const char* what;
        QVariantMap data;
        QString message;
    };
    // Messages are compared in full: the field's label, a colon, then the reason. Each case uses a
    // name of its own, so none can be refused as a duplicate. In the numbering case the text holds
    // {{1}} and {{3}}, and the message lists the numbers found, 1 and 3. In the AUTHENTICATION
    // case the body has no text, and yet the complaint is about the package.
    const Case cases[] = {
        {"no body", templatesCreateArgs(QStringLiteral("a1"), {}), QStringLiteral("Corps : Le corps du message est obligatoire.")},
        {"a body opening on a variable", templatesCreateArgs(QStringLiteral("a2"), {templatesBody(QStringLiteral("{{1}} votre colis"))}),
         QStringLiteral("Corps : Le message ne peut pas COMMENCER par une variable.")},
        {"a gap in the numbering",
         templatesCreateArgs(QStringLiteral("a3"), {templatesBody(QStringLiteral("Bonjour {{1}}, total {{3}} francs."))}),
         QStringLiteral("Corps : Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : 1, 3).")},
        {"a link without https",
         templatesCreateArgs(QStringLiteral("a4"), withButtons({QVariantMap{{QStringLiteral("type"), QStringLiteral("URL")},
                                                                            {QStringLiteral("text"), QStringLiteral("Voir")},
                                                                            {QStringLiteral("url"), QStringLiteral("exemple.com")}}})),
         QStringLiteral("Bouton 1 : L'adresse doit commencer par https://")},
        {"quick replies split by a link", templatesCreateArgs(QStringLiteral("a5"), withButtons({quick, link, quick})),
         QStringLiteral("Boutons : Les boutons d'un même type doivent se suivre : regroupez-les.")},
        {"a code to copy outside marketing",
         templatesCreateArgs(QStringLiteral("a6"), withButtons({QVariantMap{{QStringLiteral("type"), QStringLiteral("COPY_CODE")},
                                                                            {QStringLiteral("example"), QStringLiteral("PROMO25")}}})),
         QStringLiteral("Boutons : Le bouton « copier un code » n'existe que dans la catégorie Marketing.")},
        {"automatic fill without its package",
         templatesCreateArgs(QStringLiteral("a7"),
                             {QVariantMap{{QStringLiteral("type"), QStringLiteral("BODY")}},
                              QVariantMap{{QStringLiteral("type"), QStringLiteral("BUTTONS")}, {QStringLiteral("buttons"), QVariantList{oneTap}}}},
                             QStringLiteral("AUTHENTICATION")),
         QStringLiteral("Paquet Android : Le remplissage automatique exige le nom du paquet.")},
        {"an unknown category", templatesCreateArgs(QStringLiteral("a8"), templatesVariants(templatesStandard()), QStringLiteral("PROMO")),
         QStringLiteral("Catégorie : « PROMO » n'est pas une catégorie : MARKETING, UTILITY ou AUTHENTICATION.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(templatesRefusalText(QStringLiteral("createTemplate"), c.data), c.message) << c.what;
    // A refusal must leave nothing behind: the list is still empty after the eight attempts.
    EXPECT_TRUE(await(data::TemplateRepository().list()).isEmpty());
}

TEST_F(TemplatesTest, EditKeepsTheMediaHeaderAndDeleteRemovesEveryLanguage)
{
    templatesAdmin();
    data::TemplateRepository repository;
    // The media description is passed apart from the components, which is why the edit below can
    // leave the header out without losing it.
    const QVariantMap media{{QStringLiteral("format"), QStringLiteral("IMAGE")},
                            {QStringLiteral("sampleUrl"), QStringLiteral("file:///tmp/echantillon.png")},
                            {QStringLiteral("mime"), QStringLiteral("image/png")}};
    const QString id = await(repository.create(QStringLiteral("promo_image"), QStringLiteral("MARKETING"), QStringLiteral("fr"),
                                               templatesStandard(QStringLiteral("Nos nouveautés sont arrivées.")), false, media))
                           .value(QStringLiteral("id"))
                           .toString();
    // The wait is needed because a template under review refuses edits.
    ASSERT_TRUE(templatesAwaitApproved(QStringLiteral("promo_image")));

    // The composer sends no header back when editing.
    const QList<QVariantMap> edited{templatesBody(QStringLiteral("Nos soldes commencent demain."))};
    // An accepted edit sends the template back to review, so its status is PENDING again and the
    // test waits a second time. Without that wait, the category change below could be refused for
    // the review in progress instead of for the category.
    EXPECT_EQ(await(repository.edit(id, QStringLiteral("MARKETING"), edited)).value(QStringLiteral("status")).toString(),
              QStringLiteral("PENDING"));
    const auto again = templatesAwaitApproved(QStringLiteral("promo_image"));
    ASSERT_TRUE(again);
    // What is sent replaces the former components, so the footer, absent from the edit, is gone.
    // The image header is the exception and stays.
    EXPECT_EQ(again->bodyText(), QStringLiteral("Nos soldes commencent demain."));
    EXPECT_TRUE(again->veutImage());
    EXPECT_FALSE(again->footerText());
    // An approved template keeps its category.
    EXPECT_EQ(refusal(QStringLiteral("editTemplate"), {{QStringLiteral("id"), id},
                                                       {QStringLiteral("category"), QStringLiteral("UTILITY")},
                                                       {QStringLiteral("components"), templatesVariants(edited)}}),
              QStringLiteral("INVALID_ARGUMENT"));

    // The same name is accepted a second time because the language differs; only the pair of name
    // and language has to be unique. The template now exists in fr and en_US, which gives the
    // removal two versions to delete.
    QVariantMap english = templatesCreateArgs(QStringLiteral("promo_image"), templatesVariants(templatesStandard()),
                                              QStringLiteral("MARKETING"));
    english.insert(QStringLiteral("language"), QStringLiteral("en_US"));
    call(QStringLiteral("createTemplate"), english);
    // The shortcut is set so that the removal can be seen to clear it along with the template it
    // points to.
    await(repository.setShortcut(QStringLiteral("t1"), QStringLiteral("promo_image"), QStringLiteral("promo")));

    await(repository.remove(QStringLiteral("promo_image")));
    EXPECT_FALSE(templatesListed(QStringLiteral("promo_image")));
    EXPECT_TRUE(await(repository.shortcuts(QStringLiteral("t1"))).isEmpty());
    // Deleting again reports NOT_FOUND rather than succeeding quietly, which also confirms that no
    // language was left under that name.
    EXPECT_EQ(refusal(QStringLiteral("deleteTemplate"), {{QStringLiteral("name"), QStringLiteral("promo_image")}}),
              QStringLiteral("NOT_FOUND"));
}

TEST_F(TemplatesTest, AccountReadsConnectedUntilUnlinked)
{
    // Signs in without templatesAdmin(), which would link the account at once, because the first
    // reading has to be of a workspace with none.
    signInAs(QStringLiteral("tenant_admin"));
    data::WhatsappAdminRepository admin(QStringLiteral("t1"));
    EXPECT_FALSE(await(admin.etat()).raccorde);

    await(data::TemplateRepository().setWabaId(QStringLiteral("1029384756")));
    models::EtatWhatsApp etat = await(admin.etat());
    EXPECT_TRUE(etat.raccorde);
    EXPECT_EQ(etat.nomVerifie, QStringLiteral("Entreprise t1"));
    EXPECT_FALSE(etat.numeroAffiche.isEmpty());
    // Reduces the requirements to their states, in order, so the whole list can be compared at
    // once. Position 4, counting from 0, is the profile: manquant here, ok once it has been filled
    // in below.
    const auto checklist = [](const models::EtatWhatsApp& e) {
        QStringList states;
        for (const models::ExigenceMeta& item : e.exigences(QStringLiteral("https://business.example")))
            states << item.etat;
        return states;
    };
    // Linked, verified, name approved, reviewed, profile still empty, nothing to pay.
    EXPECT_EQ(checklist(etat), (QStringList{"ok", "ok", "ok", "ok", "manquant", "ok", "inconnu"}));

    await(admin.enregistrerProfil(QStringLiteral("Votre pharmacie"), QStringLiteral("12 avenue du Port, Gombe"),
                                  QStringLiteral("Médicaments et conseils."), QStringLiteral("contact@pharma.test"),
                                  QStringLiteral("HEALTH"), {QStringLiteral("https://pharma.test")}));
    // The length 8 is given so that the array holds exactly the signature bytes, without the
    // closing zero. With 64 filler bytes the logo is 72 bytes long, well under the 1024 allowed
    // when it is read back.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x');
    await(admin.enregistrerLogo(QString::fromLatin1(png.toBase64()), QStringLiteral("image/png")));
    etat = await(admin.etat());
    EXPECT_EQ(etat.profil.about, QStringLiteral("Votre pharmacie"));
    EXPECT_EQ(etat.profil.vertical, QStringLiteral("HEALTH"));
    EXPECT_EQ(etat.profil.websites, QStringList{QStringLiteral("https://pharma.test")});
    EXPECT_EQ(checklist(etat).at(4), QStringLiteral("ok"));
    // Follows the picture's address back to storage and compares the bytes, which proves that the
    // logo survived the base64 transfer and that the profile points to it.
    EXPECT_EQ(await(cloud.storage()->getData(cloud.storage()->pathFromUrl(etat.profil.profilePictureUrl), 1024)), png);

    // A wrong confirmation is refused with the server's words; the right one unlinks.
    try {
        // The confirmation must be the workspace's own name. ADD_FAILURE is needed because a call
        // that went through would throw nothing and the test would carry on as if it had been
        // refused.
        await(admin.delier(QStringLiteral("t2")));
        ADD_FAILURE() << "unlinked with another workspace's name";
    } catch (const data::WhatsappAdminException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("« t1 »"))) << e.message().toStdString();
    }
    EXPECT_TRUE(await(admin.delier(QStringLiteral("t1"))).desabonne);
    // The unlinking shows in three places: the account state, the stored WABA ID, which becomes
    // empty, and wabaInfo, which now fails for want of an account.
    EXPECT_FALSE(await(admin.etat()).raccorde);
    EXPECT_FALSE(await(data::TemplateRepository().currentWabaId(QStringLiteral("t1"))));
    EXPECT_EQ(refusal(QStringLiteral("wabaInfo")), QStringLiteral("FAILED_PRECONDITION"));
}

TEST_F(TemplatesTest, DiagnosticsCallingBillingAndAppId)
{
    templatesAdmin();
    data::TemplateRepository repository;
    // Read before the switch, to show that ENABLED further down comes from setCalling and was not
    // there from the start.
    EXPECT_EQ(await(repository.wabaInfo()).value(QStringLiteral("calling")).toMap().value(QStringLiteral("status")).toString(),
              QStringLiteral("NOT_SET"));
    await(repository.setCalling(true));
    const QVariantMap info = await(repository.wabaInfo());
    EXPECT_EQ(info.value(QStringLiteral("wabaId")).toString(), QStringLiteral("1029384756"));
    EXPECT_EQ(info.value(QStringLiteral("calling")).toMap().value(QStringLiteral("status")).toString(), QStringLiteral("ENABLED"));
    EXPECT_EQ(info.value(QStringLiteral("phone")).toMap().value(QStringLiteral("verified_name")).toString(),
              QStringLiteral("Entreprise t1"));

    const QVariantMap billing = await(repository.billing());
    // Nothing has been sent, so the cost is zero, but the currency must be given all the same.
    EXPECT_EQ(billing.value(QStringLiteral("totals")).toMap().value(QStringLiteral("cost")).toDouble(), 0.0);
    EXPECT_FALSE(billing.value(QStringLiteral("currency")).toString().isEmpty());

    // The App ID is empty until the platform sets it, and reading it then is not an error.
    EXPECT_EQ(await(repository.metaAppId()), QString());
    signInAs(QStringLiteral("super_admin"));
    // The super administrator is allowed to set the App ID, so this refusal is about the value: a
    // space among the digits is not accepted.
    EXPECT_EQ(refusal(QStringLiteral("setMetaAppId"), {{QStringLiteral("appId"), QStringLiteral("12 34")}}),
              QStringLiteral("INVALID_ARGUMENT"));
    await(data::TemplateRepository().setMetaAppId(QStringLiteral("1234567890123456")));
    // Set by the super administrator and read by the administrator of t2: the App ID belongs to
    // the platform as a whole and not to one workspace.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(await(data::TemplateRepository().metaAppId()), QStringLiteral("1234567890123456"));
}

TEST_F(TemplatesTest, StatisticsCountTheWorkspacesOwnSends)
{
    templatesAdmin();
    data::TemplateRepository repository;
    const QString id = await(repository.create(QStringLiteral("suivi"), QStringLiteral("UTILITY"), QStringLiteral("fr"),
                                               templatesStandard(), false))
                           .value(QStringLiteral("id"))
                           .toString();
    // Written in local time, like the bounds of the period, and converted to UTC when stored. The
    // days of the statistics are therefore compared as local dates.
    const QDateTime day = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    put(QStringLiteral("tenants/t1/conversations/243900000001"), {{QStringLiteral("contactName"), QStringLiteral("Awa")}});
    put(QStringLiteral("tenants/t1/conversations/243900000002"), {{QStringLiteral("contactName"), QStringLiteral("Ben")}});
    struct Send {
        const char* conversation;
        const char* status;
        const char* language;
        QDateTime at;
    };
    // Three of the six count: the read one of 5 March, and the delivered and the sent ones of 6
    // March. The others are left out in turn because the sending failed, because the language is
    // en_US while the template is fr, and because 40 days later is 14 April, after the period.
    const Send sends[] = {
        {"243900000001", "read", "fr", day},         {"243900000001", "delivered", "fr", day.addDays(1)},
        {"243900000002", "sent", "fr", day.addDays(1)}, {"243900000002", "failed", "fr", day},
        {"243900000002", "read", "en_US", day},     {"243900000002", "read", "fr", day.addDays(40)},
    };
    // The counter runs across both conversations, giving m1 to m6, so no message overwrites
    // another.
    int n = 0;
    for (const Send& s : sends) {
        put(QStringLiteral("tenants/t1/conversations/%1/messages/m%2").arg(QString::fromLatin1(s.conversation)).arg(++n),
            {{QStringLiteral("direction"), QStringLiteral("outgoing")},
             {QStringLiteral("type"), QStringLiteral("template")},
             {QStringLiteral("templateName"), QStringLiteral("suivi")},
             {QStringLiteral("templateLang"), QString::fromLatin1(s.language)},
             {QStringLiteral("status"), QString::fromLatin1(s.status)},
             {QStringLiteral("timestamp"), s.at.toUTC()}});
    }

    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime end(QDate(2026, 3, 30), QTime(23, 59));
    const models::TemplateAnalytics stats =
        models::TemplateAnalytics::fromMap(await(repository.analytics(id, QStringLiteral("UTILITY"), start, end)));
    // The counts are cumulative: a read message was also delivered and sent, and a delivered one
    // was also sent. Hence 3 sent, 2 delivered (one of them read) and 1 read.
    EXPECT_EQ(stats.sent, 3);
    EXPECT_EQ(stats.delivered, 2);
    EXPECT_EQ(stats.read, 1);
    // One entry per day from 1 to 30 March, including days without sends. Index 4 is therefore 5
    // March, with one message, and index 5 is 6 March, with two.
    ASSERT_EQ(stats.daily.size(), 30);
    EXPECT_EQ(stats.daily.at(4).start.date(), QDate(2026, 3, 5));
    EXPECT_EQ(stats.daily.at(4).sent, 1);
    EXPECT_EQ(stats.daily.at(5).sent, 2);
    EXPECT_EQ(await(repository.enableInsights()).value(QStringLiteral("enabled")).toBool(), true);
}

TEST_F(TemplatesTest, TestMessageGoesOutWithItsVariablesFilled)
{
    templatesAdmin();
    // The middle button is blank on purpose: it must be dropped, leaving two. The number is typed
    // with a plus sign and spaces, and the conversation is then found under its digits alone,
    // 243900000123.
    models::AutoMessageContent content;
    content.text = QStringLiteral("{salutation} {client}, ici {agent} de {entreprise}.");
    content.kind = models::AutoMessageKind::Buttons;
    content.buttons = {QStringLiteral("Oui"), QStringLiteral("  "), QStringLiteral("Plus tard")};
    data::TestMessageRepository repository(QStringLiteral("t1"));
    await(repository.send(content, QStringLiteral("Mme Mabéla"), QStringLiteral(" +243 900 000 123 ")));

    std::optional<cloud::local::StoredDoc> sent;
    // The message may be stored after send() has returned, so the conversation is queried until
    // one appears. The assertion stops the test on a timeout, which keeps the access to sent below
    // from reading an empty optional.
    ASSERT_TRUE(waitUntil([&] {
        const auto messages = cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/conversations/243900000123/messages");
            return b.documents().query(spec);
        });
        if (!messages.isEmpty())
            sent = messages.first();
        return sent.has_value();
    }));
    const QVariantMap& m = sent->data;
    EXPECT_EQ(m.value(QStringLiteral("type")).toString(), QStringLiteral("interactive"));
    // No client name is known for a test number: its variable leaves no hole.
    const QString text = m.value(QStringLiteral("text")).toString();
    // Checks the end of the text, where the sender and the company are known, and leaves the
    // greeting open. The search for a brace then makes sure that no variable was left unfilled
    // anywhere, the greeting included.
    EXPECT_TRUE(text.endsWith(QStringLiteral(", ici Mme Mabéla de Entreprise t1."))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'{'));
    EXPECT_EQ(m.value(QStringLiteral("templateButtons")).toStringList(),
              (QStringList{QStringLiteral("Oui"), QStringLiteral("Plus tard")}));
    EXPECT_EQ(m.value(QStringLiteral("direction")).toString(), QStringLiteral("outgoing"));
}

} // namespace
} // namespace zerya::test
