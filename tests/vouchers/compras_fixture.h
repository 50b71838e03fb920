// What the purchase voucher tests share: the update-form tests' data folder, message answers and
// audit log, with the vouchers' procedures registered, a suppliers browse stand-in, three
// suppliers (one paying in dollars, one exempt from the duplicate check, one whose means has no
// rate), two VAT categories and three payment means, and callers that open the form or the
// browse on a thread of their own as the browse or the frame do.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "dictionary/archivos_ventas_compras.h"
#include "tests/shell/services/formulario_fixture.h"

namespace merix::vouchers {

inline constexpr const char* kTituloFormularioCompras = "Actualizando un registro de Compras";
inline constexpr const char* kTituloExaminarCompras = "Examinando el archivo de Compras";

class ComprasTest : public services::FormularioTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A database server for the data files, set by a test before SetUp ("": the data folder's own
  // database): the data folder's settings then name it and the data set is made there.
  std::string servidor_;

  // Opens the form with `request` on a record primed as the browse primes it (insert) or on
  // purchase `codigo`, and waits for its window.
  int Formulario(int request, std::uint32_t codigo = 0);
  // Opens the browse as the frame does and waits for its window.
  int Examinar();
  void Cerrar(int w);  // a browse: "&Cerrar"

  void AgregarCompra(const dictionary::ComprasRecord& c);
  dictionary::ComprasRecord Compra(std::uint32_t proveedor, const char* letra, std::uint32_t pv,
                                   std::uint32_t numero);
  std::vector<dictionary::ComprasRecord> Compras();
  std::vector<std::string> Columna(int w, int column);

  // The suppliers browse stand-in: answers with this supplier (0 cancels) and keeps the
  // arguments of each call.
  std::atomic<int> elegir_proveedor_{0};
  std::vector<std::vector<std::string>> ArgumentosProveedores();

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::string>> argumentos_;
};

}  // namespace merix::vouchers
