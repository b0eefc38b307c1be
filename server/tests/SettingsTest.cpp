#include <gtest/gtest.h>

#include <fstream>

#include "Support.h"
#include "stats/Catalogue.h"
#include "stats/Settings.h"

namespace stats {
namespace {

CommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "titlequiz-stats");
    return parseCommandLine(args);
}

TEST(Settings, FlagsOverrideTheConfigFileWhateverTheirOrder) {
    test::TempDir dir;
    auto file = (dir.path() / "stats.conf").string();
    std::ofstream(file) << "# deployment\nport = 9000\nlisten=0.0.0.0\n\nstore = postgres:host=db dbname=quiz  # main\n"
                           "max-body = 4096\n";
    CommandLine cl = parse({"serve", "--port", "9100", "--config", file, "--threads=4"});
    ASSERT_EQ(cl.error, "");
    EXPECT_EQ(cl.command, Command::Serve);
    EXPECT_EQ(cl.settings.port, 9100);
    EXPECT_EQ(cl.settings.listen, "0.0.0.0");
    EXPECT_EQ(cl.settings.store, "postgres:host=db dbname=quiz");
    EXPECT_EQ(cl.settings.maxBody, 4096u);
    EXPECT_EQ(cl.settings.threads, 4);
}

TEST(Settings, DefaultsBindLoopback) {
    CommandLine cl = parse({"serve"});
    ASSERT_EQ(cl.error, "");
    EXPECT_EQ(cl.settings.listen, "127.0.0.1");
}

TEST(Settings, Refusals) {
    test::TempDir dir;
    auto bad = (dir.path() / "bad.conf").string();
    std::ofstream(bad) << "port = 80\nnonsense\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no command given"},
        {{"launch"}, "unknown command \"launch\""},
        {{"serve", "--port"}, "--port needs a value"},
        {{"serve", "--port", "70000"}, "port must be a number from 0 to 65535, not \"70000\""},
        {{"serve", "--port", "80a"}, "port must be a number from 0 to 65535, not \"80a\""},
        {{"serve", "--max-body", "100000"}, "max-body must be a number from 256 to 8192, not \"100000\""},
        {{"serve", "--store", "mysql:x"}, "store must be sqlite:PATH or postgres:CONNSTRING"},
        {{"serve", "--colour", "red"}, "unknown setting \"colour\""},
        {{"serve", "stray"}, "unexpected argument \"stray\""},
        {{"report", "--easy-share", "1.5"}, "easy-share must be a number from 0 to 1, not \"1.5\""},
        {{"serve", "--config", bad}, bad + ":2: expected key = value"},
        {{"serve", "--config", bad + ".missing"}, "config file " + bad + ".missing cannot be read"},
    };
    for (const auto& [args, error] : cases) EXPECT_EQ(parse(args).error, error);
}

TEST(Settings, HelpNamesEverySetting) {
    EXPECT_EQ(parse({"--help"}).command, Command::Help);
    EXPECT_EQ(parse({"report", "-h"}).command, Command::Help);
    std::string help = helpText();
    for (const char* name : {"serve", "report", "--config", "--listen", "--port", "--store", "--catalogue",
                             "--max-body", "--max-name-chars", "--max-description-chars", "--threads", "--store-connections",
                             "--log-level",
                             "--easy-share", "--hard-share", "--min-guesses", "/statistics", "/answer",
                             "/suggestion"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        // Every flag the help names is also accepted.
        if (std::string(name).starts_with("--") && std::string(name) != "--config") {
            EXPECT_NE(applySetting(*std::make_unique<Settings>(), std::string(name).substr(2), "x"),
                      "unknown setting \"" + std::string(name).substr(2) + "\"");
        }
    }
}

TEST(Catalogue, ReadsTheGameCatalogue) {
    Catalogue c = Catalogue::load(test::testDataFile("titles.json"));
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c.name(0), "Star Harbour");
    EXPECT_EQ(c.name(4), "Quiet Summit");
}

TEST(Catalogue, RefusesWhatWouldMisplaceCounts) {
    const std::pair<const char*, const char*> cases[] = {
        {"{", "not valid JSON"},
        {"{\"DataName\":\"x\"}", "no \"Titles\" array"},
        {"{\"Titles\":[{\"id\":0},{\"id\":2}]}", "title at position 1 has id 2"},
        {"{\"Titles\":[{\"id\":0},7]}", "title 1 is not an object"},
    };
    for (const auto& [json, error] : cases) {
        try {
            Catalogue::parse(json);
            ADD_FAILURE() << "accepted " << json;
        } catch (const CatalogueError& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
    EXPECT_THROW(Catalogue::load("/nonexistent/titles.json"), CatalogueError);
}

TEST(Store, RedactsPasswordsForLogs) {
    EXPECT_EQ(redactConnectionString("host=db password=s3cr3t dbname=q"), "host=db password=*** dbname=q");
    EXPECT_EQ(redactConnectionString("host=db password = 'a b' user=u"), "host=db password = *** user=u");
    EXPECT_EQ(redactConnectionString("postgresql://quiz:s3cr3t@db/q"), "postgresql://quiz:***@db/q");
    EXPECT_EQ(redactConnectionString("host=db"), "host=db");
}

}  // namespace
}  // namespace stats
