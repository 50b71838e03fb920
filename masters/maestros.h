// The procedures of the reference tables, started or called by name through the procedure
// registry: provinces, localities, VAT categories, commercial categories and document types,
// each a browse with its update form (the document types are edited in the list itself), the
// default VAT categories of a first run, and the customers and suppliers with their list reports.
//
//   RegistrarProcedimientosMaestros();          // at start-up, by app/
//   rt::StartProcedure("ExaminarProvincia");    // from the frame's menu
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <utility>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "runtime/report/layout.h"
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

// ---- customers ----
const services::BrowseDecl& DeclExaminarClientes();
const services::FormDecl& DeclFormularioClientes();
void ExaminarClientes();
void FormularioClientes();
// The list of the customers the browse shows: `orden` is the browse view's order, by name when it
// names "CLI:Nombre_Cliente", by the customers' sort text otherwise.
void Listado_Clientes(const std::string& orden);

// ---- suppliers ----
const services::BrowseDecl& DeclExaminarProveedores();
const services::FormDecl& DeclFormularioProveedores();
// The browse in a mode, of which only the first character counts, exactly: "T" the carriers,
// "P" the suppliers that are not carriers, any other every supplier.
void ExaminarProveedores(const std::string& modo);
void FormularioProveedores();
// The mode's "Filtro_2"; "" for every supplier.
std::string FiltroModoProveedores(std::string_view modo);
void Listado_Proveedores();
// The page header of those lists: the company, page of pages, the run's time and date, `titulo`
// and the column headings at their places, over a line.
rt::report::Band EncabezadoListadoMaestro(const std::string& titulo,
                                          const std::vector<std::pair<int, std::string>>& columnas);

// ---- the lookups of the customer and supplier forms ----
// The postcode in the localities browse, then checked by the file's own rule (with `message`).
services::FormLookup LookupLocalidad(std::string field, services::LookupMessage message);
// The VAT category in its browse, taxpayer categories only.
services::FormLookup LookupCategIVA(std::string field);
services::FormLookup LookupTipoDocumento(std::string field);

}  // namespace merix::masters
