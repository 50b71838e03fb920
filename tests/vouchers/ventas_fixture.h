// What the sales voucher tests share: the update-form tests' data folder and message answers,
// the voucher procedures registered by name, a stand-in for the customer browse, the VAT
// categories, customers and users the vouchers read, and a caller that opens the sales form on
// a thread of its own as the sales browse does.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "tests/shell/services/formulario_fixture.h"

namespace merix::vouchers {

inline constexpr const char* kTituloFormularioVentas =
    "Actualizando un registro de Comprobante de Ventas";
inline constexpr const char* kTituloExaminarVentas = "Examinando el archivo de Ventas";

class VentasTest : public services::FormularioTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A database server for the data files, set by a test before SetUp ("": the data folder's own
  // database): the data folder's settings then name it and the data set is made there.
  std::string servidor_;

  // Opens the form with `request`: an insert primes and holds a new voucher first; the other
  // requests read voucher `codigo`. Returns the form's window.
  int AbrirFormulario(int request, std::uint32_t codigo = 0);
  // Adds a voucher as it stands; its Cod_CpteVenta is the next one when 0. Returns the code.
  std::uint32_t AgregarVenta(dictionary::VentasRecord v);
  // Opens the browse as the frame does, on a thread of its own, and waits for its window.
  int Examinar();
  void Cerrar(int w);  // a browse: "&Cerrar"
  // One column of the list, each text without its padding.
  std::vector<std::string> Columna(int w, int column);
  std::vector<dictionary::VentasRecord> Ventas();

  // The customer browse stand-in: answers with this customer (0 cancels); its calls are counted.
  std::atomic<int> elegir_cliente_{0};
  std::atomic<int> llamadas_clientes_{0};
};

// The customers: registered (category 2, letter A, VAT shown), final consumer (category 1,
// letter B), delinquent (category 2), and one whose category 5 has no letter.
inline constexpr std::uint16_t kInscripto = 1, kConsumidor = 2, kMoroso = 3, kSinLetra = 4;

}  // namespace merix::vouchers
