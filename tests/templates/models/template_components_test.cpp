/*
 * Checks the path between the composer's form and the component list of a template, in both
 * directions. composantsModele turns a FormulaireModele into HEADER, BODY, FOOTER and BUTTONS
 * maps, with composantsBoutons tested on its own for single buttons. formulaireDepuis goes the
 * other way and fills a form from an existing WhatsAppTemplate, either to edit it or to copy it.
 * The remaining tests cover what the user sees: the preview made by apercuDe, the wording of
 * failures and the type given to a sample. Most expectations compare whole maps, so an extra key
 * fails as surely as a missing one.
 */
#include "templates/models/template_components.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// A form with only a name and a body; the other fields keep the defaults of FormulaireModele. The
// default body has no variable, so its BODY component needs no example.
FormulaireModele standard(const QString& body = QStringLiteral("Votre facture est prête, merci."))
{
    FormulaireModele f;
    f.nom = QStringLiteral("facture_prete");
    f.corps = body;
    return f;
}

// Returns the first component of that type, or an empty map when there is none. The header cases
// rely on this: an empty expected map stands for "no header sent".
QVariantMap componentOf(const QList<QVariantMap>& components, const QString& type)
{
    for (const QVariantMap& c : components) {
        if (c.value(QStringLiteral("type")).toString() == type)
            return c;
    }
    return {};
}

// Serves both as a component of the source template and as the header kept by a form, so the tests
// can check that it passes through unchanged.
const QVariantMap kKeptImageHeader{{"type", "HEADER"},
                                   {"format", "IMAGE"},
                                   {"example", QVariantMap{{"header_handle", QVariantList{"4::aW1hZ2U="}}}}};

} // namespace

TEST(TemplateComponents, EachHeaderKind)
{
    // The type decides, not leftover text: "none" sends no header although a text is set. Texts
    // and examples are trimmed, and a text left blank after that gives no header at all. A
    // variable always comes with an example, "exemple" when the user gave none.
    struct Case {
        const char* what;
        TypeEnTete type;
        QString text;
        QString example;
        std::optional<QVariantMap> kept;
        QVariantMap expected; // empty: no header component
    } cases[] = {
        {"none", TypeEnTete::none, "Ignoré", "", {}, {}},
        {"text", TypeEnTete::text, "  Votre reçu  ", "", {}, {{"type", "HEADER"}, {"format", "TEXT"}, {"text", "Votre reçu"}}},
        {"text with a variable", TypeEnTete::text, "Reçu {{1}}", " MLK000123 ", {},
         {{"type", "HEADER"}, {"format", "TEXT"}, {"text", "Reçu {{1}}"},
          {"example", QVariantMap{{"header_text", QVariantList{"MLK000123"}}}}}},
        {"text with a variable, no example", TypeEnTete::text, "Reçu {{1}}", "", {},
         {{"type", "HEADER"}, {"format", "TEXT"}, {"text", "Reçu {{1}}"},
          {"example", QVariantMap{{"header_text", QVariantList{"exemple"}}}}}},
        {"blank text", TypeEnTete::text, "   ", "", {}, {}},
        {"location", TypeEnTete::location, "", "", {}, {{"type", "HEADER"}, {"format", "LOCATION"}}},
        // A new media template sends its sample beside the list, not in it.
        {"new image", TypeEnTete::image, "", "", {}, {}},
        {"new video", TypeEnTete::video, "", "", {}, {}},
        {"new document", TypeEnTete::document, "", "", {}, {}},
        // An edit sends the edited template's own media header back.
        {"edited image", TypeEnTete::image, "", "", kKeptImageHeader, kKeptImageHeader},
        {"edited image now a video", TypeEnTete::video, "", "", kKeptImageHeader, {}},
    };
    for (const Case& c : cases) {
        FormulaireModele f = standard();
        f.enTete = c.type;
        f.texteEnTete = c.text;
        f.exempleEnTete = c.example;
        // The kept header is sent only while its format agrees with the chosen type. An IMAGE
        // header kept while the type is now video is dropped, as it would contradict the choice.
        f.enTeteConserve = c.kept;
        const QList<QVariantMap> components = composantsModele(f);
        EXPECT_EQ(componentOf(components, "HEADER"), c.expected) << c.what;
        ASSERT_FALSE(components.isEmpty());
        // The header, when there is one, comes before the body, so BODY is expected at index 1
        // with a header and at index 0 without.
        EXPECT_EQ(components.at(c.expected.isEmpty() ? 0 : 1).value("type"), "BODY") << c.what;
    }
}

