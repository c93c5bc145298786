// IPv4 addresses as numbers, so that a peer is recognised whatever text named it.
#pragma once

#include <cstdint>
#include <string>

// Where a datagram comes from or goes to: an IPv4 address and a UDP port.
struct UdpAddress {
    uint32_t address = 0; // most significant byte first
    unsigned port = 0;
    bool operator==(const UdpAddress&) const = default;
};

// Dotted decimal text ("127.0.0.1") to the address, most significant byte first. False for any
// other text; names are not looked up.
bool ParseIpv4(const std::string& text, uint32_t* address);

// Dotted decimal text of the address.
std::string FormatIpv4(uint32_t address);

// A dotted address or a host name to the address (the first IPv4 address of the name). A name
// waits for the resolver: off the event loop only (BackgroundHostLookup). On failure returns false
// and the Winsock number of the cause (11001 for an unknown name, ...) in *error.
bool ResolveIpv4(const std::string& host, uint32_t* address, int* error);
