/*
 * Shows and edits the settings of an evening WhatsApp summary: whether it goes out, when, to which
 * number for each city and with which template. ouvrir checks the right to edit, opens the sheet
 * and starts charger, which reads settings and cities and fills the form. The switch, time,
 * template name and language reach m_reglages as they change; the numbers stay in their fields
 * until enregistrer gathers everything and writes it. m_chargement, m_erreur, m_lu and m_occupe
 * hold the state, and rafraichir turns it into what is visible and enabled, so it must be called
 * after changing them.
 */
#include "agent/ui/handoff_digest_sheet.h"

#include "agent/data/ai_agent_repository.h"
#include "agent/data/ai_handoff_repository.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* digestSheetGlyph(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    return icons::glyphLabel(name, colour, size, parent);
}

QLabel* digestSheetHeading(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = roleLabel(text, name, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLineEdit* digestSheetField(const QString& name, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

QLineEdit* digestSheetNumber(const QString& name, QWidget* parent)
{
    QLineEdit* field = digestSheetField(name, QStringLiteral("243…"), parent);
    // Only a hint to on-screen keyboards: it validates nothing, and the text is later taken as
    // typed.
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    return field;
}

void digestSheetIcon(QPushButton* button, QStringView icon, bool filled)
{
    // Copied into a QString because the callback may run after this call has returned, and a
    // QStringView does not own its characters.
    const QString n = icon.toString();
    theme::ZeryaTheme::follow(button, [button, n, filled] {
        const QColor colour = filled ? theme::ZeryaTheme::current().onPrimary : theme::ZeryaTheme::current().primary;
        button->setIcon(icons::icon(n, colour, 18));
    });
}

// A value of the cloud's answer as text: maps and lists as JSON.
QString digestSheetAsText(const QVariant& value)
{
    const int type = value.typeId();
    // toString() gives an empty string for a map or a list, so these go through JSON; the indented
    // form ends with a line break, which trimmed() removes.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Indented)).trimmed();
    return value.toString();
}

// True when the key is present with something other than null. An absent key gives an invalid
// variant and a JSON null a null one, so both make the caller use its default text; an empty
// string counts as present.
bool digestSheetHas(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.isValid() && !v.isNull();
}

// One branch of the cloud's answer.
QWidget* digestSheetVille(const QVariantMap& entry, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("digestApercuVille"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, theme::space::m);
    v->setSpacing(theme::space::xs);
    const QString ville = digestSheetHas(entry, QStringLiteral("ville"))
                              ? values::asText(entry.value(QStringLiteral("ville")))
                              : QStringLiteral("—");
    const qint64 lignes = values::asInteger(entry.value(QStringLiteral("lignes")));
    const QString numero = values::asText(entry.value(QStringLiteral("numero")));
    // Arrow and plus sign appear only with a number. For a city X with 3 lines, numero "243" gives
    // "X · 3 ligne(s) → +243", and an empty numero gives "X · 3 ligne(s)".
    const QString vers = numero.isEmpty() ? QString() : QStringLiteral(" → +") + numero;
    v->addWidget(digestSheetHeading(QStringLiteral("%1 · %2 ligne(s)%3").arg(ville).arg(lignes).arg(vers),
                                    QStringLiteral("digestApercuVilleTitre"), box));
    // The summary of this branch goes to the fallback number; the line says why, with a default
    // reason when the answer carries none.
    if (values::asText(entry.value(QStringLiteral("source"))) == QLatin1String("repli")) {
        const QString pourquoi = digestSheetHas(entry, QStringLiteral("raisonRepli"))
                                     ? values::asText(entry.value(QStringLiteral("raisonRepli")))
                                     : QStringLiteral("aucun numéro pour cette succursale");
        auto* repli = roleLabel(QStringLiteral("Numéro de repli — ") + pourquoi,
                                      QStringLiteral("digestApercuRepli"), box);
        repli->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warningOrange())));
        v->addWidget(repli);
    }
    const QVariant ok = entry.value(QStringLiteral("ok"));
    // Only a real boolean true counts as success. A missing ok, the number 1 or the text "true"
    // all lead to the failure line.
    if (!(ok.typeId() == QMetaType::Bool && ok.toBool())) {
        const QString raison = digestSheetHas(entry, QStringLiteral("raison"))
                                   ? values::asText(entry.value(QStringLiteral("raison")))
                                   : QStringLiteral("—");
        auto* echec = roleLabel(QStringLiteral("Échec : ") + raison, QStringLiteral("digestApercuEchec"), box);
        echec->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        v->addWidget(echec);
    }
    // Independent of ok, so a branch that failed still shows its text when the answer has one.
    if (digestSheetHas(entry, QStringLiteral("apercu"))) {
        auto* texte = roleLabel(digestSheetAsText(entry.value(QStringLiteral("apercu"))),
                                      QStringLiteral("digestApercuTexte"), box);
        texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(texte);
    }
    return box;
}

