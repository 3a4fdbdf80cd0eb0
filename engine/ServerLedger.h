// A ledger on a PostgreSQL server, as the program and kovrel-db reach it: the connection file that points
// at it, and creating, checking, loading, reading and emptying the server's table kovrel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/LedgerFile.h"

namespace engine {

// The file in a working directory that holds the connection string of a server ledger.
constexpr const char* ServerConnectionFileName = "Kovrel.server";

// The connection string of the server ledger that `directory` (empty: the working directory) stands for:
// the lines of its Kovrel.server joined, a byte-order mark, blank lines and comments (from a '#' at the
// start of a line or after a blank, outside a quoted value) left out, when it holds no Kovrel.DB (either
// name in any letter case). Nothing when it holds a Kovrel.DB or no Kovrel.server. A Kovrel.server that
// cannot be used (a folder, unreadable, naming no server, no connection string, or holding a password
// while other users may read it) answers an empty string and *refusal, naming the file, says why.
std::optional<std::string> serverConnectionIn(const std::string& directory, std::string* refusal = nullptr);
// `text` with every password it holds masked: a connection string's "password=..." and the password of a
// "postgresql://user:password@host" address.
std::string withoutPasswords(std::string text);
// The user name a connection string gives, or empty.
std::string connectionUser(const std::string& connection);
// The database name a connection string gives, or empty.
std::string connectionDatabase(const std::string& connection);
// The server's host a connection string gives, or empty (a server on this computer).
std::string connectionHost(const std::string& connection);

// Creates the empty ledger table in the connection's database, owned by the database's owning role
// DATABASE_vlasnik, which cannot log in, and gives the group role DATABASE_sluzbenik the clerks' rights;
// both roles are made when the server lacks them, and the role that runs this becomes a member of the
// owning one. Refuses (FileOpenFailed) when a table kovrel exists there. The password comes from libpq's
// own sources (PGPASSWORD, the password file).
Result createServerLedger(const std::string& connection, std::string* error = nullptr);
// Makes the server's role `role` a clerk of the ledger in the connection's database: a member of its
// clerks' group role. *report says what was done, or why not.
Result makeServerClerk(const std::string& connection, const std::string& role, std::string* report);
// Checks the server's ledger; *report receives the verdict as checkLedgerFile gives it, with the pieces
// beside the table and the stored values the program cannot read.
Result checkServerLedger(const std::string& connection, std::string* report);
// Appends rows to the server's ledger in one transaction, as loadLedgerRows does to a file: without
// journal entries when the session's role has the table owner's rights, else journalled as a clerk's.
Result loadServerLedgerRows(const std::string& connection, const std::function<bool(LedgerValues&)>& next,
                            std::uint64_t* loaded = nullptr, std::string* error = nullptr);
// Removes every row of the server's ledger in one transaction, without journal entries as a load.
Result removeServerLedgerRows(const std::string& connection, std::string* error = nullptr);
// Hands every row of the server's ledger to `row`, in stored order, dates as 'YYYY-MM-DD'.
Result readServerLedgerRows(const std::string& connection,
                            const std::function<void(const LedgerValues&)>& row,
                            std::string* error = nullptr);

}  // namespace engine