TEST(TemplateComponents, BodyExamplesFooterAndOrder)
{
    FormulaireModele f = standard(QStringLiteral(" Bonjour {{1}}, facture {{2}} de {{3}} merci. "));
    // The examples are one text split at the commas. Blank pieces are dropped rather than kept in
    // place, so "A, ,B" gives A and B for the first two variables and the third takes "exemple".
    f.exemplesCorps = QStringLiteral("A, ,B");
    f.piedDePage = QStringLiteral("  Zerya  ");
    f.boutons = {{TypeBouton::quickReply, "Oui", "", ""}};
    QList<QVariantMap> components = composantsModele(f);
    ASSERT_EQ(components.size(), 3);
    // body_text is a list inside a list: the inner one holds one value for each variable, in
    // order.
    EXPECT_EQ(components[0], (QVariantMap{{"type", "BODY"},
                                          {"text", "Bonjour {{1}}, facture {{2}} de {{3}} merci."},
                                          {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"A", "B", "exemple"}}}}}}));
    EXPECT_EQ(components[1], (QVariantMap{{"type", "FOOTER"}, {"text", "Zerya"}}));
    EXPECT_EQ(components[2].value("type"), "BUTTONS");

    // Four examples for three variables: the surplus D is cut, so the number of values follows the
    // body and not the input.
    f.exemplesCorps = QStringLiteral("A,B,C,D");
    f.piedDePage = QStringLiteral("   ");
    f.boutons.clear();
    components = composantsModele(f);
    ASSERT_EQ(components.size(), 1);
    EXPECT_EQ(components[0].value("example").toMap().value("body_text"), (QVariantList{QVariantList{"A", "B", "C"}}));
}

TEST(TemplateComponents, Buttons)
{
    // Each button is given as type, text, value and example. It is left out when the field its
    // kind depends on is blank: the text of a quick reply, the address of a link, the number of a
    // call, the code to copy. A personal link without {{1}} gets it appended after exactly one
    // slash, so ".../suivi" and ".../suivi/" both give ".../suivi/{{1}}", while one already placed
    // stays where it is. Without an example, {{1}} is replaced by "exemple" in the address.
    struct Case {
        const char* what;
        BoutonFormulaire button;
        QVariantMap expected; // empty: left out
    } cases[] = {
        {"quick reply", {TypeBouton::quickReply, " Oui ", "ignoré", ""}, {{"type", "QUICK_REPLY"}, {"text", "Oui"}}},
        {"quick reply without text", {TypeBouton::quickReply, "  ", "", ""}, {}},
        {"link", {TypeBouton::url, "Site", " https://kora.cd ", ""},
         {{"type", "URL"}, {"text", "Site"}, {"url", "https://kora.cd"}}},
        {"link without address", {TypeBouton::url, "Site", " ", ""}, {}},
        {"personal link", {TypeBouton::urlDynamic, "Suivi", "https://kora.cd/suivi", ""},
         {{"type", "URL"}, {"text", "Suivi"}, {"url", "https://kora.cd/suivi/{{1}}"},
          {"example", QVariantList{"https://kora.cd/suivi/exemple"}}}},
        {"personal link ending in a slash", {TypeBouton::urlDynamic, "Suivi", "https://kora.cd/suivi/", " https://kora.cd/suivi/MLK1 "},
         {{"type", "URL"}, {"text", "Suivi"}, {"url", "https://kora.cd/suivi/{{1}}"},
          {"example", QVariantList{"https://kora.cd/suivi/MLK1"}}}},
        {"personal link already placed", {TypeBouton::urlDynamic, "Suivi", "https://kora.cd/{{1}}/voir", ""},
         {{"type", "URL"}, {"text", "Suivi"}, {"url", "https://kora.cd/{{1}}/voir"},
          {"example", QVariantList{"https://kora.cd/exemple/voir"}}}},
        {"call", {TypeBouton::phone, "Appeler", " +243810000000 ", ""},
         {{"type", "PHONE_NUMBER"}, {"text", "Appeler"}, {"phone_number", "+243810000000"}}},
        {"call without number", {TypeBouton::phone, "Appeler", "", ""}, {}},
        {"copy code without text", {TypeBouton::copyCode, "", " PROMO10 ", ""}, {{"type", "COPY_CODE"}, {"example", "PROMO10"}}},
        {"copy code without code", {TypeBouton::copyCode, "Code", "", ""}, {}},
    };
    for (const Case& c : cases) {
        const QVariantList sent = composantsBoutons({c.button});
        // The two outcomes need separate checks: a list holding one empty map is not equal to an
        // empty list.
        if (c.expected.isEmpty())
            EXPECT_TRUE(sent.isEmpty()) << c.what;
        else
            EXPECT_EQ(sent, QVariantList{c.expected}) << c.what;
    }
}

