/*
 * Exports the login state and the commands on the session bus, driven by the front end's event
 * loop. Start connects, registers the object and takes the name; Process then dispatches incoming
 * calls to the callbacks, and Publish announces what differs from m_published. sd-bus holds a
 * pointer to m_handlers as the callbacks' userdata, so this object must stay at its address while
 * connected. After Drop m_bus is null, and Process and Publish do nothing.
 */
#include "bus/sd_bus_service.h"

#include "bus/bus_names.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

using Handlers = SdBusService::Handlers;

// Takes a fresh snapshot for each property asked for. The last return serves ListenPort without
// comparing the name, since the table sends just four names here; a further property needs its own
// branch above it, or it would be answered with the port.
int GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
    const LoginStatus status = static_cast<Handlers*>(userdata)->status();
    if (std::strcmp(property, PROPERTY_STATE) == 0) {
        return sd_bus_message_append(reply, "s", status.state.c_str());
    }
    if (std::strcmp(property, PROPERTY_AUTHENTICATED) == 0) {
        return sd_bus_message_append(reply, "b", static_cast<int>(status.authenticated));
    }
    if (std::strcmp(property, PROPERTY_ROUTER) == 0) {
        return sd_bus_message_append(reply, "s", status.router.c_str());
    }
    return sd_bus_message_append(reply, "u", static_cast<uint32_t>(status.listenPort));
}

// The command runs before the reply is sent, so a handler that blocked would keep the caller
// waiting. The negative value from sd_bus_error_set makes sd-bus send the error as the reply.
int RunCommand(const BusHandlers::Command& command, sd_bus_message* call, sd_bus_error* error) {
    const std::string refusal = command();
    if (!refusal.empty()) {
        return sd_bus_error_set(error, KOV_BUS_ERROR_DISABLED, refusal.c_str());
    }
    return sd_bus_reply_method_return(call, "");
}

int CallLogin(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return RunCommand(static_cast<Handlers*>(userdata)->login, call, error);
}

int CallDisconnect(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return RunCommand(static_cast<Handlers*>(userdata)->disconnect, call, error);
}

int CallShowMonitor(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return RunCommand(static_cast<Handlers*>(userdata)->showMonitor, call, error);
}

// Promises callers that PropertiesChanged carries the new value; Publish has to keep that promise.
constexpr uint64_t kEmitsChange = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// sd-bus keeps using this table after registration, so it has static storage. The property names
// must equal the PROPERTY_ constants, which GetProperty compares and Publish sends.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("State", "s", GetProperty, 0, kEmitsChange),
    SD_BUS_PROPERTY("Authenticated", "b", GetProperty, 0, kEmitsChange),
    SD_BUS_PROPERTY("Router", "s", GetProperty, 0, kEmitsChange),
    SD_BUS_PROPERTY("ListenPort", "u", GetProperty, 0, kEmitsChange),
    SD_BUS_METHOD("Login", "", "", CallLogin, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Disconnect", "", "", CallDisconnect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ShowMonitor", "", "", CallShowMonitor, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

SdBusService::SdBusService(Handlers handlers) : m_handlers(std::move(handlers)) {}

SdBusService::~SdBusService() {
    Drop();
}

void SdBusService::Drop() {
    // The slot is released while its connection still exists. Both calls return null, so a second
    // Drop, such as the destructor's after a failed Start, does nothing.
    m_slot = sd_bus_slot_unref(m_slot);
    // Flushes what is queued (the last PropertiesChanged) and says goodbye, so the name goes
    // at once and `kovlogin wait` hears that the client ended.
    m_bus = sd_bus_flush_close_unref(m_bus);
}

bool SdBusService::Start(std::string* why) {
    int result = sd_bus_open_user(&m_bus);
    if (result < 0) {
        m_bus = nullptr;
        why->clear();
        return false;
    }
    // The object is exported before the name is taken, so whoever sees the name finds the object
    // behind it.
    result = sd_bus_add_object_vtable(m_bus, &m_slot, KOV_BUS_PATH, KOV_BUS_INTERFACE, kVtable,
                                      &m_handlers);
    if (result >= 0) {
        // Not queued and not handed over: the first client of the user keeps the name.
        result = sd_bus_request_name(m_bus, KOV_BUS_NAME, 0);
    }
    if (result < 0) {
        *why = result == -EEXIST ? std::string("another client has ") + KOV_BUS_NAME
                                 : std::string("the session bus refused ") + KOV_BUS_NAME + " (" +
                                       std::strerror(-result) + ")";
        Drop();
        return false;
    }
    // The baseline for Publish: new callers read the current values themselves, so only later
    // differences need a signal.
    m_published = m_handlers.status();
    return true;
}

int SdBusService::Descriptor() const {
    return m_bus == nullptr ? -1 : sd_bus_get_fd(m_bus);
}

// sd-bus asks for POLLOUT while output is queued. Watching for writing without that need would
// wake the loop again and again.
bool SdBusService::WantsToWrite() const {
    return m_bus != nullptr && (sd_bus_get_events(m_bus) & POLLOUT) != 0;
}

void SdBusService::Process() {
    int result = 0;
    // Runs until nothing is left, because messages already read into sd-bus's own queue no longer
    // make the descriptor readable.
    while (m_bus != nullptr && (result = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    if (result < 0) {
        // The bus went away (its daemon ended): the client goes on without it.
        Drop();
    }
}

void SdBusService::Publish() {
    if (m_bus == nullptr) {
        return;
    }
    // Changes between two calls merge: a state that went from AUTH_IDLE to AUTH_LOGIN_REQ and back
    // yields no signal.
    const LoginStatus now = m_handlers.status();
    std::vector<const char*> changed = ChangedProperties(m_published, now);
    if (changed.empty()) {
        return;
    }
    m_published = now;
    // sd-bus expects the list of names to end with a null pointer.
    changed.push_back(nullptr);
    // The values go out as the getters read them, which is `now`.
    sd_bus_emit_properties_changed_strv(m_bus, KOV_BUS_PATH, KOV_BUS_INTERFACE,
                                        const_cast<char**>(changed.data()));
}
