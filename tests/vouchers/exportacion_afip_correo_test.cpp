// The export window with the real mail window behind it: the four files of a month travel to an
// SMTP server on loopback (aiosmtpd) in one message, each attachment byte for byte the file on
// disk, under the subject the export builds; also from a data folder whose path holds a comma,
// which the mail window would otherwise take for the border between two attachments.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dictionary/globales.h"
#include "mail_send_support.h"
#include "net/windows/ventanas_correo.h"
#include "peers.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/netio/netio.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/left_threads.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "tests/vouchers/exportacion_afip_fixture.h"
#include "vouchers/archivos_afip.h"
#include "vouchers/exportacion_afip.h"
#include "vouchers/importes_compras.h"
#include "vouchers/importes_ventas.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {
namespace {

namespace dic = dictionary;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAsunto = "ACMESA - 03-2024 - AFIP Compras y Ventas - Comprobantes Compras";
constexpr const char* kSuffixes[] = {kSufijoComprasCpte, kSufijoComprasAlic, kSufijoVentasCpte,
                                     kSufijoVentasAlic};

class ExportacionAfipCorreoTest : public services::FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    RegistrarProcedimientosComprobantes();
    net::RegistrarVentanasCorreo();
    dic::NombreEmpresa.Set("ACME SA");
  }

  // The data folder `datos` (made and put in place of the fixture's when it is another) with
  // the system INI, the mail settings pointing at the server on `puerto`, and the month: a sale
  // to a customer whose name takes a Windows-1252 byte, and a purchase.
  void Preparar(const fs::path& datos, std::uint16_t puerto) {
    if (datos != Datos()) {
      fs::create_directories(datos / "trabajo");
      rt::SetDataFolder(datos);
      ASSERT_EQ(rt::ConfigureStorage({datos.string(), (datos / "trabajo").string(), 5000}), "");
    }
    dic::ArchivoINISistema.Set((datos / "plovix.ini").string());
    rt::IniFile(dic::ArchivoINISistema.Get())
        .Update("General", "MailContador", "contador@example.com");
    merix::testing::WriteFile(datos / "KVMail.ini",
                              "[EmailSend]\nServer=localhost\nPort=" + std::to_string(puerto) +
                                  "\nFrom=Estudio <estudio@example.com>\nOrganization=ACME "
                                  "SA\nHelo=pc-prueba\n");

    // A sale to a customer whose name takes a Windows-1252 byte, and a purchase.
    AgregarVentaDeMarzo("Muñoz Hnos");
    dic::ProveedoresRecord p;
    p.Cod_Proveedor = 1;
    p.Nombre_Proveedor = "Agro Sur";
    testing::AddRecord(dic::ProveedoresDecl(), p);
    dic::ComprasRecord k;
    k.Cod_Compra = 1;
    k.Cod_Proveedor = 1;
    k.Fecha = k.Fecha_Contabilizacion = core::Date(3, 12, 2024);
    k.TipoComprobante = "FC";
    k.LetraComprobante = "A";
    k.NroComprobante = ComponeNumeroComprobante({2, 77});
    k.Cotizacion = core::Decimal(1);
    k.MontoMedioCobroGravado21 = *core::Decimal::Parse("250.50");
    ASSERT_TRUE(RecalculaImportesCompra(k, true));
    testing::AddRecord(dic::ComprasDecl(), k);
  }

  void TearDown() override {
    // "El email aún está enviándose." lets a window a failed test left close.
    merix::testing::EndProcedureThreads(30s, [this] { Responder({rt::button::Yes}); });
    rt::UnregisterProcedure("EnvioEmailKVFull");
    rt::UnregisterProcedure("KVSoporte");
    netio::NetCloseCallBackWindow();
    rt::CloseThreadConnection();
    FormularioTest::TearDown();
  }

  // Waits until `condicion` holds, moving the clock so the windows' timers tick.
  template <class F>
  bool Espera(F condicion) {
    const auto fin = std::chrono::steady_clock::now() + net::testing::kSetUpLimit;
    while (std::chrono::steady_clock::now() < fin) {
      if (condicion()) return true;
      ui_.AdvanceClock(150ms);
      std::this_thread::sleep_for(20ms);
    }
    return condicion();
  }

  static std::vector<fs::path> Mensajes(const fs::path& carpeta) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(carpeta))
      if (e.path().extension() == ".eml") files.push_back(e.path());
    return files;
  }
};

