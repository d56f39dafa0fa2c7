/*
 * Holds the French help text on what the agent learns from corrections, as a title, an
 * introduction and five blocks. One function assembles the whole subject, and sujetApprentissage
 * hands out a single shared copy of it. The text is fixed in the code and nothing here depends on
 * a user or a workspace.
 */
#include "agent/models/sujet_aide.h"

namespace zerya::models {

namespace {

SujetAide sujetAideApprentissage()
{
    SujetAide s;
    s.titre = QStringLiteral("Ce que l'agent apprend");
    // Adjacent literals are joined by the compiler into one string, so each fragment carries its
    // own trailing space; without it two words would run together on screen.
    s.intro = QStringLiteral("Quand vous corrigez l'agent, Zerya garde le cas. Vous relisez, vous retenez ce qui vaut "
                             "une règle — et l'agent cesse de répéter cette erreur-là.");
    // This block fills only paragraphes and leaves puces empty. The comma after a closing
    // parenthesis is what separates two paragraphs; the line breaks inside a literal's parentheses
    // do not. The wording states a precise rule, that a lesson arises when someone writes right
    // after the agent with no client message in between, so it has to change along with that rule.
    BlocAide declencheur;
    declencheur.titre = QStringLiteral("Ce qui déclenche une leçon");
    declencheur.paragraphes = {
        QStringLiteral("Une seule situation : vous écrivez au client JUSTE APRÈS l'agent, sans que le client ait parlé "
                       "entre-temps. C'est la signature exacte de « il a mal répondu, je rectifie »."),
        QStringLiteral("Si le client répond et que vous enchaînez ensuite, rien n'est retenu : ce n'est pas une "
                       "correction, c'est une conversation qui suit son cours. Ce choix est volontaire — une file "
                       "remplie de bruit n'est jamais relue."),
    };
    // Uses puces alone, so its four entries are separate bullets with no leading paragraph. The
    // promise that a rule applies from the next message and can be withdrawn is a statement about
    // behaviour, not mere style: keep it true when that behaviour changes.
    BlocAide apport;
    apport.titre = QStringLiteral("Ce que ça apporte");
    apport.puces = {
        QStringLiteral("L'erreur ne se répète plus. Sans cela, une réponse fausse part mille fois, jusqu'à ce que "
                       "quelqu'un ouvre le document de connaissance — ce que personne ne fait jamais."),
        QStringLiteral("C'est instantané et réversible. Une règle retenue s'applique au message suivant, et se retire "
                       "aussi facilement."),
        QStringLiteral("Tout reste lisible en français. Vous pouvez rouvrir le document et voir exactement ce que "
                       "l'agent a appris, phrase par phrase."),
        QStringLiteral("Vous constituez sans effort la mémoire de la maison : ce que vos meilleurs vendeurs savent "
                       "dire finit écrit."),
    };
    // The fifty rules quoted here illustrate the cost of a long list, and the next block advises
    // twenty to thirty. Keep the advised figure below the one given as costly, or the two blocks
    // contradict each other.
    BlocAide cout;
    cout.titre = QStringLiteral("Ce que ça coûte — à savoir avant de tout retenir");
    cout.puces = {
        QStringLiteral("CHAQUE RÈGLE RETENUE EST RELUE À CHAQUE MESSAGE. Cinquante règles, c'est cinquante phrases "
                       "envoyées au modèle des milliers de fois par mois. Cela se paie, et cela ralentit la réponse."),
        QStringLiteral("Deux règles qui se contredisent donnent un agent hésitant. « Ne donne jamais le prix » et "
                       "« annonce toujours le prix de départ » ne peuvent pas cohabiter."),
        QStringLiteral("Une règle trop précise ne sert qu'une fois. « Dire à M. Kelumvo que sa commande part jeudi » "
                       "n'est pas une règle : c'est un message."),
        QStringLiteral("L'agent n'apprend RIEN tant que vous n'avez pas retenu. C'est voulu : un agent qui apprendrait "
                       "seul apprendrait aussi des clients qui se trompent, de ceux qui insistent, et de ceux qui "
                       "cherchent à le manipuler."),
    };
    // The bullets follow the order of the work: when to go through the queue, what to keep, how to
    // reword it, what to discard, then how to keep the list short and current. A new tip belongs
    // at its place in that sequence.
    BlocAide usage;
    usage.titre = QStringLiteral("Comment s'en servir efficacement");
    usage.puces = {
        QStringLiteral("Passez la file une fois par semaine, pas tous les jours. Dix minutes le vendredi valent mieux "
                       "qu'une alerte permanente."),
        QStringLiteral("RETENEZ CE QUI VAUT POUR TOUS LES CLIENTS. Bonne règle : « Quand on demande un délai de "
                       "livraison à Lubumbashi, annoncer 5 à 7 jours, jamais 48 h. » Mauvaise : « Répondre oui à ce "
                       "monsieur. »"),
        QStringLiteral("RÉÉCRIVEZ LA CONSIGNE avant de retenir. Le texte proposé est un point de départ ; c'est le "
                       "vôtre qui entrera dans le document, et une phrase courte et nette vaut dix lignes."),
        QStringLiteral("ÉCARTEZ SANS REMORDS. Une correction de circonstance — une remise exceptionnelle, un client "
                       "particulier — n'a rien à faire dans les règles permanentes."),
        QStringLiteral("Visez vingt à trente règles vivantes, pas trois cents. Quand la liste s'allonge, retirez les "
                       "anciennes devenues fausses : une règle périmée est pire qu'une règle absente."),
        QStringLiteral("Relisez « Retenues » après une saison. Un tarif, un délai, une promotion : ce qui était vrai "
                       "en janvier ne l'est plus en juillet, et l'agent, lui, y croit encore."),
    };
    // Returns to paragraphs, one for each other source the agent draws on: the procedures manual,
    // the knowledge document and the client's record. The last one states a precedence, a price on
    // the client's record over the public price, which readers will rely on when deciding whether
    // to write a rule.
    BlocAide ailleurs;
    ailleurs.titre = QStringLiteral("Le même mécanisme ailleurs");
    ailleurs.paragraphes = {
        QStringLiteral("LE MANUEL DE PROCÉDURES fonctionne sur le même principe, mais pour vos équipes : l'agent le "
                       "consulte pour répondre à un employé qui demande comment s'y prendre, et pour rédiger lettres "
                       "et fiches de poste. Il s'appuie dessus sans s'y enfermer — quand aucun article ne couvre le "
                       "sujet, il rédige normalement plutôt que d'en inventer un."),
        QStringLiteral("LE DOCUMENT DE CONNAISSANCE est ce que l'agent sait de votre métier : produits, prix, façons de "
                       "faire. Les leçons retenues s'y ajoutent dans un bloc à part, jamais mélangées à ce que vous "
                       "avez écrit vous-même — et on n'y efface rien."),
        QStringLiteral("LA FICHE DU CLIENT prime sur tout le reste. Un prix négocié inscrit sur la fiche l'emporte sur "
                       "le tarif public de la connaissance : inutile de créer une règle pour un client particulier."),
    };
    // The list takes copies of the blocks, so they must be complete by now: a bullet added to a
    // local block after this line would not appear. A block left out of the braces is missing from
    // the subject, and their order is the order of s.blocs.
    s.blocs = {declencheur, apport, cout, usage, ailleurs};
    return s;
}

} // namespace

const SujetAide& sujetApprentissage()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The language makes this initialisation happen once even if several threads call together,
    // and const keeps callers from altering the shared text.
    static const SujetAide sujet = sujetAideApprentissage();
    return sujet;
}

} // namespace zerya::models
