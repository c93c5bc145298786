// kov-bus-probe: the tests' view of the client's service, as another program on the session bus
// sees it.
//   kov-bus-probe get                  the properties, one NAME=VALUE line each
//   kov-bus-probe call METHOD          "ok", or "error NAME: MESSAGE" (exit 1)
//   kov-bus-probe watch                "watching", then each PropertiesChanged as NAME=VALUE
//                                      lines and "--", and "client ended" when the name goes
//   kov-bus-probe introspect           the object's introspection XML
#include "bus/bus_names.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";

// sd-bus reports errors as negative errno values, so the sign is turned before strerror. The 2
// keeps such failures apart from the 1 that main returns for a failed call and Listening for a
// process without match rules.
int Fail(const char* what, int result) {
    std::printf("failed: %s: %s\n", what, std::strerror(-result));
    return 2;
}

// Prints each entry of an a{sv}.
int PrintProperties(sd_bus_message* message) {
    // The message must stand at the start of the array: at the beginning of a GetAll reply, or
    // behind the interface name in a PropertiesChanged signal.
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    // Entering gives a positive number for each entry, 0 at the end of the array and a negative
    // errno on error, so a complete run leaves the loop with result 0.
    while (result >= 0 && (result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* name = nullptr;
        const char* type = nullptr;
        sd_bus_message_read(message, "s", &name);
        // For a variant the contents are the signature of the value inside, such as "s" or "b",
        // and this picks the branch below without consuming anything.
        sd_bus_message_peek_type(message, nullptr, &type);
        if (std::strcmp(type, "s") == 0) {
            const char* text = nullptr;
            result = sd_bus_message_read(message, "v", "s", &text);
            std::printf("%s=%s\n", name, text);
        } else if (std::strcmp(type, "b") == 0) {
            int value = 0;
            result = sd_bus_message_read(message, "v", "b", &value);
            std::printf("%s=%s\n", name, value != 0 ? "true" : "false");
        } else if (std::strcmp(type, "u") == 0) {
            uint32_t value = 0;
            result = sd_bus_message_read(message, "v", "u", &value);
            std::printf("%s=%u\n", name, value);
        } else {
            // A value of another type is stepped over, so that the entry can be left and the next
            // one read; only its type is printed.
            result = sd_bus_message_skip(message, "v");
            std::printf("%s has type %s\n", name, type);
        }
        // The entry is left only after its value was read; a read error stays in result and ends
        // the loop.
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
        }
    }
    // Written to a file or a pipe, stdout is fully buffered, and a test that reads along would not
    // see the lines until the buffer is full.
    std::fflush(stdout);
    return result;
}

// Handles one PropertiesChanged signal: the first argument names the interface, the second is the
// array that PrintProperties takes. The third, the list of invalidated names, is not read.
int OnPropertiesChanged(sd_bus_message* message, void*, sd_bus_error*) {
    const char* interface = nullptr;
    sd_bus_message_read(message, "s", &interface);
    // Properties of other interfaces on the same object arrive through the same match and are
    // passed over without a "--".
    if (std::strcmp(interface, KOV_BUS_INTERFACE) == 0) {
        PrintProperties(message);
        std::printf("--\n");
        std::fflush(stdout);
    }
    return 0;
}

// The bus daemon sends the name with its old and new owner. An empty new owner means that nobody
// holds the name any longer; a start of the client, with the old owner empty and the new one set,
// prints nothing.
int OnOwnerChanged(sd_bus_message* message, void*, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner);
    if (std::strcmp(name, KOV_BUS_NAME) == 0 && *newOwner == '\0') {
        std::printf("client ended\n");
        std::fflush(stdout);
    }
    return 0;
}

// Installs both matches and then serves the bus until an error; there is no successful return, so
// the caller has to end the process.
int Watch(sd_bus* bus) {
    // No slot is asked for, so the match lives as long as the bus connection.
    int result = sd_bus_match_signal(bus, nullptr, KOV_BUS_NAME, KOV_BUS_PATH, PROPERTIES,
                                     "PropertiesChanged", OnPropertiesChanged, nullptr);
    if (result >= 0) {
        // The client cannot announce its own end when it crashes, so this one listens to the bus
        // daemon, which notices the lost connection.
        result = sd_bus_match_signal(bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged,
                                     nullptr);
    }
    if (result < 0) {
        return Fail("match", result);
    }
    // Printed only after both matches are in place: a test that waits for this word can change the
    // client's state without missing the signal.
    std::printf("watching\n");
    std::fflush(stdout);
    for (;;) {
        // One call handles at most one message and returns a positive number when it did
        // something, so it is repeated until 0 and only then does the loop sleep in sd_bus_wait.
        result = sd_bus_process(bus, nullptr);
        if (result < 0) {
            return Fail("process", result);
        }
        if (result == 0 && (result = sd_bus_wait(bus, UINT64_MAX)) < 0) {
            return Fail("wait", result);
        }
    }
}

