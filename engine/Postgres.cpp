// Server ledgers over libpq: the connection file, connections and their statements, and the ledger table.
#include "engine/Postgres.h"

#include <poll.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/Journal.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct ConnFinish {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};

bool directoryHolds(const fs::path& directory, const std::string& name, fs::path* found) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) {
            if (found) *found = entry.path();
            return true;
        }
    }
    return false;
}

// The value of `keyword` among `options`, which it frees.
std::string optionValue(PQconninfoOption* options, const char* keyword) {
    std::string value;
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (std::string(option->keyword) == keyword && option->val) value = option->val;
    }
    PQconninfoFree(options);
    return value;
}

std::string connectionValue(const std::string& connection, const char* keyword) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    PQfreemem(error);
    return optionValue(options, keyword);
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    return text.substr(begin);
}

// The connection's connect_timeout in milliseconds (libpq waits at least 2 s), or -1 for no limit.
int connectTimeoutMs(PGconn* conn) {
    const int seconds = std::atoi(optionValue(PQconninfo(conn), "connect_timeout").c_str());
    return seconds > 0 ? std::max(seconds, 2) * 1000 : -1;
}

// Connects as PQconnectdbParams does, except that the server's refusals carry their error codes, which
// read the same in every language the server may answer in. *timedOut tells a wait past connect_timeout.
PGconn* connectWithCodes(const char* const* keywords, const char* const* values, bool* timedOut) {
    PGconn* conn = PQconnectStartParams(keywords, values, 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD) return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    const int timeoutMs = connectTimeoutMs(conn);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        pollfd wait{PQsocket(conn), static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                    0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready == 0) {
            *timedOut = true;
            break;
        }
        if (ready > 0 || errno == EINTR)
            polling = PQconnectPoll(conn);
        else
            polling = PGRES_POLLING_FAILED;
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    return conn;
}

// Whether `line` names where in the server a refusal was raised: "...  function, file.c:123".
bool namesServerSource(std::string_view line) {
    const std::size_t file = line.rfind(".c:");
    return file != std::string_view::npos && file + 3 < line.size() && line.find(", ") < file &&
           std::all_of(line.begin() + file + 3, line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A refusal's message without the lines that name where in the server it was raised.
std::string refusalText(const std::string& message) {
    std::string text;
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) {
        if (!namesServerSource(line)) text += line + '\n';
    }
    return withoutPasswords(trimmed(text));
}

// What a password in a message is shown as.
constexpr const char* MaskedPassword = "*****";

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

// Where the value after the next "password=" (in any letter case, blanks around the '=') from `from`
// begins, or npos.
std::size_t findPasswordKeyword(const std::string& text, std::size_t from) {
    static constexpr std::string_view keyword = "password";
    for (std::size_t at = from; at + keyword.size() <= text.size(); ++at) {
        if (strncasecmp(text.c_str() + at, keyword.data(), keyword.size()) != 0) continue;
        std::size_t value = at + keyword.size();
        while (value < text.size() && isBlank(text[value])) ++value;
        if (value == text.size() || text[value] != '=') continue;
        ++value;
        while (value < text.size() && isBlank(text[value])) ++value;
        return value;
    }
    return std::string::npos;
}

// Where a value beginning at `at` ends: a quoted value at its closing quote (a backslash escapes the
// next character), else at a blank, a quote or the '&' of an address's next parameter.
std::size_t valueEnd(const std::string& text, std::size_t at) {
    if (at < text.size() && text[at] == '\'') {
        std::size_t end = at + 1;
        while (end < text.size() && text[end] != '\'') end += text[end] == '\\' ? 2 : 1;
        return std::min(end + 1, text.size());
    }
    std::size_t end = at;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '"' && text[end] != '&' &&
           text[end] != '\'')
        ++end;
    return end;
}

