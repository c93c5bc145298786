/*
 * Checks the command line parser with two tables, one for the options of a normal start and one
 * for the status and wait commands. Each row is turned into an argv, parsed into a fresh
 * CommandLine and compared: the fields when it should parse, a part of the error message when it
 * should not. A new option or error usually needs only a new row.
 */
#include "console/command_line.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One command line without the program name, and what the parser should make of it. When parses is
// false only the error is compared, so console, profile and tickMs mean nothing in such a row.
struct Case {
    std::vector<const char*> arguments;
    bool parses;
    bool console;
    std::string profile;
    // 1000 in the rows that give no --tick-ms, which pins the default.
    unsigned tickMs;
    std::string error; // part of the message when it does not parse
};

TEST(CommandLineTest, OptionsAndTheirErrors) {
    // Options with a value appear in both spellings, "--profile X" and "--profile=X", and in
    // either order with --console, since --tick-ms must be accepted before --console has been
    // seen.
    const Case cases[] = {
        {{}, true, false, "", 1000, ""},
        {{"--console"}, true, true, "", 1000, ""},
        {{"--console", "--profile", "/tmp/k.ini"}, true, true, "/tmp/k.ini", 1000, ""},
        {{"--profile=/tmp/k.ini"}, true, false, "/tmp/k.ini", 1000, ""},
        {{"--console", "--tick-ms", "50"}, true, true, "", 50, ""},
        {{"--tick-ms=50", "--console"}, true, true, "", 50, ""},
        {{"--tick-ms", "50"}, false, false, "", 0, "give --console too"},
        {{"--console", "--tick-ms", "0"}, false, false, "", 0, "from 1 to 60000"},
        {{"--console", "--tick-ms", "5x"}, false, false, "", 0, "from 1 to 60000"},
        {{"--profile"}, false, false, "", 0, "--profile needs a value"},
        {{"--profile="}, false, false, "", 0, "needs a file name"},
        {{"--consol"}, false, false, "", 0, "unknown option --consol"},
        {{"login"}, false, false, "", 0, "unknown option login"},
    };
    for (const Case& c : cases) {
        // The parser gets what main would get, with the program's name first: "--console --tick-ms
        // 50" makes an argc of 4.
        std::vector<const char*> argv = {"kovlogin"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Made anew for each row, so a value left by one row cannot satisfy the next.
        CommandLine line;
        std::string error;
        const bool parsed =
            ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &line, &error);
        // Names the row in a failure. The empty row has no first argument to take, hence the test.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        // Stops the whole test at the first wrong verdict, as the fields and the message below
        // make sense only when it is right.
        ASSERT_EQ(parsed, c.parses) << error;
        if (parsed) {
            EXPECT_EQ(line.console, c.console);
            EXPECT_EQ(line.profilePath, c.profile);
            EXPECT_EQ(line.tickMs, c.tickMs);
        } else {
            // Only a part has to occur, so the wording around it can change without breaking the
            // test.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// As Case, for the commands that ask a running client; query and timeout are compared only when
// the row parses.
struct QueryCase {
    std::vector<const char*> arguments;
    bool parses;
    ClientQuery query;
    // No value means that --timeout was not given, which differs from a time-out of 0 seconds.
    std::optional<unsigned> timeout;
    std::string error;
};

TEST(CommandLineTest, StatusAndWaitTakeOnlyTheTimeOut) {
    // The refused numbers lie just outside the range on both sides, -1 and 86401, while 0 is
    // accepted as its lower end.
    const QueryCase cases[] = {
        {{"status"}, true, ClientQuery::STATUS, std::nullopt, ""},
        {{"wait"}, true, ClientQuery::WAIT, std::nullopt, ""},
        {{"wait", "--timeout", "120"}, true, ClientQuery::WAIT, 120u, ""},
        {{"wait", "--timeout=0"}, true, ClientQuery::WAIT, 0u, ""},
        {{"wait", "--timeout", "86401"}, false, ClientQuery::NONE, std::nullopt, "0 to 86400"},
        {{"wait", "--timeout", "-1"}, false, ClientQuery::NONE, std::nullopt, "0 to 86400"},
        {{"wait", "--timeout"}, false, ClientQuery::NONE, std::nullopt, "needs a number"},
        {{"wait", "--console"}, false, ClientQuery::NONE, std::nullopt, "only --timeout"},
        {{"status", "--timeout", "5"}, false, ClientQuery::NONE, std::nullopt, "no options"},
        // The words are commands only in first place.
        {{"--console", "status"}, false, ClientQuery::NONE, std::nullopt, "unknown option"},
    };
    for (const QueryCase& c : cases) {
        std::vector<const char*> argv = {"kovlogin"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        CommandLine line;
        std::string error;
        const bool parsed =
            ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &line, &error);
        // Most rows begin with "wait", so the second word is added to tell them apart.
        SCOPED_TRACE(std::string(c.arguments.front()) + " " +
                     (c.arguments.size() > 1 ? c.arguments[1] : ""));
        ASSERT_EQ(parsed, c.parses) << error;
        if (parsed) {
            EXPECT_EQ(line.query, c.query);
            EXPECT_EQ(line.waitTimeout, c.timeout);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

} // namespace
