// The session start, engine error reports, read-only and password-protected tables, and query
// preparation, against an engine double.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "FakeEngine.h"
#include "MemoryDataSet.h"
#include "data/DBLoginDialogs.h"
#include "data/DBTables.h"
#include "engine/ServerLedger.h"
#include "runtime/Seams.h"
#include "tests/AsNobody.h"

namespace {

class SessionTest : public testing::Test {
  protected:
    SessionTest() {
        auto fake = std::make_unique<FakeEngine>();
        engine_ = fake.get();
        engine::setCurrentEngine(std::move(fake));
        table.setObjectName(QStringLiteral("Table1"));
        table.SetTableName(QStringLiteral("Kovrel.DB"));
        query.setObjectName(QStringLiteral("Query1"));
    }
    ~SessionTest() override {
        table.Close();
        query.Close();
        query.UnPrepare();
        Session->Close();
        Session->OnPassword = nullptr;
        runtime::setDialogHandler({});
        engine::setCurrentEngine(nullptr);
    }
    QString OpenFailure(TDataSet& dataSet) {
        try {
            dataSet.Open();
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(dataSet.Active());
            return e.Message();
        }
        return QStringLiteral("(opened)");
    }

    FakeEngine* engine_;
    TTable table;
    TQuery query;
};

// ---- Session start ----------------------------------------------------------------------------------------

TEST_F(SessionTest, FirstOpenStartsTheEngineWithLanguage0009) {
    engine_->initialiseResult = engine::code::AlreadyInitialised;
    table.Open();
    EXPECT_TRUE(Session->Active());
    EXPECT_EQ(engine_->languageSeen, "0009");
    EXPECT_EQ(engine_->directorySet, "") << "the empty database name is the working directory";
    table.Close();
    table.Open();
    EXPECT_EQ(engine_->databasesOpened, 1) << "the connection is kept between opens";
}

TEST_F(SessionTest, EngineThatCannotStartReportsItsCode) {
    engine_->initialiseResult = engine::code::LibraryNotFound;
    try {
        table.Open();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.Message(),
                  "An error occurred while attempting to initialize the table engine (error $2108)");
        ASSERT_EQ(e.ErrorCount(), 1);
        EXPECT_EQ(e.Errors(0).ErrorCode(), engine::code::LibraryNotFound);
        EXPECT_EQ(e.Errors(0).Message(), e.Message());
    }
    EXPECT_FALSE(Session->Active());
    EXPECT_FALSE(table.Active());
}

TEST_F(SessionTest, EndingTheSessionClosesTheDatasetsStillUsingIt) {
    table.Open();
    query.SQL().Add(QStringLiteral("select * from kovrel"));
    query.Prepare();
    Session->Close();
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(query.Prepared());
    EXPECT_EQ(engine_->shutdowns, 1);
    table.Open();
    EXPECT_TRUE(Session->Active()) << "a later open starts the session again";
}

