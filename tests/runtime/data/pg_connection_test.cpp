// The server connection's own ground: values through binary parameters and results, statements
// behind savepoints inside a transaction, the writer lock between two connections, and what a
// lost connection reports.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <thread>

#include "runtime/data/pg_internal.h"
#include "tests/support/pg_server.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt {
namespace {

using merix::testing::NewPgDatabase;
using merix::testing::PgServer;
using merix::testing::TemporaryFolders;

class PgConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests may take server_ as filled
    // in.
    if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
    server_ = NewPgDatabase();
  }
  // Connections opened within one test share its database, which is what lets two of them compete
  // for locks or see each other's rows. A failed open is recorded here and gives null, so callers
  // assert on the pointer before using it.
  std::unique_ptr<pg::PgConnection> Open(int busy_ms = 5000) {
    Status status;
    auto c =
        OpenPgConnection({folders_.DataText(), folders_.Work().string(), busy_ms, server_}, status);
    EXPECT_TRUE(status.ok()) << status.file_text;
    // Ownership passes from the general connection type to the concrete one, so that tests can
    // call Query and Exec directly. A null pointer stays null through the cast.
    return std::unique_ptr<pg::PgConnection>(static_cast<pg::PgConnection*>(c.release()));
  }
  TemporaryFolders folders_;
  std::string server_;
};

TEST_F(PgConnectionTest, ValuesComeBackAsTheyWereSent) {
  auto c = Open();
  ASSERT_TRUE(c);
  struct Case {
    std::int64_t integer;
    double real;
    std::string text;
    std::string bytes;
  };
  // Covers both ends of the 64-bit range, very large and very small reals, accented letters,
  // quotes and backslashes, a text of 5000 characters, and bytes that are not text. The byte
  // string is given its length because a plain literal would end at its leading zero byte.
  const Case cases[] = {
      {0, 0.0, "", std::string()},
      {-1, -2.5, "ñandú ÁÉÍÓÚ", std::string("\0\xff\x01", 3)},
      {std::numeric_limits<std::int64_t>::max(), 1e300, "a'b\"c\\d", "x"},
      {std::numeric_limits<std::int64_t>::min(), -1e-300, std::string(5000, 'z'), "\n\r"},
  };
  for (const auto& k : cases) {
    Status status;
    pg::Result r = c->Query(
        "SELECT $1::bigint, $2::float8, $3::text, $4::bytea, $5::int4",
        pg::Params().Int(k.integer).Real(k.real).Text(k.text).Bytes(k.bytes).Int4(-7), status);
    ASSERT_TRUE(r) << status.file_text;
    EXPECT_EQ(r.Int(0, 0), k.integer);
    EXPECT_EQ(r.Real(0, 1), k.real);
    EXPECT_EQ(r.Text(0, 2), k.text);
    EXPECT_EQ(r.Bytes(0, 3), k.bytes);
    // A four-byte integer is read through the same Int call as the eight-byte one, and -7 shows
    // that the sign survives the widening.
    EXPECT_EQ(r.Int(0, 4), -7);
  }
}

TEST_F(PgConnectionTest, ARefusedStatementLeavesTheTransactionUsable) {
  auto c = Open();
  ASSERT_TRUE(c);
  Status status;
  ASSERT_TRUE(c->Exec("CREATE TABLE t(k int PRIMARY KEY)", status)) << status.file_text;
  ASSERT_TRUE(c->Begin(1000, status)) << status.file_text;
  ASSERT_TRUE(c->Query("INSERT INTO t VALUES($1)", pg::Params().Int4(1), status));
  Status duplicate;
  // PostgreSQL by itself refuses everything after an error until the transaction is rolled back.
  // The insert of 2 that follows works only if this failure was undone alone.
  EXPECT_FALSE(c->Query("INSERT INTO t VALUES($1)", pg::Params().Int4(1), duplicate));
  EXPECT_EQ(duplicate.code, kDuplicateKey);
  ASSERT_TRUE(c->Query("INSERT INTO t VALUES($1)", pg::Params().Int4(2), status))
      << status.file_text;
  // A statement refused the first time it is used, before and after it was ever prepared.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Status refused;
    // The table holds 1 and 2 here, so this would insert 2 once for each row and meets the
    // existing key.
    EXPECT_FALSE(c->Query("INSERT INTO t SELECT $1 FROM t", pg::Params().Int4(2), refused));
    EXPECT_EQ(refused.code, kDuplicateKey) << refused.file_text;
    Status missing;
    EXPECT_FALSE(c->Query("SELECT * FROM no_such_table WHERE k=$1", pg::Params().Int4(1), missing));
    EXPECT_EQ(missing.code, kFileNotFound) << missing.file_text;
  }
  // The same table accepts a new statement after four refusals. One row has k=1, so it adds the
  // single key 2 + 10 = 12, and the count after the commit is 3: keys 1, 2 and 12.
  ASSERT_TRUE(
      c->Query("INSERT INTO t SELECT $1 + 10 FROM t WHERE k=1", pg::Params().Int4(2), status))
      << status.file_text;
  ASSERT_TRUE(c->Commit(status)) << status.file_text;
  pg::Result r = c->Query("SELECT count(*) FROM t", status);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.Int(0, 0), 3);
}

