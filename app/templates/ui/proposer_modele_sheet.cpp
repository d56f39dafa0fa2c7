/*
 * Shows a form that publishes a template to the shared library, or updates or withdraws the entry
 * it already has there. Whether m_entry is set decides the wording, the starting values and the
 * presence of the withdrawal button. proposer() and retirer() follow the same path: refuse if
 * busy, lock the buttons, await the repository, then either unlock with a message or close the
 * sheet with true. show() passes that value on to its caller.
 */
#include "templates/ui/proposer_modele_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/modele_partage_repository.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* proposalFieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::caption);
    return label;
}

} // namespace

// The builder holds copies of the entry and the template, so the caller's objects need not last
// while the sheet is open.
QCoro::Task<std::optional<bool>> ProposerModeleSheet::show(QWidget* from, std::optional<models::ModelePartage> entry,
                                                           models::WhatsAppTemplate modele)
{
    SheetBuilder builder = [entry, modele](ZeryaSheet& sheet) -> QWidget* {
        return new ProposerModeleSheet(sheet, entry, modele);
    };
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant result = co_await showZeryaSheet(from, builder, options);
    // An invalid QVariant means that the sheet closed without a value. It must be told apart
    // before toBool(), which would turn it into false.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

// m_famille reads m_entry, not the parameter, which has already been moved from. This relies on
// m_entry being declared before m_famille in the class, since members are initialised in that
// order.
ProposerModeleSheet::ProposerModeleSheet(ZeryaSheet& sheet, std::optional<models::ModelePartage> entry,
                                         models::WhatsAppTemplate modele, QWidget* parent)
    : QWidget(parent), m_sheet(sheet), m_entry(std::move(entry)), m_modele(std::move(modele)),
      m_famille(m_entry ? m_entry->famille : QStringLiteral("autre"))
{
    setObjectName(QStringLiteral("proposerModeleSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, theme::space::l);
    root->addWidget(new SheetHeader(m_entry ? QStringLiteral("Modèle proposé") : QStringLiteral("Proposer aux entreprises"),
                                    {}, {}, SheetHeader::standardInsets(), this));

    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    lay->setSpacing(theme::space::s);
    root->addWidget(body);

    auto* explanation = new QLabel(QStringLiteral("Le contenu de « ") + m_modele.name()
                                       + QStringLiteral(" » sera recopié chez toute entreprise qui le reprendra. Son "
                                                        "nom, lui, ne part pas : chacune soumettra le sien à Meta."),
                                   body);
    explanation->setObjectName(QStringLiteral("proposerExplication"));
    explanation->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(explanation, theme::TextRole::muted);
    lay->addWidget(explanation);

    lay->addWidget(proposalFieldLabel(QStringLiteral("Titre lisible"), body));
    m_titre = new QLineEdit(m_entry ? m_entry->titre : QString(), body);
    m_titre->setObjectName(QStringLiteral("proposerTitre"));
    m_titre->setPlaceholderText(QStringLiteral("Rappel avant échéance"));
    lay->addWidget(m_titre);

    lay->addWidget(proposalFieldLabel(QStringLiteral("À quoi il sert, et quand l'envoyer"), body));
    m_usage = new QPlainTextEdit(m_entry ? m_entry->usage : QString(), body);
    m_usage->setObjectName(QStringLiteral("proposerUsage"));
    m_usage->setPlaceholderText(QStringLiteral("Aux abonnés dont l'échéance tombe dans la semaine."));
    // Room for two lines of text plus 16 pixels: a line spacing of 18 gives a height of 52.
    m_usage->setFixedHeight(m_usage->fontMetrics().lineSpacing() * 2 + 16);
    lay->addWidget(m_usage);

    auto* row = new QHBoxLayout;
    auto* familleColumn = new QVBoxLayout;
    familleColumn->addWidget(proposalFieldLabel(QStringLiteral("Famille"), body));
    m_familles = new QComboBox(body);
    m_familles->setObjectName(QStringLiteral("proposerFamille"));
    for (const models::FamilleModele& f : models::famillesModeles())
        m_familles->addItem(f.libelle, f.cle);
    // Filling the box and selecting the family both come before the connection below. The first
    // addItem() moves the index from -1 to 0, and a handler already connected would replace the
    // entry's family with the first in the list. A family the list does not know leaves the box
    // blank, but m_famille keeps its key.
    m_familles->setCurrentIndex(m_familles->findData(m_famille));
    connect(m_familles, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 and an empty key both become "autre", so this handler never leaves m_famille
        // empty.
        const QString key = index < 0 ? QString() : m_familles->itemData(index).toString();
        m_famille = key.isEmpty() ? QStringLiteral("autre") : key;
    });
    familleColumn->addWidget(m_familles);
    row->addLayout(familleColumn, 1);
    auto* ordreColumn = new QVBoxLayout;
    ordreColumn->addWidget(proposalFieldLabel(QStringLiteral("Ordre"), body));
    m_ordre = new QLineEdit(QString::number(m_entry ? m_entry->ordre : 0), body);
    m_ordre->setObjectName(QStringLiteral("proposerOrdre"));
    m_ordre->setFixedWidth(80);
    // Only a hint to on-screen keyboards: other characters can still be typed, so proposer() has
    // to cope with a text that is not a number.
    m_ordre->setInputMethodHints(Qt::ImhDigitsOnly);
    ordreColumn->addWidget(m_ordre);
    row->addLayout(ordreColumn);
    lay->addLayout(row);

    m_main = new QPushButton(m_entry ? QStringLiteral("Mettre à jour") : QStringLiteral("Mettre à disposition"), body);
    m_main->setObjectName(QStringLiteral("proposerValider"));
    theme::ZeryaTheme::makeFilled(m_main);
    lay->addWidget(m_main);
    connect(m_main, &QPushButton::clicked, this, [this] { proposer(); });
    // m_retirer stays null for a template that has no entry, which is why setBusy() tests it.
    if (m_entry) {
        m_retirer = new QPushButton(QStringLiteral("Retirer de la bibliothèque"), body);
        m_retirer->setObjectName(QStringLiteral("proposerRetirer"));
        theme::ZeryaTheme::makeTextButton(m_retirer);
        m_retirer->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        lay->addWidget(m_retirer);
        connect(m_retirer, &QPushButton::clicked, this, [this] { retirer(); });
    }
}

// Locks the two actions together, so a withdrawal cannot start during a publication or the
// reverse. The fields stay editable. Only the failure paths unlock, as success closes the sheet.
void ProposerModeleSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_main->setEnabled(!busy);
    if (m_retirer)
        m_retirer->setEnabled(!busy);
}

QCoro::Task<void> ProposerModeleSheet::proposer()
{
    if (m_busy)
        co_return;
    // The trimmed text serves only for this test; the title is sent as typed.
    if (m_titre->text().trimmed().isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Donnez-lui un titre lisible : c'est ce que les entreprises verront."),
                              SnackKind::Info, SnackBar::kDefaultDurationMs, true);
        co_return;
    }
    bool isNumber = false;
    // " 7 " gives 7, while an empty field or "abc" leaves isNumber false and the order sent is 0.
    // A bad order therefore never stops a publication.
    const int ordre = m_ordre->text().trimmed().toInt(&isNumber);
    // The values are read before the wait, because the user can go on typing during it. As locals
    // of the coroutine they also last until the repository has finished.
    const QString titre = m_titre->text();
    const QString usage = m_usage->toPlainText();
    const QString famille = m_famille;
    const models::WhatsAppTemplate modele = m_modele;
    setBusy(true);
    const data::ModelePartageRepository repository;
    QCoro::Task<void> proposal = repository.proposer(modele, famille, titre, usage, isNumber ? ordre : 0);
    const Attempt<void> proposed = co_await attempt(this, std::move(proposal));
    if (!proposed) {
        // The sheet stays open with its fields untouched, so the user can try again without typing
        // everything a second time.
        setBusy(false);
        SnackBar::showMessage(this, QStringLiteral("Impossible : ") + errorText(proposed.error()),
                              SnackKind::Failure, SnackBar::kDefaultDurationMs, true);
        co_return;
    }
    m_sheet.pop(true);
}

QCoro::Task<void> ProposerModeleSheet::retirer()
{
    if (m_busy || !m_entry)
        co_return;
    // The library's entry is found by the template's name, so m_entry only tells whether there is
    // something to withdraw.
    const QString id = m_modele.name();
    setBusy(true);
    const data::ModelePartageRepository repository;
    const Attempt<void> removed = co_await attempt(this, repository.retirer(id));
    if (!removed) {
        setBusy(false);
        SnackBar::showMessage(this, QStringLiteral("Impossible : ") + errorText(removed.error()),
                              SnackKind::Failure, SnackBar::kDefaultDurationMs, true);
        co_return;
    }
    m_sheet.pop(true);
}

} // namespace zerya::ui
