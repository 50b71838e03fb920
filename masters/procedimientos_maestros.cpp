// The registration of the reference tables' procedures.
#include "masters/alta_categorias_iva.h"
#include "masters/maestros.h"
#include "runtime/threads/procedures.h"

namespace merix::masters {

namespace {

template <void (*Procedure)()>
void Registrar(const char* name) {
  rt::RegisterProcedure(name, [](const rt::ProcedureArgs&) {
    Procedure();
    return std::string();
  });
}

}  // namespace

void RegistrarProcedimientosMaestros() {
  Registrar<AltaCategoriasIVA>("AltaCategoriasIVA");
  Registrar<ExaminarProvincia>("ExaminarProvincia");
  Registrar<FormularioProvincia>("FormularioProvincia");
  Registrar<ExaminarLocalidades>("ExaminarLocalidades");
  Registrar<FormularioLocalidades>("FormularioLocalidades");
  rt::RegisterProcedure("ExaminarCategIVA", [](const rt::ProcedureArgs& args) {
    ExaminarCategIVA(args.empty() ? std::string() : args.front());
    return std::string();
  });
  Registrar<FormularioCategIVA>("FormularioCategIVA");
  Registrar<ExaminarTiposDocumento>("ExaminarTiposDocumento");
  Registrar<ExaminarRubrosComerciales>("ExaminarRubrosComerciales");
  Registrar<FormularioRubrosComerciales>("FormularioRubrosComerciales");
  Registrar<ExaminarClientes>("ExaminarClientes");
  Registrar<FormularioClientes>("FormularioClientes");
  rt::RegisterProcedure("Listado_Clientes", [](const rt::ProcedureArgs& args) {
    Listado_Clientes(args.empty() ? std::string() : args.front());
    return std::string();
  });
  rt::RegisterProcedure("ExaminarProveedores", [](const rt::ProcedureArgs& args) {
    ExaminarProveedores(args.empty() ? std::string() : args.front());
    return std::string();
  });
  Registrar<FormularioProveedores>("FormularioProveedores");
  Registrar<Listado_Proveedores>("Listado_Proveedores");
}

}  // namespace merix::masters
