/*
 * Checks how ParseListFormat turns a list's format string into columns and groups, and how
 * FormatCell shows a value through a column's picture. Describe flattens a parsed column into one
 * line of text, so a whole format is compared as a list of strings and a failure shows which
 * column differs. The later tests look at what that line leaves out: groups, hidden columns,
 * default tips and the errors for formats that cannot be read. The tests share nothing but the
 * constant table of cases.
 */
#include "runtime/ui/listformat.h"

#include <gtest/gtest.h>

#include "runtime/core/date.h"

#include <string>
#include <vector>

namespace merix::rt {
namespace {

char AlignLetter(Align a) {
  switch (a) {
    case Align::Left:
      return 'L';
    case Align::Right:
      return 'R';
    case Align::Center:
      return 'C';
    case Align::Decimal:
      return 'D';
  }
  // Reached only by a value outside the four above; the '?' then shows up as a mismatch in the
  // compared line.
  return '?';
}

// One line per column: header, width, alignment(indent), header alignment(indent), picture,
// flags ("|" border, M resizable, F fixed, * colours, I icon, P tip), first row field.
std::string Describe(const ListColumn& c) {
  // The flags come out in this fixed order, whatever order the format wrote them in. An empty
  // header or picture still leaves its space, which is why "20L(2)|M/" is expected as " 20 L(2)
  // L(2)  |M f1".
  std::string flags;
  if (c.right_border) flags += '|';
  if (c.resizable) flags += 'M';
  if (c.fixed) flags += 'F';
  if (c.colors) flags += '*';
  if (c.icon) flags += 'I';
  if (c.tip) flags += 'P';
  return c.header + " " + std::to_string(c.width) + " " + AlignLetter(c.align) + "(" +
         std::to_string(c.indent) + ") " + AlignLetter(c.header_align) + "(" +
         std::to_string(c.header_indent) + ") " + c.picture + " " + flags + " f" +
         std::to_string(c.field);
}

struct ListFormatCase {
  const char* format;
  std::vector<std::string> columns;
};

// The formats quoted by the browses and windows of the program, with the columns each lays out.
const ListFormatCase kCases[] = {
    {"20L(2)|M~Nombre~L(2)@s40@", {"Nombre 20 L(2) L(2) @s40 |M f1"}},
    {"160L|M~Nombre~L(2)@s40@", {"Nombre 160 L(0) L(2) @s40 |M f1"}},
    {"240L~Proveedor~@s60@", {"Proveedor 240 L(0) L(0) @s60  f1"}},
    {"40L|M~Fecha~C@d17@20L|M~Hora~C@t7@163L(2)|M*~Asunto~C(1)@s60@10C|M~P~@n1@10L|I~C~C@n3@"
     "10L|I~A~C@n3@240L|I~Usuario~C@s60@",
     {"Fecha 40 L(0) C(0) @d17 |M f1", "Hora 20 L(0) C(0) @t7 |M f2",
      "Asunto 163 L(2) C(1) @s60 |M* f3", "P 10 C(0) C(0) @n1 |M f8", "C 10 L(0) C(0) @n3 |I f9",
      "A 10 L(0) C(0) @n3 |I f11", "Usuario 240 L(0) C(0) @s60 |I f13"}},
    {"80L(2)|M~Descripcion~C(1)@s60@0L(2)|M~Nota~C(1)@s255@",
     {"Descripcion 80 L(2) C(1) @s60 |M f1", "Nota 0 L(2) C(1) @s255 |M f2"}},
    {"24L(2)~Cod.:~L(1)@n6@|M80L(2)~Descripcion~L(1)@s60@|M",
     {"Cod.: 24 L(2) L(1) @n6 |M f1", "Descripcion 80 L(2) L(1) @s60 |M f2"}},
    {"117L(1)|M~Nombre~@s40@95L(1)|M~Domicilio~@s40@80L(1)|M~Localidad~@s50@60R(1)|M~Telefono:~L"
     "@s20@80L(1)|M~Contacto~@s60@80L(1)|M~Descripcion~@s60@",
     {"Nombre 117 L(1) L(1) @s40 |M f1", "Domicilio 95 L(1) L(1) @s40 |M f2",
      "Localidad 80 L(1) L(1) @s50 |M f3", "Telefono: 60 R(1) L(0) @s20 |M f4",
      "Contacto 80 L(1) L(1) @s60 |M f5", "Descripcion 80 L(1) L(1) @s60 |M f6"}},
    {"20L(2)|M/", {" 20 L(2) L(2)  |M f1"}},
    {"20L(2)|MI", {" 20 L(2) L(2)  |MI f1"}},
    {"10L(2)@s1@53L(2)@s30@0L(2)|M@s100@0L(2)|M@n-7@",
     {" 10 L(2) L(2) @s1  f1", " 53 L(2) L(2) @s30  f2", " 0 L(2) L(2) @s100 |M f3",
      " 0 L(2) L(2) @n-7 |M f4"}},
    {"11L(2)|I@s2@120L(1)|~Archivo~@s80@43L(1)|~Registros~@s10@576L(1)|~Nombre en el Disco~L(3)"
     "@s144@",
     {" 11 L(2) L(2) @s2 |I f1", "Archivo 120 L(1) L(1) @s80 | f3",
      "Registros 43 L(1) L(1) @s10 | f4", "Nombre en el Disco 576 L(1) L(3) @s144 | f5"}},
};

// A header with no alignment of its own takes the column's letter and indent, while one with a
// bare letter gets indent 0: "60R(1)|M~Telefono:~L" gives R(1) and L(0). Colours take four row
// fields after the value and an icon takes one, so "Asunto" at f3 is followed by f8, and the icon
// column at f9 by f11.
TEST(ListFormat, QuotedFormatsGiveTheirColumns) {
  for (const ListFormatCase& c : kCases) {
    SCOPED_TRACE(c.format);
    ListFormat f = ParseListFormat(c.format);
    std::vector<std::string> got;
    for (const auto& col : f.columns) got.push_back(Describe(col));
    EXPECT_EQ(got, c.columns);
  }
}

// The sales browse: three voucher-identity columns under the heading "Comprobante", colours and
// tips per cell, hidden columns at the end; its export names the row fields of the values.
TEST(ListFormat, GroupedHeadingAndRowFieldNumbers) {
  ListFormat f = ParseListFormat(
      "50L(2)|M~Fecha~@d17@P[11C|F*P@s2@7C|F*P@s1@50R|F*P@P####-########P@]|M~Comprobante~C"
      "189L(2)|M*~Cliente~@s40@P10L|FI~P~@n3@P60R|M~Total~@n$-17.2@P480L|M~Descripcion~@s120@P"
      "0D|M~En Edicion~@n3@0R|M~Cod.~@n6@");
  ASSERT_EQ(f.columns.size(), 10u);
  std::string fields;
  for (const auto& c : f.columns) fields += std::to_string(c.field) + ",";
  // A tip takes one row field as well: the column "11C|F*P" starts at 3 and the next at 3 + 1 + 4
  // + 1 = 9. The icon column with a tip goes from 27 to 30.
  EXPECT_EQ(fields, "1,3,9,15,21,27,30,32,34,35,");
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.groups[0].header, "Comprobante");
  EXPECT_EQ(f.groups[0].header_align, Align::Center);
  // Group bounds are column indexes from 0, both included; a column outside any group has -1.
  EXPECT_EQ(f.groups[0].first, 1);
  EXPECT_EQ(f.groups[0].last, 3);
  EXPECT_TRUE(f.groups[0].resizable);
  EXPECT_EQ(f.columns[0].group, -1);
  EXPECT_EQ(f.columns[2].group, 0);
  EXPECT_TRUE(f.columns[8].Hidden());
  EXPECT_EQ(f.columns[8].align, Align::Decimal);
  // The P characters belong to this picture; they are not read as the tip flag.
  EXPECT_EQ(f.columns[3].picture, "@P####-########P");
  // The last column starts at 35 and has no extra fields, so the row ends there.
  EXPECT_EQ(f.RowFields(), 35);
}

TEST(ListFormat, CellsShowThroughTheirColumnsPicture) {
  ListFormat f =
      ParseListFormat("40L|M~Fecha~C@d17@20L|M~Hora~C@t7@163L(2)|M*~Asunto~C(1)@s60@10C|M~P~@n1@");
  // The date is shown day first, so the first two arguments come out swapped.
  EXPECT_EQ(FormatCell(f.columns[0], core::Date(3, 5, 2025)), "05/03/2025");
  EXPECT_EQ(FormatCell(f.columns[0], 0), std::string(10, ' '));  // no date shows blanks
  EXPECT_EQ(FormatCell(f.columns[1], core::TimeValue(9, 5)), "09:05");
  EXPECT_EQ(FormatCell(f.columns[2], "Llamar al contador"), "Llamar al contador");
  EXPECT_EQ(FormatCell(f.columns[3], 3), "3");
  ListColumn plain;
  // A column without a picture shows the value as plain text.
  EXPECT_EQ(FormatCell(plain, 42), "42");
}

TEST(ListFormat, ExplicitFieldNumberAndDefaultTip) {
  ListFormat f = ParseListFormat("30L#3#Q'Consejo'@s10@20R(-2)@n5@");
  ASSERT_EQ(f.columns.size(), 2u);
  EXPECT_EQ(f.columns[0].field, 3);
  EXPECT_EQ(f.columns[0].default_tip, "Consejo");
  // Numbering goes on from the explicit 3, and a default tip takes no row field: 3 + 1 = 4.
  EXPECT_EQ(f.columns[1].field, 4);
  EXPECT_EQ(f.columns[1].indent, -2);
}

TEST(ListFormat, MalformedFormatsAreRefusedWithTheirPosition) {
  // Among these are a missing width, an unclosed indent, header, picture or group, a "]" that
  // nothing opened, an empty group, and field 0, since row fields count from 1.
  for (const char* bad :
       {"L(2)", "20X", "20L(2", "20L~Nombre", "20L@s40", "[20L", "20L]", "20L%", "20L#0#", "[]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseListFormat(bad), ListFormatError);
  }
  // The loop above already requires this same string to throw, so only the message is checked
  // here.
  try {
    ParseListFormat("20L%");
  } catch (const ListFormatError& e) {
    // Positions count from 1: the "%" is the fourth character.
    EXPECT_NE(std::string(e.what()).find("posición 4"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace merix::rt