TEST_F(SessionTest, LoginWindowAppearsOnlyForAnAliasThatNamesAUser) {
    QStringList shown;
    runtime::setDialogHandler([&](QDialog& dialog) {
        shown << dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    table.Open();
    EXPECT_TRUE(shown.isEmpty()) << "the working directory needs no login";

    TDatabase alias;
    alias.SetDatabaseName(QStringLiteral("KOVREL"));
    alias.SetParams({QStringLiteral("USER NAME=pera")});
    EXPECT_THAT([&] { alias.Open(); }, testing::ThrowsMessage<EDatabaseError>(
                                           testing::StrEq("Cannot connect to database 'KOVREL'")));
    EXPECT_EQ(shown, QStringList({"Database Login"}));
    EXPECT_FALSE(alias.Connected());

    runtime::setDialogHandler([](QDialog& dialog) {
        auto* login = static_cast<TLoginDialog*>(&dialog);
        EXPECT_EQ(login->UserName()->text(), "pera");
        login->Password()->setText(QStringLiteral("lozinka"));
        return int(QDialog::Accepted);
    });
    alias.Open();
    EXPECT_TRUE(alias.Connected());
    EXPECT_TRUE(alias.Params().contains(QStringLiteral("PASSWORD=lozinka")));
    alias.Close();
}

// A working directory with a server's connection file in place of the ledger file logs in to the server;
// the login window comes again while the server refuses the password, and the password typed stays in
// no parameter of the session. A connection file that cannot be used says so, naming it ({dir} stands
// for its folder), and connects nowhere.
constexpr const char* BranchOffice = "# the branch office's ledger\nhost=/nowhere dbname=knjiga user=pera\n";
struct ServerLogin {
    const char* name;
    std::vector<const char*> passwords;  // typed in each login window; nullptr cancels it
    std::vector<std::string> tried;      // the logins the server saw
    const char* failure;                 // nullptr: the table opens on the server
    const char* file = BranchOffice;     // Kovrel.server; nullptr: a folder of that name
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    std::string serverTakes = "geslo";  // the password; an empty one stands for the file's own
    bool asAnotherUser = false;  // the clerk is nobody, who owns the folder (when the test runs as root)
};

class ServerLogins : public SessionTest, public testing::WithParamInterface<ServerLogin> {};

TEST_P(ServerLogins, AskAgainUntilTheServerTakesThePasswordOrTheClerkCancels) {
    const AsNobody clerk(GetParam().asAnotherUser);
    if (GetParam().asAnotherUser && !clerk.Switching() && geteuid() == 0) GTEST_SKIP() << "no user nobody";
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(engine::ServerConnectionFileName));
    engine_->serverPassword = GetParam().serverTakes;
    if (GetParam().file) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().file);
        file.close();
        file.setPermissions(GetParam().permissions);
    } else {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(engine::ServerConnectionFileName)));
    }
    clerk.Own(dir.path().toStdString());
    clerk.Own(path.toStdString());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::size_t shown = 0;
    runtime::setDialogHandler([&](QDialog& dialog) {
        auto* login = dynamic_cast<TLoginDialog*>(&dialog);
        EXPECT_TRUE(login);
        if (!login || shown == GetParam().passwords.size()) return int(QDialog::Rejected);
        EXPECT_EQ(login->UserName()->text(), "pera");
        const char* password = GetParam().passwords[shown++];
        if (!password) return int(QDialog::Rejected);
        login->Password()->setText(QString::fromLatin1(password));
        return int(QDialog::Accepted);
    });
    const QString failure = clerk.Run([&] { return OpenFailure(table); });
    QDir::setCurrent(previous);
    EXPECT_EQ(failure, GetParam().failure
                           ? QString::fromLatin1(GetParam().failure).replace("{dir}", dir.path())
                           : QStringLiteral("(opened)"));
    EXPECT_FALSE(failure.contains("tajna")) << "a password is never shown";
    EXPECT_EQ(shown, GetParam().passwords.size());
    EXPECT_EQ(engine_->serverLogins, GetParam().tried);
    EXPECT_EQ(engine_->databasesOpened, 0) << "no file database is opened for a server ledger";
    if (!GetParam().failure) {
        EXPECT_TRUE(Session->FindDatabase(QString())->IsSQLBased());
        EXPECT_FALSE(Session->FindDatabase(QString())->Params().join('\n').contains("PASSWORD"));
    }
}

const std::string longPassword(200, 'p');

INSTANTIATE_TEST_SUITE_P(
    Server, ServerLogins,
    testing::Values(
        ServerLogin{"RightAtOnce", {"geslo"}, {"pera/geslo"}, nullptr},
        ServerLogin{"WrongThenRight", {"pogresno", "geslo"}, {"pera/pogresno", "pera/geslo"}, nullptr},
        ServerLogin{"WrongThenCancel",
                    {"pogresno", nullptr},
                    {"pera/pogresno"},
                    "Cannot connect to database 'knjiga'"},
        ServerLogin{"CancelAtOnce", {nullptr}, {}, "Cannot connect to database 'knjiga'"},
        ServerLogin{"LongPassword",
                    {longPassword.c_str()},
                    {"pera/" + longPassword},
                    nullptr,
                    BranchOffice,
                    QFile::ReadOwner | QFile::WriteOwner,
                    longPassword},
        ServerLogin{
            "ByteOrderMarkAndCommentsAfterValues",
            {"geslo"},
            {"pera/geslo"},
            nullptr,
            "\xEF\xBB\xBFhost=/nowhere # the office's server\ndbname=knjiga user=pera # Pera Peric\n"},
        ServerLogin{"PasswordInAPrivateFile",
                    {""},
                    {"pera/"},
                    nullptr,
                    "host=/nowhere dbname=knjiga user=pera password=tajna\n",
                    QFile::ReadOwner | QFile::WriteOwner,
                    ""},
        ServerLogin{"PasswordInAFileOthersMayRead",
                    {},
                    {},
                    "{dir}/Kovrel.server: the file holds a password but other users may read it: it is used "
                    "only from a file that its owner alone may read (chmod 600)",
                    "host=/nowhere dbname=knjiga user=pera password=tajna\n"},
        ServerLogin{"EmptyFile",
                    {},
                    {},
                    "{dir}/Kovrel.server: the file names no server: it holds no line of a connection string",
                    "# to be filled in\n\n"},
        ServerLogin{"Folder", {}, {}, "{dir}/Kovrel.server: a folder, not a file naming the server", nullptr},
        ServerLogin{"NoConnectionString",
                    {},
                    {},
                    "{dir}/Kovrel.server: the file is no connection string: invalid URI query parameter: "
                    "\"color\"",
                    "postgresql://pera:tajna@nowhere/knjiga?color=red\n",
                    QFile::ReadOwner | QFile::WriteOwner},
        ServerLogin{"FileTheClerkCannotRead",
                    {},
                    {},
                    "{dir}/Kovrel.server: the file cannot be read: Permission denied",
                    BranchOffice,
                    QFile::WriteOwner,
                    "geslo",
                    true}),
    [](const testing::TestParamInfo<ServerLogin>& info) { return std::string(info.param.name); });

