/*
 * Exercises the invoice settings page at two levels: its static rules on plain values, without
 * opening a page, and then the page itself against the test cloud. A page test usually seeds the
 * invoice record, opens the page, waits for the load and drives widgets found by object name. It
 * then reads the record back from the server and checks the message shown and which logo files
 * still exist. Loading, uploading, saving and deleting finish through the event loop, so steps
 * wait on a condition before they assert. Anything the page reads at opening, above all the
 * record, has to be in place before the page is opened.
 */
#include "catalogue/ui/invoice_settings_screen.h"

#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include "tests/settings/settings_world.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QUrl>

using namespace zerya;
using ui::InvoiceSettingsScreen;

namespace {

// Parsing folds each refused text to 0, so the rate alone can't tell an empty field from a bad
// one. The refusal text makes the difference: it is empty for "" and gives a reason for "-3",
// though both parse to 0.
TEST(InvoiceSettingsRules, RateTypedAndShown)
{
    // The comma and the dot both mark decimals, and outer spaces are dropped. "nan", "inf" and
    // "1e1" are here because general number parsers accept them. "1,000" could mean 1 or 1000, and
    // neither reading is taken: it gives 0.
    const struct {
        QString typed;
        double rate;
    } typed[] = {
        {"18,5", 18.5}, {"18.5", 18.5}, {" 16 ", 16.0}, {"", 0.0}, {"abc", 0.0}, {"12,5,3", 0.0},
        {"-3", 0.0},    {"150", 0.0},   {"nan", 0.0},   {"inf", 0.0}, {"1e1", 0.0}, {"1,000", 0.0},
    };
    for (const auto& c : typed)
        EXPECT_EQ(InvoiceSettingsScreen::parseRate(c.typed), c.rate) << c.typed.toStdString();
    EXPECT_EQ(InvoiceSettingsScreen::rateRefusal("-3"), "Taux de TVA : Le montant ne peut pas être négatif.");
    EXPECT_EQ(InvoiceSettingsScreen::rateRefusal("150"), "Taux de TVA : Montant trop grand : 100 au plus.");
    EXPECT_EQ(InvoiceSettingsScreen::rateRefusal(""), "");

    // Zero is shown as an empty field, the inverse of "" parsing to 0. A stored -2 is still
    // displayed as it is, although typing a negative rate is refused, and the shown text uses a
    // dot even though a comma may be typed.
    const struct {
        double rate;
        QString shown;
    } shown[] = {{0.0, ""}, {18.0, "18"}, {16.5, "16.5"}, {-2.0, "-2"}, {0.25, "0.25"}};
    for (const auto& c : shown)
        EXPECT_EQ(InvoiceSettingsScreen::rateText(c.rate), c.shown) << c.rate;
}

// A language outside the usual four is added in front, so a stored value such as "pt_BR" can still
// be selected. One already among them leaves the order alone: with "en" current, "en" stays in
// third place and isn't listed twice.
TEST(InvoiceSettingsRules, LanguagesOfferTheCurrentOneFirst)
{
    const QStringList usual{"fr", "fr_FR", "en", "en_US"};
    EXPECT_EQ(InvoiceSettingsScreen::languageChoices("pt_BR"), QStringList{"pt_BR"} + usual);
    EXPECT_EQ(InvoiceSettingsScreen::languageChoices("en"), usual);
    EXPECT_EQ(InvoiceSettingsScreen::languageChoices("fr"), usual);
}

// Without a header format the template has only a body. The header type is written in lower case
// here, while the sheet test further down sends "HEADER", so both spellings are covered.
models::WhatsAppTemplate invoiceTestTemplate(const QString& name, const QString& status, const QString& language,
                                             const QString& headerFormat = {})
{
    QList<QVariantMap> components{{{"type", "BODY"}, {"text", "Merci"}}};
    if (!headerFormat.isEmpty())
        components.prepend({{"type", "header"}, {"format", headerFormat}});
    return models::WhatsAppTemplate(name, status, "UTILITY", language, components);
}

// Approval filters first, then templates with a document header come before the rest, by name
// within each group. "brouillon" has a document header but is pending, so it drops out. "alpha"
// has an image header and ranks with "zeta", which has none. Status and format match in either
// case, as "approved" and "document" show.
TEST(InvoiceSettingsRules, ApprovedTemplatesDocumentHeadersFirst)
{
    const QList<models::WhatsAppTemplate> all{
        invoiceTestTemplate("zeta", "approved", "fr"),
        invoiceTestTemplate("brouillon", "PENDING", "fr", "document"),
        invoiceTestTemplate("recu", "APPROVED", "fr", "document"),
        invoiceTestTemplate("alpha", "APPROVED", "en", "IMAGE"),
        invoiceTestTemplate("facture", "APPROVED", "fr", "DOCUMENT"),
        invoiceTestTemplate("refuse", "REJECTED", "fr"),
    };
    QStringList names;
    for (const auto& t : InvoiceSettingsScreen::approvedTemplates(all))
        names << t.name();
    EXPECT_EQ(names, (QStringList{"facture", "recu", "alpha", "zeta"}));
}

// The longer side is limited to 600 pixels and the proportions are kept: 1200x300 becomes 600x150.
// An opaque image turns into a JPEG, while one with an alpha channel stays a PNG, since JPEG can't
// hold transparency. Smaller images aren't enlarged, and bytes that don't decode as an image
// throw.
TEST(InvoiceSettingsRules, LogoIsScaledDownAndKeepsItsTransparency)
{
    const auto encode = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage opaque(1200, 300, QImage::Format_RGB32);
    opaque.fill(Qt::blue);
    const auto photo = InvoiceSettingsScreen::prepareLogo(encode(opaque, "PNG"), "photo.png");
    // The extension has to follow the new encoding, so "photo.png" becomes "photo.jpg" once its
    // bytes are JPEG.
    EXPECT_EQ(photo.fileName, QStringLiteral("photo.jpg"));
    QImage back = QImage::fromData(photo.bytes, "JPG");
    EXPECT_EQ(back.size(), QSize(600, 150));

    QImage clear(400, 900, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const auto logo = InvoiceSettingsScreen::prepareLogo(encode(clear, "PNG"), "marque.png");
    EXPECT_EQ(logo.fileName, QStringLiteral("marque.png"));
    back = QImage::fromData(logo.bytes, "PNG");
    EXPECT_EQ(back.height(), 600);
    // 400 * 600 / 900 is 266.67, so the margin of one pixel accepts rounding either way.
    EXPECT_NEAR(back.width(), 267, 1);
    EXPECT_TRUE(back.hasAlphaChannel());

    QImage small(100, 80, QImage::Format_RGB32);
    small.fill(Qt::red);
    EXPECT_EQ(QImage::fromData(InvoiceSettingsScreen::prepareLogo(encode(small, "PNG"), "s.png").bytes).size(),
              QSize(100, 80));

    EXPECT_THROW(InvoiceSettingsScreen::prepareLogo("pas une image", "x.png"), UserFacingError);
}

// Base classes are built before this class's members and destroyed after them, so the cloud and
// the host window outlive the page. The destructor deletes the page explicitly while both still
// exist. If a test has already deleted it, the QPointer is null and the delete does nothing.
class InvoiceScreenTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    static inline const QString kPath = QStringLiteral("tenants/t1/automations/invoice");

    // This role goes to the test world, while the one given to open() only describes the user
    // handed to the page. A test for another role has to set both.
    explicit InvoiceScreenTest(const QString& role = QStringLiteral("tenant_admin")) : test::SettingsWorld(role) {}
    ~InvoiceScreenTest() override { delete screen.data(); }

    // Returns as soon as the page is shown, before its record has been read, so callers wait for
    // loaded() or readFailed(). Passing another document store makes the page act as a second
    // device.
    InvoiceSettingsScreen* open(std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                const QString& role = QStringLiteral("tenant_admin"))
    {
        InvoiceSettingsScreen::Deps deps;
        deps.user = user(role);
        deps.documents = documents ? documents : cloud.documents();
        // Stands in for the file dialog, which would block the test. It captures the fixture
        // rather than a path, so each click picks up the value nextImage has at that moment.
        deps.chooseImageFile = [this](QWidget*) { return nextImage; };
        screen = new InvoiceSettingsScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    InvoiceSettingsScreen* openLoaded()
    {
        open();
        // EXPECT is used because ASSERT macros return without a value and can't be used in a
        // function that returns one. After a failed load the test therefore goes on with an
        // unloaded page.
        EXPECT_TRUE(test::waitUntil([&] { return screen->loaded(); }));
        return screen;
    }
    // Gives null when no child has that name and type. The agent test relies on this to prove that
    // the form was not built at all, rather than merely hidden.
    template<class W>
    W* child(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    // Waits for the write to finish, so a page opened afterwards finds the record.
    void put(const QVariantMap& data) { test::await(cloud.documents()->doc(kPath).set(data)); }
    // Asks for the server's copy, so that a value present only in the device's cache can't pass
    // for a saved one.
    cloud::DocumentSnapshot stored() { return test::await(cloud.documents()->doc(kPath).get(cloud::Source::Server)); }
    // Waits for the save to end, not for it to succeed: the failed save test uses it too, so
    // callers check the outcome themselves. A failed ASSERT in here leaves only this helper, and
    // the calling test continues.
    void clickSave()
    {
        child<QPushButton>("invoiceSave")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->saving(); }));
    }
    // Gives an empty text when no bar is up. An earlier message can still be showing, so a test
    // that expects a second one waits for its wording instead of for any text.
    QString snack() const
    {
        const auto* bar = ui::SnackBar::current(screen);
        return bar ? bar->message() : QString();
    }
    // A stored logo, as a previous save left it.
    QString storedLogo(const QString& name)
    {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString path = "tenants/t1/config/branding/" + name;
        test::await(cloud.storage()->putData(path, bytes, "image/png")->result());
        return test::await(cloud.storage()->downloadUrl(path));
    }
    // The answer has three states: present, absent, or empty when there is no verdict. Comparing
    // with a filled optional keeps the empty state from counting as "absent".
    std::optional<bool> exists(const QString& url) { return test::await(services::mediaExiste(url)); }
    // Deletion may complete after the action that caused it, so this polls. To show that a file
    // was kept, tests let pending events run first and then ask exists() once.
    bool gone(const QString& url)
    {
        return test::waitUntil([&] { return exists(url) == std::optional<bool>(false); });
    }
    // An image file for the next pick.
    QString imageFile(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = folder.filePath(name);
        // Qt picks the format from the suffix, so "second.jpg" is a real JPEG and the ".png" names
        // are real PNGs.
        image.save(path);
        return path;
    }
    // Both halves of the wait are needed: uploading() may still be false just after the click, and
    // only a changed URL shows that the upload took effect. The old URL is therefore read before
    // the click. A pick that leaves the URL unchanged would fail here.
    void pickLogo(const QString& path)
    {
        nextImage = path;
        const QString before = screen->logoUrl();
        child<QPushButton>("invoiceLogoPick")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->uploading() && screen->logoUrl() != before; }));
    }
    QStringList languages() const
    {
        QStringList out;
        auto* box = child<QComboBox>("invoiceLanguage");
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Sheets are looked for among the application's top-level windows, not among the page's
    // children, and a hidden one doesn't count.
    bool sheetShown() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<ui::ZeryaSheet*>(top) && top->isVisible())
                return true;
        return false;
    }

    QTemporaryDir folder;
    QString nextImage;
    // The host window is the page's Qt parent and some tests delete the page themselves; a
    // QPointer turns null in both cases instead of dangling.
    QPointer<InvoiceSettingsScreen> screen;
};

