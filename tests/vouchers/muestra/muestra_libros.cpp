// Shows one window of the VAT books on the Qt back end over sample vouchers of the current month
// and leaves it open until the program is ended (from the window manager, or by a signal):
//
//   muestra_libros ventas    the sales book's run window, waiting for "Comenzar"
//   muestra_libros compras   the purchases book's run window, waiting for "Comenzar"
//   muestra_libros vista     the preview of the sales book (started at once)
//
// It works in temporary folders of its own, removed when it ends normally.
#include <filesystem>
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/ui/qt/qt_backend.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/libro_iva.h"

namespace {

namespace dic = merix::dictionary;
namespace rt = merix::rt;
namespace core = merix::core;

// Shows one VAT book window over a small made-up store. The entry point prepares storage, globals
// and the INI settings first, then hands the UI server a callback that loads the sample rows and
// runs the chosen book. The rows are linked by codes worked out from the loop index: localities
// point at provinces, customers at localities and categories, and vouchers at customers. A
// category, locality or customer code changed in one place must therefore be changed in the
// others.
core::Decimal Centavos(std::int64_t n) {
  return core::Decimal::FromUnits(n, 2);
}

// Calls fill with the table's own record buffer and a row index from 0 to n - 1, then adds the
// row. If the table does not open nothing is added and nothing is reported; the result of each add
// is dropped too, so a refused row does not stop the ones after it.
template <class Rec, class Fill>
void Agrega(const rt::FileDecl& decl, int n, Fill fill) {
  dic::TableAccess& t = dic::Access(decl);
  if (!t.Open()) return;
  for (int i = 0; i < n; ++i) {
    // Start from an empty record, or a field that fill leaves alone would keep the previous row's
    // value.
    t.Buffer<Rec>() = Rec{};
    fill(t.Buffer<Rec>(), i);
    (void)t.File().Add();
  }
  t.Close();
}

void Datos() {
  const char* categorias[] = {"Alicuota General", "Alicuota Reducida", "Responsable Inscripto",
                              "Monotributo", "Consumidor Final"};
  // Codes 1 and 2 are article rates, 21.00 and 10.50; codes 3 to 5 are the categories that the
  // customers and vouchers below refer to. Of the five, only code 5 does not discriminate VAT.
  Agrega<dic::CategIVARecord>(dic::CategIVADecl(), 5, [&](dic::CategIVARecord& c, int i) {
    c.Cod_Iva = static_cast<std::int16_t>(i + 1);
    c.Descripcion = categorias[i];
    c.SoloArticulos = i < 2 ? 1 : 0;
    c.Alicuota1 = Centavos(i == 0 ? 2100 : i == 1 ? 1050 : 0);
    c.RESPONSABLEINSCRIPTO = i == 2 ? 1 : 0;
    c.DiscriminaIVA = i < 4 ? 1 : 0;
  });
  const char* provincias[] = {"Chaco", "Córdoba", "Santa Fe"};
  Agrega<dic::ProvinciasRecord>(dic::ProvinciasDecl(), 3, [&](dic::ProvinciasRecord& p, int i) {
    p.Cod_Provincia = static_cast<std::int16_t>(i + 1);
    p.Provincia = provincias[i];
  });
  Agrega<dic::LocalidadesRecord>(dic::LocalidadesDecl(), 3, [&](dic::LocalidadesRecord& l, int i) {
    l.Cod_Postal = static_cast<std::uint32_t>(3500 + i);
    l.NombreLocalidad = std::string("Localidad de ") + provincias[i];
    // Written as text, "1" to "3", to match the numeric province codes above: postal code 3501
    // belongs to province 2, Córdoba.
    l.COD_PROVINCIA = std::to_string(i + 1);
  });
  const char* nombres[] = {"Acosta Ana", "Bravo Beto", "Cruz Carla", "Díaz Dora", "Espinoza Eva"};
  Agrega<dic::ClientesRecord>(dic::ClientesDecl(), 5, [&](dic::ClientesRecord& c, int i) {
    c.Cod_Cliente = static_cast<std::uint16_t>(i + 1);
    c.Nombre_Cliente = nombres[i];
    // Customers 1 to 5 get categories 3, 4, 5, 3, 4 and postal codes 3500, 3501, 3502, 3500, 3501.
    c.COD_IVA = static_cast<std::int16_t>(3 + i % 3);
    c.COD_POSTAL = static_cast<std::uint32_t>(3500 + i % 3);
    c.CUIT_CLIENTE = 20100000000.0 + i * 1111111;
  });
  const long hoy = core::Today();
  Agrega<dic::VentasRecord>(dic::VentasDecl(), 12, [&](dic::VentasRecord& v, int i) {
    v.Cod_CpteVenta = static_cast<std::uint32_t>(i + 1);
    // The remainder keeps the day between 1 and 28, which exists in every month, even if more rows
    // are asked for.
    v.Fecha = core::Date(core::Month(hoy), 1 + i % 28, core::Year(hoy));
    v.TipoComprobante = i % 7 == 6 ? "NC" : "FC";
    v.Cod_Cliente = static_cast<std::uint16_t>(i % 5 + 1);
    // Repeats the category given to that customer: for i = 7 the customer is 3 and the category 3
    // + 7 % 5 % 3 = 5. The letter and the VAT flag below follow from it.
    v.Cod_Iva = static_cast<std::int16_t>(3 + i % 5 % 3);
    v.LetraComprobante = v.Cod_Iva == 3 ? "A" : "B";
    v.DiscriminaIVA = v.Cod_Iva == 5 ? 0 : 1;
    v.NroComprobante = 100000000.0 + i + 1;
    // Amounts are whole cents. For i = 5, 617285 % 500000 + 10000 = 127285, a net of 1272.85; its
    // VAT is cut to 26729 cents and the total is 1540.14. Category 5 vouchers store no VAT and a
    // total equal to the subtotal.
    const std::int64_t g = 10000 + i * 123457 % 500000;
    v.MontoSubtotalGravado_1 = Centavos(g);
    v.Alicuota_Gravado_1 = Centavos(2100);
    v.MontoIVAInscripto = Centavos(v.DiscriminaIVA ? g * 21 / 100 : 0);
    v.MontoTotal = Centavos(v.DiscriminaIVA ? g + g * 21 / 100 : g);
    v.ComprobanteCerrado = 1;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string que = argc > 1 ? argv[1] : "vista";
  merix::testing::TemporaryFolders carpetas;
  // An empty text means the storage is ready; any other ends the program with 1 before a window
  // opens.
  if (!rt::ConfigureStorage(rt::DefaultStorageConfig()).empty()) return 1;
  dic::ReiniciaVariablesGlobales();
  dic::InstallThreadSetup();
  std::filesystem::create_directories(carpetas.Data() / "PDF");
  dic::ArchivoINISistema.Set((carpetas.Data() / "sistema.ini").string());
  rt::IniFile ini(dic::ArchivoINISistema.Get());
  (void)ini.Update("LibrosIVA", "RazonSocial", "Agropecuaria del Norte S.A.");
  (void)ini.Update("LibrosIVA", "CUIT", "30-71234567-8");
  (void)ini.Update("LibrosIva", "Ventas", "30");
  dic::NombreEmpresa.Set("MERIX Demostración");
  return rt::qt::RunUiServer(argc, argv, [&] {
    Datos();
    dic::ModoListado.Set(que == "vista" ? "A" : "P");
    if (que == "compras") {
      merix::vouchers::LibroIVACompras();
    } else if (que == "ventas") {
      merix::vouchers::LibroIVAVentas();
    } else {
      merix::services::ReportDecl d = merix::vouchers::DeclLibroIVAVentas();
      d.start_pause = false;  // the run starts as its window opens
      merix::vouchers::EjecutaLibroIVAVentas(d);
    }
    // Comes last, once the book has returned, because the run reads its tables on this same
    // thread.
    rt::CloseThreadConnection();
  });
}