// ---- Engine error messages --------------------------------------------------------------------------------

struct ErrorReport {
    const char* name;
    engine::Result code;
    std::map<engine::Result, std::string> texts;
    std::vector<engine::ErrorEntry> entries;
    const char* message;
    int entryCount;
};

class EngineErrors : public SessionTest, public testing::WithParamInterface<ErrorReport> {};

TEST_P(EngineErrors, MessageListsTheEngineTextsWithoutRepeats) {
    engine_->texts = GetParam().texts;
    engine_->entries = GetParam().entries;
    engine_->openTableResults = {GetParam().code};
    try {
        table.Open();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().message));
        EXPECT_EQ(e.ErrorCount(), GetParam().entryCount);
        EXPECT_EQ(e.Errors(0).ErrorCode(), GetParam().code);
    }
    EXPECT_FALSE(table.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Session, EngineErrors,
    testing::Values(ErrorReport{"NoTextAtAll", 0x2202, {}, {}, "Engine error $2202", 1},
                    ErrorReport{"UpperCaseHexDigits", 0x2EAB, {}, {}, "Engine error $2EAB", 1},
                    ErrorReport{"EntriesAddTheirCodeTextAndOwnText",
                                0x2101,
                                {{0x2101, "  Table does not exist.  "}, {0x2102, "Cannot open file."}},
                                {{0x2101, 0, "Table does not exist."}, {0x2102, 0, "File: Kovrel.DB "}},
                                "Table does not exist.\nCannot open file.\nFile: Kovrel.DB",
                                3},
                    ErrorReport{"ReadingStopsAtAnEmptyEntry",
                                0x2101,
                                {{0x2101, "Table does not exist."}},
                                {{0x2101, 0, "Table does not exist."}, {0, 0, ""}, {0x2102, 0, "never read"}},
                                "Table does not exist.",
                                2},
                    ErrorReport{"ServerMessageKeepsOnlyTheServersTexts",
                                0x2EC4,
                                {{0x2EC4, "General SQL error."}, {0x2E01, "Syntax error."}},
                                {{0x2E01, 942, "ORA-00942: table or view does not exist"}},
                                "ORA-00942: table or view does not exist",
                                2}),
    [](const testing::TestParamInfo<ErrorReport>& info) { return info.param.name; });

TEST_F(SessionTest, LongEngineTextsAreCutAt128Characters) {
    engine_->texts = {{0x2101, std::string(200, 'x')}};
    engine_->openTableResults = {0x2101};
    EXPECT_EQ(OpenFailure(table), QString(128, QLatin1Char('x')));
}

// ---- Tables -------------------------------------------------------------------------------------------

TEST_F(SessionTest, TableWithoutNameIsRefused) {
    table.SetTableName(QString());
    EXPECT_EQ(OpenFailure(table), "Missing TableName property");
}

TEST_F(SessionTest, TableThatCanOnlyBeReadOpensReadOnly) {
    engine_->openTableResults = {engine::code::TableReadOnly};
    table.Open();
    EXPECT_EQ(engine_->openModes,
              std::vector<engine::OpenMode>({engine::OpenMode::ReadWrite, engine::OpenMode::ReadOnly}));
    EXPECT_FALSE(table.CanModify());
    EXPECT_THAT([&] { table.Append(); },
                testing::ThrowsMessage<EDatabaseError>(testing::StrEq("Cannot modify a read-only dataset")));
}

