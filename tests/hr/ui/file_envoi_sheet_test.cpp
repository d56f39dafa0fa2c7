#include "hr/ui/file_envoi_sheet.h"

#include "common/theme/zerya_theme.h"
#include "hr/ui/carte_envoi.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMutex>
#include <QPushButton>

#include <optional>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::FileEnvoiSheet;

namespace {

QVariantMap fileEnvoi(const QString& cle, const QString& titre, bool passe, const QString& apercu)
{
    return {{"cle", cle}, {"titre", titre}, {"passe", passe}, {"apercu", apercu}, {"section", "TITRE I"}};
}

const QVariantList kFileEnvois{
    fileEnvoi("k1", "Article 1 — Objet", true, "Le présent manuel fixe les règles."),
    fileEnvoi("k2", "Article 2 — Horaires", false, "On arrive à 8 h."),
    fileEnvoi("k3", "Article 3 — Retards", false, "Tout retard se signale."),
};

class FileEnvoiSheetTest : public ::testing::Test {
protected:
    FileEnvoiSheetTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }
    ~FileEnvoiSheetTest() override
    {
        host.closeSheets();
        if (ouvert)
            await(std::move(*ouvert));
        test::drainEvents();
    }

    // The queue answers what `file` holds when the call arrives.
    void servir()
    {
        server.on("rhFileEnvoi", [this](const FakeFunctionsServer::Request&) {
            QMutexLocker verrou(&m_verrou);
            return m_fileEchec ? FakeFunctionsServer::Reply::error("INTERNAL", *m_fileEchec, 500)
                               : FakeFunctionsServer::Reply::ok(m_file);
        });
    }
    void setFile(QVariantMap file)
    {
        QMutexLocker verrou(&m_verrou);
        m_file = std::move(file);
        m_fileEchec.reset();
    }
    void setFileEchec(QString texte)
    {
        QMutexLocker verrou(&m_verrou);
        m_fileEchec = std::move(texte);
    }

    FileEnvoiSheet* ouvrir()
    {
        ouvert.emplace(FileEnvoiSheet::show(&host.host, repo));
        FileEnvoiSheet* sheet = host.openedSheet<FileEnvoiSheet>();
        test::waitUntil([&] { return !sheet->chargement(); });
        test::drainEvents();
        return sheet;
    }
    static QList<ui::TapFrame*> lignes(FileEnvoiSheet* sheet)
    {
        return sheet->findChildren<ui::TapFrame*>("fileEnvoiLigne");
    }
    static QString texte(QWidget* sheet, const char* nom)
    {
        auto* label = sheet->findChild<QLabel*>(QString::fromLatin1(nom));
        return label ? label->text() : QString();
    }

    FakeFunctionsServer server;
    test::CloudFixture cloud; // the functions never reach the store
    data::RhRepository repo{QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)};
    test::SheetHost host;
    std::optional<QCoro::Task<void>> ouvert;

private:
    QMutex m_verrou;
    QVariantMap m_file;
    std::optional<QString> m_fileEchec;
};

} // namespace

TEST_F(FileEnvoiSheetTest, TheNextSendIsMarkedAndCannotBeChosen)
{
    setFile({{"envois", kFileEnvois}, {"prochain", 1}, {"tours", 2}});
    servir();
    FileEnvoiSheet* sheet = ouvrir();
    EXPECT_EQ(texte(sheet, "fileEnvoiResume"),
              "3 envois · 2 tour(s) complet(s). Touchez un envoi pour qu'il reparte le prochain.");
    const QList<ui::TapFrame*> rangs = lignes(sheet);
    ASSERT_EQ(rangs.size(), 3);
    EXPECT_TRUE(rangs[0]->property("passe").toBool());
    EXPECT_TRUE(rangs[1]->property("prochain").toBool());
    EXPECT_FALSE(rangs[1]->onTap);
    EXPECT_TRUE(rangs[0]->onTap);
    EXPECT_TRUE(rangs[2]->onTap);
    EXPECT_EQ(rangs[1]->findChild<ui::TexteCoupe*>("fileEnvoiApercu")->texte(), "Prochain envoi · On arrive à 8 h.");
    EXPECT_EQ(rangs[2]->findChild<ui::TexteCoupe*>("fileEnvoiApercu")->texte(), "Tout retard se signale.");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("file_envoi_sheet"));
}

