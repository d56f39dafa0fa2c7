#include "host_main.h"

#include "app_loader.h"
#include "main_window.h"
#include "print_channel.h"

#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <thread>

namespace zerya::host {

bool installFrenchTranslations(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_fr gathers the catalogues of every Qt module.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qt_fr"), folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

namespace {

bool canShowDialogs()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

} // namespace

int runHost(int argc, char** argv)
{
    // Names first: they decide where QStandardPaths and QSettings write.
    QCoreApplication::setOrganizationName(QStringLiteral("morvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("morvane.org"));
    QCoreApplication::setApplicationName(QStringLiteral("zerya"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zerya Business"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morvane.zerya"));

    QApplication app(argc, argv);
    // The font database is read from fontconfig's files while the library
    // loads: the first screen's texts wait for it otherwise.
    const std::jthread fonts([] { QFontDatabase::families(); });
    installFrenchTranslations(app);

    MainWindow window;
    channel::LocalMessenger messenger;
    installPrintChannel(messenger, &window);

    // The library fills the window; it keeps the frame the host gave it.
    const QRect frame = window.geometry();
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    const LibraryStart started = startApplicationLibrary(applicationLibraryPath(), services);
    if (started.alreadyRunning) {
        std::fprintf(stderr, "zerya : Zerya Business est déjà ouvert sur ce dossier de données ; sa fenêtre a été "
                             "ramenée au premier plan.\n");
        return 0;
    }
    const QString& failure = started.failure;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "zerya : %s\n", failure.toUtf8().constData());
        if (canShowDialogs())
            QMessageBox::critical(nullptr, QStringLiteral("Zerya Business"), failure);
        return 1;
    }
    window.setGeometry(frame);
    window.setWindowTitle(QStringLiteral("Zerya Business"));
    window.show();
    return app.exec();
}

} // namespace zerya::host
