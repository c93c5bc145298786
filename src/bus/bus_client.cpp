/*
 * Asks the running client for its login state over the session bus and turns the answer into an
 * exit status. Both commands go through AskStatus, which sends one GetAll call and has
 * ReadProperties unpack the reply into a LoginStatus. The status command prints that snapshot and
 * ends. The wait command subscribes to two signals first, asks once, and then processes the same
 * connection until something decides the matter. The signal callbacks report to that loop through
 * a Waiting object on its stack, whose outcome leaves -1 when the wait is over.
 */
#include "bus/bus_client.h"

#include "bus/bus_names.h"
#include "bus/login_status.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
// A client that runs answers at once, even from behind a dialog; one that does not answer in
// this time is taken as giving no answer.
constexpr uint64_t CALL_TIMEOUT_US = 5'000'000;

// One connection to the session bus, closed however the command ends.
class Bus {
public:
    Bus() {
        // A failed open is not reported here: get() then returns null, and AskStatus answers
        // NO_CLIENT for it.
        if (sd_bus_open_user(&m_bus) < 0) {
            m_bus = nullptr;
        }
    }
    // sd-bus accepts a null connection here, so a failed open needs no test of its own.
    ~Bus() { sd_bus_flush_close_unref(m_bus); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    sd_bus* get() const { return m_bus; }

private:
    sd_bus* m_bus = nullptr;
};

// Reads one property of an a{sv} entry into the status; skips what it does not know.
int ReadProperty(sd_bus_message* message, LoginStatus* status, bool* seenAuthenticated) {
    // The strings read here belong to the message; assigning them to the std::string fields copies
    // them, so the status outlives the reply.
    const char* name = nullptr;
    int result = sd_bus_message_read(message, "s", &name);
    if (result < 0) {
        return result;
    }
    const char* text = nullptr;
    if (std::strcmp(name, PROPERTY_STATE) == 0 || std::strcmp(name, PROPERTY_ROUTER) == 0) {
        result = sd_bus_message_read(message, "v", "s", &text);
        // After a failed read text is still null, and a std::string must not be assigned from a
        // null pointer.
        if (result >= 0) {
            (std::strcmp(name, PROPERTY_STATE) == 0 ? status->state : status->router) = text;
        }
    } else if (std::strcmp(name, PROPERTY_AUTHENTICATED) == 0) {
        // sd-bus stores a "b" as an int, so a bool variable here would be overrun.
        int value = 0;
        result = sd_bus_message_read(message, "v", "b", &value);
        status->authenticated = value != 0;
        *seenAuthenticated = result >= 0;
    } else if (std::strcmp(name, PROPERTY_LISTEN_PORT) == 0) {
        uint32_t port = 0;
        result = sd_bus_message_read(message, "v", "u", &port);
        status->listenPort = port;
    } else {
        // The value has to be consumed even though it is not wanted: sd-bus refuses to leave a
        // dictionary entry that still has unread content. This way a client that exports further
        // properties is still understood.
        result = sd_bus_message_skip(message, "v");
    }
    return result;
}

// Reads an a{sv} of the interface's properties; negative when it is malformed.
int ReadProperties(sd_bus_message* message, LoginStatus* status, bool* seenAuthenticated) {
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (result < 0) {
        return result;
    }
    // Entering gives a positive number for an entry, 0 at the end of the array and a negative
    // error otherwise. Both of the latter end the loop, and the return after it tells them apart.
    // An empty array is therefore well formed and leaves the status as it was.
    while ((result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        result = ReadProperty(message, status, seenAuthenticated);
        if (result < 0) {
            return result;
        }
        result = sd_bus_message_exit_container(message);
        if (result < 0) {
            return result;
        }
    }
    return result < 0 ? result : sd_bus_message_exit_container(message);
}

// STATUS means that a usable snapshot was read, NO_CLIENT that there is no bus or nobody owns the
// name, NONE that the call failed otherwise or its reply could not be used.
enum class Answer { STATUS, NO_CLIENT, NONE };

// Fills `why` for every answer except STATUS. After a malformed reply the status may be partly
// filled, so it is to be used with STATUS alone.
Answer AskStatus(sd_bus* bus, LoginStatus* status, std::string* why) {
    if (bus == nullptr) {
        *why = "there is no session bus";
        return Answer::NO_CLIENT;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error{}; // SD_BUS_ERROR_NULL is a C compound literal, which pedantic C++ refuses
    int result = sd_bus_message_new_method_call(bus, &call, KOV_BUS_NAME, KOV_BUS_PATH,
                                                PROPERTIES_INTERFACE, "GetAll");
    // Each step runs only if the one before succeeded, so the first negative code passes through
    // unchanged to the choice of an answer below.
    if (result >= 0) {
        result = sd_bus_message_append(call, "s", KOV_BUS_INTERFACE);
    }
    if (result >= 0) {
        // Asking must never start anything.
        result = sd_bus_message_set_auto_start(call, 0);
    }
    if (result >= 0) {
        // Blocks until the reply, an error or the time-out. Signals that arrive meanwhile are
        // queued and not dispatched; RunWaitCommand relies on finding them there afterwards.
        result = sd_bus_call(bus, call, CALL_TIMEOUT_US, &error, &reply);
    }
    Answer answer = Answer::NONE;
    // Authenticated is the one property that decides the exit status. A reply without it counts as
    // not understood, while a missing State, Router or ListenPort just leaves the default.
    bool seenAuthenticated = false;
    if (result >= 0) {
        result = ReadProperties(reply, status, &seenAuthenticated);
        if (result >= 0 && seenAuthenticated) {
            answer = Answer::STATUS;
        } else {
            *why = "the client's answer is not understood";
        }
    } else if (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
               sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
        *why = "no KOV Login client runs";
        answer = Answer::NO_CLIENT;
    } else {
        *why = std::string("the client does not answer (") +
               (error.message != nullptr ? error.message : std::strerror(-result)) + ")";
    }
    // Freed only now because `why` is built from error.message. If an early step failed, the
    // messages are still null and the error is unset, which sd-bus accepts in these calls.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return answer;
}

// What `wait` has heard so far.
struct Waiting {
    int outcome = -1; // an exit status once the wait is over
};

// Ends the wait when a signal carries Authenticated with the value true. A signal with State alone
// leaves the outcome at -1, and so does Authenticated turning false, since a later login may still
// succeed. The list of invalidated names that follows the values is left unread.
int OnPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* waiting = static_cast<Waiting*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read(message, "s", &interface) < 0 ||
        std::strcmp(interface, KOV_BUS_INTERFACE) != 0) {
        return 0;
    }
    LoginStatus changed;
    bool seenAuthenticated = false;
    if (ReadProperties(message, &changed, &seenAuthenticated) >= 0 && seenAuthenticated &&
        changed.authenticated) {
        waiting->outcome = STATUS_AUTHENTICATED;
    }
    return 0;
}

// The signal carries the name, its old owner and its new one. An empty new owner means that the
// name was given up, so the client is gone; a client that takes the name leaves the outcome alone.
int OnOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 &&
        std::strcmp(name, KOV_BUS_NAME) == 0 && *newOwner == '\0') {
        static_cast<Waiting*>(userdata)->outcome = STATUS_NOT_AUTHENTICATED;
    }
    return 0;
}

} // namespace

