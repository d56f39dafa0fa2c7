/*
 * Shows a form that collects a client's contact details for a sale and hands them back through a
 * coroutine. demanderCompletion opens the sheet, whose two buttons close it with true or false. As
 * it closes, the field contents are copied into a struct shared with the waiting coroutine, which
 * returns them only for true. The form checks nothing beyond trimming spaces and does not touch
 * the repository; the caller adds the sale's identifiers and sends the result.
 */
#include "clientbase/ui/parc/completer_vente_sheet.h"

#include "clientbase/ui/parc/champ_contour.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/styled_label.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui::parc {

CompleterVenteSheet::CompleterVenteSheet(const QString& entreprise, ZeryaSheet& sheet) : QWidget(&sheet)
{
    setObjectName(QStringLiteral("completerVenteSheet"));
    // The layout must be installed before the first call to champ, which fetches it back through
    // layout().
    auto* corps = new QVBoxLayout(this);
    corps->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    corps->setSpacing(theme::space::s);

    corps->addWidget(styledLabel(QStringLiteral("Compléter cette vente"), QStringLiteral("completerTitre"), this,
                                 theme::text::subtitle, 800));
    corps->addWidget(styledLabel(QStringLiteral("Le numéro WhatsApp crée le lien avec la fiche client : une fois posé, "
                                                "un message de ce client tombera sur cette fiche-là, et vous pourrez "
                                                "le suivre comme les autres."),
                                 QStringLiteral("completerAide"), this, theme::text::hint, 400, {}, true));
    corps->addSpacing(theme::space::xs);

    // The company name is the one field filled in advance, with the buyer's name; the others start
    // empty and show an example as placeholder. The rows appear in the order of these calls.
    m_entreprise = champ(QStringLiteral("champEntreprise"), QStringLiteral("Nom de l'entreprise"),
                         QStringLiteral("Quincaillerie La Référence"), Qt::ImhNone, entreprise);
    m_whatsapp = champ(QStringLiteral("champWhatsapp"), QStringLiteral("Numéro WhatsApp"), QStringLiteral("243812345678"),
                       Qt::ImhDialableCharactersOnly, {});
    m_appel = champ(QStringLiteral("champAppel"), QStringLiteral("Numéro d'appel (si différent)"),
                    QStringLiteral("243997654321"), Qt::ImhDialableCharactersOnly, {});
    m_email = champ(QStringLiteral("champEmail"), QStringLiteral("E-mail"), QStringLiteral("contact@entreprise.cd"),
                    Qt::ImhEmailCharactersOnly, {});
    m_adresse = champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"),
                      QStringLiteral("12, avenue du Commerce, Gombe"), Qt::ImhNone, {});

    corps->addSpacing(theme::space::s);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annulerCompletion"));
    annuler->setProperty("kind", QStringLiteral("text"));
    auto* rattacher = new QPushButton(QStringLiteral("Rattacher"), this);
    rattacher->setObjectName(QStringLiteral("rattacherVente"));
    rattacher->setProperty("kind", QStringLiteral("filled"));
    theme::ZeryaTheme::follow(rattacher, [rattacher] {
        rattacher->setIcon(icons::icon(u"link", theme::ZeryaTheme::current().onPrimary, 18));
    });
    boutons->addWidget(annuler);
    boutons->addStretch(1);
    boutons->addWidget(rattacher);
    corps->addLayout(boutons);
    corps->addStretch(1);

    // The boolean is the sheet's result, and demanderCompletion tells the two buttons apart by it
    // alone. The sheet is the parent of this form, so the captured reference stays valid as long
    // as the form exists.
    connect(annuler, &QPushButton::clicked, this, [&sheet] { sheet.pop(false); });
    connect(rattacher, &QPushButton::clicked, this, [&sheet] { sheet.pop(true); });
}

// Adds a caption and its field at the end of the form's column and returns the field, which the
// form owns. `clavier` is a hint for on-screen keyboards and does not restrict what can be typed.
QLineEdit* CompleterVenteSheet::champ(const QString& nom, const QString& libelle, const QString& exemple,
                                      Qt::InputMethodHints clavier, const QString& valeur)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(sheetCaption(libelle, this));
    auto* edit = new QLineEdit(valeur, this);
    edit->setObjectName(nom);
    edit->setPlaceholderText(exemple);
    edit->setInputMethodHints(clavier);
    contourerChamp(edit);
    layout->addWidget(edit);
    return edit;
}

// Fills only the five typed values. An empty field gives an empty string, and the sale's
// identifiers are left for the caller to set.
data::VenteACompleter CompleterVenteSheet::saisie() const
{
    data::VenteACompleter vente;
    vente.entreprise = m_entreprise->text().trimmed();
    vente.telWhatsapp = m_whatsapp->text().trimmed();
    vente.telAppel = m_appel->text().trimmed();
    vente.email = m_email->text().trimmed();
    vente.adresse = m_adresse->text().trimmed();
    return vente;
}

QCoro::Task<std::optional<data::VenteACompleter>> demanderCompletion(QWidget* context, models::AcheteurProduit acheteur)
{
    // The fields go with the sheet: what they hold is taken as it closes.
    auto saisie = std::make_shared<data::VenteACompleter>();
    SheetBuilder builder = [nom = acheteur.name, saisie](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new CompleterVenteSheet(nom, sheet);
        // This runs on cancel as well; the copy is then ignored because the result is not true.
        // The shared pointer keeps the struct alive for the coroutine after the form is gone.
        QObject::connect(&sheet, &ZeryaSheet::popped, contenu, [contenu, saisie] { *saisie = contenu->saisie(); });
        return contenu;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 18;
    QCoro::Task<QVariant> ouverture = showZeryaSheet(context, std::move(builder), options);
    const QVariant valeur = co_await std::move(ouverture);
    // A sheet closed without either button may bring back a value that is not a boolean; that
    // counts as a cancel, like an explicit false.
    if (valeur.typeId() != QMetaType::Bool || !valeur.toBool())
        co_return std::nullopt;
    // Reading the struct here relies on `popped` having been emitted before the await resumes.
    co_return *saisie;
}

} // namespace zerya::ui::parc
