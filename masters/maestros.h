// The procedures of the reference tables, started or called by name through the procedure
// registry: provinces, localities, VAT categories, commercial categories and document types,
// each a browse with its update form (the document types are edited in the list itself), and
// the default VAT categories of a first run.
//
//   RegistrarProcedimientosMaestros();          // at start-up, by app/
//   rt::StartProcedure("ExaminarProvincia");    // from the frame's menu
#pragma once

#include <string>

#include "dictionary/archivos_maestros.h"
#include "shell/services/browse.h"
#include "shell/services/update_form.h"

namespace merix::masters {

// Registers every procedure of this subsystem with the procedure registry.
void RegistrarProcedimientosMaestros();

// ---- provinces ----
const services::BrowseDecl& DeclExaminarProvincia();
const services::FormDecl& DeclFormularioProvincia();
void ExaminarProvincia();
void FormularioProvincia();

}  // namespace merix::masters
