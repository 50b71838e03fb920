/*
 * Keeps the catalogue of the program's data files and derives from it what other code needs to
 * know about storage. The catalogue is one fixed table, and both the search by label and the list
 * of stored tables walk it in order. The stored name and the decimal type are worked out from the
 * declaration passed in, without consulting the catalogue.
 */
#include "dictionary/archivos.h"

#include <set>

#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/text.h"
#include "runtime/data/sealed.h"

namespace merix::dictionary {

const std::vector<DataFileEntry>& DataFiles() {
  // Built on the first call and kept for the whole run, so the entry pointers that FindDataFile
  // hands out stay valid. The last value of an entry points to the declaration it copies, or is
  // null.
  static const std::vector<DataFileEntry> files = {
      {&VentasDecl(), 1, nullptr},
      {&ReporteDecl(), 1, nullptr},
      {&TemasDecl(), 1, nullptr},
      {&AgendaRecordatoriaDecl(), 1, nullptr},
      {&NotasDecl(), 1, nullptr},
      {&RubrosComercialesDecl(), 1, nullptr},
      {&UsuariosDecl(), 1, nullptr},
      {&ProveedoresDecl(), 1, nullptr},
      {&CategIVADecl(), 1, nullptr},
      {&MediosFinancierosDecl(), 1, nullptr},
      {&ComprasDecl(), 1, nullptr},
      {&RubrosAgendaDecl(), 1, nullptr},
      {&LocalidadesDecl(), 1, nullptr},
      {&ProvinciasDecl(), 1, nullptr},
      {&AgendaDecl(), 1, nullptr},
      {&ClientesDecl(), 1, nullptr},
      {&ConfiguracionDecl(), 1, nullptr},
      {&ClasificadorClienteDecl(), 1, nullptr},
      {&LogSistemaDecl(), 1, nullptr},
      {&CopiaVentasDecl(), 2, &VentasDecl()},
      {&CopiaMediosFinancierosDecl(), 2, &MediosFinancierosDecl()},
      {&CopiaComprasDecl(), 2, &ComprasDecl()},
      {&ExpSaveDetDecl(), 2, nullptr},
      {&ExpSaveCDecl(), 2, nullptr},
      {&LogFileKVDecl(), 2, nullptr},
      {&TiposDocumentoDecl(), 2, nullptr},
      {&OneRecordDecl(), 2, nullptr},
      {&TemporalListadosDecl(), 2, nullptr},
      {&CondicionesPagoDecl(), 2, nullptr},
  };
  return files;
}

// Compares labels without regard to case and returns the first match. An unknown label gives null,
// which the caller must check.
const DataFileEntry* FindDataFile(std::string_view label) {
  for (const auto& f : DataFiles())
    if (core::SameCaseFree(f.decl->label, label)) return &f;
  return nullptr;
}

std::vector<rt::TableSpec> TablasDelConjunto() {
  std::vector<rt::TableSpec> tablas;
  std::set<std::string> vistas;
  for (const auto& archivo : DataFiles()) {
    const rt::FileDecl& decl = *archivo.decl;
    // Copies, files of other drivers and work files contribute no table of their own.
    if (archivo.copy_of || decl.driver != rt::DriverKind::kIndexed || decl.IsWorkFile()) continue;
    rt::TableSpec spec = rt::StoreSpecOf(decl);
    // The name goes into the set before the spec is moved away. When two declarations give the
    // same table name, the first in catalogue order is kept.
    if (vistas.insert(spec.name).second) tablas.push_back(std::move(spec));
  }
  return tablas;
}

std::string StoredName(const rt::FileDecl& decl) {
  if (decl.driver != rt::DriverKind::kIndexed) return decl.disk_name;
  std::string_view name = decl.disk_name;
  // Only the part after the last separator is searched for a dot, so a dotted folder does not
  // count as an extension: "v1.2\Clientes" becomes "v1.2\Clientes.DAT", while "Clientes.X" stays
  // unchanged.
  auto folder = name.find_last_of("\\/:");
  std::string_view base = folder == std::string_view::npos ? name : name.substr(folder + 1);
  if (base.find('.') != std::string_view::npos) return decl.disk_name;
  return decl.disk_name + ".DAT";
}

// The field's type is not checked here, so the caller must pass a field whose size and decimals
// describe a packed decimal.
core::DecimalType DecimalTypeOf(const rt::FieldDecl& field) {
  return core::DecimalType::Packed(field.size, field.decimals);
}

}  // namespace merix::dictionary
