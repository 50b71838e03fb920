// The registration of the vouchers' procedures.
#include "vouchers/procedimientos_comprobantes.h"

#include "runtime/threads/procedures.h"
#include "vouchers/compras.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {

namespace {

template <void (*Procedure)()>
void Registrar(const char* name) {
  rt::RegisterProcedure(name, [](const rt::ProcedureArgs&) {
    Procedure();
    return std::string();
  });
}

}  // namespace

void RegistrarProcedimientosComprobantes() {
  Registrar<FormularioVentas>("FormularioVentas");
  Registrar<CargarCpteAnulado>("CargarCpteAnulado");
  Registrar<ExaminarCompras>("ExaminarCompras");
  Registrar<FormularioCompras>("FormularioCompras");
}

}  // namespace merix::vouchers