TEST_F(InvoiceScreenTest, ShowsTheStoredRecordAndSavesTheTypedRate)
{
    // "pt_BR" is outside the usual languages, so the list below has five entries with this one in
    // front.
    put({{"companyName", "Kivu SARL"}, {"tvaEnabled", true}, {"tvaPercent", 18.0}, {"receiptTemplateLang", "pt_BR"},
         {"devise", "CDF"}});
    openLoaded();
    EXPECT_EQ(child<QLineEdit>("invoiceCompanyName")->text(), QStringLiteral("Kivu SARL"));
    EXPECT_EQ(child<QLineEdit>("invoiceTvaRate")->text(), QStringLiteral("18"));
    EXPECT_TRUE(child<QWidget>("invoiceTvaBlock")->isVisible());
    EXPECT_EQ(languages(), (QStringList{"pt_BR", "fr", "fr_FR", "en", "en_US"}));
    EXPECT_EQ(child<QComboBox>("invoiceLanguage")->currentText(), QStringLiteral("pt_BR"));
    EXPECT_EQ(child<QComboBox>("invoiceCurrency")->currentData().toString(), QStringLiteral("CDF"));
    EXPECT_EQ(child<QComboBox>("invoiceCurrency")->currentText(), QStringLiteral("Franc congolais (CDF)"));

    child<QLineEdit>("invoiceTvaRate")->setText("18,5");
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Identité de facturation enregistrée ✅"));
    const auto doc = stored();
    EXPECT_EQ(doc.get("tvaPercent").toDouble(), 18.5);
    EXPECT_EQ(doc.get("receiptTemplateLang").toString(), QStringLiteral("pt_BR"));
    EXPECT_EQ(doc.get("devise").toString(), QStringLiteral("CDF"));
    // Saving also copies the company name to the workspace's own document, a second write beside
    // the invoice record.
    EXPECT_EQ(test::await(cloud.documents()->doc("tenants/t1").get(cloud::Source::Server)).get("displayName"),
              QVariant(QStringLiteral("Kivu SARL")));

    // A refused rate is said and nothing is saved.
    child<QLineEdit>("invoiceTvaRate")->setText("1e5");
    // Clicks directly instead of using clickSave(), because the refusal is recognised by its
    // message. The bar may still hold the success text of the previous save, hence the wait for
    // the prefix.
    child<QPushButton>("invoiceSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack().startsWith("Taux de TVA : "); })) << snack().toStdString();
    EXPECT_EQ(snack(), "Taux de TVA : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    EXPECT_EQ(stored().get("tvaPercent").toDouble(), 18.5);
    // With VAT charged, a negative rate is refused as well.
    child<QCheckBox>("invoiceTvaSwitch")->setChecked(true);
    child<QLineEdit>("invoiceTvaRate")->setText("-16");
    child<QPushButton>("invoiceSave")->click();
    // The whole sentence is compared because the previous refusal starts with the same "Taux de
    // TVA : " and would end the wait too early.
    ASSERT_TRUE(test::waitUntil([&] { return snack() == "Taux de TVA : Le montant ne peut pas être négatif."; }))
        << snack().toStdString();
    EXPECT_EQ(stored().get("tvaPercent").toDouble(), 18.5);
    // An emptied field isn't an error: it is saved as a rate of 0.
    child<QLineEdit>("invoiceTvaRate")->setText("");
    clickSave();
    EXPECT_EQ(stored().get("tvaPercent").toDouble(), 0.0);
}

// Turning VAT off only hides its controls: switching it back on later
// finds the workspace's mode, rate and price rule as they were.
TEST_F(InvoiceScreenTest, VatOffKeepsItsValues)
{
    // The leading space in " usd" is deliberate: it shows whether an untouched currency is
    // rewritten in another form by the save.
    put({{"tvaEnabled", true}, {"tvaMode", "produit"}, {"tvaPercent", 16}, {"tvaIncluse", true}, {"devise", " usd"}});
    openLoaded();
    // This hint belongs to the stored "produit" mode, where the rate only fills in for articles
    // that have none of their own.
    EXPECT_EQ(child<QLabel>("invoiceTvaHint")->text(),
              QStringLiteral("Ce taux s'applique aux articles dont la fiche n'en précise aucun. Un article à 0 % reste "
                             "exonéré."));
    child<QCheckBox>("invoiceTvaSwitch")->click();
    EXPECT_FALSE(child<QWidget>("invoiceTvaBlock")->isVisible());
    clickSave();
    const auto doc = stored();
    EXPECT_FALSE(doc.get("tvaEnabled").toBool());
    EXPECT_EQ(doc.get("tvaMode").toString(), QStringLiteral("produit"));
    EXPECT_EQ(doc.get("tvaPercent"), QVariant(16.0));
    EXPECT_TRUE(doc.get("tvaIncluse").toBool());
    EXPECT_EQ(doc.get("devise").toString(), QStringLiteral(" usd")); // untouched, written back as it was
}

TEST_F(InvoiceScreenTest, RemovedLogoStaysInStorageUntilTheSave)
{
    const QString old = storedLogo("ancien.png");
    put({{"logoUrl", old}, {"companyName", "Kivu"}});
    openLoaded();
    auto* remove = child<QPushButton>("invoiceLogoRemove");
    ASSERT_TRUE(remove->isVisible());
    EXPECT_EQ(child<QPushButton>("invoiceLogoPick")->text(), QStringLiteral("Remplacer"));
    remove->click();
    EXPECT_TRUE(screen->logoUrl().isEmpty());
    EXPECT_FALSE(remove->isVisible());
    EXPECT_EQ(child<QPushButton>("invoiceLogoPick")->text(), QStringLiteral("Choisir"));
    // Gives a deletion started by the click the chance to run; without it, the check that the file
    // survives could pass too early.
    test::drainEvents();
    EXPECT_EQ(exists(old), std::optional<bool>(true));
    EXPECT_EQ(stored().get("logoUrl").toString(), old);

    clickSave();
    EXPECT_EQ(stored().get("logoUrl").toString(), QString());
    EXPECT_TRUE(gone(old));
}

// The saved record keeps pointing at the old logo until "Enregistrer":
// deleting it at upload time would leave documents without their logo.
TEST_F(InvoiceScreenTest, ReplacedLogoGoesOnlyOnceTheNewOneIsSaved)
{
    // Four files are followed here. "old" is in the stored record, "first" is replaced before any
    // save, "second" is saved, and "third" is uploaded and then abandoned. A file goes once
    // neither the record nor the open page needs it.
    const QString old = storedLogo("ancien.png");
    put({{"logoUrl", old}});
    openLoaded();

    pickLogo(imageFile("grand.png", QSize(1600, 1000)));
    const QString first = screen->logoUrl();
    EXPECT_NE(first, old);
    test::drainEvents();
    EXPECT_EQ(exists(old), std::optional<bool>(true));
    EXPECT_EQ(exists(first), std::optional<bool>(true));
    {
        const QString path = cloud.storage()->pathFromUrl(first);
        EXPECT_TRUE(path.startsWith("tenants/t1/config/branding/")) << path.toStdString();
        // In this test world the download URL points to a local file, so the uploaded image can be
        // opened directly. 1600x1000 is scaled by 0.375 to 600x375.
        const QImage uploaded(QUrl(first).toLocalFile());
        EXPECT_EQ(uploaded.size(), QSize(600, 375));
    }

    // Replaced before any save: nobody will ever need it.
    pickLogo(imageFile("second.jpg", QSize(300, 300)));
    const QString second = screen->logoUrl();
    // "first" was never written to the record, so it can go at once. "old" must stay, because the
    // stored record still names it until the next save.
    EXPECT_TRUE(gone(first));
    EXPECT_EQ(exists(old), std::optional<bool>(true));

    clickSave();
    EXPECT_EQ(stored().get("logoUrl").toString(), second);
    EXPECT_TRUE(gone(old));
    EXPECT_EQ(exists(second), std::optional<bool>(true));

    // Uploaded, then the page closed without saving.
    pickLogo(imageFile("troisieme.png", QSize(200, 200)));
    const QString third = screen->logoUrl();
    // Closing the page has to clean up the unsaved upload, and that deletion must be able to
    // finish after the page object is gone. "second" stays because the record now points to it.
    delete screen.data();
    EXPECT_TRUE(gone(third));
    EXPECT_EQ(exists(second), std::optional<bool>(true));
}

// Documents keep each logo URL's bytes for the process; an upload must make
// them read the stored logos again.
TEST_F(InvoiceScreenTest, AnUploadEmptiesTheDocumentsLogoCache)
{
    // The cache is shared by the whole process, so logos fetched by earlier tests could otherwise
    // affect this one. It is emptied again at the end for the tests that follow.
    documents::clearLogoCache();
    const QString old = storedLogo("cache.png");
    put({{"logoUrl", old}});
    const auto cached = test::await(documents::fetchLogo(old));
    ASSERT_TRUE(cached.has_value());
    // Overwrites the file at the same path, so the URL is unchanged while its content differs. The
    // next fetch still gives the earlier bytes, which proves that the cache answered; only after
    // the upload does "autre" come through.
    test::await(cloud.storage()->putData(cloud.storage()->pathFromUrl(old), "autre", "image/png")->result());
    EXPECT_EQ(test::await(documents::fetchLogo(old)), cached);

    openLoaded();
    pickLogo(imageFile("nouveau.png", QSize(50, 50)));
    EXPECT_EQ(test::await(documents::fetchLogo(old)), QByteArray("autre"));
    documents::clearLogoCache();
}

// A refused save stores nothing: both logo files must still be there, and
// the page keeps every edit for the next try.
TEST_F(InvoiceScreenTest, FailedSaveKeepsEditsAndBothLogos)
{
    const QString old = storedLogo("ancien.png");
    put({{"logoUrl", old}, {"companyName", "Kivu"}});
    openLoaded();
    pickLogo(imageFile("neuf.png", QSize(120, 120)));
    const QString fresh = screen->logoUrl();
    child<QLineEdit>("invoiceCompanyName")->setText("Kivu Lumière SARL");

    // Refuses only the invoice record, and only after the upload has finished, so the new logo is
    // already stored when the save fails.
    cloud.faults()->refuse("permission-denied", kPath);
    clickSave();
    EXPECT_TRUE(snack().startsWith("Échec : ")) << snack().toStdString();
    // Has to come before stored() is called: a refusal on this path also stops reads, as the
    // failed first read test shows.
    cloud.faults()->clear();
    test::drainEvents();
    EXPECT_EQ(exists(old), std::optional<bool>(true));
    EXPECT_EQ(exists(fresh), std::optional<bool>(true));
    EXPECT_EQ(screen->logoUrl(), fresh);
    EXPECT_EQ(child<QLineEdit>("invoiceCompanyName")->text(), QStringLiteral("Kivu Lumière SARL"));
    EXPECT_EQ(stored().get("logoUrl").toString(), old);

    // Nothing is typed or picked again: the second save succeeds with the edits the page kept, and
    // only then is the old logo removed.
    clickSave();
    EXPECT_EQ(stored().get("logoUrl").toString(), fresh);
    EXPECT_EQ(stored().get("companyName").toString(), QStringLiteral("Kivu Lumière SARL"));
    EXPECT_TRUE(gone(old));
}

TEST_F(InvoiceScreenTest, TemplatePickSetsNameAndLanguage)
{
    // Registered before the click that asks for the list. "bonjour" has neither language nor
    // components, so it covers the incomplete case, and it is sent first so that the reordering
    // shows.
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{
            {"templates",
             QVariantList{
                 QVariantMap{{"name", "bonjour"}, {"status", "APPROVED"}, {"language", ""}},
                 QVariantMap{{"name", "recu_pdf"},
                             {"status", "APPROVED"},
                             {"language", "pt_BR"},
                             {"components", QVariantList{QVariantMap{{"type", "HEADER"}, {"format", "DOCUMENT"}}}}},
             }}});
    });
    openLoaded();
    child<QToolButton>("invoiceTemplatePick")->click();
    QList<QFrame*> rows;
    // The sheet is a window of its own, so all top-level windows except the host are searched. The
    // rows.isEmpty() test stops the search after the first window that has rows, so they aren't
    // collected twice.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible() && rows.isEmpty())
                for (QFrame* frame : top->findChildren<QFrame*>())
                    if (frame->objectName().startsWith("invoiceTemplateRow_"))
                        rows << frame;
        return !rows.isEmpty();
    }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("invoiceTemplateRow_recu_pdf")); // document header first
    EXPECT_EQ(rows[0]->findChild<QLabel*>("invoiceTemplateLine")->text(),
              QStringLiteral("pt_BR · porte la facture PDF (en-tête document)"));
    // With an empty language nothing precedes the separator, so the line starts with a space.
    EXPECT_EQ(rows[1]->findChild<QLabel*>("invoiceTemplateLine")->text(),
              QStringLiteral(" · texte seul — la facture ne suivra pas"));
    // One click must fill both the template name and the language. "pt_BR" isn't among the usual
    // choices, so it also has to be added to the list before it can be selected.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->language() == u"pt_BR"; }));
    EXPECT_EQ(child<QLineEdit>("invoiceReceiptTemplate")->text(), QStringLiteral("recu_pdf"));
    EXPECT_EQ(languages().first(), QStringLiteral("pt_BR"));
    EXPECT_EQ(child<QComboBox>("invoiceLanguage")->currentText(), QStringLiteral("pt_BR"));
}

