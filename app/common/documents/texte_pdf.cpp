#include "common/documents/texte_pdf.h"

#include "common/documents/document_text.h"

namespace zerya::documents {

QString nettoyerPourPdf(const QString& texte)
{
    // The ligature is not in Latin-1: spelt out, "cœur" still reads "coeur"
    // instead of losing a letter.
    QString ecrit = texte;
    ecrit.replace(QChar(0x0153), QLatin1String("oe")).replace(QChar(0x0152), QLatin1String("OE"));
    return printable(ecrit);
}

} // namespace zerya::documents
