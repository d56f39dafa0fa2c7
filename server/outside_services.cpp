/*
 * Registers the functions whose work needs a service outside this computer. Each name in
 * kOutsideFunctions gets a handler that throws HttpsError::unavailable with its own message,
 * without looking at the call. The same table is then passed to addAiSuggestionFunctions.
 */
#include "server/functions.h"

#include "server/call_context.h"
#include "server/function_table.h"

namespace zerya::server {

namespace {

// Plain pointers to string literals, so the table can be constexpr and the texts last as long as
// the program. The names are plain ASCII and are read as Latin-1; the messages hold accents and
// must be read as UTF-8.
struct OutsideFunction {
    const char* name;
    const char* missing; // what this computer lacks, said to the user
};

// Functions whose work belongs to an outside service that has no stand-in
// on one computer: they answer "unavailable" with what is missing. The AI's
// texts that the active provider writes are ai_suggestions.cpp's.
constexpr OutsideFunction kOutsideFunctions[] = {
    {"generateAdVisuals", "Les visuels sont créés par un fournisseur d'IA, qui n'est pas relié à ce poste."},
    {"generateVideoScript", "Les scripts vidéo sont écrits par un fournisseur d'IA, qui n'est pas relié à ce poste."},
    {"startAdVideo", "Les vidéos sont créées par un fournisseur d'IA, qui n'est pas relié à ce poste."},
    {"pollAdVideo", "Les vidéos sont créées par un fournisseur d'IA, qui n'est pas relié à ce poste."},
    {"connecterReseauSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"deconnecterReseauSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"etatReseauSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"repondreMessage", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"repondreCommentaire", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"importerHistoriqueSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"reinitialiserImportSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"diagnostiquerSocial", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"retrouverLesNoms", "Les réseaux sociaux ne sont pas joignables depuis ce poste."},
    {"exportCatalogToCrm", "Le CRM partenaire n'est pas joignable depuis ce poste."},
    {"importCatalogFromCrm", "Le CRM partenaire n'est pas joignable depuis ce poste."},
    {"unsyncOperationFromCrm", "Le CRM partenaire n'est pas joignable depuis ce poste."},
    {"createDosraAccount", "Le CRM partenaire n'est pas joignable depuis ce poste."},
    {"refreshDosraInfo", "Le CRM partenaire n'est pas joignable depuis ce poste."},
    {"importDosraSales", "Le CRM partenaire n'est pas joignable depuis ce poste."},
};

} // namespace

void addOutsideServiceFunctions(FunctionTable& table)
{
    for (const OutsideFunction& f : kOutsideFunctions) {
        // Converted once here and captured by value, since the handler runs after this loop, when
        // the local string is gone.
        const QString missing = QString::fromUtf8(f.missing);
        // The return type is spelled out because a body that just throws would otherwise be
        // deduced as returning void.
        table.add(QString::fromLatin1(f.name), [missing](CallContext&) -> QVariant {
            throw HttpsError::unavailable(missing);
        });
    }
    addAiSuggestionFunctions(table);
}

} // namespace zerya::server