// Shows the cloud's answer in a dialog and completes when that dialog closes. send only picks the
// title; the content depends on resultat alone.
QCoro::Task<void> digestSheetResultat(QWidget* from, bool send, QVariantMap resultat)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("digestApercuDialog"),
                                  send ? QStringLiteral("Résumé envoyé") : QStringLiteral("Aperçu du résumé"));
    // The cast is unchecked: it relies on alertDialog giving its dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(460);
    auto* contenu = new QWidget(scroll);
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    const QVariantList villes = values::asList(resultat.value(QStringLiteral("villes")));
    // With no city in the answer there is a single sentence: the reason given by the cloud, or a
    // default saying there is nothing to report.
    if (villes.isEmpty()) {
        const QString raison = digestSheetHas(resultat, QStringLiteral("raison"))
                                   ? values::asText(resultat.value(QStringLiteral("raison")))
                                   : QStringLiteral("Rien à signaler pour l'instant.");
        v->addWidget(roleLabel(raison, QStringLiteral("digestApercuRaison"), contenu));
    } else {
        for (const QVariant& entry : villes)
            v->addWidget(digestSheetVille(values::asMap(entry), contenu));
    }
    v->addStretch(1);
    scroll->setWidget(contenu);
    // The minimum height follows the content up to 420 pixels, and the rest scrolls: content 300
    // high asks for 300, content 900 high asks for 420. The hint is read after the labels are
    // added, since it counts only what is already in the layout.
    scroll->setMinimumHeight(std::min(contenu->sizeHint().height(), 420));
    lay->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* fermer = addDialogAction(actions, dialog, QStringLiteral("digestApercuFermer"), QStringLiteral("Fermer"));
    QObject::connect(fermer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    co_await runAlertDialog(dialog);
}