TEST(TemplateComponents, Authentication)
{
    // The expiry is free text from the form. " 10 " becomes the number 10, while an empty text,
    // "0" and "abc" give no footer instead of an error. The package and hash go out for one tap
    // and zero tap but not for copy code, and the accepted terms only for zero tap: the copy code
    // case ticks them and they still must not appear.
    struct Case {
        const char* what;
        TypeOtp otp;
        QString expiry;
        bool security;
        bool termsTicked;
        QList<QVariantMap> expected;
    } cases[] = {
        {"copy code, hidden package fields ignored", TypeOtp::copyCode, " 10 ", true, true,
         {{{"type", "BODY"}, {"add_security_recommendation", true}},
          {{"type", "FOOTER"}, {"code_expiration_minutes", 10}},
          {{"type", "BUTTONS"}, {"buttons", QVariantList{QVariantMap{{"type", "OTP"}, {"otp_type", "COPY_CODE"}}}}}}},
        {"empty expiry: no footer", TypeOtp::oneTap, "", false, false,
         {{{"type", "BODY"}, {"add_security_recommendation", false}},
          {{"type", "BUTTONS"},
           {"buttons", QVariantList{QVariantMap{{"type", "OTP"}, {"otp_type", "ONE_TAP"}, {"package_name", "org.kora.app"},
                                                {"signature_hash", "K8a/AINcGX7"}}}}}}},
        {"zero tap, terms ticked", TypeOtp::zeroTap, "0", true, true,
         {{{"type", "BODY"}, {"add_security_recommendation", true}},
          {{"type", "BUTTONS"},
           {"buttons", QVariantList{QVariantMap{{"type", "OTP"}, {"otp_type", "ZERO_TAP"}, {"package_name", "org.kora.app"},
                                                {"signature_hash", "K8a/AINcGX7"}, {"zero_tap_terms_accepted", true}}}}}}},
        {"zero tap, terms not ticked", TypeOtp::zeroTap, "abc", true, false,
         {{{"type", "BODY"}, {"add_security_recommendation", true}},
          {{"type", "BUTTONS"},
           {"buttons", QVariantList{QVariantMap{{"type", "OTP"}, {"otp_type", "ZERO_TAP"}, {"package_name", "org.kora.app"},
                                                {"signature_hash", "K8a/AINcGX7"}, {"zero_tap_terms_accepted", false}}}}}}},
    };
    for (const Case& c : cases) {
        // Every ordinary part is filled in with something to ignore. Because the whole list is
        // compared below, a header, body text, footer or quick reply that slipped into an
        // authentication template would fail the case.
        FormulaireModele f = standard();
        f.categorie = QStringLiteral("AUTHENTICATION");
        f.enTete = TypeEnTete::text;
        f.texteEnTete = QStringLiteral("Ignoré");
        f.piedDePage = QStringLiteral("Ignoré");
        f.boutons = {{TypeBouton::quickReply, "Ignoré", "", ""}};
        f.otp = c.otp;
        f.expiration = c.expiry;
        f.recommandationSecurite = c.security;
        f.conditionsZeroTap = c.termsTicked;
        // The spaces around the package must be gone in the expected maps.
        f.paquetAndroid = QStringLiteral(" org.kora.app ");
        f.empreinte = QStringLiteral("K8a/AINcGX7");
        EXPECT_EQ(composantsModele(f), c.expected) << c.what;
    }
}