TEST_F(ExportacionAfipCorreoTest, TheFourFilesReachTheServerByteForByte) {
  const struct {
    const char* que;
    fs::path datos;
  } casos[] = {
      {"the test's data folder", Datos()},
      {"a data folder whose path holds a comma", Carpeta() / "Estudio Pérez, García" / "datos"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const fs::path smtp = Carpeta() / ("smtp" + std::to_string(++n));
    fs::create_directories(smtp);
    net::testing::Peer servidor({"smtp", "plain", smtp.string()});
    Preparar(c.datos, servidor.Port());

    rt::StartProcedure("ProcesoExportacionAFIPComprasVentas");
    const int w = Ventana(kTituloExportacionAfip);
    ui_.Type(w, "?MES", "3");
    ui_.Type(w, "?ANO", "2024");
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?BUTTONGENERA");

    // The export hands the mail over in the mode that waits for "Enviar".
    const int correo = Ventana(net::kTituloEnvioEmail);
    ASSERT_NE(correo, 0);
    EXPECT_TRUE(ui_.Enabled(correo, "?SEND"));
    EXPECT_TRUE(Mensajes(smtp).empty());
    ui_.Press(correo, "?SEND");
    ASSERT_TRUE(Espera([&] { return !ui_.IsOpen(correo); })) << Mostrados().back().text;
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();

    const std::vector<fs::path> recibidos = Mensajes(smtp);
    ASSERT_EQ(recibidos.size(), 1u);
    const net::testing::Reading r = net::testing::ReadMessages(recibidos).front();
    EXPECT_TRUE(r.defects.empty()) << r.defects.front();
    EXPECT_EQ(r.bare_line_ends, 0);
    // The accountant of the system INI is the one recipient.
    fs::path sobre = recibidos.front();
    EXPECT_EQ(Lee(sobre.replace_extension(".env")), "estudio@example.com\ncontador@example.com\n");
    EXPECT_EQ(r.headers.at("Subject").rfind(std::string(kAsunto) + " - ", 0), 0u)
        << r.headers.at("Subject");

    std::vector<net::testing::Reading::Part> adjuntos;
    for (const auto& p : r.parts)
      if (p.disposition == "attachment") adjuntos.push_back(p);
    ASSERT_EQ(adjuntos.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string nombre = NombreArchivoAfip("ACME SA", 3, 2024, kSuffixes[i]);
      SCOPED_TRACE(nombre);
      const std::string bytes = Lee(c.datos / "ComprasVentas" / nombre);
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(adjuntos[i].filename, nombre);
      EXPECT_EQ(adjuntos[i].size, static_cast<long>(bytes.size()));
      EXPECT_EQ(adjuntos[i].md5, net::testing::Md5Hex(bytes));
    }
    // The sale's line holds the customer's name with its one Windows-1252 byte.
    EXPECT_NE(
        Lee(c.datos / "ComprasVentas" / NombreArchivoAfip("ACME SA", 3, 2024, kSufijoVentasCpte))
            .find("Mu\xF1oz Hnos"),
        std::string::npos);

    std::vector<services::Mostrado> m = Mostrados();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().caption, "Fin de Proceso");
    EXPECT_EQ(m.back().text, "El proceso ha finalizado.|Puede seguir utilizando el Sistema.");
  }
}

}  // namespace
}  // namespace merix::vouchers
