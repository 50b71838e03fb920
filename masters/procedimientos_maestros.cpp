// The registration of the reference tables' procedures.
#include "masters/alta_categorias_iva.h"
#include "masters/maestros.h"
#include "runtime/threads/procedures.h"

namespace merix::masters {

// Ties the names of the reference tables' procedures to their functions, so that they can be
// started by text alone. The declarations refer to one another by these same strings, as a
// browse's form or a lookup's browse does, so a name changed here must be changed there too; the
// compiler cannot catch a mismatch.
void RegistrarProcedimientosMaestros() {
  rt::RegisterPlainProcedure<AltaCategoriasIVA>("AltaCategoriasIVA");
  rt::RegisterPlainProcedure<ExaminarProvincia>("ExaminarProvincia");
  rt::RegisterPlainProcedure<FormularioProvincia>("FormularioProvincia");
  rt::RegisterPlainProcedure<ExaminarLocalidades>("ExaminarLocalidades");
  rt::RegisterPlainProcedure<FormularioLocalidades>("FormularioLocalidades");
  // The mode comes from the first argument; a call without arguments passes an empty mode, since
  // front() needs an element.
  rt::RegisterProcedure("ExaminarCategIVA", [](const rt::ProcedureArgs& args) {
    ExaminarCategIVA(args.empty() ? std::string() : args.front());
    return std::string();
  });
  rt::RegisterPlainProcedure<FormularioCategIVA>("FormularioCategIVA");
  rt::RegisterPlainProcedure<ExaminarTiposDocumento>("ExaminarTiposDocumento");
  rt::RegisterPlainProcedure<ExaminarRubrosComerciales>("ExaminarRubrosComerciales");
  rt::RegisterPlainProcedure<FormularioRubrosComerciales>("FormularioRubrosComerciales");
  rt::RegisterPlainProcedure<ExaminarClientes>("ExaminarClientes");
  rt::RegisterPlainProcedure<FormularioClientes>("FormularioClientes");
  rt::RegisterProcedure("Listado_Clientes", [](const rt::ProcedureArgs& args) {
    Listado_Clientes(args.empty() ? std::string() : args.front());
    return std::string();
  });
  // No argument becomes "", for which FiltroModoProveedores returns an empty filter; "T" returns
  // "PRO:Transportista = 1".
  rt::RegisterProcedure("ExaminarProveedores", [](const rt::ProcedureArgs& args) {
    ExaminarProveedores(args.empty() ? std::string() : args.front());
    return std::string();
  });
  rt::RegisterPlainProcedure<FormularioProveedores>("FormularioProveedores");
  rt::RegisterPlainProcedure<Listado_Proveedores>("Listado_Proveedores");
}

}  // namespace merix::masters