// A statement run without the savepoint reports a duplicate as no row back; its first run, when
// the server prepares it, is still guarded. A failure it meets later aborts the transaction,
// whose COMMIT is then refused, never reported as done.
TEST_F(PgConnectionTest, AStatementWithoutTheSavepointAbortsTheTransactionOnlyWhenItFails) {
  auto c = Open();
  ASSERT_TRUE(c);
  Status status;
  ASSERT_TRUE(c->Exec("CREATE TABLE t(k int PRIMARY KEY)", status)) << status.file_text;
  ASSERT_TRUE(c->Begin(1000, status)) << status.file_text;
  // The divisor chooses the outcome: 1 gives key 100, 2 gives key 50, and 0 is a division error,
  // which ON CONFLICT does not absorb.
  const std::string insert = "INSERT INTO t VALUES(100 / $1) ON CONFLICT DO NOTHING RETURNING k";
  // An unknown table fails while the statement is being prepared, so the second attempt is a first
  // run again and is guarded too. The inserts below rely on the transaction having survived both.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Status missing;
    EXPECT_FALSE(c->QueryUnguarded("INSERT INTO no_such_table VALUES($1) RETURNING k",
                                   pg::Params().Int4(1), missing));
    EXPECT_EQ(missing.code, kFileNotFound) << missing.file_text;
  }
  struct Case {
    int divisor;
    int rows;  // 0: the key was there
  } cases[] = {{1, 1}, {1, 0}, {2, 1}, {1, 0}};
  // The keys tried are 100, 100, 50 and 100, so rows come back for the first and third only. A
  // result without rows still counts as success, which is why r is tested apart from its row
  // count.
  for (const auto& k : cases) {
    pg::Result r = c->QueryUnguarded(insert, pg::Params().Int4(k.divisor), status);
    ASSERT_TRUE(r) << status.file_text;
    EXPECT_EQ(r.Rows(), k.rows) << k.divisor;
  }
  Status failed;
  // The statement has been prepared by the runs above, so no savepoint stands behind this one and
  // the division error aborts the whole transaction.
  EXPECT_FALSE(c->QueryUnguarded(insert, pg::Params().Int4(0), failed));
  EXPECT_EQ(failed.code, kDriverError);
  Status aborted;
  EXPECT_FALSE(c->Query("SELECT count(*) FROM t", aborted));
  EXPECT_NE(aborted.file_text.find("anulada"), std::string::npos) << aborted.file_text;
  Status commit;
  // PostgreSQL answers COMMIT in an aborted transaction with a rollback and no error, so Commit
  // has to tell that answer from a real commit.
  EXPECT_FALSE(c->Commit(commit));
  EXPECT_EQ(commit.code, kTransactionNotSaved) << commit.file_text;
  // Keys 100 and 50 went with the transaction, and the connection takes statements again after the
  // refused commit.
  pg::Result r = c->Query("SELECT count(*) FROM t", status);
  ASSERT_TRUE(r) << status.file_text;
  EXPECT_EQ(r.Int(0, 0), 0);
}