// The time chosen, none when cancelled.
QCoro::Task<std::optional<QTime>> digestSheetHeure(QWidget* from, QTime initiale)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("digestHeureDialog"), QStringLiteral("Choisir l'heure"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* edit = new QTimeEdit(initiale, dialog);
    edit->setObjectName(QStringLiteral("digestHeureEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    lay->addWidget(edit);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("digestHeureAnnuler"), QStringLiteral("Annuler"));
    auto* ok = addDialogAction(actions, dialog, QStringLiteral("digestHeureOk"), QStringLiteral("OK"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    edit->setFocus();
    // The time is copied out by a function passed to runAlertDialog, into storage shared with this
    // coroutine. The result read below therefore does not depend on the dialog or its field still
    // existing after the await.
    auto choisie = std::make_shared<QTime>(initiale);
    std::function<void(int)> read = [choisie, edit](int) { *choisie = edit->time(); };
    const int result = co_await runAlertDialog(dialog, std::move(read));
    // Any ending other than OK counts as a cancel, and the caller then keeps its time.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *choisie;
}

} // namespace

// Builds the form without reading anything: charger has to be called afterwards, as ouvrir does.
// The ring and the form share one layout, and rafraichir shows one or the other.
HandoffDigestSheet::HandoffDigestSheet(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("handoffDigestSheet"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    lay->setSpacing(theme::space::m);

    m_anneau = new ProgressRing(28, 2.5, this);
    m_anneau->setObjectName(QStringLiteral("digestChargement"));
    lay->addWidget(m_anneau, 0, Qt::AlignHCenter);

    m_formulaire = new QWidget(this);
    m_formulaire->setObjectName(QStringLiteral("digestFormulaire"));
    lay->addWidget(m_formulaire);
    lay->addStretch(1);
    // Must come before the two calls below, which use the widgets it creates.
    construireFormulaire();
    m_langue->setText(m_reglages.lang);
    rafraichir();
}

HandoffDigestSheet::~HandoffDigestSheet() = default;

// Creates the widgets and their connections; the values are put in by rafraichir and charger. To
// be run once per sheet, as Qt refuses a second layout on m_formulaire.
void HandoffDigestSheet::construireFormulaire()
{
    auto* fl = new QVBoxLayout(m_formulaire);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(theme::space::m);

    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::s);
    tete->addWidget(digestSheetGlyph(u"schedule_send", theme::brandRed(), 24, m_formulaire));
    tete->addWidget(roleLabel(QStringLiteral("Résumé WhatsApp du soir"), QStringLiteral("digestTitre"),
                                    m_formulaire, theme::TextRole::title),
                    1);
    auto* fermer = new QToolButton(m_formulaire);
    fermer->setObjectName(QStringLiteral("digestFermer"));
    fermer->setAutoRaise(true);
    fermer->setToolTip(QStringLiteral("Fermer"));
    theme::ZeryaTheme::follow(fermer, [fermer] {
        fermer->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 22));
    });
    connect(fermer, &QToolButton::clicked, this, [this] { ZeryaSheet::dropFocusAndPop(this); });
    tete->addWidget(fermer);
    fl->addLayout(tete);

    fl->addWidget(roleLabel(
        QStringLiteral("Chaque soir à l'heure choisie, l'agent envoie sur WhatsApp la liste des clients qui attendent "
                       "encore — commandes et reprises — au responsable de chaque ville."),
        QStringLiteral("digestIntro"), m_formulaire, theme::TextRole::muted));

    auto* erreurLigne = new QHBoxLayout;
    // Created empty; rafraichir gives it the text of m_erreur and hides it when there is none.
    m_erreurTexte = roleLabel({}, QStringLiteral("digestErreur"), m_formulaire);
    m_erreurTexte->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    erreurLigne->addWidget(m_erreurTexte, 1);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), m_formulaire);
    m_reessayer->setObjectName(QStringLiteral("digestReessayer"));
    theme::ZeryaTheme::makeTextButton(m_reessayer);
    connect(m_reessayer, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
    erreurLigne->addWidget(m_reessayer, 0, Qt::AlignTop);
    fl->addLayout(erreurLigne);

    auto* actifLigne = new QHBoxLayout;
    auto* actifTextes = new QVBoxLayout;
    actifTextes->setSpacing(theme::space::xxs);
    actifTextes->addWidget(roleLabel(QStringLiteral("Envoyer le résumé chaque soir"),
                                           QStringLiteral("digestActifLabel"), m_formulaire));
    actifTextes->addWidget(roleLabel(QStringLiteral("Rien ne part tant que ceci est éteint."),
                                           QStringLiteral("digestActifNote"), m_formulaire, theme::TextRole::hint));
    actifLigne->addLayout(actifTextes, 1);
    m_actif = new ToggleSwitch(m_formulaire);
    m_actif->setObjectName(QStringLiteral("digestActif"));
    // Changes the settings in memory only; nothing is stored before enregistrer.
    connect(m_actif, &QCheckBox::toggled, this, [this](bool on) { m_reglages.enabled = on; });
    actifLigne->addWidget(m_actif, 0, Qt::AlignVCenter);
    fl->addLayout(actifLigne);

    auto* heureLigne = new TapFrame(m_formulaire);
    heureLigne->setObjectName(QStringLiteral("digestHeureLigne"));
    heureLigne->setCursor(Qt::PointingHandCursor);
    // A QLabel is a QFrame too, so the object name in the selector is what keeps the hover
    // background off the labels inside the row.
    theme::ZeryaTheme::styleWith(heureLigne, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#digestHeureLigne{border-radius:%1px;}"
                              "QFrame#digestHeureLigne:hover{background:%2;}")
            .arg(theme::radius::m)
            .arg(theme::css(t.inputFill));
    });
    auto* hl = new QHBoxLayout(heureLigne);
    hl->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    hl->setSpacing(theme::space::m);
    hl->addWidget(digestSheetGlyph(u"schedule", {}, 22, heureLigne));
    auto* heureTextes = new QVBoxLayout;
    heureTextes->setSpacing(theme::space::xxs);
    heureTextes->addWidget(roleLabel(QStringLiteral("Heure d'envoi"), QStringLiteral("digestHeureLabel"),
                                           heureLigne));
    m_heure = roleLabel({}, QStringLiteral("digestHeure"), heureLigne, theme::TextRole::hint);
    heureTextes->addWidget(m_heure);
    hl->addLayout(heureTextes, 1);
    hl->addWidget(digestSheetGlyph(u"edit", {}, 18, heureLigne));
    heureLigne->onTap = [this] { QCoro::connect(choisirHeure(), this, [] {}); };
    fl->addWidget(heureLigne);

    fl->addWidget(theme::ZeryaTheme::divider(m_formulaire));
    fl->addWidget(digestSheetHeading(QStringLiteral("Un numéro par ville"), QStringLiteral("digestNumerosTitre"),
                                     m_formulaire));
    fl->addWidget(roleLabel(QStringLiteral("Chaque responsable ne reçoit que les clients de SA ville. Une ville "
                                                 "sans numéro tombe sur le numéro de repli."),
                                  QStringLiteral("digestNumerosNote"), m_formulaire, theme::TextRole::hint));
    // Holds one row per city. It stays empty until charger knows the cities, and is filled again
    // after each successful read.
    auto* numeros = new QWidget(m_formulaire);
    numeros->setObjectName(QStringLiteral("digestNumeros"));
    m_numerosBox = new QVBoxLayout(numeros);
    m_numerosBox->setContentsMargins(0, 0, 0, 0);
    m_numerosBox->setSpacing(theme::space::xs);
    fl->addWidget(numeros);
    fl->addWidget(sheetCaption(QStringLiteral("Numéro de repli (toutes les autres)"), m_formulaire));
    // No signal is connected to this field: like the city numbers, the fallback number is read
    // only when saving.
    m_repli = digestSheetNumber(QStringLiteral("digestRepli"), m_formulaire);
    fl->addWidget(m_repli);

    fl->addWidget(theme::ZeryaTheme::divider(m_formulaire));
    fl->addWidget(digestSheetHeading(QStringLiteral("Modèle approuvé (hors fenêtre de 24 h)"),
                                     QStringLiteral("digestModeleTitre"), m_formulaire));
    fl->addWidget(roleLabel(
        QStringLiteral("WhatsApp n'autorise un message libre que dans les 24 h suivant le dernier message reçu de ce "
                       "numéro. Passé ce délai, seul un modèle approuvé par Meta passe : l'application bascule dessus "
                       "toute seule. Le modèle doit contenir une variable {{1}}, qui recevra le résumé."),
        QStringLiteral("digestModeleNote"), m_formulaire, theme::TextRole::hint));
    auto* modeleLigne = new QHBoxLayout;
    modeleLigne->setSpacing(theme::space::s);
    auto* modeleCol = new QVBoxLayout;
    modeleCol->addWidget(sheetCaption(QStringLiteral("Nom du modèle"), m_formulaire));
    m_modele = digestSheetField(QStringLiteral("digestModele"), QStringLiteral("zerya_resume_equipe"), m_formulaire);
    // textEdited answers to typing and not to setText, so filling the field from the settings does
    // not come back through here.
    connect(m_modele, &QLineEdit::textEdited, this, [this](const QString& t) { m_reglages.templateName = t; });
    modeleCol->addWidget(m_modele);
    auto* langueCol = new QVBoxLayout;
    langueCol->addWidget(sheetCaption(QStringLiteral("Langue"), m_formulaire));
    m_langue = digestSheetField(QStringLiteral("digestLangue"), QStringLiteral("fr"), m_formulaire);
    connect(m_langue, &QLineEdit::textEdited, this, [this](const QString& t) { m_reglages.lang = t; });
    langueCol->addWidget(m_langue);
    modeleLigne->addLayout(modeleCol, 3);
    modeleLigne->addLayout(langueCol, 1);
    fl->addLayout(modeleLigne);

    m_dernier = roleLabel({}, QStringLiteral("digestDernier"), m_formulaire, theme::TextRole::hint);
    fl->addWidget(m_dernier);

    auto* essais = new QHBoxLayout;
    essais->setSpacing(theme::space::s);
    m_apercu = new QPushButton(QStringLiteral("Aperçu"), m_formulaire);
    m_apercu->setObjectName(QStringLiteral("digestApercu"));
    theme::ZeryaTheme::makeOutlined(m_apercu);
    digestSheetIcon(m_apercu, u"visibility", false);
    // Both trial buttons run the same coroutine: false asks for a preview, true for an immediate
    // sending.
    connect(m_apercu, &QPushButton::clicked, this, [this] { QCoro::connect(essai(false), this, [] {}); });
    m_envoyer = new QPushButton(QStringLiteral("Envoyer maintenant"), m_formulaire);
    m_envoyer->setObjectName(QStringLiteral("digestEnvoyer"));
    theme::ZeryaTheme::makeOutlined(m_envoyer);
    digestSheetIcon(m_envoyer, u"send", false);
    connect(m_envoyer, &QPushButton::clicked, this, [this] { QCoro::connect(essai(true), this, [] {}); });
    essais->addWidget(m_apercu, 1);
    essais->addWidget(m_envoyer, 1);
    fl->addLayout(essais);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), m_formulaire);
    m_enregistrer->setObjectName(QStringLiteral("digestEnregistrer"));
    theme::ZeryaTheme::makeFilled(m_enregistrer);
    digestSheetIcon(m_enregistrer, u"check", true);
    // A layout inside the button lets the ring sit at its left edge; the stretch after it keeps it
    // there.
    auto* el = new QHBoxLayout(m_enregistrer);
    el->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    m_enregistrerAnneau = new ProgressRing(16, 2, m_enregistrer);
    m_enregistrerAnneau->setObjectName(QStringLiteral("digestEnregistrement"));
    el->addWidget(m_enregistrerAnneau, 0, Qt::AlignVCenter);
    el->addStretch(1);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    fl->addWidget(m_enregistrer);
}

