/*
 * Adds the e-mail fields to the shared relaunch dialog and turns them into the request for a
 * batch. The constructor fills the layout supplied by the base and finishes with pret(). From then
 * on the overrides answer the base: demande() reads the fields as they stand at that moment,
 * compte() adds to the running total, and fin() words the closing message.
 */
#include "clientbase/ui/fidelisation/relance_email_dialog.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/growing_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* redLabel(const QString& text, theme::TextRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, role);
    return l;
}

// The returned layout has no parent yet; the caller's addLayout() takes ownership of it.
QVBoxLayout* redField(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QVBoxLayout();
    box->setSpacing(theme::space::xs);
    box->addWidget(redLabel(label, theme::TextRole::caption, parent));
    box->addWidget(field);
    return box;
}

} // namespace

// Static because it runs in the constructor's initialiser list, before the object is built. A
// category kLost with count 12 gives "Relancer par e-mail — Perdus (étape perdante) (12)".
QString RelanceEmailDialog::titre(const RelanceOptions& options)
{
    if (!options.category)
        return QStringLiteral("Relancer ce client par e-mail");
    return QStringLiteral("Relancer par e-mail — ") + RelanceDialogs::label(*options.category) + QStringLiteral(" (")
           + QString::number(options.count) + QStringLiteral(")");
}

// `options` is copied to the base, not moved: titre(options) reads it in the same call, and the
// order in which arguments are evaluated is not fixed.
RelanceEmailDialog::RelanceEmailDialog(QPointer<QWidget> context, data::FidelisationRepository repository,
                                       RelanceOptions options, QString prefsCategory, QStringList expediteurs,
                                       QWidget* parent)
    : RelanceDialogBase(std::move(context), std::move(repository), options, titre(options), parent)
{
    setObjectName(QStringLiteral("relanceEmailDialog"));
    QWidget* host = champs()->parentWidget();
    // One address is the channel's own: nothing to choose, nothing to send.
    if (expediteurs.size() >= 2) {
        m_expediteurs = std::move(expediteurs);
        // Matches the row a combo box selects when first filled, so the sender shown is the sender
        // sent even if the user never touches the list.
        m_expediteur = m_expediteurs.first();
        m_depuis = new DropDown(host);
        m_depuis->setObjectName(QStringLiteral("relanceDepuis"));
        m_depuis->addItems(m_expediteurs);
        connect(m_depuis, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < m_expediteurs.size())
                m_expediteur = m_expediteurs[index];
        });
        champs()->addLayout(redField(QStringLiteral("Envoyer depuis"), m_depuis, host));
    }

    // The default texts follow prefsCategory, not options.category, so a caller opening a category
    // has to pass its key in both places.
    m_objet = new QLineEdit(RelanceDialogs::defaultSubject(prefsCategory), host);
    m_objet->setObjectName(QStringLiteral("relanceObjet"));
    champs()->addLayout(redField(QStringLiteral("Objet"), m_objet, host));

    m_message = new QPlainTextEdit(host);
    m_message->setObjectName(QStringLiteral("relanceMessage"));
    m_message->setPlainText(RelanceDialogs::defaultBody(prefsCategory));
    growWithLines(m_message, 6, 10);
    champs()->addLayout(redField(QStringLiteral("Message"), m_message, host));
    champs()->addWidget(redLabel(
        QStringLiteral("{entreprise}, {date} et {lien} sont remplacés pour chaque client — le lien de réabonnement "
                       "est propre à son compte. Le ton reste un rappel d'échéance : c'est ce qui le fait arriver en "
                       "boîte de réception, pas en promotions."),
        theme::TextRole::hint, host));
    // Must stay last: the base makes its first view here and expects the fields to exist.
    pret();
}

QString RelanceEmailDialog::objet() const
{
    return m_objet->text();
}

QString RelanceEmailDialog::message() const
{
    return m_message->toPlainText();
}

// fromEmail stays unset with fewer than two addresses. The placeholders leave as typed, since
// nothing is substituted on this side.
data::DemandeEnvoi RelanceEmailDialog::demande() const
{
    data::DemandeEnvoi d;
    d.channel = QStringLiteral("email");
    d.subject = objet().trimmed();
    d.body = message().trimmed();
    d.fromEmail = m_expediteur;
    return d;
}

// With a total of 50 and 20 remaining: "✅ 50 envoyé(s) — 20 restant(s)."
QString RelanceEmailDialog::ligneProgression() const
{
    return QStringLiteral("✅ ") + QString::number(total()) + QStringLiteral(" envoyé(s) — ")
           + QString::number(restants()) + QStringLiteral(" restant(s).");
}

// Green only when the last reply reports no failure. The parameter `total` hides the method of the
// same name, so the figure shown is the one passed in.
std::pair<QString, bool> RelanceEmailDialog::fin(const data::EnvoiFidelisation& last, int total) const
{
    return {RelanceDialogs::finEmail(categorie(), total, last.noEmail, last.failed), last.failed == 0};
}

} // namespace zerya::ui
