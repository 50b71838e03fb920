// A data file's records as a test reads and adds them, each call on a thread of its own (its own
// connection and thread context, both ended before it returns), so that the test's thread holds
// nothing open while the program's procedures work on the same file.
//
//   AddRecord(ProvinciasDecl(), provincia);
//   std::vector<ProvinciasRecord> todas = AllRecords<ProvinciasRecord>(ProvinciasDecl());
#pragma once

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"

namespace merix::testing {

// Runs `body` with the file open, on a thread of its own.
template <class Body>
void WithOpenFile(const rt::FileDecl& decl, Body body) {
  std::thread([&] {
    dictionary::TableAccess& t = dictionary::Access(decl);
    EXPECT_TRUE(t.Open()) << decl.label;
    body(t);
    t.Close();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
}

// Every record, in the file's own order.
template <class Rec>
std::vector<Rec> AllRecords(const rt::FileDecl& decl) {
  std::vector<Rec> out;
  WithOpenFile(decl, [&](dictionary::TableAccess& t) {
    t.File().Set(0);
    while (t.File().Next()) out.push_back(t.Buffer<Rec>());
  });
  return out;
}

template <class Rec>
void AddRecord(const rt::FileDecl& decl, const Rec& r) {
  WithOpenFile(decl, [&](dictionary::TableAccess& t) {
    t.Buffer<Rec>() = r;
    EXPECT_TRUE(t.File().Add()) << decl.label;
  });
}

// Several records, added in their order in one opening of the file.
template <class Rec>
void AddRecords(const rt::FileDecl& decl, const std::vector<Rec>& records) {
  WithOpenFile(decl, [&](dictionary::TableAccess& t) {
    for (const Rec& r : records) {
      t.Buffer<Rec>() = r;
      EXPECT_TRUE(t.File().Add()) << decl.label;
    }
  });
}

}  // namespace merix::testing
