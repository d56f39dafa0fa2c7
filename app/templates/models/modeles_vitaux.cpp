/*
 * Holds a fixed table of message templates and filters it for one workspace. The table is built on
 * first use and only read afterwards. A caller turns its business sector into a set of open module
 * keys, then passes that set with the operator flag to get the lines to show, in table order. A
 * module key used in the table must also be among the probed keys, otherwise its line could never
 * appear by that route.
 */
#include "templates/models/modeles_vitaux.h"

#include "common/models/business_sector.h"

namespace zerya::models {

namespace {

// Builds one line from UTF-8 literals. The optional arguments are positional, so a line with a
// module but no default must pass an empty text first, as contrat does with "" then "contrats".
// Left out, "contrats" would become the default template name: the line would count as covered and
// show in every sector.
ModeleVital ligne(const char* cle, const char* libelle, const char* explication, const char* document,
                  const char* champModele, const char* champLangue, const char* parDefaut = "",
                  const char* module = "", bool operateur = false)
{
    ModeleVital m;
    m.cle = QString::fromUtf8(cle);
    m.libelle = QString::fromUtf8(libelle);
    m.explication = QString::fromUtf8(explication);
    m.document = QString::fromUtf8(document);
    m.champModele = QString::fromUtf8(champModele);
    m.champLangue = QString::fromUtf8(champLangue);
    m.modeleParDefaut = QString::fromUtf8(parDefaut);
    m.module = QString::fromUtf8(module);
    m.reserveOperateur = operateur;
    return m;
}

// Entries are appended in the order in which they are displayed, so moving one here moves it on
// screen.
QList<ModeleVital> construireTable()
{
    QList<ModeleVital> t;
    // With neither default nor module, this line is offered to every workspace, and bloquant
    // answers true for it until a template name is declared.
    t << ligne("recu", "Reçu de vente",
               "Le reçu envoyé au client après un encaissement. Sans modèle, il ne part que si le client a écrit "
               "dans les 24 h — donc presque jamais le lendemain.",
               "automations/invoice", "receiptTemplate", "receiptTemplateLang");
    t << ligne("contrat", "Contrat à signer",
               "Porte le lien de signature et le fichier signé. Sans lui, un contrat envoyé hors des 24 h n'arrive "
               "jamais.",
               "automations/contracts", "templateName", "templateLang", "", "contrats");
    // This line and proforma keep their names in the same document under different keys, so saving
    // one must leave the other's fields in place.
    t << ligne("bon_commande", "Bon de commande au fournisseur",
               "Un fournisseur écrit rarement : la fenêtre de 24 h est presque toujours fermée quand on lui envoie "
               "une commande. Déclaré ici, ce modèle sert TOUT SEUL — plus besoin de le choisir à chaque envoi.",
               "automations/commerce", "bonCommandeTemplate", "bonCommandeTemplateLang", "", "achats");
    t << ligne("proforma", "Facture proforma",
               "La proforma envoyée à un client qui n'a pas écrit depuis 24 h. Sans modèle, elle ne part que par "
               "e-mail.",
               "automations/commerce", "proformaTemplate", "proformaTemplateLang");
    // Shares both its document and its module with contrat; only the two field names tell the
    // declarations apart.
    t << ligne("contrat_signe", "Contrat signé, renvoyé au client",
               "Le fichier signé que le client reçoit en retour. Il signe souvent sans écrire un mot : la fenêtre "
               "est alors fermée, et sans modèle il ne reçoit jamais sa copie.",
               "automations/contracts", "templateSigne", "templateSigneLang", "", "contrats");
    t << ligne("lettre", "Lettre officielle",
               "La lettre part en PIÈCE JOINTE : son modèle doit avoir un en-tête DOCUMENT. Sans lui, aucune lettre "
               "ne se remet par WhatsApp hors des 24 h.",
               "automations/lettres", "lettreTemplate", "lettreTemplateLang");
    // Kept apart from lettre although both use the same document: this one needs a text header and
    // the letter a document header, so one template cannot serve both.
    t << ligne("message_equipe", "Message à l'équipe",
               "Le message interne part en TEXTE : son en-tête est un TEXTE, jamais un document — reprendre celui "
               "des lettres le ferait refuser, faute de fichier à joindre.\n\n"
               "La signature (« Message du Directeur Général ») vit dans L'EN-TÊTE et non en pied : Meta "
               "n'accepte aucune variable dans un pied de page, et c'est de toute façon la première chose qu'on "
               "doit lire.",
               "automations/lettres", "messageTemplate", "messageTemplateLang");
    t << ligne("extrait_procedure", "Extrait du manuel de procédures",
               "L'envoi quotidien d'un article à l'équipe, et la réponse de l'agent à un employé qui demande ce que "
               "prévoit la procédure. Sans lui, ces envois s'arrêtent dès qu'un employé n'a pas écrit depuis 24 h.",
               "automations/rh", "extraitTemplate", "extraitTemplateLang");
    t << ligne("abo_echeance", "Abonnement arrivant à échéance",
               "Le rappel envoyé AVANT la date, aux abonnés dont l'échéance tombe dans les quinze jours. Sans lui, "
               "les quatre rappels automatiques du mois ne partent pas : un client qui n'a pas écrit depuis 24 h ne "
               "peut recevoir qu'un modèle approuvé.",
               "automations/rappelAbonnement", "modeleEcheance", "langueEcheance");
    t << ligne("abo_expire", "Abonnement expiré",
               "La relance des abonnés dont la date est PASSÉE, jusqu'à quatre-vingt-dix jours. Au-delà ce n'est "
               "plus un rappel mais de la prospection, et elle se décide à la main.",
               "automations/rappelAbonnement", "modeleExpire", "langueExpire");
    // The empty language field means that no language is stored for it. Having a default name
    // makes aUnDefaut true, so bloquant is false even when nothing is declared.
    t << ligne("resume_soir", "Résumé du soir (Dosra)",
               "Le point quotidien envoyé aux clients Dosra. Un défaut existe : l'envoi fonctionne sans réglage.",
               "automations/digest", "dailyTemplate", "", "resume_journee_dosra", "", true);
    t << ligne("silence", "Journée sans activité (Dosra)",
               "Le message des journées où rien n'a bougé. Un défaut existe.", "automations/digest",
               "silentTemplate", "", "dosra_silence", "", true);
    // Held in a variable because ligne has no parameter for defautSansNom. The default name is
    // left empty, so that flag alone makes aUnDefaut true for this line.
    ModeleVital purge = ligne("purge", "Avis de purge de compte",
                              "Prévient un client avant la suppression de ses données. Un défaut existe.",
                              "automations/dosra", "purgeTemplate", "purgeTemplateLang", "", "", true);
    // The purge notice has a default of its own on the server side.
    purge.defautSansNom = true;
    t << purge;
    return t;
}

} // namespace

const QList<ModeleVital>& modelesVitaux()
{
    // A function-local static is built once, even if the first calls come from several threads,
    // and the returned reference stays valid until the program shuts down.
    static const QList<ModeleVital> table = construireTable();
    return table;
}

QStringList modulesSondes()
{
    // The table above uses only contrats and achats. The other four keys gate no line in it, but
    // modulesOuverts still reports them when the sector opens them.
    return {QStringLiteral("formation"), QStringLiteral("stock"),   QStringLiteral("parc"),
            QStringLiteral("interventions"), QStringLiteral("contrats"), QStringLiteral("achats")};
}

QSet<QString> modulesOuverts(const BusinessSector* secteur)
{
    QSet<QString> out;
    // The empty set hides the lines tied to a module and leaves those without one visible.
    if (!secteur)
        return out;
    for (const QString& module : modulesSondes())
        if (secteur->ouvre(module))
            out.insert(module);
    return out;
}

QList<ModeleVital> modelesVitauxPour(bool operateur, const QSet<QString>& modulesOuverts)
{
    QList<ModeleVital> out;
    for (const ModeleVital& m : modelesVitaux()) {
        // Both conditions must hold, and an empty module key passes the second. With only achats
        // open, an ordinary workspace loses contrat, contrat_signe and the three operator lines,
        // which leaves eight of thirteen. The operator with no module open loses only the three
        // lines tied to a module and sees ten.
        if ((!m.reserveOperateur || operateur) && (m.module.isEmpty() || modulesOuverts.contains(m.module)))
            out << m;
    }
    return out;
}

} // namespace zerya::models