// Brings the widgets in line with the state, then emits changed(). The text fields are
// deliberately left alone, so a call in the middle of typing loses nothing.
void HandoffDigestSheet::rafraichir()
{
    m_anneau->setVisible(m_chargement);
    m_formulaire->setVisible(!m_chargement);
    m_erreurTexte->setText(m_erreur);
    m_erreurTexte->setVisible(!m_erreur.isEmpty());
    // Retrying is offered only while no read has succeeded; after that the form already holds
    // stored settings.
    m_reessayer->setVisible(!m_erreur.isEmpty() && !m_lu);
    {
        // setChecked emits toggled, which would write the value back into m_reglages. The blocker
        // silences it until the closing brace.
        const QSignalBlocker silence(m_actif);
        m_actif->setChecked(m_reglages.enabled);
    }
    m_heure->setText(m_reglages.heureTexte());
    m_dernier->setText(QStringLiteral("Dernier envoi : ") + m_reglages.lastResult);
    m_dernier->setVisible(!m_reglages.lastResult.isEmpty());
    m_apercu->setEnabled(!m_occupe);
    m_envoyer->setEnabled(!m_occupe);
    // A form whose settings could not be read would store its first values
    // over them, every branch's number with them.
    m_enregistrer->setEnabled(!m_occupe && m_lu);
    // m_occupe is shared by saving, preview and sending, so the ring turns in this button during
    // all three.
    m_enregistrerAnneau->setVisible(m_occupe);
    // The icon is shrunk to nothing while the ring shows, since both would stand in the same
    // button; 18 pixels is its normal size.
    m_enregistrer->setIconSize(m_occupe ? QSize(0, 0) : QSize(18, 18));
    emit changed();
}

