// Records written as separated text: fields, arrays, nested groups, quoting and queues.
#include <gtest/gtest.h>

#include <string>

#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Writes sample records as separated text and compares the exact result. Customer supplies two
// text fields, an array of two and a group of two, which flatten into six output fields. The tests
// pass it to SerializeGroup alone, or in a queue to SerializeQueue and TraceQueue. Trailing blanks
// are dropped on output, but blanks inside a field stay.
RecordFields Customer(std::string_view name, std::string_view city) {
  return {RecordField::Text("42"), RecordField::Text(name), RecordField::Array({"a", "b"}),
          RecordField::Group({RecordField::Text(city), RecordField::Text("AR  ")})};
}

TEST(StringSerialize, OneRecord) {
  struct Case {
    const char* separators;
    const char* quote_start;
    const char* quote_end;
    long options;
    const char* result;
  };
  // The character after "I" separates the fields inside a group, and a second quote pair encloses
  // them. Option 1 quotes every field. With option 0 and a quote given, only the field containing
  // the separator is quoted, and an empty end quote repeats the start quote.
  const Case cases[] = {
      {"", "", "", 0, "42,Perez  Ana,a,b,Salta,AR"},
      {";", "", "", 0, "42;Perez  Ana;a;b;Salta;AR"},
      {";I/", "", "", 0, "42;Perez  Ana;a;b;Salta/AR"},
      {"  ", "", "", 0, "42  Perez  Ana  a  b  Salta  AR"},
      {"", "", "", 1, "\"42\",\"Perez  Ana\",\"a\",\"b\",\"Salta\",\"AR\""},
      {"", "[(", "])", 1, "[42],[Perez  Ana],[a],[b],(Salta),(AR)"},
      {" ", "'", "", 0, "42 'Perez  Ana' a b Salta AR"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("old");
    EXPECT_EQ(s.SerializeGroup(Customer("Perez  Ana  ", "Salta"), c.separators, c.quote_start,
                               c.quote_end, c.options, true, 1, false),
              6);
    EXPECT_EQ(s.GetValue(), c.result) << c.separators << " " << c.options;
  }
  StringValue s;
  s.SetValue("x:");
  // With false here the text is added directly to the old value.
  s.SerializeGroup({RecordField::Text("y")}, ";", "", "", 0, false, 1, false);
  EXPECT_EQ(s.GetValue(), "x:y");
}

TEST(StringSerialize, QueueAndTrace) {
  const std::vector<RecordFields> queue = {Customer("Ana", "Salta"), Customer("Luis", "Jujuy")};
  StringValue s;
  s.SerializeQueue(queue, "|", "", "", "\n", 0, true, false);
  EXPECT_EQ(s.GetValue(), "42|Ana|a|b|Salta|AR\n42|Luis|a|b|Jujuy|AR");
  // The last argument overrides the given separators with a comma and CR LF.
  s.SerializeQueue(queue, "|", "", "", "\n", 0, true, true);
  EXPECT_EQ(s.GetValue(), "42,Ana,a,b,Salta,AR\r\n42,Luis,a,b,Jujuy,AR");

  rt::DebugCapture capture;
  s.TraceQueue(queue);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string prefix = "[st][" + std::to_string(rt::ThreadNumber()) + "] ";
  EXPECT_EQ(lines[0], prefix + "Records in Queue: 2");
  EXPECT_EQ(lines[1], prefix + "42,Ana,a,b,Salta,AR\r\n42,Luis,a,b,Jujuy,AR");
}

}  // namespace
}  // namespace merix::strings
