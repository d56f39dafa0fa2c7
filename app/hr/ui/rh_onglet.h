#pragma once

// What the HR screen hands each of its tabs: one repository for the whole
// screen, the signed-in user, and the context the tabs open screens with.

#include "common/cloud/callable_client.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/models/app_user.h"
#include "hr/data/rh_repository.h"
#include "session/app_context.h"
#include "session/tenant_controller.h"

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct RhOnglet {
    data::RhRepository repo;                         // built once by the screen
    std::optional<models::AppUser> user;             // none: nobody signed in
    state::AppContext context;                       // to open screens by name
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
    data::CallableClient client;                     // the functions the tabs call themselves

    // The workspace as the session knows it now; none outside a session.
    std::optional<models::Tenant> espace() const
    {
        return context.tenant ? context.tenant->tenant() : std::nullopt;
    }
    // The settings the documents are built with: the business named.
    models::InvoiceSettings reglagesNommes(models::InvoiceSettings reglages) const
    {
        return documents::nommerEntreprise(std::move(reglages), espace());
    }
};

} // namespace zerya::ui
