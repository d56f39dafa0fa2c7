// The library's entry point, called once by the host with its window.

#include "channel/host_services.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

extern "C" Q_DECL_EXPORT int zerya_app_start(const ZeryaHostServices* services)
{
    if (!services || services->abiVersion != ZERYA_HOST_ABI_VERSION || !services->window)
        return 2;

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Zerya Business"), page);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
    auto* subtitle = new QLabel(QStringLiteral("Votre espace de travail se prépare."), page);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addStretch();
    services->window->setCentralWidget(page);
    return 0;
}
