// The client's service on the session bus, as other programs address it. The interface is
// versioned: a change that breaks its callers gets a new name (…KovLogin2) beside this one.
// res/org.kovlogin.KovLogin1.xml describes it; both front ends export exactly that.
#pragma once

inline constexpr const char* KOV_BUS_NAME = "org.kovlogin.KovLogin";
inline constexpr const char* KOV_BUS_PATH = "/org/kovlogin/KovLogin";
inline constexpr const char* KOV_BUS_INTERFACE = "org.kovlogin.KovLogin1";
// A method whose command is disabled now (Disconnect while not authenticated, ...).
inline constexpr const char* KOV_BUS_ERROR_DISABLED = "org.kovlogin.KovLogin1.Error.Disabled";
