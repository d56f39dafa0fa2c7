/*
 * Asks the user, in free words, what a text to be written should say, and returns those words to
 * the caller. The widget only emits redige when its button is pressed; ouvrir listens for it,
 * closes the sheet with the field's content and turns the closing value into an optional.
 */
#include "hr/ui/consigne_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

using models::FormeLettre;

// The form of letter only picks the example shown in the empty field; it is neither stored nor
// returned.
ConsigneSheet::ConsigneSheet(FormeLettre forme, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consigneSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    layout->addWidget(
        new SheetHeader(QStringLiteral("Que doit dire ce texte ?"), {}, {}, SheetHeader::standardInsets(), this));

    // The margins sit on this inner layout so that the header above can keep its own insets across
    // the full width.
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    layout->addLayout(corps);
    QLabel* aide = sheetHint(QStringLiteral("Dites-le comme vous le diriez à quelqu'un. L'agent écrit la forme ; le "
                                            "fond vient de vous, et il n'invente ni date, ni montant, ni article de "
                                            "règlement."),
                             this);
    aide->setObjectName(QStringLiteral("consigneAide"));
    corps->addWidget(aide);

    m_champ = new QPlainTextEdit(this);
    m_champ->setObjectName(QStringLiteral("consigneChamp"));
    m_champ->setAccessibleName(QStringLiteral("Consigne"));
    // Tab moves on to the button instead of typing a tab character into the text.
    m_champ->setTabChangesFocus(true);
    m_champ->setPlaceholderText(
        forme == FormeLettre::lettre
            ? QStringLiteral("Rappeler à Sorivel qu'il doit remettre son rapport de caisse chaque lundi avant midi.")
            : QStringLiteral("Prévenir l'équipe que la réunion de lundi passe à 8 h au lieu de 9 h."));
    corps->addWidget(m_champ);
    growWithLines(m_champ, 2, 5);

    auto* rediger = new QPushButton(QStringLiteral("Rédiger"), this);
    rediger->setObjectName(QStringLiteral("consigneRediger"));
    theme::ZeryaTheme::makeRaised(rediger);
    // Signal to signal: the widget does not know how it is shown, and closing is left to ouvrir.
    connect(rediger, &QPushButton::clicked, this, &ConsigneSheet::redige);
    corps->addWidget(rediger);
    layout->addStretch(1);

    // The field takes the focus once the sheet shows.
    QTimer::singleShot(0, m_champ, [champ = m_champ] { champ->setFocus(Qt::OtherFocusReason); });
}

// The text as typed, line breaks and outer blanks included.
QString ConsigneSheet::texte() const
{
    return m_champ->toPlainText();
}

QCoro::Task<std::optional<QString>> ConsigneSheet::ouvrir(QWidget* context, FormeLettre forme)
{
    SheetBuilder builder = [forme](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ConsigneSheet(forme, &sheet);
        // With the sheet as receiver, the connection ends when the sheet is destroyed, so the
        // captured reference is not used after that.
        QObject::connect(contenu, &ConsigneSheet::redige, &sheet,
                         [&sheet, contenu] { sheet.pop(QVariant(contenu->texte())); });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    // An empty field still pops a valid variant: pressing the button with nothing typed returns an
    // empty string, whereas closing without a value returns nullopt. Callers that need some text
    // must test for both.
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return fermee.toString();
}

} // namespace zerya::ui