TEST_F(InvoiceScreenTest, NoApprovedTemplateOpensNoSheet)
{
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{
            {"templates", QVariantList{QVariantMap{{"name", "a"}, {"status", "PENDING"}},
                                       QVariantMap{{"name", "b"}, {"status", "REJECTED"}}}}});
    });
    openLoaded();
    child<QToolButton>("invoiceTemplatePick")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
    EXPECT_FALSE(screen->loadingTemplates());
    // Lets a sheet that opens late appear before its absence is checked.
    test::drainEvents();
    EXPECT_FALSE(sheetShown());

    // Registering the same name again replaces the earlier answer. The previous message is still a
    // non-empty text, so the next wait looks for the new prefix.
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Compte Meta suspendu.", 400);
    });
    child<QToolButton>("invoiceTemplatePick")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack().startsWith("Liste des modèles indisponible : "); }));
    EXPECT_TRUE(snack().contains("Compte Meta suspendu.")) << snack().toStdString();
}

// A second computer whose cache never saw the settings: the refused read
// has nothing to fall back on.
TEST_F(InvoiceScreenTest, FailedFirstReadOffersARetry)
{
    put({{"companyName", "Kivu SARL"}});
    // The second device has its own cache and its own faults. The refusal therefore hits only the
    // page, while stored() keeps reading through the first device.
    auto other = cloud.addDevice();
    other->signIn(signedIn);
    other->faults->refuse("permission-denied", kPath);
    open(other->documents);
    ASSERT_TRUE(test::waitUntil([&] { return screen->readFailed(); }));
    EXPECT_FALSE(screen->loaded());
    auto* message = child<QLabel>("invoiceReadFailure");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().startsWith("Lecture impossible : ")) << message->text().toStdString();
    EXPECT_FALSE(child<QPushButton>("invoiceSave")->isVisible());
    // Called directly because the button is hidden. If this wrote the blank form, the stored
    // company name would be lost.
    test::await(screen->save()); // nothing to save from an unread page
    EXPECT_EQ(stored().get("companyName").toString(), QStringLiteral("Kivu SARL"));

    other->faults->clear();
    child<QPushButton>("invoiceRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded(); }));
    EXPECT_FALSE(screen->readFailed());
    EXPECT_EQ(child<QLineEdit>("invoiceCompanyName")->text(), QStringLiteral("Kivu SARL"));
    EXPECT_TRUE(child<QPushButton>("invoiceSave")->isVisible());
}

