// The procedures of the reference tables, started or called by name through the procedure
// registry: provinces, localities, VAT categories, commercial categories and document types,
// each a browse with its update form (the document types are edited in the list itself), and
// the default VAT categories of a first run.
//
//   RegistrarProcedimientosMaestros();          // at start-up, by app/
//   rt::StartProcedure("ExaminarProvincia");    // from the frame's menu
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// ---- localities ----
const services::BrowseDecl& DeclExaminarLocalidades();
const services::FormDecl& DeclFormularioLocalidades();
void ExaminarLocalidades();
void FormularioLocalidades();
// A locality's province number as it is kept: the digits of `typed` without leading zeros or
// blanks ("02" and " 2" give "2"), "" for a blank; nothing for a text that is not a number of
// two digits at most.
std::optional<std::string> CodigoProvinciaComoTexto(std::string_view typed);

// ---- VAT categories ----
const services::BrowseDecl& DeclExaminarCategIVA();
const services::FormDecl& DeclFormularioCategIVA();
// The browse in a mode, of which only the first character counts: "A" the article rates, "F"
// the taxpayer categories, "G" and any other every category.
void ExaminarCategIVA(const std::string& modo);
void FormularioCategIVA();
// The mode's "Filtro_1": "" removes it (mode "G"), nothing leaves it unset (any other mode).
std::optional<std::string> FiltroModoCategIVA(std::string_view modo);

// ---- document types ----
const services::BrowseDecl& DeclExaminarTiposDocumento();
void ExaminarTiposDocumento();
// A validity text as the list shows it: through the short-date picture when it reads as a date,
// as it stands otherwise.
std::string VigenciaComoSeMuestra(std::string_view texto);

// ---- commercial categories ----
const services::BrowseDecl& DeclExaminarRubrosComerciales();
const services::FormDecl& DeclFormularioRubrosComerciales();
void ExaminarRubrosComerciales();
void FormularioRubrosComerciales();

}  // namespace merix::masters
