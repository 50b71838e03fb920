// Each procedure thread's own set-up: its dictionary built when it starts (the first thread's by
// the main procedure), its own record buffers and positions, request and response values that
// start cleared, and at its end the views it left open closed and its files released.
#include "dictionary/por_hilo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "dictionary/archivos.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

class ThreadSetup : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    InstallThreadSetup();
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
  }
  static void OnThread(const std::function<void()>& work) {
    std::thread([&] {
      work();
      rt::EndThreadContext();
      rt::CloseThreadConnection();
    }).join();
  }
};

std::size_t IndexedFiles() {
  std::size_t n = 0;
  for (const auto& f : DataFiles()) n += f.decl->driver == rt::DriverKind::kIndexed;
  return n;
}

TEST_F(ThreadSetup, ASecondThreadHasItsOwnBuffersAndClearedRequests) {
  BuildDictionary();
  BuildDictionary();  // building again adds nothing
  EXPECT_EQ(ThreadAccessCount(), IndexedFiles());
  SolicitudGlobal() = 1;
  RespuestaGlobal() = 2;
  SolicitudNavegacion() = 5;
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  auto& rec = cli.Buffer<ClientesRecord>();
  for (std::uint16_t code : {1, 2, 3}) {
    cli.File().Clear();
    rec.Cod_Cliente = code;
    ASSERT_TRUE(cli.File().Add());
  }
  cli.File().Set(0);
  ASSERT_TRUE(cli.File().Next());
  rec.Nombre_Cliente = "a medio editar";

  OnThread([&] {
    EXPECT_EQ(ThreadAccessCount(), IndexedFiles());  // built when the thread started
    EXPECT_EQ(SolicitudGlobal(), 0);
    EXPECT_EQ(RespuestaGlobal(), 0);
    EXPECT_EQ(SolicitudNavegacion(), 0);
    TableAccess& mine = Access(ClientesDecl());
    EXPECT_NE(&mine, &cli);
    EXPECT_EQ(mine.UseCount(), 0);
    EXPECT_EQ(mine.Buffer<ClientesRecord>().Nombre_Cliente, "");
    ASSERT_TRUE(mine.Open());
    mine.File().Set(0);
    while (mine.File().Next()) {
    }
    SolicitudGlobal() = 4;
  });

  EXPECT_EQ(SolicitudGlobal(), 1);
  EXPECT_EQ(RespuestaGlobal(), 2);
  EXPECT_EQ(SolicitudNavegacion(), 5);
  EXPECT_EQ(rec.Nombre_Cliente, "a medio editar");
  ASSERT_TRUE(cli.File().Next());  // the position is this thread's own
  EXPECT_EQ(rec.Cod_Cliente, 2);
}

// A module's view kept per thread.
struct TestView {
  bool open = false;
};
std::atomic<int> g_closed_at_end{0};

TEST_F(ThreadSetup, AThreadsEndClosesItsViewsAndReleasesItsFiles) {
  static const bool added = [] {
    AddThreadEndRoutine([] {
      auto& view = rt::CurrentThread().Slot<TestView>();
      if (!view.open) return;
      view.open = false;
      ++g_closed_at_end;
    });
    return true;
  }();
  ASSERT_TRUE(added);
  g_closed_at_end = 0;
  OnThread([] {
    rt::CurrentThread().Slot<TestView>().open = true;
    ASSERT_TRUE(Access(ClientesDecl()).Open());  // left open
    ASSERT_TRUE(Access(LocalidadesDecl()).Open());
  });
  EXPECT_EQ(g_closed_at_end, 1);
  // Nobody has the files open any more: an exclusive open is granted.
  ClientesRecord rec;
  rt::DataFile exclusive(ClientesDecl(), &rec);
  EXPECT_TRUE(exclusive.Open(rt::kExclusive)) << rt::ErrorCode();
  exclusive.Close();
}

}  // namespace
}  // namespace merix::dictionary
