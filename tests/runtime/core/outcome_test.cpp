/*
 * Checks that an Outcome converts to true on success and to false on failure, with its error text
 * and code to match.
 */
#include "runtime/core/outcome.h"

#include <gtest/gtest.h>

namespace merix::core {
namespace {

TEST(OutcomeTest, AFailureReadsAsOneEvenWithoutAMessage) {
  struct Case {
    Outcome outcome;
    bool ok;
    std::string error;
    int code;
  };
  // A failure given an empty message carries kUnexplained instead, so its error text is not
  // mistaken for that of a success.
  const Case cases[] = {
      {Outcome{}, true, "", 0},
      {Outcome::Ok(), true, "", 0},
      {Outcome::Fail("No se pudo leer el archivo."), false, "No se pudo leer el archivo.", 0},
      {Outcome::Fail("Registro retenido por otra estación.", 32), false,
       "Registro retenido por otra estación.", 32},
      {Outcome::Fail(""), false, Outcome::kUnexplained, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(static_cast<bool>(c.outcome), c.ok);
    EXPECT_EQ(c.outcome.error, c.error);
    EXPECT_EQ(c.outcome.code, c.code);
  }
}

}  // namespace
}  // namespace merix::core
