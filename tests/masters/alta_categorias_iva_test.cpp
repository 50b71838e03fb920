// The default VAT categories: the eight records of a first start, and a start that cannot write
// them, which leaves the file missing so that the next start tries again.
#include "masters/alta_categorias_iva.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::masters {
namespace {

using dictionary::CategIVADecl;
using dictionary::CategIVARecord;

// Runs AltaCategoriasIVA on a temporary data folder and reads back what it stored. The fixture
// diverts the global error reporter's messages into a vector, so a test can tell a silent start
// from a reported one. One test compares the stored records field by field and then prepares an
// insert; the other holds a write transaction on a second thread while the start runs, releases it
// and runs the start again. The message hook points at the fixture object, so TearDown removes it
// before that object goes.
class CategoriasIVA : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    dictionary::ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& m) {
      mensajes_.push_back(m.text);
      return rt::button::Ok;
    });
  }
  void TearDown() override {
    dictionary::ErroresGlobales().SetMessageHook(nullptr);
    CarpetaTemporal::TearDown();
  }
  static bool Existe() { return rt::FileExists(CategIVADecl()); }
  std::vector<std::string> mensajes_;
};

// The rates are compared as text, so their decimal places count too: "0.00" would not match "0".
struct Fila {
  int codigo;
  const char* descripcion;
  const char* alicuota1;  // as the rate reads with its two places
  const char* alicuota2;
  int discrimina;
  const char* letra;
  int monotributo, inscripto, articulos, exento;
};

TEST_F(CategoriasIVA, AFirstStartAddsTheEightCategories) {
  const Fila esperadas[] = {
      {1, "Consumidor Final", "21.00", "0.00", 0, "C", 0, 0, 0, 0},
      {2, "Responsable Inscripto", "21.00", "0.00", 1, "A", 0, 1, 0, 0},
      {3, "Responsable No Inscripto", "21.00", "10.50", 1, "A", 0, 1, 0, 0},
      {4, "Responsable Monotributo", "21.00", "0.00", 0, "B", 1, 0, 0, 0},
      {5, "Responsable Exento", "0.00", "0.00", 0, "B", 0, 0, 0, 1},
      {6, "21%", "21.00", "0.00", 0, "", 0, 0, 1, 0},
      {7, "10.5%", "10.50", "0.00", 0, "", 0, 0, 1, 0},
      {8, "27%", "27.00", "0.00", 0, "", 0, 0, 1, 0},
  };
  AltaCategoriasIVA();
  EXPECT_TRUE(mensajes_.empty());

  rt::File<CategIVARecord> iva(CategIVADecl());
  ASSERT_TRUE(iva.Open());
  EXPECT_EQ(iva.Records(), 8);
  iva.Set(0);
  // Rows are compared in reading order, so a category stored under another code fails on Cod_Iva
  // before its other fields are looked at.
  for (const Fila& f : esperadas) {
    SCOPED_TRACE(f.descripcion);
    ASSERT_TRUE(iva.Next());
    const CategIVARecord& r = iva.rec;
    EXPECT_EQ(r.Cod_Iva, f.codigo);
    EXPECT_EQ(r.Descripcion.Text(), f.descripcion);
    EXPECT_EQ(r.Alicuota1.Value().ToString(), f.alicuota1);
    EXPECT_EQ(r.ALICUOTA2.Value().ToString(), f.alicuota2);
    EXPECT_EQ(r.DiscriminaIVA, f.discrimina);
    EXPECT_EQ(r.LETRACOMPROBANTE.Text(), f.letra);
    EXPECT_EQ(r.LETRACONTROLADORFISCAL.Text(), "");
    EXPECT_EQ(r.MONOTRIBUTO, f.monotributo);
    EXPECT_EQ(r.RESPONSABLEINSCRIPTO, f.inscripto);
    EXPECT_EQ(r.SoloArticulos, f.articulos);
    EXPECT_EQ(r.IVAEXENTO, f.exento);
    EXPECT_EQ(r.Notas, "");
  }
  EXPECT_FALSE(iva.Next());
  iva.Close();

  // The next category a user adds continues the numbering.
  dictionary::TableAccess& acceso = dictionary::Access(CategIVADecl());
  ASSERT_TRUE(acceso.Open());
  // With codes 1 to 8 stored, the prepared record must carry 9. The insert is then cancelled,
  // since only the number is wanted.
  ASSERT_TRUE(acceso.PrepareInsert());
  EXPECT_EQ(acceso.Buffer<CategIVARecord>().Cod_Iva, 9);
  EXPECT_TRUE(acceso.CancelInsert());
  acceso.Close();
}

TEST_F(CategoriasIVA, AFailedStartIsReportedAndLeavesTheFileMissing) {
  rt::StorageConfig config = rt::CurrentStorageConfig();
  // A short wait of 200 ms lets the start give up on the locked database soon instead of holding
  // up the test.
  config.busy_timeout_ms = 200;
  ASSERT_EQ(rt::ConfigureStorage(config), "");

  // Another thread keeps a write transaction open on the data folder's database.
  std::atomic<int> estado{0};
  std::thread escritor([&] {
    rt::File<dictionary::ProvinciasRecord> prv(dictionary::ProvinciasDecl());
    if (prv.Open()) {
      rt::Transaction t;
      prv.rec.Cod_Provincia = 99;
      estado = t.Started() && prv.Add() ? 1 : -1;
      while (estado == 1) std::this_thread::yield();
    } else {
      estado = -1;
    }
    prv.Close();
    rt::CloseThreadConnection();
  });
  while (estado == 0) std::this_thread::yield();
  ASSERT_EQ(estado, 1);

  AltaCategoriasIVA();
  EXPECT_EQ(mensajes_.size(), 1u);
  EXPECT_FALSE(Existe());
  // Must come before the join: the writer spins for as long as the value is 1, so joining first
  // would wait forever.
  estado = 2;
  escritor.join();

  mensajes_.clear();
  AltaCategoriasIVA();
  EXPECT_TRUE(mensajes_.empty());
  rt::File<CategIVARecord> iva(CategIVADecl());
  ASSERT_TRUE(iva.Open());
  EXPECT_EQ(iva.Records(), 8);
  iva.Close();
}

}  // namespace
}  // namespace merix::masters
