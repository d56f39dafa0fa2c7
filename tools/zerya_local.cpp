// zerya-local: administration of the embedded local backend.

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err << "zerya-local : aucune commande n'est encore disponible.\n";
    return 2;
}