// Gives the widget that carries the success message: the one the sheet was opened from, or the
// sheet itself when there is none. The const_cast is needed because this method is const while a
// message needs a widget it may change.
QWidget* HandoffDigestSheet::hote() const
{
    return m_hote ? m_hote.data() : const_cast<HandoffDigestSheet*>(this);
}

// Reads the settings, then the cities, and fills the form only when both have arrived. If either
// fails, m_reglages, m_villes and m_lu keep their values and the failure text goes into m_erreur.
QCoro::Task<void> HandoffDigestSheet::charger()
{
    // The ring replaces the form only while nothing has been read yet; a later reading leaves the
    // form on screen.
    m_chargement = m_villes.isEmpty() && !m_lu;
    m_erreur.clear();
    rafraichir();
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    const data::AiAgentRepository agent(tenantId, m_deps.documents,
                                        m_deps.client ? *m_deps.client : data::CallableClient());
    const Attempt<QVariantMap> config = co_await attempt(this, agent.loadMap());
    std::optional<QList<models::City>> villes;
    QString erreur;
    // The cities are not asked for when the settings failed, since the form could not be filled
    // anyway.
    if (config) {
        const data::CityRepository cities(tenantId, m_deps.documents);
        const Attempt<QList<models::City>> lues = co_await attempt(this, cities.fetch());
        if (lues)
            villes = *lues;
        else
            erreur = failureText(lues.error());
    } else {
        erreur = failureText(config.error());
    }
    m_chargement = false;
    // No value here means that one of the two reads failed. An empty list of cities is a value:
    // the form then opens with the fallback number alone.
    if (!villes) {
        m_erreur = erreur;
        rafraichir();
        co_return;
    }
    // From here on both reads have succeeded, and what was in the form is replaced by what is
    // stored.
    m_reglages = models::HandoffDigest::fromMap(values::asMap(config->value(models::HandoffDigest::kKey)));
    m_villes = *villes;
    m_lu = true;
    m_modele->setText(m_reglages.templateName);
    m_langue->setText(m_reglages.lang);
    m_repli->setText(m_reglages.defaultNumber);
    // Each field is the child of a row that also holds its caption, so deleting the parent removes
    // both. Deletion is deferred, hence the clear() just below: the map must not keep pointers to
    // fields about to disappear.
    for (QLineEdit* field : std::as_const(m_numeros))
        field->parentWidget()->deleteLater();
    m_numeros.clear();
    for (const models::City& city : std::as_const(m_villes)) {
        auto* ligne = new QWidget(m_numerosBox->parentWidget());
        ligne->setObjectName(QStringLiteral("digestVille"));
        auto* v = new QVBoxLayout(ligne);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(theme::space::xxs);
        v->addWidget(sheetCaption(city.name, ligne));
        QLineEdit* field = digestSheetNumber(QStringLiteral("digestNumero"), ligne);
        field->setProperty("cityId", city.id);
        // A city without a stored number gets an empty field.
        field->setText(m_reglages.numbers.value(city.id));
        v->addWidget(field);
        m_numerosBox->addWidget(ligne);
        // Keyed by id and not by name, so two cities with the same name keep separate numbers.
        m_numeros.insert(city.id, field);
    }
    rafraichir();
}

