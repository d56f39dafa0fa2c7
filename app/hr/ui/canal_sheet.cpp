/*
 * Builds the sheet that asks which channels a sending should use, and hands the answer back to a
 * coroutine. The two counts given at construction decide which switches start on and can be moved;
 * the button is enabled only while at least one switch is on. Pressing it emits choisi, on which
 * ouvrir reads choix, stores it in a shared slot and closes the sheet. A dismissal leaves no
 * answer and ouvrir returns nullopt.
 */
#include "hr/ui/canal_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

using models::FormeLettre;

// A titled line with its explanation and its switch.
QWidget* canalInterrupteur(const QString& titre, QLabel*& sousTitre, ToggleSwitch*& bouton, const char* nom,
                           QWidget* parent)
{
    // sousTitre and bouton are handed back through the references: the label is created empty and
    // the caller writes its text from the count. nom names the switch, and nom followed by "Texte"
    // names the label.
    auto* ligne = new QWidget(parent);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(new QLabel(titre, ligne));
    sousTitre = sheetHint(QString(), ligne);
    sousTitre->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Texte"));
    textes->addWidget(sousTitre);
    rangee->addLayout(textes, 1);
    bouton = new ToggleSwitch(ligne);
    bouton->setObjectName(QString::fromLatin1(nom));
    bouton->setAccessibleName(titre);
    rangee->addWidget(bouton, 0, Qt::AlignVCenter);
    return ligne;
}

} // namespace

CanalSheet::CanalSheet(FormeLettre forme, int avecNumero, int avecAdresse, const QString& libelle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canalSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(QStringLiteral("Par quel canal ?"), {}, {}, SheetHeader::standardInsets(), this));

    QLabel* texteWa = nullptr;
    layout->addWidget(canalInterrupteur(QStringLiteral("WhatsApp"), texteWa, m_wa, "canalWhatsApp", this));
    // For 12 numbers and a letter this reads "12 destinataire(s) avec un numéro — le PDF est
    // joint."; for another form %2 is filled with nothing and the full stop follows directly.
    texteWa->setText(avecNumero > 0
                         ? QStringLiteral("%1 destinataire(s) avec un numéro%2.")
                               .arg(avecNumero)
                               .arg(forme == FormeLettre::lettre ? QStringLiteral(" — le PDF est joint") : QString())
                         : QStringLiteral("Aucun destinataire n'a de numéro."));
    m_wa->setChecked(avecNumero > 0);
    // With no number the switch is both off and locked, so the user cannot pick a channel that
    // would reach nobody.
    m_wa->setEnabled(avecNumero > 0);

    QLabel* texteMail = nullptr;
    layout->addWidget(canalInterrupteur(QStringLiteral("E-mail"), texteMail, m_mail, "canalEmail", this));
    texteMail->setText(avecAdresse > 0 ? QStringLiteral("%1 destinataire(s) avec une adresse.").arg(avecAdresse)
                                       : QStringLiteral("Aucun destinataire n'a d'adresse."));
    m_mail->setChecked(avecAdresse > 0);
    m_mail->setEnabled(avecAdresse > 0);

    m_bouton = new QPushButton(libelle, this);
    m_bouton->setObjectName(QStringLiteral("canalValider"));
    theme::ZeryaTheme::makeRaised(m_bouton);
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, 0);
    bas->addWidget(m_bouton);
    layout->addLayout(bas);

    connect(m_wa, &QCheckBox::toggled, this, &CanalSheet::rafraichir);
    connect(m_mail, &QCheckBox::toggled, this, &CanalSheet::rafraichir);
    connect(m_bouton, &QPushButton::clicked, this, &CanalSheet::choisi);
    layout->addStretch(1);
    // The switches were set before their signals were connected, so the button's first state is
    // worked out here: with both counts at 0 it starts disabled.
    rafraichir();
}

CanalSheet::Choix CanalSheet::choix() const
{
    // The order follows Choix, mail then wa; both are bool, so a swap would compile unnoticed.
    return {m_mail->isChecked(), m_wa->isChecked()};
}

void CanalSheet::rafraichir()
{
    m_bouton->setEnabled(m_wa->isChecked() || m_mail->isChecked());
}

QCoro::Task<std::optional<CanalSheet::Choix>> CanalSheet::ouvrir(QWidget* context, FormeLettre forme, int avecNumero,
                                                                 int avecAdresse, QString libelle)
{
    // Held by both the sheet's lambda and this coroutine; it is filled before pop, so the answer
    // is there when the await resumes.
    auto reponse = std::make_shared<std::optional<Choix>>();
    SheetBuilder builder = [forme, avecNumero, avecAdresse, libelle, reponse](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new CanalSheet(forme, avecNumero, avecAdresse, libelle, &sheet);
        QObject::connect(contenu, &CanalSheet::choisi, &sheet, [&sheet, contenu, reponse] {
            *reponse = contenu->choix();
            sheet.pop(true);
        });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.useSafeArea = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    // pop(true) gives a valid value; an invalid one means the sheet closed without the button, and
    // the slot is still empty.
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return *reponse;
}

} // namespace zerya::ui