// TEST_F builds its fixture without arguments, so a different role for the world needs a class of
// its own.
class InvoiceScreenAgentTest : public InvoiceScreenTest {
protected:
    InvoiceScreenAgentTest() : InvoiceScreenTest(QStringLiteral("agent")) {}
};

TEST_F(InvoiceScreenAgentTest, OnlyTheAdministratorSeesThePage)
{
    open(nullptr, QStringLiteral("agent"));
    test::drainEvents();
    auto* message = child<QLabel>("invoiceMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."));
    EXPECT_EQ(child<QPushButton>("invoiceSave"), nullptr);
    EXPECT_EQ(child<QLineEdit>("invoiceCompanyName"), nullptr);
    // The fixture follows one page at a time, so the first is deleted before the pointer moves to
    // the second.
    delete screen.data();

    // This administrator has no workspace, and no document store is supplied either. The message
    // is checked right after construction, without showing the page or running events, so the
    // constructor itself has to set it.
    InvoiceSettingsScreen::Deps deps;
    deps.user = models::AppUser(signedIn.uid, "Awa", signedIn.email, QString(), "tenant_admin");
    screen = new InvoiceSettingsScreen(std::move(deps), &host);
    EXPECT_EQ(child<QLabel>("invoiceMessage")->text(), QStringLiteral("Aucune entreprise."));
}

} // namespace
