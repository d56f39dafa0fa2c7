/*
 * Adds the template, body, button and memory fields to the shared relaunch dialog and turns them
 * into the request for a batch. The constructor settles the selected template and the body text
 * first, then builds the widgets from them, and ends with pret(). Afterwards m_choisi is the
 * reference for the selection: choisirModele() keeps it, the drop-down and the body in step,
 * peutEnvoyer() tests it, and demande() reads the template's name and language through it.
 */
#include "clientbase/ui/fidelisation/relance_whatsapp_dialog.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/controls/toggle_switch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* rwdLabel(const QString& text, theme::TextRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, role);
    return l;
}

} // namespace

// Called from the initialiser list, hence static. Without a category the count is not shown, as
// there is a single client.
QString RelanceWhatsappDialog::titre(const RelanceOptions& options)
{
    if (!options.category)
        return QStringLiteral("Relancer ce client par WhatsApp");
    return QStringLiteral("Relancer par WhatsApp — ") + RelanceDialogs::label(*options.category) + QStringLiteral(" (")
           + QString::number(options.count) + QStringLiteral(")");
}

// `options` is copied to the base because titre(options) reads it in the same call. The body of
// the constructor uses m_approuves, since the `approuves` parameter has been moved from by then.
RelanceWhatsappDialog::RelanceWhatsappDialog(QPointer<QWidget> context, data::FidelisationRepository repository,
                                             RelanceOptions options, QList<models::WhatsAppTemplate> approuves,
                                             std::optional<models::RelancePrefs> memo, QWidget* parent)
    : RelanceDialogBase(std::move(context), std::move(repository), options, titre(options), parent)
    , m_approuves(std::move(approuves))
{
    setObjectName(QStringLiteral("relanceWhatsappDialog"));
    QWidget* host = champs()->parentWidget();

    // The remembered template when it is still approved, else the first.
    m_choisi = m_approuves.isEmpty() ? -1 : 0;
    // Compares names and stops at the first match. When the remembered template is no longer in
    // the approved list, the loop ends without a match and index 0 stays selected.
    if (memo) {
        for (qsizetype i = 0; i < m_approuves.size(); ++i) {
            if (m_approuves[i].name() == memo->templateName) {
                m_choisi = int(i);
                break;
            }
        }
    }
    // A remembered body outlives its template.
    QString corps;
    // Three cases: a remembered body that is not empty wins; otherwise the selected template gives
    // its own; with no template the field starts empty.
    if (memo && !memo->rawBody.isEmpty())
        corps = memo->rawBody;
    else if (m_choisi >= 0)
        corps = m_approuves[m_choisi].bodyText();

    auto* modeleBox = new QVBoxLayout();
    modeleBox->setSpacing(theme::space::xs);
    modeleBox->addWidget(
        rwdLabel(QStringLiteral("Modèle approuvé (catégorie Utilitaire)"), theme::TextRole::caption, host));
    m_modele = new DropDown(host);
    m_modele->setObjectName(QStringLiteral("relanceModele"));
    for (const models::WhatsAppTemplate& t : m_approuves)
        m_modele->addItem(t.name());
    // Setting the index from code does not emit activated(), so this initial selection cannot
    // reach choisirModele() and replace a remembered body with the template's.
    m_modele->setCurrentIndex(m_choisi);
    modeleBox->addWidget(m_modele);
    champs()->addLayout(modeleBox);
    connect(m_modele, &QComboBox::activated, this, [this](int index) { choisirModele(index); });

    auto* corpsBox = new QVBoxLayout();
    corpsBox->setSpacing(theme::space::xs);
    corpsBox->addWidget(
        rwdLabel(QStringLiteral("Corps du modèle (tel qu'approuvé par Meta)"), theme::TextRole::caption, host));
    m_corps = new QPlainTextEdit(host);
    m_corps->setObjectName(QStringLiteral("relanceCorps"));
    m_corps->setPlainText(corps);
    growWithLines(m_corps, 3, 6);
    corpsBox->addWidget(m_corps);
    corpsBox->addWidget(rwdLabel(
        QStringLiteral("{{1}} = entreprise, {{2}} = date de fin — remplacés pour chaque client."),
        theme::TextRole::hint, host));
    champs()->addLayout(corpsBox);

    auto* boutonRow = new QHBoxLayout();
    auto* boutonTexts = new QVBoxLayout();
    boutonTexts->setSpacing(theme::space::xxs);
    boutonTexts->addWidget(rwdLabel(QStringLiteral("Bouton « Se réabonner » (lien unique)"), theme::TextRole::body, host));
    boutonTexts->addWidget(
        rwdLabel(QStringLiteral("Le modèle doit avoir un bouton URL dont le lien se termine par ?idm={{1}}"),
                 theme::TextRole::hint, host));
    boutonRow->addLayout(boutonTexts, 1);
    m_bouton = new ToggleSwitch(host);
    m_bouton->setObjectName(QStringLiteral("relanceBouton"));
    // On by default; only a remembered choice can start it off.
    m_bouton->setChecked(memo ? memo->withButton : true);
    boutonRow->addWidget(m_bouton, 0, Qt::AlignVCenter);
    champs()->addLayout(boutonRow);

    // The box exists only for a category. For one client the pointer stays null, which memoriser()
    // reads as "do not remember".
    if (categorie()) {
        m_memoriser = new QCheckBox(QStringLiteral("Mémoriser ce choix pour cette catégorie"), host);
        m_memoriser->setObjectName(QStringLiteral("relanceMemoriser"));
        m_memoriser->setChecked(true);
        champs()->addWidget(m_memoriser);
    }
    // Comes after the last field, because the base computes its first view from here.
    pret();
}

