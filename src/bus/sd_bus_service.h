// The terminal front end's service on the session bus, through sd-bus: the well-known name, the
// object with the properties of LoginStatus and the three commands. The front end's event loop
// watches Descriptor() (and for writing while WantsToWrite()), calls Process() when it is ready
// and Publish() whenever it has handled what was waiting.
#pragma once

#include "bus/login_status.h"

#include <string>

struct sd_bus;
struct sd_bus_slot;

class SdBusService {
public:
    using Handlers = BusHandlers;

    explicit SdBusService(Handlers handlers);
    ~SdBusService();
    SdBusService(const SdBusService&) = delete;
    SdBusService& operator=(const SdBusService&) = delete;

    // Connects to the session bus, exports the object and takes the name. False when there is
    // no session bus (`why` empty) or the bus refused (another client has the name; `why` says
    // so): the client then runs without the service.
    bool Start(std::string* why);
    // -1 while not connected.
    int Descriptor() const;
    bool WantsToWrite() const;
    // Reads and handles every message that has come; a connection the bus ended is dropped.
    void Process();
    // Sends PropertiesChanged for what differs from the status published last.
    void Publish();

private:
    void Drop();

    Handlers m_handlers;
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slot = nullptr;
    LoginStatus m_published;
};
