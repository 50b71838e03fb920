#include "runtime/core/picture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"

namespace merix::core {
namespace {

Decimal DecimalOf(std::string_view text) {
  return Decimal::Parse(text).value();
}

const long k5Mar2025 = Date(3, 5, 2025);
const long k1Mar2025 = Date(3, 1, 2025);

// Every picture the program's windows, lists, reports and files use, with what it writes and
// what that text reads back as (the value itself unless `back` says otherwise).
struct FormatCase {
  PictureValue value;
  const char* picture;
  const char* text;
  std::optional<PictureValue> back = std::nullopt;
};

const FormatCase kFormatCases[] = {
    // Postcodes, voucher numbers and tax identifiers.
    {1234567, "@P####-###PB", "1234-567"},
    {5000, "@P####-###PB", "0005-000"},
    {0, "@P####-###PB", "        "},
    {300001234.0, "@P####-########P", "0003-00001234", std::int64_t{300001234}},
    {20123456786.0, "@P##-########-#P", "20-12345678-6", std::int64_t{20123456786}},
    {1234567, "@P###-####P", "123-4567"},
    {1145678901, "@P(###) ####-####P", "(011) 4567-8901"},
    {12345, "@P###-##P", "123-45"},
    {5, "@P<<#-##P", "  0-05"},
    {5, "@P<#<<P", " 005"},
    {10525, "@P<#/##/##P", " 1/05/25"},
    {"01145678901", "@P(###)###-####P", "(114)567-8901", std::int64_t{1145678901}},
    // Amounts: the VAT books (16 characters, points between thousands, a comma before the
    // decimals, a leading minus), the forms and lists.
    {DecimalOf("-1234567.89"), "@N-16.`2", "   -1.234.567,89"},
    {DecimalOf("0"), "@N-16.`2", "            0,00"},
    {DecimalOf("-1234.56"), "@N$(15.2)", "    ($1,234.56)"},
    {DecimalOf("1234.56"), "@N$(15.2)", "     $1,234.56 "},
    {DecimalOf("-1234.56"), "@N$-16.2", "      -$1,234.56"},
    {DecimalOf("1234567.8"), "@n$-17.2", "    $1,234,567.80"},
    {DecimalOf("-45.5"), "@N$-12.2", "     -$45.50"},
    {DecimalOf("21"), "@N~%~-7.`2B", " %21,00"},
    {DecimalOf("0"), "@N~%~-7.`2B", "       "},
    {DecimalOf("1234.5"), "@N~EUR~12.2", " EUR1,234.50"},
    {DecimalOf("10.5"), "@n-6.2", " 10.50"},
    {DecimalOf("21"), "@n_5.2", "21.00"},
    {DecimalOf("1234.5"), "@N10.2", "  1,234.50"},
    {DecimalOf("45.5"), "@N12.2-", "      45.50 "},
    {DecimalOf("-45.5"), "@N12.2-", "      45.50-"},
    {DecimalOf("4550.75"), "@N_10v2", "    455075"},
    {DecimalOf("4550.75"), "@N10v2", "   4,55075"},
    {DecimalOf("0.125"), "@N6.2", "  0.13", DecimalOf("0.13")},
    // A comma before the decimals makes the point the grouping mark, also when the picture
    // does not write the point itself.
    {DecimalOf("1234567.5"), "@N12`2", "1.234.567,50"},
    {DecimalOf("-1234.5"), "@N-10`1", "  -1.234,5"},
    {DecimalOf("1234567.5"), "@N_12`2", "  1234567,50"},
    // Codes, counters, months and years, the tax files' zero-filled figures.
    {96, "@n_7", "     96"},
    {3, "@n2_", " 3"},
    {0, "@n2_B", "  "},
    {2025, "@n4_B", "2025"},
    {12345678, "@n13_", "     12345678"},
    {1234567, "@n13", "    1,234,567"},
    {2025, "@n6", " 2,025"},
    {-5, "@n-7", "     -5"},
    {1, "@n3", "  1"},
    {7, "@n1", "7"},
    {5, "@N02", "05"},
    {12, "@N10", "        12"},
    {7, "@n03", "007"},
    {5, "@n04", "0005"},
    {1234, "@n015", "000000000001234"},
    {7, "@n01", "7"},
    {3, "@n02", "03"},
    {12, "@n05", "00012"},
    {20123456, "@n08", "20123456"},
    {1234567, "@n010", "0001234567"},
    {std::int64_t{20123456786}, "@n011", "20123456786"},
    {DecimalOf("12345.67"), "@n014", "00000000012346", std::int64_t{12346}},
    {0, "@n020", "00000000000000000000"},
    {5, "@N2", " 5"},
    {4550, "@N*9", "****4,550"},
    // Fill in front of grouped digits: the fill is not part of the first group.
    {DecimalOf("1234567.89"), "@N015.`2", "0001.234.567,89"},
    {208896, "@N-08.`", "0208.896"},
    {-20889, "@N-08.`", "-020.889"},
    {DecimalOf("0.5"), "@N09.`2", "000000,50"},
    {DecimalOf("0.01"), "@N017.V2", "00000000000000001"},
    {DecimalOf("0.05"), "@N_5v2", "  005"},
    {DecimalOf("-1234.5"), "@N$-*12.2", "-$**1,234.50"},
    {DecimalOf("234.5"), "@N~EUR~*12`2-", "EUR**234,50 "},
    {-3, "@n3", " -3"},  // a negative value keeps its sign even where the picture has none
    // Scientific.
    {1234.5, "@E12.2", "   1.23e+003", 1230.0},
    {-0.015, "@E10`1", " -1,5e-002", -0.015},
    // Dates.
    {k5Mar2025, "@d6", "05/03/2025"},
    {k5Mar2025, "@d17", "05/03/2025"},
    {k5Mar2025, "@D6.", "05.03.2025"},
    {k5Mar2025, "@D6-", "05-03-2025"},
    {k5Mar2025, "@D6!", "05032025"},
    {k5Mar2025, "@d5", "05/03/25"},
    {k5Mar2025, "@D1", "03/05/25"},
    {k5Mar2025, "@D2", "03/05/2025"},
    {k5Mar2025, "@D3", "Mar 05,2025"},
    {k5Mar2025, "@D4", "Marzo 05,2025"},
    {k5Mar2025, "@D7", "05 Mar 25"},
    {k5Mar2025, "@D8", "05 Mar 2025"},
    {k5Mar2025, "@D9", "25/03/05"},
    {k5Mar2025, "@D10", "2025/03/05"},
    {k5Mar2025, "@d010", "2025/03/05"},
    {k5Mar2025, "@D11", "250305"},
    {k5Mar2025, "@D12", "20250305"},
    {k5Mar2025, "@D13", "03/25", k1Mar2025},
    {k5Mar2025, "@D14", "03/2025", k1Mar2025},
    {k5Mar2025, "@D15", "25/03", k1Mar2025},
    {k5Mar2025, "@D16", "2025/03", k1Mar2025},
    {k5Mar2025, "@D18", "Miércoles, 5 de Marzo de 2025"},
    {k5Mar2025, "@D6LT", "05/03/2025"},  // U, L and T are the string library's
    {k5Mar2025, "@D6U", "05/03/2025"},
    {0, "@d17", "          "},
    {0, "@d6B", "          "},
    {0, "@D18", ""},
    {Date(12, 31, 1801), "@d6", "31/12/1801"},
    // Times.
    {TimeValue(12, 30), "@T4", "12:30:00"},
    {TimeValue(12, 30), "@t7", "12:30"},
    {TimeValue(12, 30), "@t8", "12:30:00"},
    {TimeValue(12, 30), "@T1", "12:30"},
    {TimeValue(12, 30), "@T2", "1230"},
    {TimeValue(12, 30), "@T3", "12:30PM"},
    {TimeValue(12, 30), "@T5", "123000"},
    {TimeValue(12, 30), "@T6", "12:30:00PM"},
    {TimeValue(9, 5), "@T1", " 9:05"},
    {TimeValue(9, 5), "@T01", "09:05"},
    {TimeValue(9, 5), "@t04", "09:05:00"},
    {TimeValue(9, 5), "@t7", "09:05"},
    {TimeValue(21, 5), "@T03", "09:05PM"},
    {TimeValue(0, 0), "@T3", "12:00AM"},
    {TimeValue(12, 30), "@t7.", "12.30"},
    {TimeValue(12, 30), "@t7B", "12:30"},
    {0, "@T1B", "     "},
    {0, "@t7", "     "},
    {-360001, "@T1", "-1:00"},
    // Text.
    {"Ñandú", "@s40", "Ñandú"},
    {"abcdefgh", "@s5", "abcde", PictureValue("abcde")},
    {"abcdefgh", "@S", "abcdefgh"},
    {"", "@s20", ""},
    {"12ABC", "@K##-@@@K", "12-ABC"},
    {"12A", "@K##-@@@K", "12-A  "},
};

TEST(Picture, FormatsAndReadsBackEveryPictureOfTheProgram) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(std::string(c.picture) + " of " + c.value.AsText());
    const std::string text = FormatPicture(c.value, c.picture);
    EXPECT_EQ(text, c.text);
    const Deformatted back = DeformatPicture(text, c.picture);
    ASSERT_TRUE(back) << back.error;
    const PictureValue expected = c.back.value_or(c.value);
    if (const std::optional<Decimal> d = expected.AsDecimal(); d && !expected.IsText()) {
      EXPECT_EQ(back.value->AsDecimal(), d) << back.value->AsText();
    } else {
      EXPECT_EQ(back.value->AsText(), expected.AsText());
    }
    // What was read shows as the same text again.
    if (!c.back) {
      EXPECT_EQ(FormatPicture(*back.value, c.picture), text);
    }
  }
}