// Gathers the form, writes it and closes the sheet on success. Nothing happens without a user and
// a workspace, while another operation runs, or before the stored settings have been read.
QCoro::Task<void> HandoffDigestSheet::enregistrer()
{
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    if (!user || user->tenantId.isEmpty() || m_occupe || !m_lu)
        co_return;
    // ouvrir makes the same test before opening; repeating it here covers a sheet created
    // directly.
    if (!models::handoffDigestMayEdit(user)) {
        SnackBar::failure(this, kRefus);
        co_return;
    }
    // Works on a copy, which brings along the switch and the time, already up to date in
    // m_reglages. The numbers typed reach m_reglages only once the write has succeeded.
    models::HandoffDigest valeur = m_reglages;
    valeur.templateName = m_modele->text();
    valeur.lang = m_langue->text();
    valeur.defaultNumber = m_repli->text();
    // Emptied first so that the map holds exactly the cities on screen. A cleared field is stored
    // as an empty text, not left out.
    valeur.numbers.clear();
    for (auto it = m_numeros.cbegin(); it != m_numeros.cend(); ++it)
        valeur.numbers.insert(it.key(), it.value()->text());
    // Set before the await: the event loop runs during the write, and a second click must find the
    // operation under way.
    m_occupe = true;
    rafraichir();
    const data::AiAgentRepository agent(user->tenantId, m_deps.documents,
                                        m_deps.client ? *m_deps.client : data::CallableClient());
    const Attempt<void> ecrit = co_await attempt(this, agent.replaceKeys(valeur.replacedKeys()));
    m_occupe = false;
    // The sheet stays open with the fields as typed, so the user can try again.
    if (!ecrit) {
        rafraichir();
        SnackBar::failure(this, failureText(ecrit.error()));
        co_return;
    }
    m_reglages = valeur;
    rafraichir();
    // Shown on the opening widget because this sheet closes just after; the failure messages above
    // go on the sheet, which stays.
    SnackBar::success(hote(), QStringLiteral("Résumé du soir enregistré."));
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

// Asks the cloud for the summary and shows its answer. Only send is passed, so changes not yet
// saved in the form play no part in the result.
QCoro::Task<void> HandoffDigestSheet::essai(bool send)
{
    if (m_occupe)
        co_return;
    // Stays set while the dialog is open too, which keeps a second trial or a save from starting
    // behind it.
    m_occupe = true;
    rafraichir();
    const data::AiHandoffRepository handoffs(m_deps.user ? m_deps.user->tenantId : QString(), m_deps.documents,
                                             m_deps.client ? *m_deps.client : data::CallableClient());
    const Attempt<QVariantMap> resultat = co_await attempt(this, handoffs.apercuResume(send));
    if (!resultat) {
        // The failure path returns early, so it has to release the buttons itself.
        m_occupe = false;
        rafraichir();
        SnackBar::failure(this, failureText(resultat.error()));
        co_return;
    }
    // The dialog stands over the sheet; the buttons come back once it is read.
    co_await guarded(this, digestSheetResultat(this, send, *resultat));
    m_occupe = false;
    rafraichir();
}

// Changes the time in m_reglages and its label, without storing it: choosing 19:30 gives hour 19
// and minute 30, which enregistrer writes later.
QCoro::Task<void> HandoffDigestSheet::choisirHeure()
{
    if (m_occupe)
        co_return;
    const std::optional<QTime> choisie =
        co_await guarded(this, digestSheetHeure(this, QTime(m_reglages.hour, m_reglages.minute)));
    // Cancelled: the time stays as it was.
    if (!choisie)
        co_return;
    m_reglages.hour = choisie->hour();
    m_reglages.minute = choisie->minute();
    rafraichir();
}

// Opens the sheet over context and completes when it closes. Without the right to edit, a message
// is shown and no sheet is created.
QCoro::Task<void> HandoffDigestSheet::ouvrir(QWidget* context, Deps deps)
{
    // Points into deps, so it must not be used after deps has been moved into the builder below.
    const models::AppUser* user = deps.user ? &*deps.user : nullptr;
    if (!models::handoffDigestMayEdit(user)) {
        SnackBar::failure(context, kRefus);
        co_return;
    }
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the heading has its own
    // Becomes null if the widget is destroyed before the builder runs, where a plain pointer would
    // dangle.
    QPointer<QWidget> hote(context);
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [deps = std::move(deps), hote](ZeryaSheet& sheet) -> QWidget* {
        // deps is copied here: a lambda that is not mutable cannot move out of its captures.
        auto* contenu = new HandoffDigestSheet(deps, &sheet);
        contenu->m_hote = hote;
        // Loading starts as soon as the content exists, without holding up the opening of the
        // sheet.
        QCoro::connect(contenu->charger(), contenu, [] {});
        return contenu;
    };
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
