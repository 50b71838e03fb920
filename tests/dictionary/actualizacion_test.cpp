// Structure upgrades: the registration tables, a file written under an older declaration opened
// with its values under the renamed fields, a file of a newer structure left alone, and the file
// being opened when a run died reported at the next start.
#include "dictionary/actualizacion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "dictionary/archivos.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

// The customers file as an earlier version of the program declared it.
struct ClientesAnterior {
  // Cod_Cliente, COD_POSTAL and MONTOSALDOCC keep their names in the current record. Nombre and
  // Observaciones do not, and are matched through the two alternate names that SetUp adds.
  std::uint16_t Cod_Cliente = 0;
  core::FixedString<40> Nombre;
  std::uint32_t COD_POSTAL = 0;
  core::StoredDecimal<7, 2> MONTOSALDOCC;
  core::FixedString<10> Fax;  // a field the current structure dropped
  std::string Observaciones;
};

// Uses the label and disk name Clientes so that the current declaration finds this table as its
// own. The memo is labelled without the CLI prefix, which is why its former name in SetUp has none
// either.
const rt::FileDecl& ClientesAnteriorDecl() {
  using R = ClientesAnterior;
  static const rt::FileDecl decl = rt::RecordDecl<R>("Clientes", "CLI", "Clientes")
                                       .Field("CLI:Cod_Cliente", &R::Cod_Cliente)
                                       .Field("CLI:Nombre", &R::Nombre)
                                       .Field("CLI:COD_POSTAL", &R::COD_POSTAL)
                                       .Decimal("CLI:MONTOSALDOCC", &R::MONTOSALDOCC)
                                       .Field("CLI:Fax", &R::Fax)
                                       .Memo("Observaciones", &R::Observaciones, 1000)
                                       .Key("CLI:CLI01", "Codigo", {"Cod_Cliente"}, rt::kPrimary)
                                       .Key("CLI:CLI02", "Nombre", {"Nombre"}, rt::kDuplicates)
                                       .Build();
  return decl;
}

class Upgrades : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be tested
    // here before path_ is used.
    if (HasFatalFailure()) return;
    rt::SetDataFolder(path_);
    RegisterDataFilesForUpgrade();
    AddAlternateFieldName("CLI:Nombre_Cliente", "CLI:Nombre");
    AddAlternateFieldName("CLI:Notas", "Observaciones");
    // Keeps each message as "caption: text" and answers Ok at once, so nothing waits for a user
    // and the tests can count what was shown.
    ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& args) {
      shown_.push_back(args.caption.value_or("") + ": " + args.text);
      return rt::button::Ok;
    });
    ErroresGlobales().SetFatalHandler([](MessageId) {});
  }
  void WriteOldCustomers() {
    ClientesAnterior rec;
    rt::DataFile old(ClientesAnteriorDecl(), &rec);
    ASSERT_TRUE(old.Open());
    struct Row {
      std::uint16_t code;
      const char* name;
      const char* balance;
      const char* notes;
    };
    // The second row has a negative amount whose whole part is zero, where a sign is easily lost,
    // and an empty memo.
    for (Row r : {Row{1, "Pérez", "123.45", "paga los viernes"}, Row{2, "Gómez", "-0.50", ""}}) {
      old.Clear();
      rec.Cod_Cliente = r.code;
      rec.Nombre = r.name;
      rec.COD_POSTAL = 5000;
      rec.MONTOSALDOCC = *core::Decimal::Parse(r.balance);
      rec.Fax = "4-1234";
      rec.Observaciones = r.notes;
      ASSERT_TRUE(old.Add());
    }
    old.Close();
  }
  std::vector<std::string> shown_;
};

TEST_F(Upgrades, TheRegistrationNamesEveryIndexedFileWithItsVersion) {
  const auto& files = FileStructures();
  EXPECT_EQ(files.size(), 27u);
  // Comparing neighbours with a strict less-than checks the order and also that no label appears
  // twice.
  for (std::size_t i = 1; i < files.size(); ++i)  // label order, capitals first
    EXPECT_LT(files[i - 1].decl->label, files[i].decl->label);
  for (const FileStructure& f : files) {
    const DataFileEntry* entry = FindDataFile(f.decl->label);
    ASSERT_NE(entry, nullptr);
    // A copy reads the same disk file as its original, so both must carry one version; otherwise a
    // file brought up to date under one label would look older or newer under the other.
    if (!entry->copy_of) continue;
    for (const FileStructure& g : files) {
      if (g.decl == entry->copy_of) {
        EXPECT_EQ(f.version, g.version) << f.decl->label;
      }
    }
  }
  const auto names = AlternateNames();
  auto has = [&](const char* current, const char* former) {
    for (const AlternateName& a : names)
      if (a.current == current && a.former == former) return true;
    return false;
  };
  // The pairs are of two kinds: a label that once had no prefix, and a copy's label against that
  // of the file it copies, as C_CMP:Notas for CMP:Notas. The last check shows that TEM:Notas is
  // not listed as its own former name.
  EXPECT_TRUE(has("AGE:Notas", "Notas"));
  EXPECT_TRUE(has("CLI:NotasFacturacion", "NotasFacturacion"));
  EXPECT_TRUE(has("TEX:Nota", "Nota"));
  EXPECT_TRUE(has("CFG:TextoAdicional", "TextoAdicional"));
  EXPECT_TRUE(has("C_CMP:Notas", "CMP:Notas"));
  EXPECT_TRUE(has("C_CMP:MontoIVAInscripto_1", "CMP:MontoIVAInscripto_1"));
  EXPECT_TRUE(has("C_VEN:Cod_CpteVenta", "VEN:Cod_CpteVenta"));
  EXPECT_TRUE(has("C_MED:Notas", "Notas"));
  EXPECT_FALSE(has("TEM:Notas", "TEM:Notas"));
}