TEST_F(SessionTest, TablePropertiesChangeOnlyWhileClosed) {
    table.Open();
    EXPECT_THROW(table.SetTableName(QStringLiteral("Other.DB")), EDatabaseError);
    EXPECT_THROW(table.SetReadOnly(true), EDatabaseError);
    EXPECT_EQ(table.TableName(), "Kovrel.DB");
}

TEST_F(SessionTest, PasswordWindowAddsThePasswordAndTheOpenIsRepeated) {
    engine_->openTableResults = {engine::code::PasswordRequired, engine::code::PasswordRequired};
    QStringList shown;
    runtime::setDialogHandler([&](QDialog& dialog) {
        shown << dialog.windowTitle();
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
        QPushButton* ok = nullptr;
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("&OK")) ok = button;
        }
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(ok->isEnabled());
        password->setText(QStringLiteral("tajna"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        return dialog.result();
    });
    table.Open();
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(shown, QStringList({"Enter password"}));
    EXPECT_EQ(engine_->passwords, std::vector<std::string>({"tajna"}));
}

TEST_F(SessionTest, CancelledPasswordWindowRaisesTheEngineError) {
    engine_->openTableResults = {engine::code::PasswordRequired};
    engine_->texts = {{engine::code::PasswordRequired, "Not authorized."}};
    runtime::setDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(OpenFailure(table), "Not authorized.");
}

TEST_F(SessionTest, PasswordHookAnswersInsteadOfTheWindow) {
    engine_->openTableResults = {engine::code::PasswordRequired};
    runtime::setDialogHandler([](QDialog&) -> int {
        ADD_FAILURE() << "no window expected";
        return QDialog::Rejected;
    });
    Session->OnPassword = [](TSession* session, bool& retry) {
        session->AddPassword(QStringLiteral("hook"));
        retry = true;
    };
    table.Open();
    EXPECT_EQ(engine_->passwords, std::vector<std::string>({"hook"}));
}

TEST_F(SessionTest, PasswordWindowButtonsFollowTheText) {
    TPasswordDialog dialog(*Session);
    std::map<QString, QPushButton*> buttons;
    for (auto* button : dialog.findChildren<QPushButton*>()) buttons[button->text()] = button;
    auto* password = dialog.Password();
    EXPECT_FALSE(buttons["&Add"]->isEnabled());
    EXPECT_FALSE(buttons["&Remove"]->isEnabled());
    password->setText(QStringLiteral("prva"));
    EXPECT_TRUE(buttons["&Add"]->isEnabled() && buttons["&Remove"]->isEnabled());
    buttons["&Add"]->click();
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(buttons["&OK"]->isEnabled()) << "OK stays available after an Add";
    EXPECT_EQ(engine_->passwords, std::vector<std::string>({"prva"}));
    buttons["Re&move all"]->click();
    EXPECT_TRUE(engine_->passwords.empty());
}

// ---- Queries --------------------------------------------------------------------------------------------

TEST_F(SessionTest, QueryTextIsTheLinesEachEndingWithCrLf) {
    query.SQL().Clear();
    query.SQL().Add(QStringLiteral("select prezimeime"));
    query.SQL().Add(QStringLiteral("from kovrel"));
    query.Open();
    EXPECT_EQ(engine_->prepared, std::vector<std::string>({"select prezimeime\r\nfrom kovrel\r\n"}));
    query.SQL().Add(QStringLiteral("group by prezimeime"));
    EXPECT_FALSE(query.Active()) << "every change of the text closes the query";
    EXPECT_FALSE(query.Prepared());
}

TEST_F(SessionTest, QueryWithoutTextIsRefused) {
    EXPECT_EQ(OpenFailure(query), "No SQL statement available");
    query.SQL().Add(QStringLiteral("x"));
    EXPECT_EQ(OpenFailure(query), "No SQL statement available");
    EXPECT_THROW(query.Prepare(), EDatabaseError);
    EXPECT_FALSE(query.Prepared());
}

TEST_F(SessionTest, QueryWithoutCursorRaisesNoResultSet) {
    engine_->executeGivesCursor = false;
    query.SQL().Add(QStringLiteral("delete from kovrel"));
    EXPECT_THAT([&] { query.Open(); },
                testing::ThrowsMessage<ENoResultSet>(testing::StrEq("Error creating cursor handle")));
}

TEST_F(SessionTest, ExplicitPreparationOutlivesClose) {
    query.SQL().Add(QStringLiteral("select * from kovrel"));
    query.Prepare();
    query.Open();
    query.Close();
    query.Open();
    EXPECT_EQ(engine_->prepared.size(), 1u);
    query.Close();
    EXPECT_TRUE(query.Prepared());
    query.UnPrepare();
    query.Open();
    query.Close();
    EXPECT_FALSE(query.Prepared()) << "an implicit preparation ends with the cursor";
    EXPECT_EQ(engine_->prepared.size(), 2u);
}