// Whether the bus connection of process `pid` listens for signals: it has added its match rules,
// as the bus daemon's statistics tell.
int Listening(sd_bus* bus, pid_t pid) {
    char** names = nullptr;
    int result = sd_bus_list_names(bus, &names, nullptr);
    if (result < 0) {
        return Fail("list names", result);
    }
    // Stays 0 when no connection belongs to the process or the daemon gives no statistics, and
    // both then count as not listening.
    uint32_t rules = 0;
    for (char** name = names; *name != nullptr; ++name) {
        sd_bus_creds* creds = nullptr;
        pid_t owner = 0;
        // Unique names begin with a colon. Well-known names are skipped because they stand for
        // connections that the list already holds under their unique names.
        if (**name == ':' &&
            sd_bus_get_name_creds(bus, *name, SD_BUS_CREDS_PID, &creds) >= 0 &&
            sd_bus_creds_get_pid(creds, &owner) >= 0 && owner == pid) {
            // Starts as null because the call may fail, and the unref below accepts null.
            sd_bus_message* reply = nullptr;
            if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.Debug.Stats", "GetConnectionStats",
                                   nullptr, &reply, "s", *name) >= 0 &&
                sd_bus_message_enter_container(reply, 'a', "{sv}") >= 0) {
                while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
                    const char* key = nullptr;
                    sd_bus_message_read(reply, "s", &key);
                    if (std::strcmp(key, "MatchRules") == 0) {
                        sd_bus_message_read(reply, "v", "u", &rules);
                    } else {
                        // The value has to be consumed even when it is of no interest, since an
                        // entry can be left only at its end.
                        sd_bus_message_skip(reply, "v");
                    }
                    sd_bus_message_exit_container(reply);
                }
            }
            sd_bus_message_unref(reply);
        }
        sd_bus_creds_unref(creds);
        // The list and each string in it belong to the caller, so every name is freed here,
        // matching or not, and the array after the loop.
        std::free(*name);
    }
    std::free(names);
    // This is the exit status of the program: 3 rules give 0, no rules give 1.
    return rules > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: kov-bus-probe get | call METHOD | watch | introspect | listening PID\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    sd_bus* bus = nullptr;
    int result = sd_bus_open_user(&bus);
    if (result < 0) {
        return Fail("open", result);
    }
    // Watch keeps the connection for the rest of the process, so it is handled before the shared
    // clean-up at the end.
    if (command == "watch") {
        return Watch(bus);
    }
    if (command == "listening" && argc == 3) {
        const int listening = Listening(bus, static_cast<pid_t>(std::atoi(argv[2])));
        sd_bus_flush_close_unref(bus);
        return listening;
    }
    sd_bus_error error{}; // SD_BUS_ERROR_NULL is a C compound literal, which pedantic C++ refuses
    sd_bus_message* reply = nullptr;
    if (command == "get") {
        // GetAll takes the interface name and answers with the same a{sv} that the signal carries,
        // so both go through PrintProperties.
        result = sd_bus_call_method(bus, KOV_BUS_NAME, KOV_BUS_PATH, PROPERTIES, "GetAll", &error,
                                    &reply, "s", KOV_BUS_INTERFACE);
        if (result >= 0) {
            result = PrintProperties(reply);
        }
    } else if (command == "call" && argc == 3) {
        // The empty signature means that METHOD is called without arguments.
        result = sd_bus_call_method(bus, KOV_BUS_NAME, KOV_BUS_PATH, KOV_BUS_INTERFACE, argv[2],
                                    &error, &reply, "");
        if (result >= 0) {
            std::printf("ok\n");
        }
    } else if (command == "introspect") {
        result = sd_bus_call_method(bus, KOV_BUS_NAME, KOV_BUS_PATH,
                                    "org.freedesktop.DBus.Introspectable", "Introspect", &error,
                                    &reply, "");
        const char* xml = nullptr;
        // The text belongs to the reply and is valid only until the unref below, so it is printed
        // here.
        if (result >= 0 && (result = sd_bus_message_read(reply, "s", &xml)) >= 0) {
            std::fputs(xml, stdout);
        }
    } else {
        std::fprintf(stderr, "kov-bus-probe: unknown command %s\n", command.c_str());
        return 2;
    }
    // Errors go to stdout, where the tests read them. When the error structure was not filled in,
    // the name shows as "(none)" and the text comes from errno.
    if (result < 0) {
        std::printf("error %s: %s\n", error.name != nullptr ? error.name : "(none)",
                    error.message != nullptr ? error.message : std::strerror(-result));
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return result < 0 ? 1 : 0;
}