TEST_F(Upgrades, AnOlderFileOpensWithItsValuesUnderTheRenamedFields) {
  WriteOldCustomers();
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open()) << (shown_.empty() ? "" : shown_[0]);
  EXPECT_TRUE(shown_.empty());  // silently
  EXPECT_EQ(cli.File().Records(), 2);
  auto& rec = cli.Buffer<ClientesRecord>();
  // Spelled in capitals on purpose: the key compares text without regard to case, and the fetch
  // then replaces the buffer with the stored spelling, which shows that the row was really read.
  rec.Nombre_Cliente = "PÉREZ";
  ASSERT_TRUE(cli.FetchByKey("CLI:CLI02"));  // the renamed field is a key again
  EXPECT_EQ(rec.Cod_Cliente, 1);
  EXPECT_EQ(rec.Nombre_Cliente, "Pérez");
  EXPECT_EQ(rec.COD_POSTAL, 5000u);
  EXPECT_EQ(rec.MONTOSALDOCC.Value().ToString(), "123.45");
  EXPECT_EQ(rec.Notas, "paga los viernes");
  EXPECT_EQ(rec.CATEGORIA_CLIENTE, 0);  // new fields start empty
  rec.Cod_Cliente = 2;
  ASSERT_TRUE(cli.FetchByKey(0));
  EXPECT_EQ(rec.MONTOSALDOCC.Value().ToString(), "-0.50");
  EXPECT_EQ(FailedFileLastTime(), "");
  EXPECT_EQ(rt::IniFile(".\\upgrade.ini").Fetch("Estructuras", "Clientes"), "45");
  cli.Close();
  ASSERT_TRUE(cli.Open());  // and opens as it is from then on
}

TEST_F(Upgrades, AFileOfANewerStructureIsNotConverted) {
  WriteOldCustomers();
  // One above the 45 that a conversion records, so the stored file passes for a newer one although
  // its layout is the old one.
  ASSERT_TRUE(rt::IniFile(".\\upgrade.ini").Update("Estructuras", "Clientes", "46"));
  EXPECT_FALSE(Access(ClientesDecl()).Open());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("es más nueva que la de este programa"), std::string::npos) << shown_[0];
  EXPECT_EQ(FailedFileLastTime(), "Clientes");
  // Opening under the old declaration shows that the refused open left the table usable as it was,
  // with both rows.
  ClientesAnterior rec;
  rt::DataFile old(ClientesAnteriorDecl(), &rec);
  ASSERT_TRUE(old.Open());  // still the older layout, with its data
  EXPECT_EQ(old.Records(), 2);
  old.Close();
}

// A table under the file's name that holds none of its fields.
struct Ajeno {
  std::int32_t Uno = 0;
  core::FixedString<10> Dos;
};

TEST_F(Upgrades, AStoredTableWithNoneOfTheFieldsIsNotEmptied) {
  // The disk name Provin makes this the table that Provincias opens, although label and prefix
  // differ.
  static const rt::FileDecl ajeno = rt::RecordDecl<Ajeno>("Ajeno", "AJE", "Provin")
                                        .Field("AJE:Uno", &Ajeno::Uno)
                                        .Field("AJE:Dos", &Ajeno::Dos)
                                        .Build();
  Ajeno rec;
  rt::DataFile other(ajeno, &rec);
  ASSERT_TRUE(other.Open());
  rec.Uno = 7;
  ASSERT_TRUE(other.Add());
  other.Close();
  EXPECT_FALSE(Access(ProvinciasDecl()).Open());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("ningún campo del archivo guardado corresponde a Provincias"),
            std::string::npos)
      << shown_[0];
  ASSERT_TRUE(other.Open());
  EXPECT_EQ(other.Records(), 1);
  other.Close();
}

TEST_F(Upgrades, AChildKilledWhileOpeningAFileLeavesItReportedAtTheNextStart) {
  EXPECT_EQ(FailedFileLastTime(), "");

  // The child blocks on this pipe until the parent holds its transaction. The fork comes first, so
  // the child does not inherit the file that the parent opens below.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the customers file, which it must create; the parent's transaction keeps
    // the creation waiting until the child is killed.
    char c;
    // _exit ends the child without running the exit handlers it inherited from the test program;
    // status 2 marks a failed read.
    if (read(go[0], &c, 1) != 1) _exit(2);
    rt::ConfigureStorage({path_, path_ + "/trabajo", 60000});
    static_cast<void>(Access(ClientesDecl()).Open());  // killed while it waits
    _exit(0);
  }
  ProvinciasRecord prv;
  rt::DataFile writer(ProvinciasDecl(), &prv);
  ASSERT_TRUE(writer.Open());
  // Held by pointer so that reset can end it after the child is dead and before the writer closes.
  auto transaction = std::make_unique<rt::Transaction>();
  ASSERT_TRUE(transaction->Started());
  ASSERT_EQ(write(go[1], "x", 1), 1);
  // Polls until the child has noted the file it is opening, for at most 20 seconds so that a child
  // that never gets there cannot hang the test. The further 50 ms give it time to reach the
  // blocked creation.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (FailedFileLastTime().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // False if the child ended by itself with 0 or 2, in which case the kill did not interrupt an
  // open.
  EXPECT_TRUE(WIFSIGNALED(status));
  transaction.reset();
  writer.Close();
  close(go[0]);
  close(go[1]);

  // The next start finds the file named (and runs the maintenance window for it), until the
  // entry is cleared.
  EXPECT_EQ(FailedFileLastTime(), "Clientes");
  ClearFailedFile();
  EXPECT_EQ(FailedFileLastTime(), "");
}

}  // namespace
}  // namespace merix::dictionary
