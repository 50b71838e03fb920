// A throwaway PostgreSQL cluster for a benchmark program, made by scripts/pg-cluster (the same
// cluster the tests start: a Unix socket in a temporary folder, fsync off), with new empty
// databases on it and the server's settings that matter in one line.
//
//   ThrowawayCluster cluster(MERIX_PG_CLUSTER_SCRIPT);
//   if (cluster.server().empty()) return 0;   // no server programs: the caller says it skips
//   std::string ours = cluster.NewDatabase("merix_ours");
//
// The cluster is stopped when the program ends, however it ends (std::abort and kill -9
// included): a watchdog process waits on a pipe that only the program holds open, and stops the
// cluster when the pipe closes.
#pragma once

#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace merix::bench {

class ThrowawayCluster {
 public:
  explicit ThrowawayCluster(std::string script) : script_(std::move(script)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "merix-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    state_ = pattern;
    StartWatchdog();
    Run({script_, "start", state_});
    std::ifstream in(state_ + "/servidor");
    std::getline(in, server_);
  }
  ~ThrowawayCluster() {
    // Closing the pipe tells the watchdog; waiting for it leaves no server behind this program.
    if (pipe_ >= 0) close(pipe_);
    if (watchdog_ > 0) waitpid(watchdog_, nullptr, 0);
  }
  ThrowawayCluster(const ThrowawayCluster&) = delete;
  ThrowawayCluster& operator=(const ThrowawayCluster&) = delete;

  // The base connection string ("host=<socket folder> user=postgres"), "" without a cluster.
  const std::string& server() const { return server_; }
  // A folder of this run, removed with the cluster.
  const std::string& state() const { return state_; }

  // A new empty database of the cluster (UTF-8, "C" order, as the tests make them) and the
  // connection string that names it.
  std::string NewDatabase(const std::string& name) {
    Admin admin(server_);
    admin.Exec("CREATE DATABASE " + name +
               " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    return server_ + " dbname=" + name;
  }

  // Leaves the server's background work to the program: no autovacuum and no checkpoint of the
  // server's own (by time or by the log's size), so that none falls on one side of a measure
  // whenever the server chooses; the program settles its databases itself (Settle).
  void Quiet() {
    Admin admin(server_);
    for (const char* setting :
         {"autovacuum = off", "checkpoint_timeout = '1d'", "max_wal_size = '16GB'"})
      admin.Exec(std::string("ALTER SYSTEM SET ") + setting);
    admin.Query("SELECT pg_reload_conf()");
  }

  // Vacuums and analyzes every table of the databases `connections` name (NewDatabase), so that
  // no later statement sets hint bits or meets dead rows, then writes every changed page out.
  void Settle(const std::vector<std::string>& connections) {
    for (const std::string& connection : connections) {
      Admin database(connection, "");
      database.Exec("VACUUM (ANALYZE)");
    }
    Admin(server_).Exec("CHECKPOINT");
  }

  // "server_version 15.x, fsync off, ..." for the settings that decide the figures.
  std::string Settings() {
    Admin admin(server_);
    std::string line;
    for (const char* name :
         {"server_version", "fsync", "synchronous_commit", "shared_buffers", "work_mem",
          "max_connections", "autovacuum", "checkpoint_timeout", "max_wal_size"}) {
      PGresult* r = PQexec(admin.conn, ("SHOW " + std::string(name)).c_str());
      line += std::string(line.empty() ? "" : ", ") + name + " " +
              (PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?");
      PQclear(r);
    }
    return line;
  }

 private:
  struct Admin {
    PGconn* conn;
    // `server` with the database "postgres", or the database `database` names.
    explicit Admin(const std::string& server, const char* database = " dbname=postgres")
        : conn(PQconnectdb((server + database).c_str())) {
      if (PQstatus(conn) != CONNECTION_OK) Fail();
    }
    ~Admin() { PQfinish(conn); }
    void Exec(const std::string& sql, ExecStatusType expect = PGRES_COMMAND_OK) {
      PGresult* r = PQexec(conn, sql.c_str());
      const bool ok = PQresultStatus(r) == expect;
      PQclear(r);
      if (!ok) Fail();
    }
    void Query(const std::string& sql) { Exec(sql, PGRES_TUPLES_OK); }
    [[noreturn]] void Fail() {
      std::fprintf(stderr, "servidor de prueba: %s\n", PQerrorMessage(conn));
      std::abort();
    }
  };

  static void Run(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      // With CI=true a cluster that cannot start fails the run; the watchdog stops what started.
      std::fprintf(stderr, "%s %s: falló\n", args[0].c_str(), args[1].c_str());
      std::exit(1);
    }
  }

  // A child that outlives interruptions of the terminal, reads the pipe until the program's end
  // closes it, then stops the cluster and removes the state folder.
  void StartWatchdog() {
    // Neither end passes to the programs started from here (the script, the servers).
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    std::fflush(nullptr);
    watchdog_ = fork();
    if (watchdog_ < 0) std::abort();
    if (watchdog_ == 0) {
      close(fds[1]);
      signal(SIGINT, SIG_IGN);
      signal(SIGTERM, SIG_IGN);
      signal(SIGHUP, SIG_IGN);
      char c;
      while (read(fds[0], &c, 1) != 0) {
      }
      const pid_t stop = fork();
      if (stop == 0) {
        execl(script_.c_str(), script_.c_str(), "stop", state_.c_str(), nullptr);
        _exit(127);
      }
      if (stop > 0) waitpid(stop, nullptr, 0);
      std::error_code ignored;
      std::filesystem::remove_all(state_, ignored);
      _exit(0);
    }
    close(fds[0]);
    pipe_ = fds[1];
  }

  std::string script_, state_, server_;
  pid_t watchdog_ = -1;
  int pipe_ = -1;
};

}  // namespace merix::bench