TEST_F(FileEnvoiSheetTest, WithoutANextSendEveryRowRestarts)
{
    for (const int prochain : {-1, 3}) {
        SCOPED_TRACE(prochain);
        setFile({{"envois", kFileEnvois}, {"prochain", prochain}});
        servir();
        FileEnvoiSheet* sheet = ouvrir();
        EXPECT_EQ(texte(sheet, "fileEnvoiResume"), "3 envois. Touchez un envoi pour qu'il reparte le prochain.");
        for (ui::TapFrame* l : lignes(sheet)) {
            EXPECT_FALSE(l->property("prochain").toBool());
            EXPECT_TRUE(l->onTap);
        }
        host.closeSheets();
        await(std::move(*ouvert));
        ouvert.reset();
    }
}

TEST_F(FileEnvoiSheetTest, AFailedLoadShowsItsSentenceAndAnEmptyQueueSaysSo)
{
    const struct {
        std::optional<QString> echec;
        QString nom;
        QString attendu;
    } cas[] = {
        {QString("[functions/internal] La file n'a pas pu être lue."), "fileEnvoiEchec", "La file n'a pas pu être lue."},
        {QString("Serveur occupé"), "fileEnvoiEchec", "Serveur occupé"},
        {std::nullopt, "fileEnvoiVide", "Le manuel n'a pas encore été importé."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        setFile({});
        if (c.echec)
            setFileEchec(*c.echec);
        servir();
        FileEnvoiSheet* sheet = ouvrir();
        EXPECT_EQ(texte(sheet, c.nom.toLatin1().constData()), c.attendu);
        EXPECT_TRUE(lignes(sheet).isEmpty());
        if (!c.echec)
            test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("file_envoi_sheet_vide"));
        host.closeSheets();
        await(std::move(*ouvert));
        ouvert.reset();
    }
}

TEST_F(FileEnvoiSheetTest, ChoosingASendAsksThenRestartsThere)
{
    setFile({{"envois", kFileEnvois}, {"prochain", 1}});
    servir();
    server.on("rhPositionEnvoi", [this](const FakeFunctionsServer::Request&) {
        QVariantList envois = kFileEnvois;
        setFile({{"envois", envois}, {"prochain", 2}});
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"position", "3/3"}, {"prochainTitre", "Article 3 — Retards"}});
    });
    FileEnvoiSheet* sheet = ouvrir();

    // Cancelled: nothing moves.
    lignes(sheet)[2]->onTap();
    QDialog* question = test::SheetHost::shownDialog("reprendreDialog");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->findChild<QLabel*>("reprendreText")->text(),
              "« Article 3 — Retards » partira au prochain envoi — ce soir si vous l'envoyez à la main, sinon demain à "
              "l'heure choisie.\n\nLa suite du manuel reprendra à partir de là.");
    question->findChild<QPushButton*>("reprendreCancel")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount("rhPositionEnvoi"), 0);

    lignes(sheet)[2]->onTap();
    test::SheetHost::shownDialog("reprendreDialog")->findChild<QPushButton*>("reprendreConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("rhPositionEnvoi") == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return !sheet->occupe() && sheet->file() && sheet->file()->prochain == 2; }));
    for (const FakeFunctionsServer::Request& r : server.requests()) {
        if (r.function == "rhPositionEnvoi") {
            EXPECT_EQ(r.data.toMap(), (QVariantMap{{"action", "morceau"}, {"cle", "k3"}}));
        }
    }
    EXPECT_TRUE(test::waitUntil([&] {
        ui::SnackBar* bar = ui::SnackBar::current(sheet);
        return bar && bar->message() == "Prochain envoi : « Article 3 — Retards ».";
    }));
    EXPECT_TRUE(lignes(sheet)[2]->property("prochain").toBool());
}

TEST_F(FileEnvoiSheetTest, AFailedMoveSaysSoAndKeepsTheQueue)
{
    setFile({{"envois", kFileEnvois}, {"prochain", 1}});
    servir();
    server.on("rhPositionEnvoi", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("NOT_FOUND", "Envoi introuvable.", 404);
    });
    FileEnvoiSheet* sheet = ouvrir();
    QCoro::Task<void> reprise = sheet->reprendre(sheet->file()->envois[0]);
    test::SheetHost::shownDialog("reprendreDialog")->findChild<QPushButton*>("reprendreConfirm")->click();
    await(std::move(reprise));
    EXPECT_FALSE(sheet->occupe());
    EXPECT_EQ(sheet->file()->prochain, 1);
    ui::SnackBar* bar = ui::SnackBar::current(sheet);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), "Impossible : Envoi introuvable.");
    EXPECT_EQ(server.callCount("rhFileEnvoi"), 1);
}