// Pictures formatted again and again, the table holding more of them than a thread keeps parsed,
// on several threads at once, write what they write the first time.
TEST(Picture, RepeatedFormatsOnManyThreadsWriteTheSame) {
  std::vector<std::string> first;
  for (const FormatCase& c : kFormatCases) first.push_back(FormatPicture(c.value, c.picture));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < std::size(kFormatCases); ++i) {
          // Each thread walks the table from its own place, so its recent pictures differ.
          const std::size_t k = (i + t * 7) % std::size(kFormatCases);
          const FormatCase& c = kFormatCases[k];
          if (FormatPicture(c.value, c.picture) != first[k]) ++mismatches[t];
          if (!DeformatPicture(first[k], c.picture)) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

TEST(Picture, PicturesAreCaseFreeAndTheAtIsOptional) {
  EXPECT_EQ(FormatPicture(DecimalOf("-1234.56"), "N$-16.2"),
            FormatPicture(DecimalOf("-1234.56"), "@n$-16.2"));
  EXPECT_EQ(FormatPicture(1234567, "P####-###PB"), "1234-567");
  EXPECT_EQ(FormatPicture(1234567, "@p####-###pb"), "1234-567");
  EXPECT_EQ(FormatPicture(k5Mar2025, "D6"), "05/03/2025");
  EXPECT_EQ(FormatPicture(TimeValue(12, 30), "T4  "), "12:30:00");
}

TEST(Picture, ReadsWhatUsersType) {
  struct Case {
    const char* text;
    const char* picture;
    PictureValue value;
  };
  const Case cases[] = {
      // Amounts with either convention of marks, signs and currency.
      {"1.234,56", "@N$-16.2", DecimalOf("1234.56")},
      {"1,234.56", "@N$-16.2", DecimalOf("1234.56")},
      {"1.234.567,89", "@N$-16.2", DecimalOf("1234567.89")},
      {"1234,5", "@N$-16.2", DecimalOf("1234.5")},
      {"$ -1,234.56", "@N$-16.2", DecimalOf("-1234.56")},
      {"(1,234.56)", "@N$(15.2)", DecimalOf("-1234.56")},
      {"45.50-", "@N12.2-", DecimalOf("-45.5")},
      {"1234.56", "@N-16.`2", DecimalOf("1234.56")},
      {"1.234", "@N-16.`2", DecimalOf("1234")},
      {"1.234.567", "@N$-16.2", DecimalOf("1234567")},  // several points can only be thousands
      {"1.234,5", "@N$-16.2", DecimalOf("1234.5")},
      {"12.50", "@n-6.2", DecimalOf("12.5")},
      {"1.234", "@N10.3", DecimalOf("1.234")},
      {"1.234,50", "@N12`2", DecimalOf("1234.5")},
      {"+7", "@n-7", DecimalOf("7")},
      {"5", "@N_5v2", DecimalOf("0.05")},
      {"105", "@N_5v2", DecimalOf("1.05")},
      {"  ", "@N$-16.2", DecimalOf("0")},
      {"1,5e3", "@E12`2", 1500.0},
      // Dates, separators as typed, compact digits, two-digit years, month names.
      {"5/3/2025", "@d6", k5Mar2025},
      {"5-3-25", "@d6", k5Mar2025},
      {"05.03.2025", "@d17", k5Mar2025},
      {"05032025", "@d6", k5Mar2025},
      {"050325", "@d6", k5Mar2025},
      {"3/5/2025", "@D2", k5Mar2025},
      {"5 de marzo de 2025", "@D18", k5Mar2025},
      {"miércoles, 5 de MARZO de 2025", "@D18", k5Mar2025},
      {"mar 5, 2025", "@D3", k5Mar2025},
      {"5 set 2025", "@D8", Date(9, 5, 2025)},
      {"1/1/70", "@d6", Date(1, 1, 1970)},
      {"", "@d6", 0},
      // Times with and without separators, a.m. and p.m.
      {"9:05", "@T4", TimeValue(9, 5)},
      {"0905", "@t7", TimeValue(9, 5)},
      {"905", "@t7", TimeValue(9, 5)},
      {"9.05", "@T1", TimeValue(9, 5)},
      {"10:30 pm", "@T1", TimeValue(22, 30)},
      {"12:15 AM", "@T1", TimeValue(0, 15)},
      {"12:30 p.m.", "@T1", TimeValue(12, 30)},
      {"12:30:15", "@T4", TimeValue(12, 30, 15)},
      {"00:00", "@T1B", 1},  // midnight is a time
      {"", "@t7", 0},
      // Patterns: the digits in order, or by position.
      {"1234567", "@P####-###PB", 1234567},
      {"5-000", "@P####-###PB", 5000},
      {"   1-001", "@P####-###PB", 1001},
      {"20123456786", "@P##-########-#P", std::int64_t{20123456786}},
      {"", "@P####-###PB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " reading «" + c.text + "»");
    const Deformatted d = DeformatPicture(c.text, c.picture);
    ASSERT_TRUE(d) << d.error;
    if (c.value.IsText()) {
      EXPECT_EQ(d.value->AsText(), c.value.AsText());
    } else {
      EXPECT_EQ(d.value->AsDecimal(), c.value.AsDecimal()) << d.value->AsText();
    }
  }
}

TEST(Picture, RefusesWhatDoesNotReadInsteadOfGuessing) {
  struct Case {
    const char* text;
    const char* picture;
    const char* error;
  };
  const Case cases[] = {
      {"12,34,5", "@N$-16.2", "«12,34,5» no es un número válido"},
      {"abc", "@n6", "«abc» no es un número válido"},
      {"1.2.3,4,5", "@N$-16.2", "«1.2.3,4,5» no es un número válido"},
      {"--5", "@n-7", "«--5» no es un número válido"},
      // More decimals than the picture holds: a thousands mark or a slip, never rounded away.
      {"1.234", "@N$-16.2", "«1.234» tiene más de 2 decimales"},
      {"-1.234", "@n-13.2", "«-1.234» tiene más de 2 decimales"},
      {"1,234", "@N-16.`2", "«1,234» tiene más de 2 decimales"},
      {"12.500", "@n-6.2", "«12.500» tiene más de 2 decimales"},
      {"1234,567", "@N$-16.2", "«1234,567» tiene más de 2 decimales"},
      {"0,05", "@N-10`1", "«0,05» tiene más de 1 decimal"},
      {"1.5", "@n6", "«1.5» no admite decimales"},
      {"31/02/2025", "@d6", "«31/02/2025» no es una fecha válida"},
      {"5/3", "@d6", "«5/3» no es una fecha válida"},
      {"5/13/2025", "@d6", "«5/13/2025» no es una fecha válida"},
      {"hola", "@d17", "«hola» no es una fecha válida"},
      {"5/3/1700", "@d6", "«5/3/1700» no es una fecha válida"},
      {"25:00", "@T4", "«25:00» no es una hora válida"},
      {"9:75", "@t7", "«9:75» no es una hora válida"},
      {"13:00 pm", "@T1", "«13:00 pm» no es una hora válida"},
      {"9h05", "@t7", "«9h05» no es una hora válida"},
      {"12345-6789", "@P####-###PB", "«12345-6789» no tiene la forma ####-###"},
      {"12a4-567", "@P####-###PB", "«12a4-567» no tiene la forma ####-###"},
      {"1A-ABC", "@K##-@@@K", "«1A-ABC» no tiene la forma ##-@@@"},
      {"abcdef", "@s5", "El texto no puede tener más de 5 caracteres"},
      // A number the picture would show as hashes.
      {"123", "@n2", "El número es demasiado grande para el campo"},
      {"-1000", "@n-4", "El número es demasiado grande para el campo"},
      {"100000000000000", "@N$-16.2", "El número es demasiado grande para el campo"},
      {"Ωmega", "@s40", "El carácter «Ω» no se puede guardar"},
      {"12-ΑΒΓ", "@K##-@@@K", "El carácter «Α» no se puede guardar"},
      {"5", "@Q1", "La máscara «@Q1» no es válida"},
      // Currency, fill and signs only where the picture writes them.
      {"1$234", "@N$-16.2", "«1$234» no es un número válido"},
      {"12*34", "@N*12.2", "«12*34» no es un número válido"},
      {"1,2*", "@N*12.2", "«1,2*» no es un número válido"},
      {"**5", "@N12.2", "«**5» no es un número válido"},
      {"1EUR2", "@N~EUR~12.2", "«1EUR2» no es un número válido"},
      {"1.2.3e4", "@E12`2", "«1.2.3e4» no es un número válido"},
      {"1,234e5", "@E12.2", "«1,234e5» no es un número válido"},
      // Pictures that no value reads back by are no pictures at all.
      {"1", "@N10.31", "La máscara «@N10.31» no es válida"},
      {"1", "@N10..2", "La máscara «@N10..2» no es válida"},
      {"1", "@N~EUR10.2", "La máscara «@N~EUR10.2» no es válida"},
      {"1", "@N10.2~", "La máscara «@N10.2~» no es válida"},
      {"12Ω345", "@K##Ω###K", "La máscara «@K##Ω###K» no es válida"},
      {"12\xFF"
       "345",
       "@P##\xFF"
       "###P",
       "La máscara «@P##\xFF"
       "###P» no es válida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " reading «" + c.text + "»");
    const Deformatted d = DeformatPicture(c.text, c.picture);
    EXPECT_FALSE(d);
    EXPECT_EQ(d.error, c.error);
  }
}

// A refusal quotes at most the first 60 characters of what was typed, never half a character:
// two megabytes pasted into a number give a message of one line.
TEST(Picture, RefusalsQuoteAtMostSixtyCharacters) {
  const auto repeat = [](std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
  };
  struct Case {
    std::string text;
    const char* picture;
    std::string error;
  };
  const Case cases[] = {
      {repeat("1.2.", 500000), "@N$-16.2", "«" + repeat("1.2.", 15) + "…» no es un número válido"},
      {repeat("x", 60), "@n6", "«" + repeat("x", 60) + "» no es un número válido"},
      {repeat("x", 61), "@n6", "«" + repeat("x", 60) + "…» no es un número válido"},
      {"  " + repeat("ñ", 70) + "  ", "@n6", "«" + repeat("ñ", 60) + "…» no es un número válido"},
      {repeat("0", 70) + "1.555", "@n-6.2", "«" + repeat("0", 60) + "…» tiene más de 2 decimales"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " reading " + std::to_string(c.text.size()) + " bytes");
    EXPECT_EQ(DeformatPicture(c.text, c.picture).error, c.error);
  }
}

// A run of fill as long as the picture is wide is not the picture's fill. Long runs are read in
// one pass: the widest picture's fill reads back.
TEST(Picture, LongFillAndCurrencyRunsReadInOnePass) {
  const std::string stars = std::string(200000, '*') + "1";
  EXPECT_EQ(DeformatPicture(stars, "@N*12.2").error,
            "«" + std::string(60, '*') + "…» no es un número válido");
  EXPECT_EQ(DeformatPicture(std::string(11, '*') + "1", "@N*12.2").value,
            std::optional<PictureValue>(DecimalOf("1")));
  const std::string wide = FormatPicture(DecimalOf("1"), "@N*452408");
  ASSERT_EQ(wide.size(), 452408u);
  EXPECT_EQ(DeformatPicture(wide, "@N*452408").value, std::optional<PictureValue>(DecimalOf("1")));
  const std::string dollars = "$" + std::string(200000, '$') + "1";
  EXPECT_FALSE(DeformatPicture(dollars, "@N$-16.2"));
}

TEST(Picture, ValuesThatDoNotFitShowAsHashes) {
  EXPECT_EQ(FormatPicture(DecimalOf("100000000000000"), "@N$-16.2"), "################");
  EXPECT_EQ(FormatPicture(12345, "@P###P"), "###");
  EXPECT_EQ(FormatPicture(1000, "@n3"), "###");
  EXPECT_EQ(FormatPicture(123, "@N2"), "##");
  EXPECT_EQ(FormatPicture(std::int64_t{-9223372036854775807}, "@N30.V20"), std::string(30, '#'));
  EXPECT_EQ(FormatPicture(12345678, "@n-7"), "#######");
  // Hashes hide the value: they do not read back as any number.
  EXPECT_FALSE(DeformatPicture("###", "@n3"));
  EXPECT_FALSE(DeformatPicture("###", "@P###P"));
  EXPECT_EQ(FormatPicture(-5, "@P####-###PB"), "########");
  EXPECT_EQ(FormatPicture("12-34", "@P####-###PB"), "########");
  EXPECT_EQ(FormatPicture("abc", "@n6"), "######");
  EXPECT_EQ(FormatPicture(1e300, "@n6"), "######");
  EXPECT_EQ(FormatPicture(kLastDay + 1, "@d6"), "##########");
  EXPECT_EQ(FormatPicture(-7, "@d17"), "##########");
  EXPECT_EQ(FormatPicture("ABCDE", "@K##-@@@K"), "######");
  EXPECT_EQ(FormatPicture("1234567", "@K##-@@@K"), "######");
}

TEST(Picture, ValuesOfEveryKindFormatAsNumbers) {
  // A REAL, a Decimal, a whole number and a number held as text give the same text.
  for (const PictureValue& v : {PictureValue(1234.5), PictureValue(DecimalOf("1234.50")),
                                PictureValue("1234.5"), PictureValue(" 1234.5 ")})
    EXPECT_EQ(FormatPicture(v, "@N$-16.2"), "       $1,234.50");
  EXPECT_EQ(FormatPicture("12345.6", "@P####-###PB"), "0012-346");  // a number held as text
  EXPECT_EQ(FormatPicture(0.1 + 0.2, "@n-6.2"), "  0.30");
  EXPECT_EQ(FormatPicture(2.675, "@N6.2"),
            "  2.68");  // the REAL's own digits, not its binary value
  EXPECT_EQ(FormatPicture(DecimalOf("-0.004"), "@n-6.2"), "  0.00");  // no sign on a zero
  EXPECT_EQ(FormatPicture(DecimalOf("-1234.56"), ""), "-1234.56");    // no picture: the plain form
  EXPECT_EQ(FormatPicture(DecimalOf("-1234.56"), "@Q5"), "-1234.56");
}

TEST(Picture, PlainNumberOfAReal) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.3"},
      {300001234.0, "300001234"},
      {-20123456786.0, "-20123456786"},
      {-0.0, "0"},
      {1e20, "1e+20"},
      {0.000001, "1e-06"},
      {123456789012345.0, "123456789012345"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainNumber(c.value), c.text);
}

TEST(Picture, KindAndWidthOfAPicture) {
  struct Case {
    const char* picture;
    PictureKind kind;
    int width;
  };
  const Case cases[] = {
      {"@N$-16.2", PictureKind::kNumber, 16},
      {"@n6", PictureKind::kNumber, 6},
      {"@E12.2", PictureKind::kScientific, 12},
      {"@d17", PictureKind::kDate, 10},
      {"@D3", PictureKind::kDate, 11},
      {"@D18", PictureKind::kDate, 0},
      {"@t7", PictureKind::kTime, 5},
      {"@T4", PictureKind::kTime, 8},
      {"@T6", PictureKind::kTime, 10},
      {"@s40", PictureKind::kString, 40},
      {"@S", PictureKind::kString, 0},
      {"@P####-###PB", PictureKind::kPattern, 8},
      {"@K##-@@@K", PictureKind::kKeyIn, 6},
      {"@D19", PictureKind::kNone, 0},
      {"@T9", PictureKind::kNone, 0},
      {"@Pab", PictureKind::kNone, 0},
      {"@N~EUR12", PictureKind::kNone, 0},
      {"@N-$10", PictureKind::kNone, 0},
      {"", PictureKind::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(KindOfPicture(c.picture), c.kind);
    EXPECT_EQ(PictureWidth(c.picture), c.width);
  }
}

}  // namespace
}  // namespace merix::core
