#include "catalogue/ui/sectors_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using SectorDoc = data::SectorRepository::SectorDoc;

SectorsScreen::SectorsScreen(ReferenceListDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("sectorsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    listparts::addAppBar(root, this, QStringLiteral("Secteurs d'activité"), m_deps);

    if (!m_deps.user || m_deps.user->tenantId.isEmpty()) {
        root->addWidget(
            listparts::centredText(ui::texts::aucuneEntreprise(), QStringLiteral("sectorsNoWorkspace"), this), 1);
        return;
    }
    m_repository.emplace(m_deps.user->tenantId, m_deps.documents);
    // Seeding writes the workspace's list: an administrator's business.
    if (m_deps.user->isAdmin())
        ensureDefaults();

    const PageBody body = pageBody(this, QStringLiteral("sectorsLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;

    m_errorPage = new QWidget(m_stack);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch(1);
    auto* padlock = new QLabel(m_errorPage);
    icons::setGlyph(padlock, u"lock", theme::brandRed(), 40);
    errorLayout->addWidget(padlock, 0, Qt::AlignHCenter);
    m_errorText = listparts::centredText({}, QStringLiteral("sectorsError"), m_errorPage);
    errorLayout->addWidget(m_errorText);
    errorLayout->addStretch(1);
    m_stack->addWidget(m_errorPage);

    const listparts::ScrollColumn list = listparts::scrollColumn(m_stack, QStringLiteral("sectorsList"));
    m_listPage = list.scroll;
    list.column->addWidget(listparts::note(
        QStringLiteral("Ces secteurs apparaissent dans la fiche de chaque contact. Ils servent à adapter l'explication "
                       "envoyée au prospect, et à savoir plus tard quelle clientèle achète."),
        QStringLiteral("sectorsNote"), list.scroll->widget()));
    list.column->addWidget(theme::ZeryaTheme::divider(list.scroll->widget()));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    list.column->addLayout(m_rows);
    list.column->addStretch(1);
    m_stack->addWidget(m_listPage);

    QPushButton* add =
        listparts::floatingAdd(body.grid, body.widget, QStringLiteral("Nouveau"), QStringLiteral("sectorsAdd"));
    connect(add, &QPushButton::clicked, this, [this] { edit(); });

    QPointer<SectorsScreen> self(this);
    m_sub = m_repository->watchDocs().listen(
        [self](const QList<SectorDoc>& sectors) {
            if (self)
                self->showSectors(sectors);
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            self->m_errorText->setText(QStringLiteral("Secteurs illisibles : ") + errorText(error));
            self->m_stack->setCurrentWidget(self->m_errorPage);
        });
}

SectorsScreen::~SectorsScreen() = default;

QCoro::Task<void> SectorsScreen::ensureDefaults()
{
    const data::SectorRepository repository = *m_repository;
    try {
        co_await repository.ensureDefaults();
    } catch (...) {
        zlog("", QStringLiteral("Secteurs par défaut : ") + errorText(std::current_exception()));
    }
}

void SectorsScreen::showSectors(const QList<SectorDoc>& sectors)
{
    listparts::clearRows(m_rows);
    for (const SectorDoc& s : sectors)
        m_rows->addWidget(rowFor(s));
    m_stack->setCurrentWidget(m_listPage);
}

QWidget* SectorsScreen::rowFor(const SectorDoc& sector)
{
    auto* row = new TapFrame;
    row->setObjectName(QStringLiteral("sectorRow_") + sector.first);
    row->setCursor(Qt::PointingHandCursor);
    row->onTap = [this, sector] { edit(sector.first, sector.second); };
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* icon = new QLabel(row);
    listparts::themedGlyph(icon, u"storefront", [](const theme::ThemeData& t) { return t.hint; }, 24);
    h->addWidget(icon);
    auto* title = new ElidedLabel(sector.second, row);
    title->setObjectName(QStringLiteral("sectorTitle"));
    h->addWidget(title, 1);
    QToolButton* editButton = listparts::editButton({}, QStringLiteral("sectorEdit"), row);
    connect(editButton, &QToolButton::clicked, this, [this, sector] { edit(sector.first, sector.second); });
    h->addWidget(editButton);
    QToolButton* bin =
        listparts::rowButton(u"delete_outline", theme::brandRed(), {}, QStringLiteral("sectorDelete"), row);
    connect(bin, &QToolButton::clicked, this, [this, sector] { confirmDelete(sector.first, sector.second); });
    h->addWidget(bin);
    return row;
}

QCoro::Task<void> SectorsScreen::edit(QString id, QString name)
{
    if (!m_repository)
        co_return;
    QPointer<SectorsScreen> self(this);
    const bool isNew = id.isEmpty();

    QDialog* dialog = alertDialog(this, QStringLiteral("sectorDialog"),
                                  isNew ? QStringLiteral("Nouveau secteur") : QStringLiteral("Renommer le secteur"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    QLineEdit* field = listparts::dialogField(lay, dialog, QStringLiteral("Libellé"), QStringLiteral("Pharmacie"),
                                              QStringLiteral("sectorName"));
    field->setText(name);
    field->setFocus();
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = addDialogAction(actions, dialog, QStringLiteral("sectorCancel"), QStringLiteral("Annuler"));
    auto* confirm = new QPushButton(QStringLiteral("Enregistrer"), dialog);
    confirm->setObjectName(QStringLiteral("sectorConfirm"));
    confirm->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(confirm);
    actions->addWidget(confirm);
    lay->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);

    QString typed;
    std::function<void(int)> read = [&typed, field](int) { typed = field->text().trimmed(); };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    if (result != QDialog::Accepted || typed.isEmpty())
        co_return;
    const data::SectorRepository repository = *m_repository;
    if (isNew)
        co_await runOrReport(this, repository.add(typed));
    else
        co_await runOrReport(this, repository.rename(id, typed));
    endIfGone(self);
    emit changeDone();
}

QCoro::Task<void> SectorsScreen::confirmDelete(QString id, QString name)
{
    if (!m_repository)
        co_return;
    QPointer<SectorsScreen> self(this);
    QCoro::Task<bool> asking = confirmAlert(
        this, QStringLiteral("sectorRemove"), QStringLiteral("Supprimer le secteur"),
        QStringLiteral("Supprimer « ") + name +
            QStringLiteral(" » ? Les contacts déjà classés dedans gardent leur secteur : seule la liste proposée à la "
                           "saisie change."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    const data::SectorRepository repository = *m_repository;
    co_await runOrReport(this, repository.remove(id));
    endIfGone(self);
    emit changeDone();
}

} // namespace zerya::ui