// Masks the password of every address "postgresql://user:password@host".
void maskUriPasswords(std::string* text) {
    for (std::size_t scheme = text->find("://"); scheme != std::string::npos;
         scheme = text->find("://", scheme + 3)) {
        const std::size_t user = scheme + 3;
        std::size_t end = user;
        while (end < text->size() && !isBlank((*text)[end]) && (*text)[end] != '"' && (*text)[end] != '/' &&
               (*text)[end] != '?')
            ++end;
        const std::size_t at = text->rfind('@', end);
        if (at == std::string::npos || at < user) continue;
        const std::size_t colon = text->find(':', user);
        if (colon == std::string::npos || colon > at) continue;
        text->replace(colon + 1, at - colon - 1, MaskedPassword);
    }
}

// Where a '#' that begins a comment stands in a connection line: one outside a quoted value that begins
// the line or follows a blank; npos when there is none.
std::size_t commentStart(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) {
            return i;
        }
    }
    return std::string::npos;
}

// Reads the connection string a connection file holds into *connection; answers why the file cannot be
// used, or nothing.
std::string readConnectionFile(const fs::path& file, std::string* connection) {
    std::error_code error;
    if (fs::is_directory(file, error)) return "a folder, not a file naming the server";
    std::ifstream in(file);
    if (!in) return std::string("the file cannot be read: ") + std::strerror(errno);
    std::string line;
    for (bool first = true; std::getline(in, line); first = false) {
        if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a byte-order mark
        line = trimmed(line.substr(0, commentStart(line)));
        if (!line.empty()) *connection += (connection->empty() ? "" : " ") + line;
    }
    if (in.bad()) return std::string("the file cannot be read: ") + std::strerror(errno);
    if (connection->empty()) return "the file names no server: it holds no line of a connection string";
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection->c_str(), &parseError);
    const std::string refused = parseError ? withoutPasswords(trimmed(parseError)) : std::string();
    PQfreemem(parseError);
    const bool password = !optionValue(options, "password").empty();
    if (!refused.empty()) return "the file is no connection string: " + refused;
    struct stat status {};
    if (password && (stat(file.c_str(), &status) != 0 || (status.st_mode & 077) != 0))
        return "the file holds a password but other users may read it: it is used only from a file that "
               "its owner alone may read (chmod 600)";
    return {};
}

}  // namespace

std::optional<std::string> serverConnectionIn(const std::string& directory, std::string* refusal) {
    std::error_code error;
    const fs::path dir = directory.empty() ? fs::current_path(error) : fs::path(directory);
    fs::path file;
    if (directoryHolds(dir, LedgerFileName, nullptr) || !directoryHolds(dir, ServerConnectionFileName, &file))
        return std::nullopt;
    std::string connection;
    const std::string why = readConnectionFile(file, &connection);
    if (why.empty()) return connection;
    if (refusal) *refusal = file.string() + ": " + why;
    return std::string();
}

std::string withoutPasswords(std::string text) {
    maskUriPasswords(&text);
    for (std::size_t at = 0; (at = findPasswordKeyword(text, at)) != std::string::npos;) {
        const std::size_t end = valueEnd(text, at);
        text.replace(at, end - at, MaskedPassword);
        at += std::strlen(MaskedPassword);
    }
    return text;
}

std::string connectionUser(const std::string& connection) {
    return connectionValue(connection, "user");
}

std::string connectionDatabase(const std::string& connection) {
    return connectionValue(connection, "dbname");
}

std::string connectionHost(const std::string& connection) {
    return connectionValue(connection, "host");
}

ServerConnection::~ServerConnection() {
    PQfinish(conn_);
}