TEST_F(PgConnectionTest, AFileNumberGivenInARolledBackTransactionIsNotKept) {
  auto c = Open();
  auto other = Open();
  ASSERT_TRUE(c && other);
  Status status;
  TableSpec a{"main", "Uno", {}, {}}, b{"main", "Dos", {}, {}};
  ASSERT_TRUE(c->Begin(1000, status));
  const auto rolled_back = c->TableId(a, status);
  ASSERT_NE(rolled_back, 0) << status.file_text;
  ASSERT_TRUE(c->Rollback(status));
  // The other connection asks first, so it can be given the number that the rollback freed. Had c
  // gone on using its remembered number for Uno, both files could end up sharing it.
  const auto theirs = other->TableId(b, status);
  const auto mine = c->TableId(a, status);
  EXPECT_NE(mine, 0);
  EXPECT_NE(mine, theirs) << "two files with one number";
  // The numbers belong to the database and not to the connection, so both must find Uno under the
  // same one.
  EXPECT_EQ(other->TableId(a, status), mine);
}

TEST_F(PgConnectionTest, WritersFollowOneAnotherWithinBeginsWait) {
  auto first = Open();
  // A short wait, since this connection is expected to give up twice while the first holds the
  // writer lock.
  auto second = Open(200);
  ASSERT_TRUE(first && second);
  Status status;
  ASSERT_TRUE(first->Begin(1000, status)) << status.file_text;
  Status waited;
  EXPECT_FALSE(second->Begin(200, waited));
  EXPECT_EQ(waited.code, kFileLocked);
  // A Begin that timed out must leave no transaction open behind it, or the Begin after the first
  // one's commit would not start clean.
  EXPECT_FALSE(second->InTransaction());
  Status own;
  // The callback would succeed, so only the lock can be the cause of this refusal.
  EXPECT_FALSE(second->WriteAtomically(own, [] { return true; }));
  EXPECT_EQ(own.code, kFileLocked);
  ASSERT_TRUE(first->Commit(status));
  EXPECT_TRUE(second->Begin(200, status)) << status.file_text;
  EXPECT_TRUE(second->Rollback(status)) << status.file_text;
}

TEST_F(PgConnectionTest, ALostConnectionSaysTheWriteWasNotDone) {
  auto c = Open();
  auto killer = Open();
  ASSERT_TRUE(c && killer);
  Status status;
  ASSERT_TRUE(c->Begin(1000, status));
  pg::Result pid = c->Query("SELECT pg_backend_pid()", status);
  ASSERT_TRUE(pid);
  // The session has ended before the COMMIT goes out.
  ASSERT_TRUE(killer->Query("SELECT pg_terminate_backend($1, 5000)",
                            pg::Params().Int4(static_cast<std::int32_t>(pid.Int(0, 0))).Int(5000),
                            status));
  Status lost;
  EXPECT_FALSE(c->Commit(lost));
  EXPECT_NE(lost.file_text.find("no quedó grabado"), std::string::npos) << lost.file_text;
}