// A missing client is an ordinary answer and goes to standard output with status 3; an unusable
// reply goes to standard error with status 4.
int RunStatusCommand() {
    Bus bus;
    LoginStatus status;
    std::string why;
    switch (AskStatus(bus.get(), &status, &why)) {
    case Answer::STATUS:
        std::printf("%s\n", StatusLine(status).c_str());
        return status.authenticated ? STATUS_AUTHENTICATED : STATUS_NOT_AUTHENTICATED;
    case Answer::NO_CLIENT:
        std::printf("%s\n", why.c_str());
        return STATUS_NO_CLIENT;
    case Answer::NONE:
        break;
    }
    std::fprintf(stderr, "kovlogin: %s\n", why.c_str());
    return STATUS_UNKNOWN;
}

int RunWaitCommand(std::optional<unsigned> timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    // Taken before the bus is opened, so the time spent asking counts: with 120 seconds and a
    // reply after 2, the loop below has 118 left. A steady clock does not jump when the system
    // time is set. Without a time-out this value is not used.
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds.value_or(0));
    Bus bus;
    Waiting waiting;
    // Listening first, then asking: a change between the two is not missed.
    if (bus.get() != nullptr) {
        // arg0 narrows the match to the client's name; otherwise the coming and going of other
        // programs on the bus would wake the wait too.
        const std::string ownerRule = std::string("type='signal',sender='org.freedesktop.DBus',"
                                                  "interface='org.freedesktop.DBus',"
                                                  "member='NameOwnerChanged',arg0='") +
                                      KOV_BUS_NAME + "'";
        // Both calls wait for the bus to confirm the match, so signals are being routed here
        // before AskStatus sends its question. The null slot ties a match to the life of the
        // connection.
        if (sd_bus_match_signal(bus.get(), nullptr, KOV_BUS_NAME, KOV_BUS_PATH,
                                PROPERTIES_INTERFACE, "PropertiesChanged", OnPropertiesChanged,
                                &waiting) < 0 ||
            sd_bus_add_match(bus.get(), nullptr, ownerRule.c_str(), OnOwnerChanged, &waiting) < 0) {
            std::fputs("kovlogin: the session bus refused to pass on the client's changes\n",
                       stderr);
            return STATUS_UNKNOWN;
        }
    }
    LoginStatus status;
    std::string why;
    const Answer answer = AskStatus(bus.get(), &status, &why);
    if (answer != Answer::STATUS) {
        // A client that went away while we asked was there when we began to listen: what it
        // said before it went is queued, and its going is its end, not its absence.
        while (bus.get() != nullptr && waiting.outcome < 0 &&
               sd_bus_process(bus.get(), nullptr) > 0) {
        }
        // With an outcome set, control falls through to the end and skips the second loop. A
        // client that announced its login and then left gives 0, because its signal was queued
        // before the loss of its name.
        if (waiting.outcome < 0) {
            std::fprintf(stderr, "kovlogin: %s\n", why.c_str());
            return answer == Answer::NO_CLIENT ? STATUS_NO_CLIENT : STATUS_UNKNOWN;
        }
    } else if (status.authenticated) {
        // A client that is already authenticated has no change to announce, so waiting for a
        // signal here could go on without end.
        return STATUS_AUTHENTICATED;
    }
    // sd_bus_process handles one message at a time, so the loop stops at the first outcome and a
    // later signal cannot overwrite it.
    while (waiting.outcome < 0) {
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) {
            std::fputs("kovlogin: the session bus went away\n", stderr);
            return STATUS_UNKNOWN;
        }
        // The deadline is looked at only when the queue is empty, so a login signal that is
        // already queued wins over the time-out. With a time-out of 0 the queue is still worked
        // off once.
        if (processed > 0) {
            continue;
        }
        // sd_bus_wait takes this value as no limit.
        uint64_t waitUs = UINT64_MAX;
        if (timeoutSeconds) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                std::fprintf(stderr, "kovlogin: not authenticated after %u seconds\n",
                             *timeoutSeconds);
                return STATUS_NOT_AUTHENTICATED;
            }
            // Less than a microsecond is cut to 0; sd_bus_wait then returns at once and a
            // following round finds the deadline passed.
            waitUs = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(left).count());
        }
        if (sd_bus_wait(bus.get(), waitUs) < 0) {
            std::fputs("kovlogin: the session bus went away\n", stderr);
            return STATUS_UNKNOWN;
        }
    }
    // Only OnOwnerChanged sets this outcome; the time-out returns from inside the loop with its
    // own message.
    if (waiting.outcome == STATUS_NOT_AUTHENTICATED) {
        std::fputs("kovlogin: the KOV Login client ended\n", stderr);
    }
    return waiting.outcome;
}