TEST_F(SessionTest, PrepareNeedsAClosedQuery) {
    query.SQL().Add(QStringLiteral("select * from kovrel"));
    query.Open();
    EXPECT_THAT([&] { query.Prepare(); }, testing::ThrowsMessage<EDatabaseError>(testing::StrEq(
                                              "Cannot perform this operation on an open dataset")));
}

TEST_F(SessionTest, LivenessIsAskedOfTheEngine) {
    query.SetRequestLive(true);
    query.SQL().Add(QStringLiteral("select * from kovrel"));
    query.Open();
    EXPECT_EQ(engine_->properties[engine::StatementProperty::LiveWanted], 1);
    EXPECT_TRUE(query.CanModify());
    query.Close();
    query.SetRequestLive(false);
    query.Open();
    EXPECT_EQ(engine_->properties[engine::StatementProperty::LiveWanted], 0);
    EXPECT_FALSE(query.CanModify());
}

struct ParamScan {
    const char* name;
    const char* line;
    std::vector<QString> params;
    const char* sent;  // with every parameter set to 5
};

class ParamScans : public SessionTest, public testing::WithParamInterface<ParamScan> {};

TEST_P(ParamScans, FindsParametersOutsideLiterals) {
    query.SQL().Add(QString::fromUtf8(GetParam().line));
    std::vector<QString> names;
    for (TParam& param : query.Params()) {
        names.push_back(param.Name);
        param.Value = 5;
    }
    EXPECT_EQ(names, GetParam().params);
    query.Open();
    ASSERT_EQ(engine_->prepared.size(), 1u);
    EXPECT_EQ(engine_->prepared[0], std::string(GetParam().sent) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Session, ParamScans,
    testing::Values(
        ParamScan{"ColonInApostrophes",
                  "select * from kovrel where Razlog = 'GO:2025'",
                  {},
                  "select * from kovrel where Razlog = 'GO:2025'"},
        ParamScan{"DoubleColonIsOneColon",
                  "select '12:00', a::b from kovrel",
                  {},
                  "select '12:00', a:b from kovrel"},
        ParamScan{"ColonInDoubleQuotes",
                  "select * from kovrel where Razlog like \"G:%\"",
                  {},
                  "select * from kovrel where Razlog like \"G:%\""},
        ParamScan{"NamedParameters",
                  "select * from kovrel where KovrelID = :id and (Dana > :d)",
                  {"id", "d"},
                  "select * from kovrel where KovrelID = 5 and (Dana > 5)"},
        ParamScan{"RepeatedParameterOnce", "select :x, :x from kovrel", {"x"}, "select 5, 5 from kovrel"}),
    [](const testing::TestParamInfo<ParamScan>& info) { return info.param.name; });

TEST_F(SessionTest, ParameterWithoutValueIsRefused) {
    query.SQL().Add(QStringLiteral("select * from kovrel where PrezimeIme = :ime"));
    EXPECT_EQ(OpenFailure(query), "No value for parameter 'ime'");
    query.ParamByName(QStringLiteral("ime")).Value = QStringLiteral("O'Brien");
    query.Open();
    EXPECT_EQ(engine_->prepared.back(), "select * from kovrel where PrezimeIme = 'O''Brien'\r\n");
    query.SQL().Add(QStringLiteral("order by Datum"));
    EXPECT_EQ(query.ParamByName(QStringLiteral("ime")).Value, QVariant(QStringLiteral("O'Brien")))
        << "a parameter keeps its value across a change of the text";
}

TEST_F(SessionTest, ParameterValuesAreBoundAtEachOpenOfAPreparedQuery) {
    query.SQL().Add(QStringLiteral("select * from kovrel where PrezimeIme = :ime"));
    query.Prepare();
    EXPECT_EQ(OpenFailure(query), "No value for parameter 'ime'");
    for (const char* name : {"A", "B", "B"}) {
        query.ParamByName(QStringLiteral("ime")).Value = QString::fromLatin1(name);
        query.Open();
        query.Close();
        EXPECT_EQ(engine_->prepared.back(),
                  "select * from kovrel where PrezimeIme = '" + std::string(name) + "'\r\n");
    }
    EXPECT_EQ(engine_->prepared.size(), 3u) << "the same values reuse the prepared statement";
    EXPECT_TRUE(query.Prepared());
}

}  // namespace