// Between the program and the server: passes everything on until the program sends COMMIT, then
// passes the COMMIT on, waits for the server's answer and drops both connections instead of
// handing the answer back. Listens on a socket of a folder of its own, as the server does.
class CommitCutter {
 public:
  // Binding and listening are done before the constructor returns, so a program may connect at
  // once, even if the thread has not reached accept yet. On failure listener_ becomes -1 and no
  // thread is started.
  explicit CommitCutter(std::string server_folder) : server_(std::move(server_folder)) {
    char name[] = "/tmp/mxcut.XXXXXX";
    // mkdtemp writes the final name into the array. An empty folder_ marks failure, and the test
    // checks for it.
    folder_ = ::mkdtemp(name) ? name : "";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = Address(folder_);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0) {
      ::close(listener_);
      listener_ = -1;
    }
    if (listener_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  // The shutdowns wake the thread wherever it is blocked, in accept or in poll. The listener is
  // closed only after the join, so its descriptor is not reused while the thread may still be on
  // it.
  ~CommitCutter() {
    ::shutdown(listener_, SHUT_RDWR);
    // Run takes the descriptor out of program_ by the same exchange, so only one of the two sides
    // gets to shut it down.
    if (const int p = program_.exchange(-1); p >= 0) ::shutdown(p, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    std::filesystem::remove_all(folder_);
  }
  const std::string& folder() const { return folder_; }
  // Set by the relay thread and read by the test's thread, hence atomic.
  bool Cut() const { return cut_; }

 private:
  static sockaddr_un Address(const std::string& folder) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // libpq, given a folder as host, looks in it for a socket with this name, where 5432 is the
    // port. The same name is used to listen in our folder and to reach the server in its own.
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s/.s.PGSQL.5432", folder.c_str());
    return a;
  }

  // Serves a single connection: accept is called once, and when Relay returns both ends are
  // closed, which the program sees as a lost connection.
  void Run() {
    const int program = ::accept(listener_, nullptr, nullptr);
    if (program < 0) return;
    program_ = program;
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = Address(server_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) Relay(program, server);
    ::close(server);
    if (program_.exchange(-1) >= 0) ::shutdown(program, SHUT_RDWR);
    ::close(program);
  }

  // The program's messages are passed on whole, one by one: the first (the start-up) has no
  // type byte, every later one has.
  void Relay(int program, int server) {
    // Holds what the program has sent but is not yet a whole message, as one read may bring part
    // of a message or several.
    std::string pending;
    bool started = false, commit_sent = false;
    char buffer[8192];
    for (;;) {
      pollfd fds[2] = {{program, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, -1) <= 0) return;
      // Any event counts, a hang-up included: the read then gives zero or an error and the relay
      // ends. What the server sends is passed on without being split into messages.
      if (fds[1].revents) {
        const ssize_t n = ::read(server, buffer, sizeof buffer);
        if (n <= 0) return;
        if (commit_sent) {
          cut_ = true;  // the server has answered the COMMIT: the program never hears it
          return;
        }
        if (::write(program, buffer, static_cast<std::size_t>(n)) != n) return;
      }
      if (fds[0].revents) {
        const ssize_t n = ::read(program, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (;;) {
          const std::size_t head = started ? 1 : 0;
          // The length cannot be read until the type byte, if there is one, and four more bytes
          // are in.
          if (pending.size() < head + 4) break;
          std::uint32_t length = 0;
          std::memcpy(&length, pending.data() + head, 4);
          // The length is in network byte order and counts its own four bytes but not the type
          // byte. For COMMIT with its closing zero it is 4 + 7 = 11, and the whole message takes
          // 12 bytes.
          const std::size_t whole = head + ntohl(length);
          if (pending.size() < whole) break;
          // Q marks a simple query, whose text starts at offset 5, after the type byte and the
          // length. A COMMIT sent as a prepared statement would not be noticed here.
          if (started && pending[0] == 'Q' && pending.compare(5, 6, "COMMIT") == 0)
            commit_sent = true;
          if (::write(server, pending.data(), whole) != static_cast<ssize_t>(whole)) return;
          pending.erase(0, whole);
          started = true;
        }
      }
    }
  }

  // The folder of the real server's socket, and the folder made here for our own.
  std::string server_, folder_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> cut_{false};
  std::atomic<int> program_{-1};  // the program's connection while it is relayed
};

// A connection lost after the COMMIT went out, before its answer came back: the changes may have
// been saved (here they were), so the program says it cannot tell and to look, never that
// nothing was saved.
TEST_F(PgConnectionTest, AConnectionLostAfterCommitSaysTheOutcomeIsUnknown) {
  // Takes the server's socket folder out of the connection string, up to the next blank, so that
  // the same string can be pointed at the cutter.
  const std::regex host("host=(\\S+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(server_, m, host)) << server_;
  CommitCutter cutter(m[1].str());
  ASSERT_FALSE(cutter.folder().empty());
  // Encryption must be off: a request for it would arrive ahead of the start-up message, also
  // without a type byte, and the relay could not find COMMIT in encrypted messages.
  const std::string through = std::regex_replace(server_, host, "host=" + cutter.folder()) +
                              " sslmode=disable gssencmode=disable";
  // Goes straight to the server, so it outlives the cut and can look at what was really saved. The
  // cutter has room for one connection only.
  auto direct = Open();
  ASSERT_TRUE(direct);
  Status status;
  ASSERT_TRUE(direct->Exec("CREATE TABLE t(k int)", status)) << status.file_text;
  Status opened;
  auto c = OpenPgConnection({folders_.DataText(), folders_.Work().string(), 5000, through}, opened);
  ASSERT_TRUE(c) << opened.file_text;
  ASSERT_TRUE(c->Begin(1000, status)) << status.file_text;
  auto& pgc = static_cast<pg::PgConnection&>(*c);
  ASSERT_TRUE(pgc.Query("INSERT INTO t VALUES($1)", pg::Params().Int4(7), status))
      << status.file_text;
  Status unknown;
  EXPECT_FALSE(c->Commit(unknown));
  // Confirms that the connection was dropped after the server had answered, and not by some
  // earlier failure that would make the messages below prove nothing.
  EXPECT_TRUE(cutter.Cut());
  EXPECT_NE(unknown.code, kTransactionNotSaved);
  EXPECT_NE(unknown.file_text.find("no se sabe si los cambios quedaron grabados"),
            std::string::npos)
      << unknown.file_text;
  EXPECT_NE(unknown.file_text.find("Abra el registro de nuevo"), std::string::npos);
  EXPECT_EQ(unknown.file_text.find("no quedó grabado"), std::string::npos);
  // The cutter waited for the server's answer before dropping the connection, so the commit is
  // complete by now and the count cannot come too early.
  pg::Result r = direct->Query("SELECT count(*) FROM t", status);
  ASSERT_TRUE(r) << status.file_text;
  EXPECT_EQ(r.Int(0, 0), 1);
}

// The password of a role that logs in by scram comes from ~/.pgpass, which libpq reads only when
// nobody but its owner may read it; nothing of it stands in the connection string.
TEST_F(PgConnectionTest, AScramRoleLogsInWithThePasswordFileOnlyWhenItIsPrivate) {
  const std::string password = merix::testing::PgScramPassword();
  ASSERT_FALSE(password.empty());
  {
    // The role may make the program's schema in the test's database.
    PGconn* admin = PQconnectdb(server_.c_str());
    PGresult* r = PQexec(admin,
                         "DO $$BEGIN EXECUTE format('GRANT CREATE ON DATABASE %I TO merix_scram', "
                         "current_database()); END$$");
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
    PQclear(r);
    PQfinish(admin);
  }
  // libpq looks for .pgpass in the home directory, so this folder has to be the home the test runs
  // with, or the first case could not connect.
  const auto home = folders_.Root() / "home";
  std::filesystem::create_directories(home);
  const auto file = home / ".pgpass";
  struct Case {
    std::string line;
    std::filesystem::perms mode;
    bool connects;
  };
  // The fields of a line are host, port, database, user and password, and a star matches anything.
  // The cases are the right password in a private file, the same one in a file that group and
  // others can read, and a wrong one in a private file.
  const Case cases[] = {
      {"*:*:*:merix_scram:" + password,
       std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, true},
      {"*:*:*:merix_scram:" + password,
       std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
           std::filesystem::perms::group_read | std::filesystem::perms::others_read,
       false},
      {"*:*:*:merix_scram:otra-cosa",
       std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, false},
  };
  for (const auto& k : cases) {
    {
      std::ofstream out(file, std::ios::trunc);
      out << k.line << "\n";
    }
    // Set on every round because rewriting a file keeps its old mode: without it the third case
    // would inherit the open mode of the second and be refused for the wrong reason.
    std::filesystem::permissions(file, k.mode);
    Status status;
    // The role is added at the end of the string, where libpq lets it replace any user named
    // earlier.
    auto c = OpenPgConnection(
        {folders_.DataText(), folders_.Work().string(), 5000, server_ + " user=merix_scram"},
        status);
    EXPECT_EQ(c != nullptr, k.connects) << k.line << ": " << status.file_text;
    if (!k.connects) {
      EXPECT_EQ(status.file_text.rfind("No se pudo conectar con el servidor de datos", 0), 0u);
      continue;
    }
    // The expectation above does not stop the test, so a connection that should have opened but
    // did not is passed over here instead of being dereferenced.
    if (!c) continue;
    Status s;
    // Proves that the login was made as the role and not as the user of the other tests. The cast
    // is there because current_user has the type name, not text.
    pg::Result who = static_cast<pg::PgConnection*>(c.get())->Query("SELECT current_user::text", s);
    ASSERT_TRUE(who) << s.file_text;
    EXPECT_EQ(who.Text(0, 0), "merix_scram");
  }
}

TEST_F(PgConnectionTest, AServerThatCannotBeReachedIsRefusedInSpanish) {
  Status status;
  // The folder does not exist, so the attempt fails without any server taking part, and
  // connect_timeout limits the wait in any case.
  auto c = OpenPgConnection({folders_.DataText(), folders_.Work().string(), 5000,
                             "host=/nonexistent/socket dbname=x connect_timeout=2"},
                            status);
  EXPECT_FALSE(c);
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_EQ(status.file_text.rfind("No se pudo conectar con el servidor de datos", 0), 0u)
      << status.file_text;
}

}  // namespace
}  // namespace merix::rt