TEST(TemplateComposerFilling, FromAnEditedTemplateOrACopy)
{
    // The source is uneven on purpose: types in lower case, two rows of body examples, numbers
    // where text is usual, and a quick reply without text. Reading it must cope with all of these.
    const WhatsAppTemplate source(
        "suivi_colis", "APPROVED", "MARKETING", "en_US",
        {kKeptImageHeader,
         QVariantMap{{"type", "BODY"},
                     {"text", "Bonjour {{1}}, colis {{2}}."},
                     {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"Kabongo", 12}, QVariantList{"x"}}}}}},
         QVariantMap{{"type", "FOOTER"}, {"text", "Kora"}},
         QVariantMap{{"type", "buttons"},
                     {"buttons", QVariantList{QVariantMap{{"type", "url"}, {"text", "Suivre"}, {"url", "https://kora.cd/{{1}}"},
                                                          {"example", QVariantList{"https://kora.cd/MLK1"}}},
                                              QVariantMap{{"type", "URL"}, {"text", "Site"}, {"url", "https://kora.cd"}},
                                              QVariantMap{{"type", "PHONE_NUMBER"}, {"text", "Appeler"}, {"phone_number", "+243"}},
                                              QVariantMap{{"type", "COPY_CODE"}, {"example", 1234}},
                                              QVariantMap{{"type", "QUICK_REPLY"}}}}}},
        QStringLiteral("991"));

    // The second argument tells a copy (true) from an edit (false).
    const FormulaireModele edited = formulaireDepuis(source, false);
    EXPECT_EQ(edited.nom, "suivi_colis");
    EXPECT_EQ(edited.langue, "en_US");
    EXPECT_EQ(edited.categorie, "MARKETING");
    EXPECT_EQ(edited.enTete, TypeEnTete::image);
    EXPECT_EQ(edited.enTeteConserve, kKeptImageHeader);
    EXPECT_EQ(edited.corps, "Bonjour {{1}}, colis {{2}}.");
    // Only the first row of examples is used; "x" from the second is ignored. The number 12
    // becomes text, and the values are joined with commas, the form that composantsModele splits
    // again.
    EXPECT_EQ(edited.exemplesCorps, "Kabongo, 12");
    EXPECT_EQ(edited.piedDePage, "Kora");
    // A URL button with {{1}} in its address comes back as urlDynamic with its first example, one
    // without it as url. The phone number and the code to copy both land in the value. The quick
    // reply without text keeps its row here, even though sending would leave it out.
    const QList<std::tuple<TypeBouton, QString, QString, QString>> rows{
        {TypeBouton::urlDynamic, "Suivre", "https://kora.cd/{{1}}", "https://kora.cd/MLK1"},
        {TypeBouton::url, "Site", "https://kora.cd", ""},
        {TypeBouton::phone, "Appeler", "+243", ""},
        {TypeBouton::copyCode, "", "1234", ""},
        {TypeBouton::quickReply, "", "", ""}};
    // Stops the test if the counts differ, since the loop indexes both lists with the same i.
    ASSERT_EQ(edited.boutons.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const auto& [type, text, value, example] = rows[i];
        EXPECT_EQ(edited.boutons[i].type, type) << i;
        EXPECT_EQ(edited.boutons[i].texte, text) << i;
        EXPECT_EQ(edited.boutons[i].valeur, value) << i;
        EXPECT_EQ(edited.boutons[i].exemple, example) << i;
    }
    // Editing sends the image header back untouched.
    EXPECT_EQ(composantsModele(edited).first(), kKeptImageHeader);

    // A copy loses the name and the kept header but stays an image template. Sent as it is, it
    // would have no HEADER component, like the "new image" case above, since a copy needs a sample
    // of its own.
    const FormulaireModele copy = formulaireDepuis(source, true);
    EXPECT_TRUE(copy.nom.isEmpty());
    EXPECT_EQ(copy.enTete, TypeEnTete::image);
    EXPECT_FALSE(copy.enTeteConserve);
    EXPECT_EQ(copy.boutons.size(), 5);

    // The header format is also read without regard to case: "location" is recognised.
    const WhatsAppTemplate located("ici", "APPROVED", "UTILITY", "fr",
                                   {QVariantMap{{"type", "HEADER"}, {"format", "location"}},
                                    QVariantMap{{"type", "BODY"}, {"text", "Nous sommes ici."}}});
    EXPECT_EQ(formulaireDepuis(located, false).enTete, TypeEnTete::location);
    // A format the form does not know falls back to no header instead of failing.
    const WhatsAppTemplate odd("x", "APPROVED", "UTILITY", "fr", {QVariantMap{{"type", "HEADER"}, {"format", "GIF"}}});
    EXPECT_EQ(formulaireDepuis(odd, false).enTete, TypeEnTete::none);
}

