#include "training/register.h"

#include "session/module.h"

namespace zerya {

namespace {

void trainingDeclare()
{
    // The screens and sheets of the training sessions.
}

} // namespace

const session::Module& trainingModule()
{
    static const session::DeclaringModule module(QStringLiteral("training"), trainingDeclare);
    return module;
}

void registerTraining()
{
    session::installModule(trainingModule());
}

} // namespace zerya