std::unique_ptr<ServerConnection> ServerConnection::open(const std::string& connection,
                                                         const std::string& user, const std::string& password,
                                                         Failure* failure) {
    // A server that stops answering is noticed within a minute, unless the connection string says
    // otherwise: it comes after those settings and before the user and password given here, which win.
    std::vector<const char*> keywords{"keepalives",       "keepalives_idle", "keepalives_interval",
                                      "keepalives_count", "dbname",          "client_encoding",
                                      "application_name"};
    std::vector<const char*> values{"1", "30", "10", "3", connection.c_str(), "UTF8", "kovrel"};
    if (!user.empty()) keywords.push_back("user"), values.push_back(user.c_str());
    if (!password.empty()) keywords.push_back("password"), values.push_back(password.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    bool timedOut = false;
    std::unique_ptr<PGconn, ConnFinish> conn(connectWithCodes(keywords.data(), values.data(), &timedOut));
    const std::string database = connectionDatabase(connection);
    const std::string name = "server database " + (database.empty() ? std::string("(default)") : database);
    if (!conn || timedOut || PQstatus(conn.get()) != CONNECTION_OK) {
        const std::string message = !conn      ? "out of memory"
                                    : timedOut ? "timeout expired"
                                               : refusalText(PQerrorMessage(conn.get()));
        // 28P01 is the server's code for a wrong password, or a user it does not know.
        const bool refused =
            conn && !timedOut &&
            (PQconnectionNeedsPassword(conn.get()) ||
             (PQconnectionUsedPassword(conn.get()) && message.find(" 28P01: ") != std::string::npos));
        *failure = {refused ? code::PasswordRequired : code::FileOpenFailed,
                    name + ": " + (refused ? "the login was refused: " : "cannot connect: ") + message};
        return nullptr;
    }
    // The server's messages outside an answer (such as its word that it ends the session) are not printed.
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<ServerConnection> made(new ServerConnection(conn.release(), name));
    if (!made->startSession(failure)) return nullptr;
    return made;
}

bool ServerConnection::startSession(Failure* failure) {
    // Dates travel as 'YYYY-MM-DD', numbers as their shortest exact text, and a quoted text ends only at
    // its closing quote, whatever the server's default: a backslash in a clerk's text escapes nothing. A
    // row another session holds locked makes a write wait a few seconds at most, then fail as busy. The
    // journal's trigger notes the system user and host the program claims to run for.
    const std::string claim = journalUser() + "@" + journalHost();
    char* claimed = PQescapeLiteral(conn_, claim.c_str(), claim.size());
    const bool set =
        claimed && exec(std::string("SET DateStyle = ISO, YMD; SET extra_float_digits = 1; "
                                    "SET client_min_messages = warning; SET "
                                    "standard_conforming_strings = on; SET lock_timeout = '") +
                            std::to_string(LockTimeoutSeconds) + "s'; SET kovrel.racunar = " + claimed,
                        failure);
    PQfreemem(claimed);
    return set && (channel_.empty() || listen(channel_, failure));
}

bool ServerConnection::reconnectIfLost(Failure* failure) {
    if (restoring_) return true;
    // A session that the server ended between two calls has said so already: its last word, then the end
    // of its input, which the second read of what came in finds.
    for (int read = 0; read < 2 && PQstatus(conn_) == CONNECTION_OK && PQconsumeInput(conn_); ++read)
        PQisBusy(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    const bool lostTransaction = inTransaction_;
    inTransaction_ = false;
    restoring_ = true;
    PQreset(conn_);
    prepared_.clear();
    ++changes_;  // notices may have been missed
    const bool reset = PQstatus(conn_) == CONNECTION_OK;
    const bool restored = reset && startSession(failure);
    restoring_ = false;
    if (!reset) {
        *failure = {code::FileOpenFailed, name_ +
                                              ": the connection to the server was lost and cannot be made "
                                              "again: " +
                                              connectionError()};
        return false;
    }
    if (!restored) return false;
    if (lostTransaction) {
        *failure = {code::WriteFailed, name_ +
                                           ": the connection to the server was lost in the middle of a "
                                           "change, which was not written: repeat the action"};
        return false;
    }
    return true;
}

void ServerConnection::noteTransaction() {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    inTransaction_ = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool ServerConnection::prepare(const std::string& sql, Failure* failure) {
    if (!reconnectIfLost(failure)) return false;
    if (prepared_.count(sql)) return true;
    if (prepared_.size() >= 256) {
        PgResult dropped(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
    }
    const std::string name = "k" + std::to_string(++preparedCount_);
    PgResult prepared(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
        *failure = this->failure(prepared.get(), "the statement cannot be prepared");
        return false;
    }
    prepared_.emplace(sql, name);
    return true;
}

PgResult ServerConnection::run(const std::string& sql, const std::vector<const char*>& parameters,
                               Failure* failure) {
    // A read that the connection's loss cut short is asked again, once, on the connection made again.
    const bool again = !inTransaction_;
    for (int attempt = 0;; ++attempt) {
        if (!prepare(sql, failure)) return nullptr;
        PgResult result(PQexecPrepared(conn_, prepared_.find(sql)->second.c_str(),
                                       static_cast<int>(parameters.size()), parameters.data(), nullptr,
                                       nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            noteTransaction();
            return result;
        }
        *failure = this->failure(result.get(), "the statement cannot be run");
        if (!again || attempt > 0 || PQstatus(conn_) == CONNECTION_OK) return nullptr;
    }
}

PgResult ServerConnection::write(const std::string& sql, const std::vector<const char*>& parameters,
                                 Failure* failure) {
    PgResult done = run(sql, parameters, failure);
    if (done) countWrite();
    return done;
}

bool ServerConnection::exec(const std::string& sql, Failure* failure) {
    if (!reconnectIfLost(failure)) return false;
    PgResult result(PQexec(conn_, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    noteTransaction();
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return true;
    *failure = this->failure(result.get(), "the statement cannot be run");
    return false;
}

bool ServerConnection::listen(const std::string& channel, Failure* failure) {
    char* quoted = PQescapeIdentifier(conn_, channel.c_str(), channel.size());
    const bool listening = quoted && exec(std::string("LISTEN ") + quoted, failure);
    PQfreemem(quoted);
    listening_ = listening;
    if (listening) channel_ = channel;
    return listening;
}

std::uint64_t ServerConnection::changeStamp() {
    if (!listening_ || !PQconsumeInput(conn_)) return ++changes_;
    while (PGnotify* notice = PQnotifies(conn_)) {
        ++changes_;
        PQfreemem(notice);
    }
    return changes_;
}

std::string ServerConnection::connectionError() const {
    return withoutPasswords(trimmed(PQerrorMessage(conn_)));
}

Failure ServerConnection::failure(const PGresult* result, const std::string& what) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const std::string detail = name_ + ": " + what + ": " + (message ? message : connectionError());
    const std::string sqlState = state ? state : "";
    if (PQstatus(conn_) != CONNECTION_OK)
        return {code::FileOpenFailed, name_ +
                                          ": the connection to the server was lost, so what was asked may "
                                          "not have been done: repeat the action (" +
                                          (message ? message : connectionError()) + ")"};
    if (sqlState.starts_with("08") || sqlState.starts_with("57")) return {code::FileOpenFailed, detail};
    if (sqlState == "42P01") return {code::SqlUnknownTable, detail};
    if (sqlState == "55P03")
        return {code::FileBusy,
                name_ + ": the ledger is busy: another user holds the rows locked; try again"};
    if (sqlState == "40001" || sqlState == "40P01") return {code::FileBusy, detail};
    if (sqlState.starts_with("28")) return {code::PasswordRequired, detail};
    if (sqlState == "42501") return {code::TableReadOnly, detail};
    if (sqlState.starts_with("22") || sqlState.starts_with("23") || sqlState.starts_with("53"))
        return {code::WriteFailed, detail};
    return {code::SqlSyntax, detail};
}

}  // namespace engine