TEST(TemplateComposerPreview, AuthenticationShowsMetaTextsOnly)
{
    FormulaireModele f = standard(QStringLiteral("Ignoré"));
    // The preview needs only a label: the link is shown although it has no address, a button that
    // composantsBoutons would not send. The quick reply with a blank text is hidden.
    f.boutons = {{TypeBouton::url, " Site ", "", ""}, {TypeBouton::quickReply, "   ", "", ""}};
    f.piedDePage = QStringLiteral("  Kora ");
    ApercuModele a = apercuDe(f);
    EXPECT_EQ(a.corps, "Ignoré");
    EXPECT_EQ(a.piedDePage, QStringLiteral("Kora"));
    EXPECT_EQ(a.boutons, (QList<QPair<TypeBouton, QString>>{{TypeBouton::url, "Site"}}));

    // Same form, only the category and expiry change: the typed body, footer and buttons must now
    // give way to the fixed texts.
    f.categorie = QStringLiteral("AUTHENTICATION");
    f.expiration = QStringLiteral(" 15 ");
    a = apercuDe(f);
    EXPECT_EQ(a.corps, "123456 est votre code de vérification.");
    // recommandationSecurite has not been touched yet, so this line comes from the form's default.
    EXPECT_EQ(a.ligneSecurite, QStringLiteral("Pour votre sécurité, ne le partagez pas."));
    EXPECT_EQ(a.piedDePage, QStringLiteral("Ce code expire dans 15 minutes."));
    EXPECT_EQ(a.boutons, (QList<QPair<TypeBouton, QString>>{{TypeBouton::quickReply, "Copier le code"}}));
    // An expiry that is not a number removes the footer line from the preview, just as it removes
    // the FOOTER component when sending.
    f.expiration = QStringLiteral("abc");
    f.recommandationSecurite = false;
    a = apercuDe(f);
    EXPECT_FALSE(a.piedDePage);
    EXPECT_FALSE(a.ligneSecurite);
}

TEST(TemplateComposerWording, FailuresAndSampleTypes)
{
    // Known failures are recognised by a part of their text and replaced by a full sentence.
    // Otherwise the bracketed prefix is removed, so "[x] Nom déjà pris" shows "Nom déjà pris". A
    // "]" with no opening bracket is not a prefix, and that text stays whole.
    const std::pair<QString, QString> failures[] = {
        {"[firebase_storage/unknown] oups", "L'échantillon n'a pas pu être déposé. Vérifiez le fichier et votre connexion, puis réessayez."},
        {"network down", "Pas de connexion : le modèle n'est pas parti. Rien n'est perdu, réessayez une fois le réseau revenu."},
        {"[cloud/permission-denied] non", "Vous n'avez pas le droit de créer un modèle pour cette entreprise."},
        {"[x] Nom déjà pris", "Nom déjà pris"},
        {"] commence ainsi", "] commence ainsi"},
    };
    for (const auto& [text, shown] : failures)
        EXPECT_EQ(echecEnClair(text), shown) << text.toStdString();

    // Extensions match in upper or lower case. One that is not recognised, such as "facture", gets
    // the generic binary type.
    const std::pair<QString, QString> mimes[] = {{"JPG", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},
                                                 {"mp4", "video/mp4"},  {"PDF", "application/pdf"},
                                                 {"facture", "application/octet-stream"}};
    for (const auto& [ext, mime] : mimes)
        EXPECT_EQ(mimePourExtension(ext), mime) << ext.toStdString();
}