// Reached from the drop-down and callable directly. An index out of range changes nothing, so
// m_choisi keeps pointing into m_approuves.
void RelanceWhatsappDialog::choisirModele(int index)
{
    if (index < 0 || index >= m_approuves.size())
        return;
    m_choisi = index;
    // A new template brings its own body: edits are dropped.
    m_corps->setPlainText(m_approuves[index].bodyText());
    // Needed for direct calls; after a choice by the user the index already agrees.
    // setCurrentIndex() does not emit activated(), so this does not call the method again.
    if (m_modele->currentIndex() != index)
        m_modele->setCurrentIndex(index);
    // The base's view depends on peutEnvoyer(), and so on the selection just changed.
    updateView();
}

QString RelanceWhatsappDialog::corps() const
{
    return m_corps->toPlainText();
}

bool RelanceWhatsappDialog::avecBouton() const
{
    return m_bouton->isChecked();
}

// The null test covers the one-client form, where no box was created.
bool RelanceWhatsappDialog::memoriser() const
{
    return m_memoriser && m_memoriser->isChecked();
}

// Read afresh at each call, so edits made between two batches go into the next one. With no
// selection the template fields keep their defaults, a case peutEnvoyer() rules out for sending.
data::DemandeEnvoi RelanceWhatsappDialog::demande() const
{
    data::DemandeEnvoi d;
    d.channel = QStringLiteral("whatsapp");
    if (m_choisi >= 0) {
        d.templateName = m_approuves[m_choisi].name();
        d.templateLang = m_approuves[m_choisi].language();
    }
    d.rawBody = corps().trimmed();
    d.withButton = avecBouton();
    d.remember = memoriser();
    return d;
}

// total() here sums the recipients of each reply, as compte() returns them: 80 queued with 40 left
// gives "✅ 80 en file — 40 restant(s)."
QString RelanceWhatsappDialog::ligneProgression() const
{
    return QStringLiteral("✅ ") + QString::number(total()) + QStringLiteral(" en file — ")
           + QString::number(restants()) + QStringLiteral(" restant(s).");
}

// Always green: the messages are only queued at this point, and the category text sends the reader
// to the campaign's follow-up for what becomes of them.
std::pair<QString, bool> RelanceWhatsappDialog::fin(const data::EnvoiFidelisation& last, int total) const
{
    return {RelanceDialogs::finWhatsapp(categorie(), total, last.noIdm), true};
}

} // namespace zerya::ui
