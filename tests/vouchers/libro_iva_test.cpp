#include "vouchers/libro_iva.h"

#include <gtest/gtest.h>

namespace merix::vouchers {
namespace {

TEST(NetoDeImporteConIVA, DividesByOnePlusTheRateToTheCentHalfAwayFromZero) {
  struct Caso {
    const char* importe;
    const char* alicuota;
    const char* neto;
  } casos[] = {
      {"121.00", "21.00", "100.00"}, {"10.00", "10.50", "9.05"},   {"-121.00", "21.00", "-100.00"},
      {"0.00", "27.00", "0.00"},     {"100.00", "0.00", "100.00"}, {"1.05", "5.00", "1.00"},
      {"0.21", "10.50", "0.19"},     {"-0.21", "10.50", "-0.19"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.importe) + " al " + c.alicuota);
    core::Decimal neto =
        NetoDeImporteConIVA(*core::Decimal::Parse(c.importe), *core::Decimal::Parse(c.alicuota));
    EXPECT_EQ(neto, *core::Decimal::Parse(c.neto));
  }
}

}  // namespace
}  // namespace merix::vouchers
